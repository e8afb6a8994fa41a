#include "backend/sdl/text_cache.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "backend/sdl/picture.hpp"

namespace bankshot::sdl {

namespace {

constexpr long long kKeepFrames = 120;  // a text unseen for this long is dropped

// The file of the font that fontconfig picks for `pattern` (DejaVu Sans where
// it is installed, else the system's sans-serif), or "" when it finds none.
std::string font_file(const char* pattern) {
    std::string file;
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!want) return file;
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(nullptr, want, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch && path) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(want);
    return file;
}

}  // namespace

void TextCache::open() {
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "warning: no text: %s\n", TTF_GetError());
        return;
    }
    ttf_ = true;
    if (!FcInit()) {
        std::fprintf(stderr, "warning: no text: fontconfig could not start\n");
        return;
    }
    open_font(fonts_[0], font_file("DejaVu Sans:style=Book"));
    open_font(fonts_[1], font_file("DejaVu Sans:style=Bold"));
    // The files are open; fontconfig's tables are not needed any more.
    FcFini();
}

void TextCache::open_font(Font& f, const std::string& path) {
    constexpr int kProbe = 64;
    if (path.empty()) {
        std::fprintf(stderr, "warning: no text: fontconfig finds no font\n");
        return;
    }
    f.font = TTF_OpenFont(path.c_str(), kProbe);
    if (!f.font) {
        std::fprintf(stderr, "warning: no text: %s\n", TTF_GetError());
        return;
    }
    f.size = kProbe;
    const int height = TTF_FontHeight(f.font);
    f.points_per_pixel = height > 0 ? static_cast<float>(kProbe) / static_cast<float>(height) : 1.0f;
}

void TextCache::close() {
    drop();
    for (Font& f : fonts_) {
        if (f.font) TTF_CloseFont(f.font);
        f.font = nullptr;
    }
    if (ttf_) TTF_Quit();
    ttf_ = false;
}

void TextCache::drop() {
    for (auto& [key, entry] : texts_) SDL_DestroyTexture(entry.texture);
    texts_.clear();
}

void TextCache::prune(long long now) {
    if (now % kKeepFrames != 0) return;
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (now - it->second.used > kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

TextCache::Entry* TextCache::get(SDL_Renderer* renderer, const std::string& text, int pixels, bool bold,
                                 const Color& colour, long long now) {
    Font& font = fonts_[bold ? 1 : 0];
    if (!font.font) return nullptr;
    const SDL_Color c{to_byte(colour.r), to_byte(colour.g), to_byte(colour.b), 255};
    std::string key = text;
    key.push_back('\0');
    key += std::to_string(pixels);
    key.push_back(bold ? 'b' : 'r');
    key.append(reinterpret_cast<const char*>(&c), 3);
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.used = now;
        return &it->second;
    }
    const int points = std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * font.points_per_pixel)));
    if (font.size != points) {
        TTF_SetFontSize(font.font, points);
        font.size = points;
    }
    SDL_Surface* rendered = nullptr;
    if (text.find('\n') != std::string::npos) {
        TTF_SetFontWrappedAlign(font.font, TTF_WRAPPED_ALIGN_CENTER);
        rendered = TTF_RenderUTF8_Blended_Wrapped(font.font, text.c_str(), c, 0);
    } else {
        rendered = TTF_RenderUTF8_Blended(font.font, text.c_str(), c);
    }
    if (!rendered) return nullptr;
    Entry entry;
    entry.texture = SDL_CreateTextureFromSurface(renderer, rendered);
    entry.w = rendered->w;
    entry.h = rendered->h;
    entry.used = now;
    SDL_FreeSurface(rendered);
    if (!entry.texture) return nullptr;
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    return &texts_.emplace(std::move(key), entry).first->second;
}

}  // namespace bankshot::sdl
