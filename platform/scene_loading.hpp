// Scene loading by build index and by name. A load requested during a frame
// takes effect at the end of that frame.
#pragma once

#include <string>

namespace bankshot {

class Scenes {
public:
    virtual ~Scenes() = default;
    virtual void load(int build_index) = 0;
    virtual void load(const std::string& name) = 0;
    virtual int current_index() const = 0;
    virtual std::string current_name() const = 0;
};

}  // namespace bankshot
