// The source card with its space rows, the open arrow and the add-effect button, drawn on the kit's
// harness from a model with its own settings store and a fake music frame.
#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "card_rig.h"
#include "cards/live_rows.h"
#include "cards/setting_rows.h"
#include "cards/source_card.h"
#include "cards/space_rows.h"
#include "kit/fonts.h"
#include "platform/store/settings_keys.h"
#include "stage/media_source.h"
#include "testkit/media_files.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;

// A model whose picture chooser only counts, and the source card drawn 480 points wide from (10, 10).
struct SourceRig {
    // Made first and so destroyed last: the settings store lives in this tree, and the harness and
    // the model go before it.
    testkit::TempXdg xdg;
    testkit::KitHarness h{{490, 480}};
    std::unique_ptr<AppModel> model;
    int picks = 0;
    std::vector<Mark> marks;

    SourceRig() { start(); }
    // The dropdown is shared by the whole process, so an open list is closed here rather than left
    // for the next test. The model goes before the store it was built on is closed.
    ~SourceRig() {
        Dropdown::shared().close();
        model.reset();
        Defaults::closeStandard();
    }
    void start() {
        AppServices services;
        services.makeMidiInput = [](AppModel&) { return std::make_unique<MIDIInput>(nullptr); };
        services.pickPictures = [this](AppModel&) { ++picks; };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(services));
        // The base layer becomes the shown one, and the undo list is emptied last, so undoLabels()
        // reports what a test does and not what the set-up did.
        model->shownLayer.set(LayerRef::base());
        model->undoSteps.set({});
    }
    // Quits and starts again: the model goes first, the store is restarted in the same tree, and
    // start() builds a new model on it. What the new model still knows has come through the store.
    void restart() {
        model.reset();
        xdg.restartStore();
        start();
    }
    // Edits a copy of the whole stack and sets it back, then empties the undo list so that the
    // preparation leaves no step among those a test checks.
    void source(const std::function<void(SourceSettings&)>& change) {
        Stack s = model->stack.get();
        change(s.source);
        model->stack.set(s);
        model->undoSteps.set({});
    }
    void open() { model->defaults().set(settings::layerCardOpen, true); }
    // Draws n frames but keeps the marks of the last, so the checks see where the card has come to
    // rest and not the rows drawn on the way.
    void draw(int n = 1) {
        for (int i = 0; i < n; ++i) {
            marks.clear();
            h.kit().setRecording(&marks);
            h.frame([&] {
                ImGui::SetCursorScreenPos({10, 10});
                ImGui::BeginChild("panel", {480, 460});
                SourceCard{.model = model.get()}.show("source");
                ImGui::EndChild();
            });
            h.kit().setRecording(nullptr);
        }
    }
    // A click takes three frames: hovering, pressed, released. The point is passed by value
    // because the first of these draws already replaces the marks it was read from. With alt the
    // key stays held through the release, which is how a slider is put back to its default.
    void click(ImVec2 at, bool alt = false) {
        h.holdModifiers(false, false, alt);
        h.pointer(at);
        draw();
        h.pointer(at, true);
        draw();
        h.pointer(at, false);
        draw();
        h.holdModifiers(false, false, false);
    }
    // Finds the first mark with exactly this text, in the order drawn, or null. A word drawn twice
    // gives its first place, and the pointer holds until the next draw().
    const Mark* text(const std::string& what) const {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == what) return &m;
        return nullptr;
    }
    bool shows(const std::string& what) const { return text(what) != nullptr; }
    // Works out where to grab a row's slider from its label: past the title column, then 52 points
    // on, at the label's own height. A missing label fails the test and gives the origin, so the
    // test runs on.
    ImVec2 slider(const std::string& title) const {
        const Mark* label = text(title);
        EXPECT_NE(label, nullptr) << title;
        if (!label) return {};
        return {label->min.x + RowLabel::kTitleWidth + 12 + 40, label->centre().y};
    }
    std::vector<std::string> undoLabels() const {
        std::vector<std::string> labels;
        for (const AppModel::Snapshot& s : model->undoSteps.get()) labels.push_back(s.label);
        return labels;
    }
};

