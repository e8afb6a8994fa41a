// Scene loading by build index and by name. A load requested during a frame
// takes effect at the end of that frame. Loading a scene the build does not
// hold logs a warning and keeps the current scene.
#pragma once

#include <string>

namespace bankshot {

class Scenes {
public:
    virtual ~Scenes() = default;
    virtual void load(int build_index) = 0;
    virtual void load(const std::string& name) = 0;
    // Whether this build holds the scene (levels may be missing from a build).
    virtual bool has_scene(int build_index) const = 0;
    virtual bool has_scene(const std::string& name) const = 0;
    virtual int current_index() const = 0;
    virtual std::string current_name() const = 0;
};

}  // namespace bankshot
