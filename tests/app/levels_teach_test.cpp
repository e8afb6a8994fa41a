// The shipped levels tell the player what is new: a launcher that fires
// more than one ball a pull says so on a badge, and the level where an idea
// first appears carries a line of advice. Read from the level files as
// written, so a level added or changed later is held to the same rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace bankshot::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Level number to its file's objects.
std::map<int, json> levels() {
    std::map<int, json> out;
    for (const auto& e : fs::directory_iterator(fs::path(BANKSHOT_CONTENT_DIR) / "scenes")) {
        const std::string name = e.path().filename().string();
        const auto at = name.find("_Level_");
        if (at == std::string::npos) continue;
        std::ifstream in(e.path());
        json scene = json::parse(in);
        // A level's balls are said once, for the whole scene: its goals take them.
        const int balls = scene.value("params", json::object()).value("balls", 1);
        for (json& o : scene["objects"])
            if (o.value("use", "") == "goal" || o.value("use", "") == "moving_goal") o["balls"] = balls;
        out[std::stoi(name.substr(at + 7))] = scene["objects"];
    }
    return out;
}

const json* instance_of(const json& objects, const std::string& part) {
    for (const json& o : objects)
        if (o.value("use", "") == part) return &o;
    return nullptr;
}

bool has_advice(const json& objects) {
    return instance_of(objects, "tip") || instance_of(objects, "pointer_hint") ||
           instance_of(objects, "tutorial_hand") || instance_of(objects, "bomb_intro") ||
           instance_of(objects, "invisible_intro");
}

// The ideas a level's own pieces bring.
std::set<std::string> ideas_of(const json& objects) {
    std::set<std::string> ideas;
    for (const json& o : objects) {
        const std::string use = o.value("use", "");
        const json with = o.value("with", json::object());
        if (use == "moving_goal") ideas.insert("moving goal");
        if ((use == "goal" || use == "moving_goal") && o.value("balls", 1) > 1) ideas.insert("goal of two balls");
        if (use == "lava") ideas.insert("lava");
        if (use == "laser") ideas.insert(with.value("timer", 0.5) < 0.5 ? "faster laser" : "laser");
        if (use == "moving_brick") ideas.insert("moving brick");
        if (use == "level_shell" && with.value("ballamount", 1) > 1) ideas.insert("several balls a pull");
        for (const json& b : o.value("behaviours", json::array())) {
            if (b.value("class", "") == "rotating_goal") ideas.insert("turning goal");
            // A rail moves the child its mover names: a goal, a piece, or a group of them.
            if (b.value("class", "") != "Goal_Movement") continue;
            const std::string path = b["fields"].value("childtransform", "");
            const std::string moved = path.substr(path.rfind('/') + 1);
            for (const json& c : o.value("children", json::array())) {
                const std::string kind = c.value("use", "");
                if (c.value("name", kind == "goal" ? "Goal" : kind == "laser" ? "Laser" : kind) != moved) continue;
                ideas.insert(kind == "goal" ? "moving goal" : kind.empty() ? "moving group" : "moving " + kind);
            }
        }
    }
    return ideas;
}

TEST(LevelsTeach, EveryLauncherThatFiresSeveralBallsSaysHowManyOnItsBadge) {
    const auto all = levels();
    ASSERT_EQ(all.size(), 48u);
    for (const auto& [level, objects] : all) {
        const json* shell = instance_of(objects, "level_shell");
        ASSERT_NE(shell, nullptr) << "level " << level;
        const int amount = shell->value("with", json::object()).value("ballamount", 1);
        const json* badge = instance_of(objects, "shot_badge");
        if (amount == 1) {
            EXPECT_EQ(badge, nullptr) << "level " << level << " fires one ball but shows a badge";
        } else {
            ASSERT_NE(badge, nullptr) << "level " << level << " fires " << amount << " balls with no badge";
            EXPECT_EQ((*badge)["with"].value("amount", 0), amount) << "level " << level;
        }
    }
}

TEST(LevelsTeach, EachIdeaIsExplainedWhereItFirstAppears) {
    std::set<std::string> seen;
    for (const auto& [level, objects] : levels()) {
        for (const std::string& idea : ideas_of(objects)) {
            if (!seen.insert(idea).second) continue;
            EXPECT_TRUE(has_advice(objects)) << "level " << level << " brings the " << idea << " with no word";
        }
    }
    // Every idea the scan knows is in the campaign: a renamed part cannot
    // make it look away.
    for (const char* idea : {"moving goal", "goal of two balls", "lava", "turning goal", "laser", "faster laser",
                             "moving brick", "several balls a pull", "moving lava", "moving group", "moving laser"})
        EXPECT_TRUE(seen.count(idea)) << idea << " is in no level: the scan no longer sees it";
}

// The hue, in degrees, of a "#RRGGBB..." colour.
double hue_of(const std::string& hex) {
    const double r = std::stoi(hex.substr(1, 2), nullptr, 16) / 255.0;
    const double g = std::stoi(hex.substr(3, 2), nullptr, 16) / 255.0;
    const double b = std::stoi(hex.substr(5, 2), nullptr, 16) / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi == lo) return 0;
    double h = hi == r ? (g - b) / (hi - lo) : hi == g ? 2 + (b - r) / (hi - lo) : 4 + (r - g) / (hi - lo);
    h *= 60;
    return h < 0 ? h + 360 : h;
}

// The fill colours of the sprites in a part, top and bottom of each gradient.
std::vector<std::string> fills_of(const std::string& part) {
    std::ifstream in(fs::path(BANKSHOT_CONTENT_DIR) / "parts" / (part + ".json"));
    std::vector<std::string> out;
    const json doc = json::parse(in);
    auto walk = [&](auto&& self, const json& o) -> void {
        if (o.contains("sprite")) {
            const json& s = o["sprite"];
            // Seams and shades (with alpha) are no part of what a piece reads as.
            const std::string c = s.value("color", "");
            if (c.size() == 7) out.push_back(c);
            if (s.contains("gradient")) out.push_back(s["gradient"]);
        }
        for (const json& c : o.value("children", json::array())) self(self, c);
    };
    for (const json& o : doc["objects"]) walk(walk, o);
    return out;
}

// Lava is told from a brick by its colour, not only by its rim and dots.
TEST(LevelsTeach, LavaIsDrawnInAHueNoBrickOrPostUses) {
    const auto lava = fills_of("lava");
    ASSERT_FALSE(lava.empty());
    for (const char* piece : {"brick", "moving_brick", "post"}) {
        const auto fills = fills_of(piece);
        ASSERT_FALSE(fills.empty()) << piece;
        for (const std::string& l : lava)
            for (const std::string& f : fills) {
                const double d = std::abs(hue_of(l) - hue_of(f));
                EXPECT_GE(std::min(d, 360 - d), 40.0) << "lava " << l << " against " << piece << " " << f;
            }
    }
}

}  // namespace
}  // namespace bankshot::testing