const std::vector<std::string> kSpaceRows{"Look", "Style", "Speed", "Rhythm", "Movement", "Height", "Colour"};

TEST(SourceCard, RowsFollowTheKind) {
    SourceRig rig;
    rig.open();

    rig.source([](SourceSettings& s) { s.kind = SourceKind::ground; });
    rig.draw(30);
    EXPECT_TRUE(rig.shows("Kind"));
    // Rows of the other kinds: Hue shows for the aura, Fit for a loaded picture, Look for a space.
    for (const char* absent : {"Hue", "Scale", "Fit", "Media", "Look"})
        EXPECT_FALSE(rig.shows(absent)) << absent;

    // A picture source with nothing loaded shows the aura's title and offers to load one.
    rig.source([](SourceSettings& s) { s.kind = SourceKind::picture; });
    rig.draw(30);
    EXPECT_TRUE(rig.shows("Aura"));
    EXPECT_TRUE(rig.shows("+ Image or video"));
    EXPECT_FALSE(rig.shows("Fill"));

    for (SpaceLook look : {SpaceLook::field, SpaceLook::terrain, SpaceLook::tunnel}) {
        for (SpaceStyle style : {SpaceStyle::dots, SpaceStyle::studio, SpaceStyle::print}) {
            rig.source([&](SourceSettings& s) {
                s.kind = SourceKind::space;
                s.look = look;
                s.style = style;
            });
            rig.draw(30);
            EXPECT_TRUE(rig.shows("3D \u00b7 " + std::string(title(look))));
            for (const std::string& row : kSpaceRows) EXPECT_TRUE(rig.shows(row)) << row;
        }
    }

    // These are the values TextsAndFit checks as plain functions, here read from the drawn card:
    // half of 360 degrees is 180, and 12.5 per cent is a tie that rounds up to 13.
    rig.source([](SourceSettings& s) {
        s.kind = SourceKind::aura;
        s.hue = 0.5;
        s.scale = 0.125;
    });
    rig.draw(60);
    EXPECT_TRUE(rig.shows("180\u00b0"));
    EXPECT_TRUE(rig.shows("13%"));
}

TEST(SourceCard, TextsAndFit) {
    EXPECT_EQ(SourceCard::hueText(0.5), "180\u00b0");
    EXPECT_EQ(SourceCard::scaleText(0.125), "13%");
    EXPECT_EQ(SourceCard::scaleText(0.4), "40%");
    // The middle belongs to the first tab: 0.5 still selects Fill, and a value just above it
    // selects Fit.
    EXPECT_EQ(SourceCard::fitSelection(0.5), 0);
    EXPECT_EQ(SourceCard::fitSelection(0.51), 1);
}

