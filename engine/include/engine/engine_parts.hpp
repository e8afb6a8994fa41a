// The parts of the engine that the program, the driver and tests reach
// through Engine's accessors: the scenes, the objects on show, the buttons
// and the keys.
#pragma once

#include <string>
#include <vector>

#include "engine/content_error.hpp"
#include "engine/engine_options.hpp"
#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::engine {

// The scenes of the content: finding them, checking them, loading one.
class SceneLibrary {
public:
    // Finds the content: the scene files by their names, the templates and
    // parts. Nothing is read further until a scene loads, which is when its
    // mistakes are found. False when there is no content directory. Called
    // again, it looks afresh (a scene loaded after it is read anew).
    virtual bool load_content(std::vector<ContentError>& errors) = 0;
    // Reads and checks all of the content, keeping none of it: every scene,
    // template, part and sound, and that every scene the game loads (as it
    // declared them) is there under its name. False with every mistake
    // appended.
    virtual bool check(std::vector<ContentError>& errors) const = 0;

    // Reads, checks and loads a scene now (between frames). False, with a
    // message, if there is no such scene or it has mistakes (then in
    // `mistakes` too); the current scene then stays.
    virtual bool load(int build_index, std::string* error = nullptr,
                      std::vector<ContentError>* mistakes = nullptr) = 0;
    virtual bool load(const std::string& name, std::string* error = nullptr) = 0;
    // Whether content holds a scene file with this build index.
    virtual bool has(int build_index) const = 0;
    // The files the scene on show was read from: its own, the parts and
    // templates it uses and the parts they use.
    virtual std::vector<std::string> files() const = 0;
    virtual SceneInfo current() const = 0;

protected:
    ~SceneLibrary() = default;
};

// The objects of the scene on show, for the driver and tests. Searches see
// active objects only.
class Objects {
public:
    virtual Object find(const std::string& name) const = 0;
    virtual int count(const std::string& name) const = 0;
    virtual std::vector<Object> tagged(const std::string& tag) const = 0;
    // Hidden objects too: by a path of names from the scene root ("HUD/BallsLeft"),
    // or by name, a shown object first.
    virtual Object at(const std::string& name_or_path) const = 0;
    // Whether sound is off: no shown object has an enabled audio listener.
    virtual bool muted() const = 0;

protected:
    ~Objects() = default;
};

// The scene's buttons, pressed as the driver and the platform press them.
class Buttons {
public:
    // Presses the button bound to "Class.operation" that is shown and
    // interactable. False with a message if there is none.
    virtual bool press(const std::string& class_operation, std::string* error) = 0;
    // The platform's back action (Esc, a phone's back key): presses the
    // shown, interactable button that the scene marks as "back", the topmost
    // where there are several. False when the scene has none or an ad shows.
    virtual bool back() = 0;
    // The topmost shown button under a screen point.
    virtual Object button_at(Vec2 pixels) const = 0;

protected:
    ~Buttons() = default;
};

// The keyboard and the gamepad, in the scene's own terms: the arrows and
// Confirm aim and launch, or move a focus between the buttons and press.
class Keys {
public:
    // Whether the arrows aim now, rather than move the focus.
    virtual bool aiming() const = 0;
    // The keys' aim, clockwise from straight up.
    virtual float aim_degrees() const = 0;
    // The button the focus is drawn on, if any.
    virtual Object focused() const = 0;

protected:
    ~Keys() = default;
};

}  // namespace bankshot::engine
