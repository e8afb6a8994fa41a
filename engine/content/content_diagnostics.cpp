#include "content/content_diagnostics.hpp"

#include "content/content_source.hpp"

namespace bankshot::engine::content {

Origin OriginMap::find(const std::string& expanded) const {
    std::string p = expanded, rest;
    while (true) {
        if (auto it = map_.find(p); it != map_.end()) {
            Origin o = it->second;
            o.pointer += rest;
            return o;
        }
        const auto slash = p.rfind('/');
        if (slash == std::string::npos) return {};
        rest = p.substr(slash) + rest;
        p.resize(slash);
    }
}

void Diagnostics::error(const std::string& ptr, const std::string& message) {
    Origin o;
    if (origins) o = origins->find(ptr);
    if (o.file.empty()) o = Origin{file, ptr, {}, {}};
    error_at(o, message);
}

std::string Diagnostics::place(const Site& site) const {
    std::string out = site.file;
    if (auto it = texts.find(site.file); it != texts.end()) {
        const TextPos pos = locate(it->second, site.pointer);
        // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string&&
        // for an overlapping copy (a false -Wrestrict).
        out.append(":").append(std::to_string(pos.line)).append(":").append(std::to_string(pos.column));
    }
    return out.append(" ").append(site.pointer.empty() ? "/" : site.pointer);
}

void Diagnostics::error_at(const Origin& where, const std::string& message) {
    // Finding a place reads its file from the start: past a hundred mistakes
    // in one file, more would make the check as slow as their number times
    // the file's size, and tell the designer nothing new.
    const int told = ++told_[where.file];
    if (told > kMostMistakesPerFile) {
        if (told == kMostMistakesPerFile + 1)
            errors_.push_back({where.file, "", "more mistakes than " + std::to_string(kMostMistakesPerFile) +
                                                   "; the rest are not listed"});
        return;
    }
    ContentError e{where.file, where.pointer, message};
    if (auto it = texts.find(where.file); it != texts.end()) {
        const TextPos pos = locate(it->second, where.pointer);
        e.line = pos.line;
        e.column = pos.column;
    }
    std::string within;
    auto add = [&](const std::string& s) { within += (within.empty() ? "" : ", ") + s; };
    if (!where.used.file.empty()) add("used as " + place(where.used));
    for (const Site& s : where.trail) add("in the instance at " + place(s));
    e.within = within;
    errors_.push_back(std::move(e));
}

}  // namespace bankshot::engine::content