TEST(SourceCard, ALoadedPictureOffersFitAndBackToAura) {
    SourceRig rig;
    rig.open();
    const std::string name =
        "a-very-long-name-for-a-holiday-picture-taken-in-the-summer-by-the-lake-at-the-end-of-the-day.png";
    const std::filesystem::path file = rig.xdg.home() / name;
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i color=c=red:s=32x18 -frames:v 1 " + testkit::shellQuoted(file)));
    rig.model->media.set(openStageMedia(file));
    ASSERT_NE(rig.model->media.get(), nullptr);
    // The media is set before the kind changes, so the card doesn't pass through its empty picture
    // state. Fit starts at 0.5, where Fill is the selected tab, so the later click on Fit is a
    // real change.
    rig.source([&](SourceSettings& s) {
        s.kind = SourceKind::picture;
        s.mediaPath = file.string();
        s.fit = 0.5;
    });
    rig.draw(30);
    for (const char* shown : {"Fill", "Fit", "Add more", "/", "Back to Aura"})
        EXPECT_TRUE(rig.shows(shown)) << shown;
    EXPECT_FALSE(rig.shows("+ Image or video"));

    // The title keeps the name's start and end, cut in the middle.
    const Mark* title = nullptr;
    for (const Mark& m : rig.marks)
        if (m.kind == Mark::Kind::text && m.text.find("\u2026") != std::string::npos) title = &m;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text.rfind("a-very", 0), 0u) << title->text;
    EXPECT_EQ(title->text.substr(title->text.size() - 4), ".png");
    // The panel ends at 10 + 480 = 490 points; half a point is left for rounding.
    EXPECT_LE(title->max.x, 490.5f);

    const Mark* fitTab = nullptr;  // the tab, after the row's label of the same name
    // The loop runs on after a match and so ends with the last Fit drawn, where text() would stop
    // at the first.
    for (const Mark& m : rig.marks)
        if (m.kind == Mark::Kind::text && m.text == "Fit") fitTab = &m;
    rig.click(fitTab->centre());
    EXPECT_EQ(rig.model->stack.get().source.fit, 1.0);
    rig.model->undoSteps.set({});
    // One click changes two things, the kind in the stack and the loaded media, yet it must leave
    // a single step.
    rig.click(rig.text("Back to Aura")->centre());
    EXPECT_EQ(rig.model->stack.get().source.kind, SourceKind::aura);
    EXPECT_EQ(rig.model->media.get(), nullptr);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Back to Aura"});
    rig.draw(30);
    EXPECT_FALSE(rig.shows("Add more"));
    EXPECT_TRUE(rig.shows("Hue"));
}

TEST(SourceCard, ChoosingPictureWithNothingLoadedOnlyOpensTheChooser) {
    SourceRig rig;
    rig.open();
    rig.draw(30);
    const Stack before = rig.model->stack.get();
    rig.click(rig.text("Picture")->centre());
    EXPECT_EQ(rig.picks, 1);
    EXPECT_EQ(rig.model->stack.get(), before);
    EXPECT_TRUE(rig.undoLabels().empty());

    // The contrast: a kind that needs no file takes effect at once and records its step. Had the
    // Picture click left a step, two labels would be listed here.
    rig.click(rig.text("Ground")->centre());
    EXPECT_EQ(rig.model->stack.get().source.kind, SourceKind::ground);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change Source"});
}

TEST(SourceCard, ASliderDragIsOneStepAndResetsGoHome) {
    SourceRig rig;
    rig.open();
    // Moved off its default of 0.4, so the Alt-click at the end has something to put back.
    rig.source([](SourceSettings& s) { s.scale = 0.9; });
    rig.draw(30);
    const ImVec2 from = rig.slider("Hue");
    rig.h.pointer(from);
    rig.draw();
    rig.h.pointer(from, true);
    rig.draw();
    // Three moves of 15 points with the button down, 45 in all, each in a frame of its own. They
    // must end up as one undo step, not three; the release is at the last position, so it adds no
    // movement.
    for (int i = 1; i <= 3; ++i) {
        rig.h.pointer({from.x + 15.0f * static_cast<float>(i), from.y}, true);
        rig.draw();
    }
    rig.h.pointer({from.x + 45, from.y}, false);
    rig.draw();
    EXPECT_GT(rig.model->stack.get().source.hue, 0.0);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change Source"});

    rig.click(rig.slider("Scale"), true);
    EXPECT_DOUBLE_EQ(rig.model->stack.get().source.scale, 0.4);
}

TEST(SourceCard, OpenIsSharedAndSurvivesARestart) {
    SourceRig rig;
    rig.draw(2);
    EXPECT_FALSE(rig.shows("Kind"));
    rig.click(rig.text("Source")->centre());
    EXPECT_TRUE(rig.model->defaults().get(settings::layerCardOpen));
    rig.draw(30);
    EXPECT_TRUE(rig.shows("Kind"));
    rig.restart();
    // The new model reads the flag back from the store, so the row must be there within two frames
    // and without a click.
    rig.draw(2);
    EXPECT_TRUE(rig.shows("Kind"));
    rig.model->defaults().set(settings::layerCardOpen, false);  // a media layer card folded
    rig.draw(2);
    EXPECT_FALSE(rig.shows("Kind"));
}

