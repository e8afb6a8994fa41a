// Finding and reading the content files, all of them or one scene with what
// it uses. Every mistake is collected with its file and JSON pointer; nothing
// is kept unless all that was read is sound.
#include "content/content.hpp"

#include <algorithm>
#include <functional>
#include <cctype>

#include "content/content_parts.hpp"
#include "content/content_passes.hpp"
#include "content/content_source.hpp"
#include "engine/file_io.hpp"
#include "engine/sounds.hpp"

namespace bankshot::engine {

using content::at;
using content::Diagnostics;
using content::in_quotes;
using content::json;
using content::ObjectPass;
using content::ReferencePass;
using content::Scope;
using content::ValueReader;

const SceneDesc* Content::scene(int index) const {
    auto it = scenes.find(index);
    return it == scenes.end() ? nullptr : it->second.get();
}

const SceneDesc* Content::scene(const std::string& name) const {
    for (auto& [index, s] : scenes)
        if (s->name == name) return s.get();
    return nullptr;
}

namespace {

// Nesting far past what any scene needs; deeper text would only be a way to
// exhaust the stack (and memory, pointer by pointer) further on.
constexpr int kMaxJsonDepth = 160;

// Where `text` first nests deeper than kMaxJsonDepth, if it does.
std::optional<std::size_t> too_deep(const std::string& text) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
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
std::optional<json> read_json(const std::string& path, const std::string& file, Diagnostics& diag) {
    auto read = read_file(path);
    diag.file = file;
    diag.origins = nullptr;
    if (!read) {
        diag.error("", "cannot read the file");
        return std::nullopt;
    }
    std::string& text = diag.texts[file] = std::move(*read);
    if (const auto deep = too_deep(text)) {
        const content::TextPos pos = content::position_of_offset(text, *deep);
        diag.error_at_line(file, pos.line, pos.column,
                           "lists and objects nest more than " + std::to_string(kMaxJsonDepth) + " levels deep here");
        return std::nullopt;
    }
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
        const auto open = what.find('\''), close = what.rfind('\'');
        const std::string token = open < close ? what.substr(open + 1, close - open - 1) : std::string();
        const auto at = token.empty() ? std::string::npos : text.find(token);
        const content::TextPos pos = content::position_of_offset(text, at == std::string::npos ? 0 : at);
        diag.error_at_line(file, pos.line, pos.column,
                           token.empty() ? "not valid JSON: " + what : "the number " + token + " is too large");
        return std::nullopt;
    }
}

std::vector<std::string> json_files(const std::string& dir) {
    std::vector<std::string> out;
    int error = 0;
    for (const std::string& name : list_directory(dir, error)) {
        if (file_extension(name) != ".json") continue;
        std::string p = join_path(dir, name);
        if (is_regular_file(p)) out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string expected_scene_file(int index, const std::string& name) {
    std::string n = name;
    std::replace(n.begin(), n.end(), ' ', '_');
    char num[16];
    std::snprintf(num, sizeof num, "%02d", index);
    return std::string(num) + "_" + n + ".json";
}

// The build index a scene file's name starts with ("05_Level_1.json"), and
// the rest of its stem ("Level_1"); nothing for a name the game cannot load.
std::optional<std::pair<int, std::string>> index_in_file_name(const std::string& p) {
    const std::string stem = file_stem(p);
    std::size_t digits = 0;
    while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[digits]))) ++digits;
    if (digits == 0 || digits > 9 || digits >= stem.size() || stem[digits] != '_') return std::nullopt;
    return std::make_pair(std::stoi(stem.substr(0, digits)), stem.substr(digits + 1));
}

// The scene files seen so far, for the mistakes of two scenes that share a
// build index or a name.
struct SceneBook {
    std::map<int, std::string> file_of_index;
    std::map<std::string, std::string> file_of_name;
};

// The ids of the templates that `o` and everything below it name.
void named_templates(const ObjectDesc& o, std::vector<std::string>& out) {
    for (const auto& b : o.behaviours)
        for (const auto& f : b.fields) {
            if (!f.template_id.empty()) out.push_back(f.template_id);
            out.insert(out.end(), f.template_ids.begin(), f.template_ids.end());
        }
    for (const auto& c : o.children) named_templates(c, out);
}

// The ids that "use" names anywhere in `j`.
void used_part_ids(const json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        if (auto it = j.find("use"); it != j.end() && it->is_string()) out.push_back(it->get<std::string>());
        for (const auto& v : j) used_part_ids(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) used_part_ids(v, out);
    }
}

// The file that holds the template or part `id`, if there is one.
using FileOf = std::function<std::optional<std::string>(const std::string& id)>;

