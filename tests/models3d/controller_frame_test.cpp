// The controller's frame: easing back to rest, the selection ring and softboxes headless; on EGL, when
// the shadow map is redrawn, the order of the mesh groups, the pending mipmaps and the GL state left
// behind.
#include <gtest/gtest.h>

#include <stb_image_write.h>
#include <cmath>
#include <cstring>

#include <filesystem>

#include "models3d/controller_renderer.h"
#include "models3d/mesh_primitives.h"
#include "models3d/model_device.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using Kind = ControllerPart::Kind::Case;
using Mesh = ControllerRenderer::Mesh;

// A pad (part 0, note 36) and a knob (part 1, CC 70) on a 200 × 100 face.
ControllerProfile padAndKnob() {
    ControllerProfile p;
    p.model = "Test";
    p.size = {200, 100};
    ControllerPart pad(Kind::pad, {20, 20, 20, 10});
    pad.key = MIDIControlKey::note(36);
    ControllerPart knob(Kind::knob, {100, 20, 10, 10});
    knob.key = MIDIControlKey::cc(70);
    p.parts = {pad, knob};
    return p;
}

TEST(FrameEasing, BackToRest) {
    struct Case {
        const char* name;
        bool back;
        float yaw;
        float next;
    };
    for (const Case& c :
         {Case{"a back: the half turn", true, 179.995f, 180}, Case{"-90 without", false, -90, -79.2f},
          Case{"snaps within 0.01", false, -0.009f, 0}, Case{"a back past a turn", true, 539.995f, 180}}) {
        SCOPED_TRACE(c.name);
        auto r = ControllerRenderer::withoutDevice();
        r->profile = padAndKnob();
        r->profile->form.back = c.back;
        r->yaw = c.yaw;
        r->tilt = 14;
        r->easeToRest();
        EXPECT_FLOAT_EQ(r->yaw, c.next);
        EXPECT_FLOAT_EQ(r->tilt, 14 + (2 - 14) * 0.12f);
    }
    auto held = ControllerRenderer::withoutDevice();
    held->held = true;
    held->yaw = 40;
    held->easeToRest();
    EXPECT_EQ(held->yaw, 40);
}

TEST(FrameRing, RingOrNoneByFinishAndKind) {
    auto r = ControllerRenderer::withoutDevice();
    r->profile = padAndKnob();
    r->profile->finish.ink = RGB{0, 0, 0};
    r->selected = 1;
    EXPECT_FALSE(r->selectionRing());  // an inked finish's knob lights its pointer instead
    r->selected = 0;
    const auto ring = r->selectionRing();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->first.material, 16);
    EXPECT_TRUE(ring->first.blended);
    EXPECT_EQ(ring->first.rect, (models3d::Vec4{-70, 25, 10, 5}));
    EXPECT_FLOAT_EQ(ring->first.corner, 5 * 0.18f);
    ASSERT_EQ(ring->second.size(), 6u);
    EXPECT_EQ(ring->second[0].px, -85);
    EXPECT_EQ(ring->second[0].py, 35);
    EXPECT_EQ(ring->second[2].px, -55);
    EXPECT_EQ(ring->second[2].py, 15);
    r->profile->finish.ink.reset();
    r->selected = 1;
    ASSERT_TRUE(r->selectionRing());
    EXPECT_FLOAT_EQ(r->selectionRing()->first.corner, 5);
    r->selected = 2;
    EXPECT_FALSE(r->selectionRing());
}

TEST(FrameSoftboxes, ThreeBoxesMirroredIntoTheFace) {
    auto r = ControllerRenderer::withoutDevice();
    r->profile = padAndKnob();
    const auto frame = r->camera(800, 500);
    const auto boxes = r->placeSoftboxes(frame);
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0].w, 1.3f);
    EXPECT_EQ(boxes[1].w, 0.7f);
    EXPECT_EQ(boxes[2].w, 2.2f);
    EXPECT_EQ(boxes[5].w, 0.3f);
    // The scrim sits above the eye's side of the face and faces back down onto it.
    EXPECT_GT(boxes[0].z, 0);
    EXPECT_LT(boxes[1].z, 0);
    const float length =
        std::sqrt(boxes[1].x * boxes[1].x + boxes[1].y * boxes[1].y + boxes[1].z * boxes[1].z);
    EXPECT_NEAR(length, 1, 1e-5);
}

