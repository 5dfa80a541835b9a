// Key glyph pictures: the 12 × 12 dot pictures that hardware-style keys and the mini player's device
// carry in place of symbols, the frames a key shows off and on, the short turn-on animations, and the
// looping pictures of each effect kind and background source. Built once on first use and handed out
// by reference. Plain data with no UI; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "model/effect_kind.h"
#include "model/source_settings.h"
#include "model/view_choices.h"

namespace tessaron {

// Twelve rows from the top; column x (0 at the left) is bit 11 − x; bits 12 to 15 are clear.
using GlyphPicture = std::array<std::uint16_t, 12>;
using GlyphLoop = std::vector<GlyphPicture>;  // frames in order, repeated by the view

struct KeyGlyph {
    enum class Kind {
        view,
        play,
        loop,
        freeze,
        blackout,
        bypass,
        record,
        export_,
        full,
        previous,
        next,
        listen
    };

    Kind kind = Kind::play;
    MiniLayout layout = MiniLayout::portrait;  // for `view` only

    static KeyGlyph view(MiniLayout layout) { return {Kind::view, layout}; }
    // The plain glyphs: every kind but `view`.
    static constexpr std::array<Kind, 11> plainKinds{
        Kind::play,    Kind::loop, Kind::freeze,   Kind::blackout, Kind::bypass, Kind::record,
        Kind::export_, Kind::full, Kind::previous, Kind::next,     Kind::listen};

    // The still picture; play, loop, freeze, blackout and bypass differ when on.
    GlyphPicture picture(bool on) const;
    // The frames to show: off, the picture; on, the animation of loop, bypass, record and export, else
    // the on picture. Shared, never copied.
    const GlyphLoop& frames(bool on) const;

    static const GlyphLoop& recordFrames();      // a dot swelling to the record picture and back (4)
    static const GlyphLoop& exportFrames();      // the cassette's reels turning (8)
    static const GlyphLoop& bypassFrames();      // a run of dots over the bypass arc (20)
    static const GlyphLoop& loopFrames();        // a run chasing round the loop (22)
    static const GlyphLoop& freezeOnFrames();    // the freeze key turning on, once (3)
    static const GlyphLoop& blackoutOnFrames();  // the blackout key turning on, once (4)

    friend bool operator==(const KeyGlyph& a, const KeyGlyph& b) {
        return a.kind == b.kind && (a.kind != Kind::view || a.layout == b.layout);
    }
};

// The glyph on the mini player's programmable key: none for `none` (no key) and for the four scene keys,
// which show their digit instead.
std::optional<KeyGlyph> keyGlyph(MiniKey key);

// The loops of the effect cards (8 frames each) and of the background sources (space 6, others 8).
const std::map<EffectKind, GlyphLoop>& effectLoops();
const std::map<SourceKind, GlyphLoop>& sourceLoops();

}  // namespace tessaron
