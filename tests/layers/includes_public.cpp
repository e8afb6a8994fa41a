// Compiled as the app is: the engine's public face is in reach. Its
// counterparts include a private header and must not compile.
#include "engine/engine.hpp"
#include "engine/file_io.hpp"
#include "engine/sim_ads.hpp"
#include "engine/window_backend.hpp"

int layers_public_probe() { return static_cast<int>(sizeof(bankshot::engine::Engine)); }
