#include "backend/sdl/sdl_backend.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "backend/sdl/picture.hpp"
#include "backend/sdl/sound.hpp"
#include "engine/engine.hpp"
#include "engine/sim_ads.hpp"

namespace bankshot::sdl {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

using engine::DrawItem;
using engine::DrawList;

constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxTextPixels = 400;
constexpr long long kTextKeepPresents = 120;  // a text unseen for this long is dropped

// Tried in turn when Esc is pressed: the back or pause button of whatever
// screen is up. Resuming a paused level comes first, see escape().
constexpr const char* kBackOperations[] = {
    "ground.Pause",          "storecontroller.gohome", "Level_Controller.GO_ToHomePage",
    "WinScreenController.Home", "Rateuss.Later",       "Start_Controller.sure_to_exit",
};

// Offsets of a screen shake, in thousandths of the game area's height.
constexpr int kShake[][2] = {{9, -6}, {-8, 5}, {6, 8}, {-9, -3}, {4, -8}, {-5, 7}};

Color rgb(int r, int g, int b, int a = 255) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

struct TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    long long used = 0;
};

struct Font {
    TTF_Font* font = nullptr;
    float points_per_pixel = 1.0f;  // of line height
    int size = 0;                   // the point size now set
};

}  // namespace

struct SdlBackend::Impl {
    WindowOptions options;
    bool ok = false;
    std::string error;

    bool ttf = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;  // the window's, on the software path
    int surface_for_w = 0, surface_for_h = 0;  // the window's size in pixels when it was taken
    bool direct = false;             // rows of pixels written straight into `surface`

    Font fonts[2];  // regular, bold
    std::unordered_map<std::string, TextEntry> texts;
    long long presents = 0;      // draws, counting redraws for reading pixels
    long long frames_drawn = 0;  // frames put on screen

    int drawable_w = 0, drawable_h = 0;
    float scale_x = 1.0f, scale_y = 1.0f;
    PixelRect area;

    DrawList last;
    bool has_last = false;
    bool dirty = true;  // the window needs a fresh frame whatever the draw list says
    int idle_frames = 0;  // frames in a row that put nothing new on screen
    int shake_step = 0;
    std::vector<Vertex> vertices;
    std::vector<ColourSpan> spans;
    std::vector<SDL_Rect> rects;

    // Pointer: the mouse's left button or the first finger.
    bool mouse_held = false;
    bool finger_held = false;
    SDL_FingerID finger = 0;

    SDL_AudioDeviceID audio = 0;
    bool audio_tried = false;
    Mixer mixer;

    bool haptic_tried = false;
    SDL_Haptic* haptic = nullptr;

    bool quit = false;
    bool closed = false;

    // --- set-up -----------------------------------------------------------

    void start() {
        if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        const char* choice = std::getenv("BANKSHOT_RENDERER");
        const bool hardware = choice && std::string(choice) == "hardware";
        // Without a GPU SDL's default (OpenGL through Mesa) is slow and large;
        // the plain window surface is the fast path.
        if (!hardware) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL video: ") + SDL_GetError();
            return;
        }

        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow("Bankshot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.width, 1), std::max(options.height, 1), flags);
        if (!window) {
            error = std::string("SDL window: ") + SDL_GetError();
            return;
        }
        if (hardware) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer) {
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        } else if (!attach_surface()) {
            error = std::string("SDL renderer: ") + SDL_GetError();
            return;
        }
        layout();

