#include "app/window_module.hpp"

#include <dlfcn.h>

namespace bankshot::app {

namespace fs = std::filesystem;

fs::path window_module_file(std::string* tried) {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        if (tried) *tried = "it beside the program, which cannot find itself (/proc/self/exe: " + ec.message() + ")";
        return {};
    }
    const fs::path here = program.parent_path();
    const fs::path installed = (here / BANKSHOT_INSTALLED_WINDOW_MODULE).lexically_normal();
    const fs::path beside = here / fs::path(BANKSHOT_INSTALLED_WINDOW_MODULE).filename();
    if (tried) *tried = installed.string() + " or " + beside.string();
    if (fs::exists(installed, ec)) return installed;
    if (fs::exists(beside, ec)) return beside;
    return {};
}

std::unique_ptr<engine::WindowBackend> open_window_module(const engine::WindowOptions& options, std::string& error) {
    std::string tried;
    const fs::path file = window_module_file(&tried);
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
        error = "cannot load the window module " + file.string() + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    ::dlerror();
    void* entry = ::dlsym(module, engine::kWindowModuleEntry);
    if (!entry) {
        const char* why = ::dlerror();
        error = "the window module " + file.string() + " is not one: " + (why ? why : "no entry point");
        return nullptr;
    }
    const auto open = reinterpret_cast<engine::OpenWindowFunction>(entry);
    std::unique_ptr<engine::WindowBackend> backend(open(engine::kWindowModuleInterface, BANKSHOT_VERSION, &options));
    if (!backend) error = "the window module " + file.string() + " was built for another bankshot than " BANKSHOT_VERSION;
    return backend;
}

}  // namespace bankshot::app
