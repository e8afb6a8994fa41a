#pragma once
#include "b/two.hpp"
#include "platform/objects.hpp"
