// Panel keys and chips: the hold key's presses, holds and clicks against a fake clock, the chip's look
// and taps, the glyph button's colours, the tray's choices and lamp, the lamp's layers as it fades, and
// the pulse dot's colours in pixels.
#include "kit/panel_keys.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "kit/values/dot_icon.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using testkit::KitHarness;
using Pattern = Haptics::Pattern;

// Dear ImGui's own value for a missing mouse position, so nothing is hovered while the pointer is
// here.
const ImVec2 kAway{-FLT_MAX, -FLT_MAX};

// Frames enough for the tap and ui springs to settle.
void settle(KitHarness& h, const std::function<void()>& draw, const Theme& theme = Theme::dusk()) {
    // A test that draws in another theme must pass it here as well as to marksOf, or its colours
    // would settle towards dusk's values.
    for (int i = 0; i < 60; ++i) h.frame(draw, KitHarness::kFrame, theme);
}

// The marks of one more frame.
std::vector<Mark> marksOf(KitHarness& h, const std::function<void()>& draw,
                          const Theme& theme = Theme::dusk()) {
    std::vector<Mark> marks;
    // The kit is handed the address of a local vector, so the recording is set back to null before
    // returning; later frames would otherwise write through a dangling pointer.
    h.kit().setRecording(&marks);
    // This is a real frame that moves the clock on by kFrame, so reading the marks also advances
    // any animation under way.
    h.frame(draw, KitHarness::kFrame, theme);
    h.kit().setRecording(nullptr);
    return marks;
}

// Keeps the order of drawing, which lets the tray tests use a text's index as the index of its
// key.
std::vector<Mark> textMarks(const std::vector<Mark>& marks) {
    std::vector<Mark> out;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text) out.push_back(m);
    return out;
}

// [SECTION] HoldKey

// A key at (20, 20) whose owner keeps what `set` asks for (unless `obeys` is false), noting each call
// with the taps given by then.
struct HoldRig {
    KitHarness h;
    bool on = false;
    // When false, the calls are still noted but `on` stays as it was, which separates what the key
    // shows by itself from what its owner tells it.
    bool obeys = true;
    std::vector<bool> sets;
    std::vector<std::size_t> tapsAtSet;
    ImGuiID id = 0;

    void draw() {
        ImGui::SetCursorScreenPos({20, 20});
        // Taken at the same level of the ID stack as show(), so that look(id) finds this key's
        // state. It is 0 until the first frame, so draw once before looking.
        id = ImGui::GetID("hold");
        HoldKey{.title = "Hold",
                .isOn = on,
                .help = "Hold to play",
                .set =
                    [this](bool value) {
                        sets.push_back(value);
                        // Counts the taps at the moment of the call: a tap given before the call
                        // is included, one given after it is not.
                        tapsAtSet.push_back(h.haptics.performed.size());
                        if (obeys) on = value;
                    }}
            .show("hold");
    }
    void frame(double seconds = KitHarness::kFrame) {
        h.frame([this] { draw(); }, seconds);
    }
    void press() {
        // One frame hovers with the button up before the next presses, so the key sees the button
        // go down while the pointer is already on it.
        h.pointer({30, 28});
        frame();
        h.pointer({30, 28}, true);
        frame();
    }
    // Keeps the press for `seconds` in all (the press's frame included), then lets go.
    void releaseAfter(double seconds) {
        // The button goes up before the clock moves, so the key sees the whole wait and the
        // release in one long frame. The pointer is put back on the key, even if it was dragged
        // off before.
        h.pointer({30, 28}, false);
        frame(seconds);
    }
};

