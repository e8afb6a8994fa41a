// Writes the game's glyph file (format in backend/sdl/glyph_font.hpp) from
// the regular and bold font files, at build time, so that only this tool
// needs FreeType:
//   make_glyphs OUT REGULAR.ttf BOLD.ttf [TEXT_DIR...]
// The glyphs are printable ASCII, U+FFFD (what broken UTF-8 reads as) and
// every other code point that the files under the TEXT_DIRs (the content
// and every source that can draw text) can put on screen: in C++ sources
// the characters of string literals, escapes included ("\xC2\xB7" is a
// middle dot), in other files their UTF-8 and, in JSON, their \u escapes.
// A code point that either font lacks fails the run, naming the file it
// came from, so a text the game would draw as a replacement never builds.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backend/sdl/glyph_font.hpp"

namespace fs = std::filesystem;
namespace gf = bankshot::sdl::glyph_format;

namespace {

// Leaves out the control characters below U+0020, U+007F and the range U+0080 to U+009F, as well
// as values past the end of Unicode. Surrogates pass, so `json_escapes` tests for them itself.
bool printable(char32_t cp) { return cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && cp <= 0x10FFFF; }

// The code points of UTF-8 `s`; broken sequences are skipped.
void utf8_code_points(const std::string& s, std::set<char32_t>& out) {
    // The index moves on inside the body, by one for the lead byte and by one for each
    // continuation byte accepted.
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i++]);
        // ASCII needs no collecting, as `main` always asks for all of its printable characters.
        if (b < 0x80) continue;
        // The number of continuation bytes the lead byte announces; -1 marks a continuation byte
        // found where a lead should be.
        const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (more < 0 || b >= 0xF8) continue;
        // Keeps the payload bits of the lead byte. For E2 82 AC, `more` is 2 and the mask 0x0F,
        // which leaves 2; the next two bytes add six bits each and give U+20AC.
        char32_t cp = b & (0x3F >> more);
        int k = 0;
        // Stops at the first byte that does not continue the sequence and leaves it unread, so a
        // character right after a broken sequence is still found.
        for (; k < more && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
        if (k == more && printable(cp)) out.insert(cp);
    }
}

// The \uXXXX escapes of JSON text, surrogate pairs joined.
void json_escapes(const std::string& s, std::set<char32_t>& out) {
    // Reads a whole escape of six characters at `at` and is false at the end of the text or on a
    // digit that is not hexadecimal. On false, `v` may hold a partial value and must not be used.
    const auto hex4 = [&](std::size_t at, char32_t& v) {
        if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return false;
        v = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k) {
            const char c = s[k];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<char32_t>(d);
        }
        return true;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') continue;
        char32_t v = 0, low = 0;
        if (!hex4(i, v)) {
            ++i;  // an escaped character, perhaps a backslash
            continue;
        }
        // A high half followed by an escaped low half makes one code point: D83D and DE00 give
        // 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
        if (v >= 0xD800 && v < 0xDC00 && hex4(i + 6, low) && low >= 0xDC00 && low < 0xE000)
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
        // Drops halves without a partner, and also the low half of a pair already joined, which
        // the loop meets as an escape of its own.
        if (printable(v) && !(v >= 0xD800 && v < 0xE000)) out.insert(v);
        // With the loop's own step this passes the six characters of one escape.
        i += 5;
    }
}

bool is_cpp(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".cpp" || e == ".hpp" || e == ".h" || e == ".cc" || e == ".inc";
}

