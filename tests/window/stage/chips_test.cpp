// The chain label, the layer chips and the media chip against a real model with real picture files: the
// chain's texts for the plain stack and for each shown layer, the mix's amounts and names, the layer
// chip's positions while stepping, changing a layer's file through a fake open panel, and the media
// chip's label, dimming and its list's opening and closing.
#include <gtest/gtest.h>

#include "chips_fixture.h"
#include "kit/fonts.h"
#include "model/media_layer.h"
#include "sources/open_panel.h"
#include "window/stage/chain_label.h"
#include "window/stage/layer_chip.h"
#include "window/stage/media_chip.h"
#include "window/stage/picture_list.h"
#include "window/util/occurrence_ids.h"

namespace tessaron {
namespace {

using Strings = std::vector<std::string>;

// Checks the stage's chips in two ways: by calling their text functions directly, and by drawing
// them on the harness, clicking at worked-out points and reading back what was drawn. A test
// builds a Stack by value and hands it to the model through setStack along with the layer to show,
// and the chips take both from the model. The fixture makes a new model for each test, so stacks,
// pictures and undo steps do not carry over. A drawn state describes the latest frame, so a frame
// has to come before it is checked. The occurrence ID test needs no model and stands outside the
// fixture.
class ChipsTest : public testkit::ChipsFixture {
protected:
    static EffectLayer card(EffectKind kind, bool on = true) {
        EffectLayer c(kind);
        c.enabled = on;
        return c;
    }
    // Each layer gets an id of its own, which is what LayerRef::upper points at. A test that wants
    // to show or change a layer must therefore keep the object it put in the stack, since a second
    // call with the same arguments gives a different layer.
    static MediaLayer layer(SourceKind kind, std::optional<std::string> path = std::nullopt, bool on = true,
                            BlendMode blend = BlendMode::screen, double mix = 1) {
        MediaLayer l;
        l.id = Uuid::random();
        l.source.kind = kind;
        l.source.mediaPath = std::move(path);
        l.enabled = on;
        l.blend = blend;
        l.mix = mix;
        return l;
    }
    // Replaces the whole stack and the shown layer together, so a reference left from an earlier
    // stack does not linger. Without a second argument the base layer is shown.
    void setStack(const Stack& stack, LayerRef shown = LayerRef::base()) {
        m().stack.set(stack);
        m().shownLayer.set(shown);
    }
    std::vector<std::string> undoLabels() {
        std::vector<std::string> out;
        for (const AppModel::Snapshot& step : m().undoSteps.get()) out.push_back(step.label);
        return out;
    }
};

TEST_F(ChipsTest, TheChainFollowsTheSourceAndTheShownLayer) {
    Stack plain;
    plain.source.kind = SourceKind::ground;
    // The switched-off frost card must leave no gap: three cards give two names after the source.
    // The names expected are display titles, which differ from the enumerators here: poppies reads
    // "Bloom" and bloom reads "Glow".
    plain.layers = {card(EffectKind::poppies), card(EffectKind::frost, false), card(EffectKind::bloom)};
    setStack(plain);
    EXPECT_EQ(ChainLabel::items(m()), (Strings{"Ground", "Bloom", "Glow"}));

    // A loaded picture names its kind first.
    m().showPicture(video("Clip.mp4"));
    // The stack is read back because showPicture has put the video in as its source. Setting plain
    // again would bring the ground source back, so only its cards are copied over.
    Stack shown = m().stack.get();
    shown.layers = plain.layers;
    setStack(shown);
    EXPECT_EQ(ChainLabel::items(m()), (Strings{"Video", "Bloom", "Glow"}));
    m().showPicture(picture("Still.png"));
    shown = m().stack.get();
    shown.layers = plain.layers;
    setStack(shown);
    EXPECT_EQ(ChainLabel::items(m())[0], "Image");

    // With media layers, the layer being edited.
    Stack layered = plain;
    // The label takes the file's name without folder or extension, so this path gives "Sunset".
    // The mix of 0.5 turns up as "50%" only in the text for the whole mix, not when the layer is
    // shown alone.
    MediaLayer sunset = layer(SourceKind::picture, "/clips/Sunset.mov", true, BlendMode::screen, 0.5);
    sunset.cards = {card(EffectKind::ripple), card(EffectKind::halftone, false)};
    // A switched-off layer is left out of the mix text, which ends after "2 Sunset" although the
    // stack holds a third layer.
    const MediaLayer off = layer(SourceKind::aura, std::nullopt, false);
    layered.upper = {sunset, off};
    layered.finish = {card(EffectKind::grain)};
    setStack(layered, LayerRef::base());
    // The base gets its "Layer 1" prefix only now that there are upper layers; the same source
    // read plain "Ground" above. Upper layers are numbered from 2.
    EXPECT_EQ(ChainLabel::items(m()), (Strings{"Layer 1 \u00b7 Ground", "Bloom", "Glow"}));
    setStack(layered, LayerRef::upper(sunset.id));
    EXPECT_EQ(ChainLabel::items(m()), (Strings{"Layer 2 \u00b7 Sunset", "Ripple"}));
    setStack(layered, LayerRef::all());
    // For the whole mix the names after the first come from the finish cards, not from the cards
    // of any one layer.
    EXPECT_EQ(ChainLabel::items(m()), (Strings{"1 Ground  + 2 Sunset (Screen 50%)", "Grain"}));
    setStack(layered, LayerRef::upper(Uuid::random()));
    EXPECT_TRUE(ChainLabel::items(m()).empty()) << "a layer no longer in the stack";
}

TEST_F(ChipsTest, MixAmountsAndLayerNames) {
    struct Case {
        double mix;
        const char* amount;
    };
    // The amount is rounded to whole percent and dropped when it reaches 100: 0.995 gives 99.5,
    // which rounds to 100 and so to no text, while 0.994 gives 99. A half goes up, so 12.5 becomes
    // 13. Zero is still written out. The leading space lets the amount follow the blend name
    // directly.
    for (const Case& c :
         {Case{0.996, ""}, Case{0.995, ""}, Case{0.994, " 99%"}, Case{0.125, " 13%"}, Case{0, " 0%"}})
        EXPECT_EQ(ChainLabel::amountText(c.mix), c.amount) << c.mix;

    Stack stack;
    stack.source.kind = SourceKind::ground;
    // Layers without a file are named after their kind. The first mix, 0.996, rounds to 100, so
    // its brackets hold the blend name alone.
    stack.upper = {layer(SourceKind::aura, std::nullopt, true, BlendMode::normal, 0.996),
                   layer(SourceKind::picture, std::nullopt, true, BlendMode::softLight, 0.994),
                   layer(SourceKind::space, std::nullopt, true, BlendMode::difference, 0.125)};
    setStack(stack, LayerRef::all());
    EXPECT_EQ(ChainLabel::items(m())[0],
              "1 Ground  + 2 Aura (Normal)  + 3 Picture (Soft light 99%)  + 4 3D (Difference 13%)");
}

TEST_F(ChipsTest, LayerChipCountsAndStepsThroughTheLayersAndTheMix) {
    // With a finish card and no upper layers the count is 1, yet the mix is still a stop of its
    // own, so stepping alternates between the two.
    Stack mixOnly;
    mixOnly.finish = {card(EffectKind::grain)};
    setStack(mixOnly);
    EXPECT_EQ(LayerChip::positionText(m(), LayerChip::count(m())), "1 of 1");
    m().stepShownLayer(1);
    EXPECT_EQ(LayerChip::positionText(m(), LayerChip::count(m())), "Mix of 1");
    m().stepShownLayer(1);
    EXPECT_EQ(LayerChip::positionText(m(), LayerChip::count(m())), "1 of 1");

    Stack two;
    two.upper = {layer(SourceKind::aura), layer(SourceKind::ground)};
    setStack(two);
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({100, 20});
        LayerChip::show(m());
    };
    h.frame(draw);
    const FontFace face = Font::ui13();
    // The click points repeat the chip's layout from its left edge at 100: the word, a gap of 14,
    // the left arrow, a gap of 7, the right arrow, each hit 3 points in. If the word measured 32
    // and the arrow 12, the points would be 149 and 168. A change to the chip's spacing has to be
    // made here too.
    const float before = 100 + face.measure("Layer").x + 14;
    const ImVec2 left{before + 3, 34}, right{before + face.measure("\u2190").x + 7 + 3, 34};
    // The base and two upper layers make 3. Four clicks pass the two other layers and the mix and
    // wrap round to the first; one click left then wraps the other way.
    Strings seen{LayerChip::positionText(m(), 3)};
    for (int i = 0; i < 4; ++i) {
        click(right, draw);
        seen.push_back(LayerChip::positionText(m(), LayerChip::count(m())));
    }
    EXPECT_EQ(seen, (Strings{"1 of 3", "2 of 3", "3 of 3", "Mix of 3", "1 of 3"}));
    click(left, draw);
    EXPECT_EQ(LayerChip::positionText(m(), 3), "Mix of 3");