// An off key is set on at the press. A release before 0.3 s leaves it on, while one at 0.3 s or
// later sets it off again. A key that was already on makes no call at the press and is set off at
// the release, however long it was held.
TEST(HoldKey, ClicksLatchAndHoldsAreMomentary) {
    const struct {
        const char* name;
        bool on;
        double held;
        // Both lists run from the start of the case, so atRelease repeats the calls of atPress:
        // the 1 s hold has {true} after the press and {true, false} after the release.
        std::vector<bool> atPress, atRelease;
    } cases[] = {
        {"off, click", false, 0.1, {true}, {true}},
        {"off, hold of 1 s", false, 1, {true}, {true, false}},
        {"off, hold of exactly 0.3 s", false, 0.3, {true}, {true, false}},
        {"off, click just under 0.3 s", false, 0.29, {true}, {true}},
        {"on, hold of 2 s", true, 2, {}, {false}},
        {"on, click", true, 0.1, {}, {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HoldRig rig;
        rig.on = c.on;
        rig.frame();
        rig.press();
        EXPECT_EQ(rig.sets, c.atPress);
        EXPECT_EQ(rig.h.haptics.performed.size(), c.atPress.size());
        // The press keeps going when the pointer leaves the key.
        rig.h.pointer({200, 150}, true);
        // A frame of no length, so leaving the key adds nothing to the time held and the 0.29 s
        // and 0.3 s cases stay on their own sides of the limit.
        rig.frame(0.0);
        rig.releaseAfter(c.held);
        EXPECT_EQ(rig.sets, c.atRelease);
        // One generic tap with each call, given before it.
        EXPECT_EQ(rig.h.haptics.performed, std::vector<Pattern>(c.atRelease.size(), Pattern::generic));
        // With the tap first, the first call sees 1 tap and the second sees 2; a tap given after
        // its call would make these 0 and 1.
        for (std::size_t i = 0; i < rig.tapsAtSet.size(); ++i) EXPECT_EQ(rig.tapsAtSet[i], i + 1);
    }
}

TEST(HoldKey, AClickedKeyStaysDownUntilClickedAgain) {
    HoldRig rig;
    rig.frame();
    rig.press();
    rig.releaseAfter(0.1);
    // The pointer still rests on the key here, so this also shows that a latched key stays down
    // while hovered.
    settle(rig.h, [&] { rig.draw(); });
    EXPECT_TRUE(rig.on);
    EXPECT_TRUE(HoldKey::look(rig.id).down);
    EXPECT_NEAR(HoldKey::look(rig.id).offset, 1, 1e-3);

    rig.press();
    EXPECT_EQ(rig.sets, (std::vector<bool>{true}));  // nothing at the press
    rig.releaseAfter(0.1);
    EXPECT_EQ(rig.sets, (std::vector<bool>{true, false}));
    // Moved off before settling, since a hovered key that is up counts as lifted and not as at
    // rest.
    rig.h.pointer(kAway);
    settle(rig.h, [&] { rig.draw(); });
    EXPECT_FALSE(HoldKey::look(rig.id).down);
    EXPECT_NEAR(HoldKey::look(rig.id).offset, 0, 1e-3);
}

TEST(HoldKey, ShowsDownFromThePressBeforeTheOwnerTurnsItOn) {
    HoldRig rig;
    // `isOn` now stays false throughout, so a key that shows down can owe it only to the press.
    rig.obeys = false;
    rig.frame();
    rig.h.pointer({30, 28});
    rig.frame();
    EXPECT_TRUE(HoldKey::look(rig.id).lifted);  // hovered
    EXPECT_FALSE(HoldKey::look(rig.id).down);
    rig.h.pointer({30, 28}, true);
    rig.frame();
    // Read straight after the frame of the press, without settling: `down` and `lifted` switch at
    // once, while the offset is still travelling.
    const HoldKey::Look pressed = HoldKey::look(rig.id);
    EXPECT_TRUE(pressed.down);
    EXPECT_FALSE(pressed.lifted);
    EXPECT_GT(pressed.offset, -0.5);  // on its way down on the tap spring
    EXPECT_FALSE(rig.on);
    rig.h.pointer(kAway);
}

TEST(HoldKey, AccessibilityToggles) {
    bool on = false;
    std::vector<bool> sets;
    KitHarness h;
    const auto key = [&] {
        // Builds a new key on each call, so label, value and action go by `on` as it is then. The
        // owner here only notes the calls, which is why the test changes `on` by hand.
        return HoldKey{.title = "Strobe", .isOn = on, .set = [&](bool v) { sets.push_back(v); }};
    };
    EXPECT_EQ(key().accessibilityLabel(), "Strobe");
    EXPECT_EQ(key().accessibilityValue(), "Off");
    // The action asks for the opposite of `isOn`: true while off and, further down, false while
    // on. It does so with no frame drawn and without a tap.
    key().accessibilityAction();
    on = true;
    EXPECT_EQ(key().accessibilityValue(), "On");
    key().accessibilityAction();
    EXPECT_EQ(sets, (std::vector<bool>{true, false}));
    EXPECT_TRUE(h.haptics.performed.empty());
}

// [SECTION] ToggleChip

TEST(ToggleChip, SinksAsDownSaysElseAsItsStateAndTapsBeforeItsAction) {
    KitHarness h;
    const Theme& theme = Theme::dusk();
    // Holds false, which is not the same as empty: false keeps the chip up although isOn is true,
    // while an empty value lets isOn decide.
    std::optional<bool> down = false;
    ImGuiID id = 0;
    std::vector<std::size_t> tapsAtAction;
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({20, 20});
        id = ImGui::GetID("chip");
        ToggleChip{.title = "Loop",
                   .isOn = true,
                   .down = down,
                   .action = [&] { tapsAtAction.push_back(h.haptics.performed.size()); }}
            .show("chip");
    };
    h.pointer(kAway);
    settle(h, draw);
    // Raised, with a lit legend.
    EXPECT_EQ(KeyStyle::look(id).offset, 0);
    // Compared exactly, because the chip has been up since its first frame; after the change below
    // the values arrive on a spring and are allowed 1e-3.
    EXPECT_EQ(KeyStyle::look(id).fills.raised, 1);
    const auto texts = textMarks(marksOf(h, draw));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Loop");
    // The legend is in full ink because isOn is true, even though the chip itself is up.
    EXPECT_EQ(texts[0].colour, theme.ink);

    // With `down` empty the chip falls back on isOn, which is true, so it sinks from 0 to 1.
    down.reset();
    settle(h, draw);
    EXPECT_NEAR(KeyStyle::look(id).offset, 1, 1e-3);
    EXPECT_NEAR(KeyStyle::look(id).fills.pressed, 1, 1e-3);

    h.pointer({30, 28});
    h.frame(draw);
    h.pointer({30, 28}, true);
    h.frame(draw);
    h.pointer({30, 28}, false);
    h.frame(draw);
    EXPECT_EQ(h.haptics.performed, std::vector<Pattern>{Pattern::generic});
    // The count noted inside the action is already 1, so the tap came first; the other order would
    // note 0.
    EXPECT_EQ(tapsAtAction, std::vector<std::size_t>{1});
    h.pointer(kAway);
}

TEST(ToggleChip, PadsTextButNotGlyphs) {
    const KeyStyle text = ToggleChip{.title = "Mute"}.style();
    EXPECT_EQ(text.padding.top, 5);
    EXPECT_EQ(text.padding.leading, 10);
    EXPECT_EQ(text.padding.bottom, 5);
    EXPECT_EQ(text.padding.trailing, 10);
    // The title is still given, so it is the glyph that takes the padding away.
    const KeyStyle glyph = ToggleChip{.title = "Freeze", .glyph = KeyGlyph{KeyGlyph::Kind::freeze}}.style();
    EXPECT_EQ(glyph.padding.top + glyph.padding.leading + glyph.padding.bottom + glyph.padding.trailing, 0);
    EXPECT_FALSE(glyph.sunk);
    EXPECT_TRUE((ToggleChip{.isOn = true}.style().sunk));
    // `down` wins over isOn in both directions. The outer parentheses are needed because the
    // preprocessor would split the macro's argument at a comma inside braces.
    EXPECT_FALSE((ToggleChip{.isOn = true, .down = false}.style().sunk));
    EXPECT_TRUE((ToggleChip{.isOn = false, .down = true}.style().sunk));
}

// [SECTION] GlyphButton

TEST(GlyphButton, HoverWinsOverDimAndClicksGiveNoTap) {
    const Theme& theme = Theme::graphite();
    // Hover gives full ink whether or not the button is dim. Otherwise the ink moves towards the
    // background, by 0.66 when dim and by 0.1 when not.
    const struct {
        bool dim, hovered;
        RGB colour;
    } cases[] = {
        {true, true, theme.ink},
        {true, false, theme.ink.movedTowards(theme.bg, 0.66)},
        {false, false, theme.ink.movedTowards(theme.bg, 0.1)},
        {false, true, theme.ink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dim " << c.dim << " hovered " << c.hovered);
        // Checks the colour rule by itself first; the frames below check that the drawn glyph
        // comes to rest on the same colour.
        EXPECT_EQ(GlyphButton::colour(theme, c.hovered, c.dim), c.colour);
        KitHarness h;
        int clicks = 0;
        const auto draw = [&] {
            ImGui::SetCursorScreenPos({20, 20});
            GlyphButton{.glyph = "+", .help = "Add", .dim = c.dim, .action = [&] { ++clicks; }}.show("add");
        };
        h.pointer(c.hovered ? ImVec2{23, 26} : kAway);
        settle(h, draw, theme);
        const auto texts = textMarks(marksOf(h, draw, theme));
        ASSERT_EQ(texts.size(), 1u);
        // Compared in bytes with a difference of 1 allowed, so a tiny remainder of the fade does
        // not fail the test.
        EXPECT_TRUE(testkit::near(testkit::bytesOf(texts[0].colour), testkit::bytesOf(c.colour), 1));
        if (c.hovered) {
            h.pointer({23, 26}, true);
            h.frame(draw, KitHarness::kFrame, theme);
            h.pointer({23, 26}, false);
            h.frame(draw, KitHarness::kFrame, theme);
            EXPECT_EQ(clicks, 1);
            EXPECT_TRUE(h.haptics.performed.empty());
        }
        h.pointer(kAway);
    }
}

// [SECTION] KeyTray

struct TrayRig {
    KitHarness h{{400, 120}};
    // A tag, not an index: 2 selects the middle key, whose index is 1.
    int selection = 2;
    std::optional<bool> lamp;
    std::vector<int> selected;
    std::vector<std::size_t> tapsAtSelect;

    void draw() {
        ImGui::SetCursorScreenPos({10, 10});
        KeyTray<int>{.items = {{1, "Aura", &DotIcon::placeholder(), "The aura"},
                               {2, "Ground", &DotIcon::placeholder(), "The ground"},
                               {3, "Space", &DotIcon::placeholder(), "Space"}},
                     .selection = selection,
                     .lamp = lamp,
                     .onSelect =
                         [this](const int& tag) {
                             // Leaves `selection` alone, so later clicks in a test are still
                             // judged against the selection it began with.
                             selected.push_back(tag);
                             tapsAtSelect.push_back(h.haptics.performed.size());
                         }}
            .show("tray");
    }
    std::vector<Mark> marks() {
        return marksOf(h, [this] { draw(); });
    }
    void click(ImVec2 at) {
        // Hover, press and release get a frame each. The pointer then moves away, but the tray
        // sees that only at the next frame.
        h.pointer(at);
        h.frame([this] { draw(); });
        h.pointer(at, true);
        h.frame([this] { draw(); });
        h.pointer(at, false);
        h.frame([this] { draw(); });
        h.pointer(kAway);
    }
    // The key's id, and the middle of its title.
    ImGuiID keyId(int index) {
        ImGuiID id = 0;
        // GetID needs a current window and its ID stack, so it has to run inside a frame. The
        // pushes must repeat the path the tray uses for its keys, with an index from 0, or look()
        // would read some other state.
        h.frame([&] {
            draw();
            ImGui::PushID("tray");
            ImGui::PushID(index);
            id = ImGui::GetID("key");
            ImGui::PopID();
            ImGui::PopID();
        });
        return id;
    }
};

TEST(KeyTray, TheSelectedKeyIsSunkAndClicksOnOthersChoose) {
    TrayRig rig;
    const Theme& theme = Theme::dusk();
    settle(rig.h, [&] { rig.draw(); });
    const auto texts = textMarks(rig.marks());
    ASSERT_EQ(texts.size(), 3u);
    // Index 1 is the key with tag 2, the selected one. Its title is in full ink, while an
    // unselected one is moved 0.38 of the way to the background.
    EXPECT_EQ(texts[1].colour, theme.ink);
    EXPECT_EQ(texts[0].colour, theme.ink.movedTowards(theme.bg, 0.38));
    EXPECT_NEAR(KeyStyle::look(rig.keyId(1)).offset, 1, 1e-3);
    EXPECT_NEAR(KeyStyle::look(rig.keyId(0)).offset, 0, 1e-3);
    // Keys sit in a row 3 points apart, from 3 points in.
    EXPECT_LT(texts[0].max.x, texts[1].min.x);
    EXPECT_LT(texts[1].max.x, texts[2].min.x);

    // Choosing what is already chosen does nothing: neither onSelect nor a tap.
    rig.click(texts[1].centre());  // the selected key
    EXPECT_TRUE(rig.selected.empty());
    EXPECT_TRUE(rig.h.haptics.performed.empty());
    rig.click(texts[2].centre());
    EXPECT_EQ(rig.selected, std::vector<int>{3});
    // The tray taps with the alignment pattern, where the hold key and the chip use the generic
    // one.
    EXPECT_EQ(rig.h.haptics.performed, std::vector<Pattern>{Pattern::alignment});
    EXPECT_EQ(rig.tapsAtSelect, std::vector<std::size_t>{1});
}

TEST(KeyTray, ASelectionMatchingNoTagSinksNothingAndEveryKeyChooses) {
    TrayRig rig;
    // The tags are 1, 2 and 3, so no key matches.
    rig.selection = 7;
    const Theme& theme = Theme::dusk();
    settle(rig.h, [&] { rig.draw(); });
    const auto texts = textMarks(rig.marks());
    ASSERT_EQ(texts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[static_cast<std::size_t>(i)].colour, theme.ink.movedTowards(theme.bg, 0.38)) << i;
        EXPECT_NEAR(KeyStyle::look(rig.keyId(i)).offset, 0, 1e-3) << i;
    }
    // The selection stays at 7 through the three clicks, so no key becomes the selected one that
    // would ignore its click.
    for (const Mark& text : texts) rig.click(text.centre());
    EXPECT_EQ(rig.selected, (std::vector<int>{1, 2, 3}));
}

TEST(KeyTray, ALampOfSize9FollowsTheKeys) {
    TrayRig rig;
    const Theme& theme = Theme::dusk();
    // Finds the lens by its shape and its dark colour. Each call draws another frame.
    auto lenses = [&] {
        std::vector<Mark> out;
        for (const Mark& m : rig.marks())
            if (m.kind == Mark::Kind::circle && m.colour == theme.live.darkened(0.55)) out.push_back(m);
        return out;
    };
    rig.h.frame([&] { rig.draw(); });
    // An empty `lamp` means no lamp at all, unlike false, which would be a lamp that is off.
    EXPECT_TRUE(lenses().empty());
    rig.lamp = true;
    rig.h.frame([&] { rig.draw(); });
    const auto texts = textMarks(rig.marks());
    const auto lens = lenses();
    ASSERT_EQ(lens.size(), 1u);
    // The lens is 0.62 of the lamp's size across, so 5.58 points for a lamp of 9.
    EXPECT_NEAR(lens[0].max.x - lens[0].min.x, 0.62 * 9, 1e-3);
    // After the last key's title, its right padding, the gap and the lamp's own margin.
    EXPECT_GT(lens[0].min.x, texts.back().max.x + 10 + 3 + 6);
}

// [SECTION] PanelLamp

TEST(PanelLamp, FadesItsGlowLensAndShadowInOverTheSpring) {
    KitHarness h;
    const Theme& theme = Theme::night();
    constexpr float kSize = 20, kLens = 0.62f * kSize;
    bool on = false;
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({40, 40});
        PanelLamp{.on = on, .size = kSize}.show("lamp");
    };
    struct Shown {
        // The -1 stands for a layer that was not found, so an expected 0 below proves that the
        // layer was drawn with no opacity, not left out.
        double glow = -1, shadow = -1, litLens = -1, highlight = -1;
    };
    const auto shown = [&] {
        Shown s;
        // Layers are told apart by colour and width. For a lamp of 20 the glow is 48 across and
        // the shadow 12.4, both in the live colour; the lit lens is 12.4 and the highlight 3.472,
        // both white.
        for (const Mark& m : marksOf(h, draw, theme)) {
            const float width = m.max.x - m.min.x;
            if (m.kind != Mark::Kind::circle) continue;
            if (m.colour == theme.live && std::abs(width - 2.4f * kSize) < 1e-3f) s.glow = m.opacity;
            if (m.colour == theme.live && std::abs(width - kLens) < 1e-3f) s.shadow = m.opacity;
            if (m.colour == RGB{1, 1, 1} && std::abs(width - kLens) < 1e-3f) s.litLens = m.opacity;
            if (m.colour == RGB{1, 1, 1} && std::abs(width - 0.28f * kLens) < 1e-3f) s.highlight = m.opacity;
        }
        return s;
    };
    settle(h, draw, theme);
    Shown s = shown();
    EXPECT_EQ(s.glow, 0);
    EXPECT_EQ(s.shadow, 0);
    EXPECT_EQ(s.litLens, 0);
    // The highlight is there even when the lamp is off, and rises from 0.35 to 0.55 when it
    // lights; the other three layers start from 0.
    EXPECT_NEAR(s.highlight, 0.35, 1e-9);

    on = true;
    // Reading the marks draws the first frame with the lamp on, so the glow is caught between 0
    // and its final 0.45.
    s = shown();
    EXPECT_GT(s.glow, 0);
    EXPECT_LT(s.glow, 0.45);  // fading in
    settle(h, draw, theme);
    s = shown();
    EXPECT_NEAR(s.glow, 0.45, 1e-6);
    EXPECT_NEAR(s.shadow, 0.9, 1e-6);
    EXPECT_NEAR(s.litLens, 1, 1e-6);
    EXPECT_NEAR(s.highlight, 0.55, 1e-6);
}

