// The mix card and its blend and mix rows on a real model: the order and look of the layers' lines,
// what their keys, switches, arrows and title buttons do (with the springs and undo steps), the counts
// and link chips, and the rows' blend, mix, diamond and pulse, including the music's push on the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cards/setting_rows.h"
#include "kit/dot_slider.h"
#include "kit/panel_keys.h"
#include "kit/setting_switch.h"
#include "layer_card_rig.h"
#include "panel/blend_mix_rows.h"
#include "panel/mix_card.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;

struct MixRig : testkit::LayerCardRig {
    MixRig() {
        card = [this] { MixCard{.model = model.get()}.show("mix"); };
    }
    // Media layers of the given kinds, in stack order.
    void kinds(std::vector<SourceKind> list) {
        std::vector<MediaLayer> upper;
        for (SourceKind k : list) {
            SourceSettings s;
            s.kind = k;
            upper.emplace_back(s);
        }
        layers(std::move(upper));
    }
    // The line of the layer numbered `number`: its number text, at the line's middle.
    const Mark* number(const std::string& n) const {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == n && m.min.x > 40 && m.min.x < 70) return &m;
        return nullptr;
    }
    // The glyph `glyph` on the line whose number is `n`.
    const Mark* onLine(const std::string& n, const std::string& glyph) const {
        const Mark* line = number(n);
        if (!line) return nullptr;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == glyph &&
                std::abs(m.centre().y - line->centre().y) < 3)
                return &m;
        return nullptr;
    }
    RGB faint() const {
        const Theme& t = Theme::dusk();
        return t.ink.movedTowards(t.bg, 0.66);
    }
};

TEST(MixCard, LinesFromTheTopDownEndingWithTheGround) {
    MixRig rig;
    rig.kinds({});
    rig.draw(3);
    EXPECT_TRUE(rig.shows("Mix"));
    EXPECT_TRUE(rig.shows("Top over bottom"));
    EXPECT_TRUE(rig.shows("The ground"));
    EXPECT_FALSE(rig.shows("Blend"));

    rig.kinds({SourceKind::ground, SourceKind::aura, SourceKind::space});
    rig.draw(3);
    std::vector<float> ys;
    for (const char* n : {"4", "3", "2", "1"}) {
        const Mark* m = rig.number(n);
        ASSERT_NE(m, nullptr) << n;
        ys.push_back(m->min.y);
    }
    EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
    EXPECT_EQ(rig.texts("Blend").size(), 3u);
    // The top layer's ↑ and the bottom's ↓ are dim, the others not.
    const Theme& theme = Theme::dusk();
    EXPECT_EQ(rig.onLine("4", "\u2191")->colour, GlyphButton::colour(theme, false, true));
    EXPECT_EQ(rig.onLine("3", "\u2191")->colour, GlyphButton::colour(theme, false, false));
    EXPECT_EQ(rig.onLine("2", "\u2193")->colour, GlyphButton::colour(theme, false, true));
    EXPECT_EQ(rig.onLine("3", "\u2193")->colour, GlyphButton::colour(theme, false, false));

    // A dim arrow still clicks, and changes nothing.
    rig.click(rig.onLine("4", "\u2191")->centre());
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.layer(2).source.kind, SourceKind::space);
}

TEST(MixCard, MovingTurningAndOpeningLayers) {
    MixRig rig;
    rig.kinds({SourceKind::ground, SourceKind::aura});
    const Uuid ground = rig.layer(0).id;
    rig.draw(3);
    // Each line's key, and the bottom layer's line, show their thumbnails at 24 × 18.
    EXPECT_EQ(rig.thumbs({24, 18}), 3);
    rig.click(rig.onLine("2", "\u2191")->centre());
    EXPECT_EQ(rig.log, std::vector<std::string>{"Move Layer @0.34"});
    EXPECT_EQ(rig.layer(1).id, ground);
    // Its entry slides up to its new place.
    rig.draw();
    const float sliding = rig.number("3")->min.y;
    rig.draw(60);
    EXPECT_GT(sliding, rig.number("3")->min.y + 2);

    // Layer 3 (the ground, now on top): its key takes it out, its switch puts it back.
    rig.log.clear();
    rig.draw(3);
    const Mark* three = rig.number("3");
    ASSERT_NE(three, nullptr);
    rig.click({10 + MixCard::kKey / 2, three->centre().y});
    EXPECT_FALSE(rig.layer(1).enabled);
    rig.draw(70);  // past the folding of one layer's edits into one step
    // Off: the title faint, the rows at 0.45 and still working.
    EXPECT_EQ(rig.onLine("3", "Ground")->colour, rig.faint());
    const auto blends = rig.texts("Blend");
    ASSERT_EQ(blends.size(), 2u);
    EXPECT_NEAR(blends[0]->opacity / blends[1]->opacity, MixCard::kOffRows, 1e-6);
    const Mark* multiply = rig.textBelow("Multiply", three->max.y);
    ASSERT_NE(multiply, nullptr);
    rig.click(multiply->centre());
    EXPECT_EQ(rig.layer(1).blend, BlendMode::multiply);

    rig.draw(70);
    three = rig.number("3");
    rig.click({10 + testkit::LayerCardRig::kWidth - SettingSwitch::kSize.x / 2, three->centre().y});
    EXPECT_TRUE(rig.layer(1).enabled);
    EXPECT_EQ(rig.log,
              (std::vector<std::string>{"Turn Layer Off @0.22", "Change Blend", "Turn Layer On @0.22"}));
    const auto& taps = rig.h.haptics.performed;
    EXPECT_EQ(std::count(taps.begin(), taps.end(), Haptics::Pattern::generic), 2);

    // The title button opens the layer on its own, the base line the base.
    rig.draw(3);
    rig.click(rig.onLine("3", "Ground")->centre());
    EXPECT_EQ(rig.model->shownLayer.get(), LayerRef::upper(ground));
    rig.draw(3);
    rig.click(rig.onLine("1", "Aura")->centre());  // the base source's title
    EXPECT_EQ(rig.model->shownLayer.get(), LayerRef::base());
}

