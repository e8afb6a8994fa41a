// The game's glyph file and its rasteriser: the outlines drawn as FreeType
// draws the same font unhinted, and a damaged file refused without a crash.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_support.hpp"
#include "backend/sdl/glyph_font.hpp"
#include "backend/sdl/outline_raster.hpp"

namespace bankshot::sdl {
namespace {

namespace gf = glyph_format;

// A file that cannot be opened gives an empty vector, not an error here; parse() then refuses the
// empty input. Binary mode keeps the bytes as they are on platforms that translate line ends.
std::vector<unsigned char> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses the game's glyph file once for the whole suite. The tests share the result, so they must
// only read it; one that needs damaged bytes works on a copy.
class Glyphs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bytes_ = new std::vector<unsigned char>(file_bytes(BANKSHOT_GLYPH_FILE));
        file_ = new GlyphFile;
        std::string error;
        ASSERT_TRUE(file_->parse(bytes_->data(), bytes_->size(), error)) << error;
    }
    static void TearDownTestSuite() {
        // The parsed file goes before the bytes it was parsed from, so the order holds whether or
        // not it points into them.
        delete file_;
        delete bytes_;
    }
    static std::vector<unsigned char>* bytes_;
    static GlyphFile* file_;
};
std::vector<unsigned char>* Glyphs::bytes_ = nullptr;
GlyphFile* Glyphs::file_ = nullptr;

// Draws 8 characters in 2 faces at 4 sizes and 2 sideways shifts with both rasterisers, 128 pairs
// in all, and compares the coverage pixel by pixel.
TEST_F(Glyphs, DrawnAsFreeTypeDrawsTheFontUnhinted) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const struct {
        int face;
        const char* file;
    } faces[] = {{gf::kRegular, BANKSHOT_FONT_REGULAR}, {gf::kBold, BANKSHOT_FONT_BOLD}};
    // One rasteriser serves every glyph, so anything left over from one drawing would show up as a
    // difference in the next.
    OutlineRaster raster;
    for (const auto& [which, path] : faces) {
        FT_Face ft = nullptr;
        ASSERT_EQ(FT_New_Face(library, path, 0, &ft), 0) << path;
        const GlyphFace& face = *file_->face(which);
        for (const int ppem : {9, 16, 33, 90}) {
            ASSERT_EQ(FT_Set_Pixel_Sizes(ft, 0, ppem), 0);
            for (const char32_t cp : {U'a', U'g', U'W', U'@', U'8', U'&', U'%', U'\uFFFD'}) {
                // Besides the whole-pixel position, a fraction of a pixel is tried. 0.375 is
                // exactly 24 of FreeType's 64 steps per pixel, so both sides shift by the same
                // amount with no rounding.
                for (const float dx : {0.0f, 0.375f}) {
                    SCOPED_TRACE(std::string(path) + " " + std::to_string(ppem) + " ppem U+" + std::to_string(cp) +
                                 " dx " + std::to_string(dx));
                    // Hinting would move the outline's points to the pixel grid, and the shapes
                    // would no longer be comparable with plain scaled outlines.
                    ASSERT_EQ(FT_Load_Char(ft, cp, FT_LOAD_NO_HINTING), 0);
                    // Must stand between loading and rendering: once rendered, the slot holds a
                    // bitmap and moving the outline has no effect on it.
                    FT_Outline_Translate(&ft->glyph->outline, static_cast<FT_Pos>(dx * 64), 0);
                    ASSERT_EQ(FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL), 0);
                    const FT_Bitmap& bm = ft->glyph->bitmap;
                    const GlyphOutline* g = face.find(cp);
                    ASSERT_NE(g, nullptr);
                    GlyphCoverage ours;
                    // The scale is pixels per font unit: 16 ppem in a font of 1000 units per em
                    // gives 0.016.
                    rasterise_glyph(face, *g, static_cast<float>(ppem) / face.units_per_em, dx, raster, ours);
                    // FreeType's linear advance is unhinted and in 16.16 fixed point, hence the
                    // division by 65536. The sideways shift plays no part in either advance.
                    EXPECT_NEAR(g->advance * ppem / double(face.units_per_em), ft->glyph->linearHoriAdvance / 65536.0,
                                0.01);
                    // Compared over both boxes together: ink either side leaves out counts in full.
                    const int ft_left = ft->glyph->bitmap_left, ft_top = -ft->glyph->bitmap_top;
                    // FreeType counts bitmap_top upwards from the baseline while rows here grow
                    // downwards, hence its negation: a top row 12 pixels above the baseline is
                    // -12, and the smaller value is the higher edge.
                    const int left = std::min(ours.left, ft_left), top = std::min(ours.top, ft_top);
                    const int right = std::max(ours.left + ours.w, ft_left + int(bm.width));
                    const int bottom = std::max(ours.top + ours.h, ft_top + int(bm.rows));
                    // Reads one pixel in shared coordinates, with 0 for any place outside the
                    // given box. Pitch is passed apart from the width because FreeType may pad its
                    // rows.
                    const auto at = [](int x, int y, int l, int t, int w, int h, const unsigned char* p, int pitch) {
                        x -= l;
                        y -= t;
                        return x < 0 || y < 0 || x >= w || y >= h ? 0 : int(p[y * pitch + x]);
                    };
                    double sum = 0;
                    int worst = 0, inked = 0;
                    for (int y = top; y < bottom; ++y) {
                        for (int x = left; x < right; ++x) {
                            const int a = at(x, y, ours.left, ours.top, ours.w, ours.h, ours.alpha.data(), ours.w);
                            const int b = at(x, y, ft_left, ft_top, int(bm.width), int(bm.rows), bm.buffer, bm.pitch);
                            sum += std::abs(a - b);
                            worst = std::max(worst, std::abs(a - b));
                            // Counts the pixels FreeType covers by more than half.
                            inked += b > 128;
                        }
                    }
                    // Two blank bitmaps would agree perfectly, so some ink is required. This also
                    // guarantees that the box below has an area to divide by.
                    ASSERT_GT(inked, 0);
                    // The same coverage but at edges where the two cut curves into lines
                    // differently: a glyph a pixel off, or a curve drawn as its chord, is far past these.
                    EXPECT_LT(sum / ((right - left) * (bottom - top)), 3.0);
                    // The mean is taken over the whole box and can hide one bad pixel; this limit,
                    // out of 255, catches it.
                    EXPECT_LE(worst, 24);
                }
            }
        }
        // A face belongs to the library, so it is released while the library is still there.
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
}

