// Texts drawn by the window's text cache, read back from a software
// renderer on a plain surface, and the font lookup.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backend/sdl/text_cache.hpp"

namespace bankshot::sdl {
namespace {

// The columns and rows that hold ink in the rows [top, bottom) of `s`.
struct Ink {
    // The bounds start inverted, so the first pixel with ink replaces all four. If there is none,
    // `right` stays at -1 and `any` is false.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool any() const { return right >= 0; }
    // `right` is the last column with ink, not one past it, hence the + 1: columns 10 to 19 have
    // their centre at 15.
    double centre() const { return 0.5 * (left + right + 1); }
};

Ink ink(SDL_Surface* s, int top, int bottom) {
    Ink k;
    for (int y = top; y < bottom; ++y) {
        // The pitch counts bytes and may exceed the width, so the row is found on a byte pointer
        // before it is read as 32-bit pixels.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            // Pixels under half brightness, such as the faint edge of a smoothed glyph, do not
            // count as ink.
            if ((row[x] & 0xFF) < 128) continue;  // the red lane: white ink on black
            k.left = std::min(k.left, x);
            k.right = std::max(k.right, x);
            k.top = std::min(k.top, y);
            k.bottom = std::max(k.bottom, y);
        }
    }
    return k;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        // This format has red in the lowest byte, which is the byte that `ink` masks out. The two
        // must change together.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 600, 300, 32, SDL_PIXELFORMAT_XBGR8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
        // Reads `glyph_file_`, so a derived fixture that wants another file has to set it before
        // this runs.
        texts_.open(glyph_file_);
    }
    void TearDown() override {
        // The cache goes first, while the renderer that made its textures still exists, and the
        // surface last, because the renderer draws into it. The null checks matter when an
        // assertion ended `SetUp` early.
        texts_.close();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    // `text` drawn white on black at the top-left; its entry.
    TextCache::Entry draw(const std::string& text, int pixels, bool bold = false) {
        // Cleared each time, so ink of an earlier text cannot be measured as part of this one.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        TextCache::Entry* e = texts_.get(renderer_, text, pixels, bold, Color{1, 1, 1, 1}, 0);
        // Tests recognise a text that could not be drawn by the null texture of this empty entry.
        if (!e) return {};
        const SDL_Rect dst{0, 0, e->w, e->h};
        SDL_RenderCopy(renderer_, e->texture, nullptr, &dst);
        // SDL may hold back draw commands; without the flush the surface could be read before the
        // text is in it.
        SDL_RenderFlush(renderer_);
        return *e;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    TextCache texts_;
    std::filesystem::path glyph_file_ = BANKSHOT_GLYPH_FILE;
};

TEST_F(Text, LineIsAsHighAsAskedAndItsInkSitsInside) {
    for (const bool bold : {false, true}) {
        for (const int pixels : {12, 40, 90}) {
            SCOPED_TRACE(std::to_string(pixels) + (bold ? " bold" : ""));
            const TextCache::Entry e = draw("Hg 42", pixels, bold);
            ASSERT_NE(e.texture, nullptr);
            // The size asked for is the height of the whole line box, not that of a capital
            // letter.
            EXPECT_NEAR(e.h, pixels, 1);
            const Ink k = ink(surface_, 0, e.h);
            ASSERT_TRUE(k.any());
            EXPECT_GE(k.left, 0);
            EXPECT_LT(k.right, e.w);
            // Capitals reach well up, the g's tail well down the line box.
            EXPECT_LT(k.top, e.h * 0.35);
            EXPECT_GT(k.bottom, e.h * 0.7);
        }
    }
    // A longer text is wider; bold is wider than regular.
    EXPECT_GT(draw("Level 12", 40).w, draw("Level 1", 40).w);
    EXPECT_GT(draw("Level 12", 40, true).w, draw("Level 12", 40).w);
}

TEST_F(Text, LinesStackAndEachIsCentred) {
    // Drawn alone to learn the width of the widest line, which the three lines together must not
    // exceed.
    const TextCache::Entry one = draw("WWWWWW", 40);
    const TextCache::Entry e = draw("i\nWWWWWW\n.", 40);
    ASSERT_NE(e.texture, nullptr);
    EXPECT_EQ(e.w, one.w);
    EXPECT_GT(e.h, 2 * one.h);
    // The lines are equally high, so each third of the height holds the ink of one line.
    const int third = e.h / 3;
    const Ink top = ink(surface_, 0, third), middle = ink(surface_, third, 2 * third),
              bottom = ink(surface_, 2 * third, e.h);
    ASSERT_TRUE(top.any() && middle.any() && bottom.any());
    EXPECT_LT(top.right - top.left, (middle.right - middle.left) / 4);
    // Lines set flush left would put the "i" and the dot far from the middle of the wide line.
    // Three pixels allow for uneven side bearings.
    for (const Ink& line : {top, bottom}) EXPECT_NEAR(line.centre(), middle.centre(), 3.0);
}

TEST_F(Text, BrokenUtf8IsDrawnAsReplacementsNotReadPast) {
    // Bytes that can never occur, sequences of two, three and four bytes cut off by the end of the
    // text, and a continuation byte without a lead. A decoder that trusted the lead byte's length
    // would run past the end on the cut ones.
    for (const std::string bad : {"\xff\xfe", "ab\xe2\x82", "\xc3", "\xf0\x9f\x98", "\x80z"}) {
        const TextCache::Entry e = draw(bad, 30);
        EXPECT_NE(e.texture, nullptr) << "a text of broken bytes still shows something";
    }
}

TEST_F(Text, TextChangingEveryFrameStaysWithinTheBudget) {
    // A counter at a large size: one new texture per frame, hundreds of kilobytes each.
    std::size_t most = 0;
    for (long long frame = 1; frame <= 100; ++frame) {
        TextCache::Entry* e = texts_.get(renderer_, "Coins " + std::to_string(frame), 120, true, Color{1, 1, 1, 1}, frame);
        ASSERT_NE(e, nullptr);
        // A second text in the same frame. It must not push out the first, whose entry is read
        // again just below.
        ASSERT_NE(texts_.get(renderer_, "Level 7", 120, false, Color{1, 1, 1, 1}, frame), nullptr);
        ASSERT_GT(e->w, 300) << "still drawable: the budget never takes a text of this frame";
        most = std::max(most, texts_.bytes());
    }
    // Texts of the current frame may exceed the budget, so two textures are allowed on top, each
    // taken as at most 1000 pixels wide: 120 * 1000 * 4 is 480,000 bytes.
    EXPECT_LE(most, TextCache::kBudgetBytes + 2 * 120 * 1000 * 4);
    EXPECT_GT(most, TextCache::kBudgetBytes / 2) << "texts of earlier frames are kept while they fit";
}

TEST_F(Text, CodePointNotInTheFileIsAReplacementWarnedOnce) {
    const TextCache::Entry plain = draw("ab", 30);
    ::testing::internal::CaptureStderr();
    const TextCache::Entry e = draw("a\u00e9b", 30);
    // A different text, so it has to be laid out anew. If it were the same one, the cache alone
    // could explain why no second warning comes.
    draw("\u00e9", 30);
    const std::string warned = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(e.texture, nullptr);
    // `plain` is the same text without the missing character, so the difference in width is the
    // room the replacement takes.
    EXPECT_GT(e.w, plain.w + 30 / 4) << "the replacement takes room";
    const Ink k = ink(surface_, 0, e.h);
    ASSERT_TRUE(k.any());
    const auto first = warned.find("U+00E9");
    EXPECT_NE(first, std::string::npos) << warned;
    EXPECT_EQ(warned.find("U+00E9", first + 1), std::string::npos) << "warned once: " << warned;
}

// The game's glyph file, altered and written aside.
std::filesystem::path altered_glyph_file(const std::string& name, void (*alter)(std::vector<unsigned char>&)) {
    std::ifstream in(BANKSHOT_GLYPH_FILE, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    alter(bytes);
    // The process id keeps test processes that run at the same time from writing the same file.
    const auto path = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".bin");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
}

class TextFromAlteredFile : public Text {
protected:
    // Left empty because the altered file must exist first: each test calls `open`, which sets the
    // path and then runs the base set-up.
    void SetUp() override {}
    void open(const std::filesystem::path& file) {
        glyph_file_ = file;
        Text::SetUp();
    }
    void TearDown() override {
        Text::TearDown();
        // Deletes the altered copy. That relies on the test having called `open`, since until then
        // `glyph_file_` names the game's own file.
        std::filesystem::remove(glyph_file_);
    }
};

TEST_F(TextFromAlteredFile, DamagedFileDrawsNoTextAndSaysSo) {
    ::testing::internal::CaptureStderr();
    // Half of the file is gone while its header is untouched, so the damage has to be noticed from
    // the content or the length.
    open(altered_glyph_file("truncated", [](std::vector<unsigned char>& b) { b.resize(b.size() / 2); }));
    const std::string warned = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(draw("Level 1", 40).texture, nullptr);
    EXPECT_NE(warned.find("warning: no text"), std::string::npos) << warned;
}

TEST_F(TextFromAlteredFile, NoReplacementGlyphInTheFileDrawsABox) {
    // U+FFFD, the last glyph of each face, renamed U+FFFC.
    open(altered_glyph_file("no_replacement", [](std::vector<unsigned char>& b) {
        const auto u32 = [&](std::size_t at) {
            // Little-endian, the lowest byte first. The top byte is widened before the shift so
            // that it cannot reach the sign bit of an int.
            return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::size_t(b[at + 3]) << 24;
        };
        // The file header takes 20 bytes, the last four of them the file's size; the first face
        // follows at once.
        std::size_t face = 20;
        for (int f = 0; f < 2; ++f) {
            const std::size_t glyphs = u32(face + 8);
            // A face begins with 24 bytes, four 16-bit metrics and four 32-bit counts, followed by
            // 12 bytes per glyph that start with the code point.
            const std::size_t last = face + 24 + (glyphs - 1) * 12;
            ASSERT_EQ(u32(last), 0xFFFDu);
            // Only the low byte changes, from FD to FC. The file keeps its length, and the glyphs
            // stay in ascending order.
            b[last] = 0xFC;
            // Skips this face's tables: 12 bytes per glyph, 8 per contour, 6 per point and 6 per
            // kerning pair.
            face += 24 + glyphs * 12 + u32(face + 12) * 8 + u32(face + 16) * 6 + u32(face + 20) * 6;
        }
    }));
    ::testing::internal::CaptureStderr();
    const TextCache::Entry e = draw("\u00e9", 40);
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(e.texture, nullptr);
    const Ink k = ink(surface_, 0, e.h);
    ASSERT_TRUE(k.any());
    // A hollow box: ink round the edge, none in the middle.
    const auto* mid = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) +
                                                      (k.top + k.bottom) / 2 * surface_->pitch);
    EXPECT_LT(mid[(k.left + k.right) / 2] & 0xFF, 64u);
    // The box should take up more than half of the 40-pixel line, so a mere speck does not pass.
    EXPECT_GT(k.bottom - k.top, 40 / 2);
}

}  // namespace
}  // namespace bankshot::sdl
