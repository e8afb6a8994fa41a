// The window's geometry without a window: letterboxing, pointer mapping,
// shapes turned into rows of pixels and triangles, frame comparison and what
// a new frame changes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include "backend/sdl/damage.hpp"
#include "backend/sdl/picture.hpp"

namespace bankshot::sdl {
namespace {

using engine::DrawItem;
using engine::DrawList;
using engine::ShapeKind;

// The expected rectangles pin both the scale and the rounding. In the 1000x1000 window the height
// limits the picture: 1000 * 9 / 16 is 562.5, which becomes 563 wide, and the 437 pixels left over
// put the left edge at 218, so the odd pixel falls to the right bar.
TEST(Letterbox, KeepsNineBySixteenCentredInAnyWindow) {
    struct Case {
        int w, h;
        PixelRect want;
    };
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},     // exact
        {800, 960, {130, 0, 540, 960}},   // too wide: bars left and right
        {540, 1200, {0, 120, 540, 960}},  // too tall: bars above and below
        {1080, 1920, {0, 0, 1080, 1920}}, // double density
        {1000, 1000, {218, 0, 563, 1000}},
    };
    for (const Case& c : cases) {
        const PixelRect r = letterbox(c.w, c.h);
        EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
    }
}

// Window points count down from the top and game pixels count up from the bottom, so the mapping
// takes off the left bar and turns y over. With the area at x 130, the window point (400, 0)
// becomes (270, 960).
TEST(PointerMapping, WindowPointsBecomeGamePixelsFromTheBottomLeft) {
    const PixelRect area = letterbox(800, 960);  // x offset 130
    Vec2 p = window_to_game(130.0f, 960.0f, 1.0f, 1.0f, area);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    p = window_to_game(400.0f, 0.0f, 1.0f, 1.0f, area);
    EXPECT_FLOAT_EQ(p.x, 270.0f);
    EXPECT_FLOAT_EQ(p.y, 960.0f);

    // A double-density display: window points are half the drawable's pixels.
    const PixelRect dense = letterbox(1600, 1920);
    // The two factors turn window points into drawable pixels before the area's offset is taken
    // off: 200 * 2 is 400, less the 260 pixel bar gives 140. Taking the bar off first would give a
    // wrong place on dense displays.
    p = window_to_game(200.0f, 480.0f, 2.0f, 2.0f, dense);
    EXPECT_FLOAT_EQ(p.x, 400.0f - 260.0f);
    EXPECT_FLOAT_EQ(p.y, 1920.0f - 960.0f);
}

// A 540 x 960 game area: 96 pixels per world unit, world origin at (270, 480).
constexpr PixelRect kArea{0, 0, 540, 960};

// The empty list leaves the camera at its default, which the pixel numbers in these tests depend
// on: a world point (x, y) lands at (270 + 96x, 480 - 96y).
WorldView view() { return WorldView::make(kArea, DrawList{}); }

DrawItem shape(ShapeKind kind, Vec2 center, Vec2 size, Color fill) { return shape_item(kind, center, size, fill); }

// Adds up the pixels of the spans that `keep` accepts, or of all of them when no filter is given.
// A span runs from x0 up to but not including x1, so its length is the plain difference. Pixels
// covered by two spans count twice, which lets an exact total show double drawing as well as gaps.
long covered(const std::vector<ColourSpan>& spans, std::function<bool(const ColourSpan&)> keep = {}) {
    long n = 0;
    for (const ColourSpan& s : spans) {
        if (!keep || keep(s)) n += s.x1 - s.x0;
    }
    return n;
}

// Takes the vertices three at a time as separate triangles and adds half the absolute cross
// product of two sides, so the winding of a triangle does not matter. Overlapping triangles count
// twice. Writing the bound as `i + 2 < v.size()` keeps it right for an empty list, where an
// unsigned `size() - 2` would wrap round.
double triangle_area(const std::vector<Vertex>& v) {
    double a = 0.0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        a += std::abs((v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y)) / 2.0;
    }
    return a;
}

