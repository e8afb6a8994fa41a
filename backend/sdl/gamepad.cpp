/*
 * Waits for a gamepad to be plugged in before starting SDL's controller subsystem, then turns
 * controller events into key presses, key releases and stick directions. start_when_plugged() sets
 * up a GamepadWatch on the input directory, and look() has to be called repeatedly until that
 * watch reports a pad and start() runs. From then on handle() opens and closes pads and passes
 * left stick motion to stick(). Open pads, stick positions and held arrows are all kept by SDL
 * instance id, and stop() clears them together with any watch.
 */
#include "backend/sdl/gamepad.hpp"

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/file_io.hpp"

namespace bankshot::sdl {

namespace {

using engine::Key;

// On menus the stick steps the focus once it leans this far, and again only
// after it has come back nearly to rest.
constexpr float kStepLean = 0.6f;
constexpr float kRestLean = 0.3f;

// stepping_ holds indices into this array, or -1 for no arrow held, and stick() picks them by
// number, so the order must stay.
constexpr Key kArrows[] = {Key::Left, Key::Right, Key::Up, Key::Down};

bool button_key(Uint8 button, Key& key) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: key = Key::Confirm; return true;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
        case SDL_CONTROLLER_BUTTON_START: key = Key::Back; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: key = Key::PreviousPick; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: key = Key::NextPick; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = Key::Left; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = Key::Right; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: key = Key::Up; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = Key::Down; return true;
        default: return false;
    }
}

// The range is lopsided: -32768 / 32767 falls just below -1, hence the clamp.
float axis(Sint16 value) { return std::fmax(-1.0f, static_cast<float>(value) / 32767.0f); }

// BTN_JOYSTICK (0x120) up to BTN_THUMBR (0x13e): the buttons by which SDL
// itself tells a joystick or gamepad from other input devices.
constexpr int kFirstPadButton = 0x120, kLastPadButton = 0x13e;

// Whether a device's key capabilities (sysfs: words in hex, the highest
// first, each as wide as the kernel's long) hold a pad button.
bool has_pad_buttons(const std::string& text) {
    std::vector<unsigned long> words;
    const char* p = text.c_str();
    for (;;) {
        while (*p == ' ') ++p;
        // Ends at the newline or the end of the text. Having a digit here also means strtoul()
        // moves p on, so the loop cannot stall.
        if (!std::isxdigit(static_cast<unsigned char>(*p))) break;
        char* end = nullptr;
        words.push_back(std::strtoul(p, &end, 16));
        p = end;
    }
    constexpr int kBits = static_cast<int>(sizeof(unsigned long) * 8);
    // With 64-bit words, bit 0x130 (304) is bit 48 of word 4, counted from the last word in the
    // text. A text too short to have that word counts as having the bit clear.
    for (int bit = kFirstPadButton; bit <= kLastPadButton; ++bit) {
        const std::size_t word = static_cast<std::size_t>(bit / kBits);
        if (word < words.size() && (words[words.size() - 1 - word] >> (bit % kBits) & 1UL)) return true;
    }
    return false;
}

}  // namespace

bool gamepad_listed(const std::string& sys_input) {
    DIR* dir = opendir(sys_input.c_str());
    if (!dir) return false;
    bool found = false;
    // A "js" entry is enough by its name; an "event" entry could be a keyboard or mouse, so its
    // key capabilities decide. A file that cannot be read counts as no pad.
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind("js", 0) == 0) found = true;
        else if (name.rfind("event", 0) == 0)
            found = has_pad_buttons(
                engine::read_file(sys_input + "/" + name + "/device/capabilities/key").value_or(""));
        if (found) break;
    }
    closedir(dir);
    return found;
}

GamepadWatch::GamepadWatch(std::string dev_input, std::string sys_input)
    : dev_input_(std::move(dev_input)), sys_input_(std::move(sys_input)) {
    // Non-blocking, because seen() reads until nothing is left and would otherwise hang there.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Watched before looking, so that a pad plugged in between is not missed.
    if (fd_ >= 0) watch();
    seen_ = fd_ < 0 || gamepad_listed(sys_input_);
}

GamepadWatch::~GamepadWatch() {
    if (fd_ >= 0) close(fd_);
}

