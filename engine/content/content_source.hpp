// Where a JSON pointer lands in the text of a content file, so that a
// mistake can be shown as file:line:column as an editor would.
#pragma once

#include <cstddef>
#include <string>

namespace bankshot::engine::content {

struct TextPos {
    int line = 0;    // 1-based; 0 when unknown
    int column = 0;  // 1-based, in bytes
};

TextPos position_of_offset(const std::string& text, std::size_t offset);

// The start of the value `pointer` names; where the pointer goes further
// than the text (a missing key), the deepest value that exists.
TextPos locate(const std::string& text, const std::string& pointer);

}  // namespace bankshot::engine::content