TEST(Spans, ShapesCoverTheirAreaAtTheirPlace) {
    // Square pixels in one square world unit, 9216, which turns the areas of the cases into pixel
    // counts.
    const double ppu2 = 96.0 * 96.0;
    struct Case {
        const char* what;
        DrawItem item;
        double area_units;
    };
    DrawItem turned = shape(ShapeKind::Rect, {0, 0}, {1, 1}, {0, 0, 1, 1});
    turned.rotation = 45.0f;
    DrawItem squashed = shape(ShapeKind::Circle, {1, 1}, {1, 1}, {0, 1, 0, 1});
    // Half the width at full height halves the area, from pi * 0.25 to pi * 0.125.
    squashed.scale = {0.5f, 1.0f};
    DrawItem rounded = shape(ShapeKind::RoundedRect, {0, -2}, {2, 1}, {1, 1, 0, 1});
    // Each corner square of side r keeps only a quarter circle, so the four corners together lose
    // (4 - pi) * r * r, here (4 - pi) * 0.0625 of the 2 square units.
    rounded.corner_radius = 0.25f;
    const double pi = std::numbers::pi;
    // The capsule is 2 long and 0.5 high, so its round ends have radius 0.25: a straight middle of
    // 1.5 by 0.5 plus one full circle of pi * 0.0625.
    const Case cases[] = {
        {"rect", shape(ShapeKind::Rect, {-1, 2}, {1, 0.5f}, {1, 0, 0, 1}), 0.5},
        {"circle", shape(ShapeKind::Circle, {1, 1}, {1, 1}, {0, 1, 0, 1}), pi * 0.25},
        {"turned square", turned, 1.0},
        {"circle squashed by a turn about y", squashed, pi * 0.125},
        {"rounded rect", rounded, 2.0 - (4 - pi) * 0.0625},
        {"capsule", shape(ShapeKind::Capsule, {0, 3}, {2, 0.5f}, {1, 0, 1, 1}), 1.5 * 0.5 + pi * 0.0625},
    };
    for (const Case& c : cases) {
        std::vector<ColourSpan> spans;
        ASSERT_TRUE(rasterise_spans(c.item, view(), kArea, spans)) << c.what;
        // Slanted and curved edges are cut to whole pixels, so the count may be off by 2 percent;
        // for the plain rectangle that is about 92 of 4608 pixels.
        EXPECT_NEAR(double(covered(spans)), c.area_units * ppu2, c.area_units * ppu2 * 0.02) << c.what;
        // Every row lies around the shape's centre.
        const Vec2 centre = view().to_pixels(c.item.center);
        // The area alone would not notice a shape drawn in the wrong place. The largest half-width
        // among the cases is 96 pixels, so 100 leaves little room, while a capsule mirrored in y
        // would land 576 pixels away. Adding 0.5 measures from the middle of a pixel row.
        for (const ColourSpan& s : spans) {
            ASSERT_LT(std::abs(s.y + 0.5 - centre.y), 100.0) << c.what;
            ASSERT_LT(std::abs((s.x0 + s.x1) / 2.0 - centre.x), 100.0) << c.what;
        }
    }
}

TEST(Spans, PositiveRotationTurnsCounterClockwise) {
    // A long bar turned by +30 degrees: its right end rises on screen.
    DrawItem bar = shape(ShapeKind::Rect, {0, 0}, {3, 0.1f}, {1, 1, 1, 1});
    bar.rotation = 30.0f;
    std::vector<ColourSpan> spans;
    ASSERT_TRUE(rasterise_spans(bar, view(), kArea, spans));
    // The turned bar is about 152 pixels high: 288 * sin 30 is 144 for its length, and its
    // thickness adds about 8. The check also ensures that front() and back() below have something
    // to return.
    ASSERT_GT(spans.size(), 100u);
    const ColourSpan& highest = spans.front();
    const ColourSpan& lowest = spans.back();
    EXPECT_LT(highest.y, lowest.y);
    // The right end lies 144 * cos 30, about 125 pixels, right of the centre, so the top row must
    // start well past 370. A turn the other way would put the left end on top and fail both this
    // and the next check.
    EXPECT_GT(highest.x0, 270 + 100);
    EXPECT_LT(lowest.x1, 270 - 100);
}

