// Plain value types shared by every service the game uses.
#pragma once

#include <cmath>
#include <numbers>

namespace bankshot {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 normalized() const {
        const float len = length();
        return len > 1e-5f ? Vec3{x / len, y / len, z / len} : Vec3{};
    }
    Vec2 xy() const { return {x, y}; }
};

// Angles: the game speaks degrees, the maths radians.
constexpr float to_radians(float degrees) { return degrees * (std::numbers::pi_v<float> / 180.0f); }
constexpr float to_degrees(float radians) { return radians * (180.0f / std::numbers::pi_v<float>); }

// `v` turned anticlockwise by `degrees` about the origin.
inline Vec2 rotated(Vec2 v, float degrees) {
    const float r = to_radians(degrees), c = std::cos(r), s = std::sin(r);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Moves `current` towards `target` by at most `max_step`, never overshooting.
inline Vec3 move_towards(Vec3 current, Vec3 target, float max_step) {
    const Vec3 d = target - current;
    const float dist = d.length();
    if (dist <= max_step || dist == 0.0f) return target;
    return current + d * (max_step / dist);
}

inline Vec2 move_towards(Vec2 current, Vec2 target, float max_step) {
    const Vec2 d = target - current;
    const float dist = d.length();
    if (dist <= max_step || dist == 0.0f) return target;
    return current + d * (max_step / dist);
}

// Distance computed in double precision, as the movers compare it against 0.1.
inline double distance(Vec3 a, Vec3 b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// A world-space rectangle: bottom-left and top-right corners.
struct WorldRect {
    Vec2 lo, hi;
};

}  // namespace bankshot
