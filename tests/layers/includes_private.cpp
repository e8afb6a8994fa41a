// A private engine header by the engine's own include form: out of reach of
// the app and the backends.
#include "scene/node.hpp"

int layers_private_probe() { return 0; }
