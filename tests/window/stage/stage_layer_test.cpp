// The layer over the stage against a real model: the drag surface and the double click, the crosshair and
// the resting cursor through recording hooks, the lower block, the scene preview, the prompts' texts,
// the point drag and its one undo step, the hit test, the second rings' geometry and the picture framing.
#include "window/stage/stage_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "column_fixture.h"
#include "model/effect_kind.h"
#include "stage/media_source.h"
#include "testkit/media_files.h"

namespace tessaron {
namespace {

using Pt = StageLayer::Pt;
constexpr double kW = 800, kH = 400;

class StageLayerTest : public testkit::ColumnFixture {
protected:
    StageLayerTest() : ColumnFixture({800, 400}) {
        StageLayer::hooks() = {};
        StageLayer::hooks().pushCrosshair = [this] { ++depth, ++pushes; };
        StageLayer::hooks().popCursor = [this] { --depth; };
        StageLayer::hooks().hideCursorUntilMoved = [this] { ++hides; };
        clearCards();  // the stored look's cards would bring handles of their own
        layer = std::make_unique<StageLayer>(m());
    }
    ~StageLayerTest() override {
        layer.reset();
        StageLayer::hooks() = {};
    }
    void frame(double seconds = testkit::KitHarness::kFrame) {
        h.frame([&] { layer->show({{0, 0}, {static_cast<float>(kW), static_cast<float>(kH)}}); }, seconds);
    }
    // One flow card on base at (x, y), open or not; answers its id.
    Uuid addFlow(double x, double y, bool open) {
        EffectLayer flow(EffectKind::flow);
        flow.pointX = x;
        flow.pointY = y;
        m().stack.modify([&](Stack& s) { s.layers.push_back(flow); });
        if (open) {
            m().expandedLayers.set({flow.id});
            m().expandedLayer.set(flow.id);
        } else {
            m().expandedLayers.set({});
            m().expandedLayer.set(std::nullopt);
        }
        return flow.id;
    }
    void clearCards() {
        m().stack.modify([](Stack& s) { s.layers.clear(); });
    }
    const EffectLayer& card(const Uuid& id) {
        for (const EffectLayer& c : m().stack.get().layers)
            if (c.id == id) return c;
        throw std::runtime_error("no card");
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const AppModel::Snapshot& step : m().undoSteps.get()) out.push_back(step.label);
        return out;
    }
    static PointHandle handle(double x, double y, bool open = false) {
        PointHandle p;
        p.id = Uuid::random();
        p.x = x;
        p.y = y;
        p.homeX = 0.9;
        p.homeY = 0.9;
        p.open = open;
        return p;
    }
    // A handle whose card is in the stack: a swirl (distance ring) or mirror (angle ring) at the centre.
    PointHandle ringHandle(EffectKind kind, double value) {
        clearCards();
        EffectLayer card(kind);
        card.pointX = 0.5;
        card.pointY = 0.5;
        const int param = secondRingOf(kind)->param;
        card.values[static_cast<std::size_t>(param)] = value;
        m().stack.modify([&](Stack& s) { s.layers.push_back(card); });
        m().expandedLayers.set({card.id});
        m().expandedLayer.set(card.id);
        return m().pointHandles().back();
    }

    // One frame's marks.
    std::vector<Painter::Mark> drawn(double seconds = testkit::KitHarness::kFrame) {
        std::vector<Painter::Mark> marks;
        h.frame(
            [&] {
                h.kit().setRecording(&marks);
                layer->show({{0, 0}, {static_cast<float>(kW), static_cast<float>(kH)}});
                h.kit().setRecording(nullptr);
            },
            seconds);
        return marks;
    }
    // The strongest opacity of the texts `text` among `marks` (0: not drawn).
    static double textOpacity(const std::vector<Painter::Mark>& marks, const std::string& text) {
        double most = 0;
        for (const auto& mk : marks)
            if (mk.kind == Painter::Mark::Kind::text && mk.text == text) most = std::max(most, mk.opacity);
        return most;
    }
    // The strongest opacity of the reach guide's dots (circles of radius 0.9) and of the handles' ink dots
    // (radius 0.76, within 12 points of `at`).
    static double guideOpacity(const std::vector<Painter::Mark>& marks) {
        double most = 0;
        for (const auto& mk : marks)
            if (mk.kind == Painter::Mark::Kind::circle && std::abs(mk.max.x - mk.min.x - 1.8) < 1e-3)
                most = std::max(most, mk.opacity);
        return most;
    }
    static double handleOpacity(const std::vector<Painter::Mark>& marks, Pt at) {
        double most = 0;
        for (const auto& mk : marks)
            if (mk.kind == Painter::Mark::Kind::circle && std::abs(mk.max.x - mk.min.x - 1.52) < 1e-3 &&
                std::abs(mk.centre().x - at.x) < 13 && std::abs(mk.centre().y - at.y) < 13)
                most = std::max(most, mk.opacity);
        return most;
    }