TEST(Spans, AnUprightRectFillsExactlyItsPixels) {
    // 1 x 0.5 units at (-1, 2): pixels 126..222 across, rows 264..312.
    std::vector<ColourSpan> spans;
    ASSERT_TRUE(rasterise_spans(shape(ShapeKind::Rect, {-1, 2}, {1, 0.5f}, {1, 0, 0, 1}), view(), kArea, spans));
    // One span for each row, from the top down, is expected here; the loop relies on that order
    // when it derives y from the index. The bottom and right edges are exclusive, so the last row
    // is 311 and the last column 221.
    ASSERT_EQ(spans.size(), 48u);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i].y, 264 + int(i));
        EXPECT_EQ(spans[i].x0, 126);
        EXPECT_EQ(spans[i].x1, 222);
        EXPECT_EQ(spans[i].r, 255);
        EXPECT_EQ(spans[i].g, 0);
        EXPECT_EQ(spans[i].a, 255);
    }
}

TEST(Spans, OutlineLiesInsideTheEdgeAndTheFillInsideIt) {
    DrawItem it = shape(ShapeKind::Rect, {0, 0}, {2, 1}, {1, 0, 0, 1});
    it.outline_width = 0.125f;  // 12 pixels
    it.outline = {0, 0, 0, 1};
    std::vector<ColourSpan> spans;
    ASSERT_TRUE(rasterise_spans(it, view(), kArea, spans));
    // Fill and outline differ only in red, 255 against 0, so that channel tells them apart. A
    // blended colour between them would match neither filter and make the sums below fall short.
    auto black = [](const ColourSpan& s) { return s.r == 0; };
    auto red = [](const ColourSpan& s) { return s.r == 255; };
    EXPECT_EQ(covered(spans), 192L * 96L);  // the sprite keeps its size
    // The outline takes 12 pixels from both sides in each direction, which leaves 168 x 72 = 12096
    // for the fill and 6336 for the outline.
    EXPECT_EQ(covered(spans, red), (192L - 24L) * (96L - 24L));
    EXPECT_EQ(covered(spans, black), 192L * 96L - (192L - 24L) * (96L - 24L));
    // The outline has the edge rows to itself.
    for (const ColourSpan& s : spans) {
        // The shape is 96 rows high around y 480, so 432 is its first row and 527 its last.
        if (s.y == 432 || s.y == 527) {
            EXPECT_TRUE(black(s)) << s.y;
        }
    }
}

TEST(Spans, GradientRunsFromTopColourToBottomColourAndAlphaScales) {
    DrawItem it = shape(ShapeKind::Rect, {0, 0}, {1, 2}, {1, 0, 0, 1});
    it.has_gradient = true;
    it.gradient_bottom = {0, 0, 1, 1};
    it.alpha = 0.5f;
    std::vector<ColourSpan> spans;
    ASSERT_TRUE(rasterise_spans(it, view(), kArea, spans));
    ASSERT_FALSE(spans.empty());
    const ColourSpan& top = spans.front();
    const ColourSpan& bottom = spans.back();
    EXPECT_LT(top.y, bottom.y);
    // The 192 rows step the colour by about 1.3 each, so the first and last rows may miss the pure
    // end colours by a little. Red stays near 255 although alpha is 0.5, because alpha goes into
    // `a` alone and is not multiplied into the colour.
    EXPECT_GE(top.r, 252);
    EXPECT_LE(top.b, 3);
    EXPECT_LE(bottom.r, 3);
    EXPECT_GE(bottom.b, 252);
    // 0.5 * 255 is 127.5, which has to round up.
    EXPECT_EQ(top.a, 128);
    const ColourSpan& mid = spans[spans.size() / 2];
    EXPECT_NEAR(mid.r, 128, 3);
    EXPECT_NEAR(mid.b, 128, 3);
}

TEST(Spans, ClippedToTheGameArea) {
    std::vector<ColourSpan> spans;
    // The centre, at -2.8125 * 96 = -270 across and 5 * 96 = 480 up, falls on the top-left corner
    // of the area, so only a quarter of the 192 x 192 square is inside.
    ASSERT_TRUE(rasterise_spans(shape(ShapeKind::Rect, {-2.8125f, 5}, {2, 2}, {1, 1, 1, 1}), view(), kArea, spans));
    for (const ColourSpan& s : spans) {
        EXPECT_GE(s.x0, 0);
        EXPECT_GE(s.y, 0);
    }
    EXPECT_EQ(covered(spans), 96L * 96L);  // the quarter inside
}

