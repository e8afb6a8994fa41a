// A mistake in content, as the check, the loader and the sounds' reader tell it.
#pragma once

#include <string>
#include <utility>

namespace bankshot::engine {

// One mistake in a content file: file, JSON pointer and what is wrong.
// A mistake in content, where it was written: file (under the content
// directory), line and column there (0 when unknown), JSON pointer, and for
// a mistake that came through part instances, which ones.
struct ContentError {
    ContentError() = default;
    ContentError(std::string f, std::string p, std::string m)
        : file(std::move(f)), pointer(std::move(p)), message(std::move(m)) {}

    std::string file;
    std::string pointer;
    std::string message;
    int line = 0;
    int column = 0;
    std::string within;
    std::string to_string() const {
        // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string&&
        // for an overlapping copy (a false -Wrestrict).
        std::string s = file;
        if (line > 0) s.append(":").append(std::to_string(line)).append(":").append(std::to_string(column));
        // No pointer: the mistake is the file's (or the folder's) as a whole.
        if (!pointer.empty()) s.append(": ").append(pointer);
        s.append(": ").append(message);
        if (!within.empty()) s.append(" (").append(within).append(")");
        return s;
    }
};

}  // namespace bankshot::engine
