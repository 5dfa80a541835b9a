// The effect passes on an offscreen EGL context: which passes a card list costs, where its result
// lands, groups and their mix, the Live intensity, and the fields each kind hands its shader.
#include "stage/effect_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/effect_uniforms.h"
#include "stage/pipeline_cache.h"

namespace tessaron {
namespace {

// Wide enough to sample a centre pixel at (8, 8) and still cheap to read back. The fixture's size
// starts from it, and a test that needs a larger stage changes size and its targets together.
constexpr int kEffectPassesSize = 16;

// Switches off each reaction that would move a value between frames, so the amount drawn is the
// mix passed in and the values are the stored ones. Tests that want a reaction turn it back on for
// their own card.
EffectLayer effectPassesCard(EffectKind kind, double mix = 1.0) {
    EffectLayer layer(kind);
    layer.mix = mix;
    layer.mixReacts = false;
    std::fill(layer.reacts.begin(), layer.reacts.end(), false);
    layer.blendSteps = false;
    return layer;
}

// Keeps the order in which the passes ran. One record can stand for joined work:
// "fx_dither>fx_grain" is a single pass with the grain at its end, so the length of the list is
// the cost of the frame.
std::vector<std::string> names(const std::vector<EffectPasses::PassRecord>& passes) {
    std::vector<std::string> out;
    for (const auto& pass : passes) out.push_back(pass.name);
    return out;
}

// Holds one EffectPasses and what it draws with. A test sets the public inputs (frame, groups,
// live, previewing, dt), calls render(), then reads the pass names, the uniforms or the target at
// the returned index. Per-card state lives in passes and carries over between render() calls until
// remake().
class EffectPassesTest : public ::testing::Test {
protected:
    // The context has to exist before the encoder, the cache and the targets, which are all GL
    // objects or make them. The ASSERT stops the setup early when no context can be had.
    void SetUp() override {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(context) << error.message();
        encoder = std::make_unique<gl::PassEncoder>();
        cache = std::make_unique<PipelineCache>(true, PipelineCache::Library::standard());
        // Three targets let a card read the picture from one, draw into the second and be laid on
        // into the third. From 0, a card at half mix draws into 1 and its fx_layer lands in 2.
        for (int i = 0; i < 3; ++i)
            targets.push_back(gl::RenderTarget::make(kEffectPassesSize, kEffectPassesSize));
        frame = LiveEngine::Frame::empty();
        remake();
    }
    // Undone in reverse order of dependence: passes holds the raw encoder pointer and a callback
    // into the cache, so it goes first. The context is declared before the other members and so is
    // destroyed after them, while GL is still there for their release.
    void TearDown() override {
        passes.reset();
        targets.clear();
        cache.reset();
        encoder.reset();
    }
    // A new EffectPasses starts with no phases, histories, motions or previews, which gives a test
    // a first frame again. The callback captures this and looks the cache up at call time, so the
    // cache must outlive passes.
    void remake() {
        passes = std::make_unique<EffectPasses>(
            true, encoder.get(), [this](std::string_view name) { return cache->pipeline(name); });
    }

