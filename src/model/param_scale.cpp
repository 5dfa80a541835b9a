/*
 * Turns a slider position into the text shown for it, and typed text back into a position. Both
 * directions pass through clampPosition, text() on the way in and position() on the way out, so no
 * position outside 0 … 1 is used or returned. For the numeric kinds the two switches hold inverse
 * formulas, which have to change together. The scale itself is only read, so calls share no
 * changing state.
 */
#include "model/param_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/rounding.h"

namespace tessaron {

namespace {

// std::clamp would pass NaN through, and turning NaN into an integer in wholeText is undefined, so
// it becomes 0 first.
double clampPosition(double t) {
    if (std::isnan(t)) return 0;
    return std::clamp(t, 0.0, 1.0);
}

// Whole numbers here come from positions within 0 … 1 and finite scale bounds, so they always fit.
std::string wholeText(double v) { return std::to_string(static_cast<long long>(v)); }

void removeAll(std::string& s, std::string_view what) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
}

// The search resumes after the inserted text, so a replacement that contains the searched text
// cannot loop forever.
void replaceAll(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

// A number in the C locale's notation filling the whole text (optional sign, digits, point, exponent).
std::optional<double> wholeNumber(std::string_view s) {
    // from_chars takes no leading plus, so it is cut off here; "+-5" is refused because the rest
    // would otherwise read as −5.
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
    // from_chars also reads "inf" and "nan"; both are refused below as not finite.
    double v = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

int ParamScale::optionIndex(int n, double t) {
    if (n <= 1) return 0;
    return clampToInt(roundHalfAway((n - 1) * t), 0, n - 1);
}

std::string ParamScale::text(double t) const {
    t = clampPosition(t);
    switch (kind) {
        case Kind::count:
            // Rounding down gives each count an equal stretch of the slider, with hi reached only
            // at position 1: for bounds 1 … 5, position 0.99 gives 4.96 and shows 4.
            return wholeText(std::floor(lo + (hi - lo) * t));
        case Kind::pixels:
            return wholeText(roundHalfAway(lo + (hi - lo) * t)) + " px";
        case Kind::degrees:
            return wholeText(roundHalfAway(hi * t)) + "\u00B0";
        case Kind::options:
            if (choices.empty()) return {};
            return choices[static_cast<std::size_t>(optionIndex(static_cast<int>(choices.size()), t))];
        case Kind::percent:
            return wholeText(roundHalfAway(100 * t)) + "%";
        case Kind::bipolar: {
            double v = roundHalfAway((t - 0.5) * 200);
            return v >= 1 ? "+" + wholeText(v) : wholeText(v);
        }
    }
    return {};
}

std::optional<double> ParamScale::position(std::string_view typed) const {
    std::string s(typed);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    removeAll(s, "px");
    removeAll(s, "%");
    removeAll(s, "\u00B0");
    replaceAll(s, "\u2212", "-");
    std::string_view rest(s);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    std::optional<double> x = wholeNumber(rest);
    if (!x) return std::nullopt;
    double p = 0;
    switch (kind) {
        case Kind::count:
            // The small extra keeps the floor in text() from landing one short after the division:
            // 3 on a scale of 1 … 5 gives 2.0001 / 4 = 0.500025, which reads back as 3.0001 and
            // shows 3.
            p = (roundHalfAway(*x) - lo + 0.0001) / (hi - lo);
            break;
        case Kind::pixels:
            p = (*x - lo) / (hi - lo);
            break;
        case Kind::degrees:
            p = *x / hi;
            break;
        case Kind::options:
            return std::nullopt;
        case Kind::percent:
            p = *x / 100;
            break;
        case Kind::bipolar:
            p = *x / 200 + 0.5;
            break;
    }
    // Numbers beyond the scale stop at its ends: "150%" gives 1.5 and becomes 1.
    return clampPosition(p);
}

}  // namespace tessaron