// A resource folder with a small studio and every scan at 8 × 8.
void writeResources(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<float> rgb(32 * 16 * 3, 0.4f);
    ASSERT_TRUE(stbi_write_hdr((folder / "studio.hdr").c_str(), 32, 16, 3, rgb.data()));
    std::vector<std::uint8_t> scan(8 * 8 * 3, 128);
    for (const char* name : {"ctl-grey-normal", "ctl-grey-rough", "ctl-black-normal", "ctl-black-rough",
                             "ctl-rubber-normal", "ctl-rubber-rough", "ctl-blast-normal", "ctl-blast-rough",
                             "galv-normal", "galv-rough", "galv-color"}) {
        ASSERT_TRUE(
            stbi_write_jpg((folder / (std::string(name) + ".jpg")).c_str(), 8, 8, 3, scan.data(), 90));
    }
}

models3d::Vertices triangle() {
    return {{-50, -30, 1, 0, 0, 1, 0, 0}, {50, -30, 1, 0, 0, 1, 1, 0}, {0, 40, 1, 0, 0, 1, 0.5f, 1}};
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        setHostClockForTesting([this] { return m_now; });
        setResourceFolder(m_xdg.root() / "resources");
        writeResources(m_xdg.root() / "resources");
        m_device = ModelDevice::make();
        m_renderer = ControllerRenderer::create(m_device);
        ASSERT_TRUE(m_renderer);
        ASSERT_TRUE(m_renderer->kit->shadowPipeline);
        m_renderer->profile = padAndKnob();
        m_renderer->built = "Test";
        m_target = gl::MultisampleTarget::make(64, 40);
        ASSERT_TRUE(m_target);
    }
    void TearDown() override {
        m_renderer.reset();
        m_target.reset();
        ControllerKit::hooks() = {};
        m_device.reset();
        setResourceFolder({});
        MainQueue::shared().drain();
        setHostClockForTesting({});
    }
    // One live frame 1/60 s on; the shadow passes it drew.
    int frame() {
        m_now += 1.0 / 60;
        const int before = m_renderer->shadowPasses;
        m_renderer->encodeFrame(*m_target, m_now, true, 64, 40);
        return m_renderer->shadowPasses - before;
    }

    testkit::TempXdg m_xdg;
    std::unique_ptr<gl::OffscreenContext> m_context;
    std::shared_ptr<ModelDevice> m_device;
    std::shared_ptr<ControllerRenderer> m_renderer;
    std::unique_ptr<gl::MultisampleTarget> m_target;
    double m_now = 100;
};