    // Draws one list from `start` and answers the index of its result.
    int render(const std::vector<EffectLayer>& cards, int start = 0) {
        // Only the pass records are cleared here. Phases and histories stay, which is what lets a
        // test call render() twice to see a second frame.
        passes->clearPasses();
        // Built anew on each call from the fixture's members, so a change to frame, live, dt or
        // groups between two calls takes effect on the next one.
        const EffectPasses::Canvas canvas{targets, frame,        theme, groups, previewing,     live,
                                          dt,      std::nullopt, size,  size,   previewCaptured};
        // Collects the cards drawn during this call. It starts empty each time and is dropped
        // afterwards, so pruning happens only where a test asks for it.
        std::set<Uuid> drawn;
        const StageUniforms base = baseBlock();
        return passes->renderLayers(canvas, cards, list, start, base, drawn);
    }
    // The size must match the targets and the time follows frame.clock, so moving the clock is
    // enough to move the shaders' time.
    StageUniforms baseBlock() const {
        StageUniforms u;
        u.size = {static_cast<float>(size), static_cast<float>(size)};
        u.time = static_cast<float>(frame.clock);
        return u;
    }

    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<gl::PassEncoder> encoder;
    std::unique_ptr<PipelineCache> cache;
    std::vector<std::unique_ptr<gl::RenderTarget>> targets;
    int size = kEffectPassesSize;  // the targets' width and height
    std::unique_ptr<EffectPasses> passes;
    LiveEngine::Frame frame;
    Theme theme = Theme::dusk();
    std::vector<CardGroup> groups;
    std::set<Uuid> previewing;
    EffectPasses::LiveIntensity live;
    double dt = 1.0 / 60;
    // The same id for each call in a test, so that successive renders count as the same list seen
    // again.
    Uuid list = Uuid::derived("base");
    // Keeps the texture id rather than the texture, which is enough to check that the callback was
    // handed the very preview held in aux().
    std::map<Uuid, unsigned> told;  // previews the model was told of
    std::function<void(const Uuid&, const gl::Texture&)> previewCaptured =
        [this](const Uuid& id, const gl::Texture& t) { told[id] = t.id(); };
};

// Each row gives a card list with the exact passes it may cost and the target its result lands in.
// A change that adds a copy or skips a fusion shows up here even when the picture stays the same.
TEST_F(EffectPassesTest, PassCountsAndWhereTheResultLands) {
    const CardGroup half{Uuid::random(), "Half", true, 0.5, false};
    const CardGroup full{Uuid::random(), "Full", true, 1.0, false};
    // Just under a full mix, yet expected to cost the same as 1.0: no saved copy and no fx_layer.
    const CardGroup nearly{Uuid::random(), "Nearly", true, 0.999, false};
    // Makes two fresh cards on each call and puts both in the given group, so the group's opening
    // and closing passes can be told from those of the cards.
    const auto grouped = [](const CardGroup& group) {
        EffectLayer a = effectPassesCard(EffectKind::dither), b = effectPassesCard(EffectKind::dither);
        a.group = b.group = group.id;
        return std::vector<EffectLayer>{a, b};
    };
    // A full mix alone is not enough to skip fx_layer. A blend mode or a region also needs the
    // picture from before the card, which is why these two rows cost the same as a half mix.
    EffectLayer screen = effectPassesCard(EffectKind::dither);
    screen.blend = BlendMode::screen;
    EffectLayer centre = effectPassesCard(EffectKind::dither);
    centre.region = Region::center;
    const EffectLayer grain = effectPassesCard(EffectKind::grain);
    // start and result are indices into targets. In "group at half" the blit saves the picture,
    // the dithers go from 0 to 1 and from 1 to 2, and fx_layer lays the group on into 0, hence
    // result 0.
    struct Case {
        const char* what;
        std::vector<EffectLayer> cards;
        EffectPasses::LiveIntensity live;
        int start;
        std::vector<std::string> passes;
        int result;
    };
    // The grain rows mark out when it can join the card before it: both at full mix, no group
    // around the first card, and a first card that is neither a grain, a grown card nor one whose
    // picture is kept. In the other rows fx_grain stays a pass of its own.
    const std::vector<Case> cases{
        {"empty list", {}, {}, 2, {}, 2},
        {"full mix", {effectPassesCard(EffectKind::dither)}, {}, 0, {"fx_dither"}, 1},
        {"full mix from 2", {effectPassesCard(EffectKind::dither)}, {}, 2, {"fx_dither"}, 0},
        {"half mix", {effectPassesCard(EffectKind::dither, 0.5)}, {}, 0, {"fx_dither", "fx_layer"}, 2},
        {"screen blend", {screen}, {}, 0, {"fx_dither", "fx_layer"}, 2},
        {"centre region", {centre}, {}, 0, {"fx_dither", "fx_layer"}, 2},
        {"group at half", grouped(half), {}, 0, {"blit", "fx_dither", "fx_dither", "fx_layer"}, 0},
        {"group at full", grouped(full), {}, 0, {"fx_dither", "fx_dither"}, 2},
        {"group at 0.999", grouped(nearly), {}, 0, {"fx_dither", "fx_dither"}, 2},
        {"live at 0", {effectPassesCard(EffectKind::dither)}, {true, 0.0}, 0, {}, 0},
        {"live off", {effectPassesCard(EffectKind::dither)}, {false, 0.0}, 0, {"fx_dither"}, 1},
        {"live at half",
         {effectPassesCard(EffectKind::dither)},
         {true, 0.5},
         0,
         {"fx_dither", "fx_layer"},
         2},
        {"grown card, drawn over a copy",
         {effectPassesCard(EffectKind::poppies)},
         {},
         0,
         {"blit", "grown_bloom"},
         1},
        {"grown card at half mix, laid on",
         {effectPassesCard(EffectKind::poppies, 0.5)},
         {},
         0,
         {"grown_bloom", "fx_layer"},
         2},
        {"bead card", {effectPassesCard(EffectKind::colony)}, {}, 0, {"blit", "grown_mycelium"}, 1},
        {"grain after a card shown whole: one pass",
         {effectPassesCard(EffectKind::dither), effectPassesCard(EffectKind::grain)},
         {},
         0,
         {"fx_dither>fx_grain"},
         1},
        {"grain at half mix after it",
         {effectPassesCard(EffectKind::dither), effectPassesCard(EffectKind::grain, 0.5)},
         {},
         0,
         {"fx_dither", "fx_grain", "fx_layer"},
         0},
        {"grain after a card at half mix",
         {effectPassesCard(EffectKind::dither, 0.5), effectPassesCard(EffectKind::grain)},
         {},
         0,
         {"fx_dither", "fx_layer", "fx_grain"},
         0},
        {"grain after a grouped card",
         {grouped(full)[0], effectPassesCard(EffectKind::grain)},
         {},
         0,
         {"fx_dither", "fx_grain"},
         2},
        {"grain after a grain",
         {grain, effectPassesCard(EffectKind::grain)},
         {},
         0,
         {"fx_grain", "fx_grain"},
         2},
        {"grain after trails, whose picture is kept",
         {effectPassesCard(EffectKind::trails), effectPassesCard(EffectKind::grain)},
         {},
         0,
         {"fx_trails", "blit", "fx_grain"},
         2},
        {"grain after a grown card",
         {effectPassesCard(EffectKind::poppies), grain},
         {},
         0,
         {"blit", "grown_bloom", "fx_grain"},
         2},
    };
    groups = {half, full, nearly};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a new EffectPasses, state kept from one row, such as the trails' history, could
        // change the passes of the next.
        remake();
        live = c.live;
        EXPECT_EQ(render(c.cards, c.start), c.result);
        EXPECT_EQ(names(passes->passes()), c.passes);
    }
}

TEST_F(EffectPassesTest, AHalftoneReadsThePictureThroughTheFlowBeforeIt) {
    // A stage large enough for the flow's broad eddies to have a field of their own.
    size = 96;
    // The targets from SetUp are 16 wide. They have to be replaced to match size, which the canvas
    // and the base uniforms are built from.
    targets.clear();
    for (int i = 0; i < 3; ++i) targets.push_back(gl::RenderTarget::make(size, size));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    // Opaque vertical stripes 12 pixels wide, alternating 20 and 230. Byte 52 belongs to pixel 13,
    // and 13 / 12 is stripe 1, so it is 230, while pixel 5 is in stripe 0 and gets 20. The edges
    // make a sideways push by the flow visible. The 96 here must equal size.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((i / 4 % 96) / 12 % 2 ? 230 : 20);
    EffectLayer flow = effectPassesCard(EffectKind::flow);
    flow.values = {1.0, 0.0, 0.3, 0.0};  // pushed far, broad eddies
    const EffectLayer halftone = effectPassesCard(EffectKind::halftone);
    const EffectLayer grain = effectPassesCard(EffectKind::grain);
    // The group has a full mix and costs no pass itself, yet its boundary is enough to make the
    // flow draw its picture with fx_flow+warp.
    EffectLayer grouped = effectPassesCard(EffectKind::halftone);
    const CardGroup group{Uuid::random(), "Whole", true, 1.0, false};
    grouped.group = group.id;
    groups = {group};
    // previewFlow asks for the flow card's preview, which needs the flowing picture itself and so
    // rules out drawing only the field.
    struct Case {
        const char* what;
        std::vector<EffectLayer> cards;
        bool previewFlow;
        std::vector<std::string> passes;
    };
    // The first row must come before the preview row, because its picture is the one the preview
    // row is compared with.
    const std::vector<Case> cases{
        {"both whole: the flow draws only its field",
         {flow, halftone},
         false,
         {"fx_flow", "fx_halftone", "fx_halftone", "fx_halftone+dots"}},
        {"and the grain after them",
         {flow, halftone, grain},
         false,
         {"fx_flow", "fx_halftone", "fx_halftone", "fx_halftone+dots>fx_grain"}},
        {"the flow's preview taken",
         {flow, halftone},
         true,
         {"fx_flow", "fx_flow+warp", "preview", "fx_halftone", "fx_halftone", "fx_halftone+dots"}},
        {"the halftone at half mix, laid on the flowing picture",
         {flow, effectPassesCard(EffectKind::halftone, 0.5)},
         false,
         {"fx_flow", "fx_flow+warp", "fx_halftone", "fx_halftone", "fx_halftone+dots", "fx_layer"}},
        {"the halftone grouped",
         {flow, grouped},
         false,
         {"fx_flow", "fx_flow+warp", "fx_halftone", "fx_halftone", "fx_halftone+dots"}},
        {"a dither after the flow",
         {flow, effectPassesCard(EffectKind::dither)},
         false,
         {"fx_flow", "fx_flow+warp", "fx_dither"}},
    };
    std::optional<gl::Image> readThrough;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remake();
        previewing = c.previewFlow ? std::set<Uuid>{flow.id} : std::set<Uuid>{};
        // The passes write into the same three targets, so the stripes are uploaded again for each
        // row in case the last one drew over target 0.
        const_cast<gl::Texture&>(targets[0]->texture()).upload(pixels.data());
        const int result = render(c.cards);
        EXPECT_EQ(names(passes->passes()), c.passes);
        EXPECT_TRUE(cache->failed().empty());
        const gl::Image drawn = targets[static_cast<std::size_t>(result)]->framebuffer().read();
        // Picks the two rows that draw exactly flow and then this halftone. The rows with a half
        // mix, a group or a dither have a different second card, and the grain row has three
        // cards.
        if (c.cards.size() == 2 && c.cards[1].id == halftone.id) {
            if (!c.previewFlow) {
                readThrough = drawn;
            } else if (readThrough) {
                // The same dots as over the flowing picture drawn whole.
                double difference = 0;
                // Sums the colour channels and leaves alpha out. Over 96 by 96 pixels and 3
                // channels that is 27648 samples, so the limit of 1.0 allows a total of 27648
                // levels. An average lets a few dot edges differ between the two routes.
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        for (int ch = 0; ch < 3; ++ch)
                            difference += std::abs(drawn.pixel(x, y)[ch] - readThrough->pixel(x, y)[ch]);
                EXPECT_LE(difference / (size * size * 3), 1.0) << "levels of 255, on average";
            }
        }
    }
    // Fails if the id test above matched no row, which would have left nothing to compare.
    ASSERT_TRUE(readThrough);
}

