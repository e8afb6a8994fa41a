// User-interface controls: text labels and buttons. A button's press calls
// the operations it is bound to in the scene.
#pragma once

#include <memory>
#include <string>

#include "platform/objects.hpp"

namespace bankshot {

class Label : public detail::PartHandle<detail::Part::Label> {
public:
    using PartHandle::PartHandle;
    std::string text() const;
    void set_text(const std::string& text);
};

class Button : public detail::PartHandle<detail::Part::Button> {
public:
    using PartHandle::PartHandle;
    bool interactable() const;
    void set_interactable(bool interactable);
};

}  // namespace bankshot