// Little-endian fields of a copy of the game's file, for damaging it.
struct Patch {
    std::vector<unsigned char> bytes;
    // The top byte is widened to unsigned before its shift, since a byte of 0x80 or more moved up
    // 24 places would not fit a signed int. The bytes 01 02 00 00 read as 513. The caller must
    // keep at + 3 inside the file.
    std::uint32_t u32(std::size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
    }
    // Stores the low 16 bits and drops the rest: 0x8001 is written as 01 80. It writes over
    // existing bytes and never makes the file longer.
    void put16(std::size_t at, std::uint32_t v) {
        bytes[at] = v & 0xFF;
        bytes[at + 1] = (v >> 8) & 0xFF;
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }
    // Where the regular face's tables start.
    static constexpr std::size_t kFace = gf::kHeaderBytes;
    // The tables lie one after another, so each start is the one before plus its count times its
    // record size; with 2 glyphs, contours() is glyphs() plus 2 * kGlyphBytes. The counts are read
    // from the current bytes, so damaging one moves every later offset. Take the offsets needed
    // before changing a count.
    std::size_t glyphs() const { return kFace + gf::kFaceBytes; }
    std::size_t contours() const { return glyphs() + u32(kFace + 8) * gf::kGlyphBytes; }
    std::size_t points() const { return contours() + u32(kFace + 12) * gf::kContourBytes; }
    std::size_t kerning() const { return points() + u32(kFace + 16) * gf::kPointBytes; }
};

