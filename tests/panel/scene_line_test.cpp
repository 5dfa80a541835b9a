// The scene line: which scene it names and in what words for the model's states (armed, gliding in,
// current, being written, none), the layer's name, the wait bar's progress, and one drawn line with its
// key, texts and colours.
#include "panel/scene_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cards/view_model.h"
#include "kit/painter.h"
#include "window/stage/scene_key.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;

// Progress is (beats - from) / span held to 0..1, so 10 between 8 and 12 gives 2 / 4 = 0.5. A span
// under 0.001 beat counts as 0.001, which keeps the division defined when until equals from or
// lies before it: at 8.0005 that is 0.0005 / 0.001 = 0.5. A beat position that is not a number
// gives an empty bar.
TEST(SceneLine, WaitProgress) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double beats, from, until, progress;
    } cases[] = {
        {"at the start", 8, 8, 12, 0},
        {"half way", 10, 8, 12, 0.5},
        {"at the beat", 12, 8, 12, 1},
        {"before the start", 7, 8, 12, 0},
        {"past the beat", 13, 8, 12, 1},
        {"no span: empty up to the start", 8, 8, 8, 0},
        {"no span: half of 0.001 beat", 8.0005, 8, 8, 0.5},
        {"no span: full a thousandth after", 8.001, 8, 8, 1},
        {"a span below 0", 8.0005, 8, 6, 0.5},
        {"a beat position that is not a number", nan, 8, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 8.0005 - 8 is not exact in binary, and dividing by 0.001 magnifies the error, hence the
        // tolerance.
        EXPECT_NEAR(SceneLine::waitProgress(c.beats, c.from, c.until), c.progress, 1e-9);
    }
}

// The rig owns the model and the kit that the line is drawn with. Tests change the model through
// its observable fields and then ask either SceneLine::shown for the plain values or the painter's
// marks for what was drawn.
class SceneLineTest : public ::testing::Test {
protected:
    testkit::ViewModel rig{{420, 60}};
    // Bound to the rig's model, so it must stay declared after rig: members are initialised in the
    // order of their declaration.
    AppModel& model = *rig.model;

    // Goes through modify, as the book is an observed value. Passing nullopt would leave no slot
    // current.
    void current(std::optional<std::int64_t> slot) {
        model.book.modify([&](SceneBook& b) { b.setCurrent(slot); });
    }
    // Appends to the upper layers already there. Layer numbers count the base as 1, so the first
    // one added is layer 2.
    void addMediaLayers(int count) {
        model.stack.modify([&](Stack& s) {
            for (int i = 0; i < count; ++i) s.upper.emplace_back(SourceSettings{});
        });
    }
};

TEST_F(SceneLineTest, IsEmptyWithNothingArmedOrCurrent) {
    EXPECT_EQ(SceneLine::shown(model, 0), std::nullopt);
    std::vector<Mark> marks;
    // The kit writes into this local vector during the frame, so recording is switched off again
    // before the vector goes out of scope.
    rig.h.kit().setRecording(&marks);
    rig.h.frame([&] { SceneLine{}.show(model); });
    rig.h.kit().setRecording(nullptr);
    EXPECT_TRUE(marks.empty());
}