// With the Live intensity at 0 the halftone itself costs no pass, but the group still saves its
// picture, lays it back and takes the preview. The picture stays in target 0 while the card is
// skipped, and fx_layer moves it to 1.
TEST_F(EffectPassesTest, SkippedCardsStillCloseTheirGroupAndCopyTheirPreview) {
    const CardGroup group{Uuid::random(), "G", true, 0.5, false};
    groups = {group};
    EffectLayer a = effectPassesCard(EffectKind::halftone);
    a.group = group.id;
    previewing = {a.id};
    live = {true, 0.0};
    EXPECT_EQ(render({a}), 1);
    EXPECT_EQ(names(passes->passes()), (std::vector<std::string>{"blit", "fx_layer", "preview"}));
    ASSERT_EQ(passes->aux().previews().count(a.id), 1u);
    EXPECT_EQ(told[a.id], passes->aux().previews().at(a.id)->texture().id());
}

TEST_F(EffectPassesTest, CardOutputAndGroupMixReachThePicture) {
    // Red under a group at half mix whose one card is a full-mix veil-like gradient map (paints the
    // palette): the group's result shows by half over the saved red.
    gl::PassEncoder::clear(targets[0]->framebuffer(), {1, 0, 0, 1});
    const CardGroup group{Uuid::random(), "G", true, 0.5, false};
    groups = {group};
    // At full mix inside the group, so the only thing letting the red through is the group's own
    // 0.5.
    EffectLayer map = effectPassesCard(EffectKind::gradientMap);
    map.group = group.id;
    const int result = render({map});
    const gl::Image alone = targets[static_cast<std::size_t>(result)]->framebuffer().read();
    // The second drawing has no group and fresh state. It gives the map's colours at full
    // strength, from which the expected half mix is worked out.
    remake();
    groups = {};
    map.group.reset();
    gl::PassEncoder::clear(targets[0]->framebuffer(), {1, 0, 0, 1});
    const gl::Image whole = targets[static_cast<std::size_t>(render({map}))]->framebuffer().read();
    const std::uint8_t* mixed = alone.pixel(8, 8);
    const std::uint8_t* full = whole.pixel(8, 8);
    // Halfway between the red below and the map: if the map's red were 55, the mix would be (255 +
    // 55) / 2 = 155. The ground has no green, so green is simply half the map's. Three levels are
    // allowed for rounding.
    EXPECT_NEAR(mixed[0], (255 + full[0]) / 2.0, 3);
    EXPECT_NEAR(mixed[1], full[1] / 2.0, 3);
}

