// Edits of the stage's source and the picture's framing: ranges, folding into one step, and the base
// cards' points following the picture, with a real picture on stage.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editing_fixture.h"
#include "stage/media_source.h"
#include "testkit/media_files.h"

namespace tessaron {
namespace {

class SourceEditsTest : public EditingTest {
protected:
    // A look over a 16:9 picture of the stage's own shape: a flow card at x 0.75, a ripple at the
    // centre, a swirl near each edge and a halftone in base; a flow card in the media layer and the mix.
    void startOverPicture() {
        startWithLook();
        const std::filesystem::path file = xdg.home() / "wide.png";
        ASSERT_TRUE(
            testkit::runFfmpeg("-f lavfi -i color=c=red:s=32x18 -frames:v 1 " + testkit::shellQuoted(file)));
        model->stagePixels = {160, 90};
        model->media.set(openStageMedia(file));
        ASSERT_TRUE(model->media.get());
        EffectLayer flow(EffectKind::flow), ripple(EffectKind::ripple), right(EffectKind::swirl),
            left(EffectKind::swirl), mixFlow(EffectKind::flow), layerFlow(EffectKind::flow);
        flow.pointX = 0.75;
        flow.pointY = 0.3;
        right.pointX = 0.9;
        left.pointX = 0.1;
        for (EffectLayer* c : {&mixFlow, &layerFlow}) c->pointX = 0.75;
        model->stack.modify([&](Stack& s) {
            s.source.kind = SourceKind::picture;
            s.source.mediaPath = file.string();
            for (EffectLayer& c : s.layers) c.pointX = 0.75;  // the halftone carries no point
            s.layers.insert(s.layers.end(), {flow, ripple, right, left});
            s.upper[0].cards.push_back(layerFlow);
            s.finish.push_back(mixFlow);
        });
        flowID = flow.id;
        rippleID = ripple.id;
        rightID = right.id;
        leftID = left.id;
        mixFlowID = mixFlow.id;
        layerFlowID = layerFlow.id;
    }
    Uuid flowID, rippleID, rightID, leftID, mixFlowID, layerFlowID;
};

TEST_F(SourceEditsTest, FramingIsHeldToItsRangeAndFoldsIntoOneStep) {
    startOverPicture();
    struct Case {
        std::optional<double> zoom, panX, panY;
        double zoomIs, panXIs, panYIs;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c :
         {Case{6.0, {}, {}, 4, 0, 0}, Case{0.5, {}, {}, 1, 0, 0}, Case{{}, -3.0, {}, 1, -1, 0},
          Case{2.5, 0.25, 9.0, 2.5, 0.25, 1}, Case{nan, nan, -0.5, 2.5, 0.25, -0.5}}) {
        model->setSource(c.zoom, c.panX, c.panY);
        const SourceSettings& s = model->stack.get().source;
        EXPECT_EQ(s.zoom, c.zoomIs);
        EXPECT_EQ(s.panX, c.panXIs);
        EXPECT_EQ(s.panY, c.panYIs);
    }
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Source"});
    EXPECT_EQ(lastKey(), "source");
    EXPECT_EQ(model->savingInto.get(), 0);

    // A source card's change folds in too; one that changes nothing records nothing.
    model->editSource([](SourceSettings& s) { s.fit = 1; });
    model->editSource([](SourceSettings&) {});
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Source"});
    EXPECT_EQ(model->stack.get().source.fit, 1);
    wait(1.5);
    model->editSource([](SourceSettings& s) { s.hue = 0.5; });
    EXPECT_EQ(labels(), (std::vector<std::string>{"Change Source", "Change Source"}));
}

TEST_F(SourceEditsTest, ResetAtTheWholePictureRecordsNothing) {
    startOverPicture();
    const Stack before = model->stack.get();
    const auto version = model->stack.version();
    model->resetFraming();
    EXPECT_EQ(model->stack.get(), before);
    EXPECT_EQ(model->stack.version(), version);
    EXPECT_TRUE(model->undoSteps.get().empty());

    model->setSource(3.0, 0.5, -0.5);
    model->resetFraming();
    EXPECT_EQ(model->stack.get().source, before.source);
    EXPECT_NEAR(card(flowID).pointX, 0.75, 1e-12);  // the points come back with the picture
}

TEST_F(SourceEditsTest, PointsStayOnThePicture) {
    startOverPicture();
    // Each observed change of the stack: where the flow card's point stood.
    std::vector<std::pair<double, double>> seen;
    model->stack.observe([&] { seen.emplace_back(card(flowID).pointX, card(flowID).pointY); });

    model->setSource(2.0, std::nullopt, std::nullopt);  // a pinch, pan 0
    EXPECT_DOUBLE_EQ(card(flowID).pointX, 1.0);         // (1 × 0.25) ÷ 0.5 + 0.5
    EXPECT_DOUBLE_EQ(card(flowID).pointY, 0.1);
    EXPECT_DOUBLE_EQ(card(rippleID).pointX, 0.5);
    EXPECT_DOUBLE_EQ(card(rippleID).pointY, 0.5);
    EXPECT_EQ(card(rightID).pointX, 1.0);  // pushed off: held at the edges
    EXPECT_EQ(card(leftID).pointX, 0.0);
    EXPECT_EQ(card(halftoneID).pointX, 0.75);  // no point of its own
    EXPECT_EQ(card(mixFlowID).pointX, 0.75);   // the mix and the media layers stay
    EXPECT_EQ(card(layerFlowID).pointX, 0.75);
    // The framing, then x, then y, each its own change.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::pair(0.75, 0.3));
    EXPECT_EQ(seen[1], std::pair(1.0, 0.3));
    EXPECT_DOUBLE_EQ(seen[2].second, 0.1);

    // A pan at zoom 2 moves the points by the room the zoom leaves: a quarter of the picture.
    model->setSource(std::nullopt, 1.0, std::nullopt);
    EXPECT_DOUBLE_EQ(card(rippleID).pointX, 0.0);

    // The whole pinch and pan is one step, whose snapshot holds the framing and points before it.
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Source"});
    model->undo();
    EXPECT_EQ(model->stack.get().source.zoom, 1);
    EXPECT_EQ(model->stack.get().source.panX, 0);
    EXPECT_EQ(card(flowID).pointX, 0.75);
    EXPECT_EQ(card(rightID).pointX, 0.9);
}

TEST_F(SourceEditsTest, NoPointMovesWithoutAPictureOnStage) {
    startOverPicture();
    const std::shared_ptr<MediaSource> picture = model->media.get();
    double zoom = 1;
    auto pinchLeavesThePoints = [&](const char* what) {
        zoom += 0.5;
        model->setSource(zoom, std::nullopt, std::nullopt);
        EXPECT_EQ(model->stack.get().source.zoom, zoom) << what;
        EXPECT_EQ(card(flowID).pointX, 0.75) << what;
        EXPECT_EQ(card(rightID).pointX, 0.9) << what;
    };
    for (SourceKind kind : {SourceKind::ground, SourceKind::aura, SourceKind::space}) {
        model->stack.modify([&](Stack& s) { s.source.kind = kind; });
        pinchLeavesThePoints("another kind");
    }
    // A picture source with nothing open counts as the Aura; an unknown stage size moves nothing either.
    model->stack.modify([&](Stack& s) { s.source.kind = SourceKind::picture; });
    model->media.set(nullptr);
    pinchLeavesThePoints("nothing open");
    model->media.set(picture);
    model->stagePixels = {0, 0};
    pinchLeavesThePoints("no stage size");
}

}  // namespace
}  // namespace tessaron