// A span carries a single colour, which cannot hold a gradient that changes along the row. For
// shapes it does not take, the function returns false and must leave the output empty, so that
// nothing is half drawn before the triangles take over.
TEST(Spans, LeaveConcaveShapesAndTurnedGradientsToTriangles) {
    DrawItem ell = shape(ShapeKind::Polygon, {0, 0}, {}, {1, 1, 1, 1});
    ell.points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    DrawItem turned = shape(ShapeKind::Rect, {0, 0}, {1, 1}, {1, 0, 0, 1});
    turned.has_gradient = true;
    turned.rotation = 30.0f;
    for (const DrawItem& it : {ell, turned}) {
        std::vector<ColourSpan> spans;
        EXPECT_FALSE(rasterise_spans(it, view(), kArea, spans));
        EXPECT_TRUE(spans.empty());
    }
}

TEST(Triangles, ConcavePolygonIsCutIntoItsOwnArea) {
    DrawItem ell = shape(ShapeKind::Polygon, {0, 0}, {}, {1, 1, 1, 1});
    ell.points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};  // area 3
    // The points may come in either winding, and the cut has to give the same area for both.
    for (bool clockwise : {false, true}) {
        DrawItem it = ell;
        if (clockwise) std::reverse(it.points.begin(), it.points.end());
        std::vector<Vertex> v;
        tessellate(it, view(), v);
        // The sum is checked together with the notch below, since a wrong cut could fill the notch
        // and leave an equally large hole elsewhere.
        EXPECT_NEAR(triangle_area(v), 3.0 * 96 * 96, 1.0) << clockwise;
        // Nothing drawn in the notch.
        const Vec2 notch = view().to_pixels({1.5f, 1.5f});
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            // Tells by the sign of a cross product on which side of the edge from a to b the notch
            // point lies.
            auto side = [&](const Vertex& a, const Vertex& b) {
                return (b.x - a.x) * (notch.y - a.y) - (b.y - a.y) * (notch.x - a.x);
            };
            const float s1 = side(v[i], v[i + 1]), s2 = side(v[i + 1], v[i + 2]), s3 = side(v[i + 2], v[i]);
            // The point is inside a triangle when it is on the same side of all three edges. Both
            // signs are tried because the winding of the triangles is not fixed, and a point
            // exactly on an edge, with a zero, does not count as inside.
            EXPECT_FALSE((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0));
        }
    }
}

TEST(Triangles, TurnedGradientKeepsTopAndBottomColoursOnTheTurnedEdges) {
    DrawItem it = shape(ShapeKind::Rect, {0, 0}, {1, 1}, {1, 0, 0, 1});
    it.has_gradient = true;
    it.gradient_bottom = {0, 0, 1, 1};
    it.rotation = 180.0f;  // upside down: the top colour is now at the bottom of the screen
    std::vector<Vertex> v;
    tessellate(it, view(), v);
    ASSERT_FALSE(v.empty());
    EXPECT_NEAR(triangle_area(v), 96.0 * 96.0, 1.0);
    for (const Vertex& p : v) {
        // The square's edges are at 480 - 48 and 480 + 48. Testing against 47 leaves a pixel for
        // rounding in the turned coordinates and still picks only vertices on those edges.
        if (p.y > 480 + 47) {
            EXPECT_EQ(p.r, 255) << p.y;  // lowest on screen: the top colour
        }
        if (p.y < 480 - 47) {
            EXPECT_EQ(p.b, 255) << p.y;
        }
    }
}

TEST(Triangles, OutlineRingAndFillTogetherCoverTheShapeOnce) {
    DrawItem it = shape(ShapeKind::Circle, {0, 0}, {2, 2}, {0, 1, 0, 1});
    it.outline_width = 0.2f;
    it.outline = {1, 1, 1, 1};
    std::vector<Vertex> v;
    tessellate(it, view(), v);
    double fill = 0, ring = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        // The first vertex decides where a triangle belongs: the white outline has red 255, the
        // green fill has 0.
        const std::vector<Vertex> tri(v.begin() + long(i), v.begin() + long(i) + 3);
        (v[i].r == 255 ? ring : fill) += triangle_area(tri);
    }
    // The radius of one unit is 96 pixels and the outline of 0.2 units lies inside it, which
    // leaves 0.8 of the radius for the fill.
    const double pi = std::numbers::pi, r = 96.0, inner = 96.0 * 0.8;
    // A fill that ran on under the ring would make this sum too large, and a gap between them
    // would make it too small. The 1 percent allows for straight sides standing in for the curve.
    EXPECT_NEAR(fill + ring, pi * r * r, pi * r * r * 0.01);
    EXPECT_NEAR(fill, pi * inner * inner, pi * inner * inner * 0.01);
}

