// Audio: sources that play their sound, and the scene's listener, whose
// enabled flag silences everything while it is off.
#pragma once

#include <memory>

#include "platform/objects.hpp"

namespace bankshot {

class AudioSource {
public:
    AudioSource() = default;
    explicit AudioSource(detail::WeakRef<detail::Node> node) : node_(std::move(node)) {}
    bool exists() const;
    explicit operator bool() const { return exists(); }
    void play();
    void stop();
    bool playing() const;

private:
    detail::WeakRef<detail::Node> node_;
};

class AudioListener {
public:
    AudioListener() = default;
    explicit AudioListener(detail::WeakRef<detail::Node> node) : node_(std::move(node)) {}
    bool exists() const;
    explicit operator bool() const { return exists(); }
    bool enabled() const;
    void set_enabled(bool enabled);

private:
    detail::WeakRef<detail::Node> node_;
};

}  // namespace bankshot