int hex_digit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The bytes that the string literals of C++ source `s` hold, escapes worked
// out, one literal after another; comments and character literals are
// skipped. Adjacent literals join, as the compiler joins them, so a UTF-8
// sequence split across two ("\xC2" "\xB7") still reads whole.
std::string cpp_string_bytes(const std::string& s) {
    std::string out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '\'') {
            // A character literal, or a digit separator (1'000): skip to its end on the line.
            if (i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1])) && i + 1 < n &&
                std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                ++i;
                continue;
            }
            for (++i; i < n && s[i] != '\'' && s[i] != '\n'; ++i)
                if (s[i] == '\\') ++i;
            ++i;
        } else if (c == 'R' && i + 1 < n && s[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_') ||
                    s[i - 1] == '8' || s[i - 1] == 'u' || s[i - 1] == 'U' || s[i - 1] == 'L')) {
            const std::size_t open = s.find('(', i + 2);
            if (open == std::string::npos) break;
            // Put together piece by piece: GCC 12 at -O3 takes "literal" + std::string&&
            // for an overlapping copy (a false -Wrestrict).
            std::string close(1, ')');
            close.append(s, i + 2, open - i - 2).append(1, '"');
            const std::size_t end = s.find(close, open + 1);
            const std::size_t stop = end == std::string::npos ? n : end;
            out.append(s, open + 1, stop - open - 1);
            out += '\n';
            i = end == std::string::npos ? n : end + close.size();
        } else if (c == '"') {
            for (++i; i < n && s[i] != '"' && s[i] != '\n'; ++i) {
                if (s[i] != '\\') {
                    out += s[i];
                    continue;
                }
                if (++i >= n) break;
                const char e = s[i];
                if (e == 'x') {
                    unsigned v = 0;
                    int k = 0;
                    for (; i + 1 < n && hex_digit(s[i + 1]) >= 0; ++k) v = v * 16 + static_cast<unsigned>(hex_digit(s[++i]));
                    if (k > 0) out += static_cast<char>(v & 0xFF);
                } else if (e == 'u' || e == 'U') {
                    const int digits = e == 'u' ? 4 : 8;
                    char32_t v = 0;
                    int k = 0;
                    for (; k < digits && i + 1 < n && hex_digit(s[i + 1]) >= 0; ++k)
                        v = v * 16 + static_cast<char32_t>(hex_digit(s[++i]));
                    if (k == digits && v <= 0x10FFFF) append_utf8(out, v);
                } else if (e >= '0' && e <= '7') {
                    unsigned v = static_cast<unsigned>(e - '0');
                    for (int k = 1; k < 3 && i + 1 < n && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k)
                        v = v * 8 + static_cast<unsigned>(s[++i] - '0');
                    out += static_cast<char>(v & 0xFF);
                } else {
                    out += ' ';  // \n, \t, \" and the like: nothing the glyphs need
                }
            }
            ++i;
            // The literal ends here; the next joins it only if nothing but space lies between.
            std::size_t j = i;
            while (j < n && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= n || s[j] != '"') out += '\n';
        } else {
            ++i;
        }
    }
    return out;
}

// One font in font units, held in flat tables that refer to each other by index: a glyph names a
// run of contours, and a contour names a run of points. Nothing may be reordered once it has been
// added.
struct Face {
    std::uint16_t units_per_em = 0;
    std::int16_t ascender = 0, descender = 0, height = 0;
    struct Glyph {
        char32_t cp;
        std::int16_t advance;
        std::uint32_t first_contour, contours;
    };
    std::vector<Glyph> glyphs;
    std::vector<std::uint32_t> contour_first, contour_points;
    struct Point {
        // Wider than the 16 bits of the file, so that `read_face` can detect a coordinate that
        // does not fit instead of cutting it.
        long x, y;
        bool on;
    };
    std::vector<Point> points;
    struct Kern {
        // Positions in `glyphs`, not code points or the font's own glyph indices.
        std::uint16_t left, right;
        std::int16_t offset;
    };
    std::vector<Kern> kerning;
};

// Outline segments as points: lines end on the curve, quadratic curves put
// their control point first, cubic curves become two quadratic ones each.
struct Decomposer {
    Face& face;
    std::uint32_t contour_start = 0;
    bool open = false;
    // The end of the last segment. FreeType passes only the new points of a segment, and
    // `cubic_to` needs its start too.
    FT_Vector at{};

    // Records the contour begun by the last `move_to`. One with fewer than two points encloses
    // nothing and is taken back, which works because its points are still the last in the list.
    void close() {
        if (open) {
            const std::uint32_t n = static_cast<std::uint32_t>(face.points.size()) - contour_start;
            if (n >= 2) {
                face.contour_first.push_back(contour_start);
                face.contour_points.push_back(n);
            } else {
                face.points.resize(contour_start);
            }
        }
        open = false;
    }
    void point(double x, double y, bool on) { face.points.push_back({std::lround(x), std::lround(y), on}); }

