// Shared parts: a scene or template object may instance a part file of
// content/parts/ ({"use": ID, "with": {...}, ...overrides}). Instances are
// expanded into plain objects before the object pass; every expanded node
// remembers where it was written, so that a mistake is shown in the file the
// designer wrote, with the instance it came through.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/content_diagnostics.hpp"
#include "content/content_values.hpp"

namespace bankshot::engine::content {

// What parts may do, far past what the shipped ones do: every scene that
// passes the check expands in bounded time and memory.
inline constexpr std::size_t kMaxExpressionLength = 1000;  // characters inside one ${...}
inline constexpr int kMaxExpressionNesting = 64;            // brackets and signs within one another
inline constexpr std::size_t kMaxSubstitutedText = 4096;    // characters of a text with ${...} in it
inline constexpr int kMaxPartDepth = 8;                     // parts within parts within ...
inline constexpr std::size_t kMaxPartUses = 64;             // instances written in one part
inline constexpr std::size_t kMaxObjects = 5000;            // objects of a scene or template, expanded
// Values copied out of parts into one scene or template (a string or key
// counts one more for every 16 characters): the memory an expansion may take.
inline constexpr std::size_t kMaxCopiedValues = 500000;
inline constexpr std::size_t kMaxKeyLength = 256;           // characters of a key in a part
inline constexpr std::size_t kMaxRepeat = 5000;             // values one "for" goes through

// Parameters every instance has without declaring them: its name, its path,
// and in a scene the scene's build index.
inline constexpr const char* kBuiltinParams[] = {"name", "path", "index"};

// The parent path of a template root: paths below it are relative to it.
inline const std::string kTemplateRoot = "\n";

// What a part's parameter must be, as its "types" say: a kind and, for
// numbers, vectors and sizes, the range each number is in.
struct ParamType {
    enum class Kind { Number, Vector, Size, Colour, Text, Path, Flag } kind = Kind::Number;
    double lo = 0.0, hi = 0.0;
    std::string pointer;  // where the part says it
    // Empty when `v` is such a value; otherwise the rule, in words.
    std::string broken_by(const json& v) const;
    std::string rule() const;
};

struct PartDesc {
    std::string id;
    std::map<std::string, ParamType> types;  // by parameter name; a parameter without one takes any value
    std::string file;
    json params;                     // name -> default
    std::vector<std::string> required;
    json objects;                    // array of objects
    bool sound = true;               // false: its mistakes are told, its instances fail
    std::size_t weight = 0;          // what each instance copies of it before expanding it
};

// Parameters in force while a part's text is copied: value and origin each.
struct Frame {
    std::string file;
    std::vector<Site> trail;
    std::map<std::string, std::pair<json, Origin>> params;
    bool in_part = false;
};

class PartExpander {
public:
    PartExpander(Diagnostics& diag, const std::map<std::string, PartDesc>& parts) : diag_(diag), parts_(parts) {}

    // Expands the instances of a list of objects written in `file` at
    // `pointer`; origins of the result are recorded under `out_pointer`.
    json expand_list(const json& list, const std::string& file, const std::string& pointer,
                     const std::string& out_pointer, const std::string& parent_path, OriginMap& origins);
    // Expands the instances below a template's root object.
    json expand_root(const json& src, const std::string& file, OriginMap& origins);
    // The same two, using up the caller's text: what the file itself writes
    // is moved into the result rather than copied (parts' text is copied as
    // ever), so the two trees are never held whole side by side.
    json take_list(json& list, const std::string& file, const std::string& pointer, const std::string& out_pointer,
                   const std::string& parent_path, OriginMap& origins);
    json take_root(json& src, const std::string& file, OriginMap& origins);