TEST(SamePicture, AnyVisibleChangeCounts) {
    DrawList base;
    base.items.push_back(shape(ShapeKind::Rect, {0, 0}, {1, 1}, {1, 0, 0, 1}));
    DrawItem text;
    text.kind = DrawItem::Kind::Text;
    text.text = "12";
    base.items.push_back(text);
    // The ad is showing in the base picture so that the changes to its network and elapsed time
    // have something visible to alter.
    base.ad.showing = true;
    base.ad.network = "primary";
    base.ad.format = "rewarded";
    base.ad.duration = 5.0;
    base.ad.elapsed = 0.2;
    EXPECT_TRUE(same_picture(base, base));

    const std::map<std::string, std::function<void(DrawList&)>> changes = {
        {"camera moved", [](DrawList& f) { f.camera_center.y = 0.01f; }},
        {"background", [](DrawList& f) { f.background_bottom.g = 0.5f; }},
        {"shake", [](DrawList& f) { f.shake = true; }},
        {"item added", [](DrawList& f) { f.items.push_back(f.items[0]); }},
        {"shape moved", [](DrawList& f) { f.items[0].center.x = 0.001f; }},
        {"shape turned", [](DrawList& f) { f.items[0].rotation = 1.0f; }},
        {"shape faded", [](DrawList& f) { f.items[0].alpha = 0.9f; }},
        {"fill", [](DrawList& f) { f.items[0].fill.g = 0.1f; }},
        {"outline", [](DrawList& f) { f.items[0].outline_width = 0.1f; }},
        {"gradient", [](DrawList& f) { f.items[0].has_gradient = true; }},
        {"text", [](DrawList& f) { f.items[1].text = "13"; }},
        {"text colour", [](DrawList& f) { f.items[1].text_color.r = 0.0f; }},
        {"text bold", [](DrawList& f) { f.items[1].bold = true; }},
        {"countdown ticks", [](DrawList& f) { f.ad.elapsed = 1.2; }},
        {"ad can be closed", [](DrawList& f) { f.ad.elapsed = 5.0; }},
        {"ad network", [](DrawList& f) { f.ad.network = "secondary"; }},
        {"ad gone", [](DrawList& f) { f.ad.showing = false; }},
        {"banner", [](DrawList& f) { f.ad.banner_visible = true; }},
    };
    for (const auto& [what, change] : changes) {
        // Every case starts from a fresh copy, so one that goes unnoticed cannot hide behind the
        // change before it.
        DrawList other = base;
        change(other);
        EXPECT_FALSE(same_picture(base, other)) << what;
    }

    // The remaining seconds are rounded up: 5 - 0.2 = 4.8 and 5 - 0.9 = 4.1 both show as 5, while
    // the 1.2 used above leaves 3.8 and shows 4. Comparing the raw elapsed time would count every
    // frame of an ad as a new picture.
    DrawList later = base;
    later.ad.elapsed = 0.9;  // the countdown still shows 5
    EXPECT_TRUE(same_picture(base, later));
}

// Writes x, y, width and height in the order of the case tables, so a failed comparison prints
// rectangles that can be looked up there.
std::string text_of(const PixelRect& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
           std::to_string(r.h) + "}";
}

// Keeps the order of the list, so comparing two such strings also pins the order of the
// rectangles.
std::string text_of(const std::vector<PixelRect>& rects) {
    std::string s;
    for (const PixelRect& r : rects) s += text_of(r) + " ";
    return s;
}

