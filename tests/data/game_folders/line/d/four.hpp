#pragma once
#include "a/one.hpp"
#include "c/three.hpp"
