// Mistakes in content, shown where the designer wrote them: the file, its
// line and column, the JSON pointer, and for a mistake that came through a
// part instance, the instance too.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/content_error.hpp"

namespace bankshot::engine::content {

// Where an instance of a part stands.
struct Site {
    std::string file;
    std::string pointer;
};

// Where a node of the expanded content was written.
struct Origin {
    std::string file;
    std::string pointer;
    std::vector<Site> trail;  // the instances it came through, innermost first
    Site used;                // for a parameter's value: where the part uses it
};

// Expanded pointer -> origin, kept for the nodes whose origin is not their
// parent's origin followed by the same steps.
class OriginMap {
public:
    void add(const std::string& expanded, Origin origin) { map_[expanded] = std::move(origin); }
    // Empty file when nothing is known.
    Origin find(const std::string& expanded) const;

private:
    std::map<std::string, Origin> map_;
};

class Diagnostics {
public:
    explicit Diagnostics(std::vector<ContentError>& errors) : errors_(errors) {}

    // The file being read, and the map from its expanded content back to
    // what was written (none: the file is read as written).
    std::string file;
    const OriginMap* origins = nullptr;
    // The text of every file read, by its name in errors.
    std::map<std::string, std::string> texts;

    // A mistake at a pointer of the content being read.
    void error(const std::string& ptr, const std::string& message);
    // A mistake at a known place of a file.
    void error_at(const Origin& where, const std::string& message);
    // A mistake the JSON parser found, at its own line and column.
    void error_at_line(const std::string& file, int line, int column, const std::string& message) {
        ContentError e{file, "", message};
        e.line = line;
        e.column = column;
        errors_.push_back(std::move(e));
    }
    std::size_t count() const { return errors_.size(); }

private:
    std::string place(const Site& site) const;

    static constexpr int kMostMistakesPerFile = 100;
    std::map<std::string, int> told_;  // mistakes told, by file

    std::vector<ContentError>& errors_;
};

}  // namespace bankshot::engine::content
