// Finding and reading the content files. Every mistake is collected with its
// file and JSON pointer; nothing is kept unless all of it is sound.
#include "engine/content.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/content_passes.hpp"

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
    return it == scenes.end() ? nullptr : &it->second;
}

const SceneDesc* Content::scene(const std::string& name) const {
    for (auto& [index, s] : scenes)
        if (s.name == name) return &s;
    return nullptr;
}

namespace {

std::optional<json> read_json(const std::filesystem::path& path, const std::string& file,
                              std::vector<ContentError>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back({file, "", "cannot read the file"});
        return std::nullopt;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        return json::parse(buf.str());
    } catch (const json::parse_error& e) {
        errors.push_back({file, "", std::string("not valid JSON: ") + e.what()});
        return std::nullopt;
    }
}

std::vector<std::filesystem::path> json_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") out.push_back(entry.path());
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

}  // namespace

std::shared_ptr<Content> load_content(const std::filesystem::path& content_dir, std::vector<ContentError>& errors) {
    const std::size_t errors_before = errors.size();
    auto content = std::make_shared<Content>();
    std::error_code ec;
    if (!std::filesystem::is_directory(content_dir, ec)) {
        errors.push_back({content_dir.string(), "", "no such content directory"});
        return nullptr;
    }

    bool sounds_known = false;
    const auto sounds_path = content_dir / "sounds.json";
    if (std::filesystem::exists(sounds_path, ec)) {
        sounds_known = true;
        if (auto j = read_json(sounds_path, "sounds.json", errors)) {
            if (!j->is_object()) {
                errors.push_back({"sounds.json", "", "expected an object of sounds by name"});
            } else {
                for (auto it = j->begin(); it != j->end(); ++it) content->sounds.insert(it.key());
            }
        }
    }

    const auto template_files = json_files(content_dir / "templates");
    std::set<std::string> template_ids;
    for (auto& p : template_files) template_ids.insert(p.stem().string());

    Diagnostics diag(errors);
    ValueReader reader(diag);
    ObjectPass objects_pass(reader, content->sounds, sounds_known);
    ReferencePass refs_pass(reader, template_ids);

    for (auto& p : template_files) {
        const std::string file = "templates/" + p.filename().string();
        diag.file = file;
        auto j = read_json(p, file, errors);
        if (!j) continue;
        TemplateDesc t;
        t.id = p.stem().string();
        t.file = file;
        objects_pass.parse_object(*j, "", t.root);
        auto& stored = content->templates[t.id] = std::move(t);
        refs_pass.parse_refs(*j, "", stored.root, Scope{nullptr, &stored.root});
    }

    std::map<std::string, std::string> file_of_name;
    for (auto& p : json_files(content_dir / "scenes")) {
        const std::string file = "scenes/" + p.filename().string();
        diag.file = file;
        auto j = read_json(p, file, errors);
        if (!j) continue;
        if (!reader.is_object(*j, "")) continue;
        reader.check_keys(*j, "", {"name", "index", "objects"});
        SceneDesc s;
        s.file = file;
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
            file_of_name.emplace(s.name, file);
        }
        const json* objects = nullptr;
        if (auto it = j->find("objects"); it != j->end()) {
            if (!it->is_array()) reader.error("/objects", "expected a list of objects");
            else objects = &*it;
        }
        if (objects) {
            s.objects.resize(objects->size());
            for (std::size_t i = 0; i < objects->size(); ++i)
                objects_pass.parse_object((*objects)[i], at("/objects", i), s.objects[i]);
        }
        if (!indexed || content->scenes.count(s.index)) continue;
        auto& stored = content->scenes[s.index] = std::move(s);
        if (objects) {
            Scope scope{&stored.objects, nullptr};
            for (std::size_t i = 0; i < objects->size(); ++i)
                refs_pass.parse_refs((*objects)[i], at("/objects", i), stored.objects[i], scope);
        }
    }

    if (errors.size() != errors_before) return nullptr;
    return content;
}

}  // namespace bankshot::engine
