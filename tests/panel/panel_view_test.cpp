// The side panel: its titles and small texts by the stack's layers, the card rows with their group
// headers (runs, folding, an orphan group id, a drag), the drawn column with its section row, and the
// scroll to a card that has just been added.
#include "panel/panel_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/effect_card.h"
#include "cards/view_model.h"
#include "kit/painter.h"
#include "model/scene_glide.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;

Stack withMedia(int media, int mix) {
    Stack s;
    for (int i = 0; i < media; ++i) s.upper.emplace_back(SourceSettings{});
    for (int i = 0; i < mix; ++i) s.finish.emplace_back(EffectKind::grain);
    return s;
}

TEST(PanelView, TitlesAndTextsFollowTheLayers) {
    const Stack plain = withMedia(0, 0);
    EXPECT_EQ(PanelView::sectionTitle(plain, LayerRef::base()), "Effects");
    EXPECT_EQ(PanelView::layersNote(plain, LayerRef::base()), std::nullopt);
    EXPECT_FALSE(PanelView::layered(plain));

    const Stack mixed = withMedia(0, 1);
    EXPECT_EQ(PanelView::sectionTitle(mixed, LayerRef::base()), "Effects on layer 1");
    EXPECT_EQ(PanelView::layersNote(mixed, LayerRef::base()), "editing one on its own");
    EXPECT_EQ(PanelView::layersNote(mixed, LayerRef::all()), "mixed, top over bottom");
    EXPECT_EQ(PanelView::sectionTitle(mixed, LayerRef::all()), "Effects on the mix");

    const Stack three = withMedia(3, 0);
    EXPECT_EQ(PanelView::sectionTitle(three, LayerRef::upper(three.upper[0].id)), "Effects on layer 2");
    EXPECT_EQ(PanelView::sectionTitle(three, LayerRef::upper(three.upper[2].id)), "Effects on layer 4");
    // A media layer that is gone counts as the first.
    EXPECT_EQ(PanelView::sectionTitle(three, LayerRef::upper(Uuid::random())), "Effects on layer 2");
    EXPECT_FALSE(PanelView::offersLayer(three));
    EXPECT_TRUE(PanelView::offersLayer(withMedia(2, 0)));

    EXPECT_EQ(PanelView::emptyText(LayerRef::all()),
              "Nothing on everything yet. Cards here work on the finished picture.");
    EXPECT_EQ(PanelView::emptyText(LayerRef::base()), "No effects on this layer. It's laid in as it is.");
}

TEST(PanelView, ArrivalNearestTheEndWins) {
    std::vector<EffectLayer> cards{EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::grain),
                                   EffectLayer(EffectKind::halftone)};
    std::map<Uuid, AppModel::Arrival> arrivals{{cards[0].id, AppModel::Arrival::added},
                                               {cards[1].id, AppModel::Arrival::returned}};
    EXPECT_EQ(PanelView::arrivalTarget(cards, arrivals), cards[1].id);
    EXPECT_EQ(PanelView::arrivalTarget(cards, {}), std::nullopt);
    // The row's anchored point meets the same share of the visible area.
    EXPECT_DOUBLE_EQ(PanelView::anchoredScroll(1000, 100, 600, 0.25), 1000 + 0.25 * (100 - 600));
}

class PanelRows : public ::testing::Test {
protected:
    StackReorder reorder;
    std::vector<EffectLayer> cards;
    CardGroup group{Uuid::random(), "G", true, 1.0, false};

    void make(const std::vector<bool>& grouped) {
        cards.clear();
        for (bool g : grouped) {
            EffectLayer c(EffectKind::bloom);
            if (g) c.group = group.id;
            cards.push_back(c);
        }
    }
};

TEST_F(PanelRows, ARunOfAGroupHasOneHeader) {
    make({false, true, true, true});
    const auto rows = PanelView::rows(cards, {group}, reorder);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(rows[0].header);
    EXPECT_FALSE(rows[0].indented);
    EXPECT_TRUE(rows[1].header);
    EXPECT_EQ(rows[1].members.size(), 3u);
    EXPECT_FALSE(rows[2].header);
    EXPECT_FALSE(rows[3].header);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(rows[i].indented);
        EXPECT_TRUE(rows[i].shown);
    }

    // Folded: the header stays, its cards go.
    group.folded = true;
    const auto folded = PanelView::rows(cards, {group}, reorder);
    EXPECT_TRUE(folded[1].header);
    EXPECT_EQ(folded[1].members.size(), 3u);
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(folded[i].shown);
}

