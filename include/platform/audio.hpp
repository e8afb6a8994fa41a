// Audio: sources that play their sound, and the scene's listener, whose
// enabled flag silences everything while it is off.
#pragma once

#include <memory>

#include "platform/objects.hpp"

namespace bankshot {

class AudioSource : public detail::PartHandle<detail::Part::AudioSource> {
public:
    using PartHandle::PartHandle;
    void play();
    void stop();
    bool playing() const;
};

class AudioListener : public detail::PartHandle<detail::Part::AudioListener> {
public:
    using PartHandle::PartHandle;
    bool enabled() const;
    void set_enabled(bool enabled);
};

}  // namespace bankshot
