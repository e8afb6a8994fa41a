// The screenshot and icon PNGs: 8-bit RGBA, one deflate stream, written with
// zlib alone (an image library would load a decoder for every format).
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "backend/sdl/sdl_backend.hpp"
#include "engine/file_io.hpp"

namespace bankshot::sdl {

namespace {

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
    put32(out, std::uint32_t(::crc32(::crc32(0L, Z_NULL, 0), bytes, uInt(out.size() - start))));
}

// Each row behind a filter byte of 0 (none), deflated as one stream.
bool deflate_rows(const FramePixels& p, std::string& out) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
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
            const int r = ::deflate(&z, flush);
            if (r == Z_STREAM_ERROR) ok = false;
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (ok && (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0)));
    };
    for (int y = 0; y < p.height && ok; ++y) {
        feed(&filter, 1, Z_NO_FLUSH);
        feed(p.rgba.data() + std::size_t(y) * stride, stride, y + 1 == p.height ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&z);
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
