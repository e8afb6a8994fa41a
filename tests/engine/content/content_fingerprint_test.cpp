// What the loader makes of the shipped screens, templates and parts, as a
// fingerprint of each expanded tree: rewriting a file in other words (a
// loop for a list, a part for a copy) must leave every fingerprint as it
// was. A change meant to be seen updates tests/data/content_fingerprints.txt
// with the lines the failure prints.
//
// BANKSHOT_CONTENT_DUMP=DIR writes the whole expanded tree of every shipped
// scene and template into DIR, one text file each, for a comparison by diff.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "content/content.hpp"
#include "content/content_diagnostics.hpp"
#include "engine/engine.hpp"
#include "support/temp_dir.hpp"

namespace bankshot::testing {
namespace {

namespace fs = std::filesystem;
using namespace bankshot::engine;

// Nine significant digits tell every float apart: two equal texts are the same value.
std::string num(float v) {
    // Nine digits with sign, point and exponent, as in -1.17549435e-38, take 15 characters, well
    // within the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}
std::string vec(Vec2 v) { return "[" + num(v.x) + " " + num(v.y) + "]"; }
std::string vec(Vec3 v) { return "[" + num(v.x) + " " + num(v.y) + " " + num(v.z) + "]"; }
std::string col(Color c) { return "(" + num(c.r) + " " + num(c.g) + " " + num(c.b) + " " + num(c.a) + ")"; }
// Writes the steps as a path: 0 then 2 gives "@/0/2", and a locator without steps gives "@".
std::string loc(const Locator& l) {
    std::string s = "@";
    for (int i : l.steps) s += "/" + std::to_string(i);
    return s;
}
std::string points(const std::vector<Vec2>& ps) {
    std::string s = "{";
    for (const auto& p : ps) s += vec(p);
    return s + "}";
}

// Writes an object, its parts and then its children, depth first. A value left out here can change
// without changing a fingerprint, and any change to the wording changes the fingerprints of the
// trees that contain it, so the recorded file has to follow.
void dump(const ObjectDesc& o, const std::string& pad, std::ostringstream& out) {
    out << pad << "object " << o.name << " tag=" << o.tag << " layer=" << o.layer << " active=" << o.active
        << " pos=" << vec(o.position) << " rot=" << vec(o.euler) << " aim_keys=" << o.aim_keys << "\n";
    const std::string in = pad + "  ";
    // An absent part writes no line, which keeps it distinct from a part that is present with
    // default values.
    if (const auto& s = o.sprite)
        out << in << "sprite shape=" << int(s->shape) << " size=" << vec(s->size) << " radius=" << num(s->radius)
            << " points=" << points(s->points) << " color=" << col(s->color) << " gradient=" << s->has_gradient
            << col(s->gradient) << " outline=" << num(s->outline_width) << col(s->outline) << " order=" << s->order
            << " enabled=" << s->enabled << "\n";
    for (const auto& c : o.colliders)
        out << in << "collider shape=" << int(c.shape) << " radius=" << num(c.radius) << " size=" << vec(c.size)
            << " offset=" << vec(c.offset) << " angle=" << num(c.angle) << " points=" << points(c.points)
            << " loop=" << c.loop << " friction=" << num(c.friction) << " restitution=" << num(c.restitution)
            << " density=" << num(c.density) << "\n";
    if (const auto& b = o.body)
        out << in << "body type=" << int(b->type) << " gravity=" << num(b->gravity_scale) << " simulated=" << b->simulated
            << " fixed_rotation=" << b->fixed_rotation << " bullet=" << b->bullet << " damping="
            << num(b->linear_damping) << "/" << num(b->angular_damping) << "\n";
    if (o.label)
        out << in << "label text=\"" << o.label->text << "\" size=" << num(o.label->size) << " color="
            << col(o.label->color) << " align=" << int(o.label->align) << " bold=" << o.label->bold
            << " order=" << o.label->order << "\n";
    if (o.button) {
        const ButtonDesc& b = *o.button;
        out << in << "button size=" << vec(b.size) << " interactable=" << b.interactable << " back=" << b.back
            << " pick=" << b.pick << " focus=" << b.focus << "\n";
        // A click either calls an operation, written by its name, or switches its target on or
        // off, written as set_active=1 or set_active=0.
        for (const auto& c : b.on_click)
            out << in << "  on_click " << loc(c.target) << " "
                << (c.is_call ? c.class_operation : std::string("set_active=") + (c.value ? "1" : "0")) << "\n";
    }
    if (o.animator) {
        out << in << "animator default=" << o.animator->default_state << "\n";
        for (const auto& [name, st] : o.animator->states) {
            out << in << "  state " << name << " duration=" << num(st.duration) << " loop=" << st.loop << "\n";
            for (const auto& k : st.keys) {
                out << in << "    key t=" << num(k.t);
                // A key writes just the channels it sets, so a key without an offset differs from
                // one whose offset is zero.
                if (k.offset) out << " offset=" << vec(*k.offset);
                if (k.scale) out << " scale=" << num(*k.scale);
                if (k.alpha) out << " alpha=" << num(*k.alpha);
                if (k.rotation) out << " rotation=" << num(*k.rotation);
                out << "\n";
            }
        }
    }
    if (o.audio)
        out << in << "audio " << o.audio->sound << " volume=" << num(o.audio->volume) << " loop=" << o.audio->loop
            << " awake=" << o.audio->play_on_awake << "\n";
    if (o.listener) out << in << "listener " << *o.listener << "\n";
    if (o.camera) {
        out << in << "camera size=" << num(o.camera->size);
        if (o.camera->background) out << " background=" << col(*o.camera->background);
        if (o.camera->background_bottom) out << " bottom=" << col(*o.camera->background_bottom);
        out << "\n";
    }
    for (const auto& b : o.behaviours) {
        out << in << "behaviour " << (b.cls ? b.cls->name : "?") << "\n";
        for (const auto& f : b.fields) {
            // The members of the value are written whatever the field's type is, so no choice by
            // type is needed and a stray value in an unused member shows up too.
            const PlainValue& v = f.value;
            out << in << "  " << (f.info ? f.info->name : "?") << " = b" << v.b << " i" << v.i << " f" << num(v.f)
                << " " << vec(v.v2) << vec(v.v3) << col(v.color) << " \"" << v.s << "\" none=" << f.none << " "
                << loc(f.target) << " [";
            for (const auto& t : f.targets) out << loc(t) << " ";
            out << "] " << f.template_id << " [";
            for (const auto& t : f.template_ids) out << t << " ";
            out << "]\n";
        }
    }
    // Children go four spaces in, two more than the lines of the object's own parts, so the two
    // stay apart in a diff.
    for (const auto& c : o.children) dump(c, pad + "    ", out);
}

// The index and name stand in the text, so renaming or renumbering a scene changes its fingerprint
// as well.
std::string dump(const SceneDesc& s) {
    std::ostringstream out;
    out << "scene " << s.index << " " << s.name << "\n";
    for (const auto& o : s.objects) dump(o, "", out);
    return out.str();
}

std::string dump(const TemplateDesc& t) {
    std::ostringstream out;
    out << "template " << t.id << "\n";
    dump(t.root, "", out);
    return out.str();
}

std::string fingerprint(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    // Going through unsigned char keeps bytes above 127 from being sign-extended into the upper
    // bits, so the result does not depend on whether char is signed. The product wraps at 64 bits,
    // which is well defined for unsigned numbers.
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char buf[20];
    // Padded with zeros to 16 digits, which with the closing null fit the 20 bytes. The result
    // holds no space, and the reader of the recorded file relies on that.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Reports each mistake as a failure without stopping the test, so all of them are listed. The
// callers assert the returned pointer before they use it.
std::shared_ptr<Content> loaded(const std::string& dir) {
    std::vector<ContentError> errors;
    auto content = load_content(dir, errors);
    for (const auto& e : errors) ADD_FAILURE() << e.to_string();
    return content;
}

// A search for the last match that may start no later than 0 is a test for a prefix: "Level 12"
// passes, "Levels" does not.
bool is_level(const SceneDesc& s) { return s.name.rfind("Level ", 0) == 0; }

TEST(ContentFingerprint, EveryExpandedScreenTemplateAndPartIsAsRecorded) {
    const std::string shipped = BANKSHOT_CONTENT_DIR;
    const auto content = loaded(shipped);
    ASSERT_TRUE(content);
    // Holds the levels too: they are written to the dump directory but get no fingerprint below.
    std::map<std::string, std::string> texts;  // file -> expanded tree
    for (const auto& [index, s] : content->scenes) texts[s->file] = dump(*s);
    for (const auto& [id, t] : content->templates) texts[t->file] = dump(*t);

    if (const char* dir = std::getenv("BANKSHOT_CONTENT_DUMP")) {
        fs::create_directories(dir);
        for (const auto& [file, text] : texts) {
            // The slashes become underscores so that the files lie flat in one directory:
            // scenes/a.json is written as scenes_a.json.txt.
            std::string name = file;
            for (char& c : name)
                if (c == '/') c = '_';
            std::ofstream(fs::path(dir) / (name + ".txt")) << text;
        }
    }

    // Levels change as they are designed, and their solutions hold them to
    // their play; the parts every level is made of are held here through a
    // fixture level that uses each of them, read with the shipped parts.
    std::map<std::string, std::string> prints;
    for (const auto& [index, s] : content->scenes)
        if (!is_level(*s)) prints[s->file] = fingerprint(texts[s->file]);
    for (const auto& [id, t] : content->templates) prints[t->file] = fingerprint(texts[t->file]);
    // A content folder of its own, with the shipped parts, templates and sounds but the fixture as
    // its one scene. A change to a shipped part that the fixture uses thus shows up in the
    // fixture's tree.
    TempDir tmp;
    // Without the recursive option this copies the files directly inside each folder and leaves
    // out subfolders.
    for (const char* sub : {"parts", "templates"}) fs::copy(fs::path(shipped) / sub, tmp / sub);
    fs::copy(fs::path(shipped) / "sounds.json", tmp / "sounds.json");
    // Copying a single file does not create the folder it goes into.
    fs::create_directories(tmp / "scenes");
    fs::copy(fs::path(BANKSHOT_TEST_DATA_DIR) / "content/every_part.json", tmp / "scenes/05_Level_1.json");
    const auto fixture = loaded(tmp.path().string());
    ASSERT_TRUE(fixture);
    ASSERT_TRUE(fixture->scene(5));
    const std::string every_part = dump(*fixture->scene(5));
    // The key has spaces in it, which is allowed because a recorded line is split at its last
    // space.
    prints["every_part.json (the shipped parts)"] = fingerprint(every_part);
    // Relies on the directory having been created by the first dump above.
    if (const char* dir = std::getenv("BANKSHOT_CONTENT_DUMP")) std::ofstream(fs::path(dir) / "every_part.txt") << every_part;

    std::map<std::string, std::string> recorded;
    // If the file cannot be opened the loop reads nothing, the recorded map stays empty and the
    // comparison fails with the full list of lines.
    std::ifstream in(std::string(BANKSHOT_TEST_DATA_DIR) + "/content_fingerprints.txt");
    for (std::string line; std::getline(in, line);) {
        // For "every_part.json (the shipped parts) 00ff" the last space parts the name, inner
        // spaces included, from the print "00ff".
        const auto space = line.rfind(' ');
        // Blank lines, lines that begin with # and lines without a space are passed over.
        if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
        recorded[line.substr(0, space)] = line.substr(space + 1);
    }
    std::string lines;
    // The same form as the loop above reads, in the sorted order of the map, so the printed lines
    // can go into the recorded file as they are.
    for (const auto& [file, print] : prints) lines += file + " " + print + "\n";
    // Whole maps are compared, so a file that is new, or recorded but gone, fails just as a
    // changed print does.
    EXPECT_EQ(prints, recorded) << "the expanded trees are now:\n" << lines;
}

}  // namespace
}  // namespace bankshot::testing