// The first extra field is the place within the current beat and the second says whether a stored
// frame exists. The first render finds none and stores one with its blit, so the second render
// reports 1.
TEST_F(EffectPassesTest, StutterKnowsWhetherItsHistoryHoldsAFrame) {
    EffectLayer stutter = effectPassesCard(EffectKind::stutter);
    stutter.values[1] = 0.5;  // Every: a beat
    frame.playing = true;
    frame.beats = 3.25;
    render({stutter});
    EXPECT_EQ(names(passes->passes()), (std::vector<std::string>{"fx_stutter", "blit"}));
    EXPECT_FLOAT_EQ(passes->lastUniforms().at(stutter.id).extra[0], 0.25f);
    EXPECT_EQ(passes->lastUniforms().at(stutter.id).extra[1], 0.0f);
    // While stopped, the place comes from the clock and not from frame.beats, which is still 3.25
    // and would give 0.25 again instead of 0.4.
    frame.playing = false;
    frame.clock = 1.2;  // two beats a second: 2.4 beats
    render({stutter});
    EXPECT_NEAR(passes->lastUniforms().at(stutter.id).extra[0], 0.4f, 1e-5);
    EXPECT_EQ(passes->lastUniforms().at(stutter.id).extra[1], 1.0f);
    EXPECT_EQ(passes->aux().histories().count(stutter.id), 1u);
}