// The steps build on one model, so their order matters: each state is laid over what the earlier
// ones left, which shows which of them wins.
TEST_F(SceneLineTest, TellsTheScenesState) {
    current(0);
    auto line = SceneLine::shown(model, 0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->slot, 0);
    EXPECT_EQ(line->status, "Your changes go into it");
    EXPECT_FALSE(line->armed);
    EXPECT_FALSE(line->saving);
    EXPECT_EQ(line->wait, 0);
    EXPECT_EQ(line->layer, "");

    // An empty stack is enough here: the status turns on a glide being present, not on what is in
    // it.
    model.panelGlide.set(Stack{});
    EXPECT_EQ(SceneLine::shown(model, 0)->status, "Coming in");

    // Armed wins over the glide and names the armed slot; its bar follows the beat.
    model.armedScene.set(4);
    model.armedFrom.set(8.0);
    model.armedUntil.set(12.0);
    // Beat 11 between 8 and 12 gives (11 - 8) / 4 = 0.75. Slot 0 is still current and the glide
    // still set, so slot 4 and its status come from the armed scene alone.
    line = SceneLine::shown(model, 11);
    EXPECT_EQ(line->slot, 4);
    EXPECT_EQ(line->status, "Comes in on the beat");
    EXPECT_TRUE(line->armed);
    EXPECT_DOUBLE_EQ(line->wait, 0.75);

    // The status is in ink while the shown slot is being written.
    model.savingInto.set(0);
    // Slot 0 is current and being written, but the line shows the armed slot 4, so it does not
    // count as saving.
    EXPECT_FALSE(SceneLine::shown(model, 11)->saving);
    model.savingInto.set(4);
    EXPECT_TRUE(SceneLine::shown(model, 11)->saving);

    // When the switch fires the line follows the shelf again.
    model.armedScene.set(std::nullopt);
    // The glide has to go as well, or the status would read "Coming in" once nothing is armed.
    model.panelGlide.set(std::nullopt);
    current(4);
    // armedFrom and armedUntil still hold 8 and 12, which at beat 13 would fill the bar. The wait
    // is 0 because no scene is armed.
    line = SceneLine::shown(model, 13);
    EXPECT_EQ(line->status, "Your changes go into it");
    EXPECT_EQ(line->wait, 0);
}