// Each case spoils one thing in a good copy and expects a reason that names it. The rest of the
// file stays valid, so that parse() gets as far as the check meant, not an earlier one.
TEST_F(Glyphs, DamagedFileIsRefusedWithAReasonAndNothingKept) {
    const Patch good{*bytes_};
    ASSERT_GT(good.u32(Patch::kFace + 20), 0u) << "the regular face has kerning pairs to damage";
    // The lambdas capture nothing, which lets them convert to plain function pointers. Values are
    // chosen to cross a limit: 16385 is one over the largest em a TrueType font may have, 0xFFFF
    // is -1 as a signed 16-bit advance, and counts near 0xFFFFFFFF would wrap in careless 32-bit
    // arithmetic.
    const struct {
        const char* what;
        void (*damage)(Patch&);
        const char* reason;
    } cases[] = {
        {"another kind of file", [](Patch& p) { p.bytes[0] = 'X'; }, "not a glyph file"},
        {"a later version", [](Patch& p) { p.put32(8, gf::kVersion + 1); }, "version"},
        {"one face", [](Patch& p) { p.put32(12, 1); }, "faces"},
        {"cut short", [](Patch& p) { p.bytes.resize(p.bytes.size() - 7); }, "header says"},
        {"a byte too many", [](Patch& p) {
             // The size in the header is raised along with the data. Left alone, the file would be
             // refused for a size mismatch, as in the case above, and the check for trailing bytes
             // would not be reached.
             p.bytes.push_back(0);
             p.put32(16, std::uint32_t(p.bytes.size()));
         }, "follow the last face"},
        {"counts past the end", [](Patch& p) { p.put32(Patch::kFace + 16, 0xFFFFFFFFu); }, "run past the end"},
        {"no units per em", [](Patch& p) { p.put16(Patch::kFace, 0); }, "metrics"},
        {"more units per em than a font has", [](Patch& p) { p.put16(Patch::kFace, 16385); }, "metrics"},
        {"glyphs out of order", [](Patch& p) { p.put32(p.glyphs() + gf::kGlyphBytes, 0); }, "out of order"},
        {"a glyph's contours past the table", [](Patch& p) { p.put32(p.glyphs() + 8, 0xFFFFFFF0u); }, "contours"},
        {"a contour's points past the table", [](Patch& p) { p.put32(p.contours(), 0xFFFFFFF0u); }, "points"},
        {"a contour of one point", [](Patch& p) { p.put32(p.contours() + 4, 1); }, "points"},
        {"a point far outside the em", [](Patch& p) { p.put16(p.points(), 0x7FFF); }, "far outside"},
        {"a negative advance", [](Patch& p) { p.put16(p.glyphs() + 4, 0xFFFF); }, "advance"},
        {"an unknown point flag", [](Patch& p) { p.put16(p.points() + 4, 0x8001); }, "flags"},
        {"a contour starting off the curve", [](Patch& p) { p.put16(p.points() + 4, 0); }, "lines and quadratic"},
        {"kerning of a glyph not there", [](Patch& p) { p.put16(p.kerning(), 0xFFFF); }, "not there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy each time, so damage does not add up from case to case.
        Patch p = good;
        c.damage(p);
        GlyphFile file;
        std::string error;
        EXPECT_FALSE(file.parse(p.bytes.data(), p.bytes.size(), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refused file must not leave a half-read face behind for a caller to draw with.
        EXPECT_FALSE(file.loaded());
        EXPECT_EQ(file.face(gf::kRegular), nullptr);
    }
    // Cut anywhere, with the size in the header matching the cut: the tables' bounds hold on their own.
    for (std::size_t size = 0; size < good.bytes.size(); size += size < 64 ? 1 : 61) {
        Patch p = good;
        p.bytes.resize(size);
        // The size field lies within the header, so a shorter copy has no complete header to patch
        // and is tried as it is.
        if (size >= gf::kHeaderBytes) p.put32(16, std::uint32_t(size));
        GlyphFile file;
        std::string error;
        EXPECT_FALSE(file.parse(p.bytes.data(), p.bytes.size(), error)) << size;
        EXPECT_FALSE(error.empty());
    }
    GlyphFile file;
    std::string error;
    EXPECT_FALSE(file.load("/nonexistent/glyphs.bin", error));
    EXPECT_NE(error.find("/nonexistent/glyphs.bin"), std::string::npos) << error;
    // On Linux a directory can be opened for reading and fail only when read, so checking the open
    // alone would not be enough.
    EXPECT_FALSE(file.load(std::filesystem::temp_directory_path(), error)) << "a directory";
    EXPECT_FALSE(error.empty());
}

TEST_F(Glyphs, KerningAndLookUpReadTheFile) {
    const GlyphFace& face = *file_->face(gf::kRegular);
    const GlyphOutline *a = face.find(U'A'), *v = face.find(U'V'), *o = face.find(U'o');
    // Stops here if one is missing, because the kerning calls below dereference all three.
    ASSERT_TRUE(a && v && o);
    EXPECT_LT(face.kern(*a, *v), 0) << "A and V tuck under each other";
    // A pair with no adjustment gives 0, not an error.
    EXPECT_EQ(face.kern(*o, *o), 0);
    // Depends on the game's present texts: once one of them uses this character, another absent
    // one is needed here.
    EXPECT_EQ(face.find(U'\u00E9'), nullptr) << "no text of the game has it";
    // A space is in the file with its advance but has nothing to draw, so it is found and has no
    // contours.
    EXPECT_EQ(face.find(U' ')->contours, 0u);
}

// The window's own strings are in the file too: the ad card's "primary
// network \u00B7 interstitial" is written with an escape in its source.
TEST_F(Glyphs, TheCharactersTheWindowDrawsAreInTheFile) {
    // Both faces are checked, since a character present in one says nothing about the other.
    for (const int which : {gf::kRegular, gf::kBold}) {
        EXPECT_NE(file_->face(which)->find(U'\u00B7'), nullptr) << "face " << which;
        EXPECT_NE(file_->face(which)->find(U'\uFFFD'), nullptr) << "face " << which;
    }
}

// make_glyphs on sources of its own: what a C++ string literal holds is
// collected, escapes and joined literals included, and comments are not;
// a drawn character that the fonts lack fails the run and names its file.
TEST(MakeGlyphs, CollectsWhatStringsHoldAndFailsOnACharacterTheFontsLack) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir / "src");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the tool runs. Doubled backslashes reach the file as escapes and single ones as raw
    // UTF-8 bytes, which tests both forms. The quote in '"' and the separator in 1'000 must not
    // open a literal, or the last string would be misread and its character missed.
    std::ofstream(dir / "src" / "card.cpp")
        << "// a comment may say \"\u4E2D\" or \xE4\xB8\xAD and is never drawn\n"
           "/* nor is \xE2\x80\x9C this */\n"
           "const char* a = \"network \\xC2\\xB7 \" \"ad\";\n"
           "const char* b = \"split \\xC3\" \"\\xA9\";\n"  // one character across two literals
           "const char* c = u8\"\\u00E5 \\U000000F6\";\n"
           "const char* d = R\"x(\xC3\xBC \"quoted\")x\";\n"
           "const char e = '\"'; int f = 1'000; const char* g = \"\xC3\xB1\";\n";
    // JSON texts are collected as well, here one character as an escape and one as raw bytes.
    std::ofstream(dir / "src" / "texts.json") << "{\"text\": \"\\u00E6 \xC3\xB8\"}\n";
    const std::filesystem::path out = dir / "glyphs.bin";
    const testing::RunResult r =
        testing::run_program(BANKSHOT_MAKE_GLYPHS, {out.string(), BANKSHOT_FONT_REGULAR, BANKSHOT_FONT_BOLD,
                                                    (dir / "src").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    GlyphFile file;
    std::string error;
    ASSERT_TRUE(file.load(out.string(), error)) << error;
    const GlyphFace& face = *file.face(gf::kBold);
    // One character for each way of writing it above, in the order of the strings and then the
    // JSON file.
    for (const char32_t cp : {U'\u00B7', U'\u00E9', U'\u00E5', U'\u00F6', U'\u00FC', U'\u00F1', U'\u00E6', U'\u00F8'})
        EXPECT_NE(face.find(cp), nullptr) << "U+" << std::hex << unsigned(cp);
    // The first two stand only in comments. U+00C3 would appear if the byte C3 of the split
    // character were taken for a character by itself, not joined with the A9 in the next literal.
    for (const char32_t cp : {U'\u4E2D', U'\u201C', U'\u00C3'})
        EXPECT_EQ(face.find(cp), nullptr) << "U+" << std::hex << unsigned(cp) << " is in no string";

    // Joins the sources that just passed. The same character did no harm in a comment; inside a
    // string it counts as drawn, and the fonts do not have it.
    std::ofstream(dir / "src" / "wide.cpp") << "const char* h = \"\\u4E2D\";\n";
    const testing::RunResult bad =
        testing::run_program(BANKSHOT_MAKE_GLYPHS, {(dir / "bad.bin").string(), BANKSHOT_FONT_REGULAR,
                                                    BANKSHOT_FONT_BOLD, (dir / "src").string()});
    EXPECT_NE(bad.exit_code, 0) << bad.out << bad.err;
    // The message must give both the source file and the character, so that whoever added the text
    // can find it.
    EXPECT_NE(bad.err.find("wide.cpp: U+4E2D is drawn but"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bin")) << "no glyph file from a failed run";
}

}  // namespace
}  // namespace bankshot::sdl