// The file of `id` in `dir` as a listing of its JSON files would show it;
// an id that is no plain file name ("../scenes/x") has none.
std::optional<std::string> file_in(const std::string& dir, const std::string& id) {
    if (id.empty() || id.find('\0') != std::string::npos) return std::nullopt;
    std::string p = join_path(dir, id + ".json");
    if (file_stem(p) != id || !is_regular_file(p)) return std::nullopt;
    return p;
}

// Looks `id` up among listed files.
FileOf listed(std::map<std::string, std::string> files) {
    return [files = std::move(files)](const std::string& id) -> std::optional<std::string> {
        auto it = files.find(id);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
}

std::map<std::string, std::string> by_stem(const std::vector<std::string>& files) {
    std::map<std::string, std::string> out;
    for (auto& p : files) out.emplace(file_stem(p), p);
    return out;
}

// The names of the sounds in `dir`/sounds.json, its mistakes told to `diag`.
// True when there is a list of sounds to check audio against.
bool read_sound_names(const std::string& dir, Diagnostics& diag, ValueReader& values, std::set<std::string>& out) {
    const std::string sounds_path = join_path(dir, "sounds.json");
    if (!path_exists(sounds_path)) return false;
    SoundBook book;
    if (auto j = read_json(sounds_path, "sounds.json", diag)) out = content::read_sound_book(*j, values, book);
    return true;
}

// One reading of content: its mistakes, the sounds that audio may name, the
// parts read so far, and the two passes over scenes and templates.
class Reader {
public:
    Reader(const std::string& dir, std::vector<ContentError>& errors, FileOf template_file)
        : diag_(errors), values_(diag_), template_file_(std::move(template_file)) {
        sounds_known_ = read_sound_names(dir, diag_, values_, sounds_);
    }
    // With the sounds' names read before, by a reading of their own.
    Reader(std::set<std::string> sounds, bool sounds_known, std::vector<ContentError>& errors, FileOf template_file)
        : diag_(errors), values_(diag_), sounds_(std::move(sounds)), sounds_known_(sounds_known),
          template_file_(std::move(template_file)) {}
    // Its passes point into it.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const std::set<std::string>& sounds() const { return sounds_; }

    std::optional<json> read(const std::string& p, const std::string& file) {
        return read_json(p, file, diag_);
    }

    // Reads part files (all read before any is checked, as one batch).
    void read_parts(const std::vector<std::string>& files) {
        std::vector<std::pair<std::string, json>> part_files;
        for (auto& p : files) {
            const std::string file = "parts/" + file_name(p);
            read_ids_.insert(file_stem(p));
            if (auto j = read_json(p, file, diag_)) part_files.emplace_back(file, std::move(*j));
        }
        for (auto& [id, part] : content::read_parts(part_files, diag_)) parts_.emplace(id, std::move(part));
    }

    // Reads the parts that `j` uses, and the parts those use, once each; an
    // id with no file is left for the expansion to report where it is used.
    void read_parts_used(const json& j, const FileOf& part_file) {
        std::vector<std::string> ids;
        used_part_ids(j, ids);
        while (!ids.empty()) {
            const std::string id = ids.back();
            ids.pop_back();
            if (read_ids_.count(id)) continue;
            const auto file = part_file(id);
            if (!file) continue;
            read_parts({*file});
            if (auto part = parts_.find(id); part != parts_.end()) used_part_ids(part->second.objects, ids);
        }
    }

    // `j` is used up: what was expanded out of it is dropped from it.
    std::shared_ptr<TemplateDesc> parse_template(const std::string& p, const std::string& file, json& j) {
        diag_.file = file;
        diag_.origins = nullptr;
        content::OriginMap origins;
        const std::size_t before_parts = diag_.count();
        expander_.begin();
        const json expanded = expander_.take_root(j, file, origins);
        j = nullptr;
        diag_.file = file;
        diag_.origins = &origins;
        auto t = std::make_shared<TemplateDesc>();
        t->id = file_stem(p);
        t->file = file;
        t->sources = expander_.sources(file);
        if (diag_.count() == before_parts && !expander_.failed()) {
            objects_pass_.begin_file();
            objects_pass_.parse_object(expanded, "", t->root);
            refs_pass_.parse_refs(expanded, "", t->root, Scope{nullptr, &t->root});
        } else {
            t = nullptr;
        }
        diag_.origins = nullptr;
        return t;
    }

    // Null when the scene cannot be kept: no index, a part that would not
    // expand, or a build index taken by an earlier file. The objects of `j`
    // are used up: once expanded, the text's own list is dropped, so the two
    // are not held side by side while they are checked.
    std::shared_ptr<SceneDesc> parse_scene(const std::string& p, const std::string& file, json& j,
                                           SceneBook& book) {
        diag_.file = file;
        diag_.origins = nullptr;
        if (!values_.is_object(j, "")) return nullptr;
        values_.check_keys(j, "", {"name", "index", "params", "objects"});
        auto s = std::make_shared<SceneDesc>();
        s->file = file;
        bool named = false, indexed = false;
        if (auto it = j.find("name"); it == j.end()) values_.error("", "a scene needs a \"name\"");
        else named = values_.read(*it, "/name", s->name);
        if (auto it = j.find("index"); it == j.end()) values_.error("", "a scene needs an \"index\"");
        else if ((indexed = values_.read(*it, "/index", s->index)) && s->index < 0) {
            values_.error("/index", "a build index is 0 or more");
            indexed = false;
        }
        if (named && indexed) {
            const std::string expected = expected_scene_file(s->index, s->name);
            if (file_name(p) != expected)
                values_.error("", "the file of scene " + std::to_string(s->index) + " " + in_quotes(s->name) +
                                      " must be named " + expected);
            if (auto other = book.file_of_index.find(s->index); other != book.file_of_index.end())
                values_.error("/index", "build index " + std::to_string(s->index) + " is also used by " +
                                            other->second);
            if (auto other = book.file_of_name.find(s->name); other != book.file_of_name.end())
                values_.error("/name", "scene name " + in_quotes(s->name) + " is also used by " + other->second);
            book.file_of_name.emplace(s->name, file);
        }
        json objects;
        content::OriginMap origins;
        const std::size_t before_parts = diag_.count();
        expander_.begin();
        const auto params = j.find("params");
        expander_.begin_scene(indexed ? s->index : -1, params == j.end() ? nullptr : &*params, file, "/params");
        if (auto it = j.find("objects"); it != j.end()) {
            if (!it->is_array()) values_.error("/objects", "expected a list of objects");
            else objects = expander_.take_list(*it, file, "/objects", "/objects", "", origins);
            *it = nullptr;
        }
        expander_.end_scene(file);
        s->sources = expander_.sources(file);
        // A part that could not be expanded leaves text that would only
        // repeat its mistake in other words.
        if (diag_.count() != before_parts || expander_.failed()) return nullptr;
        diag_.file = file;
        diag_.origins = &origins;
        s->objects.resize(objects.size());
        objects_pass_.begin_file();
        for (std::size_t i = 0; i < objects.size(); ++i)
            objects_pass_.parse_object(objects[i], at("/objects", i), s->objects[i]);
        if (!indexed || book.file_of_index.count(s->index)) {
            diag_.origins = nullptr;
            return nullptr;
        }
        book.file_of_index.emplace(s->index, file);
        Scope scope{&s->objects, nullptr};
        for (std::size_t i = 0; i < objects.size(); ++i)
            refs_pass_.parse_refs(objects[i], at("/objects", i), s->objects[i], scope);
        diag_.origins = nullptr;
        return s;
    }

private:
    Diagnostics diag_;
    ValueReader values_;
    std::set<std::string> sounds_;
    bool sounds_known_ = false;
    std::map<std::string, content::PartDesc> parts_;
    std::set<std::string> read_ids_;  // part files read, sound or not
    FileOf template_file_;
    content::PartExpander expander_{diag_, parts_};
    ObjectPass objects_pass_{values_, sounds_, sounds_known_};
    ReferencePass refs_pass_{values_, [this](const std::string& id) { return template_file_(id).has_value(); }};
};

// False, with the mistake appended, when `dir` is no directory.
bool is_content_dir(const std::string& dir, std::vector<ContentError>& errors) {
    if (is_directory(dir)) return true;
    errors.push_back({dir, "", "no such content directory"});
    return false;
}

}  // namespace