    // FreeType reports no end of a contour, so each new start closes the one before, and
    // `read_face` closes the last. Like the other callbacks it returns 0, as any other value would
    // stop the decomposition.
    static int move_to(const FT_Vector* to, void* user) {
        auto& d = *static_cast<Decomposer*>(user);
        d.close();
        d.contour_start = static_cast<std::uint32_t>(d.face.points.size());
        d.open = true;
        d.point(to->x, to->y, true);
        d.at = *to;
        return 0;
    }
    static int line_to(const FT_Vector* to, void* user) {
        auto& d = *static_cast<Decomposer*>(user);
        d.point(to->x, to->y, true);
        d.at = *to;
        return 0;
    }
    static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto& d = *static_cast<Decomposer*>(user);
        d.point(control->x, control->y, false);
        d.point(to->x, to->y, true);
        d.at = *to;
        return 0;
    }
    // Halved at t = 1/2; each half's quadratic stand-in has the control
    // point where the two ends' tangents meet on average.
    static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto& d = *static_cast<Decomposer*>(user);
        const double x0 = d.at.x, y0 = d.at.y, x3 = to->x, y3 = to->y;
        // Repeated halving of the control polygon. The first half has the controls a and ab, the
        // second bc and c, and they meet at m on the curve.
        const double ax = (x0 + c1->x) / 2, ay = (y0 + c1->y) / 2;
        const double bx = (c1->x + c2->x) / 2.0, by = (c1->y + c2->y) / 2.0;
        const double cx = (c2->x + x3) / 2, cy = (c2->y + y3) / 2;
        const double abx = (ax + bx) / 2, aby = (ay + by) / 2, bcx = (bx + cx) / 2, bcy = (by + cy) / 2;
        const double mx = (abx + bcx) / 2, my = (aby + bcy) / 2;
        // A cubic from p to q with controls c and d is replaced by a quadratic with control (3(c +
        // d) - p - q) / 4. For x values 0, 0, 160, 160 the halves meet at 80, and the two controls
        // come out as (3 * 40 - 80) / 4 = 10 and (3 * 280 - 240) / 4 = 150.
        d.point((3 * (ax + abx) - x0 - mx) / 4, (3 * (ay + aby) - y0 - my) / 4, false);
        d.point(mx, my, true);
        d.point((3 * (bcx + cx) - mx - x3) / 4, (3 * (bcy + cy) - my - y3) / 4, false);
        d.point(x3, y3, true);
        d.at = *to;
        return 0;
    }
};

bool fits16(long v) { return v >= -32768 && v <= 32767; }

// Where each code point beyond ASCII was first found, for the message when a font lacks it.
using Sources = std::map<char32_t, std::string>;

bool read_face(FT_Library library, const std::string& file, const std::set<char32_t>& wanted,
               const Sources& found_in, Face& out) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "make_glyphs: cannot open the font %s\n", file.c_str());
        return false;
    }
    out.units_per_em = face->units_per_EM;
    out.ascender = face->ascender;
    out.descender = face->descender;
    out.height = face->height;
    std::vector<FT_UInt> indices;
    bool ok = true;
    for (const char32_t cp : wanted) {
        const FT_UInt index = FT_Get_Char_Index(face, cp);
        if (index == 0) {
            const auto from = found_in.find(cp);
            std::fprintf(stderr, "make_glyphs: %s: U+%04X is drawn but %s has no glyph for it\n",
                         from == found_in.end() ? "the game" : from->second.c_str(), static_cast<unsigned>(cp),
                         file.c_str());
            ok = false;
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            std::fprintf(stderr, "make_glyphs: %s: cannot load the outline of U+%04X\n", file.c_str(),
                         static_cast<unsigned>(cp));
            ok = false;
            continue;
        }
        Face::Glyph g{cp, static_cast<std::int16_t>(face->glyph->advance.x),
                      static_cast<std::uint32_t>(out.contour_first.size()), 0};
        Decomposer d{out};
        FT_Outline_Funcs funcs{};
        funcs.move_to = Decomposer::move_to;
        funcs.line_to = Decomposer::line_to;
        funcs.conic_to = Decomposer::conic_to;
        funcs.cubic_to = Decomposer::cubic_to;
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) != 0) {
            std::fprintf(stderr, "make_glyphs: %s: cannot read the outline of U+%04X\n", file.c_str(),
                         static_cast<unsigned>(cp));
            ok = false;
            continue;
        }
        d.close();
        g.contours = static_cast<std::uint32_t>(out.contour_first.size()) - g.first_contour;
        out.glyphs.push_back(g);
        indices.push_back(index);
    }
    if (FT_HAS_KERNING(face)) {
        for (std::size_t l = 0; l < indices.size(); ++l) {
            for (std::size_t r = 0; r < indices.size(); ++r) {
                FT_Vector v{};
                if (FT_Get_Kerning(face, indices[l], indices[r], FT_KERNING_UNSCALED, &v) == 0 && v.x != 0 &&
                    fits16(v.x))
                    out.kerning.push_back({static_cast<std::uint16_t>(l), static_cast<std::uint16_t>(r),
                                           static_cast<std::int16_t>(v.x)});
            }
        }
    }
    FT_Done_Face(face);
    bool fits = true;
    for (const Face::Point& p : out.points) fits = fits && fits16(p.x) && fits16(p.y);
    if (!fits) std::fprintf(stderr, "make_glyphs: %s cannot be written as a glyph file\n", file.c_str());
    return ok && fits;
}

