// Every level's layout, as written: no piece lies under the HUD (the pause
// button, the ball-count pill), and no two pieces touch or overlap unless
// the level means them to. A moving piece counts everywhere along its path,
// a turning goal everywhere it turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/e2e_support.hpp"

namespace bankshot::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTouch = 0.02;  // closer than this counts as touching

struct Box {
    double x, y, hw, hh, degrees;
};

struct Piece {
    std::string name;
    int instance;            // pieces of one instance (a laser's housings and beam) belong together
    std::vector<Box> boxes;  // where it is, at each place along its path
};

std::array<std::array<double, 2>, 4> corners(const Box& b) {
    const double c = std::cos(b.degrees * kPi / 180), s = std::sin(b.degrees * kPi / 180);
    std::array<std::array<double, 2>, 4> out{};
    const double sx[] = {-1, 1, 1, -1}, sy[] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const double lx = sx[i] * b.hw, ly = sy[i] * b.hh;
        out[std::size_t(i)] = {b.x + lx * c - ly * s, b.y + lx * s + ly * c};
    }
    return out;
}

// Separating axes: the boxes are apart when some edge normal of either
// shows a gap of kTouch or more between them.
bool touch(const Box& a, const Box& b) {
    const auto ca = corners(a), cb = corners(b);
    for (const Box* box : {&a, &b}) {
        for (double axis_deg : {box->degrees, box->degrees + 90}) {
            const double ax = std::cos(axis_deg * kPi / 180), ay = std::sin(axis_deg * kPi / 180);
            double lo_a = 1e9, hi_a = -1e9, lo_b = 1e9, hi_b = -1e9;
            for (const auto& p : ca) {
                const double d = p[0] * ax + p[1] * ay;
                lo_a = std::min(lo_a, d);
                hi_a = std::max(hi_a, d);
            }
            for (const auto& p : cb) {
                const double d = p[0] * ax + p[1] * ay;
                lo_b = std::min(lo_b, d);
                hi_b = std::max(hi_b, d);
            }
            if (lo_b - hi_a >= kTouch || lo_a - hi_b >= kTouch) return false;
        }
    }
    return true;
}

std::array<double, 2> xy(const json& v) { return {v[0].get<double>(), v[1].get<double>()}; }

// The solid and burning pieces a level's instances place, in world units.
void pieces_of(const json& objects, std::array<double, 2> offset, int& instance,
                             std::vector<Piece>& out) {
    for (const json& o : objects) {
        const std::string use = o.value("use", "");
        const json with = o.value("with", json::object());
        const auto at = o.contains("position") ? xy(o["position"]) : std::array<double, 2>{0, 0};
        const double x = offset[0] + at[0], y = offset[1] + at[1];
        const double rot = o.value("rotation", 0.0);
        const std::string name = o.value("name", use);
        ++instance;
        if (use == "brick" || use == "post" || use == "lava") {
            const auto size = xy(with["size"]);
            out.push_back({name, instance, {{x, y, size[0] / 2, size[1] / 2, rot}}});
        } else if (use == "goal") {
            const auto size = with.contains("size") ? xy(with["size"]) : std::array<double, 2>{1.3, 0.5};
            bool turns = false;
            for (const json& b : o.value("behaviours", json::array()))
                turns = turns || b.value("class", "") == "rotating_goal";
            const double r = std::hypot(size[0], size[1]) / 2;
            out.push_back({"Goal", instance,
                           {turns ? Box{x, y, r, r, 0} : Box{x, y, size[0] / 2, size[1] / 2, rot}}});
        } else if (use == "moving_brick" || use == "moving_goal") {
            const auto size = with.contains("size") ? xy(with["size"]) : std::array<double, 2>{1.3, 0.5};
            const auto a = xy(with["from"]), b = xy(with["to"]);
            Piece p{name, instance, {}};
            for (int k = 0; k <= 40; ++k) {
                const double t = k / 40.0;
                p.boxes.push_back({offset[0] + a[0] + (b[0] - a[0]) * t, offset[1] + a[1] + (b[1] - a[1]) * t,
                                   size[0] / 2, size[1] / 2, with.value("rotation", 0.0)});
            }
            out.push_back(p);
        } else if (use == "laser") {
            const double half = with["length"].get<double>() / 2;
            out.push_back({name + "/EmitterL", instance, {{x - half, y, 0.15, 0.21, 0}}});
            out.push_back({name + "/EmitterR", instance, {{x + half, y, 0.15, 0.21, 0}}});
            out.push_back({name + "/Beam", instance, {{x, y, half - 0.15, 0.06, 0}}});
        } else if (use.empty() && o.contains("children")) {
            // A rail slides one of its children (a goal, or any piece or group
            // of pieces its mover names) from where it is written to the rail's B.
            const json& kids = o["children"];
            std::string moved;
            for (const json& b : o.value("behaviours", json::array()))
                if (b.value("class", "") == "Goal_Movement") {
                    const std::string path = b["fields"].value("childtransform", "");
                    moved = path.substr(path.rfind('/') + 1);
                }
            const json* child = nullptr;
            std::array<double, 2> to{};
            for (const json& c : kids) {
                if (!moved.empty() && c.value("name", c.value("use", "") == "goal" ? "Goal" : c.value("use", "")) == moved)
                    child = &c;
                if (c.value("name", "") == "B") to = xy(c["position"]);
            }
            if (!child) {
                pieces_of(kids, {x, y}, instance, out);
                continue;
            }
            std::vector<Piece> at_start;
            pieces_of(json::array({*child}), {x, y}, instance, at_start);
            const auto from = xy((*child)["position"]);
            // What one rail moves is one assembly (a cup and its goal, a gate's
            // posts): its pieces move together and are built to fit.
            const int assembly = at_start.empty() ? instance : at_start.front().instance;
            for (const Piece& still : at_start) {
                Piece p{still.name, assembly, {}};
                for (const Box& start : still.boxes)
                    for (int k = 0; k <= 40; ++k) {
                        Box b = start;
                        b.x += (to[0] - from[0]) * k / 40.0;
                        b.y += (to[1] - from[1]) * k / 40.0;
                        p.boxes.push_back(b);
                    }
                out.push_back(p);
            }
        }
    }
}