TEST_F(PanelRows, TwoRunsTwoHeadersAndAnOrphanNone) {
    make({true, false, true});
    const auto rows = PanelView::rows(cards, {group}, reorder);
    EXPECT_TRUE(rows[0].header);
    EXPECT_TRUE(rows[2].header);
    EXPECT_EQ(rows[0].members.size(), 2u);

    // A group id with no record: no header, never hidden, still indented.
    const auto orphan = PanelView::rows(cards, {}, reorder);
    EXPECT_FALSE(orphan[0].header);
    EXPECT_TRUE(orphan[0].shown);
    EXPECT_TRUE(orphan[0].indented);
}

class PanelViewTest : public ::testing::Test {
protected:
    testkit::ViewModel rig{{420, 500}};
    AppModel& model = *rig.model;
    std::unique_ptr<PanelView> panel = std::make_unique<PanelView>(model);
    std::vector<Mark> marks;

    void SetUp() override {
        Stack s;
        for (int i = 0; i < 3; ++i) s.layers.emplace_back(EffectKind::bloom);
        model.stack.set(s);
        model.shownLayer.set(LayerRef::base());
        model.expandedLayers.set({});
    }
    void TearDown() override { panel.reset(); }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            marks.clear();
            rig.h.kit().setRecording(&marks);
            rig.h.frame([&] { panel->show({10, 0}, {410, 500}); });
            rig.h.kit().setRecording(nullptr);
        }
    }
    const Mark* text(const std::string& what) const {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == what) return &m;
        return nullptr;
    }
};

TEST_F(PanelViewTest, DrawsTheCardsOneUnderAnother) {
    model.armedScene.set(0);  // the header shows its scene line
    frame(3);
    const auto& placed = panel->placed();
    ASSERT_EQ(placed.size(), 3u);
    const auto& cards = model.stack.get().layers;
    double bottom = 0;
    for (const EffectLayer& c : cards) {
        const auto& p = placed.at(c.id);
        EXPECT_GE(p.top, bottom);
        EXPECT_GE(p.height, EffectCard::kHeader);
        bottom = p.top + p.height;
    }
    // The drag engine hears the measured heights.
    EXPECT_EQ(panel->reorder().heights.get().size(), 3u);
    EXPECT_NE(text("Effects"), nullptr);
    EXPECT_NE(text("3 of 3 on"), nullptr);
    EXPECT_NE(text("Open all"), nullptr);
    EXPECT_NE(text("Layers"), nullptr);
    EXPECT_EQ(text("editing one on its own"), nullptr);
    // Nothing of the column or the header reaches past the panel's sides.
    ASSERT_NE(text("Comes in on the beat"), nullptr);
    for (const Mark& m : marks) {
        if (m.kind == Mark::Kind::text) {
            EXPECT_LE(m.max.x, 410.5f) << m.text;
        }
    }
}

TEST_F(PanelViewTest, SectionRowByState) {
    model.stack.modify([](Stack& s) {
        for (EffectLayer& c : s.layers) c.enabled = false;
    });
    model.expandedLayers.set({model.stack.get().layers[0].id});
    frame(2);
    const Theme theme = Theme::dusk();
    const Mark* count = text("0 of 3 on");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->colour, theme.ink);
    EXPECT_NE(text("Close all"), nullptr);

    model.selectedCards.set({model.stack.get().layers[0].id});
    frame(2);
    EXPECT_NE(text("Ctrl-click another to group"), nullptr);
    model.selectedCards.set({model.stack.get().layers[0].id, model.stack.get().layers[1].id});
    frame(2);
    EXPECT_NE(text("Group 2"), nullptr);
    EXPECT_NE(text("\u00d7"), nullptr);

    model.stack.set(Stack{});
    frame(2);
    EXPECT_EQ(text("Open all"), nullptr);
    EXPECT_EQ(text("0 of 0 on"), nullptr);
}