// With the base layer alone the name would tell nothing and stays empty. A card on the mix or a
// further media layer makes it appear.
TEST_F(SceneLineTest, NamesTheLayerOnlyBeyondTheBaseLayer) {
    current(2);
    EXPECT_EQ(SceneLine::shown(model, 0)->layer, "");

    model.stack.modify([](Stack& s) { s.finish.emplace_back(); });  // one mix card is enough
    EXPECT_EQ(SceneLine::shown(model, 0)->layer, "on layer 1");
    // Takes the mix card away again, so that the next name is owed to the media layers.
    model.stack.modify([](Stack& s) { s.finish.clear(); });

    addMediaLayers(2);
    EXPECT_EQ(SceneLine::shown(model, 0)->layer, "on layer 1");
    // A media layer's number is its index in upper plus 2, so upper[1] is layer 3. A reference
    // whose id is not in the stack falls back to layer 2.
    const struct {
        const char* name;
        LayerRef shown;
        const char* layer;
    } cases[] = {
        {"the second media layer", LayerRef::upper(model.stack().upper[1].id), "on layer 3"},
        {"the first media layer", LayerRef::upper(model.stack().upper[0].id), "on layer 2"},
        {"a media layer that is gone", LayerRef::upper(Uuid::random()), "on layer 2"},
        {"the mix", LayerRef::all(), "on the mix"},
        {"the base", LayerRef::base(), "on layer 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The layer is switched before the slot is set, since current() writes to the shelf of the
        // layer then shown. In the other order the new layer's shelf could have no current scene
        // and shown() would return nothing.
        model.shownLayer.set(c.shown);
        current(2);  // the shown layer's own shelf
        // Guards the dereference on the next line, which is undefined on an empty optional.
        ASSERT_TRUE(SceneLine::shown(model, 0));
        EXPECT_EQ(SceneLine::shown(model, 0)->layer, c.layer);
    }
}

// Slot 0 is current while slot 2 is armed and being written, so the drawn number, title and status
// must come from slot 2. Slots count from 0 and titles from 1: slot 2 is "Scene 3".
TEST_F(SceneLineTest, DrawsTheKeyTextsAndBar) {
    const Theme& theme = Theme::dusk();
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
    current(0);
    model.armedScene.set(2);
    model.armedFrom.set(8.0);
    model.armedUntil.set(12.0);
    model.savingInto.set(2);
    addMediaLayers(1);
    // Drawing takes its beat from the music frame. 9 between 8 and 12 gives the quarter that the
    // bar is checked against below.
    rig.h.kit().setMusicFrame([](double) {
        LiveEngine::Frame frame = LiveEngine::Frame::empty();
        frame.beats = 9;
        return frame;
    });
    // Draws one frame and hands back its marks. The cursor is set afresh each time, so the line
    // lands in the same place in every frame.
    auto marksOf = [&] {
        std::vector<Mark> marks;
        rig.h.kit().setRecording(&marks);
        rig.h.frame([&] {
            ImGui::SetCursorScreenPos({0, 10});
            SceneLine{}.show(model);
        });
        rig.h.kit().setRecording(nullptr);
        return marks;
    };
    // The pointer goes into the vector passed in and dies when that vector is reassigned, so a
    // text is looked up again after each new marksOf().
    auto text = [](const std::vector<Mark>& marks, const std::string& t) -> const Mark* {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == t) return &m;
        return nullptr;
    };

    std::vector<Mark> marks = marksOf();
    // The key's number is the scene keys' dot number 3, every dot in ink, centred in the key.
    const ImVec2 key{0, 10 + (SceneLine::height() - SceneLine::kKey) / 2};
    std::vector<std::pair<float, float>> drawnDots, numberDots;
    // Taking off the key's origin gives positions inside the key, the same coordinates that dots()
    // returns.
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::circle && m.colour == theme.ink)
            drawnDots.push_back({m.centre().x - key.x, m.centre().y - key.y});
    const SceneNumber three{.number = 3, .colour = theme.ink, .faint = faint, .pitch = 2.2f, .dot = 1.6f};
    for (const SceneNumber::Dot& d : three.dots({SceneLine::kKey, SceneLine::kKey}))
        numberDots.push_back({d.centre.x, d.centre.y});
    // The loop below indexes both lists by the same i, so a difference in count has to stop the
    // test here.
    ASSERT_EQ(drawnDots.size(), numberDots.size());
    for (std::size_t i = 0; i < drawnDots.size(); ++i) {
        EXPECT_NEAR(drawnDots[i].first, numberDots[i].first, 0.01) << i;
        EXPECT_NEAR(drawnDots[i].second, numberDots[i].second, 0.01) << i;
    }
    ASSERT_NE(text(marks, "Scene 3"), nullptr);
    EXPECT_EQ(text(marks, "Scene 3")->colour, theme.ink);
    ASSERT_NE(text(marks, "on layer 1"), nullptr);
    EXPECT_EQ(text(marks, "on layer 1")->colour, faint);
    ASSERT_NE(text(marks, "Comes in on the beat"), nullptr);
    EXPECT_EQ(text(marks, "Comes in on the beat")->colour, theme.ink);  // being written
    EXPECT_GT(text(marks, "Comes in on the beat")->min.x, text(marks, "on layer 1")->max.x + 7);
    // The wait bar: a quarter of the way, in ink at 0.14, clipped to the key's first quarter.
    bool bar = false;
    // The bar shares its ink with other marks, so its opacity is what tells it apart.
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == theme.ink && std::fabs(m.opacity - 0.14) < 1e-9)
            bar = true;
    EXPECT_TRUE(bar);

    // Written no more: the status dims on the ui spring.
    model.savingInto.set(std::nullopt);
    marks = marksOf();
    const Mark* status = text(marks, "Comes in on the beat");
    ASSERT_NE(status, nullptr);
    // One frame after the change the colour is on its way, so it equals neither end.
    EXPECT_NE(status->colour, theme.ink);
    EXPECT_NE(status->colour, faint);
    // These frames are drawn just to let the spring run on. It closes in on its target gradually,
    // hence the tolerance below.
    for (int i = 0; i < 60; ++i) marksOf();
    marks = marksOf();
    status = text(marks, "Comes in on the beat");
    ASSERT_NE(status, nullptr);
    EXPECT_NEAR(status->colour.r, faint.r, 1e-3);
}

}  // namespace
}  // namespace tessaron
