// User-interface controls: text labels and buttons. A button's press calls
// the operations it is bound to in the scene.
#pragma once

#include <memory>
#include <string>

#include "platform/objects.hpp"

namespace bankshot {

class Label {
public:
    Label() = default;
    explicit Label(detail::WeakRef<detail::Node> node) : node_(std::move(node)) {}
    bool exists() const;
    explicit operator bool() const { return exists(); }
    std::string text() const;
    void set_text(const std::string& text);
    Object object() const { return Object(node_); }

private:
    detail::WeakRef<detail::Node> node_;
};

class Button {
public:
    Button() = default;
    explicit Button(detail::WeakRef<detail::Node> node) : node_(std::move(node)) {}
    bool exists() const;
    explicit operator bool() const { return exists(); }
    bool interactable() const;
    void set_interactable(bool interactable);
    Object object() const { return Object(node_); }

private:
    detail::WeakRef<detail::Node> node_;
};

}  // namespace bankshot