TEST_F(EffectPassesTest, SlitScanCapturesAtMostEveryThirtiethOfASecondAndKeepsThePicture) {
    gl::PassEncoder::clear(targets[0]->framebuffer(), {0, 1, 0, 1});
    const EffectLayer scan = effectPassesCard(EffectKind::slitscan);
    frame.clock = 5;
    const int result = render({scan});
    EXPECT_EQ(names(passes->passes()), (std::vector<std::string>{"fx_copy", "fx_slitscan"}));
    // Both fields are 1 after the first capture and 2 after the second, so they follow the frames
    // held and not the frames rendered.
    EXPECT_EQ(passes->lastUniforms().at(scan.id).extra, (std::array<float, 2>{1, 1}));
    // One frame held: the picture reads through, not black.
    const gl::Image picture = targets[static_cast<std::size_t>(result)]->framebuffer().read();
    EXPECT_GT(picture.pixel(8, 8)[1], 200);

    render({scan});  // the clock stands still: no capture
    EXPECT_EQ(names(passes->passes()), std::vector<std::string>{"fx_slitscan"});
    // Only 0.02 s after the capture at 5, less than 1/30 s (about 0.033), so no fx_copy is due.
    frame.clock = 5.02;
    render({scan});
    EXPECT_EQ(names(passes->passes()), std::vector<std::string>{"fx_slitscan"});
    // The wait is counted from the last capture and not from the last render: 5.04 is 0.04 s after
    // 5 and captures, though it is just 0.02 s after the render before it.
    frame.clock = 5.04;
    render({scan});
    EXPECT_EQ(names(passes->passes()), (std::vector<std::string>{"fx_copy", "fx_slitscan"}));
    EXPECT_EQ(passes->lastUniforms().at(scan.id).extra, (std::array<float, 2>{2, 2}));
}

// Each kind's phase grows by its own rate times dt on every render, and the same sum must hold
// whether the grain has its own pass or runs at the end of another card's program.
TEST_F(EffectPassesTest, PhasesRunByKind) {
    EffectLayer mirror = effectPassesCard(EffectKind::mirror), flow = effectPassesCard(EffectKind::flow),
                grain = effectPassesCard(EffectKind::grain);
    mirror.values[2] = 0.5;
    flow.values[2] = 0.5;
    // Half mixes keep the grain in a pass of its own for this first part.
    mirror.mix = flow.mix = grain.mix = 0.5;
    // Two renders of half a second make one second in all, so each phase ends at its rate per
    // second: 0.3 for the mirror, 0.32 for the flow and 1.0 for the grain.
    dt = 0.5;
    render({mirror, flow, grain});
    render({mirror, flow, grain});
    EXPECT_NEAR(passes->phases().at(mirror.id), 2 * 0.5 * 0.3, 1e-9);
    EXPECT_NEAR(passes->phases().at(flow.id), 2 * 0.5 * 0.32, 1e-9);
    EXPECT_NEAR(passes->phases().at(grain.id), 1.0, 1e-9);
    EXPECT_FLOAT_EQ(passes->lastUniforms().at(grain.id).phase, 1.0f);

    // A grain drawn at the end of the card before runs its own phase, once a frame.
    mirror.mix = grain.mix = 1.0;
    // Starts the phases from zero again. Otherwise the second part would add to the sums already
    // reached.
    remake();
    render({mirror, grain});
    render({mirror, grain});
    // Checked first because the phases below would prove nothing about the joined pass if the
    // grain had been drawn separately. An ASSERT is used for that reason.
    ASSERT_EQ(names(passes->passes()), std::vector<std::string>{"fx_mirror>fx_grain"});
    EXPECT_NEAR(passes->phases().at(mirror.id), 2 * 0.5 * 0.3, 1e-9);
    EXPECT_NEAR(passes->phases().at(grain.id), 1.0, 1e-9);
    EXPECT_FLOAT_EQ(passes->lastUniforms().at(grain.id).phase, 1.0f);
}

