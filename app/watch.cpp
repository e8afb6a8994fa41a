#include "app/watch.hpp"

#include <algorithm>

#include "engine/engine.hpp"

namespace bankshot::app {

namespace {

std::string read_text(const std::string& file) {
    auto text = engine::read_file(file);
    return text ? std::move(*text) : "\x01missing";  // a deleted file differs from every text
}

constexpr std::size_t kShownMistakes = 12;
constexpr std::size_t kShownRows = 40;

// A mistake longer than the band is wide, broken at its blanks (a word
// longer than a row at the row's end), so that the place it names at its
// end is not cut off.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> rows;
    std::size_t at = 0;
    while (text.size() - at > width) {
        std::size_t cut = text.rfind(' ', at + width);
        if (cut == std::string::npos || cut <= at) {
            cut = at + width;
            while (cut > at + 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        }
        rows.push_back(text.substr(at, cut - at));
        at = cut;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    if (at < text.size() || rows.empty()) rows.push_back(text.substr(at));
    return rows;
}

}  // namespace

std::size_t WatchedBackend::row_characters(const engine::DrawList& frame) {
    // The band's width over the widest a character of the row's size runs
    // on average in these texts, with room to spare (DejaVu Sans: about
    // 0.55 of the line height for letters and digits).
    const float width = frame.camera_height * 9.0f / 16.0f - 0.16f;
    return static_cast<std::size_t>(std::max(10.0f, width / (kRowHeight * 0.8f * 0.62f)));
}

std::vector<std::string> WatchedBackend::rows(const engine::DrawList& frame) const {
    std::vector<std::string> out;
    if (!watch_) return out;
    for (const auto& mistake : watch_->mistakes()) {
        for (auto& row : wrap(mistake, row_characters(frame))) {
            if (out.size() == kShownRows) return out;
            out.push_back(std::move(row));
        }
    }
    return out;
}

SceneWatch::SceneWatch(engine::Engine& engine, std::string content_dir, engine::TextOut& log)
    : engine_(engine), dir_(std::move(content_dir)), log_(log) {
    remember_sources();
    scene_ = engine_.scenes().current().index;
    seen_ = read_files();
}

void SceneWatch::remember_sources() {
    sources_ = engine_.scenes().files();
    sources_.push_back("sounds.json");
}

std::map<std::string, std::string> SceneWatch::read_files() const {
    std::map<std::string, std::string> out;
    // Keyed by file, so a file listed twice is one entry and the order of the list cannot make two
    // looks differ.
    for (const auto& f : sources_) out[f] = read_text(engine::join_path(dir_, f));
    return out;
}

SceneWatch::Result SceneWatch::poll() {
    const int scene = engine_.scenes().current().index;
    if (scene != scene_) {
        // The player moved on to another scene: watch that one from here.
        scene_ = scene;
        remember_sources();
        seen_ = read_files();
        return Result::Unchanged;
    }
    auto now = read_files();
    if (now == seen_) return Result::Unchanged;
    seen_ = std::move(now);

    // Found afresh, so that the scene is read anew from its files.
    std::vector<engine::ContentError> errors;
    std::string error;
    if (!engine_.scenes().load_content(errors) || !engine_.scenes().load(scene, &error, &errors)) {
        mistakes_.clear();
        if (errors.empty()) {
            mistakes_.push_back("cannot load scene " + std::to_string(scene) + ": " + error);
            log_.write("bankshot: " + mistakes_.back() + "\n");
            return Result::Broken;
        }
        log_.write("bankshot: the content has mistakes; the last good scene stays on screen:\n");
        for (const auto& e : errors) {
            log_.write(e.to_string() + "\n");
            if (mistakes_.size() < kShownMistakes) mistakes_.push_back(e.to_string());
        }
        if (errors.size() > kShownMistakes)
            mistakes_.push_back("... and " + std::to_string(errors.size() - kShownMistakes) + " more");
        return Result::Broken;
    }
    mistakes_.clear();
    remember_sources();
    seen_ = read_files();  // the scene may use other parts now
    log_.write("bankshot: reloaded scene " + std::to_string(scene) + "\n");
    return Result::Reloaded;
}

void WatchedBackend::present(const engine::DrawList& frame) {
    if (!watch_ || watch_->mistakes().empty()) return inner_.present(frame);
    const auto lines = rows(frame);
    // A dark band across the top of the screen with the mistakes, row by row.
    engine::DrawList shown = frame;
    const float line = kRowHeight, top = frame.camera_center.y + frame.camera_height / 2.0f;
    const float height = line * float(lines.size() + 1) + 0.2f;
    engine::DrawItem band;
    band.order = 1 << 30;
    band.center = {frame.camera_center.x, top - height / 2.0f};
    band.size = {frame.camera_height * 9.0f / 16.0f, height};
    band.fill = {0.05f, 0.0f, 0.0f, 0.88f};
    shown.items.push_back(band);
    auto text = [&](const std::string& s, int row, Color c) {
        engine::DrawItem t;
        t.kind = engine::DrawItem::Kind::Text;
        t.order = band.order;
        t.text = s;
        t.text_size = line * 0.8f;
        t.align = engine::TextAlign::Left;
        t.text_color = c;
        t.center = {frame.camera_center.x - band.size.x / 2.0f + 0.08f, top - 0.2f - line * float(row)};
        shown.items.push_back(std::move(t));
    };
    text("The content has mistakes (the last good scene is shown):", 0, {1.0f, 0.8f, 0.3f, 1.0f});
    for (std::size_t i = 0; i < lines.size(); ++i) text(lines[i], int(i) + 1, {1.0f, 1.0f, 1.0f, 1.0f});
    inner_.present(shown);
}

}  // namespace bankshot::app
