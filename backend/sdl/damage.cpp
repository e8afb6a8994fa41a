/*
 * Finds which items two draw lists share and joins areas to redraw into fewer rectangles.
 * match_items() pairs equal items from both ends of the lists, then looks for the longest ordered
 * matching of the middle in a table built from item hashes; same_item() has the last word on each
 * pair. unite() and meet() are the rectangle arithmetic, and merge_rects() uses unite() to trade
 * some extra area for fewer rectangles.
 */
#include "backend/sdl/damage.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

namespace bankshot::sdl {

using engine::DrawItem;

// An empty rectangle is ignored, so its position never stretches the result.
PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect meet(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Right and bottom edges are exclusive: x ranges 0..10 and 10..20 give x0 = x1 = 10, so
    // rectangles that merely touch do not meet.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void add(std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    // Equal floats hash alike: -0 and +0 compare equal.
    void add(float f) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f + 0.0f))); }
    void add(Vec2 v) {
        add(v.x);
        add(v.y);
    }
    void add(const Color& c) {
        add(c.r);
        add(c.g);
        add(c.b);
        add(c.a);
    }
};

// Equal for any two items that same_item() takes for one.
std::uint64_t item_hash(const DrawItem& it) {
    Hash h;
    h.add(static_cast<std::uint64_t>(it.kind));
    h.add(it.center);
    h.add(it.rotation);
    h.add(it.scale);
    h.add(it.alpha);
    // Only fields that matter for the kind go in. A field left out costs at most a collision,
    // which match_items() checks, but hashing one that same_item() ignores would hide equal items.
    if (it.kind == DrawItem::Kind::Text) {
        h.add(static_cast<std::uint64_t>(std::hash<std::string>{}(it.text)));
        h.add(it.text_size);
        h.add(static_cast<std::uint64_t>(it.align));
        h.add(static_cast<std::uint64_t>(it.bold));
        h.add(it.text_color);
        return h.h;
    }
    h.add(static_cast<std::uint64_t>(it.shape));
    h.add(it.size);
    h.add(it.corner_radius);
    h.add(it.fill);
    h.add(it.outline_width);
    h.add(it.outline);
    if (it.has_gradient) h.add(it.gradient_bottom);
    if (it.shape == engine::ShapeKind::Polygon) {
        for (const Vec2& p : it.points) h.add(p);
    }
    return h.h;
}

// Past this many cells the middle of two lists is taken as all changed.
constexpr std::size_t kMaxTable = 1u << 16;

}  // namespace

void match_items(const std::vector<DrawItem>& now, const std::vector<DrawItem>& before, std::vector<int>& match) {
    const std::size_t n = now.size(), m = before.size();
    match.assign(n, -1);
    // Most frames change a few items: the lists agree at both ends.
    std::size_t head = 0;
    while (head < n && head < m && same_item(now[head], before[head])) {
        match[head] = static_cast<int>(head);
        ++head;
    }
    std::size_t tail = 0;
    // The bounds leave out what the head took, so no item is paired twice: with two equal items
    // now and one before, the head takes the one and the tail finds none left.
    while (tail < n - head && tail < m - head && same_item(now[n - 1 - tail], before[m - 1 - tail])) {
        match[n - 1 - tail] = static_cast<int>(m - 1 - tail);
        ++tail;
    }
    const std::size_t a = n - head - tail, b = m - head - tail;
    // Unmatched items stay at -1. Two middles of 255 items still fit, as 256 * 256 is exactly
    // kMaxTable; the limit also keeps every length below 256, well within 16 bits.
    if (a == 0 || b == 0 || (a + 1) * (b + 1) > kMaxTable) return;

    thread_local std::vector<std::uint64_t> ha, hb;
    thread_local std::vector<std::uint16_t> len;  // longest matching of now[i..] and before[j..]
    ha.resize(a);
    hb.resize(b);
    for (std::size_t i = 0; i < a; ++i) ha[i] = item_hash(now[head + i]);
    for (std::size_t j = 0; j < b; ++j) hb[j] = item_hash(before[head + j]);
    const std::size_t w = b + 1;
    len.assign((a + 1) * w, 0);
    // Filled from the end, with a spare row and column of zeros, so that the walk below can go
    // forwards. For X, Y now and Y, X before, the tie skips X and pairs Y with index 0, giving -1,
    // 0.
    for (std::size_t i = a; i-- > 0;) {
        for (std::size_t j = b; j-- > 0;) {
            len[i * w + j] = ha[i] == hb[j] ? static_cast<std::uint16_t>(len[(i + 1) * w + j + 1] + 1)
                                            : std::max(len[(i + 1) * w + j], len[i * w + j + 1]);
        }
    }
    for (std::size_t i = 0, j = 0; i < a && j < b;) {
        if (ha[i] == hb[j] && len[i * w + j] == len[(i + 1) * w + j + 1] + 1) {
            // A collision of hashes is no match; leaving a pair out keeps the rest sound.
            if (same_item(now[head + i], before[head + j])) match[head + i] = static_cast<int>(head + j);
            ++i;
            ++j;
        } else if (len[(i + 1) * w + j] >= len[i * w + j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
}

void merge_rects(std::vector<PixelRect>& rects) {
    std::erase_if(rects, [](const PixelRect& r) { return r.w <= 0 || r.h <= 0; });
    // Redrawing a row of pixels costs about as much as this many pixels of it.
    constexpr long long kSlack = 48 * 48;
    // Each join starts the search over, since the grown rectangle may now be near one it was too
    // far from; it ends because every join removes a rectangle.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < rects.size() && !joined; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const PixelRect both = unite(rects[i], rects[j]);
                // Two 10x10 squares 100 apart in x join (1100 against 200 + 2304); two 100x100
                // squares 200 apart do not (30000 against 22304).
                if (area_of(both) > area_of(rects[i]) + area_of(rects[j]) + kSlack) continue;
                rects[i] = both;
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
                break;
            }
        }
    }
}

}  // namespace bankshot::sdl