// A part one pixel short leaves a column of the old frame on screen, so the
// sums of the changed areas are pinned to the pixel.
TEST(ChangedAreas, MeetAndUniteAreExactToThePixel) {
    struct Case {
        const char* what;
        // An empty `meet` stands for two rectangles that share no pixel.
        PixelRect a, b, meet, unite;
    };
    const Case cases[] = {
        {"overlapping", {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}},
        {"side by side, touching", {0, 0, 10, 10}, {10, 0, 10, 10}, {}, {0, 0, 20, 10}},
        {"one column in common", {0, 0, 10, 10}, {9, 0, 10, 10}, {9, 0, 1, 10}, {0, 0, 19, 10}},
        {"one row in common", {0, 0, 10, 10}, {0, 9, 10, 10}, {0, 9, 10, 1}, {0, 0, 10, 19}},
        {"one inside the other", {0, 0, 540, 960}, {100, 200, 30, 40}, {100, 200, 30, 40}, {0, 0, 540, 960}},
        {"apart", {0, 0, 10, 10}, {20, 30, 5, 5}, {}, {0, 0, 25, 35}},
        {"hanging over the top-left edge", {-5, -7, 10, 10}, {0, 0, 540, 960}, {0, 0, 5, 3}, {-5, -7, 545, 967}},
        {"hanging over the bottom-right edge", {535, 955, 10, 10}, {0, 0, 540, 960}, {535, 955, 5, 5},
         {0, 0, 545, 965}},
        {"with an empty one", {3, 4, 0, 0}, {20, 30, 5, 5}, {}, {20, 30, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both orders are tried, since neither the common part nor the union may depend on which
        // rectangle comes first.
        for (const bool swapped : {false, true}) {
            const PixelRect& a = swapped ? c.b : c.a;
            const PixelRect& b = swapped ? c.a : c.b;
            const PixelRect m = meet(a, b);
            if (c.meet.w > 0) {
                EXPECT_EQ(text_of(m), text_of(c.meet));
            } else {
                // Only the area of an empty result is pinned, not its place. The case "apart" is
                // the telling one: plain subtraction gives -10 by -20, whose product is a positive
                // 200, so the negative sides must not be multiplied into an area.
                EXPECT_LE(area_of(m), 0) << text_of(m);
            }
            // Rectangles that merely touch share no pixel and do not overlap.
            EXPECT_EQ(overlaps(a, b), c.meet.w > 0);
            // An empty rectangle adds nothing to the union, not even its position: {3, 4, 0, 0}
            // with {20, 30, 5, 5} gives the second one unchanged.
            EXPECT_EQ(text_of(unite(a, b)), text_of(c.unite));
        }
    }
}

// Rectangles are joined where one round both costs at most a 48 x 48 block
// more than the two; the rest stay apart, each drawn on its own.
TEST(ChangedAreas, MergeJoinsOverlappingAndNearRectanglesAndKeepsTheRestApart) {
    struct Case {
        const char* what;
        std::vector<PixelRect> in, out;
    };
    // The slack is 48 * 48 = 2304 pixels. The corner overlap misses it with 22500 - 20000 = 2500,
    // and the gap of 48 meets it with 6912 - 4608 = 2304. In the case with a third rectangle the
    // first two are too far apart to join, until the third grows the first to 300 wide and it
    // touches the second, so a join has to be followed by another look at the rest.
    const Case cases[] = {
        {"empty ones go", {{0, 0, 0, 5}, {0, 0, 5, -1}, {1, 1, 2, 2}}, {{1, 1, 2, 2}}},
        {"side by side, touching", {{0, 0, 100, 100}, {100, 0, 100, 100}}, {{0, 0, 200, 100}}},
        {"one above the other, touching", {{0, 0, 100, 100}, {0, 100, 100, 100}}, {{0, 0, 100, 200}}},
        {"mostly overlapping", {{0, 0, 100, 100}, {60, 0, 100, 100}}, {{0, 0, 160, 100}}},
        // Joined they would redraw 22500 pixels for 20000.
        {"overlapping at a corner", {{0, 0, 100, 100}, {50, 50, 100, 100}}, {{0, 0, 100, 100}, {50, 50, 100, 100}}},
        {"touching at a corner", {{0, 0, 100, 100}, {100, 100, 100, 100}}, {{0, 0, 100, 100}, {100, 100, 100, 100}}},
        // 144 x 48 round two 48 x 48 squares is exactly the slack more.
        {"a gap that is just worth bridging", {{0, 0, 48, 48}, {96, 0, 48, 48}}, {{0, 0, 144, 48}}},
        {"a gap one pixel wider", {{0, 0, 48, 48}, {97, 0, 48, 48}}, {{0, 0, 48, 48}, {97, 0, 48, 48}}},
        {"a gap one pixel taller", {{0, 0, 48, 48}, {0, 97, 48, 48}}, {{0, 0, 48, 48}, {0, 97, 48, 48}}},
        {"a third joins the first to a far one", {{0, 0, 100, 100}, {300, 0, 100, 100}, {100, 0, 200, 100}},
         {{0, 0, 400, 100}}},
        {"three apart", {{0, 0, 100, 100}, {300, 0, 100, 100}, {0, 300, 100, 100}},
         {{0, 0, 100, 100}, {300, 0, 100, 100}, {0, 300, 100, 100}}},
        {"one inside another", {{10, 10, 5, 5}, {0, 0, 100, 100}}, {{0, 0, 100, 100}}},
    };
    for (const Case& c : cases) {
        std::vector<PixelRect> rects = c.in;
        // The list is changed in place and its order is part of the expectation.
        merge_rects(rects);
        EXPECT_EQ(text_of(rects), text_of(c.out)) << c.what;
    }
}

// A frame redraws what lies under the items that changed, so every item that
// stayed must be found again, in its order, however the list around it moved.
TEST(MatchItems, FindsEveryItemThatStayedAndNothingElse) {
    std::vector<DrawItem> before;
    // The twelve items differ only in x, so each has just one possible partner and the expected
    // indices are unambiguous.
    for (int i = 0; i < 12; ++i) before.push_back(shape(ShapeKind::Rect, {float(i), 0}, {1, 1}, {1, 0, 0, 1}));
    DrawItem ball = shape(ShapeKind::Circle, {0, 5}, {1, 1}, {1, 1, 1, 1});
    struct Case {
        const char* what;
        std::function<void(std::vector<DrawItem>&)> change;
        std::vector<int> gone;  // indices of `before` with no partner
        std::vector<int> fresh;  // indices of the new list with no partner
    };
    const Case cases[] = {
        {"nothing", [](auto&) {}, {}, {}},
        {"one in the middle moves", [](auto& l) { l[5].center.y = 1.0f; }, {5}, {5}},
        {"one comes in the middle while the last moves",
         [&](auto& l) {
             // The last item is altered while it is still at index 11; the insertion then shifts
             // it to 12, which is why 11 is gone while 4 and 12 are fresh.
             l.back().center.y = 2.0f;
             l.insert(l.begin() + 4, ball);
         },
         {11},
         {4, 12}},
        {"the first goes and one near the end changes colour",
         [](auto& l) {
             l.erase(l.begin());
             // After the erase everything has moved down by one, so l[9] is the item that was at
             // 10 in `before`.
             l[9].fill = {0, 0, 1, 1};
         },
         {0, 10},
         {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DrawItem> now = before;
        c.change(now);
        std::vector<int> match;
        // Fills one entry for each item of `now`: the index of its partner in `before`, or a
        // negative number when it has none.
        match_items(now, before, match);
        ASSERT_EQ(match.size(), now.size());
        std::vector<int> fresh, gone;
        std::vector<bool> kept(before.size(), false);
        // Starts below zero so that a first partner at index 0 passes the check.
        int last = -1;
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (match[i] < 0) {
                fresh.push_back(int(i));
                continue;
            }
            // Strictly rising indices also rule out that two new items claim the same old one.
            EXPECT_GT(match[i], last) << "pairs keep their order";
            last = match[i];
            EXPECT_TRUE(same_item(now[i], before[std::size_t(match[i])]));
            kept[std::size_t(match[i])] = true;
        }
        for (std::size_t j = 0; j < before.size(); ++j)
            if (!kept[j]) gone.push_back(int(j));
        // Comparing the whole lists also catches a matcher that gives up too early: pairs it
        // missed would turn up here as extra fresh and gone items.
        EXPECT_EQ(fresh, c.fresh);
        EXPECT_EQ(gone, c.gone);
    }
}

}  // namespace
}  // namespace bankshot::sdl
