// Animation: play a named state on an object's animator. States change how
// an object is drawn, never where physics or the game think it is.
#pragma once

#include <memory>
#include <string>

#include "platform/objects.hpp"

namespace bankshot {

class Animator : public detail::PartHandle<detail::Part::Animator> {
public:
    using PartHandle::PartHandle;
    // Starts the state from its beginning unless it is already playing.
    void play(const std::string& state);
    std::string current_state() const;
};

}  // namespace bankshot
