// The keys of each component, one table each. The loader reads a component
// by its table (a key it does not list is unknown, a value outside the
// table's range is told in the table's words), and docs/content.md's key
// tables are written from the same tables (a test holds them equal). Only
// the content loader's own files include this.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "content/content.hpp"
#include "content/content_values.hpp"

namespace bankshot::engine::content {

class ObjectPass;

// Where a number must lie, and how a value outside it is told.
struct Range {
    enum class Words {
        None,     // any number a file may hold
        Between,  // "<what> must be between <lo> and <hi>, not <v>"
        Above,    // "<what> must be above <lo>", with " and at most <hi>" when there is one
        Span,     // "<what> <lo>..<hi>"
        AtLeast,  // "<what> must not be negative" (lo is 0)
    };
    Words words = Words::None;
    float lo = 0.0f;
    float hi = 0.0f;
    std::string what;

    static Range between(float lo, float hi, std::string what) { return {Words::Between, lo, hi, std::move(what)}; }
    static Range above(float lo, float hi, std::string what) { return {Words::Above, lo, hi, std::move(what)}; }
    static Range span(float lo, float hi, std::string what) { return {Words::Span, lo, hi, std::move(what)}; }
    static Range not_negative(std::string what) {
        return {Words::AtLeast, 0.0f, std::numeric_limits<float>::infinity(), std::move(what)};
    }

    bool holds(double v) const;
    // Tells the mistake at `ptr` when `v` is outside; true when it is inside.
    bool check(ValueReader& r, const std::string& ptr, double v) const;
    std::string text() const;  // as the docs say it: "0.01 to 1000", "above 0"
};

// A key of the component `D`, read by a `Ctx` (the object pass, or the
// reader of sounds.json).
template <class D, class Ctx = ObjectPass>
struct Key {
    // Reads the key's value `v` at `ptr` into `d`; false when it told a mistake.
    using Read = std::function<bool(Ctx&, const Key&, const json& v, const std::string& ptr, D& d)>;
    // Runs after the key's turn, written or not: checks across keys.
    using After = std::function<void(Ctx&, const json& obj, const std::string& obj_ptr, D& d)>;

    std::string name;
    std::string value;     // what it takes: "number", "[x, y]", "\"rect\" or \"circle\"", "SPRITE"
    Range range;
    std::string fallback;  // the default, as the docs say it
    std::string meaning;
    Read read;
    bool required = false;
    std::vector<std::string> only;  // the kinds (collider shapes) that take it; empty: every kind
    After after;

    Key needed() && {
        required = true;
        fallback = "required";
        return std::move(*this);
    }
    Key for_kinds(std::vector<std::string> kinds) && {
        only = std::move(kinds);
        return std::move(*this);
    }
    Key then(After check) && {
        after = std::move(check);
        return std::move(*this);
    }
    Key by_default(std::string text) && {
        fallback = std::move(text);
        return std::move(*this);
    }
};

template <class D, class Ctx = ObjectPass>
struct Schema {
    using K = Key<D, Ctx>;
    std::string name;  // the table's name in the docs: "sprite", "collider"
    std::string noun;  // for the missing-key message: "a collider" needs a "shape"
    std::vector<K> keys;

    const K* find(const std::string& key) const {
        for (const K& k : keys)
            if (k.name == key) return &k;
        return nullptr;
    }
    bool takes(const K& k, const std::string& kind) const {
        if (k.only.empty() || kind.empty()) return true;
        for (const std::string& o : k.only)
            if (o == kind) return true;
        return false;
    }
    std::string needs(const std::string& key) const { return noun + " needs a " + in_quotes(key); }

    // Tells each key of `j` that the table (for `kind`, when given) does not list.
    void check_keys(ValueReader& r, const json& j, const std::string& ptr, const std::string& kind = {}) const {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const K* k = find(it.key());
            if (!k || !takes(*k, kind)) r.error(at(ptr, it.key()), "unknown key " + in_quotes(it.key()));
        }
    }

    // Checks the keys of the object `j`, then reads each in the table's
    // order. The names of the keys whose values were mistaken.
    std::set<std::string> read(Ctx& pass, ValueReader& r, const json& j, const std::string& ptr, D& d,
                               const std::string& kind = {}) const {
        check_keys(r, j, ptr, kind);
        std::set<std::string> failed;
        for (const K& k : keys) {
            if (!takes(k, kind)) continue;
            if (auto it = j.find(k.name); it != j.end()) {
                if (!k.read(pass, k, *it, at(ptr, k.name), d)) failed.insert(k.name);
            } else if (k.required) {
                r.error(ptr, needs(k.name));
            }
            if (k.after) k.after(pass, j, ptr, d);
        }
        return failed;
    }
};

// How the docs say what a plain value is, and a default.
std::string value_words(bool);
std::string value_words(int);
std::string value_words(float);
std::string value_words(const std::string&);
std::string value_words(const Vec2&);
std::string value_words(const Vec3&);
std::string value_words(const Color&);
std::string value_words(const std::vector<Vec2>&);
std::string default_words(bool v);
std::string default_words(int v);
std::string default_words(float v);
std::string default_words(const std::string& v);
std::string default_words(const Vec2& v);
std::string default_words(const Vec3& v);
std::string default_words(const Color& v);
std::string default_words(const std::vector<Vec2>& v);

