// Finding and reading the content files. Every mistake is collected with its
// file and JSON pointer; nothing is kept unless all of it is sound.
#include "engine/content.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/content_parts.hpp"
#include "engine/content_passes.hpp"
#include "engine/content_source.hpp"

namespace bankshot::engine {

using content::at;
using content::Diagnostics;
using content::in_quotes;
using content::json;
using content::ObjectPass;
using content::ReferencePass;
using content::Scope;
using content::ValueReader;

// The pointer leads into this Content's own `scenes`, so it must not outlive the Content. An index
// that no scene has gives null.
const SceneDesc* Content::scene(int index) const {
    auto it = scenes.find(index);
    return it == scenes.end() ? nullptr : &it->second;
}

// A walk through the scenes, since the map is keyed by build index. The match is exact, and the
// first one is returned; load_content reports a second scene of the same name as a mistake.
const SceneDesc* Content::scene(const std::string& name) const {
    for (auto& [index, s] : scenes)
        if (s.name == name) return &s;
    return nullptr;
}

namespace {

// Nesting far past what any scene needs; deeper text would only be a way to
// exhaust the stack (and memory, pointer by pointer) further on.
constexpr int kMaxJsonDepth = 160;

// Where `text` first nests deeper than kMaxJsonDepth, if it does.
std::optional<std::size_t> too_deep(const std::string& text) {
    // Counts open brackets without parsing. With the limit at 160, the 161st bracket open at once
    // ends the scan and its offset is returned. The two kinds of bracket are not matched up;
    // malformed text is left for the parser to report.
    int depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // A character after a backslash is passed over, so in "a\"[" the inner quote does not
            // end the string and the bracket after it is not counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

// Parses one file, keeping its text for the line and column of mistakes.
std::optional<json> read_json(const std::filesystem::path& path, const std::string& file, Diagnostics& diag) {
    // Binary mode leaves line ends as they are on disk, so byte offsets into the text match the
    // file.
    std::ifstream in(path, std::ios::binary);
    diag.file = file;
    // The origins of the template or scene read before this one are a local of a finished loop
    // turn, so the pointer must be cleared before `diag` is used again.
    diag.origins = nullptr;
    if (!in) {
        diag.error("", "cannot read the file");
        return std::nullopt;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    std::string& text = diag.texts[file] = buf.str();
    if (const auto deep = too_deep(text)) {
        const content::TextPos pos = content::position_of_offset(text, *deep);
        diag.error_at_line(file, pos.line, pos.column,
                           "lists and objects nest more than " + std::to_string(kMaxJsonDepth) + " levels deep here");
        return std::nullopt;
    }
    // The parser counts the bytes of a parse error from 1, so byte 12 is offset 11; a 0 stays at
    // the start of the text.
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // The error's own position is more precise than a pointer.
        const content::TextPos pos = content::position_of_offset(text, e.byte > 0 ? e.byte - 1 : 0);
        diag.error_at_line(file, pos.line, pos.column, std::string("not valid JSON: ") + e.what());
        return std::nullopt;
    } catch (const json::exception& e) {
        // A number too large for a double (1e999) says which, but not where.
        const std::string what = e.what();
        // The token is what stands between the first and last single quote of the message: '1e999'
        // gives 1e999, reported at its first occurrence in the text. With no quotes, or only one,
        // the token is empty and the mistake is placed at the start of the file.
        const auto open = what.find('\''), close = what.rfind('\'');
        const std::string token = open < close ? what.substr(open + 1, close - open - 1) : std::string();
        const auto at = token.empty() ? std::string::npos : text.find(token);
        const content::TextPos pos = content::position_of_offset(text, at == std::string::npos ? 0 : at);
        diag.error_at_line(file, pos.line, pos.column,
                           token.empty() ? "not valid JSON: " + what : "the number " + token + " is too large");
        return std::nullopt;
    }
}

std::vector<std::filesystem::path> json_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // A missing folder gives an empty list, not an error, so content may lack parts, templates or
    // scenes.
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") out.push_back(entry.path());
    // Directory order is unspecified; sorting fixes the order of mistakes and which of two
    // clashing scenes counts as the first.
    std::sort(out.begin(), out.end());
    return out;
}

// Index 5 and "Level 1" give "05_Level_1.json". The index is padded to two digits but never cut,
// so 120 stays "120".
std::string expected_scene_file(int index, const std::string& name) {
    std::string n = name;
    std::replace(n.begin(), n.end(), ' ', '_');
    char num[16];
    std::snprintf(num, sizeof num, "%02d", index);
    return std::string(num) + "_" + n + ".json";
}

}  // namespace

// Appends mistakes to `errors` and goes on past most of them, so one call reports many. Null means
// that this call added at least one; entries the caller already had there do not count.
std::shared_ptr<Content> load_content(const std::filesystem::path& content_dir, std::vector<ContentError>& errors) {
    const std::size_t errors_before = errors.size();
    auto content = std::make_shared<Content>();
    std::error_code ec;
    if (!std::filesystem::is_directory(content_dir, ec)) {
        errors.push_back({content_dir.string(), "", "no such content directory"});
        return nullptr;
    }
    Diagnostics diag(errors);
    ValueReader reader(diag);

    // Kept apart from the set of names, which is also empty when sounds.json exists but is
    // unreadable or lists nothing.
    bool sounds_known = false;
    const auto sounds_path = content_dir / "sounds.json";
    if (std::filesystem::exists(sounds_path, ec)) {
        sounds_known = true;
        if (auto j = read_json(sounds_path, "sounds.json", diag)) {
            if (!j->is_object()) {
                diag.error("", "expected an object of sounds by name");
            } else {
                for (auto it = j->begin(); it != j->end(); ++it) content->sounds.insert(it.key());
            }
        }
    }

    std::vector<std::pair<std::string, json>> part_files;
    for (auto& p : json_files(content_dir / "parts")) {
        const std::string file = "parts/" + p.filename().string();
        if (auto j = read_json(p, file, diag)) part_files.emplace_back(file, std::move(*j));
    }
    const auto parts = content::read_parts(part_files, diag);
    content::PartExpander expander(diag, parts);

    // Ids are taken from the file names before any template is parsed, so a template can refer to
    // one that sorts after it.
    const auto template_files = json_files(content_dir / "templates");
    std::set<std::string> template_ids;
    for (auto& p : template_files) template_ids.insert(p.stem().string());

    ObjectPass objects_pass(reader, content->sounds, sounds_known);
    ReferencePass refs_pass(reader, template_ids);

    for (auto& p : template_files) {
        const std::string file = "templates/" + p.filename().string();
        auto j = read_json(p, file, diag);
        if (!j) continue;
        content::OriginMap origins;
        const std::size_t before_parts = diag.count();
        expander.begin();
        const json expanded = expander.expand_root(*j, file, origins);
        diag.file = file;
        diag.origins = &origins;
        TemplateDesc t;
        t.id = p.stem().string();
        t.file = file;
        t.sources = expander.sources(file);
        // Compares counts, so earlier files' mistakes do not matter: 3 before and 3 after goes on,
        // 3 and 4 skips this template.
        if (diag.count() != before_parts) continue;
        objects_pass.parse_object(expanded, "", t.root);
        // Stored before its references are read, because the scope points at the root in the map,
        // not at the local `t`. The key is still intact here: std::move is only a cast, and the
        // assignment runs after `t.id` is read.
        auto& stored = content->templates[t.id] = std::move(t);
        refs_pass.parse_refs(expanded, "", stored.root, Scope{nullptr, &stored.root});
    }

    std::map<std::string, std::string> file_of_name;
    for (auto& p : json_files(content_dir / "scenes")) {
        const std::string file = "scenes/" + p.filename().string();
        auto j = read_json(p, file, diag);
        if (!j) continue;
        if (!reader.is_object(*j, "")) continue;
        reader.check_keys(*j, "", {"name", "index", "objects"});
        SceneDesc s;
        s.file = file;
        // A negative index is reported and then treated as absent, so such a scene skips the file
        // name check and is never stored.
        bool named = false, indexed = false;
        if (auto it = j->find("name"); it == j->end()) reader.error("", "a scene needs a \"name\"");
        else named = reader.read(*it, "/name", s.name);
        if (auto it = j->find("index"); it == j->end()) reader.error("", "a scene needs an \"index\"");
        else if ((indexed = reader.read(*it, "/index", s.index)) && s.index < 0) {
            reader.error("/index", "a build index is 0 or more");
            indexed = false;
        }
        if (named && indexed) {
            const std::string expected = expected_scene_file(s.index, s.name);
            if (p.filename().string() != expected)
                reader.error("", "the file of scene " + std::to_string(s.index) + " " + in_quotes(s.name) +
                                     " must be named " + expected);
            if (auto other = content->scenes.find(s.index); other != content->scenes.end())
                reader.error("/index", "build index " + std::to_string(s.index) + " is also used by " +
                                           other->second.file);
            if (auto other = file_of_name.find(s.name); other != file_of_name.end())
                reader.error("/name", "scene name " + in_quotes(s.name) + " is also used by " + other->second);
            // emplace keeps the first file of a name, so a third scene with that name is also told
            // of the first.
            file_of_name.emplace(s.name, file);
        }
        // Without "objects" this stays null, whose size is 0, and the scene simply has no objects.
        json objects;
        content::OriginMap origins;
        // Taken after the name and index checks, so their mistakes do not stop the objects from
        // being checked; an "objects" that is no list does.
        const std::size_t before_parts = diag.count();
        expander.begin();
        if (auto it = j->find("objects"); it != j->end()) {
            if (!it->is_array()) reader.error("/objects", "expected a list of objects");
            else objects = expander.expand_list(*it, file, "/objects", "/objects", "", origins);
        }
        s.sources = expander.sources(file);
        // A part that could not be expanded leaves text that would only
        // repeat its mistake in other words.
        if (diag.count() != before_parts) continue;
        diag.file = file;
        diag.origins = &origins;
        s.objects.resize(objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i)
            objects_pass.parse_object(objects[i], at("/objects", i), s.objects[i]);
        // Comes after the objects are parsed, so their mistakes are told even for a scene that is
        // not kept. An index already taken leaves the earlier scene in place.
        if (!indexed || content->scenes.count(s.index)) continue;
        // References are read in a second loop, once every object is parsed and in its final
        // place, so the first object can refer to the last.
        auto& stored = content->scenes[s.index] = std::move(s);
        Scope scope{&stored.objects, nullptr};
        for (std::size_t i = 0; i < objects.size(); ++i)
            refs_pass.parse_refs(objects[i], at("/objects", i), stored.objects[i], scope);
    }

    if (errors.size() != errors_before) return nullptr;
    return content;
}

}  // namespace bankshot::engine