TEST(MixCard, CountsAndLinkChips) {
    EXPECT_EQ(MixCard::countText(2, 3), "2 of 3 fx");
    EXPECT_EQ(MixCard::countText(0, 3), "0 of 3 fx");
    EXPECT_EQ(MixCard::countText(3, 3), "3 fx");
    EXPECT_EQ(MixCard::countText(0, 0), std::nullopt);

    MixRig rig;
    rig.kinds({SourceKind::ground, SourceKind::aura});
    const Uuid mine = rig.layer(1).id, other = rig.layer(0).id;
    rig.model->stack.modify([](Stack& s) {
        s.upper[1].cards = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::grain),
                            EffectLayer(EffectKind::halftone)};
        s.upper[1].cards[2].enabled = false;
        s.upper[0].cards = {EffectLayer(EffectKind::bloom)};
        s.upper[0].cards[0].enabled = false;
    });
    using Action = ControlMapping::Action;
    using Trigger = ControlMapping::Trigger;
    rig.model->mappings.set({{Uuid::random(), Trigger::ofKey("a"), Action::layerOn(mine)},
                             {Uuid::random(), Trigger::control(0, 74), Action::layerMix(other)},
                             {Uuid::random(), Trigger::note(0, 36), Action::layerMix(mine)}});
    rig.draw(3);
    const Mark* count = rig.onLine("3", "2 of 3 fx");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->colour, rig.faint());
    const Mark* none = rig.onLine("2", "0 of 1 fx");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->colour, Theme::dusk().ink);
    EXPECT_NE(rig.onLine("3", "A \u00b7 Note 36"), nullptr);
    EXPECT_NE(rig.onLine("2", "Knob 74"), nullptr);
    EXPECT_FALSE(rig.shows("A \u00b7 Note 36 \u00b7 Knob 74"));
}

TEST(MixCard, TheMenuOnRightClickIsTheMoreButtonsMenu) {
    MixRig rig;
    rig.kinds({SourceKind::ground});
    rig.draw(3);
    rig.click(rig.onLine("2", "Ground")->centre(), false, true);
    EXPECT_TRUE(ImGui::IsPopupOpen("menu", ImGuiPopupFlags_AnyPopupId));
}

TEST(BlendMixRows, TheMusicsPushOnTheMix) {
    MediaLayer layer{SourceSettings{}};
    LiveEngine::Frame frame;
    frame.pulses = {0, 0, 0, 0.8, 0};
    layer.mixPulse = Pulse::hit;
    layer.mix = 0.5;
    layer.mixPush = 0.6;
    EXPECT_EQ(BlendMixRows::liveMix(layer, frame), std::nullopt);
    layer.mixReacts = true;
    EXPECT_NEAR(*BlendMixRows::liveMix(layer, frame), 0.98, 1e-9);
    layer.mix = 0.9;
    frame.pulses[3] = 1;
    EXPECT_DOUBLE_EQ(*BlendMixRows::liveMix(layer, frame), 1);

    EXPECT_EQ(BlendMixRows::mixText(0.574), "57%");
    EXPECT_EQ(BlendMixRows::mixText(0.125), "13%");
    layer.mixPulse = Pulse::beat;
    EXPECT_EQ(BlendMixRows::diamondHelp(layer), "Mix moves with Beat. Click to hold it still.");
    layer.mixReacts = false;
    EXPECT_EQ(BlendMixRows::diamondHelp(layer), "Click so the music moves this layer in and out");
    EXPECT_EQ(BlendMixRows::heldTitle(layer), "Mix " + layer.id.text());
}

