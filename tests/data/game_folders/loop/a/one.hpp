#pragma once
#include "a/own.hpp"
#include "b/two.hpp"
#include "platform/objects.hpp"