// A value's range: each number of a vector or of a list of points.
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, bool v);
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, int v);
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, float v);
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, const std::string& v);
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, const Vec2& v);
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, const Vec3& v);
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, const Color& v);
bool check_range(ValueReader& r, const Range& g, const std::string& ptr, const std::vector<Vec2>& v);

ValueReader& reader_of(ObjectPass& pass);

template <class T>
struct Unwrapped {
    using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
    using type = T;
};

// A key read straight into a member of the component, checked against
// `range`; an optional member is set only by a value read without a mistake.
template <class D, class M>
Key<D> plain(const char* name, M D::*member, const char* meaning, Range range = {}) {
    using T = typename Unwrapped<M>::type;
    Key<D> k;
    k.name = name;
    k.value = value_words(T{});
    k.range = range;
    const M fallback = D{}.*member;
    if constexpr (std::is_same_v<M, T>) k.fallback = default_words(fallback);
    else k.fallback = fallback ? default_words(*fallback) : "none";
    k.meaning = meaning;
    k.read = [member](ObjectPass& pass, const Key<D>& key, const json& v, const std::string& ptr, D& d) {
        ValueReader& r = reader_of(pass);
        if constexpr (std::is_same_v<M, T>) {
            return r.read(v, ptr, d.*member) && check_range(r, key.range, ptr, d.*member);
        } else {
            T value{};
            if (!r.read(v, ptr, value)) return false;
            d.*member = value;
            return check_range(r, key.range, ptr, value);
        }
    };
    return k;
}

// A key that names one of a few words, each standing for a value of the member.
template <class D, class E>
Key<D> choice(const char* name, E D::*member, std::vector<std::pair<const char*, E>> words, const char* unknown,
              const char* meaning) {
    Key<D> k;
    k.name = name;
    const E fallback = D{}.*member;
    for (std::size_t i = 0; i < words.size(); ++i) {
        k.value += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + in_quotes(words[i].first);
        if (words[i].second == fallback) k.fallback = in_quotes(words[i].first);
    }
    k.meaning = meaning;
    k.read = [member, words = std::move(words), unknown](ObjectPass& pass, const Key<D>&, const json& v,
                                                         const std::string& ptr, D& d) {
        ValueReader& r = reader_of(pass);
        std::string word;
        if (!r.read(v, ptr, word)) return false;
        for (const auto& [w, value] : words)
            if (word == w) {
                d.*member = value;
                return true;
            }
        r.error(ptr, std::string("unknown ") + unknown + " " + in_quotes(word));
        return false;
    };
    return k;
}

// A key read by code of its own (a component, a list of them, a value of two forms).
template <class D, class Ctx = ObjectPass>
Key<D, Ctx> custom(const char* name, const char* value, const char* fallback, std::string meaning,
                   typename Key<D, Ctx>::Read read, Range range = {}) {
    Key<D, Ctx> k;
    k.name = name;
    k.value = value;
    k.range = range;
    k.fallback = fallback;
    k.meaning = meaning;
    k.read = std::move(read);
    return k;
}

// The docs' table of a schema, in markdown.
template <class D, class Ctx>
std::string key_table(const Schema<D, Ctx>& s) {
    bool kinds = false;
    for (const auto& k : s.keys) kinds = kinds || !k.only.empty();
    std::string out = kinds ? "| key | for | value | range | default | |\n|---|---|---|---|---|---|\n"
                            : "| key | value | range | default | |\n|---|---|---|---|---|\n";
    for (const auto& k : s.keys) {
        out += "| `" + k.name + "` | ";
        if (kinds) {
            std::string for_kinds;
            for (const std::string& o : k.only) for_kinds += (for_kinds.empty() ? "" : ", ") + o;
            out += (for_kinds.empty() ? "all" : for_kinds) + " | ";
        }
        out += k.value + " | " + k.range.text() + " | " + k.fallback + " | " + k.meaning + " |\n";
    }
    return out;
}

// A listener has only its enabled flag.
struct ListenerDesc {
    bool enabled = true;
};

// The tables, each read by the object pass.
const Schema<ObjectDesc>& object_schema();
const Schema<SpriteDesc>& sprite_schema();
const Schema<SpriteDesc>& outline_schema();
const Schema<ColliderDesc>& collider_schema();
const Schema<BodyDesc>& body_schema();
const Schema<LabelDesc>& label_schema();
const Schema<ButtonDesc>& button_schema();
const Schema<BindingDesc>& binding_schema();  // read by the reference pass
const Schema<AnimatorDesc>& animator_schema();
const Schema<AnimState>& state_schema();
const Schema<AnimKey>& key_schema();
const Schema<AudioDesc>& audio_schema();
const Schema<ListenerDesc>& listener_schema();
const Schema<CameraDesc>& camera_schema();
const Schema<BehaviourDesc>& behaviour_schema();

// Every table of the docs, by name, in the docs' order.
std::vector<std::pair<std::string, std::string>> key_tables();

}  // namespace bankshot::engine::content