    m().shownLayer.set(LayerRef::upper(Uuid::random()));
    EXPECT_EQ(LayerChip::positionText(m(), 3), "2 of 3") << "a layer no longer in the stack";
}

TEST_F(ChipsTest, ChangingALayersFileIsOneStepOnlyWhenAFileComes) {
    Stack stack;
    const MediaLayer aura = layer(SourceKind::aura);
    stack.upper = {aura};
    setStack(stack, LayerRef::upper(aura.id));
    // The fake panel reads this by reference at each call, so the test switches from cancelling to
    // choosing by assigning it. An empty list stands for cancelling. The panel answers before it
    // returns, which lets the results be checked right after changeMedia.
    std::optional<AppModel::Path> answer;
    m().mediaPanel = [&answer](const OpenPanelRequest& request,
                               std::function<void(std::vector<AppModel::Path>)> done) {
        EXPECT_EQ(request.acceptLabel, "Use");
        done(answer ? std::vector<AppModel::Path>{*answer} : std::vector<AppModel::Path>{});
    };
    // Counted after setStack, so the comparison holds whether or not setting up the stack made
    // steps of its own.
    const std::size_t steps = m().undoSteps.get().size();
    LayerMediaChip::changeMedia(m(), aura);
    EXPECT_EQ(m().undoSteps.get().size(), steps) << "cancelled";
    EXPECT_EQ(m().stack.get().upper[0].source.kind, SourceKind::aura);

    answer = picture("Sunset.png");
    LayerMediaChip::changeMedia(m(), aura);
    ASSERT_EQ(m().undoSteps.get().size(), steps + 1);
    EXPECT_EQ(m().undoSteps.get().back().label, "Change Layer Media");
    EXPECT_EQ(m().stack.get().upper[0].source.kind, SourceKind::picture);
    EXPECT_EQ(m().stack.get().upper[0].source.mediaPath, answer->string());

    // A long name is cut in its middle to fit 220 points, keeping both ends.
    const MediaLayer longName =
        layer(SourceKind::picture,
              "/clips/The beginning of a very long name for a clip in the middle of the end.mov");
    std::string shown;
    h.frame([&] { shown = LayerMediaChip::shownTitle(longName); });
    EXPECT_LE(Font::ui13().measure(shown).x, 220);
    EXPECT_EQ(shown.rfind("The beginning", 0), 0u);
    EXPECT_NE(shown.find("\u2026"), std::string::npos);
    // The path ends in "end.mov", so ending in "end" also shows that the extension is dropped
    // before the name is cut.
    EXPECT_EQ(shown.substr(shown.size() - 3), "end");
}

TEST_F(ChipsTest, MediaChipLabels) {
    m().pictureAuto.set(PictureAuto::bar1);
    // The index counts from 0 and the label from 1, padded to two digits: 2 reads "03" and 99
    // reads "100". No index means no picture is on stage, and the label is then "Aura" whatever
    // the count.
    EXPECT_EQ(MediaChip::labelText(m(), 2, 12), "03 of 12 \u00b7 every bar");
    m().pictureAuto.set(PictureAuto::off);
    EXPECT_EQ(MediaChip::labelText(m(), 2, 12), "03 of 12");
    EXPECT_EQ(MediaChip::labelText(m(), 99, 120), "100 of 120");
    EXPECT_EQ(MediaChip::labelText(m(), std::nullopt, 3), "Aura");

    const auto draw = [&] {
        ImGui::SetCursorScreenPos({500, 20});
        MediaChip::show(m());
    };
    h.frame(draw);
    EXPECT_TRUE(MediaChip::lastDrawn().addButton);
    EXPECT_FALSE(MediaChip::lastDrawn().label);

    // One picture is enough for a label but not for the arrows, as there is nothing to step to.
    m().showPicture(picture("a.png"));
    h.frame(draw);
    EXPECT_FALSE(MediaChip::lastDrawn().addButton);
    EXPECT_FALSE(MediaChip::lastDrawn().arrows);
    EXPECT_EQ(MediaChip::lastDrawn().label, "01 of 01");
    EXPECT_FALSE(MediaChip::lastDrawn().labelDimmed);

    m().showPicture(picture("b.png", "green"));
    // Going back to the aura keeps both pictures listed, so the arrows stay while the label dims.
    m().backToAura();
    h.frame(draw);
    EXPECT_TRUE(MediaChip::lastDrawn().arrows);
    EXPECT_EQ(MediaChip::lastDrawn().label, "Aura");
    EXPECT_TRUE(MediaChip::lastDrawn().labelDimmed);
}

TEST_F(ChipsTest, ASecondClickOnTheOpenListClosesItForGood) {
    m().showPicture(picture("a.png"));
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({500, 20});
        MediaChip::show(m());
    };
    h.frame(draw);
    // The button's place is taken from the first frame, so this test does not depend on the chip's
    // layout.
    const ImVec2 button{MediaChip::lastDrawn().listButtonX, MediaChip::lastDrawn().centreY};
    click(button, draw);
    frames(draw);
    EXPECT_TRUE(Dropdown::shared().isOpen());
    EXPECT_TRUE(PictureList::lastDrawn());
    // The press goes through the dropdown's filter before the button sees it, so one click could
    // close the list and open it again. The thirty frames after it leave time for such a reopening
    // to show.
    click(button, draw);
    frames(draw, 30);
    EXPECT_FALSE(Dropdown::shared().isOpen());
}

TEST(OccurrenceIDs, CountEachFileAfreshInListOrder) {
    using P = std::filesystem::path;
    EXPECT_TRUE(occurrenceIDs({}).empty());
    const std::vector<P> list{"/a/x.mp3", "/a/y.mp3", "/a/x.mp3"};
    // Each path has its own count starting at 1, so the second x.mp3 becomes "#2" although y.mp3
    // stands between them.
    EXPECT_EQ(occurrenceIDs(list), (Strings{"/a/x.mp3#1", "/a/y.mp3#1", "/a/x.mp3#2"}));
    // The same list must give the same ids again, so no count may be kept from one call to the
    // next.
    EXPECT_EQ(occurrenceIDs(list), occurrenceIDs(list));
    EXPECT_EQ(occurrenceIDs({"/s.mp3", "/s.mp3", "/s.mp3"}), (Strings{"/s.mp3#1", "/s.mp3#2", "/s.mp3#3"}));
    EXPECT_EQ(occurrenceIDs({"/a/y.mp3", "/a/x.mp3"}), (Strings{"/a/y.mp3#1", "/a/x.mp3#1"}));
}

}  // namespace
}  // namespace tessaron