    std::unique_ptr<StageLayer> layer;
    int depth = 0, pushes = 0, hides = 0;
};

// ---- The layer -----------------------------------------------------------------------------------------

TEST_F(StageLayerTest, WithoutHandlesAPressDragsNothingAndADoubleClickToggles) {
    clearCards();
    ASSERT_TRUE(m().pointHandles().empty());
    h.pointer({400, 200});
    frame();
    h.pointer({400, 200}, true);
    frame();
    EXPECT_FALSE(layer->pointDrag);
    h.pointer({400, 200});
    frame();
    h.pointer({400, 200}, true);
    frame();
    EXPECT_TRUE(m().expanded.get());

    // With an open handle the press starts a drag, and the double click still toggles.
    h.pointer({400, 200});
    frame(0.5);
    addFlow(0.25, 0.25, true);
    h.pointer({400, 200}, true);
    frame();
    EXPECT_TRUE(layer->pointDrag);
    h.pointer({400, 200});
    frame();
    EXPECT_FALSE(layer->pointDrag);
    h.pointer({400, 200}, true);
    frame();
    EXPECT_FALSE(m().expanded.get());
}

TEST_F(StageLayerTest, TheCrosshairIsPushedOnceAndPoppedOnce) {
    addFlow(0.5, 0.5, true);
    h.pointer({900, 200});
    frame();
    EXPECT_EQ(depth, 0);
    h.pointer({400, 200});  // entering with an open handle
    frame();
    EXPECT_EQ(depth, 1);
    h.pointer({900, 200});  // leaving
    frame();
    EXPECT_EQ(depth, 0);

    // A drag that leaves keeps it; its end outside pops it.
    h.pointer({400, 200});
    frame();
    h.pointer({400, 200}, true);
    frame();
    h.pointer({900, 200}, true);
    frame();
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(layer->pointDrag);
    h.pointer({900, 200});
    frame();
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(pushes, 2);

    // The layer going while it shows pops it once.
    h.pointer({400, 200});
    frame();
    EXPECT_EQ(depth, 1);
    layer.reset();
    EXPECT_EQ(depth, 0);
}

TEST_F(StageLayerTest, ALayerGoingMidDragEndsItAsAReleaseDoes) {
    const Uuid id = addFlow(0.5, 0.5, true);
    h.pointer({400, 200});
    frame();
    h.pointer({400, 200}, true);
    frame();
    h.pointer({200, 100}, true);
    frame();
    ASSERT_TRUE(m().heldPoints.count(id));
    layer.reset();
    EXPECT_TRUE(m().heldPoints.empty());
    EXPECT_DOUBLE_EQ(card(id).pointX, 0.25);
    EXPECT_DOUBLE_EQ(card(id).pointY, 0.25);
    EXPECT_EQ(labels(),
              std::vector<std::string>{"Move Point (" + std::string(title(EffectKind::flow)) + ")"});
    EXPECT_EQ(depth, 0);
}

TEST_F(StageLayerTest, ADoubleClickOnASheetsButtonStaysWithTheSheet) {
    // A sheet over the stage whose "Close" closes it at the first click: the second click of a double
    // click lands on the stage, which takes it neither as a press nor as a double click.
    const Uuid id = addFlow(0.1, 0.1, true);  // a press on empty stage would bring this card's point
    bool sheet = true;
    ImVec2 close{};
    const auto frameWithSheet = [&] {
        h.frame([&] {
            layer->show({{0, 0}, {static_cast<float>(kW), static_cast<float>(kH)}});
            if (sheet && !ImGui::IsPopupOpen("Sheet")) ImGui::OpenPopup("Sheet");
            ImGui::SetNextWindowPos({300, 150});
            if (ImGui::BeginPopupModal("Sheet", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
                if (ImGui::Button("Close")) {
                    sheet = false;
                    ImGui::CloseCurrentPopup();
                }
                close = {(ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                         (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2};
                ImGui::EndPopup();
            }
        });
    };
    for (int i = 0; i < 3; ++i) frameWithSheet();
    const auto doubleClick = [&] {
        h.pointer(close);
        frameWithSheet();
        for (int i = 0; i < 2; ++i) {
            h.pointer(close, true);
            frameWithSheet();
            h.pointer(close);
            frameWithSheet();
        }
    };
    doubleClick();
    EXPECT_FALSE(sheet);
    EXPECT_FALSE(m().expanded.get());
    EXPECT_FALSE(layer->pointDrag);
    EXPECT_DOUBLE_EQ(card(id).pointX, 0.1);
    EXPECT_TRUE(labels().empty());
    // With the sheet gone a double click there is the stage's.
    h.frame([] {}, 0.5);
    doubleClick();
    EXPECT_TRUE(m().expanded.get());
}

// A control drawn over the stage (an invitation, a status key) takes its press whole: the open card's
// point stays, no undo step comes, and a double click on it leaves the stage as it was.
TEST_F(StageLayerTest, APressTakenByAControlOverTheStageNeverReachesIt) {
    const Uuid id = addFlow(0.1, 0.1, true);  // a press on empty stage would bring this card's point
    int clicks = 0;
    const auto frameWithKey = [&] {
        h.frame([&] {
            layer->show({{0, 0}, {static_cast<float>(kW), static_cast<float>(kH)}});
            ImGui::SetCursorScreenPos({360, 180});
            if (ImGui::Button("Over", {80, 40})) ++clicks;
        });
    };
    const auto click = [&](ImVec2 at) {
        h.pointer(at);
        frameWithKey();
        h.pointer(at, true);
        frameWithKey();
        h.pointer(at);
        frameWithKey();
    };
    frameWithKey();
    click({400, 200});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(layer->pointDrag);
    EXPECT_DOUBLE_EQ(card(id).pointX, 0.1);
    EXPECT_TRUE(labels().empty());
    h.frame([] {}, 0.5);
    for (int i = 0; i < 2; ++i) click({400, 200});
    EXPECT_FALSE(m().expanded.get());
    EXPECT_DOUBLE_EQ(card(id).pointX, 0.1);
    EXPECT_TRUE(labels().empty());

    // Beside the key the stage takes the press: the point comes there.
    h.frame([] {}, 0.5);
    click({100, 300});
    EXPECT_DOUBLE_EQ(card(id).pointX, 100 / kW);
    EXPECT_EQ(labels().size(), 1u);
}

// A window over the stage (a dropdown's list, the templates) keeps the pointer, so its wheel scrolls that
// window and never frames the stage's picture; beside it the stage has the pointer again.
TEST_F(StageLayerTest, AWindowOverTheStageKeepsThePointer) {
    const auto frameWithList = [&] {
        h.frame([&] {
            layer->show({{0, 0}, {static_cast<float>(kW), static_cast<float>(kH)}});
            ImGui::SetNextWindowPos({300, 100});
            ImGui::SetNextWindowSize({200, 200});
            ImGui::Begin("List", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::TextUnformatted("row");
            ImGui::End();
        });
    };
    for (const auto& [at, stage] : {std::pair{ImVec2{400, 200}, false}, {ImVec2{100, 300}, true}}) {
        h.pointer(at);
        for (int i = 0; i < 3; ++i) frameWithList();
        EXPECT_EQ(layer->hovering, stage) << at.x;
    }
}

TEST_F(StageLayerTest, TheCursorHidesAfterRestingOnTheExpandedStageOnly) {
    addFlow(0.5, 0.5, false);
    m().setExpanded(true);
    h.pointer({100, 100});
    frame();
    for (int i = 0; i < 24; ++i) frame(0.1);  // 2.4 s at rest
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(layer->idle);
    h.pointer({110, 100});  // a movement clears it
    frame();
    EXPECT_FALSE(layer->idle);

    // Never in a drag.
    h.pointer({110, 100}, true);
    frame();
    for (int i = 0; i < 40; ++i) frame(0.1);
    EXPECT_EQ(hides, 1);
    h.pointer({110, 100});
    frame();

    // Never on the window's stage.
    m().setExpanded(false);
    h.pointer({120, 100});
    frame();
    for (int i = 0; i < 40; ++i) frame(0.1);
    EXPECT_EQ(hides, 1);
}

TEST_F(StageLayerTest, TheLowerBlocksPrecedence) {
    using L = StageLayer::Lower;
    using S = StageLayer::LowerState;
    struct Case {
        const char* what;
        S s;
        L is;
    };
    const Case cases[] = {
        {"intro on the expanded stage",
         {.listenIntro = true, .expanded = true, .listening = true},
         L::listenIntro},
        {"intro in the window: listening rules",
         {.listenIntro = true, .listening = true, .waiting = true},
         L::none},
        {"waiting on the window's stage", {.listening = true, .waiting = true, .analyzing = true}, L::none},
        {"waiting expanded", {.expanded = true, .listening = true, .waiting = true}, L::status},
        {"lost in the mini player", {.mini = true, .listening = true, .lost = true}, L::status},
        {"listening hides the analysis", {.expanded = true, .listening = true, .analyzing = true}, L::none},
        {"analysis", {.analyzing = true, .hasSong = true}, L::analysis},
        {"no song in the window", {}, L::invitations},
        {"no song expanded", {.expanded = true}, L::none},
        {"a song", {.hasSong = true}, L::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StageLayer::lowerBlock(c.s), c.is);
    }
}

TEST_F(StageLayerTest, ThePreviewOnlyForASavedSceneThatIsNotCurrentUnexpanded) {
    saveSlot(2);
    m().previewScene.set(2);
    EXPECT_EQ(layer->previewSlot(kW), 2);
    EXPECT_FALSE(layer->previewSlot(0));
    setCurrent(2);
    EXPECT_FALSE(layer->previewSlot(kW));
    setCurrent(std::nullopt);
    m().previewScene.set(3);  // an empty slot
    EXPECT_FALSE(layer->previewSlot(kW));
    m().previewScene.set(2);
    m().setExpanded(true);
    EXPECT_FALSE(layer->previewSlot(kW));
}

// ---- Prompts -------------------------------------------------------------------------------------------

TEST_F(StageLayerTest, TheStatusSentencesAndTheirButton) {
    InputChoice in{.uid = "usb", .channels = {2, 3}, .device = "Scarlett", .pair = "In 3–4"};
    InputChoice bare = in;
    bare.pair.reset();
    struct Case {
        std::optional<InputChoice> input;
        bool lost, deaf;
        std::string text;
    };
    const Case cases[] = {
        {in, true, true, "Scarlett was unplugged. Plug it in again and the stage carries on."},
        {in, false, true,
         "Can't hear Scarlett · In 3–4 yet. Play something, or let Tessaron hear your inputs in the sound "
         "settings."},
        {bare, false, false, "Listening to Scarlett. Nothing coming in yet."},
        {std::nullopt, false, true,
         "Can't hear anything yet. Play something, or let Tessaron hear this computer in the sound "
         "settings."},
        {std::nullopt, false, false,
         "Listening. Play something on this computer, in Spotify, a music player or anywhere."},
    };
    for (const Case& c : cases) EXPECT_EQ(StageLayer::statusText(c.input, c.lost, c.deaf), c.text);

    using A = StageLayer::Button::Action;
    EXPECT_EQ(StageLayer::statusButton(true, true, true)->glyph, "Listen to this computer instead");
    EXPECT_EQ(StageLayer::statusButton(true, true, true)->action, A::listenToApp);
    EXPECT_EQ(StageLayer::statusButton(false, true, true)->action, A::inputSettings);
    EXPECT_EQ(StageLayer::statusButton(false, true, true)->glyph, "Open Settings ›");
    EXPECT_EQ(StageLayer::statusButton(false, true, true)->help,
              "Sound settings › Input Devices. Check the input isn't muted there.");
    EXPECT_EQ(StageLayer::statusButton(false, true, false)->action, A::recordingSettings);
    EXPECT_EQ(StageLayer::statusButton(false, true, false)->help,
              "Sound settings › Recording. Check Tessaron's stream isn't muted there.");
    EXPECT_FALSE(StageLayer::statusButton(false, false, true));

    std::vector<std::string> row;
    for (const auto& b : StageLayer::invitations()) row.push_back(b.glyph);
    EXPECT_EQ(row, (std::vector<std::string>{"Drop a song to make it move", "/", "Listen to this computer",
                                             "/", "Try a template"}));
    EXPECT_EQ(StageLayer::capturePromptText("Blackout"),
              "Press a key or move a MIDI control for Blackout. Esc cancels.");
}

TEST_F(StageLayerTest, TheHintTakesNoClick) {
    clearCards();
    frame();
    // The hint sits 18 points above the bottom, centred: a double click there reaches the stage.
    h.pointer({400, kH - 26});
    frame(0.5);
    for (int i = 0; i < 2; ++i) {
        h.pointer({400, kH - 26}, true);
        frame();
        h.pointer({400, kH - 26});
        frame();
    }
    EXPECT_TRUE(m().expanded.get());
}

TEST_F(StageLayerTest, PromptsAndTheLowerBlockFadeInAndOut) {
    clearCards();
    const std::string invite = "Drop a song to make it move";
    // What shows on the first frame is there at once, its buttons live.
    auto marks = drawn();
    EXPECT_DOUBLE_EQ(textOpacity(marks, invite), 1);
    const auto click = [&](const std::vector<Painter::Mark>& on, const std::string& text) {
        float x = -1, y = -1;
        for (const auto& mk : on)
            if (mk.kind == Painter::Mark::Kind::text && mk.text == text) x = mk.centre().x, y = mk.centre().y;
        ASSERT_GE(x, 0);
        h.pointer({x, y});
        drawn(0.01);
        h.pointer({x, y}, true);
        drawn(0.01);
        h.pointer({x, y});
        drawn(0.01);
    };
    click(marks, "Try a template");
    EXPECT_TRUE(m().templatesOpen.get());
    m().templatesOpen.set(false);
    h.pointer({900, 200});

    // A label fades in; a new text fades in as the old one fades out; none fades the last one out.
    m().layerFlash.set("One");
    double one = textOpacity(drawn(), "One");
    EXPECT_GT(one, 0);
    EXPECT_LT(one, 1);
    EXPECT_DOUBLE_EQ(textOpacity(drawn(1), "One"), 1);
    m().layerFlash.set("Two");
    marks = drawn(0.05);
    one = textOpacity(marks, "One");
    const double two = textOpacity(marks, "Two");
    EXPECT_GT(one, 0);
    EXPECT_LT(one, 1);
    EXPECT_GT(two, 0);
    EXPECT_LT(two, 1);
    marks = drawn(1);
    EXPECT_EQ(textOpacity(marks, "One"), 0);
    EXPECT_DOUBLE_EQ(textOpacity(marks, "Two"), 1);
    m().layerFlash.set(std::nullopt);
    EXPECT_GT(textOpacity(drawn(0.05), "Two"), 0);
    EXPECT_EQ(textOpacity(drawn(1), "Two"), 0);

    // The invitations fade out on the expanded stage, and their buttons take no click while they go.
    m().setExpanded(true);
    marks = drawn(0.05);
    EXPECT_GT(textOpacity(marks, invite), 0);
    EXPECT_LT(textOpacity(marks, invite), 1);
    click(marks, "Try a template");
    EXPECT_FALSE(m().templatesOpen.get());
    EXPECT_EQ(textOpacity(drawn(1), invite), 0);
}

// ---- Point handles -------------------------------------------------------------------------------------

TEST_F(StageLayerTest, TheHitTest) {
    const Pt p{400, 200};
    PointHandle a = handle(405 / kW, 200 / kH), b = handle(395 / kW, 200 / kH);
    EXPECT_EQ(layer->handleAt(p, {a, b}, kW, kH)->handle.id, a.id);  // equal: the earlier
    b.open = true;
    EXPECT_EQ(layer->handleAt(p, {a, b}, kW, kH)->handle.id, b.id);  // unless the later is open
    PointHandle far = handle(416 / kW, 200 / kH);
    EXPECT_FALSE(layer->handleAt(p, {far}, kW, kH));
    far.open = true;
    EXPECT_TRUE(layer->handleAt(p, {far}, kW, kH));
    EXPECT_FALSE(layer->handleAt(p, {handle(417 / kW, 200 / kH, true)}, kW, kH));
}

TEST_F(StageLayerTest, PointDrags) {
    const std::string moved = "Move Point (" + std::string(title(EffectKind::flow)) + ")";
    const auto press = [&](const Uuid& id, Pt at) {
        layer->dragPointChanged(at, at, m().pointHandles(), kW, kH, {});
        return m().heldPoints.count(id) ? m().heldPoints.at(id) : std::pair(-1.0, -1.0);
    };
    // Press and release on a handle records its own point: one step.
    Uuid id = addFlow(0.25, 0.25, false);
    EXPECT_EQ(press(id, {200, 100}), std::pair(0.25, 0.25));
    layer->dragPointEnded(false);
    EXPECT_TRUE(m().heldPoints.empty());
    EXPECT_EQ(card(id).pointX, 0.25);

    // Near its home (flow's home within 10 points) it snaps there with one tick.
    clearCards();
    const PointHandle home = [&] {
        addFlow(0.5, 0.5, false);
        return m().pointHandles().back();
    }();
    id = home.id;
    const Pt homeAt{home.homeX * kW, home.homeY * kH};
    m().stack.modify([&](Stack& s) {
        s.layers.back().pointX = (homeAt.x + 6) / kW;
        s.layers.back().pointY = homeAt.y / kH;
    });
    h.haptics.performed.clear();
    EXPECT_EQ(press(id, {homeAt.x + 6, homeAt.y}), std::pair(home.homeX, home.homeY));
    EXPECT_EQ(h.haptics.performed.size(), 1u);
    const auto handles = m().pointHandles();
    // Out of the zone and back in: another tick; with Ctrl neither snap nor tick.
    layer->dragPointChanged({homeAt.x + 30, homeAt.y}, {homeAt.x + 6, homeAt.y}, handles, kW, kH, {});
    layer->dragPointChanged({homeAt.x + 6, homeAt.y}, {homeAt.x + 6, homeAt.y}, handles, kW, kH, {});
    EXPECT_EQ(h.haptics.performed.size(), 2u);
    layer->dragPointChanged({homeAt.x, homeAt.y}, {homeAt.x + 6, homeAt.y}, handles, kW, kH, {.ctrl = true});
    EXPECT_FALSE(layer->pointDrag->snapped);
    EXPECT_EQ(h.haptics.performed.size(), 2u);
    layer->dragPointEnded(false);

    // A press on empty stage brings the open card's point; with none open, nothing.
    clearCards();
    id = addFlow(0.1, 0.1, true);
    EXPECT_EQ(press(id, {400, 300}), std::pair(0.5, 0.75));
    layer->dragPointEnded(true);
    clearCards();
    id = addFlow(0.1, 0.1, false);
    EXPECT_EQ(press(id, {400, 300}), std::pair(-1.0, -1.0));
    layer->dragPointChanged({500, 300}, {400, 300}, m().pointHandles(), kW, kH, {});
    EXPECT_TRUE(m().heldPoints.empty());
    layer->dragPointEnded(false);

    // Past the edge the point stays until the pointer's sum comes back; Shift moves a quarter.
    clearCards();
    id = addFlow(0.25, 0.5, false);
    const auto hs = m().pointHandles();
    const std::size_t steps = labels().size();
    const Pt start{200, 200};
    layer->dragPointChanged(start, start, hs, kW, kH, {});
    layer->dragPointChanged({-100, 200}, start, hs, kW, kH, {});
    EXPECT_EQ(m().heldPoints.at(id).first, 0);
    layer->dragPointChanged({-50, 200}, start, hs, kW, kH, {});
    EXPECT_EQ(m().heldPoints.at(id).first, 0);
    layer->dragPointChanged({40, 200}, start, hs, kW, kH, {});
    EXPECT_DOUBLE_EQ(m().heldPoints.at(id).first, 40 / kW);
    layer->dragPointChanged({80, 200}, start, hs, kW, kH, {.shift = true});
    EXPECT_DOUBLE_EQ(m().heldPoints.at(id).first, 50 / kW);
    layer->dragPointEnded(false);
    EXPECT_EQ(labels().size(), steps + 1);  // one step for the whole drag
    EXPECT_EQ(labels().back(), moved);
    EXPECT_DOUBLE_EQ(card(id).pointX, 50 / kW);
}

TEST_F(StageLayerTest, TheHandlesLabelSideAndVisibility) {
    PointHandle p = handle((kW - 150) / kW, 0.5);
    layer->nearPoint = p.id;
    EXPECT_FALSE(layer->handleLook(p, kW, kH).labelLeft);
    EXPECT_EQ(layer->handleLook(p, kW, kH).name, p.name);
    p.x = (kW - 149) / kW;
    EXPECT_TRUE(layer->handleLook(p, kW, kH).labelLeft);

    // Outside the stage without a drag nothing of the handles is drawn.
    clearCards();
    addFlow(0.5, 0.5, false);
    std::vector<Painter::Mark> marks;
    h.pointer({900, 200});
    h.frame([&] {
        h.kit().setRecording(&marks);
        layer->show({{0, 0}, {static_cast<float>(kW), static_cast<float>(kH)}});
        h.kit().setRecording(nullptr);
    });
    const auto dotsNear = [&] {
        int n = 0;
        for (const auto& mk : marks)
            if (mk.kind == Painter::Mark::Kind::circle && std::abs(mk.centre().x - 400) < 13 &&
                std::abs(mk.centre().y - 200) < 13)
                ++n;
        return n;
    };
    EXPECT_EQ(dotsNear(), 0);
    marks.clear();
    h.pointer({100, 100});
    h.frame([&] {
        h.kit().setRecording(&marks);
        layer->show({{0, 0}, {static_cast<float>(kW), static_cast<float>(kH)}});
        h.kit().setRecording(nullptr);
    });
    EXPECT_EQ(dotsNear(), 2 * 20);  // quiet: 20 dots and their halos
}

TEST_F(StageLayerTest, TheDotSets) {
    EXPECT_EQ(StageLayer::handleDots().size(), 36u);
    EXPECT_EQ(StageLayer::heldDots().size(), 56u);
    const std::vector<StageLayer::Cell> quiet = {
        {0, 5},  {1, 3},  {2, 1},  {4, 0},  {6, 0}, {8, 1}, {10, 2}, {11, 4}, {11, 6}, {10, 8},
        {9, 10}, {7, 11}, {5, 11}, {3, 10}, {1, 9}, {0, 7}, {5, 5},  {6, 5},  {5, 6},  {6, 6}};
    EXPECT_EQ(StageLayer::quietDots(), quiet);
    const std::vector<StageLayer::Cell> ring = {{0, 2}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 1},
                                                {6, 2}, {6, 3}, {6, 4}, {5, 5}, {4, 6}, {3, 6},
                                                {2, 6}, {1, 5}, {0, 4}, {0, 3}};
    EXPECT_EQ(StageLayer::ringDots(), ring);
}

// ---- Second rings --------------------------------------------------------------------------------------

TEST_F(StageLayerTest, RingGeometry) {
    const SecondRing dist{0, SecondRing::Distance{0.1, 0.3}};
    EXPECT_DOUBLE_EQ(StageLayer::ringRadius(dist, 0, 400), 40);
    EXPECT_DOUBLE_EQ(StageLayer::ringRadius(dist, 1, 400), 120);
    const SecondRing angle{0, SecondRing::Angle{1}};
    EXPECT_DOUBLE_EQ(StageLayer::ringRadius(angle, 0, 350), 70);
    EXPECT_DOUBLE_EQ(StageLayer::ringRadius(angle, 0, 250), 50);
    // The line guide: ±1.6 R, and ±96 below R 60; the circle of radius 10 has 12 dots.
    const auto line = StageLayer::reachGuideDots({200, 200}, {270, 200}, false);
    EXPECT_NEAR(line.front().x, 200 - 112, 1e-9);
    EXPECT_NEAR(line.back().x, 200 - 112 + 9 * 24, 1e-9);  // in steps of 9: the last within reach
    const auto shortLine = StageLayer::reachGuideDots({200, 200}, {250, 200}, false);
    EXPECT_NEAR(shortLine.front().x, 200 - 96, 1e-9);
    EXPECT_EQ(StageLayer::reachGuideDots({200, 200}, {210, 200}, true).size(), 12u);

    // The knob: right, else left, then up, then down.
    PointHandle h0 = handle(0, 0, true);
    h0.second = SecondRing{0, SecondRing::Distance{0.1, 0.3}};
    h0.secondValue = 0;  // 40 points on 400
    const auto knob = [&](double x, double y, double w) {
        return layer->secondRingPosition(h0, {x, y}, w, 400);
    };
    EXPECT_DOUBLE_EQ(knob(100, 200, 800).x, 140);
    EXPECT_DOUBLE_EQ(knob(780, 200, 800).x, 740);
    const Pt up = knob(20, 200, 30);
    EXPECT_DOUBLE_EQ(up.x, 20);
    EXPECT_NEAR(up.y, 160, 1e-9);
    const Pt down = knob(20, 20, 30);
    EXPECT_NEAR(down.y, 60, 1e-9);
}

TEST_F(StageLayerTest, RingsShowFromThePointAndStayWithinReach) {
    PointHandle ring = handle(0.5, 0.5, true);
    ring.second = SecondRing{1, SecondRing::Angle{1}};
    ring.kind = EffectKind::mirror;
    const std::vector<PointHandle> hs{ring};
    const Pt c{400, 200};
    layer->hoverPoint({c.x + 17, c.y}, hs, kW, kH);
    EXPECT_FALSE(layer->reachFor);
    layer->hoverPoint({c.x + 16, c.y}, hs, kW, kH);
    EXPECT_EQ(layer->reachFor, ring.id);
    // 1.6 × 70 + 24 = 136.
    layer->hoverPoint({c.x + 136, c.y}, hs, kW, kH);
    EXPECT_EQ(layer->reachFor, ring.id);
    layer->hoverPoint({c.x + 137, c.y}, hs, kW, kH);
    EXPECT_FALSE(layer->reachFor);
}

TEST_F(StageLayerTest, RingDragsSnapAndCommitOnce) {
    // A swirl's distance ring: dragged to the point gives 0, far out gives 1.
    PointHandle sw = ringHandle(EffectKind::swirl, 0.95);
    const Pt c{400, 200};
    layer->reachFor = sw.id;
    const Pt k = layer->secondRingPosition(sw, c, kW, kH);
    layer->dragPointChanged(k, k, {sw}, kW, kH, {.ctrl = true});
    ASSERT_TRUE(layer->pointDrag && layer->pointDrag->second);
    layer->dragPointChanged(c, k, {sw}, kW, kH, {.ctrl = true});
    EXPECT_DOUBLE_EQ(layer->pointDrag->value, 0);
    layer->dragPointChanged({k.x + 400, k.y}, k, {sw}, kW, kH, {.ctrl = true});
    EXPECT_DOUBLE_EQ(layer->pointDrag->value, 1);
    // At 6 points from the initial value's radius it snaps with one tick; at 9 it does not.
    const ParamSpec& spec = params(EffectKind::swirl)[3];
    const double ri = StageLayer::ringRadius(*sw.second, spec.initial, kH);
    h.haptics.performed.clear();
    layer->dragPointChanged({k.x - (k.x - c.x) + ri + 6, k.y}, k, {sw}, kW, kH, {});
    EXPECT_DOUBLE_EQ(layer->pointDrag->value, spec.initial);
    EXPECT_EQ(h.haptics.performed.size(), 1u);
    layer->dragPointChanged({c.x + ri + 9, k.y}, k, {sw}, kW, kH, {});
    EXPECT_NE(layer->pointDrag->value, spec.initial);
    // With Ctrl held it does not snap even at 6, nor on the initial radius itself.
    for (const double off : {0.0, 6.0}) {
        layer->dragPointChanged({c.x + ri + off, k.y}, k, {sw}, kW, kH, {.ctrl = true});
        EXPECT_FALSE(layer->pointDrag->snapped);
    }
    EXPECT_NE(layer->pointDrag->value, spec.initial);  // 6 points out, as the pointer's sum says
    EXPECT_EQ(h.haptics.performed.size(), 1u);
    // The label while held: name and the scale's text; the drag ends in one step.
    layer->dragPointChanged({c.x + ri + 6, k.y}, k, {sw}, kW, kH, {});
    const auto look = layer->ringLook(sw, c, kW, kH, true);
    ASSERT_TRUE(look && look->label);
    EXPECT_EQ(*look->label, sw.secondName + " " + spec.scale.text(spec.initial));
    // A change after the handle has gone is ignored.
    layer->dragPointChanged({c.x + 300, k.y}, k, {}, kW, kH, {});
    EXPECT_DOUBLE_EQ(layer->pointDrag->value, spec.initial);
    layer->dragPointEnded(true);
    EXPECT_EQ(labels().size(), 1u);
    EXPECT_DOUBLE_EQ(card(sw.id).values[3], spec.initial);

    // A mirror's angle ring of one half turn: the same value on either side of the point.
    PointHandle mi = ringHandle(EffectKind::mirror, 0.3);
    layer->reachFor = mi.id;
    const Pt mk = layer->secondRingPosition(mi, c, kW, kH);
    const double a = 0.2 * 3.14159265358979323846;
    layer->dragPointChanged(mk, mk, {mi}, kW, kH, {.ctrl = true});
    layer->dragPointChanged({mk.x + (c.x + 60 * std::cos(a) - mk.x), c.y + 60 * std::sin(a)}, mk, {mi}, kW,
                            kH, {.ctrl = true});
    const double one = layer->pointDrag->value;
    layer->dragPointChanged({c.x - 60 * std::cos(a), c.y - 60 * std::sin(a)}, mk, {mi}, kW, kH,
                            {.ctrl = true});
    EXPECT_NEAR(layer->pointDrag->value, one, 1e-9);
    EXPECT_NEAR(one, 0.2, 1e-9);
    // Ctrl keeps an angle ring from snapping: 2 points of arc from the initial value stays off it.
    const double i = params(EffectKind::mirror)[static_cast<std::size_t>(mi.second->param)].initial;
    const double near = 3.14159265358979323846 * i + 2.0 / 70;
    h.haptics.performed.clear();
    layer->dragPointChanged({c.x + 70 * std::cos(near), c.y + 70 * std::sin(near)}, mk, {mi}, kW, kH,
                            {.ctrl = true});
    EXPECT_FALSE(layer->pointDrag->snapped);
    EXPECT_NE(layer->pointDrag->value, i);
    layer->dragPointChanged({c.x + 70 * std::cos(near) + 1e-6, c.y + 70 * std::sin(near)}, mk, {mi}, kW, kH,
                            {});
    EXPECT_TRUE(layer->pointDrag->snapped);
    EXPECT_DOUBLE_EQ(layer->pointDrag->value, i);
    EXPECT_EQ(h.haptics.performed.size(), 1u);
    layer->dragPointEnded(true);
}

TEST_F(StageLayerTest, TheKnobsLabelStandsLeftWithin150PointsOfTheRightEdge) {
    // A mirror's knob at value 0 sits 70 points right of its point; resting on the ring labels it.
    const PointHandle mi = ringHandle(EffectKind::mirror, 0);
    const ParamSpec& spec = params(EffectKind::mirror)[static_cast<std::size_t>(mi.second->param)];
    struct Case {
        double knobX;
        bool left;
    };
    for (const Case& k : {Case{kW - 150, false}, Case{kW - 149, true}, Case{100, false}}) {
        const Pt c{k.knobX - 70, 200};
        layer->reachFor = mi.id;
        layer->nearPoint = mi.id;
        layer->nearSecond = true;
        const auto look = layer->ringLook(mi, c, kW, kH, true);
        ASSERT_TRUE(look && look->label);
        EXPECT_DOUBLE_EQ(look->knob.x, k.knobX);
        EXPECT_EQ(look->labelLeft, k.left) << k.knobX;
        EXPECT_EQ(*look->label, mi.secondName + " " + spec.scale.text(0));
    }
}

TEST_F(StageLayerTest, HandlesAndRingsFadeOrComeAtOnceUnderReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "Reduce Motion" : "motion");
        h.reduceMotion = reduce;
        layer = std::make_unique<StageLayer>(m());
        ringHandle(EffectKind::swirl, 0.5);
        const Pt c{400, 200};
        h.pointer({900, 200});
        drawn();
        // Onto the point: the handles and the ring come, on their springs or at once.
        h.pointer({400, 200});
        auto marks = drawn(0.02);
        if (reduce) {
            EXPECT_DOUBLE_EQ(guideOpacity(marks), 0.4);
            EXPECT_DOUBLE_EQ(handleOpacity(marks, c), 1);
        } else {
            EXPECT_GT(guideOpacity(marks), 0);
            EXPECT_LT(guideOpacity(marks), 0.4);
            EXPECT_LT(handleOpacity(marks, c), 1);
        }
        marks = drawn(1);
        EXPECT_DOUBLE_EQ(guideOpacity(marks), 0.4);
        EXPECT_DOUBLE_EQ(handleOpacity(marks, c), 1);
        // Far from the reach: the ring goes; off the stage: the handles go.
        h.pointer({790, 10});
        marks = drawn(0.02);
        EXPECT_EQ(guideOpacity(marks) > 0, !reduce);
        drawn(1);
        h.pointer({900, 200});
        marks = drawn(0.02);
        EXPECT_EQ(handleOpacity(marks, c) > 0, !reduce);
        EXPECT_EQ(handleOpacity(drawn(1), c), 0);
    }
    // A handle whose card goes fades out, under Reduce Motion too.
    h.pointer({100, 100});
    drawn(1);
    clearCards();
    EXPECT_GT(handleOpacity(drawn(0.02), {400, 200}), 0);
    EXPECT_EQ(handleOpacity(drawn(1), {400, 200}), 0);
}

// ---- Picture framing -----------------------------------------------------------------------------------

TEST_F(StageLayerTest, PinchAndScrollFrameAPicture) {
    ScrollEvent precise{.dx = 100, .dy = 0, .precise = true};
    layer->size = {kW, kH};
    EXPECT_FALSE(layer->scrollFrame(precise));  // no picture
    layer->pinchChanged(2);
    EXPECT_EQ(m().stack.get().source.zoom, 1);

    const std::filesystem::path file = std::filesystem::path(touch("x")).parent_path() / "wide.png";
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i color=c=red:s=32x16 -frames:v 1 " + testkit::shellQuoted(file)));
    m().media.set(openStageMedia(file));
    ASSERT_TRUE(m().media.get());
    m().stack.modify([&](Stack& s) {
        s.source.kind = SourceKind::picture;
        s.source.mediaPath = file.string();
        s.source.fit = 0.5;
    });
    struct Case {
        double from, m, zoom;
    };
    for (const Case& c : {Case{2, 1.5, 3}, Case{2, 3, 4}, Case{1, 0.5, 1}}) {
        m().setSource(c.from, 0, 0);
        layer->pinchChanged(c.m);
        layer->pinchChanged(c.m);  // steps of one pinch do not compound
        EXPECT_DOUBLE_EQ(m().stack.get().source.zoom, c.zoom);
        layer->pinchEnded();
    }
    // Fit 0.5 at zoom 1 passes; at 1.01 it pans.
    m().setSource(1, 0, 0);
    EXPECT_FALSE(layer->scrollFrame(precise));
    m().setSource(1.01, 0, 0);
    EXPECT_TRUE(layer->scrollFrame(precise));
    EXPECT_NEAR(m().stack.get().source.panX, -0.25, 1e-12);
    m().setSource(1.01, 0, 0);
    EXPECT_TRUE(layer->scrollFrame({.dx = 3, .dy = 0, .precise = false}));
    EXPECT_NEAR(m().stack.get().source.panX, -0.06, 1e-12);
    layer->size = {0, kH};
    EXPECT_FALSE(layer->scrollFrame(precise));
    // Ctrl + wheel is the pinch: 1.1 a step, one pinch until Ctrl is let go.
    m().setSource(1, 0, 0);
    EXPECT_TRUE(layer->wheel({.dx = 0, .dy = 2, .precise = false}, true));
    EXPECT_NEAR(m().stack.get().source.zoom, 1.21, 1e-9);
}

}  // namespace
}  // namespace tessaron