// The device directory, or, while it is not there, the one it would come in.
void GamepadWatch::watch() {
    dev_watch_ = inotify_add_watch(fd_, dev_input_.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO);
    if (dev_watch_ >= 0) return;
    // For "/dev/input" this is "/dev"; for a directory directly under the root it is empty, and
    // "/" is watched instead.
    const std::string parent = dev_input_.substr(0, dev_input_.find_last_of('/'));
    if (inotify_add_watch(fd_, parent.empty() ? "/" : parent.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        close(fd_);
        fd_ = -1;  // nothing to wait on: let SDL look
    }
}

// Once true, the answer stays true. While nothing has happened in the watched directory it costs
// one read(); what the events say is not looked at, as any of them just leads to a new look
// through sysfs.
bool GamepadWatch::seen() {
    if (seen_ || fd_ < 0) return seen_ = true;
    alignas(inotify_event) char buf[4096];
    bool changed = false;
    for (;;) {
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        changed = true;
    }
    if (!changed) return false;
    // Only the parent was watched so far, and the device directory may have come since. watch()
    // can give up and close fd_, which is why fd_ is tested again below.
    if (dev_watch_ < 0) watch();
    return seen_ = fd_ < 0 || gamepad_listed(sys_input_);
}

void Gamepads::start_when_plugged() {
    if (started_ || watch_) return;
    watch_ = std::make_unique<GamepadWatch>("/dev/input", "/sys/class/input");
    look();
}

void Gamepads::look() {
    if (!watch_ || !watch_->seen()) return;
    // The watch goes even if start() then fails, so look() does not try again until
    // start_when_plugged() sets up a new one.
    watch_.reset();
    start();
}

void Gamepads::start() {
    if (started_) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "warning: no gamepads: %s\n", SDL_GetError());
        return;
    }
    started_ = true;
}

void Gamepads::stop() {
    // Pads are closed while the subsystem that owns them is still running.
    for (auto& [id, pad] : open_) SDL_GameControllerClose(pad);
    open_.clear();
    sticks_.clear();
    stepping_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
    watch_.reset();
}

std::vector<Gamepads::Action> Gamepads::handle(const SDL_Event& e, bool aiming) {
    std::vector<Action> out;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is the device index here, an instance id everywhere else.
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) break;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            // Opening a pad that is already open only raises SDL's reference count, so this close
            // gives the extra reference back and the pad stays open.
            if (open_.count(id)) SDL_GameControllerClose(pad);
            else open_[id] = pad;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = open_.find(e.cdevice.which);
            if (it == open_.end()) break;
            SDL_GameControllerClose(it->second);
            open_.erase(it);
            sticks_.erase(e.cdevice.which);
            // A pad pulled out with its stick leaning lets go of the arrow.
            if (auto s = stepping_.find(e.cdevice.which); s != stepping_.end()) {
                if (s->second >= 0) out.push_back({false, {}, kArrows[s->second], false});
                stepping_.erase(s);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Key key{};
            if (open_.count(e.cbutton.which) && button_key(e.cbutton.button, key))
                out.push_back({false, {}, key, e.type == SDL_CONTROLLERBUTTONDOWN});
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (!open_.count(e.caxis.which)) break;
            // An event carries one axis only, so the other is remembered here for stick() to see
            // the whole direction.
            Vec2& v = sticks_[e.caxis.which];
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) v.x = axis(e.caxis.value);
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) v.y = -axis(e.caxis.value);  // SDL's y points down
            else break;
            out = stick(e.caxis.which, aiming);
            break;
        }
        default:
            break;
    }
    return out;
}

std::vector<Gamepads::Action> Gamepads::stick(SDL_JoystickID id, bool aiming) {
    std::vector<Action> out;
    const Vec2 v = sticks_[id];
    const float lean = std::hypot(v.x, v.y);
    int& held = stepping_.try_emplace(id, -1).first->second;
    if (aiming) {
        // An arrow still held from a menu is released before the first direction goes out, or it
        // would stay down while aiming.
        if (held >= 0) out.push_back({false, {}, kArrows[held], false});
        held = -1;
        out.push_back({true, v, {}, false});
        return out;
    }
    // A held arrow does not change until the stick comes back: swinging from left to right without
    // a reading under kRestLean keeps Left down.
    if (held >= 0 && lean < kRestLean) {
        out.push_back({false, {}, kArrows[held], false});
        held = -1;
    } else if (held < 0 && lean >= kStepLean) {
        // The longer axis wins, and a tie goes to the horizontal. For (0.5, -0.6) the lean is
        // about 0.78 and y is the longer and negative, so 3, Down, is pressed.
        held = std::fabs(v.x) >= std::fabs(v.y) ? (v.x < 0 ? 0 : 1) : (v.y > 0 ? 2 : 3);
        out.push_back({false, {}, kArrows[held], true});
    }
    return out;
}

}  // namespace bankshot::sdl