TEST_F(PanelViewTest, RowsEaseToTheirNewPlaces) {
    frame(3);
    const Uuid second = model.stack.get().layers[1].id;
    const double before = panel->placed().at(second).top;
    model.stack.modify([](Stack& s) { s.layers.erase(s.layers.begin()); });
    frame(1);
    const auto& moving = panel->placed().at(second);
    EXPECT_LT(moving.top, before);
    EXPECT_GT(moving.drawn, moving.top + 1);
    EXPECT_LT(moving.drawn, before);
    frame(40);
    EXPECT_NEAR(panel->placed().at(second).drawn, panel->placed().at(second).top, 0.5);
}

TEST_F(PanelViewTest, AddingACardScrollsToItDeletingDoesNot) {
    model.stack.modify([](Stack& s) {
        for (int i = 0; i < 8; ++i) s.layers.emplace_back(EffectKind::grain);
    });
    frame(3);
    EXPECT_EQ(panel->scrollY(), 0);

    model.addEffect(EffectKind::halftone);
    frame(40);
    const Uuid added = model.stack.get().layers.back().id;
    const auto& p = panel->placed().at(added);
    const double want = PanelView::anchoredScroll(p.top, p.height, panel->scroll().viewport.get(),
                                                  panel->scroll().cardAnchor());
    // At the anchor, or as near as the column's end lets it come; the card in full view.
    EXPECT_GT(panel->scrollY(), 0);
    EXPECT_LE(panel->scrollY(), want + 1);
    EXPECT_GE(p.top - panel->scrollY(), 0);
    EXPECT_LE(p.top + p.height - panel->scrollY(), panel->scroll().viewport.get());

    // Removing a card leaves the scroll where it is (bar the column's own end).
    const double before = panel->scrollY();
    model.arrivals.set({});
    model.stack.modify([](Stack& s) { s.layers.erase(s.layers.begin()); });
    frame(20);
    EXPECT_LE(panel->scrollY(), before);
}

// Opening a card whose body would fall below the panel's bottom scrolls the column just enough to show it
// whole; opening one already in view leaves the scroll alone.
TEST_F(PanelViewTest, OpeningACardNearTheBottomScrollsItIntoView) {
    EXPECT_EQ(PanelView::revealScroll(100, 50, 300, 0), 0);     // in view
    EXPECT_EQ(PanelView::revealScroll(280, 50, 300, 0), 30);    // its bottom shown
    EXPECT_EQ(PanelView::revealScroll(280, 500, 300, 0), 280);  // taller than the view: its top
    EXPECT_EQ(PanelView::revealScroll(40, 50, 300, 100), 40);   // above the view: its top
    model.stack.modify([](Stack& s) {
        for (int i = 0; i < 5; ++i) s.layers.emplace_back(EffectKind::grain);
    });
    frame(3);
    ASSERT_EQ(panel->scrollY(), 0);
    const double visible = panel->scroll().viewport.get();
    // The lowest card in view, opened, grows past the bottom: the column follows it.
    const std::vector<EffectLayer>& cards = model.stack.get().layers;
    std::optional<Uuid> low;
    for (const EffectLayer& c : cards) {
        const auto& p = panel->placed().at(c.id);
        if (p.top + p.height <= visible) low = c.id;
    }
    ASSERT_TRUE(low);
    model.expandedLayers.set({*low});
    frame(60);
    const auto& p = panel->placed().at(*low);
    EXPECT_GT(panel->scrollY(), 0);
    EXPECT_LE(p.top + p.height - panel->scrollY(), visible + 1);
    EXPECT_GE(p.top - panel->scrollY(), -1);
}