// The HUD's pieces over the play field, from the level shell as written.
std::vector<Piece> hud() {
    std::ifstream in(fs::path(BANKSHOT_CONTENT_DIR) / "parts" / "level_shell.json");
    const json shell = json::parse(in);
    std::vector<Piece> out;
    for (const json& root : shell["objects"]) {
        if (root.value("name", "") != "HUD") continue;
        const auto base = root.contains("position") ? xy(root["position"]) : std::array<double, 2>{0, 0};
        for (const json& c : root["children"]) {
            const std::string name = c.value("name", "");
            if (name != "PauseButton" && name != "BallsLeft") continue;
            const auto at = xy(c["position"]);
            // A button instance says its size in its "with".
            const auto size = xy(c.contains("sprite") ? c["sprite"]["size"] : c["with"]["size"]);
            out.push_back({"HUD/" + name, -1, {{base[0] + at[0], base[1] + at[1], size[0] / 2, size[1] / 2, 0}}});
        }
    }
    return out;
}

// Pieces a level builds into one shape on purpose: walls and the caps or
// floors they carry, towers and their battlements, drips under their bar,
// a goal seated in its slot, on its shelf or turning just over its gate.
const std::set<std::tuple<int, std::string, std::string>> kMeant = {
    {12, "PostL", "Lid"},       {12, "PostR", "Lid"},       {20, "ShaftL", "Wall0"},    {20, "ShaftL", "Wall1"},
    {20, "ShaftL", "Wall2"},    {20, "ShaftR", "Wall0"},    {20, "ShaftR", "Wall1"},    {20, "ShaftR", "Wall2"},
    {32, "LavaL", "LavaR"},     {35, "RimL", "Lid"},        {35, "RimR", "Lid"},        {36, "Wall", "Cap"},
    {36, "Wall", "Pit"},        {37, "Goal", "ShelfL"},     {39, "Wing", "Hood"},       {40, "Bar", "Drip"},        {41, "Goal", "Gate"},
    {41, "TowerL", "BattlementL"}, {41, "TowerL", "Gate"}, {41, "TowerR", "BattlementR"}, {41, "TowerR", "Gate"},
    {42, "Wall", "Pit"},        {42, "Wall", "Cap"},
};

TEST(LevelsLayout, NoPieceLiesUnderTheHudOrTouchesAnotherUnlessMeant) {
    const auto top = hud();
    ASSERT_EQ(top.size(), 2u) << "the pause button and the ball-count pill";
    int levels = 0;
    for (const auto& e : fs::directory_iterator(fs::path(BANKSHOT_CONTENT_DIR) / "scenes")) {
        const std::string file = e.path().filename().string();
        const auto at = file.find("_Level_");
        if (at == std::string::npos) continue;
        ++levels;
        const int level = std::stoi(file.substr(at + 7));
        std::ifstream in(e.path());
        int instance = 0;
        std::vector<Piece> pieces;
        pieces_of(json::parse(in)["objects"], {0, 0}, instance, pieces);
        EXPECT_FALSE(pieces.empty()) << file;
        pieces.insert(pieces.end(), top.begin(), top.end());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            for (std::size_t j = i + 1; j < pieces.size(); ++j) {
                const Piece &a = pieces[i], &b = pieces[j];
                if (a.instance == b.instance) continue;
                bool hit = false;
                for (const Box& ba : a.boxes)
                    for (const Box& bb : b.boxes) hit = hit || touch(ba, bb);
                if (!hit || kMeant.count({level, a.name, b.name}) || kMeant.count({level, b.name, a.name})) continue;
                ADD_FAILURE() << "level " << level << ": " << a.name << " touches " << b.name;
            }
        }
    }
    EXPECT_EQ(levels, 48);
}

// A laser's housings are solid: level 9's ball, shot 10 degrees right of
// straight up, meets the right-hand housing from below and comes back down
// rather than flying on through it.
TEST(LevelsLayout, ABallBouncesOffALasersHousing) {
    TempDir data;
    Session game({"--headless", "--script", "-", "--content", BANKSHOT_CONTENT_DIR, "--data-dir",
                  data.path().string(), "--scene", "13"});
    game.send("frames 20");
    game.send("drag -69.5 -393.9");  // 400 pixels, 10 degrees right of straight down
    game.send("frames 24");
    const json ball = game.send("object ballbrefab(Clone)");
    ASSERT_TRUE(ball.contains("velocity")) << game.transcript();
    EXPECT_LT(ball["velocity"][1].get<double>(), 0.0) << ball;
    EXPECT_LT(ball["position"][1].get<double>(), 0.6) << "the housing's bottom is at 0.59\n" << ball;
    EXPECT_GT(ball["position"][0].get<double>(), 0.55) << "it met the housing, not the beam\n" << ball;
}

}  // namespace
}  // namespace bankshot::testing