struct Writer {
    std::vector<unsigned char> bytes;
    // Writes the low byte first whatever the byte order of the build machine: 0x1234 becomes 34
    // 12.
    void u16(std::uint32_t v) {
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    // Negative values keep their two's complement form, so -2 is stored as FE FF.
    void i16(long v) { u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
};

// The order and widths here are the file format: 24 bytes of metrics and counts, then glyphs of 12
// bytes, contours of 8, points of 6 and kerning pairs of 6. A change has to be matched by the
// game's reader and by the test that walks these tables.
void write_face(Writer& w, const Face& f) {
    w.u16(f.units_per_em);
    w.i16(f.ascender);
    w.i16(f.descender);
    w.i16(f.height);
    w.u32(static_cast<std::uint32_t>(f.glyphs.size()));
    w.u32(static_cast<std::uint32_t>(f.contour_first.size()));
    w.u32(static_cast<std::uint32_t>(f.points.size()));
    w.u32(static_cast<std::uint32_t>(f.kerning.size()));
    for (const Face::Glyph& g : f.glyphs) {
        w.u32(g.cp);
        w.i16(g.advance);
        w.u16(g.contours);
        w.u32(g.first_contour);
    }
    for (std::size_t c = 0; c < f.contour_first.size(); ++c) {
        w.u32(f.contour_first[c]);
        w.u32(f.contour_points[c]);
    }
    for (const Face::Point& p : f.points) {
        w.i16(p.x);
        w.i16(p.y);
        w.u16(p.on ? gf::kOnCurve : 0);
    }
    for (const Face::Kern& k : f.kerning) {
        w.u16(k.left);
        w.u16(k.right);
        w.i16(k.offset);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_glyphs OUT REGULAR.ttf BOLD.ttf [TEXT_DIR...]\n");
        return 2;
    }
    std::set<char32_t> wanted{0xFFFD};
    for (char32_t cp = 0x20; cp < 0x7F; ++cp) wanted.insert(cp);
    Sources found_in;
    for (int a = 4; a < argc; ++a) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(argv[a], ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::ifstream in(it->path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::set<char32_t> here;
            if (is_cpp(it->path())) {
                utf8_code_points(cpp_string_bytes(text), here);
            } else {
                utf8_code_points(text, here);
                if (it->path().extension() == ".json") json_escapes(text, here);
            }
            for (const char32_t cp : here) {
                if (wanted.insert(cp).second) found_in[cp] = it->path().string();
            }
        }
        if (ec) {
            std::fprintf(stderr, "make_glyphs: cannot read %s: %s\n", argv[a], ec.message().c_str());
            return 1;
        }
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "make_glyphs: FreeType did not start\n");
        return 1;
    }
    Face faces[gf::kFaces];
    // Both faces are read to the end, so every missing glyph is told at once.
    const bool regular = read_face(library, argv[2], wanted, found_in, faces[gf::kRegular]);
    const bool bold = read_face(library, argv[3], wanted, found_in, faces[gf::kBold]);
    const bool ok = regular && bold;
    FT_Done_FreeType(library);
    if (!ok) return 1;

    Writer w;
    w.bytes.assign(gf::kMagic, gf::kMagic + sizeof gf::kMagic);
    w.u32(gf::kVersion);
    w.u32(gf::kFaces);
    w.u32(0);  // the size, filled in below
    for (const Face& f : faces) write_face(w, f);
    const std::uint32_t size = static_cast<std::uint32_t>(w.bytes.size());
    for (int k = 0; k < 4; ++k) w.bytes[16 + k] = static_cast<unsigned char>(size >> (8 * k));

    // Written aside and renamed, so a failed run leaves no half file for the build to take.
    const fs::path out = argv[1], part = out.string() + ".part";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "make_glyphs: cannot write %s\n", part.c_str());
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(part, out, ec);
    if (ec) {
        std::fprintf(stderr, "make_glyphs: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("make_glyphs: %zu glyphs, %zu and %zu kerning pairs, %u bytes in %s\n", faces[0].glyphs.size(),
                faces[0].kerning.size(), faces[1].kerning.size(), size, out.c_str());
    return 0;
}