// [SECTION] PulseDot

TEST(PulseDot, BrightnessFadesTheSourceColourTowardsTheBackground) {
    const Theme& theme = Theme::graphite();
    // Brightness 1 gives the source colour, 0 moves it 0.65 of the way to the background and -1
    // reaches the background. Values outside -1 to 1 act like the nearer end, as 1.7 and -4 show.
    const struct {
        Pulse pulse;
        double brightness;
        RGB colour;
    } cases[] = {
        {Pulse::low, 1, theme.sources[0]},    {Pulse::hit, 1, theme.sources[3]},
        {Pulse::beat, 1.7, theme.sources[4]}, {Pulse::mid, 0, theme.sources[1].movedTowards(theme.bg, 0.65)},
        {Pulse::high, -1, theme.bg},          {Pulse::high, -4, theme.bg},
    };
    KitHarness h({40, 40});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.pulse) << " at " << c.brightness);
        EXPECT_EQ(testkit::bytesOf(PulseDot::colour(theme, c.pulse, c.brightness)),
                  testkit::bytesOf(c.colour));
        const gl::Image image = h.render(
            [&] {
                // Paints the background first, so the dot's edge and colour lie on a known base.
                Painter::window().rect({0, 0}, {40, 40}, theme.bg);
                ImGui::SetCursorScreenPos({10, 10});
                PulseDot{.pulse = c.pulse, .brightness = c.brightness}.show();
            },
            1, KitHarness::kFrame, theme);
        // At scale 1 a point is a pixel, so this samples 3 points in from the corner where the dot
        // was placed.
        EXPECT_TRUE(testkit::near(testkit::colourAt(image, 13, 13), testkit::bytesOf(c.colour), 2));
    }
}

// The source index wraps round the list: with two colours, beat (4) takes index 0 and hit (3)
// takes index 1. With an empty list ink stands in and fades by the same rule.
TEST(PulseDot, ThemesWithFewOrNoSourcesWrapOrDrawInInk) {
    Theme few = Theme::night();
    few.sources = {RGB{1, 0, 0}, RGB{0, 1, 0}};
    EXPECT_EQ(PulseDot::colour(few, Pulse::beat, 1), (RGB{1, 0, 0}));
    EXPECT_EQ(PulseDot::colour(few, Pulse::hit, 1), (RGB{0, 1, 0}));
    Theme none = Theme::night();
    none.sources.clear();
    EXPECT_EQ(PulseDot::colour(none, Pulse::mid, 1), none.ink);
    EXPECT_EQ(PulseDot::colour(none, Pulse::mid, 0), none.ink.movedTowards(none.bg, 0.65));
}

}  // namespace
}  // namespace tessaron
