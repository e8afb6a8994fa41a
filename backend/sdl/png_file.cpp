// The screenshot and icon PNGs: 8-bit RGBA, one deflate stream, written with
// zlib alone (an image library would load a decoder for every format).
#include <dlfcn.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "backend/sdl/sdl_backend.hpp"
#include "engine/file_io.hpp"

namespace bankshot::sdl {

namespace {

// zlib is opened when a picture is first saved, not with the window: a
// player's window never saves one, and the library mapped for nothing is
// 80 KB resident. Opened once, never closed.
struct Zlib {
    decltype(&::deflateInit_) deflate_init = nullptr;
    decltype(&::deflate) deflate = nullptr;
    decltype(&::deflateEnd) deflate_end = nullptr;
    decltype(&::crc32) crc32 = nullptr;
    std::string error;  // why it cannot be used; "" when it can
};

template <typename F>
void find(void* lib, const char* name, F& f, std::string& error) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    if (!f && error.empty()) error = std::string("zlib has no ") + name;
}

const Zlib& zlib() {
    static const Zlib z = [] {
        Zlib z;
        void* lib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            z.error = why ? why : "zlib (libz.so.1) cannot be opened";
            return z;
        }
        find(lib, "deflateInit_", z.deflate_init, z.error);
        find(lib, "deflate", z.deflate, z.error);
        find(lib, "deflateEnd", z.deflate_end, z.error);
        find(lib, "crc32", z.crc32, z.error);
        return z;
    }();
    return z;
}

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFFu));
}

// Length, type, data and the CRC of type and data.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    const auto crc32 = zlib().crc32;
    put32(out, std::uint32_t(crc32(crc32(0L, Z_NULL, 0), bytes, uInt(out.size() - start))));
}

// Each row behind a filter byte of 0 (none), deflated as one stream.
bool deflate_rows(const FramePixels& p, std::string& out) {
    z_stream z{};
    const Zlib& lib = zlib();
    if (lib.deflate_init(&z, Z_DEFAULT_COMPRESSION, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK) return false;
    const std::size_t stride = std::size_t(p.width) * 4;
    std::string buffer(std::size_t(64) * 1024, '\0');
    const unsigned char filter = 0;
    bool ok = true;
    auto feed = [&](const unsigned char* data, std::size_t n, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            const int r = lib.deflate(&z, flush);
            if (r == Z_STREAM_ERROR) ok = false;
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (ok && (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0)));
    };
    for (int y = 0; y < p.height && ok; ++y) {
        feed(&filter, 1, Z_NO_FLUSH);
        feed(p.rgba.data() + std::size_t(y) * stride, stride, y + 1 == p.height ? Z_FINISH : Z_NO_FLUSH);
    }
    lib.deflate_end(&z);
    return ok;
}

}  // namespace

bool write_png(const FramePixels& pixels, const std::string& file, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = file + ": " + why;
        return false;
    };
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() != std::size_t(pixels.width) * std::size_t(pixels.height) * 4)
        return fail("no picture to save");
    if (!zlib().error.empty()) return fail("cannot compress the picture: " + zlib().error);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put32(header, std::uint32_t(pixels.width));
    put32(header, std::uint32_t(pixels.height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
    chunk(png, "IHDR", header);
    std::string data;
    if (!deflate_rows(pixels, data)) return fail("compressing the picture failed");
    chunk(png, "IDAT", data);
    chunk(png, "IEND", "");
    if (!engine::write_file(file, png)) return fail(std::strerror(errno));
    return true;
}

}  // namespace bankshot::sdl
