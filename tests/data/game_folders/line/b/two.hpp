#pragma once
#include "c/three.hpp"