TEST(BlendMixRows, BlendMixAndWhatMovesIt) {
    MixRig rig;
    rig.kinds({SourceKind::aura});
    rig.model->stack.modify([](Stack& s) { s.upper[0].mix = 0.2; });
    rig.draw(3);
    const Mark* mixLabel = rig.texts("Mix").back();
    const float row = mixLabel->centre().y;
    const float sliderLeft = mixLabel->min.x + RowLabel::kTitleWidth + 12;
    const float right = 10 + testkit::LayerCardRig::kWidth;
    const float sliderRight = right - 22 - 12 - 52 - 12;

    // The blend: the mode already set records nothing.
    rig.click(rig.text("Screen")->centre());
    EXPECT_TRUE(rig.log.empty());

    // A drag along the slider is one step.
    const auto along = [&](double v) {
        return ImVec2{static_cast<float>(sliderLeft + (sliderRight - sliderLeft) * v), row};
    };
    rig.h.pointer(along(0.2));
    rig.draw();
    rig.h.pointer(along(0.2), true);
    rig.draw();
    for (double v = 0.25; v <= 0.71; v += 0.05) {
        rig.h.pointer(along(v), true);
        rig.draw();
    }
    rig.h.pointer(along(0.7), false);
    rig.draw();
    EXPECT_EQ(rig.log, std::vector<std::string>{"Change Mix"});
    EXPECT_NEAR(rig.layer(0).mix, 0.7, 0.06);

    // Reset (Alt-click) gives 1, shown as 100%.
    rig.click(along(0.3), true);
    EXPECT_DOUBLE_EQ(rig.layer(0).mix, 1.0);
    rig.draw(30);
    const Mark* field = rig.text("100%");
    ASSERT_NE(field, nullptr);

    // Typed: 80, 150, "80%", "abc".
    struct Typed {
        const char* text;
        double mix;
    };
    for (const Typed& t : {Typed{"80", 0.8}, Typed{"150", 1}, Typed{"80%", 0.8}, Typed{"abc", 0.8}}) {
        rig.draw();
        const Mark* shown = rig.text(BlendMixRows::mixText(rig.layer(0).mix));
        ASSERT_NE(shown, nullptr) << t.text;
        rig.typeInto(shown->centre(), t.text);
        EXPECT_DOUBLE_EQ(rig.layer(0).mix, t.mix) << t.text;
    }

    // The diamond adds "Moves with", one "Change Mix" step; a pulse tab picks what moves it.
    rig.log.clear();
    EXPECT_FALSE(rig.shows("Moves with"));
    rig.click({right - 11, row});
    EXPECT_TRUE(rig.layer(0).mixReacts);
    EXPECT_EQ(rig.log, std::vector<std::string>{"Change Mix @0.22"});
    rig.draw(30);
    EXPECT_TRUE(rig.shows("Moves with"));
    rig.click(rig.text("Beat")->centre());
    EXPECT_EQ(rig.layer(0).mixPulse, Pulse::beat);

    // The diamond again: "Moves with" fades out in its place, taking no clicks, then is gone.
    rig.draw(30);
    const ImVec2 high = rig.text(std::string(title(Pulse::high)))->centre();
    rig.click({right - 11, row});
    EXPECT_FALSE(rig.layer(0).mixReacts);
    ASSERT_TRUE(rig.shows("Moves with"));
    const double leaving = rig.text("Moves with")->opacity;
    EXPECT_LT(leaving, 1);
    rig.log.clear();
    rig.click(high);
    EXPECT_EQ(rig.layer(0).mixPulse, Pulse::beat);
    EXPECT_TRUE(rig.log.empty());
    ASSERT_TRUE(rig.shows("Moves with"));
    EXPECT_LT(rig.text("Moves with")->opacity, leaving);
    rig.draw(30);
    EXPECT_FALSE(rig.shows("Moves with"));
}

TEST(BlendMixRows, TheSliderShowsTheMusicOnlyWhileItMovesTheMix) {
    MixRig rig;
    rig.kinds({SourceKind::aura});
    rig.card = [&rig] { BlendMixRows::show(*rig.model, rig.layer(0)); };  // the rows alone
    int asked = 0;
    rig.h.kit().setMusicFrame([&](double) {
        ++asked;
        LiveEngine::Frame frame;
        frame.pulses = {0, 0, 0, 1, 0};
        return frame;
    });
    rig.draw(5);
    EXPECT_EQ(asked, 0);
    rig.model->toggleMediaMixReacts(rig.layer(0).id);
    rig.draw(5);
    EXPECT_GT(asked, 0);
}

}  // namespace
}  // namespace tessaron
