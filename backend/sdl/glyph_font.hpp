// The outlines of the game's faces, made at build time by
// tools/glyphs/make_glyphs from the font files, so that the running game
// draws its texts with no font library at all.
//
// The file, little-endian throughout:
//   header   magic "BKGLYPHS", u32 version, u32 face count, u32 file size
//   a face   u16 units per em, i16 ascender, i16 descender, i16 line height,
//            u32 glyphs, u32 contours, u32 points, u32 kerning pairs,
//            then those four tables:
//   glyph    u32 code point (ascending), i16 advance, u16 contours,
//            u32 first contour
//   contour  u32 first point, u32 points
//   point    i16 x, i16 y, u16 flags (bit 0: on the curve; no other bit)
//   kerning  u16 left glyph, u16 right glyph (ascending pairs), i16 offset
// A contour starts and ends on the curve and never has two control points
// in a row: each point on the curve is reached by a line from the one
// before, or by a quadratic curve through the control point between them.
// Lengths in font units, y up from the baseline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bankshot::sdl {

namespace glyph_format {
inline constexpr char kMagic[8] = {'B', 'K', 'G', 'L', 'Y', 'P', 'H', 'S'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kHeaderBytes = 20;
inline constexpr std::size_t kFaceBytes = 24;
inline constexpr std::size_t kGlyphBytes = 12;
inline constexpr std::size_t kContourBytes = 8;
inline constexpr std::size_t kPointBytes = 6;
inline constexpr std::size_t kKernBytes = 6;
inline constexpr std::uint16_t kOnCurve = 1;
// The faces of the file, in this order.
inline constexpr int kRegular = 0;
inline constexpr int kBold = 1;
inline constexpr int kFaces = 2;
}  // namespace glyph_format

struct OutlinePoint {
    std::int16_t x = 0, y = 0;
    bool on = true;
};

struct GlyphOutline {
    char32_t code_point = 0;
    int advance = 0;
    std::uint32_t first_contour = 0, contours = 0;
};

struct GlyphFace {
    int units_per_em = 0, ascender = 0, descender = 0, height = 0;
    std::vector<GlyphOutline> glyphs;  // by code point
    std::vector<std::uint32_t> contour_first, contour_points;
    std::vector<OutlinePoint> points;
    struct Kern {
        std::uint16_t left = 0, right = 0;
        std::int16_t offset = 0;
    };
    std::vector<Kern> kerning;  // by (left, right)

    // The glyph of `cp`, or null.
    const GlyphOutline* find(char32_t cp) const;
    std::size_t index(const GlyphOutline& g) const { return static_cast<std::size_t>(&g - glyphs.data()); }
    // The kerning between two glyphs in a row, in font units.
    int kern(const GlyphOutline& left, const GlyphOutline& right) const;
};

class GlyphFile {
public:
    // Reads the file; false with `error` saying what is wrong (missing,
    // truncated, corrupt), and then no face is kept.
    bool load(const std::string& file, std::string& error);
    // The same for the bytes of a file.
    bool parse(const unsigned char* data, std::size_t size, std::string& error);

    bool loaded() const { return !faces_.empty(); }
    // glyph_format::kRegular or kBold; null before a successful load.
    const GlyphFace* face(int which) const;

private:
    std::vector<GlyphFace> faces_;
};

}  // namespace bankshot::sdl
