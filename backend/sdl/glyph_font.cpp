/*
 * Turns the bytes of a glyph file into per-face tables and answers lookups in them. load() reads
 * the whole file into memory and hands it to parse(), which checks the header and then lets
 * read_face() fill and check one face at a time through a shared cursor. Counts, indices, ordering
 * and contour shapes are checked there, so find() and kern() can binary-search and index without
 * checks of their own. Faces are published only when the whole file has passed; a failed load or
 * parse leaves none.
 */
#include "backend/sdl/glyph_font.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

namespace bankshot::sdl {

namespace {

namespace gf = glyph_format;

// Reads little-endian fields; never past the end, which only the size
// checks before each table should ever meet.
struct Bytes {
    // `at` stays at or below `size`, which keeps the subtraction in left() from wrapping.
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;

    std::size_t left() const { return size - at; }
    std::uint16_t u16() {
        if (left() < 2) {
            // A short read jumps to the end, so every later read gives 0 as well instead of
            // picking up a stray byte.
            at = size;
            return 0;
        }
        const std::uint16_t v = std::uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
        return v;
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() {
        // The low half is read in a statement of its own because each u16() moves the cursor;
        // inside one expression the order of the two calls would not be fixed.
        const std::uint32_t lo = u16();
        return lo | std::uint32_t(u16()) << 16;
    }
};

// No glyph of a text face reaches this many ems from its origin.
constexpr int kFarEms = 4;

std::string face_name(int f) { return f == gf::kRegular ? "regular face" : "bold face"; }

bool read_face(Bytes& in, int f, GlyphFace& face, std::string& error) {
    if (in.left() < gf::kFaceBytes) {
        error = "the " + face_name(f) + " is cut short";
        return false;
    }
    face.units_per_em = in.u16();
    face.ascender = in.i16();
    face.descender = in.i16();
    face.height = in.i16();
    // Read in the order of the file: the declarators of one declaration are evaluated left to
    // right.
    const std::uint64_t glyphs = in.u32(), contours = in.u32(), points = in.u32(), kerns = in.u32();
    // Font files allow 16 to 16384 units per em.
    if (face.units_per_em < 16 || face.units_per_em > 16384 || face.ascender <= face.descender) {
        error = "the " + face_name(f) + " has impossible metrics";
        return false;
    }
    // 64-bit sums of 32-bit counts cannot wrap.
    const std::uint64_t need = glyphs * gf::kGlyphBytes + contours * gf::kContourBytes + points * gf::kPointBytes +
                               kerns * gf::kKernBytes;
    // Checked before any resize, so a corrupt count cannot ask for more memory than the file's own
    // size justifies. For 2 glyphs, 3 contours, 10 points and 1 kerning pair, `need` is 24 + 24 +
    // 60 + 6 = 114 bytes.
    if (need > in.left()) {
        error = "the tables of the " + face_name(f) + " run past the end of the file";
        return false;
    }
    // Kerning pairs hold glyph indices in 16 bits, and kern() narrows an index to that width; with
    // this limit the cast loses nothing.
    if (glyphs > 0xFFFF) {
        error = "the " + face_name(f) + " has more glyphs than kerning can name";
        return false;
    }
    face.glyphs.resize(glyphs);
    for (std::size_t i = 0; i < glyphs; ++i) {
        GlyphOutline& g = face.glyphs[i];
        g.code_point = in.u32();
        g.advance = in.i16();
        g.contours = in.u16();
        g.first_contour = in.u32();
        if (g.advance < 0 || g.advance > kFarEms * face.units_per_em) {
            error = "a glyph of the " + face_name(f) + " has an impossible advance";
            return false;
        }
        // Strictly ascending, so duplicates are refused too; the binary search in find() depends
        // on it.
        if (i > 0 && g.code_point <= face.glyphs[i - 1].code_point) {
            error = "the glyphs of the " + face_name(f) + " are out of order";
            return false;
        }
        // Summed in 64 bits: a first contour near the top of the 32-bit range would otherwise wrap
        // round and pass.
        if (std::uint64_t(g.first_contour) + g.contours > contours) {
            error = "a glyph of the " + face_name(f) + " names contours that are not there";
            return false;
        }
    }
    face.contour_first.resize(contours);
    face.contour_points.resize(contours);
    for (std::size_t c = 0; c < contours; ++c) {
        face.contour_first[c] = in.u32();
        face.contour_points[c] = in.u32();
        // At least two points, so that a contour has separate first and last points for the shape
        // check below.
        if (face.contour_points[c] < 2 || std::uint64_t(face.contour_first[c]) + face.contour_points[c] > points) {
            error = "a contour of the " + face_name(f) + " names points that are not there";
            return false;
        }
    }
    face.points.resize(points);
    for (OutlinePoint& p : face.points) {
        p.x = in.i16();
        p.y = in.i16();
        const std::uint16_t flags = in.u16();
        if (flags & ~gf::kOnCurve) {
            error = "a point of the " + face_name(f) + " has unknown flags";
            return false;
        }
        p.on = flags & gf::kOnCurve;
        // A glyph's pixels are allocated from its outline's extent.
        if (std::abs(p.x) > kFarEms * face.units_per_em || std::abs(p.y) > kFarEms * face.units_per_em) {
            error = "a point of the " + face_name(f) + " lies far outside its em";
            return false;
        }
    }
    // The rasteriser relies on the shape of each contour, so it is checked
    // here once rather than trusted.
    for (std::size_t c = 0; c < contours; ++c) {
        const OutlinePoint* p = face.points.data() + face.contour_first[c];
        const std::uint32_t n = face.contour_points[c];
        // Both ends must lie on the curve, and no two neighbours may be off it: on, off, on, on
        // passes, while on, off, off, on fails at k = 2. Whoever walks a contour may therefore
        // read the point after a control point without a bounds check.
        bool ok = p[0].on && p[n - 1].on;
        for (std::uint32_t k = 1; ok && k < n; ++k) ok = p[k].on || p[k - 1].on;
        if (!ok) {
            error = "a contour of the " + face_name(f) + " is not made of lines and quadratic curves";
            return false;
        }
    }
    face.kerning.resize(kerns);
    for (std::size_t k = 0; k < kerns; ++k) {
        GlyphFace::Kern& e = face.kerning[k];
        e.left = in.u16();
        e.right = in.u16();
        e.offset = in.i16();
        // Both sides are indices into `glyphs`, not code points.
        if (e.left >= glyphs || e.right >= glyphs) {
            error = "a kerning pair of the " + face_name(f) + " names a glyph that is not there";
            return false;
        }
        if (k > 0) {
            const GlyphFace::Kern& b = face.kerning[k - 1];
            // Strict order by left and then right glyph, as the search in kern() needs; an equal
            // pair is refused as a duplicate.
            if (std::pair(b.left, b.right) >= std::pair(e.left, e.right)) {
                error = "the kerning pairs of the " + face_name(f) + " are out of order";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// lower_bound gives the first glyph not below `cp`, which may be a higher one, hence the equality
// test. The pointer goes into `glyphs` and lasts only as long as that vector is left alone.
const GlyphOutline* GlyphFace::find(char32_t cp) const {
    const auto it = std::lower_bound(glyphs.begin(), glyphs.end(), cp,
                                     [](const GlyphOutline& g, char32_t c) { return g.code_point < c; });
    return it != glyphs.end() && it->code_point == cp ? &*it : nullptr;
}

// Both glyphs must be elements of this face's own `glyphs`, as find() returns them, because
// index() works by pointer distance. A pair without an entry gives 0.
int GlyphFace::kern(const GlyphOutline& left, const GlyphOutline& right) const {
    const Kern want{static_cast<std::uint16_t>(index(left)), static_cast<std::uint16_t>(index(right)), 0};
    const auto less = [](const Kern& a, const Kern& b) { return std::pair(a.left, a.right) < std::pair(b.left, b.right); };
    const auto it = std::lower_bound(kerning.begin(), kerning.end(), want, less);
    // The search already ensures that *it is not below `want`; if `want` is not below *it either,
    // the two pairs are equal. The offset plays no part in the comparison.
    return it != kerning.end() && !less(want, *it) ? it->offset : 0;
}

bool GlyphFile::parse(const unsigned char* data, std::size_t size, std::string& error) {
    // Cleared first, so every early return below leaves loaded() false, even if an earlier file
    // had been read.
    faces_.clear();
    Bytes in{data, size};
    // The size test comes first and keeps memcmp from reading beyond a short buffer.
    if (size < gf::kHeaderBytes || std::memcmp(data, gf::kMagic, sizeof gf::kMagic) != 0) {
        error = "not a glyph file";
        return false;
    }
    in.at = sizeof gf::kMagic;
    const std::uint32_t version = in.u32(), faces = in.u32(), total = in.u32();
    if (version != gf::kVersion) {
        error = "glyph file version " + std::to_string(version) + ", this game reads " + std::to_string(gf::kVersion);
        return false;
    }
    if (total != size) {
        error = "the file has " + std::to_string(size) + " bytes where its header says " + std::to_string(total);
        return false;
    }
    if (faces != gf::kFaces) {
        error = "the file has " + std::to_string(faces) + " faces, not a regular and a bold one";
        return false;
    }
    // Filled on the side and moved into faces_ at the very end, so a fault in the second face does
    // not leave the first one visible.
    std::vector<GlyphFace> read(gf::kFaces);
    for (int f = 0; f < gf::kFaces; ++f) {
        if (!read_face(in, f, read[f], error)) return false;
    }
    if (in.left() != 0) {
        error = std::to_string(in.left()) + " bytes follow the last face";
        return false;
    }
    faces_ = std::move(read);
    return true;
}

bool GlyphFile::load(const std::string& file, std::string& error) {
    // Cleared here as well as in parse(), since a file that cannot be opened never gets that far.
    faces_.clear();
    // Closes the file on every return path; the deleter is not run for a null pointer.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!in) {
        error = "cannot open " + file;
        return false;
    }
    // Stays -1 if the seek fails, so the one test below covers a failed seek and a failed ftell.
    long size = -1;
    if (std::fseek(in.get(), 0, SEEK_END) == 0) size = std::ftell(in.get());
    if (size < 0 || std::fseek(in.get(), 0, SEEK_SET) != 0) {
        error = "cannot read " + file;
        return false;
    }
    // The game's file is tens of kilobytes; a huge one is not ours.
    if (size > (64l << 20)) {
        error = file + " is far too large for a glyph file";
        return false;
    }
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    // An empty file passes this, 0 bytes read of 0 wanted, and is then turned away by parse() for
    // its size.
    if (std::fread(data.data(), 1, data.size(), in.get()) != data.size()) {
        error = "cannot read " + file;
        return false;
    }
    if (!parse(data.data(), data.size(), error)) {
        error = file + ": " + error;
        return false;
    }
    return true;
}

// The sign is tested before the cast, which would turn a negative number into a huge index. A
// later load() or parse() invalidates the pointer returned.
const GlyphFace* GlyphFile::face(int which) const {
    return which >= 0 && static_cast<std::size_t>(which) < faces_.size() ? &faces_[which] : nullptr;
}

}  // namespace bankshot::sdl