TEST_F(Frame, TheShadowMapFollowsThePose) {
    m_renderer->addMesh(triangle(), 3, {0.5f, 0.5f, 0.5f}, [](Mesh& m) { m.part = 0; });
    m_renderer->addMesh(triangle(), 12, {0.5f, 0.5f, 0.5f}, [](Mesh& m) {
        m.part = 1;
        m.motion = Mesh::Fader{20};  // moved by its value
    });
    // An idle model with an active pad at rest and a pulsing beat: once.
    m_renderer->active = {0};
    m_renderer->travel = {{0, 1.0f}};
    double beat = 8;
    m_renderer->beats = [&beat] { return std::optional<double>(beat += 0.1); };
    EXPECT_EQ(frame(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame(), 0);
    // Turned by hand: every frame whose turn changed.
    m_renderer->held = true;
    for (int i = 0; i < 3; ++i) {
        m_renderer->yaw += 5;
        EXPECT_EQ(frame(), 1);
    }
    EXPECT_EQ(frame(), 0);
    // A knob value from the controller: once.
    ControllerWatch watch{[](std::function<void()>) { return std::unique_ptr<MidiTransport>(); }};
    m_renderer->watch = watch.weak();
    m_renderer->controller = MIDIController{ControllerWatch::ownController, "Own", ""};
    watch.turn(ControllerWatch::ownController, 70, 0.3, true);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
    // A rebuild: once.
    m_renderer->shadowPose.reset();
    m_renderer->built = "Test 2";
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
    m_renderer->watch.reset();
}

TEST_F(Frame, GroupsDrawInTheirOrder) {
    const auto add = [this](float material, bool blended, std::optional<int> part = std::nullopt) {
        m_renderer->addMesh(triangle(), material, {0.5f, 0.5f, 0.5f}, [&](Mesh& m) {
            m.blended = blended;
            m.part = part;
        });
    };
    add(17, true);
    add(14, true, 1);  // a spill of an unlit part: not drawn
    add(18, true);
    add(3, false, 0);
    add(14, true, 0);  // a lit pad's spill
    add(15, true);
    add(20, true);
    add(1, false);
    m_renderer->active = {0};
    m_renderer->selected = 0;
    m_renderer->studioLights = 0;
    frame();
    EXPECT_EQ(m_renderer->lastDrawn, (std::vector<float>{15, 3, 1, 18, 14, 20, 17, 16}));
    m_renderer->selected.reset();
    frame();
    EXPECT_EQ(m_renderer->lastDrawn, (std::vector<float>{15, 3, 1, 18, 14, 20, 17}));
    // Something was drawn into the target.
    const auto picture = m_target->read();
    bool any = false;
    for (const auto byte : picture.rgba) any = any || byte != 0;
    EXPECT_TRUE(any);
}

TEST_F(Frame, NoProfileOnlyMakesThePendingMipmapsAndStateIsKept) {
    auto texture = std::make_shared<gl::MipTexture>(4, 4, gl::TextureFormat::rgba8);
    std::vector<std::uint8_t> white(64, 255);
    texture->upload(0, white.data());
    m_renderer->pendingMips = {texture};
    m_renderer->profile.reset();
    glViewport(1, 2, 3, 4);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    EXPECT_EQ(frame(), 0);
    EXPECT_TRUE(m_renderer->pendingMips.empty());
    EXPECT_TRUE(m_renderer->lastDrawn.empty());
    EXPECT_EQ(texture->readBytes(2)[0], 255);
    // With a profile the frame draws, and leaves GL as it found it.
    m_renderer->profile = padAndKnob();
    m_renderer->addMesh(triangle(), 3, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(frame(), 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{1, 2, 3, 4}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    GLint program = -1, framebuffer = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Frame, AViewFrameEasesAsksForTheScreenDrawsAndPaces) {
    m_renderer->addMesh(triangle(), 3, {0.5f, 0.5f, 0.5f});
    m_renderer->addMesh(triangle(), 10, {0.5f, 0.5f, 0.5f});
    m_renderer->screenMesh = 1;
    int asked = 0;
    m_renderer->screenImage = [&asked]() -> std::optional<BytePixels> {
        ++asked;
        return BytePixels{2, 2, std::vector<std::uint8_t>(16, 200)};
    };
    m_renderer->yaw = -90;
    m_renderer->hasView = true;
    m_renderer->framesPerSecond = 2;
    m_now += 1;
    m_renderer->drawFrame(m_now, 48, 30);
    ASSERT_TRUE(m_renderer->frameTarget);
    EXPECT_EQ(m_renderer->frameTarget->width(), 48);
    EXPECT_FLOAT_EQ(m_renderer->yaw, -90 * 0.88f);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(m_renderer->meshes[1].texture);
    EXPECT_EQ(m_renderer->meshes[1].texture->width(), 2);
    EXPECT_EQ(m_renderer->lastDrawn, (std::vector<float>{3, 10}));
    EXPECT_EQ(m_renderer->framesPerSecond, 60);  // still turning back: full rate
    m_renderer->drawFrame(m_now, 0, 30);         // no size: nothing drawn
    EXPECT_EQ(m_renderer->frameTarget->width(), 48);
}

// A pass after one that drew the same meshes draws again only where a draw changed: its pixels are
// those of a pass drawn whole in the same state, and the model's other pixels stay.
// A renderer with a scene break is handed a break once its draws may have covered the budget of pixels,
// in the shadow map and in the main pass, and draws the picture it draws without them.
TEST_F(Frame, ALargeFrameIsDrawnInScenesAsItIsDrawnWhole) {
    for (int i = 0; i < 6; ++i) {
        models3d::Vertices large = triangle();
        for (models3d::CV& v : large) v.px = v.px * 3 + static_cast<float>(i) * 8, v.py *= 3;
        m_renderer->addMesh(large, i % 2 ? 3 : 10, {0.2f + 0.1f * static_cast<float>(i), 0.5f, 0.5f});
    }
    constexpr int kWidth = 640, kHeight = 400;
    const auto whole = gl::MultisampleTarget::make(kWidth, kHeight);
    const auto inScenes = gl::MultisampleTarget::make(kWidth, kHeight);
    ASSERT_TRUE(whole && inScenes);
    m_renderer->encodeFrame(*whole, m_now, false, kWidth, kHeight);
    EXPECT_EQ(m_renderer->shadowPasses, 1);
    int breaks = 0;
    m_renderer->sceneBreak = [&breaks] {
        ++breaks;
        glFinish();
    };
    m_renderer->shadowMap.reset();  // the shadow map drawn again, with breaks
    m_renderer->shadowMap = ShadowMap::make();
    m_renderer->shadowPose.reset();
    m_renderer->encodeFrame(*inScenes, m_now, false, kWidth, kHeight);
    EXPECT_EQ(m_renderer->shadowPasses, 2);
    // Six draws each covering most of the target, and as many casters over much of the map.
    EXPECT_GE(breaks, 4);
    const gl::Image a = whole->read();
    const gl::Image b = inScenes->read();
    EXPECT_EQ(a.rgba, b.rgba);
}

TEST_F(Frame, APassDrawsAgainOnlyWhereDrawsChangedAsAWholePassWould) {
    models3d::Vertices right = triangle();
    for (models3d::CV& v : right) v.px = v.px * 0.4f + 30;
    models3d::Vertices left = triangle();
    for (models3d::CV& v : left) v.px = v.px * 0.4f - 30;
    m_renderer->addMesh(left, 3, {0.5f, 0.5f, 0.5f}, [](Mesh& m) { m.part = 0; });
    m_renderer->addMesh(right, 10, {0.5f, 0.5f, 0.5f});
    m_renderer->screenMesh = 1;
    m_renderer->screenRate = 60;
    std::uint8_t shade = 40;
    m_renderer->screenImage = [&shade]() -> std::optional<BytePixels> {
        return BytePixels{2, 2, std::vector<std::uint8_t>(16, shade)};
    };
    m_renderer->hasView = true;
    // Draws a view frame `step` seconds on; its picture, and one drawn whole in the same state.
    const auto frame = [&](double step) {
        m_now += step;
        m_renderer->drawFrame(m_now, 64, 40);
        gl::Image drawn = m_renderer->frameTarget->read();
        m_renderer->encodeFrame(*m_target, m_now, true, 64, 40);  // another target: drawn whole
        return std::pair{std::move(drawn), m_target->read()};
    };
    const auto differing = [](const gl::Image& a, const gl::Image& b, int fromX, int toX) {
        int count = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = fromX; x < toX; ++x) count += std::memcmp(a.pixel(x, y), b.pixel(x, y), 4) != 0;
        return count;
    };
    const auto [first, firstWhole] = frame(1);
    EXPECT_EQ(m_renderer->partialPasses, 0);

    // A new screen picture: only the screen's box is drawn again.
    shade = 220;
    const auto [screen, screenWhole] = frame(1);
    EXPECT_EQ(m_renderer->partialPasses, 1);
    EXPECT_EQ(differing(screen, screenWhole, 0, 64), 0);
    EXPECT_GT(differing(screen, first, 32, 64), 0);  // the screen changed
    EXPECT_EQ(differing(screen, first, 0, 24), 0);   // the body did not

    // Nothing changed: nothing drawn again, the picture as drawn whole.
    const auto [same, sameWhole] = frame(1.0 / 120);
    EXPECT_EQ(m_renderer->partialPasses, 2);
    EXPECT_EQ(differing(same, sameWhole, 0, 64), 0);
    EXPECT_EQ(m_renderer->lastDrawn, (std::vector<float>{3, 10}));

    // A turn moves every mesh and the shadow map: drawn whole.
    m_renderer->held = true;
    m_renderer->yaw = 20;
    frame(1.0 / 60);
    EXPECT_EQ(m_renderer->partialPasses, 2);
}

// A pad that lights and sinks over a plate, and a knob that lights: their spills come into the pass and
// go, the shadow map is drawn again only where the pad lay or lies, and the pass only where the parts,
// their spills and the moving shadow lie; each picture is the one a whole pass over a whole shadow map
// draws.
// A plate with a pad (part 0) that sinks when lit at its left and a knob (part 1) at its right, each with
// a spill of light that comes in while it is lit.
void addPadAndKnobOverAPlate(ControllerRenderer& renderer) {
    const auto quad = [](float x0, float y0, float x1, float y1, float z) {
        return models3d::Vertices{{x0, y0, z, 0, 0, 1, 0, 0}, {x1, y0, z, 0, 0, 1, 1, 0},
                                  {x1, y1, z, 0, 0, 1, 1, 1}, {x0, y0, z, 0, 0, 1, 0, 0},
                                  {x1, y1, z, 0, 0, 1, 1, 1}, {x0, y1, z, 0, 0, 1, 0, 1}};
    };
    const auto spill = [](models3d::Vec4 rect, int part) {
        return [rect, part](Mesh& m) {
            m.part = part;
            m.rect = rect;
            m.blended = true;
        };
    };
    renderer.addMesh(quad(-100, -50, 100, 50, 0), 11, {0.6f, 0.6f, 0.6f});
    renderer.addMesh(quad(-80, -25, -40, 15, 24), 3, {0.8f, 0.8f, 0.8f}, [](Mesh& m) {
        m.part = 0;
        m.motion = Mesh::Press{30};
    });
    renderer.addMesh(quad(-100, -48, -20, 40, 1), 14, {0.8f, 0.8f, 0.8f}, spill({-60, -5, 20, 20}, 0));
    renderer.addMesh(quad(55, -10, 75, 10, 6), 12, {0.3f, 0.3f, 0.3f}, [](Mesh& m) { m.part = 1; });
    renderer.addMesh(quad(30, -35, 100, 35, 1), 14, {0.8f, 0.8f, 0.8f}, spill({65, 0, 10, 10}, 1));
}

TEST_F(Frame, LitPartsTheirSpillsAndAMovingShadowAreDrawnAgainInPartAsWholeMapsAndPassesWould) {
    addPadAndKnobOverAPlate(*m_renderer);
    m_renderer->hasView = true;
    // A view frame 1/60 s on: its picture, with the shadow passes and the passes drawn in part so far.
    struct Drawn {
        gl::Image picture;
        int shadows, partial;
    };
    const auto view = [&] {
        m_now += 1.0 / 60;
        m_renderer->drawFrame(m_now, 64, 40);
        return Drawn{m_renderer->frameTarget->read(), m_renderer->shadowPasses, m_renderer->partialPasses};
    };
    // The same state drawn into another target over a shadow map drawn whole (so the next view frame is
    // drawn whole).
    const auto whole = [&] {
        m_renderer->shadowPose.reset();
        m_renderer->encodeFrame(*m_target, m_now, true, 64, 40);
        return m_target->read();
    };
    const auto same = [](const gl::Image& a, const gl::Image& b) {
        return std::memcmp(a.rgba.data(), b.rgba.data(), a.rgba.size()) == 0;
    };
    const Drawn rest = view();
    EXPECT_TRUE(same(view().picture, rest.picture));
    EXPECT_EQ(m_renderer->lastDrawn, (std::vector<float>{11, 3, 12}));

    // The knob lit: its spill comes in, nothing moves.
    m_renderer->active = {1};
    const Drawn knob = view();
    EXPECT_EQ(m_renderer->lastDrawn, (std::vector<float>{11, 3, 12, 14}));
    EXPECT_EQ(knob.partial, rest.partial + 2);
    EXPECT_EQ(knob.shadows, rest.shadows);
    EXPECT_FALSE(same(knob.picture, rest.picture));
    EXPECT_TRUE(same(knob.picture, whole()));
    view();

    // The pad lit: its spill comes in and the pad starts in.
    m_renderer->active = {0, 1};
    const Drawn before = view();
    const Drawn lit = view();
    EXPECT_EQ(m_renderer->lastDrawn, (std::vector<float>{11, 3, 12, 14, 14}));
    EXPECT_EQ(lit.partial, before.partial + 1);
    EXPECT_EQ(lit.shadows, before.shadows + 1);
    EXPECT_FALSE(same(lit.picture, before.picture));
    EXPECT_TRUE(same(lit.picture, whole()));
    view();

    // Sinking on: the shadow moves over the plate.
    const Drawn sinkingFrom = view();
    const Drawn sinking = view();
    EXPECT_EQ(sinking.partial, sinkingFrom.partial + 1);
    EXPECT_EQ(sinking.shadows, sinkingFrom.shadows + 1);
    EXPECT_FALSE(same(sinking.picture, sinkingFrom.picture));
    EXPECT_TRUE(same(sinking.picture, whole()));
    view();

    // Unlit: the spills go and the pad rises.
    m_renderer->active.clear();
    const Drawn outFrom = view();
    const Drawn out = view();
    EXPECT_EQ(m_renderer->lastDrawn, (std::vector<float>{11, 3, 12}));
    EXPECT_EQ(out.partial, outFrom.partial + 1);
    EXPECT_TRUE(same(out.picture, whole()));
}

// While the turn changes, a view's frames are drawn smaller (the quick scale) into the quick target, one
// sample a pixel, over the quick shadow map, and shown; the first frame with the turn as before is drawn
// full, and its picture is the one a whole pass draws.
TEST_F(Frame, AViewTurnsAtASmallerSizeAndDrawsFullOnceItRests) {
    addPadAndKnobOverAPlate(*m_renderer);
    m_renderer->hasView = true;
    m_renderer->held = true;
    m_renderer->drawFrame(m_now += 1.0 / 60, 64, 40);
    EXPECT_EQ(m_renderer->shownTarget(), m_renderer->frameTarget.get());
    const int shadows = m_renderer->shadowPasses;
    m_renderer->yaw = 20;
    m_renderer->drawFrame(m_now += 1.0 / 60, 64, 40);
    ASSERT_TRUE(m_renderer->quickTarget);
    EXPECT_EQ(m_renderer->shownTarget(), m_renderer->quickTarget.get());
    EXPECT_EQ(m_renderer->quickTarget->width(), std::lround(64 * m_renderer->quickScale));
    EXPECT_EQ(m_renderer->quickTarget->height(), std::lround(40 * m_renderer->quickScale));
    EXPECT_EQ(m_renderer->quickTarget->samples(), 1);
    EXPECT_LT(m_renderer->quickTarget->width(), 64);
    EXPECT_EQ(m_renderer->quickFrames, 1);
    EXPECT_EQ(m_renderer->shadowPasses, shadows);      // the full map waits for the rest
    m_renderer->drawFrame(m_now += 1.0 / 60, 64, 40);  // held still: drawn full
    EXPECT_EQ(m_renderer->quickFrames, 1);
    EXPECT_EQ(m_renderer->shownTarget(), m_renderer->frameTarget.get());
    EXPECT_EQ(m_renderer->shadowPasses, shadows + 1);
    const gl::Image view = m_renderer->frameTarget->read();
    m_renderer->encodeFrame(*m_target, m_now, true, 64, 40);  // another target: drawn whole
    const gl::Image whole = m_target->read();
    EXPECT_EQ(std::memcmp(view.rgba.data(), whole.rgba.data(), view.rgba.size()), 0);
}

// The quick frames draw a mesh finer than their pixels with coarse triangles: fewer, each with three
// corners of its own. So does a knurled wall, whose every corner faces its own way (a dial's grip); a
// mesh no triangle of which can go without moving it further than kCoarseError, or one drawn in order,
// has none.
TEST_F(Frame, AFineMeshHasFewerCoarseTrianglesForTheQuickFrames) {
    const models3d::Vertices fine = models3d::cylinderWall(256, false, {0, 0}, 5, 0, 4);
    const std::shared_ptr<const MeshBuffer> fineBuffer = MeshBuffer::make(fine);
    ASSERT_TRUE(fineBuffer);
    EXPECT_GT(fineBuffer->coarseCount(), 0);
    EXPECT_LT(fineBuffer->coarseCount(), static_cast<int>(fine.size()) / 2);
    EXPECT_EQ(fineBuffer->coarseCount() % 3, 0);
    models3d::Outline knurl;
    constexpr int kCorners = 4 * 178;
    for (int i = 0; i < kCorners; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / kCorners;
        const float radius = 17 - 0.07f * static_cast<float>(i % 2 + (i % 4 == 2 ? 1 : 0));
        const float twist = i % 4 == 1 ? -0.5f : (i % 4 == 3 ? 0.5f : 0.0f);
        const models3d::Vec2 normal{std::cos(t) - twist * std::sin(t), std::sin(t) + twist * std::cos(t)};
        const float length = std::hypot(normal.x, normal.y);
        knurl.push_back(
            {{radius * std::cos(t), radius * std::sin(t)}, {normal.x / length, normal.y / length}});
    }
    const models3d::Vertices knurled = models3d::wall(knurl, 12, {0, 0}, -0.3f, 2.2f, 0, 0);
    const std::shared_ptr<const MeshBuffer> knurledBuffer = MeshBuffer::make(knurled);
    ASSERT_TRUE(knurledBuffer);
    EXPECT_GT(knurledBuffer->coarseCount(), 0);
    EXPECT_LT(knurledBuffer->coarseCount(), static_cast<int>(knurled.size()) / 8);
    const std::shared_ptr<const MeshBuffer> wide =
        MeshBuffer::make(models3d::cylinderWall(8, false, {0, 0}, 20, 0, 4));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->coarseCount(), 0);
    const std::shared_ptr<const MeshBuffer> inOrder = MeshBuffer::make(fine, false);
    ASSERT_TRUE(inOrder);
    EXPECT_EQ(inOrder->coarseCount(), 0);
}

// While it turns, the quick shadow map serves for a few degrees of turn, and is drawn again past them or
// once anything else about the model changes.
TEST_F(Frame, ATurningViewDrawsItsQuickShadowMapAgainEveryFewDegreesOrWhenAPartMoves) {
    addPadAndKnobOverAPlate(*m_renderer);
    m_renderer->hasView = true;
    m_renderer->held = true;
    m_renderer->drawFrame(m_now += 1.0 / 60, 64, 40);
    const float step = ControllerRenderer::kQuickShadowTurn * 0.6f;
    const auto turnBy = [&](float degrees) {
        m_renderer->yaw += degrees;
        m_renderer->drawFrame(m_now += 1.0 / 60, 64, 40);
        EXPECT_EQ(m_renderer->shownTarget(), m_renderer->quickTarget.get());
        return m_renderer->quickShadowPasses;
    };
    EXPECT_EQ(turnBy(step), 1);
    EXPECT_EQ(turnBy(step), 1);  // within the turn it serves
    EXPECT_EQ(turnBy(step), 2);  // past it
    m_renderer->travel = {{0, 1.0f}};
    EXPECT_EQ(turnBy(0.1f), 3);  // the pad went in
}

// Both parts lit at once, at either end of a wide view: each end is drawn again in a box of its own, with
// only the draws that reach it, and the picture is the one a whole pass draws.
TEST_F(Frame, ChangesAtEitherEndAreDrawnAgainInABoxEachAsAWholePassWould) {
    addPadAndKnobOverAPlate(*m_renderer);
    m_renderer->hasView = true;
    constexpr int kWidth = 256, kHeight = 160;
    std::unique_ptr<gl::MultisampleTarget> wide = gl::MultisampleTarget::make(kWidth, kHeight);
    ASSERT_TRUE(wide);
    const auto view = [&] {
        m_now += 1.0 / 60;
        m_renderer->drawFrame(m_now, kWidth, kHeight);
        return m_renderer->frameTarget->read();
    };
    view();
    const gl::Image rest = view();
    m_renderer->active = {0, 1};
    const int before = m_renderer->partialPasses;
    const gl::Image lit = view();
    EXPECT_EQ(m_renderer->partialPasses, before + 1);
    EXPECT_EQ(m_renderer->partialBoxes, 2);
    m_renderer->shadowPose.reset();  // the whole pass over a whole shadow map
    m_renderer->encodeFrame(*wide, m_now, true, kWidth, kHeight);
    const gl::Image whole = wide->read();
    EXPECT_NE(std::memcmp(lit.rgba.data(), rest.rgba.data(), lit.rgba.size()), 0);
    EXPECT_EQ(std::memcmp(lit.rgba.data(), whole.rgba.data(), lit.rgba.size()), 0);
}

// A view makes its materials' own programs one a frame, drawing the others with the program for all
// meanwhile, and draws a mesh again when its program changes: once all are made, its picture is the one a
// whole pass draws with them, and the one the program for all drew, within a level.
TEST_F(Frame, AViewMakesAProgramForEachMaterialOneAFrame) {
    addPadAndKnobOverAPlate(*m_renderer);  // at rest: the plate (11), the pad (3) and the knob (12)
    m_renderer->hasView = true;
    const std::shared_ptr<const ControllerKit> kit = m_renderer->kit;
    const auto made = [&] {
        int count = 0;
        for (int material : {11, 3, 12}) count += kit->triedMaterialProgram(material);
        return count;
    };
    m_now += 1.0 / 60;
    m_renderer->encodeFrame(*m_target, m_now, true, 64, 40);  // another target makes none
    const gl::Image forAll = m_target->read();
    EXPECT_EQ(made(), 0);
    for (int frame = 1; frame <= 3; ++frame) {
        m_renderer->drawFrame(m_now, 64, 40);
        EXPECT_EQ(made(), frame);
    }
    for (int material : {11, 3, 12}) EXPECT_NE(kit->programFor(material).id(), kit->opaque.program->id());
    m_renderer->drawFrame(m_now, 64, 40);  // nothing left to make or draw again
    const gl::Image view = m_renderer->frameTarget->read();
    EXPECT_EQ(made(), 3);
    m_renderer->encodeFrame(*m_target, m_now, true, 64, 40);
    const gl::Image whole = m_target->read();
    EXPECT_EQ(std::memcmp(view.rgba.data(), whole.rgba.data(), view.rgba.size()), 0);
    int furthest = 0;
    for (std::size_t i = 0; i < view.rgba.size(); ++i)
        furthest = std::max(furthest, std::abs(int{view.rgba[i]} - int{forAll.rgba[i]}));
    EXPECT_LE(furthest, 1);
}

}  // namespace
}  // namespace tessaron
