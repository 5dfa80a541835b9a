// Private to the profile sources: a terse way of writing parts, one call per field that differs from a
// new part's default.
#pragma once

#include <string>
#include <utility>

#include "controllers/controller_profile.h"

namespace tessaron::profilebuild {

using Case = ControllerPart::Kind::Case;
using Legend = ControllerPart::Legend;
using Job = ControllerJob;
using JobKind = ControllerJob::Kind;

// Builds ControllerPart values through chained calls. A function such as pad starts a Part from a
// kind and a frame, setters store into the part it holds and return the same builder, and the
// implicit conversion hands out a copy where a ControllerPart is expected. The order of the
// setters does not matter, and a repeated one overwrites the earlier value.
constexpr RGB rgb(double r, double g, double b) { return {r / 255.0, g / 255.0, b / 255.0}; }

class Part {
public:
    Part(ControllerPart::Kind kind, double x, double y, double w, double h) : m_part(kind, {x, y, w, h}) {}

    Part& label(std::string text) { return set(m_part.label, std::move(text)); }
    // The cast keeps the low eight bits only, so the caller must pass a valid MIDI number.
    Part& note(int n) { return set(m_part.key, MIDIControlKey::note(static_cast<std::uint8_t>(n))); }
    Part& cc(int n) { return set(m_part.key, MIDIControlKey::cc(static_cast<std::uint8_t>(n))); }
    // An empty optional is accepted and leaves the part without a role.
    Part& role(std::optional<Job> job) { return set(m_part.role, job); }
    Part& wordsAbove() { return set(m_part.wordsAbove, true); }
    Part& fill(RGB c) { return set(m_part.fill, c); }
    Part& ink(RGB c) { return set(m_part.ink, c); }
    Part& legend(Legend l) { return set(m_part.legend, l); }
    Part& lower(RGB c, std::string text) {
        m_part.lower = c;
        return set(m_part.lowerLabel, std::move(text));
    }
    Part& corner(double r) { return set(m_part.corner, r); }
    Part& engraved() { return set(m_part.engraved, true); }
    Part& names(MIDIControlKey key) { return set(m_part.names, key); }
    Part& milled() { return set(m_part.milled, true); }

    // Implicit, so that a built part is written where a part is expected.
    operator ControllerPart() const { return m_part; }

private:
    // Returns a reference to the builder, so a chain begun on a temporary must be used within the
    // same expression; to add fields conditionally, keep the builder in a named variable.
    template <class Field, class Value>
    Part& set(Field& field, Value&& value) {
        field = std::forward<Value>(value);
        return *this;
    }
    ControllerPart m_part;
};

inline Part panel(double x, double y, double w, double h) { return {Case::panel, x, y, w, h}; }
inline Part pad(double x, double y, double w, double h) { return {Case::pad, x, y, w, h}; }
inline Part button(double x, double y, double w, double h) { return {Case::button, x, y, w, h}; }
inline Part knob(double x, double y, double w, double h) { return {Case::knob, x, y, w, h}; }
inline Part fader(double x, double y, double w, double h) { return {Case::fader, x, y, w, h}; }

}  // namespace tessaron::profilebuild