std::shared_ptr<Content> load_content(const std::string& content_dir, std::vector<ContentError>& errors) {
    const std::size_t errors_before = errors.size();
    if (!is_content_dir(content_dir, errors)) return nullptr;
    const auto template_files = json_files(join_path(content_dir, "templates"));
    Reader reader(content_dir, errors, listed(by_stem(template_files)));
    auto content = std::make_shared<Content>();
    content->sounds = reader.sounds();
    reader.read_parts(json_files(join_path(content_dir, "parts")));

    for (auto& p : template_files) {
        const std::string file = "templates/" + file_name(p);
        if (auto j = reader.read(p, file))
            if (auto t = reader.parse_template(p, file, *j)) content->templates[t->id] = std::move(t);
    }
    SceneBook book;
    for (auto& p : json_files(join_path(content_dir, "scenes"))) {
        const std::string file = "scenes/" + file_name(p);
        if (auto j = reader.read(p, file))
            if (auto s = reader.parse_scene(p, file, *j, book)) content->scenes[s->index] = std::move(s);
    }
    if (errors.size() != errors_before) return nullptr;
    return content;
}

bool read_sounds(const std::string& content_dir, SoundBook& out, std::vector<ContentError>& errors) {
    const std::string path = join_path(content_dir, "sounds.json");
    Diagnostics diag(errors);
    ValueReader values(diag);
    if (!path_exists(path)) {
        errors.push_back({"sounds.json", "", "no such file"});
        return false;
    }
    auto j = read_json(path, "sounds.json", diag);
    if (!j || !j->is_object()) {
        if (j) values.error("", "expected an object of sounds by name");
        return false;
    }
    content::read_sound_book(*j, values, out);
    return true;
}

