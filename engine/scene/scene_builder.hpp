// Turns content into objects: a scene's trees, templates, and copies of
// templates, with their behaviours made and their fields and button
// bindings wired to the objects they name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/content.hpp"
#include "scene/node.hpp"
#include "scene/node_ids.hpp"

namespace bankshot::engine {

class Core;

class SceneBuilder {
public:
    SceneBuilder(Core& core, NodeTable& ids) : core_(core), ids_(ids) {}

    // The templates a scene uses: the ones built from the same descriptions
    // stay as they are (copies and handles keep working), the rest are built,
    // and the ones no longer named go.
    void use_templates(const std::map<std::string, std::shared_ptr<const TemplateDesc>>& templates);
    void clear_templates() { templates_.clear(); }

    // The roots of a scene, wired among themselves.
    std::vector<std::shared_ptr<detail::Node>> build_scene(const std::shared_ptr<const SceneDesc>& scene);
    // A copy of a template, wired within itself; null for anything else.
    std::shared_ptr<detail::Node> copy(const detail::Node& tmpl);

private:
    struct Resolver {
        const std::vector<std::shared_ptr<detail::Node>>* roots = nullptr;
        detail::Node* root = nullptr;
        detail::Node* resolve(const Locator& loc) const;
    };

    std::shared_ptr<detail::Node> new_node(std::shared_ptr<const ObjectDesc> desc, detail::Node* parent);
    // `owner` holds `desc`; the node keeps it alive.
    std::shared_ptr<detail::Node> build_node(const ObjectDesc& desc, const std::shared_ptr<const void>& owner,
                                             detail::Node* parent, bool is_template);
    std::shared_ptr<detail::Node> clone_node(const detail::Node& src, detail::Node* parent);
    void add_behaviours(detail::Node& node);
    void wire(detail::Node& node, const Resolver& resolver);
    void wire_fields(detail::Node& node, const Resolver& resolver);
    Template template_of(const std::string& id) const;

    Core& core_;
    NodeTable& ids_;
    struct Built {
        std::shared_ptr<const TemplateDesc> desc;
        std::shared_ptr<detail::Node> node;
    };
    std::map<std::string, Built> templates_;
};

}  // namespace bankshot::engine
