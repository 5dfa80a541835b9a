// One part of a drawn controller: a pad, key, button, knob, fader, screen or printed panel, with its
// frame on the face, its printing and colours, the MIDI key it sends and the job it performs by default.
// Lengths are millimetres of the real device, from the face's top-left corner (x to the right, y towards
// the player).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controllers/controller_job.h"
#include "controllers/midi_control_key.h"
#include "kit/theme.h"

namespace tessaron {

struct ControllerPart {
    // What the part is. A piano key is black or white; knobs and faders are the continuous parts.
    struct Kind {
        enum class Case : std::uint8_t {
            key,
            pad,
            round,
            button,
            knob,
            joystick,
            screen,
            grille,
            panel,
            fader
        };
        Case is = Case::pad;
        bool black = false;  // for a key only

        constexpr Kind(Case c) : is(c) {}  // implicit: a case without a flag is its kind
        static constexpr Kind key(bool isBlack) {
            Kind k(Case::key);
            k.black = isBlack;
            return k;
        }
        bool continuous() const { return is == Case::knob || is == Case::fader; }
        friend bool operator==(const Kind&, const Kind&) = default;
    };

    // Where and how the label is set.
    enum class Legend : std::uint8_t { centre, top, corner, leading, dot, mark, wordmark, logo };

    // A rectangle on the face, in millimetres.
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    // A part of this kind at this frame, every other field at its default.
    ControllerPart(Kind partKind, Frame partFrame) : kind(partKind), frame(partFrame) {}

    Kind kind;
    Frame frame;
    std::optional<std::string> label;   // printed on (or beside) the part
    std::optional<MIDIControlKey> key;  // what it sends; none: nothing Tessaron listens to
    std::optional<ControllerJob> role;  // its job in Live mode by default
    bool wordsAbove = false;            // the label is printed above the part
    std::optional<RGB> fill;            // its own colour instead of the finish's
    std::optional<RGB> ink;             // colour of its label
    Legend legend = Legend::centre;
    std::optional<RGB> lower;               // colour of the lower half of a key with a second function
    std::optional<std::string> lowerLabel;  // that second function's text
    std::optional<double> corner;           // corner radius instead of the form's
    std::optional<double> pitch;
    bool engraved = false;  // the label is cut into the surface
    bool crown = false;
    std::optional<MIDIControlKey> names;  // a caption of the part with this key: follows its job
    bool milled = false;                  // a milled key (the own controller's three keys)

    friend bool operator==(const ControllerPart&, const ControllerPart&) = default;
};

}  // namespace tessaron