TEST_F(PanelViewTest, InASceneGlideRowsEaseInAndOutOverItsLength) {
    frame(3);
    const Uuid second = model.stack.get().layers[1].id;
    const double before = panel->placed().at(second).top;
    // A glide of two seconds: the panel shows its stack, which has lost the first card.
    Stack to = model.stack.get();
    to.layers.erase(to.layers.begin());
    model.glide = SceneGlide{model.stack.get(), to, 0, 2.0};
    model.panelGlide.set(to);
    frame(1);
    const double top = panel->placed().at(second).top;
    const double distance = before - top;
    ASSERT_GT(distance, 10);
    // A quarter of the way through its time the curve has gone about an eighth of the way, where the
    // slow spring would be all but there.
    frame(29);
    const double left = panel->placed().at(second).drawn - top;
    EXPECT_GT(left, 0.75 * distance);
    EXPECT_LT(left, 0.95 * distance);
    frame(60);
    EXPECT_LT(panel->placed().at(second).drawn - top, 0.5 * distance);
    frame(40);
    EXPECT_NEAR(panel->placed().at(second).drawn, top, 0.01);
}

TEST_F(PanelViewTest, TheMovedCardIsDrawnLifted) {
    // The second card's title: where its text's dots begin against where it was laid out, in points.
    const Uuid moved = model.stack.get().layers[1].id;
    const std::string name(title(EffectKind::bloom));
    const Theme& theme = Theme::dusk();
    float laidOut = 0;
    auto titleLeft = [&] {
        frame(1);
        const double drawn = panel->placed().at(moved).drawn;
        const Mark* mark = nullptr;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == name &&
                std::abs(m.min.y - drawn) < EffectCard::kHeader)
                mark = &m;
        EXPECT_NE(mark, nullptr);
        if (!mark) return 0.0;
        laidOut = mark->min.x;
        const gl::Image image = rig.h.render([&] { panel->show({10, 0}, {410, 500}); }, 2);
        // Against the face under the text (lifted, the card's face is another colour).
        const testkit::Rgb8 face = testkit::colourAt(image, static_cast<int>((mark->min.x - 4) * 2),
                                                     static_cast<int>((mark->min.y + mark->max.y)));
        const auto found = testkit::dots(
            image, RGB::bytes(face.r, face.g, face.b), theme.ink,
            {static_cast<int>((mark->min.x - 12) * 2), static_cast<int>((mark->min.y - 2) * 2),
             static_cast<int>((mark->max.x + 12) * 2), static_cast<int>((mark->max.y + 2) * 2)});
        EXPECT_FALSE(found.empty());
        double left = 1e9;
        for (const testkit::Dot& d : found) left = std::min(left, d.x - std::sqrt(d.area) / 2);
        return left / 2 - mark->min.x;
    };
    frame(3);
    const double resting = titleLeft();
    panel->reorder().dragBegan(moved, model.stack.get().layers, model, false);
    frame(30);
    const double lifted = titleLeft();
    // Scaled by 1.015 about the card's centre (x 210), the text moves out by 1.5 % of its distance from
    // the centre (unscaled, the lifted face alone moves its dots' edge by about 0.4 %).
    const double distance = 210 - laidOut;
    EXPECT_GT(resting - lifted, 0.01 * distance);
    EXPECT_LT(resting - lifted, 0.025 * distance);
    panel->reorder().dragEnded(model);
}

TEST_F(PanelViewTest, ACopysGhostFadesInAndOutWhereItLastStood) {
    const Uuid copied = model.stack.get().layers[0].id;
    const std::string name(title(EffectKind::bloom));
    // The faded title marks below the drawn rows: the ghost's (rows are drawn at full opacity).
    auto ghost = [&]() -> const Mark* {
        const Mark* found = nullptr;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == name && m.opacity < 0.999) found = &m;
        return found;
    };
    frame(3);
    EXPECT_EQ(ghost(), nullptr);
    panel->reorder().dragBegan(copied, model.stack.get().layers, model, true);
    panel->reorder().dragMoved(60, model);
    frame(1);
    ASSERT_NE(ghost(), nullptr);
    const double coming = ghost()->opacity;
    frame(30);
    ASSERT_NE(ghost(), nullptr);
    const double shown = ghost()->opacity;
    const float at = ghost()->min.y;
    EXPECT_LT(coming, shown);

    panel->reorder().dragEnded(model);
    frame(1);
    ASSERT_NE(ghost(), nullptr);
    EXPECT_LT(ghost()->opacity, shown);
    EXPECT_NEAR(ghost()->min.y, at, 1);
    frame(30);
    EXPECT_EQ(ghost(), nullptr);
}

}  // namespace
}  // namespace tessaron