// A grain after a card shown whole runs at the end of that card's program, for every kind whose
// program can take it, and draws what the two passes draw (they run when the card's preview is taken).
TEST_F(EffectPassesTest, GrainAtTheEndOfTheCardBeforeDrawsWhatItsOwnPassDraws) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kEffectPassesSize) * kEffectPassesSize * 4);
    // An opaque pattern in which neighbouring bytes differ by 37 and each row of 64 bytes adds a
    // further 11, so an effect has detail to work on across the whole frame.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((i * 37 + i / 64 * 11) % 256);
    EffectLayer grain = effectPassesCard(EffectKind::grain);
    grain.values = {0.8, 0.2, 0.6};  // heavy, fine, half in colour
    frame.clock = 3.7;
    // Starts every drawing from the same state and picture, so two results differ only by the
    // cards and by previewing, which must be set before the call. The remake also discards the
    // previous pass records, so names have to be read before the next draw.
    const auto draw = [&](const std::vector<EffectLayer>& cards) {
        remake();
        const_cast<gl::Texture&>(targets[0]->texture()).upload(pixels.data());
        return targets[static_cast<std::size_t>(render(cards))]->framebuffer().read();
    };
    int fused = 0;
    for (EffectKind kind : allEffectKinds()) {
        // Neither grown cards nor a grain take the following grain into their program, so they
        // have no joined drawing to compare.
        if (isGrown(kind) || kind == EffectKind::grain) continue;
        SCOPED_TRACE(std::string(fragmentName(kind)));
        const EffectLayer card = effectPassesCard(kind);
        previewing = {};
        const gl::Image once = draw({card, grain});
        const std::vector<std::string> drawnOnce = names(passes->passes());
        // The grain is last in the list, so the last record tells which route it took.
        const bool ranAsTail = drawnOnce.back().ends_with(">fx_grain");
        fused += ranAsTail ? 1 : 0;
        // These two store their picture for later frames. Joined, the grain would be stored with
        // it.
        if (kind == EffectKind::trails || kind == EffectKind::stutter) {
            EXPECT_FALSE(ranAsTail) << "history kept";
        }
        // A kind that cannot take the grain is still checked for drawing it separately, then
        // skipped, as there is only one route.
        if (!ranAsTail) {
            EXPECT_EQ(drawnOnce.back(), "fx_grain");
            continue;
        }
        EXPECT_TRUE(cache->failed().empty()) << *cache->failed().begin();
        // A preview has to show the card without the grain, which forces the two-pass route for
        // the same list.
        previewing = {card.id};
        const gl::Image twice = draw({card, grain});
        EXPECT_EQ(names(passes->passes()).back(), "fx_grain");
        // The card without any grain. Comparing with it catches a grain missing from both routes,
        // which would otherwise match perfectly.
        const gl::Image bare = draw({card});
        int largest = 0, grained = 0;
        for (int y = 0; y < kEffectPassesSize; ++y) {
            for (int x = 0; x < kEffectPassesSize; ++x) {
                for (int c = 0; c < 4; ++c) {
                    largest = std::max(largest, std::abs(once.pixel(x, y)[c] - twice.pixel(x, y)[c]));
                    grained += once.pixel(x, y)[c] != bare.pixel(x, y)[c] ? 1 : 0;
                }
            }
        }
        EXPECT_LE(largest, 1) << "levels of 255";
        EXPECT_GT(grained, 0) << "the grain shows";
    }
    // Since the loop skips kinds that do not join, it would pass even if none did. This lower
    // bound keeps the comparison from quietly becoming empty.
    EXPECT_GE(fused, 15) << "the image effects take the grain";
}

// Each stone takes two floats, the first its age, with -1 marking an empty place; colourA and
// colourC hold two places each. The stone dropped at clock 1.5 has age 0.5 at clock 2. The pulse
// is still 0.5 then, yet no second stone appears, as a held level does not drop another.
TEST_F(EffectPassesTest, RippleStonesReachTheUniforms) {
    const EffectLayer ripple = effectPassesCard(EffectKind::ripple);
    frame.pulses = {0, 0, 0, 0, 0};
    frame.clock = 1;
    render({ripple});
    EXPECT_EQ(passes->lastUniforms().at(ripple.id).colourA, (std::array<float, 4>{-1, 0, -1, 0}));
    frame.pulses[3] = 0.5;
    frame.clock = 1.5;
    render({ripple});
    frame.clock = 2;
    render({ripple});
    EXPECT_EQ(passes->lastUniforms().at(ripple.id).colourA, (std::array<float, 4>{0.5f, 0.7f, -1, 0}));
    EXPECT_EQ(passes->lastUniforms().at(ripple.id).colourC, (std::array<float, 4>{-1, 0, -1, 0}));

    // An empty set means no card is still in use, so both the stones and the phases must go.
    passes->prune({});
    EXPECT_TRUE(passes->rippleMotions().empty());
    EXPECT_TRUE(passes->phases().empty());
}