    // Starts a file; sources() then lists it and every part file it used.
    void begin() {
        used_.clear();
        failed_ = false;
        over_ = false;
        objects_ = 0;
        copied_ = 0;
        scene_params_.clear();
        scene_index_.reset();
        scene_used_.clear();
    }
    // What every part instanced in the scene now begun sees: its build index
    // as the parameter "index", and the scene's own "params" (at `pointer` in
    // `file`), each the value of the parameter of that name in any part that
    // has one. An instance cannot give one of them again, so the parts of a
    // scene cannot disagree about them. Told: a scene parameter no part takes.
    void begin_scene(int index, const json* params, const std::string& file, const std::string& pointer);
    // After the scene's objects are expanded: tells the scene parameters no part took.
    void end_scene(const std::string& file);
    // Whether the file since begin() instanced a part that has mistakes of its own.
    bool failed() const { return failed_; }
    std::vector<std::string> sources(const std::string& file) const {
        std::vector<std::string> out{file};
        out.insert(out.end(), used_.begin(), used_.end());
        return out;
    }

private:
    void list(const json& src, const Frame& f, const std::string& src_ptr, const std::string& parent_path,
              json& out, const std::string& out_list_ptr, OriginMap& origins, int depth);
    json object(const json& src, const Frame& f, const std::string& src_ptr, const std::string& parent_path,
                const std::string& out_ptr, OriginMap& origins, int depth);
    void instance(const json& src, const Frame& f, const std::string& src_ptr, const std::string& parent_path,
                  json& out, const std::string& out_list_ptr, OriginMap& origins, int depth);
    // The steps of an instance. The part it uses, when it may be expanded
    // there; null (told, or failed with the part) when not.
    const PartDesc* part_for(const json& src, const Frame& f, const std::string& src_ptr, int depth);
    // The parameters in force inside it: the part's defaults, then the
    // scene's (named in `given`).
    Frame part_frame(const PartDesc& part, const Frame& f, const std::string& src_ptr, std::set<std::string>& given);
    // Its "with", written at `wptr`, into `pf` (named in `given`); false when
    // it has mistakes, all of them told.
    bool take_with(const json& with, const Frame& f, const std::string& wptr, const PartDesc& part, Frame& pf,
                   std::set<std::string>& given);
    // A one-object part's name: the instance's own "name" (which then stands
    // in `objects` as ${name}), else the part's; `origin` says where.
    std::string instance_name(const json& src, const Frame& f, const std::string& src_ptr, const Frame& pf,
                              json& objects, Origin& origin);
    // The instance's other keys, laid over its one expanded root `r`.
    void override_root(const json& src, const Frame& f, const std::string& src_ptr,
                       const std::vector<std::string>& overrides, const std::string& path, json& r,
                       const std::string& root_ptr, OriginMap& origins, int depth);
    // " (file:line:column)" for the text at `pointer` in `file`; empty when it is not known.
    std::string written_at(const std::string& file, const std::string& pointer) const;
    // Copies part text with its parameters filled in; a value taken whole
    // from a parameter records that parameter's origin (in `origins` at
    // `out_ptr`, and in `whole` when the whole of `v` is one).
    json copy(const json& v, const Frame& f, const std::string& src_ptr, const std::string& out_ptr,
              OriginMap* origins, Origin* whole = nullptr);
    // One entry of a list of objects: an object, an instance, a "for" or an entry with an "if".
    void element(const json& e, const Frame& f, const std::string& src_ptr, const std::string& parent_path,
                 json& out, const std::string& out_list_ptr, OriginMap& origins, int depth);
    // One entry of a list of values, appended to `out` (none, one, or one for each value of a "for").
    void value_element(const json& e, const Frame& f, const std::string& src_ptr, json& out,
                       const std::string& out_list_ptr, OriginMap* origins);
    // What both kinds of entry do with a "for" or an "if": each entry it
    // stands for goes to next(entry, frame, pointer). False when `e` is
    // neither (a mistake in one is told, and it stands for none).
    template <class Next>
    bool control(const json& e, const Frame& f, const std::string& src_ptr, Next next);
    // The keys that "..." adds to the object `out`.
    void spread(const json& v, const Frame& f, const std::string& src_ptr, json& out, const std::string& out_ptr,
                OriginMap* origins);
    // The frame in which a "for" or an "if" is worked out: in a scene's own
    // text, the scene's parameters and build index are its parameters.
    Frame working(const Frame& f) const;
    // The values a "for" goes through; false (told) when they cannot be had.
    bool loop_values(const json& g, const Frame& f, const std::string& ptr, std::string& var, std::vector<json>& out);
    // Whether an entry with an "if" is kept; `kept` is the entry without it. False (told) on a mistake.
    bool condition(const json& e, const Frame& f, const std::string& ptr, bool& keep, json& kept);
    void error(const Frame& f, const std::string& ptr, const std::string& message);
    // Counts `cost` more values copied out of parts; false (told once) past the limit.
    bool spend(std::size_t cost, const Frame& f, const std::string& ptr);
    bool copy_key(const std::string& key, const Frame& f, const std::string& ptr);

    Diagnostics& diag_;
    const std::map<std::string, PartDesc>& parts_;
    std::vector<std::string> stack_;
    std::set<std::string> used_;  // parts being expanded, to catch a part that uses itself
    bool taking_ = false;          // the text being expanded outside parts may be moved from
    bool failed_ = false;
    // A limit was passed: the expansion stops where it is, before more memory is spent.
    bool over_ = false;
    std::size_t objects_ = 0;
    std::size_t copied_ = 0;
    std::map<std::string, std::pair<json, Origin>> scene_params_;
    std::optional<int> scene_index_;
    std::set<std::string> scene_used_;
};

// The part files, as (name in errors, parsed JSON).
std::map<std::string, PartDesc> read_parts(const std::vector<std::pair<std::string, json>>& files,
                                           Diagnostics& diag);

// The path of the object `name` inside `parent` (a path, or kTemplateRoot).
std::string child_path(const std::string& parent, const std::string& name);

// What a copy of `v` costs against kMaxCopiedValues.
std::size_t copy_weight(const json& v);

// ${...} in a string: the value of a parameter, arithmetic on parameters, or
// text with parameters in it. Sets `error` when it cannot be worked out.
json substitute(const std::string& text, const std::map<std::string, std::pair<json, Origin>>& params,
                const Origin** value_origin, std::string& error);

}  // namespace bankshot::engine::content