TEST(SourceCard, TheArrowTurnsDownWhileOpen) {
    SourceRig rig;
    rig.draw(2);
    // Reads the arrow's angle without drawing the card. ImGui derives an ID from the window and
    // the pushed IDs, so the panel and source levels are repeated here to reach the same arrow.
    // The frame lasts 0 seconds, so looking does not move the animation on.
    const auto angle = [&] {
        double a = 0;
        rig.h.frame(
            [&] {
                ImGui::SetCursorScreenPos({10, 10});
                ImGui::BeginChild("panel", {480, 460});
                ImGui::PushID("source");
                a = LayerCardOpen::Arrow::angle(ImGui::GetID("arrow"));
                ImGui::PopID();
                ImGui::EndChild();
            },
            0);
        return a;
    };
    EXPECT_DOUBLE_EQ(angle(), 0);
    rig.open();
    // Three frames are enough to start the turn and too few to finish it, so the angle has to lie
    // strictly between 0 and a quarter turn.
    rig.draw(3);
    const double turning = angle();
    EXPECT_GT(turning, 0);
    EXPECT_LT(turning, std::numbers::pi / 2);
    rig.draw(60);
    EXPECT_NEAR(angle(), std::numbers::pi / 2, 1e-3);
}

TEST(SpaceRows, TheSpeedDiamondResetsAndChoices) {
    SourceRig rig;
    rig.open();
    // Speed, Movement, Height and Colour start away from the defaults they are put back to below,
    // so a reset that does nothing is noticed.
    rig.source([](SourceSettings& s) {
        s.kind = SourceKind::space;
        s.colour = 0.8;
        s.movement = 0.9;
        s.speed = 0.9;
        s.height = 0.9;
    });
    rig.draw(30);
    EXPECT_EQ(SpaceRows::speedHelp(false), "Click so it hurries while the low end is loud");
    EXPECT_EQ(SpaceRows::speedLevel(LiveEngine::Frame::empty()), 0.0);

    // The diamond sits in the Speed row's last column.
    const Mark* speed = rig.text("Speed");
    // The diamond has no text to look up, so its place is reckoned from the panel: the right edge,
    // 10 + 480 = 490, less half the diamond's column, at the height of the Speed label.
    rig.click({10 + 480 - SettingRowLayout::kDiamondColumn / 2, speed->centre().y});
    EXPECT_TRUE(rig.model->stack.get().source.speedReacts);
    EXPECT_EQ(SpaceRows::speedHelp(true), "Hurries while the low end is loud. Click to keep it steady.");

    for (const char* row : {"Speed", "Movement", "Height", "Colour"}) rig.click(rig.slider(row), true);
    const SourceSettings& s = rig.model->stack.get().source;
    EXPECT_DOUBLE_EQ(s.speed, 0.5);
    EXPECT_DOUBLE_EQ(s.movement, 0.4);
    EXPECT_DOUBLE_EQ(s.height, 0.5);
    EXPECT_DOUBLE_EQ(s.colour, 0.3);
    rig.draw(60);
    EXPECT_TRUE(rig.shows("30%"));

    // Choosing the look already chosen records nothing.
    rig.model->undoSteps.set({});
    const Stack before = rig.model->stack.get();
    rig.click(rig.text("Field")->centre());
    EXPECT_EQ(rig.model->stack.get(), before);
}

