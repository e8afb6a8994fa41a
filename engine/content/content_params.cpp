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

bool is_identifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

std::string trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

json number(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e9) return json(static_cast<long long>(d));
    return json(d);
}

std::string number_text(double d) {
    char buf[32];
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", d);
    else std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

// Arithmetic over numbers and parameters: + - * /, unary minus, brackets,
// min(a, b), max(a, b), and a component of a vector as p.x, p.y or p[i].
class Arithmetic {
public:
    Arithmetic(const std::string& text, const Params& params) : s_(text), params_(params) {}

    bool run(double& out, std::string& error) {
        if (s_.size() > kMaxLength) {
            error = "an expression is longer than " + std::to_string(kMaxLength) + " characters";
            return false;
        }
        out = expr();
        ws();
        if (error_.empty() && i_ != s_.size()) error_ = "unexpected " + in_quotes(s_.substr(i_));
        // Infinity and NaN are no value content can hold: said as what they are.
        if (error_.empty() && std::isnan(out)) error_ = "the expression comes to no number (NaN)";
        else if (error_.empty() && std::isinf(out)) error_ = "the expression comes to infinity";
        error = error_;
        return error_.empty();
    }

private:
    void ws() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool eat(char c) {
        ws();
        if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
        return false;
    }
    double fail(const std::string& message) {
        if (error_.empty()) error_ = message;
        i_ = s_.size();
        return 0.0;
    }

    double expr() {
        double v = term();
        while (error_.empty()) {
            if (eat('+')) v += term();
            else if (eat('-')) v -= term();
            else break;
        }
        return v;
    }
    double term() {
        double v = unary();
        while (error_.empty()) {
            if (eat('*')) {
                v *= unary();
            } else if (eat('/')) {
                const double d = unary();
                if (d == 0.0) return fail("division by zero");
                v /= d;
            } else {
                break;
            }
        }
        return v;
    }
    double unary() {
        // Brackets and signs nest by recursion: a bound keeps a runaway text from the stack's end.
        if (++depth_ > kMaxNesting) return fail("an expression nests too deep");
        const double v = eat('-') ? -unary() : primary();
        --depth_;
        return v;
    }
    double primary() {
        ws();
        if (i_ >= s_.size()) return fail("an expression ends too early");
        if (eat('(')) {
            const double v = expr();
            if (!eat(')')) return fail("expected \")\"");
            return v;
        }
        const char c = s_[i_];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return number_literal();
        std::string name;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) name += s_[i_++];
        if (name.empty()) return fail("unexpected " + in_quotes(s_.substr(i_)));
        if ((name == "min" || name == "max") && eat('(')) {
            const double a = expr();
            if (!eat(',')) return fail("expected \",\" in " + name + "()");
            const double b = expr();
            if (!eat(')')) return fail("expected \")\"");
            return name == "min" ? std::min(a, b) : std::max(a, b);
        }
        auto it = params_.find(name);
        if (it == params_.end()) return fail("unknown parameter " + in_quotes(name));
        const json* v = &it->second.first;
        int index = -1;
        if (eat('.')) {
            ws();
            const char axis = i_ < s_.size() ? s_[i_++] : '?';
            index = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -2;
            if (index < 0) return fail("expected .x, .y or .z after " + name);
        } else if (eat('[')) {
            ws();
            // Read as text first: an index of any length is told as written, never wrapped.
            const std::size_t from = i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            const std::string digits = s_.substr(from, i_ - from);
            if (digits.empty()) return fail("expected an index in [] after " + name);
            if (!eat(']')) return fail("expected \"]\"");
            const std::size_t size = v->is_array() ? v->size() : 0;
            if (digits.size() > 9 || std::stoul(digits) >= size)
                return fail("parameter " + name + " has no element " + digits);
            index = int(std::stoul(digits));
        }
        if (index >= 0) {
            if (!v->is_array() || std::size_t(index) >= v->size())
                return fail("parameter " + name + " has no element " + std::to_string(index));
            v = &(*v)[std::size_t(index)];
        }
        if (!v->is_number()) return fail("parameter " + name + " is not a number here");
        return v->get<double>();
    }

    // Digits, a point and digits, an exponent: read where they stand, so that
    // each number costs its own length and not the rest of the text's.
    double number_literal() {
        const std::size_t from = i_;
        auto digits = [&] {
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        };
        digits();
        if (i_ < s_.size() && s_[i_] == '.') ++i_, digits();
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            const std::size_t mark = i_++;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            const std::size_t exponent = i_;
            digits();
            if (i_ == exponent) i_ = mark;  // "2e" is 2 followed by a name
        }
        const std::string token = s_.substr(from, i_ - from);
        if (token == ".") return fail("bad number \".\"");
        const double v = std::strtod(token.c_str(), nullptr);
        if (!std::isfinite(v)) return fail("the number " + token + " is too large");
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

json substitute(const std::string& text, const Params& params, const Origin** value_origin, std::string& error) {
    *value_origin = nullptr;
    const auto first = text.find("${");
    const auto close = text.find('}', first);
    // The whole string is one ${...}: the result keeps the value's own type.
    if (first == 0 && close == text.size() - 1) {
        const std::string inner = trim(text.substr(2, close - 2));
        // text(x): the value written as text, for a label that shows a number.
        if (inner.rfind("text(", 0) == 0 && inner.back() == ')') {
            const json t = substitute("_${" + inner.substr(5, inner.size() - 6) + "}", params, value_origin, error);
            *value_origin = nullptr;
            return t.is_string() ? json(t.get<std::string>().substr(1)) : t;
        }
        if (is_identifier(inner)) {
            auto it = params.find(inner);
            if (it == params.end()) {
                error = "unknown parameter " + in_quotes(inner);
                return json();
            }
            *value_origin = &it->second.second;
            return it->second.first;
        }
        double d = 0;
        if (!Arithmetic(inner, params).run(d, error)) return json();
        return number(d);
    }
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto open = text.find("${", i);
        if (open == std::string::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, open - i);
        const auto end = text.find('}', open);
        if (end == std::string::npos) {
            error = "\"${\" without a closing \"}\"";
            return json();
        }
        const std::string inner = trim(text.substr(open + 2, end - open - 2));
        auto it = is_identifier(inner) ? params.find(inner) : params.end();
        if (it != params.end() && it->second.first.is_string()) {
            out += it->second.first.get<std::string>();
        } else {
            double d = 0;
            if (!Arithmetic(inner, params).run(d, error)) return json();
            out += number_text(d);
        }
        i = end + 1;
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