        if (TTF_Init() == 0) {
            ttf = true;
            open_font(fonts[0], kFontRegular);
            open_font(fonts[1], kFontBold);
        } else {
            std::fprintf(stderr, "warning: no text: %s\n", TTF_GetError());
        }
        ok = true;
    }

    void open_font(Font& f, const char* path) {
        constexpr int kProbe = 64;
        f.font = TTF_OpenFont(path, kProbe);
        if (!f.font) {
            std::fprintf(stderr, "warning: no text: %s\n", TTF_GetError());
            return;
        }
        f.size = kProbe;
        const int height = TTF_FontHeight(f.font);
        f.points_per_pixel = height > 0 ? static_cast<float>(kProbe) / static_cast<float>(height) : 1.0f;
    }

    void start_audio() {
        std::map<std::string, Samples> sounds;
        std::vector<std::string> problems;
        if (!options.content_dir.empty()) {
            load_sounds(options.content_dir / "sounds.json", kSampleRate, sounds, problems);
        }
        for (const auto& p : problems) std::fprintf(stderr, "warning: sound %s\n", p.c_str());

        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "warning: no audio device (%s): running silent\n", SDL_GetError());
            return;
        }
        SDL_AudioSpec want{};
        SDL_AudioSpec have{};
        want.freq = kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = [](void* user, Uint8* stream, int len) {
            static_cast<Mixer*>(user)->mix(reinterpret_cast<float*>(stream),
                                           len / static_cast<int>(sizeof(float)), 1);
        };
        want.userdata = &mixer;
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio == 0) {
            std::fprintf(stderr, "warning: no audio device (%s): running silent\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        mixer.set_sounds(std::move(sounds));
        SDL_PauseAudioDevice(audio, 0);
    }

    void stop() {
        if (audio) SDL_CloseAudioDevice(audio);
        audio = 0;
        if (haptic) SDL_HapticClose(haptic);
        haptic = nullptr;
        drop_texts();
        for (Font& f : fonts) {
            if (f.font) TTF_CloseFont(f.font);
            f.font = nullptr;
        }
        if (ttf) TTF_Quit();
        ttf = false;
        if (renderer) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
    }

    void drop_texts() {
        for (auto& [key, entry] : texts) SDL_DestroyTexture(entry.texture);
        texts.clear();
    }

    // The software path draws into the window's own surface: SDL's renderer
    // for triangles and text, and plain loops for rows of pixels, which SDL
    // fills slowly. A resize replaces the surface, and with it the renderer.
    bool attach_surface() {
        drop_texts();
        if (renderer) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        SDL_GetWindowSizeInPixels(window, &surface_for_w, &surface_for_h);
        surface = SDL_GetWindowSurface(window);
        if (!surface) return false;
        renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) return false;
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        const SDL_PixelFormat* f = surface->format;
        auto byte_lane = [](Uint8 shift, Uint8 loss) { return loss == 0 && shift % 8 == 0; };
        direct = f->BytesPerPixel == 4 && !SDL_MUSTLOCK(surface) && byte_lane(f->Rshift, f->Rloss) &&
                 byte_lane(f->Gshift, f->Gloss) && byte_lane(f->Bshift, f->Bloss) &&
                 (f->Amask == 0 || byte_lane(f->Ashift, f->Aloss));
        dirty = true;
        return true;
    }

    // --- layout and input ---------------------------------------------------

    // True when the game area changed.
    bool layout() {
        int dw = 0, dh = 0, ww = 0, wh = 0;
        if (surface) {
            int pw = 0, ph = 0;
            SDL_GetWindowSizeInPixels(window, &pw, &ph);
            if ((pw != surface_for_w || ph != surface_for_h) && !attach_surface()) {
                error = std::string("SDL window surface: ") + SDL_GetError();
                ok = false;
                return false;
            }
            dw = surface->w;
            dh = surface->h;
        } else {
            SDL_GetRendererOutputSize(renderer, &dw, &dh);
        }
        SDL_GetWindowSize(window, &ww, &wh);
        scale_x = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
        scale_y = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
        const PixelRect next = letterbox(dw, dh);
        const bool changed = dw != drawable_w || dh != drawable_h || next.w != area.w || next.h != area.h ||
                             next.x != area.x || next.y != area.y;
        drawable_w = dw;
        drawable_h = dh;
        area = next;
        if (changed) dirty = true;
        return changed;
    }

    void follow_layout(engine::Engine& engine) {
        layout();
        if (area.w > 0 && area.h > 0 && (engine.screen_width() != area.w || engine.screen_height() != area.h)) {
            engine.set_screen_size(area.w, area.h);
        }
    }

    PixelRect close_button() const {
        PixelRect r;
        r.w = area.w * 44 / 100;
        r.h = area.h * 75 / 1000;
        r.x = (area.w - r.w) / 2;
        r.y = area.h * 82 / 100 - r.h / 2;
        return r;
    }

    int banner_height() const { return area.w / 8; }

    void close_ad(engine::Engine& engine) {
        const engine::AdOverlay ad = engine.ads().overlay();
        if (!ad.showing) return;
        std::string message;
        // A rewarded video pays only when it has run to its end.
        if (ad.elapsed >= ad.duration) {
            engine.ads().finish(&message);
        } else {
            engine.ads().close(&message);
        }
        dirty = true;
    }

    // `game` is in game pixels, origin bottom-left. False when the press
    // went to the ad overlay or the banner rather than the game.
    bool press(engine::Engine& engine, Vec2 game) {
        const engine::AdOverlay ad = engine.ads().overlay();
        if (ad.showing) {
            const PixelRect button = close_button();
            if (ad.elapsed >= ad.duration && button.contains(game.x, static_cast<float>(area.h) - game.y)) {
                close_ad(engine);
            }
            return false;
        }
        const bool in_area = game.x >= 0.0f && game.y >= 0.0f && game.x < static_cast<float>(area.w) &&
                             game.y < static_cast<float>(area.h);
        if (!in_area) return false;
        if (ad.banner_visible && game.y < static_cast<float>(banner_height())) return false;
        engine.pointer_down(game);
        return true;
    }

    void release(engine::Engine& engine) { engine.pointer_up(); }

    void escape(engine::Engine& engine) {
        if (engine.ads().showing()) {
            close_ad(engine);
            return;
        }
        std::string message;
        if (engine.scene().time_scale == 0.0f && engine.press("ground.Playyyy", &message)) return;
        for (const char* op : kBackOperations) {
            if (engine.press(op, &message)) return;
        }
    }

    Vec2 mouse_to_game(float x, float y) const { return window_to_game(x, y, scale_x, scale_y, area); }

    Vec2 finger_to_game(float nx, float ny) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        return mouse_to_game(nx * static_cast<float>(ww), ny * static_cast<float>(wh));
    }

    void handle(engine::Engine& engine, const SDL_Event& e) {
        const bool touch = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_FINGERDOWN ||
                           e.type == SDL_FINGERUP || e.type == SDL_KEYDOWN ||
                           ((e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION) && (mouse_held || finger_held));
        if (touch) idle_frames = 0;  // the player is at it: full speed
        switch (e.type) {
            case SDL_QUIT:
                closed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    follow_layout(engine);
                }
                dirty = true;  // exposed, shown, restored: the old picture may be gone
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (mouse_held || finger_held) break;
                mouse_held = press(engine, mouse_to_game(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_held) break;
                engine.pointer_move(mouse_to_game(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouse_held) break;
                engine.pointer_move(mouse_to_game(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                mouse_held = false;
                release(engine);
                break;
            case SDL_FINGERDOWN:
                if (mouse_held || finger_held) break;
                if (press(engine, finger_to_game(e.tfinger.x, e.tfinger.y))) {
                    finger_held = true;
                    finger = e.tfinger.fingerId;
                }
                break;
            case SDL_FINGERMOTION:
                if (!finger_held || e.tfinger.fingerId != finger) break;
                engine.pointer_move(finger_to_game(e.tfinger.x, e.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (!finger_held || e.tfinger.fingerId != finger) break;
                engine.pointer_move(finger_to_game(e.tfinger.x, e.tfinger.y));
                finger_held = false;
                release(engine);
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) escape(engine);
                break;
            default:
                break;
        }
    }

    // --- drawing --------------------------------------------------------------

    void flush() {
        if (vertices.empty()) return;
        SDL_RenderGeometry(renderer, nullptr, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                           static_cast<int>(vertices.size()), nullptr, 0);
        vertices.clear();
    }

    // Consecutive spans of one colour go out as one call; rows that repeat
    // the one above are merged into taller rectangles.
    void fill_spans() {
        if (direct) {
            SDL_RenderFlush(renderer);  // what was queued lies below these rows
            write_spans();
            spans.clear();
            return;
        }
        std::size_t i = 0;
        while (i < spans.size()) {
            const ColourSpan& first = spans[i];
            rects.clear();
            std::size_t j = i;
            for (; j < spans.size(); ++j) {
                const ColourSpan& sp = spans[j];
                if (sp.r != first.r || sp.g != first.g || sp.b != first.b || sp.a != first.a) break;
                SDL_Rect* merged = nullptr;
                for (std::size_t k = rects.size(); k-- > 0 && rects.size() - k <= 2;) {
                    SDL_Rect& r = rects[k];
                    if (r.x == sp.x0 && r.w == sp.x1 - sp.x0 && r.y + r.h == sp.y) merged = &r;
                }
                if (merged) {
                    ++merged->h;
                } else {
                    rects.push_back({sp.x0, sp.y, sp.x1 - sp.x0, 1});
                }
            }
            SDL_SetRenderDrawBlendMode(renderer, first.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer, first.r, first.g, first.b, first.a);
            SDL_RenderFillRects(renderer, rects.data(), static_cast<int>(rects.size()));
            i = j;
        }
        spans.clear();
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }

    Uint32* row(int y) const {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    }

    void write_spans() {
        const SDL_PixelFormat* f = surface->format;
        for (const ColourSpan& sp : spans) {
            Uint32* px = row(sp.y);
            const Uint32 colour = SDL_MapRGBA(f, sp.r, sp.g, sp.b, 255);
            if (sp.a == 255) {
                std::fill(px + sp.x0, px + sp.x1, colour);
                continue;
            }
            // Source over, byte by byte in 16-bit sums, which vectorises well;
            // the alpha byte, where there is one, comes out as SDL's blending makes it.
            const unsigned a = sp.a, ia = 255u - sp.a;
            Uint8 bytes[4];
            std::memcpy(bytes, &colour, 4);
            const std::uint16_t s0 = static_cast<std::uint16_t>(bytes[0] * a + 128u),
                                s1 = static_cast<std::uint16_t>(bytes[1] * a + 128u),
                                s2 = static_cast<std::uint16_t>(bytes[2] * a + 128u),
                                s3 = static_cast<std::uint16_t>(bytes[3] * a + 128u);
            Uint8* p = reinterpret_cast<Uint8*>(px + sp.x0);
            const int n = sp.x1 - sp.x0;
            auto blend = [ia](Uint8 d, std::uint16_t s) {
                const std::uint16_t t = static_cast<std::uint16_t>(d * ia + s);
                return static_cast<Uint8>((t + (t >> 8)) >> 8);  // exact rounding of / 255
            };
            for (int x = 0; x < n; ++x, p += 4) {
                p[0] = blend(p[0], s0);
                p[1] = blend(p[1], s1);
                p[2] = blend(p[2], s2);
                p[3] = blend(p[3], s3);
            }
        }
    }

    void draw_shape(const DrawItem& item, const WorldView& view) {
        const PixelRect clip = area;
        if (rasterise_spans(item, view, clip, spans)) {
            flush();
            fill_spans();
        } else {
            tessellate(item, view, vertices);
        }
    }

    void fill_background(const DrawList& f) {
        if (direct) SDL_RenderFlush(renderer);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        const Color& top = f.background_top;
        const Color& bottom = f.background_bottom;
        std::uint8_t run[3] = {0, 0, 0};
        int run_start = 0;
        // One band per run of rows that round to the same colour.
        for (int y = 0; y <= area.h; ++y) {
            std::uint8_t c[3] = {0, 0, 0};
            if (y < area.h) {
                const float t = area.h > 1 ? (static_cast<float>(y) + 0.5f) / static_cast<float>(area.h) : 0.0f;
                c[0] = to_byte(top.r + (bottom.r - top.r) * t);
                c[1] = to_byte(top.g + (bottom.g - top.g) * t);
                c[2] = to_byte(top.b + (bottom.b - top.b) * t);
            }
            const bool same = y > 0 && y < area.h && c[0] == run[0] && c[1] == run[1] && c[2] == run[2];
            if (same) continue;
            if (y > 0 && direct) {
                const Uint32 value = SDL_MapRGBA(surface->format, run[0], run[1], run[2], 255);
                for (int r = run_start; r < y; ++r) {
                    Uint32* px = row(area.y + r) + area.x;
                    std::fill(px, px + area.w, value);
                }
            } else if (y > 0) {
                SDL_SetRenderDrawColor(renderer, run[0], run[1], run[2], 255);
                const SDL_Rect band{area.x, area.y + run_start, area.w, y - run_start};
                SDL_RenderFillRect(renderer, &band);
            }
            std::copy(c, c + 3, run);
            run_start = y;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    }

    TextEntry* text_texture(const std::string& text, int pixels, bool bold, const Color& colour) {
        Font& font = fonts[bold ? 1 : 0];
        if (!font.font) return nullptr;
        const SDL_Color c{to_byte(colour.r), to_byte(colour.g), to_byte(colour.b), 255};
        std::string key = text;
        key.push_back('\0');
        key += std::to_string(pixels);
        key.push_back(bold ? 'b' : 'r');
        key.append(reinterpret_cast<const char*>(&c), 3);
        auto it = texts.find(key);
        if (it != texts.end()) {
            it->second.used = presents;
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
        TextEntry entry;
        entry.texture = SDL_CreateTextureFromSurface(renderer, rendered);
        entry.w = rendered->w;
        entry.h = rendered->h;
        entry.used = presents;
        SDL_FreeSurface(rendered);
        if (!entry.texture) return nullptr;
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        return &texts.emplace(std::move(key), entry).first->second;
    }

    void draw_text(const DrawItem& item, const WorldView& view) {
        if (item.text.empty() || item.alpha <= 0.0f || item.text_color.a <= 0.0f) return;
        const float px = item.text_size * view.pixels_per_unit;
        if (!(px >= 2.0f)) return;
        const int pixels = std::min(static_cast<int>(std::lround(px)), kMaxTextPixels);
        TextEntry* t = text_texture(item.text, pixels, item.bold, item.text_color);
        if (!t) return;
        const float w = static_cast<float>(t->w) * std::abs(item.scale.x);
        const float h = static_cast<float>(t->h) * std::abs(item.scale.y);
        if (w < 0.5f || h < 0.5f) return;
        const Vec2 c = view.to_pixels(item.center);
        float x0 = c.x - w * 0.5f;
        if (item.align == engine::TextAlign::Left) x0 = c.x;
        if (item.align == engine::TextAlign::Right) x0 = c.x - w;
        const SDL_FRect dst{x0, c.y - h * 0.5f, w, h};
        const SDL_FPoint pivot{c.x - x0, h * 0.5f};
        int flip = SDL_FLIP_NONE;
        if (item.scale.x < 0.0f) flip |= SDL_FLIP_HORIZONTAL;
        if (item.scale.y < 0.0f) flip |= SDL_FLIP_VERTICAL;
        SDL_SetTextureAlphaMod(t->texture, to_byte(item.alpha * item.text_color.a));
        if (item.rotation == 0.0f && flip == SDL_FLIP_NONE) {
            SDL_RenderCopyF(renderer, t->texture, nullptr, &dst);  // the turning copy is far slower
        } else {
            SDL_RenderCopyExF(renderer, t->texture, nullptr, &dst, -static_cast<double>(item.rotation), &pivot,
                              static_cast<SDL_RendererFlip>(flip));
        }
    }

    // Shapes and texts laid out in game-area pixels from the top-left, for
    // the ad overlay and the banner.
    WorldView screen_view() const {
        WorldView v;
        v.origin_x = static_cast<float>(area.x);
        v.origin_y = static_cast<float>(area.y);
        v.pixels_per_unit = 1.0f;
        return v;
    }

    void screen_box(const WorldView& v, float x, float y, float w, float h, Color fill, float radius = 0.0f) {
        DrawItem it;
        it.shape = radius > 0.0f ? engine::ShapeKind::RoundedRect : engine::ShapeKind::Rect;
        it.center = {x + w * 0.5f, -(y + h * 0.5f)};
        it.size = {w, h};
        it.corner_radius = radius;
        it.fill = fill;
        draw_shape(it, v);
        flush();
    }

    void screen_text(const WorldView& v, const std::string& text, float x, float y, float size, Color colour,
                     bool bold) {
        DrawItem it;
        it.kind = DrawItem::Kind::Text;
        it.center = {x, -y};
        it.text = text;
        it.text_size = size;
        it.bold = bold;
        it.text_color = colour;
        draw_text(it, v);
    }

    void draw_banner(const WorldView& v) {
        const float w = static_cast<float>(area.w), h = static_cast<float>(area.h);
        const float bh = static_cast<float>(banner_height());
        screen_box(v, 0.0f, h - bh, w, bh, rgb(242, 242, 242));
        screen_box(v, 0.0f, h - bh, w, std::max(1.0f, bh * 0.04f), rgb(200, 200, 200));
        screen_text(v, "Advertisement", w * 0.5f, h - bh * 0.5f, bh * 0.32f, rgb(90, 90, 90), false);
    }

    void draw_ad(const WorldView& v, const engine::AdOverlay& ad) {
        const float w = static_cast<float>(area.w), h = static_cast<float>(area.h);
        const AdView view = ad_view(ad);
        const bool rewarded = ad.format == "rewarded";
        screen_box(v, 0.0f, 0.0f, w, h, rgb(24, 26, 36));
        screen_text(v, "Advertisement", w * 0.5f, h * 0.22f, h * 0.055f, rgb(255, 255, 255), true);
        screen_text(v, ad.network + " network \xC2\xB7 " + ad.format, w * 0.5f, h * 0.29f, h * 0.03f,
                    rgb(170, 175, 195), false);
        screen_box(v, w * 0.1f, h * 0.35f, w * 0.8f, h * 0.3f, rgb(46, 58, 89), w * 0.03f);
        screen_text(v, rewarded ? "Rewarded video" : "Your ad here", w * 0.5f, h * 0.5f, h * 0.035f,
                    rgb(220, 225, 240), false);
        std::string line;
        if (!view.closable) {
            line = (rewarded ? "Reward in " : "You can close this ad in ") + std::to_string(view.seconds_left);
        } else if (rewarded) {
            line = "Reward earned";
        }
        if (!line.empty()) screen_text(v, line, w * 0.5f, h * 0.72f, h * 0.032f, rgb(255, 255, 255), false);
        if (view.closable) {
            const PixelRect b = close_button();
            screen_box(v, static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.w),
                       static_cast<float>(b.h), rgb(58, 123, 255), static_cast<float>(b.h) * 0.3f);
            screen_text(v, "Close", static_cast<float>(b.x) + static_cast<float>(b.w) * 0.5f,
                        static_cast<float>(b.y) + static_cast<float>(b.h) * 0.5f, static_cast<float>(b.h) * 0.45f,
                        rgb(255, 255, 255), true);
        }
    }

    void draw(const DrawList& f) {
        ++presents;
        SDL_RenderSetClipRect(renderer, nullptr);
        if (area.w != drawable_w || area.h != drawable_h) {
            // Clearing costs as much as painting, so only when there are bars beside the game.
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
        }
        if (area.w <= 0 || area.h <= 0) return;
        const SDL_Rect clip{area.x, area.y, area.w, area.h};
        SDL_RenderSetClipRect(renderer, &clip);
        fill_background(f);

        float dx = 0.0f, dy = 0.0f;
        if (f.shake) {
            const auto& o = kShake[shake_step % std::size(kShake)];
            dx = static_cast<float>(o[0]) * static_cast<float>(area.h) / 1000.0f;
            dy = static_cast<float>(o[1]) * static_cast<float>(area.h) / 1000.0f;
        }
        const WorldView view = WorldView::make(area, f, dx, dy);
        vertices.clear();
        for (const DrawItem& item : f.items) {
            if (item.kind == DrawItem::Kind::Text) {
                flush();
                draw_text(item, view);
            } else {
                draw_shape(item, view);
            }
        }
        flush();

        const WorldView screen = screen_view();
        if (f.ad.banner_visible && !f.ad.showing) draw_banner(screen);
        if (f.ad.showing) draw_ad(screen, f.ad);
        SDL_RenderSetClipRect(renderer, nullptr);

        if (presents % kTextKeepPresents == 0) {
            for (auto it = texts.begin(); it != texts.end();) {
                if (presents - it->second.used > kTextKeepPresents) {
                    SDL_DestroyTexture(it->second.texture);
                    it = texts.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    void show() {
        if (surface) {
            SDL_RenderFlush(renderer);
            SDL_UpdateWindowSurface(window);
        } else {
            SDL_RenderPresent(renderer);
        }
    }

    bool read(FramePixels& out, std::string* message) {
        if (!ok) {
            if (message) *message = error;
            return false;
        }
        if (!has_last) {
            if (message) *message = "no frame has been drawn yet";
            return false;
        }
        // Pixels can be read only before the frame is shown, so draw it again.
        draw(last);
        out.width = area.w;
        out.height = area.h;
        out.rgba.assign(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h) * 4, 0);
        const SDL_Rect rect{area.x, area.y, area.w, area.h};
        const int result =
            SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), area.w * 4);
        show();
        if (result != 0) {
            if (message) *message = std::string("reading the frame: ") + SDL_GetError();
            return false;
        }
        return true;
    }
};

SdlBackend::SdlBackend(const WindowOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->start();
    if (!impl_->ok) impl_->stop();
}

SdlBackend::~SdlBackend() {
    if (impl_->ok) impl_->stop();
}

bool SdlBackend::ok() const { return impl_->ok; }
const std::string& SdlBackend::error() const { return impl_->error; }
int SdlBackend::game_width() const { return impl_->area.w; }
int SdlBackend::game_height() const { return impl_->area.h; }

bool SdlBackend::poll(engine::Engine& engine) {
    if (!impl_->ok) return false;
    impl_->follow_layout(engine);
    SDL_Event e;
    while (SDL_PollEvent(&e)) impl_->handle(engine, e);
    return !impl_->closed;
}

bool SdlBackend::save_png(const std::filesystem::path& file, std::string* error) {
    FramePixels frame;
    if (!impl_->read(frame, error)) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(frame.rgba.data(), frame.width, frame.height, 32,
                                                              frame.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        if (error) *error = std::string("making the image: ") + SDL_GetError();
        return false;
    }
    const int result = IMG_SavePNG(surface, file.string().c_str());
    SDL_FreeSurface(surface);
    if (result != 0) {
        if (error) *error = file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

bool SdlBackend::read_frame(FramePixels& out, std::string* error) { return impl_->read(out, error); }

long long SdlBackend::frames_drawn() const { return impl_->frames_drawn; }

int SdlBackend::run(engine::Engine& engine) {
    if (!impl_->ok) return 1;
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    // At most 60 frames a second. Once the picture has stood still for half a
    // second, frames slow to 20 a second (the longest step the game takes)
    // until input comes or something moves again.
    constexpr auto kTick = std::chrono::microseconds(16667);
    constexpr auto kIdleTick = milliseconds(50);
    constexpr int kIdleAfter = 30;
    auto last = Clock::now();
    while (!impl_->quit) {
        const auto start = Clock::now();
        if (!poll(engine)) break;
        const double dt = std::clamp(std::chrono::duration<double>(start - last).count(), 0.0, 0.05);
        last = start;
        engine.frame(dt);
        if (impl_->quit || engine.quit_requested()) break;
        const auto busy_left = std::chrono::duration_cast<milliseconds>(start + kTick - Clock::now());
        if (busy_left.count() > 0) SDL_Delay(static_cast<Uint32>(busy_left.count()));
        if (impl_->idle_frames >= kIdleAfter) {
            const auto idle_left = std::chrono::duration_cast<milliseconds>(start + kIdleTick - Clock::now());
            if (idle_left.count() > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(idle_left.count()));
        }
    }
    return 0;
}

void SdlBackend::present(const engine::DrawList& frame) {
    Impl& d = *impl_;
    if (!d.ok) return;
    const bool changed = d.dirty || frame.shake || !d.has_last || !same_picture(frame, d.last);
    if (!changed) {
        ++d.idle_frames;
        return;
    }
    d.last = frame;
    d.has_last = true;
    d.dirty = false;
    d.idle_frames = 0;
    if (frame.shake) ++d.shake_step;  // each shaking frame sits elsewhere; a redraw keeps its place
    d.draw(d.last);
    d.show();
    ++d.frames_drawn;
    if (!d.audio_tried && !d.options.offscreen) {
        // Opening a sound device can take a tenth of a second: after the
        // first picture, so the window never waits on it.
        d.audio_tried = true;
        d.start_audio();
    }
}

int SdlBackend::play_sound(const std::string& sound, float volume, bool loop) {
    if (!impl_->audio) return 0;
    return impl_->mixer.play(sound, volume, loop);
}

void SdlBackend::stop_sound(int voice) {
    if (voice != 0) impl_->mixer.stop(voice);
}

bool SdlBackend::sound_playing(int voice) const { return voice != 0 && impl_->mixer.playing(voice); }

void SdlBackend::set_muted(bool muted) { impl_->mixer.set_muted(muted); }

bool SdlBackend::vibrate() {
    Impl& d = *impl_;
    if (!d.haptic_tried) {
        // Looked for on first use: scanning for devices slows the start.
        d.haptic_tried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            d.haptic = SDL_HapticOpen(0);
            if (d.haptic && SDL_HapticRumbleInit(d.haptic) != 0) {
                SDL_HapticClose(d.haptic);
                d.haptic = nullptr;
            }
        }
    }
    return d.haptic && SDL_HapticRumblePlay(d.haptic, 0.75f, 400) == 0;
}

void SdlBackend::open_url(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) std::fprintf(stderr, "warning: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

void SdlBackend::quit() { impl_->quit = true; }

}  // namespace bankshot::sdl