TEST_F(EffectPassesTest, AmountFollowsPresenceMusicAndLive) {
    EffectLayer layer = effectPassesCard(EffectKind::grain, 0.4);
    frame.pulses = {0.5, 0, 0, 0, 0};
    layer.pulse = Pulse::low;
    EXPECT_DOUBLE_EQ(EffectPasses::cardAmount(layer, 0.5, frame, {}), 0.2);
    EXPECT_DOUBLE_EQ(EffectPasses::cardAmount(layer, 1, frame, {true, 0.5}), 0.2);
    EXPECT_DOUBLE_EQ(EffectPasses::cardAmount(layer, 1, frame, {false, 0.0}), 0.4);
    layer.mixReacts = true;
    layer.amount = 1;
    layer.mixReach = 1;
    // Read through the frame's own method, so the check covers how the level is added to the mix
    // and clamped to 1, and not how the level is worked out.
    const double level = frame.level(layer.pulse, layer.feel);
    EXPECT_DOUBLE_EQ(EffectPasses::cardAmount(layer, 1, frame, {}), std::clamp(0.4 + level, 0.0, 1.0));
}

// The kinds' own fields, worked out without drawing.
class KindFields : public ::testing::Test {
protected:
    LiveEngine::Frame frame = LiveEngine::Frame::empty();
    StageUniforms base;
    // Narrows to float as the uniforms do, which lets the tests compare exactly. Alpha is 1,
    // unlike the all-zero colourC that stands for an unused ink.
    static std::array<float, 4> rgba(const RGB& c) {
        return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1};
    }
};

// Halftone and dither share their ink rules, so both run through the same checks. The flag in
// colourC[0] is 1 only for the picture's own colours.
TEST_F(KindFields, PrintInksOfHalftoneAndDither) {
    const Theme& dark = Theme::dusk();  // light ink on a dark ground
    for (EffectKind kind : {EffectKind::halftone, EffectKind::dither}) {
        EffectLayer layer = effectPassesCard(kind);
        layer.printColour = PrintColour::palette;
        layer.values[3] = 0;
        StageUniforms u = EffectPasses::cardUniforms(layer, base, frame, dark, 0);
        EXPECT_EQ(u.colourA, rgba(dark.ink)) << "paper: the lighter of ink and ground";
        EXPECT_EQ(u.colourB, rgba(dark.bg));
        EXPECT_EQ(u.colourC, (std::array<float, 4>{0, 0, 0, 0}));
        layer.values[3] = 1;  // Paper: light ink on the stage colour
        u = EffectPasses::cardUniforms(layer, base, frame, dark, 0);
        EXPECT_EQ(u.colourA, rgba(dark.ink));
        EXPECT_EQ(u.colourB, rgba(dark.stage));
        layer.values[3] = 0;
        layer.printColour = PrintColour::pick;
        layer.paperColour = std::vector<double>{0.25, 0.5, 1};
        // Shows the fallback per colour: the paper picked beside it is valid and used, while this
        // one is passed over and the theme's ground stays as the ink.
        layer.inkColour = std::vector<double>{1, 0};  // not three components: ignored
        u = EffectPasses::cardUniforms(layer, base, frame, dark, 0);
        EXPECT_EQ(u.colourA, (std::array<float, 4>{0.25f, 0.5f, 1, 1}));
        EXPECT_EQ(u.colourB, rgba(dark.bg));
        layer.printColour = PrintColour::picture;
        EXPECT_EQ(EffectPasses::cardUniforms(layer, base, frame, dark, 0).colourC[0], 1.0f);
    }
    // On a light theme the ground is the lighter colour, so paper and ink change places compared
    // with the dark theme above.
    const Theme& light = Theme::paper();
    const auto inks = EffectPasses::printInks(effectPassesCard(EffectKind::dither), light, false);
    EXPECT_EQ(inks.paper, light.bg);
    EXPECT_EQ(inks.ink, light.ink);
}

