#include "b/two.hpp"
#include "c/three.hpp"
