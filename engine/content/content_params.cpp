// ${...} in the text of a part: a parameter's value, arithmetic on
// parameters, or text with parameters written into it.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "content/content_parts.hpp"

namespace bankshot::engine::content {

namespace {

using Params = std::map<std::string, std::pair<json, Origin>>;

// substitute() looks a parameter up by its exact name, so the spaces in ${ size } have to go
// first.
std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

json number(double d) {
    // -0 stays a float: a point just left of an axis keeps its sign, as it was written.
    if (d == 0.0 && std::signbit(d)) return json(d);
    // Whole numbers below 1e9 go back to integers, which the cast holds exactly: 6 / 2 is worked
    // out as 3.0 and comes back as 3.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e9) return json(static_cast<long long>(d));
    return json(d);
}

std::string number_text(double d) {
    char buf[32];
    // A whole number is written in full, since %g keeps six significant digits and would turn
    // 1000000 into 1e+06. Other values take %g: 0.1 + 0.2 shows as 0.3.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d);
    else std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

// The expressions of ${...}: numbers, 'texts', parameters, + - * / %
// (* / % before + -, each group from the left), unary minus, brackets,
// comparisons (== != < <= > >=, which come to true or false), lists [a, b], a component of
// a vector or list as p.x, p.y, p.z or p[i], an entry of an object as p[key],
// and the functions min, max, floor, round, sin, cos (degrees), if and text.
class Evaluator {
public:
    // Both arguments are held by reference and must outlive the evaluator. The reading position is
    // not set back, so an evaluator runs its text once.
    Evaluator(const std::string& text, const Params& params) : s_(text), params_(params) {}

    bool run(json& out, std::string& error) {
        if (s_.size() > kMaxLength) {
            error = "an expression is longer than " + std::to_string(kMaxLength) + " characters";
            return false;
        }
        // compare() is the loosest level, and each level calls the next tighter one: compare, sum,
        // term, unary, postfix, primary. Whatever is left afterwards is a mistake, as the second
        // number in "2 3".
        out = compare().v;
        ws();
        if (error_.empty() && i_ != s_.size()) error_ = "unexpected " + in_quotes(s_.substr(i_));
        // Infinity and NaN are no value content can hold: said as what they are.
        if (error_.empty() && out.is_number_float() && std::isnan(out.get<double>()))
            error_ = "the expression comes to no number (NaN)";
        else if (error_.empty() && out.is_number_float() && std::isinf(out.get<double>()))
            error_ = "the expression comes to infinity";
        error = error_;
        if (error_.empty() && out.is_number()) out = number(out.get<double>());
        return error_.empty();
    }

private:
    // A value and, when it is a parameter (or a part of one), the parameter's name.
    struct Val {
        json v;
        // Kept through .x and [index] so that messages can name the parameter; arithmetic and
        // brackets give a value without one.
        std::string name;
    };

    void ws() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool eat(char c) {
        ws();
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    bool eat2(const char* two) {
        ws();
        if (i_ + 1 < s_.size() && s_[i_] == two[0] && s_[i_ + 1] == two[1]) return i_ += 2, true;
        return false;
    }
    // The first mistake is the one reported. Moving to the end of the text leaves nothing for the
    // callers' loops to eat, so the levels above wind up without exceptions, and their follow-on
    // mistakes are dropped here.
    Val fail(const std::string& message) {
        if (error_.empty()) error_ = message;
        i_ = s_.size();
        return {};
    }
    // The number in `a`, or the mistake that it is none.
    double num(const Val& a) {
        if (a.v.is_number()) return a.v.get<double>();
        if (!a.name.empty()) fail("parameter " + a.name + " is not a number here");
        else fail("expected a number, not " + a.v.dump());
        return 0.0;
    }
    static Val n(double d) { return {json(d), {}}; }

    Val compare() {
        Val a = sum();
        if (!error_.empty()) return a;
        enum { None, Eq, Ne, Le, Ge, Lt, Gt } op = None;
        // Two-character signs are tried first: eat('<') would take the front of <= and leave the =
        // behind. There is no loop, so 1 < 2 < 3 leaves "< 3" over, which run() refuses.
        if (eat2("==")) op = Eq;
        else if (eat2("!=")) op = Ne;
        else if (eat2("<=")) op = Le;
        else if (eat2(">=")) op = Ge;
        else if (eat('<')) op = Lt;
        else if (eat('>')) op = Gt;
        if (op == None) return a;
        const Val b = sum();
        if (!error_.empty()) return a;
        if (op == Eq || op == Ne) {
            // Equality takes values of different kinds, so 'a' == 1 is false and not a mistake;
            // two numbers are compared as doubles. The orderings below accept numbers alone.
            const bool same = a.v.is_number() && b.v.is_number() ? a.v.get<double>() == b.v.get<double>() : a.v == b.v;
            return {json(op == Eq ? same : !same), {}};
        }
        const double x = num(a), y = num(b);
        return {json(op == Le ? x <= y : op == Ge ? x >= y : op == Lt ? x < y : x > y), {}};
    }
    Val sum() {
        Val v = term();
        // Looping, rather than calling sum() again for the right side, groups from the left: 10 -
        // 4 - 3 is 6 - 3 = 3, not 10 - 1 = 9.
        while (error_.empty()) {
            if (eat('+')) {
                const Val b = term();
                v = n(num(v) + num(b));
            } else if (eat('-')) {
                const Val b = term();
                v = n(num(v) - num(b));
            } else {
                break;
            }
        }
        return v;
    }
    Val term() {
        Val v = unary();
        while (error_.empty()) {
            const bool times = eat('*'), divide = !times && eat('/'), modulo = !times && !divide && eat('%');
            if (!times && !divide && !modulo) break;
            const Val b = unary();
            const double x = num(v), y = num(b);
            // num() gives 0 for a value that is no number, so leave before that 0 is taken for a
            // divisor.
            if (!error_.empty()) break;
            if ((divide || modulo) && y == 0.0) return fail(divide ? "division by zero" : "modulo by zero");
            if (times) v = n(x * y);
            else if (divide) v = n(x / y);
            else {
                // The remainder takes the divisor's sign: (-1) % 3 is 2, as a count round a list needs.
                double r = std::fmod(x, y);
                // fmod takes the sign of x, so a remainder on the other side of 0 from y is moved
                // by y: 7 % -3 gives 1, then 1 + -3 = -2.
                if (r != 0.0 && ((r < 0) != (y < 0))) r += y;
                v = n(r);
            }
        }
        return v;
    }
    Val unary() {
        // Brackets and signs nest by recursion: a bound keeps a runaway text from the stack's end.
        if (++depth_ > kMaxNesting) return fail("an expression nests too deep");
        Val v;
        // The sign applies to another unary, so --3 is 3, and postfix binds tighter: -p.x is the
        // negative of p.x.
        if (eat('-')) {
            const Val a = unary();
            v = n(-num(a));
        } else {
            v = postfix(primary());
        }
        // Counted back down, so the bound is on levels open at once and not on how many values a
        // text has.
        --depth_;
        return v;
    }
    // .x .y .z and [index] after a value.
    Val postfix(Val v) {
        while (error_.empty()) {
            if (eat('.')) {
                ws();
                const char axis = i_ < s_.size() ? s_[i_++] : '?';
                const int index = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
                if (index < 0) return fail("expected .x, .y or .z after " + label(v));
                if (!v.v.is_array() || std::size_t(index) >= v.v.size())
                    return fail(label(v, true) + " has no element " + std::to_string(index));
                // The braces build a copy of the element before v is overwritten, so v can be
                // replaced by a part of itself.
                v = {v.v[std::size_t(index)], v.name};
            } else if (eat('[')) {
                ws();
                if (eat(']')) return fail("expected an index in [] after " + label(v));
                const Val k = compare();
                if (!error_.empty()) return k;
                if (!eat(']')) return fail("expected \"]\"");
                // A text selects an entry of an object; on a list it falls through to the message
                // that an index is a number.
                if (k.v.is_string() && v.v.is_object()) {
                    const auto it = v.v.find(k.v.get<std::string>());
                    if (it == v.v.end()) return fail(label(v, true) + " has no entry " + in_quotes(k.v.get<std::string>()));
                    v = {*it, v.name};
                    continue;
                }
                if (!k.v.is_number()) return fail("an index is a number, not " + k.v.dump());
                const double d = k.v.get<double>();
                // Anything but a list counts as having 0 elements, so indexing it with a number
                // ends in the message below.
                const std::size_t size = v.v.is_array() ? v.v.size() : 0;
                // Tested as a double before the cast: -1, 1.5 and an index past the end are
                // refused, and so is NaN, which differs from its own floor.
                if (d < 0 || d != std::floor(d) || d >= double(size))
                    return fail(label(v, true) + " has no element " + number_text(d));
                v = {v.v[std::size_t(d)], v.name};
            } else {
                break;
            }
        }
        return v;
    }
    static std::string label(const Val& v, bool as_subject = false) {
        if (v.name.empty()) return as_subject ? "the value" : "a value";
        return as_subject ? "parameter " + v.name : v.name;
    }

    Val primary() {
        ws();
        if (i_ >= s_.size()) return fail("an expression ends too early");
        if (eat('(')) {
            const Val v = compare();
            if (!eat(')')) return fail("expected \")\"");
            return {v.v, {}};
        }
        const char c = s_[i_];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return n(number_literal());
        if (eat('[')) {
            // A list written out: ['#FFC93C', '#FF8A1F'][i % 2].
            json list = json::array();
            if (!eat(']')) {
                do {
                    list.push_back(compare().v);
                    if (!error_.empty()) return {};
                } while (eat(','));
                if (!eat(']')) return fail("expected \"]\"");
            }
            return {list, {}};
        }
        if (c == '\'') {
            // There is no escape for a quote inside a text. A } cannot stand in one either, as
            // substitute() ends the expression at the first } it finds.
            const auto close = s_.find('\'', i_ + 1);
            if (close == std::string::npos) return fail("a text in '' has no closing \"'\"");
            const std::string t = s_.substr(i_ + 1, close - i_ - 1);
            i_ = close + 1;
            return {json(t), {}};
        }
        std::string name;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) name += s_[i_++];
        if (name.empty()) return fail("unexpected " + in_quotes(s_.substr(i_)));
        // A function's name counts as one when a bracket follows, so a parameter called min can
        // still be read as plain min.
        if (is_function(name) && eat('(')) return call(name);
        auto it = params_.find(name);
        // The parameters are asked first, so one named true or false wins over the flag.
        if (it == params_.end() && (name == "true" || name == "false")) return {json(name == "true"), {}};
        if (it == params_.end()) return fail("unknown parameter " + in_quotes(name));
        return {it->second.first, name};
    }

    static bool is_function(const std::string& name) {
        // call() takes whatever its branches do not name to be round, so a name added here needs a
        // branch there.
        for (const char* f : {"min", "max", "floor", "round", "sin", "cos", "if", "text"})
            if (name == f) return true;
        return false;
    }
    // The arguments of a function, its "(" eaten.
    Val call(const std::string& name) {
        std::vector<Val> args;
        if (!eat(')')) {
            do {
                args.push_back(compare());
                if (!error_.empty()) return {};
            } while (eat(','));
            if (!eat(')')) return fail("expected \")\"");
        }
        const std::size_t least = name == "if" ? 3 : name == "min" || name == "max" ? 2 : 1;
        const std::size_t most = name == "round" || name == "text" || name == "min" || name == "max" ? 2 : least;
        if (args.size() < least || args.size() > most) {
            if (name == "min" || name == "max") return fail("expected \",\" in " + name + "()");
            return fail(name + "() takes " + (least == most ? std::to_string(least) : std::to_string(least) + " or " + std::to_string(most)) +
                        (most == 1 ? " value" : " values"));
        }
        constexpr double kDegree = 3.14159265358979323846 / 180.0;
        if (name == "if") {
            if (!args[0].v.is_boolean()) return fail("if() is decided by a comparison, true or false, not " + args[0].v.dump());
            // Both outcomes have been worked out by now, so a mistake in the one not chosen still
            // counts: if(n == 0, 0, 1 / n) fails for n = 0 with a division by zero.
            return args[0].v.get<bool>() ? args[1] : args[2];
        }
        if (name == "text") {
            if (args[0].v.is_string() && args.size() == 1) return {args[0].v, {}};
            const double x = num(args[0]);
            if (args.size() == 1) return {json(number_text(x)), {}};
            const double digits = num(args[1]);
            if (!error_.empty()) return {};
            if (digits < 0 || digits > 9 || digits != std::floor(digits)) return fail("text(x, digits) shows 0 to 9 digits after the point");
            char buf[64];
            // Within 1e15 the text is at most a sign, 16 digits, a point and 9 digits, 27
            // characters, which fits buf.
            if (!std::isfinite(x) || std::fabs(x) > 1e15) return fail("text(x, digits) shows a number within 1e15");
            std::snprintf(buf, sizeof buf, "%.*f", int(digits), x);
            return {json(std::string(buf)), {}};
        }
        const double x = num(args[0]);
        if (name == "min" || name == "max") {
            const double y = num(args[1]);
            return n(name == "min" ? std::min(x, y) : std::max(x, y));
        }
        if (name == "floor") return n(std::floor(x));
        if (name == "sin") return n(std::sin(x * kDegree));
        if (name == "cos") return n(std::cos(x * kDegree));
        // round(x): the nearest whole number; round(x, d): to d digits after the point.
        const double d = args.size() > 1 ? num(args[1]) : 0.0;
        if (!error_.empty()) return {};
        if (d < 0 || d > 9 || d != std::floor(d)) return fail("round(x, digits) rounds to 0 to 9 digits after the point");
        return n(round_to(x, int(d)));
    }

    // x to `digits` digits after the point, as the decimal text of x would be rounded.
    static double round_to(double x, int digits) {
        // With no digits asked for, std::round takes halves away from 0: 2.5 gives 3 and -2.5
        // gives -3.
        if (digits == 0 || !std::isfinite(x)) return std::round(x);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", digits, x);
        return std::strtod(buf, nullptr);
    }

    // Digits, a point and digits, an exponent: read where they stand, so that
    // each number costs its own length and not the rest of the text's.
    double number_literal() {
        const std::size_t from = i_;
        auto digits = [&] {
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        };
        digits();
        // One point at most: 1.2.3 is read as 1.2, and postfix() then refuses the .3.
        if (i_ < s_.size() && s_[i_] == '.') ++i_, digits();
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            const std::size_t mark = i_++;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            const std::size_t exponent = i_;
            digits();
            if (i_ == exponent) i_ = mark;  // "2e" is 2 followed by a name
        }
        const std::string token = s_.substr(from, i_ - from);
        if (token == ".") return fail("bad number \".\""), 0.0;
        const double v = std::strtod(token.c_str(), nullptr);
        // strtod gives infinity for a number past the range of a double, such as 1e999.
        if (!std::isfinite(v)) return fail("the number " + token + " is too large"), 0.0;
        return v;
    }

    const std::string& s_;
    const Params& params_;
    std::size_t i_ = 0;
    int depth_ = 0;
    std::string error_;
    static constexpr int kMaxNesting = kMaxExpressionNesting;
    static constexpr std::size_t kMaxLength = kMaxExpressionLength;
};

}  // namespace

// Gives back null and fills in error when the text cannot be worked out. value_origin is set when
// the whole text is one parameter's name, to the Origin stored with that parameter; a computed or
// pieced-together value leaves it null.
json substitute(const std::string& text, const Params& params, const Origin** value_origin, std::string& error) {
    *value_origin = nullptr;
    const auto first = text.find("${");
    // The first } after the first ${ has to be the last character for the typed result: ${a}
    // closes at position 3 of 4 characters, while ${a}${b} also closes at 3 but has 8, and is
    // handled as text.
    const auto close = text.find('}', first);
    // The whole string is one ${...}: the result keeps the value's own type.
    if (first == 0 && close == text.size() - 1) {
        const std::string inner = trim(text.substr(2, close - 2));
        // A bare name skips the evaluator, so the value comes back untouched, a list or an object
        // included, and a float such as 2.0 stays a float.
        if (auto it = params.find(inner); it != params.end()) {
            *value_origin = &it->second.second;
            return it->second.first;
        }
        json v;
        if (!Evaluator(inner, params).run(v, error)) return json();
        return v;
    }
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto open = text.find("${", i);
        if (open == std::string::npos) {
            out += text.substr(i);
            break;
        }
        // The text between expressions is copied as it is: with n = 3, "w-${n * 2}px" comes to
        // "w-6px".
        out += text.substr(i, open - i);
        const auto end = text.find('}', open);
        if (end == std::string::npos) {
            error = "\"${\" without a closing \"}\"";
            return json();
        }
        json v;
        // The trimmed temporary lives until this full expression ends, which is long enough for
        // the reference the evaluator holds.
        if (!Evaluator(trim(text.substr(open + 2, end - open - 2)), params).run(v, error)) return json();
        if (v.is_string()) out += v.get<std::string>();
        else if (v.is_number()) out += number_text(v.get<double>());
        else {
            error = "only a number or a text can be written into a text, not " + v.dump();
            return json();
        }
        i = end + 1;
        // Stops early so that a huge text is not built up to its end; the check after the loop
        // makes the refusal, also for a last stretch added above.
        if (out.size() > kMaxSubstitutedText) break;
    }
    // Parameters written into parameters, part in part, would otherwise grow without end.
    if (out.size() > kMaxSubstitutedText) {
        error = "a text with parameters in it comes to more than " + std::to_string(kMaxSubstitutedText) +
                " characters";
        return json();
    }
    return out;
}

}  // namespace bankshot::engine::content
