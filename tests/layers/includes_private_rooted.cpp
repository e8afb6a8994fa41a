// A private engine header from the repository root: out of reach as well.
#include "engine/scene/node.hpp"

int layers_private_rooted_probe() { return 0; }