namespace {

// Scenes kept as read: a level, the win screen, the level select and one
// more, which is what play goes round.
constexpr std::size_t kRecentScenes = 4;

}  // namespace

bool ContentLibrary::open(const std::string& content_dir, std::vector<ContentError>& errors) {
    if (!is_content_dir(content_dir, errors)) return false;
    dir_ = content_dir;
    scene_files_.clear();
    recent_.clear();
    // Read once here, not at every scene's load; its mistakes are told again
    // with each scene, as a reading of the scene's own would tell them.
    sounds_.clear();
    sound_mistakes_.clear();
    {
        Diagnostics diag(sound_mistakes_);
        ValueReader values(diag);
        sounds_known_ = read_sound_names(dir_, diag, values, sounds_);
    }
    for (auto& p : json_files(join_path(dir_, "scenes")))
        if (auto found = index_in_file_name(p)) scene_files_[found->first].push_back(file_name(p));
    return true;
}

std::vector<int> ContentLibrary::indices_named(const std::string& name) const {
    std::string in_file = name;
    std::replace(in_file.begin(), in_file.end(), ' ', '_');
    std::vector<int> out;
    for (const auto& [index, files] : scene_files_)
        for (const auto& file : files)
            if (index_in_file_name(file)->second == in_file) {
                out.push_back(index);
                break;
            }
    return out;
}

std::shared_ptr<const LoadedScene> ContentLibrary::load(int index, std::vector<ContentError>& errors) {
    for (auto it = recent_.begin(); it != recent_.end(); ++it) {
        if ((*it)->scene->index != index) continue;
        std::rotate(recent_.begin(), it, it + 1);
        return recent_.front();
    }
    const auto files = scene_files_.find(index);
    if (files == scene_files_.end()) return nullptr;
    const std::size_t errors_before = errors.size();
    // Templates and parts are looked up by name as the scene names them, not listed.
    const std::string dir = dir_;
    const FileOf template_file = [dir](const std::string& id) { return file_in(join_path(dir, "templates"), id); };
    const FileOf part_file = [dir](const std::string& id) { return file_in(join_path(dir, "parts"), id); };
    errors.insert(errors.end(), sound_mistakes_.begin(), sound_mistakes_.end());
    Reader reader(sounds_, sounds_known_, errors, template_file);

    // Every file that claims the index is read, so that two of them are the
    // same mistake as in the full check.
    std::vector<std::pair<std::string, json>> texts;
    for (const auto& name : files->second) {
        const std::string p = join_path(join_path(dir_, "scenes"), name);
        if (auto j = reader.read(p, "scenes/" + name)) {
            reader.read_parts_used(*j, part_file);
            texts.emplace_back(p, std::move(*j));
        }
    }
    SceneBook book;
    auto loaded = std::make_shared<LoadedScene>();
    for (auto& [p, j] : texts) {
        auto s = reader.parse_scene(p, "scenes/" + file_name(p), j, book);
        if (s && s->index == index && !loaded->scene) loaded->scene = std::move(s);
    }
    if (!loaded->scene || errors.size() != errors_before) return nullptr;

    // The templates it names, and those they name; a template a recent scene
    // used too is taken as it was read then.
    std::vector<std::string> wanted;
    for (const auto& o : loaded->scene->objects) named_templates(o, wanted);
    while (!wanted.empty()) {
        const std::string id = wanted.back();
        wanted.pop_back();
        if (loaded->templates.count(id)) continue;
        std::shared_ptr<const TemplateDesc> t;
        for (const auto& r : recent_) {
            if (auto kept = r->templates.find(id); kept != r->templates.end()) {
                t = kept->second;
                break;
            }
        }
        if (!t) {
            const auto found = template_file(id);
            if (!found) continue;  // the scene's mistake, already told
            const auto p = *found;
            const std::string file = "templates/" + file_name(p);
            auto j = reader.read(p, file);
            if (!j) continue;
            reader.read_parts_used(*j, part_file);
            t = reader.parse_template(p, file, *j);
            if (!t) continue;
        }
        named_templates(t->root, wanted);
        loaded->templates.emplace(id, std::move(t));
    }
    if (errors.size() != errors_before) return nullptr;
    recent_.insert(recent_.begin(), loaded);
    if (recent_.size() > kRecentScenes) recent_.pop_back();
    return loaded;
}

}  // namespace bankshot::engine
