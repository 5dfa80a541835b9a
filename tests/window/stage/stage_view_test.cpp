// The stage column against a real model: its rows and padding, what fills the chip row's media slot,
// the lower row's notice slot, the published place of the stage, the veil, and the Live mode rule that
// a key going away ends its preview.
#include "window/stage/stage_view.h"

#include <gtest/gtest.h>

#include "column_fixture.h"
#include "kit/fonts.h"
#include "model/effect_kind.h"
#include "window/stage/chain_label.h"
#include "window/stage/pin_key.h"
#include "window/stage/scene_keys.h"

namespace tessaron {
namespace {

// Checks the stage column at three levels: layout and text helpers called directly, the summary
// that drawn() gives after a frame, and the paint marks recorded while the view draws. The fixture
// keeps one view through a test, so state carried from frame to frame, such as a resting pointer
// or a preview, is exercised too. Tests set the model, run a frame and only then read drawn().
// Where a test needs particular chips, it plugs width and draw callbacks into the view's slots.
class StageViewTest : public testkit::ColumnFixture {
protected:
    StageViewTest() : ColumnFixture({1000, 600}) {}
    // Draws the column once in a fixed 1000 by 600 box and returns the stage's published place, or
    // nothing when the view withholds it. A larger `seconds` lets a test pass a hover delay in few
    // frames.
    std::optional<StageBox> frame(double seconds = testkit::KitHarness::kFrame) {
        std::optional<StageBox> anchor;
        h.frame([&] { anchor = view.show(m(), {{0, 0}, {1000, 600}}); }, seconds);
        return anchor;
    }
    StageView view;
};

TEST_F(StageViewTest, LiveModeDropsTheLowerRowAndTheBottomPaddingNotTheChips) {
    const StageBox slot{{10, 20}, {810, 620}};
    const StageView::Layout out = StageView::layout(slot, false);
    // The slot starts at y 20, so 28 of padding puts the chip row at 48; the row's own 28 and a
    // gap of 16 put the canvas at 92. From below, 620 less 28 ends the lower row at 592.
    EXPECT_FLOAT_EQ(out.chipRow.min.y, 48);
    EXPECT_FLOAT_EQ(out.canvas.min.y, 48 + 28 + 16);
    ASSERT_TRUE(out.lowerRow);
    EXPECT_FLOAT_EQ(out.lowerRow->max.y, 620 - 28);
    EXPECT_FLOAT_EQ(out.canvas.max.y, out.lowerRow->min.y - 16);
    EXPECT_FLOAT_EQ(out.canvas.min.x, 10);
    EXPECT_FLOAT_EQ(out.canvas.max.x, 810);

    const StageView::Layout live = StageView::layout(slot, true);
    EXPECT_FALSE(live.lowerRow);
    EXPECT_FLOAT_EQ(live.chipRow.min.y, 48);
    // Without the lower row and the padding the canvas runs to the slot's own bottom edge.
    EXPECT_FLOAT_EQ(live.canvas.max.y, 620);

    // The same rule again through the drawn view, and back, to show that leaving Live mode
    // restores the keys.
    m().liveMode.set(true);
    frame();
    EXPECT_FALSE(view.drawn().sceneKeys);
    EXPECT_FALSE(view.drawn().pinKey);
    m().liveMode.set(false);
    frame();
    EXPECT_TRUE(view.drawn().sceneKeys);
    EXPECT_TRUE(view.drawn().pinKey);
}

TEST_F(StageViewTest, TheMediaSlotTable) {
    using Slot = StageView::MediaSlot;
    MediaLayer picture, aura, ground, space;
    // Ids and kinds must be set before the layers are copied into the stack below, or the ids used
    // in the table would not match the stack's layers.
    for (MediaLayer* l : {&picture, &aura, &ground, &space}) l->id = Uuid::random();
    picture.source.kind = SourceKind::picture;
    aura.source.kind = SourceKind::aura;
    ground.source.kind = SourceKind::ground;
    space.source.kind = SourceKind::space;
    Stack bare, mixOnly, layered;
    // One finish card and no upper layers: enough to bring the layer chip without any layer to
    // choose.
    mixOnly.finish.push_back({});
    layered.upper = {aura, picture, ground, space};

    struct Case {
        const char* name;
        // A reference, so the stacks above must outlive the table and stay unchanged while it is
        // read.
        const Stack& stack;
        LayerRef shown;
        bool layerChip;
        Slot media;
    };
    // The base keeps the media chip in every stack here. The mix keeps it only in the bare stack,
    // and an upper layer gets its own chip only when it is a picture. A stale id falls back to the
    // media chip in the bare stack but gives nothing once there are layers.
    const Case cases[] = {
        {"bare, base", bare, LayerRef::base(), false, Slot::mediaChip},
        {"bare, mix", bare, LayerRef::all(), false, Slot::mediaChip},
        {"bare, stale id", bare, LayerRef::upper(Uuid::random()), false, Slot::mediaChip},
        {"mix cards, base", mixOnly, LayerRef::base(), true, Slot::mediaChip},
        {"mix cards, the mix", mixOnly, LayerRef::all(), true, Slot::none},
        {"layers, base", layered, LayerRef::base(), true, Slot::mediaChip},
        {"layers, the mix", layered, LayerRef::all(), true, Slot::none},
        {"layers, a picture", layered, LayerRef::upper(picture.id), true, Slot::layerMediaChip},
        {"layers, aura", layered, LayerRef::upper(aura.id), true, Slot::none},
        {"layers, ground", layered, LayerRef::upper(ground.id), true, Slot::none},
        {"layers, space", layered, LayerRef::upper(space.id), true, Slot::none},
        {"layers, a stale id", layered, LayerRef::upper(Uuid::random()), true, Slot::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StageView::ChipRow row = StageView::chipRow(c.stack, c.shown);
        EXPECT_EQ(row.layerChip, c.layerChip);
        EXPECT_EQ(row.media, c.media);
        // The index is checked only where a layer's media chip is expected; the picture is second
        // in `upper`, hence 1.
        if (c.media == Slot::layerMediaChip) {
            EXPECT_EQ(row.layerIndex, 1u);
        }
    }
}

TEST_F(StageViewTest, TheNoticeWinsOverTheSavingMarkAndCountsDownOnlyWithItsStart) {
    using Notice = StageView::NoticeSlot;
    // Scenes are counted from 0 in the model and from 1 in the text.
    EXPECT_EQ(StageView::savingText(0), "Saving into scene 1");
    EXPECT_EQ(StageView::savingText(7), "Saving into scene 8");

    m().savingInto.set(7);
    frame();
    EXPECT_EQ(view.drawn().notice, Notice::saving);
    m().notice.set("Move Point");
    // A notice without a start time shows but has no countdown; setting the time below is all that
    // adds it.
    m().noticeSince.set(std::nullopt);
    m().message.set("Drop a picture");
    frame();
    EXPECT_EQ(view.drawn().notice, Notice::notice);
    EXPECT_FALSE(view.drawn().countdown);
    EXPECT_TRUE(view.drawn().message);
    m().noticeSince.set(1.0);
    frame();
    EXPECT_TRUE(view.drawn().countdown);
    // The saving mark returns by itself, because savingInto stayed set underneath the notice.
    m().notice.set(std::nullopt);
    frame();
    EXPECT_EQ(view.drawn().notice, Notice::saving);
    m().savingInto.set(std::nullopt);
    frame();
    EXPECT_EQ(view.drawn().notice, Notice::none);
}

// A message is read whole while it shows: beside the chain label on one line or two, or the chain label
// yields to it; only one too long for two lines of the whole row is cut, and shows whole under the
// pointer. Nothing is drawn over anything else, and the lines stay inside the row.
TEST_F(StageViewTest, AMessageIsReadWholeAndTheChainLabelYieldsToIt) {
    // The first callback gives the label's width and the second draws it. Capturing `this` is
    // enough, since the view and the model belong to the same fixture.
    view.chips.chainLabel = {[this] { return ChainLabel::width(m()); },
                             [this] { ChainLabel::show(m(), StageView::kRowHeight); }};
    // Eight effects make a long chain label, so that it competes with the messages for the row.
    m().stack.modify([](Stack& s) {
        for (EffectKind kind :
             {EffectKind::flow, EffectKind::bloom, EffectKind::frost, EffectKind::mirror, EffectKind::swirl,
              EffectKind::ripple, EffectKind::halftone, EffectKind::grain})
            s.layers.emplace_back(kind);
    });
    std::string endless = "Saved";
    // Adds 40 times 7 characters to the first 5, giving 285, more than two lines of the row hold.
    for (int i = 0; i < 40; ++i) endless += " and on";
    struct Case {
        std::string message;
        std::size_t lines;
        bool cut;
    };
    const Case cases[] = {
        {"Saved", 1, false},
        {"Saved the look \u201cA very long name for a look that goes on and on and on\u201d into your looks",
         1, false},
        {"Saved: No file chooser could open: install zenity, or a desktop portal (xdg-desktop-portal-gtk), "
         "then choose again, or save the look under Yours and open it from there later",
         2, false},
        {endless, 2, true},
    };
    for (const Case& c : cases) {
        m().message.set(c.message);
        std::vector<Painter::Mark> marks;
        h.frame([&] {
            // Recording is on only around show(), so the marks come from this view alone.
            h.kit().setRecording(&marks);
            view.show(m(), {{0, 0}, {1000, 600}});
            h.kit().setRecording(nullptr);
        });
        const StageBox row = *view.drawn().layout.lowerRow;
        const std::vector<std::string>& lines = view.drawn().messageLines;
        EXPECT_EQ(lines.size(), c.lines) << c.message;
        std::string joined;
        for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
        // Lines break at spaces, so joining them with single spaces gives back the whole message
        // unless some of it was cut.
        EXPECT_EQ(joined == c.message, !c.cut) << joined;
        // Both start at the opposite ends of the row. If the chain label yields and draws nothing,
        // chainEnd stays at the left edge and the overlap check still holds.
        float chainEnd = row.min.x, messageStart = row.max.x;
        int messageMarks = 0;
        for (const Painter::Mark& mk : marks) {
            // Text that ends above the lower row belongs to other parts of the column.
            if (mk.kind != Painter::Mark::Kind::text || mk.max.y < row.min.y) continue;
            if (std::find(lines.begin(), lines.end(), mk.text) != lines.end()) {
                messageStart = std::min(messageStart, mk.min.x);
                EXPECT_GE(mk.min.y, row.min.y - 1) << mk.text;
                EXPECT_LE(mk.max.y, row.max.y + 1) << mk.text;
                ++messageMarks;
            } else if (mk.max.x < view.drawn().sceneKeys->min.x) {
                chainEnd = std::max(chainEnd, mk.max.x);
            }
        }
        // Each expected line must be drawn exactly once.
        EXPECT_EQ(messageMarks, static_cast<int>(c.lines)) << c.message;
        EXPECT_LE(chainEnd, messageStart) << c.message;

        // Under the pointer a cut message shows whole.
        h.pointer({messageStart + 4, (row.min.y + row.max.y) / 2});
        // Four frames of 0.3 make 1.2 seconds of rest, and the tip may appear only for the cut
        // message.
        for (int i = 0; i < 4; ++i) frame(0.3);
        EXPECT_EQ(view.drawn().messageTip, c.cut) << c.message;
        // Moves the pointer off the message and draws once, so that no hover carries over into the
        // next case.
        h.pointer({0, 0});
        frame();
    }

    // Lines break at spaces and each fits; a word too long for a line is cut.
    const FontFace face = Font::ui10_5();
    h.frame([&] {
        // The width fits "one two" but ends inside "three", so the whole word must move to the
        // second line.
        const std::vector<std::string> two =
            StageView::messageLines(face, "one two three four", face.measure("one two thr").x, 2);
        EXPECT_EQ(two, (std::vector<std::string>{"one two", "three four"}));
        const std::vector<std::string> one = StageView::messageLines(face, "one two", 1000, 2);
        EXPECT_EQ(one, std::vector<std::string>{"one two"});
    });
}

// A layer whose title is too long for the room left of the scene keys: its chain label is cut at its
// tail with "…" and ends before the keys and their title, message or none.
TEST_F(StageViewTest, ALongLayerTitleEndsInAnEllipsisBeforeTheSceneKeys) {
    view.chips.chainLabel = {[this] { return ChainLabel::width(m()); },
                             [this] { ChainLabel::show(m(), StageView::kRowHeight); }};
    MediaLayer picture;
    picture.id = Uuid::random();
    picture.source.kind = SourceKind::picture;
    std::string name = "Sunset";
    // The name grows to 6 + 8 * 17 = 142 characters, too long for the room beside the keys.
    for (int i = 0; i < 8; ++i) name += " over the harbour";
    picture.source.mediaPath = "/pictures/" + name + ".png";
    // The layer is copied in with its id, which is how shownLayer finds it afterwards.
    m().stack.modify([&](Stack& s) {
        s.upper.push_back(picture);
        s.upper.back().cards.emplace_back(EffectKind::grain);
    });
    m().shownLayer.set(LayerRef::upper(picture.id));
    // The label must end properly both with the row to itself and when a message takes part of it.
    for (const std::optional<std::string>& message :
         {std::optional<std::string>{}, std::optional<std::string>{"Saved"}}) {
        m().message.set(message);
        std::vector<Painter::Mark> marks;
        h.frame([&] {
            h.kit().setRecording(&marks);
            view.show(m(), {{0, 0}, {1000, 600}});
            h.kit().setRecording(nullptr);
        });
        const StageBox row = *view.drawn().layout.lowerRow;
        const StageBox keys = *view.drawn().sceneKeys;
        // These point into `marks`, which must not change while they are in use.
        std::vector<const Painter::Mark*> chain;
        for (const Painter::Mark& mk : marks)
            if (mk.kind == Painter::Mark::Kind::text && mk.min.y >= row.min.y - 1 &&
                mk.text.rfind("Layer 2 \u00b7", 0) == 0)
                chain.push_back(&mk);
        ASSERT_EQ(chain.size(), 1u) << message.value_or("no message");
        const std::string& text = chain[0]->text;
        // The label starts with the file's name, without its folder, and keeps its beginning when
        // cut.
        EXPECT_EQ(text.rfind("Layer 2 \u00b7 Sunset over", 0), 0u) << text;
        // The ellipsis takes three bytes in UTF-8, so the last three bytes are compared.
        EXPECT_EQ(text.substr(text.size() - 3), "\u2026") << text;
        EXPECT_LE(chain[0]->max.x, keys.min.x) << message.value_or("no message");
    }
}

// In a narrow column the song chip gives way to the chips at the right: a click where they would meet
// goes to theirs, and the song chip's own start still answers.
TEST_F(StageViewTest, ANarrowRowCutsTheSongChipNotTheChipsAtTheRight) {
    int songClicks = 0, stageClicks = 0;
    // Builds a stand-alone chip: a fixed width and a button that counts its clicks in the caller's
    // variable, which must outlive the view's frames.
    const auto chip = [](const char* id, float width, int& clicks) {
        return StageView::Slot{[width] { return width; },
                               [id, width, &clicks] {
                                   if (ImGui::InvisibleButton(id, {width, StageView::kRowHeight})) ++clicks;
                               }};
    };
    // Widths of 300 and 200 in a column of 400 would overlap by at least 100.
    view.chips.song = chip("song", 300, songClicks);
    view.chips.stage = chip("stage", 200, stageClicks);
    const auto show = [&] { view.show(m(), {{0, 0}, {400, 600}}); };
    const float y = view.layout({{0, 0}, {400, 600}}, false).chipRow.min.y + StageView::kRowHeight / 2;
    // An ImGui button answers on release, after it was hovered and pressed, so the pointer needs a
    // frame for each of the three steps.
    const auto click = [&](float x) {
        h.pointer({x, y});
        h.frame(show);
        h.pointer({x, y}, true);
        h.frame(show);
        h.pointer({x, y}, false);
        h.frame(show);
    };
    click(250);  // under both
    EXPECT_EQ(stageClicks, 1);
    EXPECT_EQ(songClicks, 0);
    click(50);
    EXPECT_EQ(songClicks, 1);
    EXPECT_EQ(stageClicks, 1);
}

TEST_F(StageViewTest, TheStagesPlaceIsNotPublishedWhileTheExportIsSetUp) {
    using Kind = AppModel::ExportStage::Kind;
    // With no export under way the place is published.
    EXPECT_TRUE(frame());
    for (auto [kind, published] :
         {std::pair{Kind::setup, false}, {Kind::exporting, true}, {Kind::done, true}}) {
        AppModel::ExportStage stage;
        stage.kind = kind;
        m().exportStage.set(stage);
        const std::optional<StageBox> anchor = frame();
        // Only the setup step withholds the place; exporting and done publish it again.
        EXPECT_EQ(anchor.has_value(), published);
        if (anchor) {
            EXPECT_FLOAT_EQ(anchor->min.y, view.drawn().layout.canvas.min.y);
        }
    }
}

TEST(StageVeil, BlackoutWinsAndOutOfLiveModeTheMasterDoesNothing) {
    // Blackout gives a full veil whatever the other two arguments are.
    EXPECT_EQ(StageVeil::opacity(true, true, 0.5), 1);
    EXPECT_EQ(StageVeil::opacity(true, false, 1), 1);
    // In Live mode the veil is one minus the master, so 0.5 gives 0.5, 1 gives 0 and 0 gives 1.
    EXPECT_EQ(StageVeil::opacity(false, true, 0.5), 0.5);
    EXPECT_EQ(StageVeil::opacity(false, true, 1), 0);
    EXPECT_EQ(StageVeil::opacity(false, true, 0), 1);
    // Out of Live mode even a master of 0 leaves the stage unveiled.
    EXPECT_EQ(StageVeil::opacity(false, false, 0), 0);
}

// Resting on a key, then Live mode by a key of the keyboard: the row goes, and the preview with it.
TEST_F(StageViewTest, LiveModeEndsThePreviewOfTheKeyRestedOn) {
    saveSlot(1);
    frame();
    ASSERT_TRUE(view.drawn().sceneKeys);
    const StageBox keys = *view.drawn().sceneKeys;
    const float titleless = keys.min.x;
    // One key and one gap past the start is the second key, index 1, and 14 more lands inside it.
    h.pointer({titleless + SceneKey::kSize + SceneKeys::kSpacing + 14, (keys.min.y + keys.max.y) / 2});
    // Keeps the pointer still for 40 frames so that resting on the key starts the preview.
    for (int i = 0; i < 40; ++i) frame();
    ASSERT_EQ(m().previewScene.get(), 1);
    // The pointer never moves away, so the preview has to end because its key is no longer drawn.
    m().liveMode.set(true);
    frame();
    frame();
    EXPECT_EQ(m().previewScene.get(), std::nullopt);
}

}  // namespace
}  // namespace tessaron
