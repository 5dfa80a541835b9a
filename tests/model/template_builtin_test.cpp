/*
 * Pins down the built-in templates: their order, their texts and the four scenes that belong to
 * each. The first scene is the template's own stack, and scenesFrom() derives louder and varied
 * versions from a stack. The last test checks those changes on a small stack, then the variation
 * inside two built-in templates, and finally on a single card varied twice.
 */
#include <gtest/gtest.h>

#include "model/template.h"

namespace tessaron {

TEST(BuiltInTemplates, NineInOrderWithFourScenesEach) {
    const std::vector<Template>& list = Template::builtIn();
    std::vector<std::string> ids;
    for (const Template& t : list) {
        ids.push_back(t.id);
        EXPECT_EQ(t.scenes.size(), 4u) << t.id;
        EXPECT_EQ(Template::sceneCount(t), 4) << t.id;
        EXPECT_FALSE(t.shelves);
        EXPECT_FALSE(t.mine);
        EXPECT_TRUE(t.palette == "paper" || t.palette == "graphite");
        // Compared with ids included, so the first scene holds the very cards of the stack, not
        // look-alikes.
        EXPECT_EQ(t.scenes[0], t.stack);
    }
    // The order matters to the tests below, which pick templates by position: 0 is print, 3 is
    // club and 7 is two-worlds.
    EXPECT_EQ(ids, (std::vector<std::string>{"print", "vhs", "liquid", "club", "bars", "terminal", "smear",
                                             "two-worlds", "one-bit"}));
    // The same address on a second call: the list is kept, not rebuilt, so references into it can
    // be held across calls.
    EXPECT_EQ(&Template::builtIn(), &list);
    EXPECT_EQ(Template::builtIn(), list);
    EXPECT_EQ(Template::effectsLine(list[0]), "Halftone \u00B7 Riso \u00B7 Grain");
    // The flow card of this template sits in its media layer, so the line lists cards from base,
    // media layer and mix in that order.
    EXPECT_EQ(Template::effectsLine(list[7]), "Halftone \u00B7 Flow Warp \u00B7 Grain");
    EXPECT_EQ(list[2].stack.source.scale, 0.7);
    EXPECT_EQ(list[8].stack.layers[0].values, (std::vector<double>{0.3, 0, 0.6, 1}));
    EXPECT_EQ(list[8].blurb, "Black and white dots only, like an old Mac.");
}

TEST(BuiltInTemplates, TwoWorlds) {
    Stack s = Template::twoWorldsStack();
    EXPECT_EQ(s.source.kind, SourceKind::picture);
    EXPECT_EQ(s.source.hue, 0.0);
    ASSERT_EQ(s.layers.size(), 1u);
    EXPECT_EQ(s.layers[0].kind, EffectKind::halftone);
    EXPECT_EQ(s.layers[0].mix, 0.6);
    ASSERT_EQ(s.upper.size(), 1u);
    EXPECT_EQ(s.upper[0].source.kind, SourceKind::aura);
    EXPECT_EQ(s.upper[0].source.hue, 0.55);
    EXPECT_EQ(s.upper[0].source.scale, 0.6);
    EXPECT_EQ(s.upper[0].blend, BlendMode::screen);
    EXPECT_EQ(s.upper[0].mix, 0.8);
    ASSERT_EQ(s.upper[0].cards.size(), 1u);
    EXPECT_EQ(s.upper[0].cards[0].kind, EffectKind::flow);
    ASSERT_EQ(s.finish.size(), 1u);
    EXPECT_EQ(s.finish[0].kind, EffectKind::grain);
    EXPECT_TRUE(s.groups.empty());

    // The last scene keeps the first card on and switches off those in the media layer and the
    // mix. The media layer itself stays on, so its picture still shows without its effect.
    const Stack& fourth = Template::builtIn()[7].scenes[3];
    EXPECT_TRUE(fourth.layers[0].enabled);
    EXPECT_FALSE(fourth.upper[0].cards[0].enabled);
    EXPECT_FALSE(fourth.finish[0].enabled);
    EXPECT_TRUE(fourth.upper[0].enabled);
}

TEST(BuiltInTemplates, LouderAndVariedScenes) {
    Stack s;
    s.layers = {EffectLayer(EffectKind::grain), EffectLayer(EffectKind::crt)};
    s.layers[1].amount = 0.7;
    std::vector<Stack> scenes = Template::scenesFrom(s);
    // The louder scene raises amounts but stops at 1: 0.5 becomes 0.85, while 0.7 ends at the
    // limit.
    EXPECT_DOUBLE_EQ(scenes[1].layers[0].amount, 0.85);
    EXPECT_EQ(scenes[1].layers[1].amount, 1.0);
    EXPECT_EQ(scenes[2].layers[0].amount, 0.5);  // the varied scene is not louder
    EXPECT_NEAR(scenes[2].layers[0].values[0], 0.55, 1e-12);
    EXPECT_EQ(scenes[1].layers[0].values, s.layers[0].values);  // the louder one is not varied
    // Ids stay the same from scene to scene, so a card can be recognised as the same one in all of
    // them.
    EXPECT_EQ(scenes[1].layers[0].id, s.layers[0].id);

    const Stack& club = Template::builtIn()[3].scenes[2];
    // A setting with named choices moves on to another choice, while a sliding one goes up by 0.3;
    // the print template below shows both again.
    EXPECT_NEAR(club.layers[0].values[0], 2.0 / 3.0, 1e-12);  // Folds "4" → "6"
    EXPECT_NEAR(club.layers[0].values[1], 0.3, 1e-12);        // Angle 0 → 0.3
    const Stack& print = Template::builtIn()[0].scenes[2];
    EXPECT_NEAR(print.layers[0].values[0], 0.5, 1e-12);  // Size 0.2 → 0.5
    EXPECT_EQ(print.layers[0].values[3], 1.0);           // Paper "Light" → "Dark"

    EffectLayer stutter(EffectKind::stutter);
    stutter.values[1] = 0.5;
    stutter.varied();
    // Stepping from 0.5 reaches the last choice at 1, and the next step starts over at 0.
    EXPECT_EQ(stutter.values[1], 1.0);
    stutter.varied();
    EXPECT_EQ(stutter.values[1], 0.0);
    // The sliding value wraps as well: 0.8 plus 0.3 is 1.1, which comes round to 0.1 instead of
    // stopping at 1.
    EXPECT_NEAR(stutter.values[0], 0.1, 1e-12);  // 0.5 → 0.8 → 0.1
}

}  // namespace tessaron
