// Views that draw pictures of round dots and step through their frames: `EffectGlyph` (one frame of a
// 12 × 12 picture, through which every other 12 × 12 view draws), `PlayPauseGlyph` (the play triangle
// morphing into the pause bars), `LiveGlyph` (a background source's loop, stepping with the music while
// the source is on), `KeyGlyphView` (a key's glyph with its dim underlay, music loops and turn-on
// sequences) and `DotIconView` (a 7 × 7 icon played in a loop or once). Music-driven views read the
// kit's music hook through a `MusicTimeline`, which asks at most once per interval. Main thread.
#pragma once

#include <imgui.h>

#include <array>
#include <optional>
#include <span>

#include "kit/theme.h"
#include "kit/values/dot_icon.h"
#include "kit/values/key_glyph.h"
#include "model/effect_kind.h"
#include "model/source_settings.h"
#include "stage/live_engine.h"

namespace tessaron {

class KitContext;
class Painter;

// The frame a music-driven view shows of `count`: floor(beats × beatRate) while the music plays,
// floor(clock × 4) otherwise, taken modulo `count` (negative numbers wrap to the end). A value that is
// not finite, or an empty loop, gives 0.
int musicFrameIndex(const LiveEngine::Frame& music, double beatRate, std::size_t count);

// The animation timeline of a music-driven view: the kit's music frame, asked again only once
// `interval` seconds (host clock) have passed since the last ask; in between the last answer stands.
// A view keeps one in its state and consults it only in its animated variant.
class MusicTimeline {
public:
    // Asks the hook again when `interval` seconds have passed (or on the first call); true when it did.
    bool refresh(KitContext& kit, double interval);
    // The last answer (an empty frame before the first).
    const LiveEngine::Frame& frame() const { return m_frame; }
    // musicFrameIndex() of the frame after refresh(kit, 1/30): at most 30 new frames a second.
    int index(KitContext& kit, double beatRate, std::size_t count);

private:
    bool m_asked = false;
    double m_at = 0;  // host seconds of the last ask
    LiveEngine::Frame m_frame = LiveEngine::Frame::empty();
};

// A small picture of an effect's glyph for menus: a white mask (alpha carries the dots) that the menu
// tints with its text colour. Made once per effect kind and never dropped.
class MenuImage {
public:
    static constexpr int kSize = 32;  // pixels each way: 16 points at 2 pixels a point

    explicit MenuImage(const std::array<std::uint8_t, kSize * kSize>& alpha) : m_alpha(alpha) {}

    // Coverage of pixel (x, y), top row first: 0 clear … 255 opaque.
    std::uint8_t alpha(int x, int y) const { return m_alpha[static_cast<std::size_t>(y) * kSize + x]; }
    // Shows it as an ImGui image `points` square, tinted with the current text colour. The GL texture
    // is made on first use, in the window's GL context. Inside an ImGui frame.
    void show(float points = 16) const;
    // Draws it into `list`, `points` square from `topLeft`, tinted `tint`, without taking a place in the
    // layout (beside a menu item's text). Inside an ImGui frame.
    void draw(ImDrawList& list, ImVec2 topLeft, float points, ImU32 tint) const;

private:
    // The GL texture, made on first use.
    ImTextureID texture() const;

    std::array<std::uint8_t, kSize * kSize> m_alpha;
    mutable unsigned m_texture = 0;
};

struct EffectGlyph {
    std::span<const GlyphPicture> frames = {};  // the loop; may be empty
    long long frame = 0;                        // index into the loop, taken modulo its length
    RGB colour = {};                            // of the lit dots
    double opacity = 1;

    // The kind's loop of effect pictures; an empty loop when there is none.
    static const GlyphLoop& loop(EffectKind kind);
    // The kind's menu picture, made with Cairo on first use and cached; null when it could not be made
    // (tried again next time).
    static const MenuImage* menuImage(EffectKind kind);
    // Frame `index` of `frames`, wrapping both ways; an empty picture for an empty loop.
    static GlyphPicture pictureAt(std::span<const GlyphPicture> frames, long long index);
    // Draws `picture` as round dots on a 12 × 12 grid `width` points wide from `topLeft`: pitch
    // width / 12, dot radius 0.36 × pitch. Bits 12 to 15 of a row are not drawn.
    static void drawPicture(Painter& painter, const GlyphPicture& picture, ImVec2 topLeft, float width,
                            const RGB& colour, double opacity = 1);

    void draw(Painter& painter, ImVec2 topLeft, float width) const;
    // Draws it as an ImGui item at the cursor, `size` points square.
    void show(float size) const;
};

struct PlayPauseGlyph {
    double progress = 0;  // 0 the play triangle … 1 the pause bars; owners animate it for the morph
    RGB colour = {};

    static const GlyphPicture& play();
    static const GlyphPicture& pause();
    // Play morphed into pause at `t` (0…1): each row's dots slide sideways to their pause columns.
    static GlyphPicture morph(double t);
    // The five morph frames at t = 0, ¼, ½, ¾ and 1, made once.
    static const std::array<GlyphPicture, 5>& frames();
    // The morph frame shown for `progress`: round(clamp(progress, 0, 1) × 4); NaN gives 0.
    static int frameFor(double progress);

    void draw(Painter& painter, ImVec2 topLeft, float width) const;
    void show(float size) const;
};

struct LiveGlyph {
    std::span<const GlyphPicture> frames;  // the source's loop
    bool on = false;                       // the source is live

    // The loop of `source` (an empty one when it has none).
    LiveGlyph(SourceKind source, bool isOn);
    LiveGlyph(std::span<const GlyphPicture> loop, bool isOn) : frames(loop), on(isOn) {}

    // Steps with the music (two frames a beat) in the theme's ink while on; frame 0 under Reduce
    // Motion; off, frame 0 in ink moved 66 % towards bg. `id` keys its timeline.
    void draw(Painter& painter, ImVec2 topLeft, float width, ImGuiID id) const;
    void show(const char* id, float size) const;
};

struct KeyGlyphView {
    KeyGlyph glyph;
    bool on = false;
    RGB colour = {};
    std::optional<RGB> dimColour = std::nullopt;  // of the underlay; the theme's dimInk when absent

    // Frames a beat of a looping glyph: 4, the record glyph 2.
    double beatRate() const { return glyph.kind == KeyGlyph::Kind::record ? 2 : 4; }

    // Loops with the music, plays a turn-on sequence once (from its first frame each time that variant
    // comes on screen) or shows the still picture, over the dim underlay where the glyph has one.
    void draw(Painter& painter, ImVec2 topLeft, float width, ImGuiID id) const;
    void show(const char* id, float size) const;
};

struct DotIconView {
    static constexpr float kSize = 16;  // points square

    const DotIcon* icon = nullptr;  // null draws nothing
    RGB colour = {};
    bool playing = false;  // loop the frames while true, 0.17 s each
    int once = 0;          // a counter: each change (and a value ≥ 1 on appearing) plays the frames once

    // Draws one frame of the 7 × 7 icon, kSize points square from `topLeft`.
    static void drawFrame(Painter& painter, const DotIcon::Frame& frame, ImVec2 topLeft, float width,
                          const RGB& colour);
    void draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const;
    void show(const char* id) const;
};

}  // namespace tessaron
