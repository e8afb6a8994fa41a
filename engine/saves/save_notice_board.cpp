/*
 * Keeps one save notice up for a fixed time and draws it as a banner along the top edge of the
 * camera's view. Update stores the notice and its end time, and draw asks showing whether it is
 * still up, so both need times from the same clock. Nothing clears an expired notice; only the
 * time test hides it.
 */
#include "saves/save_notice_board.hpp"

#include <algorithm>
#include <limits>

#include "engine/file_io.hpp"

namespace bankshot::engine {

namespace {

// The game's font is about this wide per character, in line heights.
constexpr float kCharWidth = 0.56f;

// Fills lines greedily, counting bytes plus one for the joining space. At width 10, "could not
// save" gives "could not" (9) and then "save", since 9 + 1 + 4 is over. A word longer than the
// width is never split and takes a line of its own.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : split_words(text)) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

void SaveNoticeBoard::update(SqlitePreferences& prefs, double now) {
    // With several notices waiting, each overwrites the one before, so the last is shown and gets
    // the full time.
    for (SaveNotice& n : prefs.take_notices()) {
        notice_ = std::move(n);
        until_ = now + kSeconds;
    }
}

const SaveNotice* SaveNoticeBoard::showing(double now) const {
    return notice_ && now < until_ ? &*notice_ : nullptr;
}

void SaveNoticeBoard::draw(DrawList& out, double now, float aspect) const {
    const SaveNotice* n = showing(now);
    if (!n) return;
    const float h = out.camera_height;
    const float w = h * std::max(aspect, 0.1f);
    const float headline_size = h * 0.032f;
    const float reason_size = h * 0.026f;
    const float inner = w * 0.86f;
    // The colon is added before wrapping so that it counts towards the width. With a height of 10
    // and an aspect of 1.6, inner is 13.76 and a headline character 0.179, which gives 76 per
    // line.
    std::vector<std::string> lines = wrap(n->headline + ":", std::size_t(inner / (headline_size * kCharWidth)));
    const std::size_t headline_lines = lines.size();
    for (auto& l : wrap(n->reason, std::size_t(inner / (reason_size * kCharWidth)))) lines.push_back(l);

    const float pad = h * 0.02f;
    // Must match the steps y takes below, 1.25 text sizes a line, or the text leaves the box.
    const float band = pad * 2 + headline_size * 1.25f * float(headline_lines) +
                       reason_size * 1.25f * float(lines.size() - headline_lines);
    const Vec2 top{out.camera_center.x, out.camera_center.y + h * 0.5f - h * 0.015f};
    constexpr int kOnTop = std::numeric_limits<int>::max();

    DrawItem box;
    box.order = kOnTop;
    box.shape = ShapeKind::RoundedRect;
    box.center = {top.x, top.y - band * 0.5f};
    box.size = {w * 0.94f, band};
    box.corner_radius = h * 0.012f;
    box.fill = {0.45f, 0.08f, 0.08f, 0.94f};
    box.outline_width = h * 0.003f;
    box.outline = {1.0f, 0.85f, 0.85f, 1.0f};
    out.items.push_back(box);

    float y = top.y - pad;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool headline = i < headline_lines;
        const float size = headline ? headline_size : reason_size;
        DrawItem text;
        text.kind = DrawItem::Kind::Text;
        text.order = kOnTop;
        // Half of the 1.25 line height, so the text is centred in its line.
        text.center = {top.x, y - size * 0.625f};
        text.text = lines[i];
        text.text_size = size;
        text.bold = headline;
        text.text_color = {1.0f, 1.0f, 1.0f, 1.0f};
        out.items.push_back(std::move(text));
        y -= size * 1.25f;
    }
}

}  // namespace bankshot::engine
