// The window backend lives in a module of its own, opened only when a window
// is asked for: a run without one loads none of the window's libraries.
#pragma once

#include <memory>
#include <string>

#include "engine/window_backend.hpp"

namespace bankshot::app {

// Where the module is looked for: the installed place relative to the
// program's own directory, then beside the program (the build tree). Both
// are absolute, so neither the current directory nor the environment can
// bring in another module.
std::string window_module_file(std::string* tried);

// Loads the module and makes its backend. Null, with the file and the
// loader's own words in `error`, when the module is missing or broken; a
// backend that could not open a window still comes back (see its ok()).
std::unique_ptr<engine::WindowBackend> open_window_module(const engine::WindowOptions& options, std::string& error);

// Shows a message box through the module, for a game that will not start.
// False, with `error` set, when none could be shown; else once it is closed.
bool show_message_box(const std::string& title, const std::string& text, std::string& error);

}  // namespace bankshot::app