TEST(AddEffectMenu, PicksCloseTheListThenAddTheCard) {
    SourceRig rig;
    const Theme& dusk = Theme::dusk();
    const AddEffectMenu effects{.model = rig.model.get()};
    const AddEffectMenu objects{.model = rig.model.get(), .objects = true};
    EXPECT_EQ(effects.label(), "+ Add effect");
    EXPECT_EQ(effects.help(), "Pick an effect for this layer. Type to find one.");
    EXPECT_EQ(objects.label(), "+ Add object");
    EXPECT_EQ(objects.help(),
              "Put an object on this layer: something drawn on the stage that moves with the song.");
    EXPECT_EQ(AddEffectMenu::colour(dusk, true), dusk.ink);
    EXPECT_EQ(AddEffectMenu::colour(dusk, false), dusk.ink.movedTowards(dusk.bg, 0.1));

    const std::size_t count = rig.model->stack.get().layers.size();
    // pick() calls the closing function it is given. That function notes whether the layer count
    // was still the old one, which proves that the list closes before the card is added.
    bool closedFirst = false;
    effects.pick(EffectKind::poppies, [&] { closedFirst = rig.model->stack.get().layers.size() == count; });
    EXPECT_TRUE(closedFirst);
    const auto& layers = rig.model->stack.get().layers;
    ASSERT_EQ(layers.size(), count + 1);
    EXPECT_EQ(layers.back().kind, EffectKind::poppies);  // titled "Bloom"
    EXPECT_TRUE(rig.model->expandedLayers.get().count(layers.back().id));
    EXPECT_EQ(rig.undoLabels().back(), "Add Bloom");
    rig.model->undo();
    EXPECT_EQ(rig.model->stack.get().layers.size(), count);

    const std::vector<EffectPreset> presets = rig.model->presets(EffectKind::halftone);
    ASSERT_FALSE(presets.empty());
    // Null means no closing function, and pickPreset() must accept that. The step is named after
    // the preset, where pick() uses the effect's title.
    effects.pickPreset(presets.front(), nullptr);
    EXPECT_EQ(rig.undoLabels().back(), "Add " + presets.front().name);
}

TEST(AddEffectMenu, TheButtonOpensThePickerAndAPickAddsOnce) {
    SourceRig rig;
    const auto draw = [&](int n = 1) {
        for (int i = 0; i < n; ++i) {
            rig.marks.clear();
            rig.h.kit().setRecording(&rig.marks);
            rig.h.frame([&] {
                ImGui::SetCursorScreenPos({300, 10});
                AddEffectMenu{.model = rig.model.get()}.show("add");
            });
            rig.h.kit().setRecording(nullptr);
        }
    };
    draw(2);
    const ImVec2 at = rig.text("+ Add effect")->centre();
    rig.h.pointer(at);
    draw();
    rig.h.pointer(at, true);
    draw();
    rig.h.pointer(at, false);
    draw(20);
    ASSERT_TRUE(Dropdown::shared().isOpen());
    const Mark* row = rig.text("Bloom");
    ASSERT_NE(row, nullptr);
    const std::size_t count = rig.model->stack.get().layers.size();
    rig.h.pointer(row->centre());
    draw();
    rig.h.pointer(row->centre(), true);
    draw();
    rig.h.pointer(row->centre(), false);
    draw(3);
    EXPECT_EQ(rig.model->stack.get().layers.size(), count + 1);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Add Bloom"});
    draw(30);
    EXPECT_FALSE(Dropdown::shared().isOpen());
}

TEST(MiddleTruncated, KeepsTheStartAndTheEnd) {
    testkit::KitHarness h;
    std::string cut;
    h.frame([&] {
        const FontFace face = Font::ui13();
        const std::string name = "a very long name for a summer video recorded at the lake.mov";
        EXPECT_EQ(middleTruncated(face, name, 1000), name);
        cut = middleTruncated(face, name, 150);
        EXPECT_LE(face.measure(cut).x, 150);
    });
    EXPECT_EQ(cut.rfind("a very", 0), 0u) << cut;
    EXPECT_EQ(cut.substr(cut.size() - 4), ".mov");
    EXPECT_NE(cut.find("\u2026"), std::string::npos);
}

}  // namespace
}  // namespace tessaron
