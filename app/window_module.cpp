/*
 * Finds the window module on disk, loads it at run time and calls one of two entry points in it:
 * one makes a window backend, the other shows a message box. Both callers go through
 * module_entry(), which gets the path from window_module_file() and looks the symbol up by name.
 * Each failing step returns empty, null or false and leaves its reason as text for the caller.
 */
#include "app/window_module.hpp"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "engine/file_io.hpp"

namespace bankshot::app {

std::string window_module_file(std::string* tried) {
    const std::string program = engine::read_link("/proc/self/exe");
    if (program.empty()) {
        // Saved before any string is built, since allocating memory may change errno.
        const int err = errno;
        if (tried) *tried = std::string("it beside the program, which cannot find itself (/proc/self/exe: ") +
                            std::strerror(err) + ")";
        return {};
    }
    const std::string here = engine::parent_path(program);
    const std::string installed = engine::normal_path(engine::join_path(here, BANKSHOT_INSTALLED_WINDOW_MODULE));
    // Only the file name of the installed path is kept, so both places are searched for the same
    // name.
    const std::string beside = engine::join_path(here, engine::file_name(BANKSHOT_INSTALLED_WINDOW_MODULE));
    if (tried) *tried = installed + " or " + beside;
    if (engine::path_exists(installed)) return installed;
    if (engine::path_exists(beside)) return beside;
    return {};
}

namespace {

// The module's entry point `name`, or null with `error` set; `file` says which module.
void* module_entry(const char* name, std::string& file, std::string& error) {
    std::string tried;
    file = window_module_file(&tried);
    if (file.empty()) {
        error = "the window module is missing: looked for " + tried;
        return nullptr;
    }
    // Never closed: libraries the window brings in (X11, D-Bus)
    // may leave exit handlers behind, whose code has to stay mapped until the
    // process ends.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = "cannot load the window module " + file + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    ::dlerror();
    // The dlerror() call above drops any older message, so the one read after a failed lookup
    // belongs to this symbol.
    void* entry = ::dlsym(module, name);
    if (!entry) {
        const char* why = ::dlerror();
        error = "the window module " + file + " is not one: " + (why ? why : "no entry point");
    }
    return entry;
}

}  // namespace

std::unique_ptr<engine::WindowBackend> open_window_module(const engine::WindowOptions& options, std::string& error) {
    std::string file;
    void* entry = module_entry(engine::kWindowModuleEntry, file, error);
    if (!entry) return nullptr;
    // dlsym() gives an untyped pointer, so nothing checks the signature here: the module's
    // function has to match engine::OpenWindowFunction exactly.
    const auto open = reinterpret_cast<engine::OpenWindowFunction>(entry);
    // The unique_ptr owns what the module returns. The backend's code lives in the module, which
    // stays loaded, so it can be destroyed at any later time.
    std::unique_ptr<engine::WindowBackend> backend(open(engine::kWindowModuleInterface, BANKSHOT_VERSION, &options));
    if (!backend) error = "the window module " + file + " was built for another bankshot than " BANKSHOT_VERSION;
    return backend;
}

bool show_message_box(const std::string& title, const std::string& text, std::string& error) {
    std::string file;
    void* entry = module_entry(engine::kMessageBoxEntry, file, error);
    if (!entry) return false;
    const auto show = reinterpret_cast<engine::MessageBoxFunction>(entry);
    // Zero means the box was shown; any other result counts as failure.
    if (show(engine::kWindowModuleInterface, title.c_str(), text.c_str()) != 0) {
        error = "no message box could be shown";
        return false;
    }
    return true;
}

}  // namespace bankshot::app
