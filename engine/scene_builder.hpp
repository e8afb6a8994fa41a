// Turns content into objects: a scene's trees, templates, and copies of
// templates, with their behaviours made and their fields and button
// bindings wired to the objects they name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content.hpp"
#include "engine/node.hpp"
#include "engine/node_ids.hpp"

namespace bankshot::engine {

class Core;

class SceneBuilder {
public:
    SceneBuilder(Core& core, NodeTable& ids) : core_(core), ids_(ids) {}

    // Builds every template of `content` (replacing the ones before).
    void build_templates(const Content& content);
    void clear_templates() { templates_.clear(); }

    // The roots of a scene, wired among themselves.
    std::vector<std::shared_ptr<detail::Node>> build_scene(const SceneDesc& scene);
    // A copy of a template, wired within itself; null for anything else.
    std::shared_ptr<detail::Node> copy(const detail::Node& tmpl);

private:
    struct Resolver {
        const std::vector<std::shared_ptr<detail::Node>>* roots = nullptr;
        detail::Node* root = nullptr;
        detail::Node* resolve(const Locator& loc) const;
    };

    std::shared_ptr<detail::Node> new_node(const ObjectDesc* desc, detail::Node* parent);
    std::shared_ptr<detail::Node> build_node(const ObjectDesc& desc, detail::Node* parent, bool is_template);
    std::shared_ptr<detail::Node> clone_node(const detail::Node& src, detail::Node* parent);
    void add_behaviours(detail::Node& node);
    void wire(detail::Node& node, const Resolver& resolver);
    void wire_fields(detail::Node& node, const Resolver& resolver);
    Template template_of(const std::string& id) const;

    Core& core_;
    NodeTable& ids_;
    std::map<std::string, std::shared_ptr<detail::Node>> templates_;
};

}  // namespace bankshot::engine