TEST_F(KindFields, RisoInkPairs) {
    const Theme& theme = Theme::dusk();
    EffectLayer riso = effectPassesCard(EffectKind::riso);
    const RGB pale = theme.palette[2];
    // In the order of the options. The loop's value of option / 2.0 gives 0, 0.5 and 1, which
    // select the first, second and third pair.
    const std::array<std::pair<RGB, RGB>, 3> pairs{
        {{theme.ink, theme.live}, {theme.ink, pale}, {theme.live, pale}}};
    for (int option = 0; option < 3; ++option) {
        riso.values[0] = option / 2.0;
        const StageUniforms u = EffectPasses::cardUniforms(riso, base, frame, theme, 0);
        EXPECT_EQ(u.colourA, rgba(theme.stage));
        EXPECT_EQ(u.colourB, rgba(pairs[static_cast<std::size_t>(option)].first));
        EXPECT_EQ(u.colourC, rgba(pairs[static_cast<std::size_t>(option)].second));
        EXPECT_EQ(u.extra[0], 0.0f);
    }
    // Only the second ink is picked, and it reaches colourC in place of the theme's colour.
    riso.printColour = PrintColour::pick;
    riso.ink2Colour = std::vector<double>{0, 0, 1};
    EXPECT_EQ(EffectPasses::cardUniforms(riso, base, frame, theme, 0).colourC,
              (std::array<float, 4>{0, 0, 1, 1}));
    riso.printColour = PrintColour::picture;
    EXPECT_EQ(EffectPasses::cardUniforms(riso, base, frame, theme, 0).extra[0], 1.0f);
}

TEST_F(KindFields, AsciiFlowerAndCommonFields) {
    const Theme& theme = Theme::dusk();
    // A marker no theme would give, so a card that overwrites colourA by mistake is noticed.
    base.colourA = {9, 9, 9, 9};
    EffectLayer ascii = effectPassesCard(EffectKind::ascii);
    ascii.pointX = 0.25;
    ascii.pointY = 0.75;
    StageUniforms u = EffectPasses::cardUniforms(ascii, base, frame, theme, 3.5);
    EXPECT_EQ(u.colourA, base.colourA) << "only picked colours change the ascii's";
    EXPECT_EQ(u.phase, 3.5f);
    EXPECT_EQ(u.point, (std::array<float, 2>{0.25f, 0.75f}));
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(u.params[static_cast<std::size_t>(i)],
                        static_cast<float>(ascii.values[static_cast<std::size_t>(i)]));
    // Only the ink is picked, so colourB takes it and colourA falls back to the stage colour
    // instead of keeping the marker.
    ascii.printColour = PrintColour::pick;
    ascii.inkColour = std::vector<double>{1, 1, 0};
    u = EffectPasses::cardUniforms(ascii, base, frame, theme, 0);
    EXPECT_EQ(u.colourB, (std::array<float, 4>{1, 1, 0, 1}));
    EXPECT_EQ(u.colourA, rgba(theme.stage));

    EffectLayer flower = effectPassesCard(EffectKind::flower);
    flower.movement = 0.3;
    // params carries the first four values, so the fifth travels in extra beside the movement.
    flower.values[4] = 0.6;
    // base.time is not set to this, so the 12.5 expected below shows that the flower takes its
    // time from the frame.
    frame.clock = 12.5;
    u = EffectPasses::cardUniforms(flower, base, frame, theme, 0);
    EXPECT_EQ(u.time, 12.5f);
    EXPECT_EQ(u.extra, (std::array<float, 2>{0.3f, 0.6f}));
    EXPECT_EQ(u.colourA, rgba(theme.ink));
    EXPECT_EQ(u.colourB, rgba(theme.live));
    // The light theme gives its ground here, where the dark theme gave its ink.
    EXPECT_EQ(EffectPasses::cardUniforms(flower, base, frame, Theme::paper(), 0).colourA,
              rgba(Theme::paper().bg));
}

TEST_F(KindFields, GradientMapKeepsThePaletteOfItsStoredChoice) {
    EffectLayer map = effectPassesCard(EffectKind::gradientMap);
    map.values[3] = 1.0;  // Sky
    // Lets the music move the value that holds the palette choice. The uniforms must still come
    // from the stored 1.0, which stands for preset 3.
    map.reacts[3] = true;
    map.step = StepRate::beat;
    frame.beats = 1;  // the palette steps on with the beat
    // A precondition: if the live value had not moved away from the stored one, the colours below
    // would match either way and prove nothing.
    ASSERT_LT(map.liveValue(3, frame), 0.5) << "the music moves the live value";
    const StageUniforms u = EffectPasses::cardUniforms(map, base, frame, Theme::dusk(), 0);
    const auto& sky = effect_uniforms::kGradientPresets[3];
    EXPECT_EQ(u.colourA, (std::array<float, 4>{sky[0][0], sky[0][1], sky[0][2], 1}));
    EXPECT_EQ(u.colourC, (std::array<float, 4>{sky[2][0], sky[2][1], sky[2][2], 1}));
}

}  // namespace
}  // namespace tessaron
