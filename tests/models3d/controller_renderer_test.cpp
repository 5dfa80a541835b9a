// The controller renderer: its set-up on Mesa's EGL (label gl), the mesh emitter and its queries, the
// camera, mesh placement and picking, and the pacing and power run on a fake host clock.
#include "models3d/controller_renderer.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "models3d/controller_shader.h"
#include "models3d/model_device.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using models3d::Mat4;
using models3d::Vec4;
using Mesh = ControllerRenderer::Mesh;
using Kind = ControllerPart::Kind::Case;

constexpr float kDegree = std::numbers::pi_v<float> / 180;

// The rectangle is x, y, width, height in profile units, with y growing downwards. A note becomes
// the part's key; passing std::nullopt leaves the key unset, which the picking test uses to tell
// keyed parts from plain ones.
ControllerPart controllerRendererPart(Kind kind, double x, double y, double w, double h,
                                      std::optional<std::uint8_t> note = 36) {
    ControllerPart p(kind, {x, y, w, h});
    if (note) p.key = MIDIControlKey::note(*note);
    return p;
}

ControllerProfile profileOf(double width, double depth, std::vector<ControllerPart> parts = {}) {
    ControllerProfile p;
    p.model = "Test";
    p.size = {width, depth};
    p.parts = std::move(parts);
    return p;
}

// --- Set-up, on EGL ---

// A resource folder with a small studio and every scan at 8 × 8.
void controllerRendererWriteResources(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<float> rgb(32 * 16 * 3, 0.4f);
    // The ASSERT macros return from this helper alone: after a failed write the test is marked as
    // failed, but SetUp goes on.
    ASSERT_TRUE(stbi_write_hdr((folder / "studio.hdr").c_str(), 32, 16, 3, rgb.data()));
    std::vector<std::uint8_t> scan(8 * 8 * 3, 128);
    for (const char* name : {"ctl-grey-normal", "ctl-grey-rough", "ctl-black-normal", "ctl-black-rough",
                             "ctl-rubber-normal", "ctl-rubber-rough", "ctl-blast-normal", "ctl-blast-rough",
                             "galv-normal", "galv-rough", "galv-color"}) {
        ASSERT_TRUE(
            stbi_write_jpg((folder / (std::string(name) + ".jpg")).c_str(), 8, 8, 3, scan.data(), 90));
    }
}

// Gives each test a current GL context, a device of its own and a resource folder in a temporary
// directory. The order matters at both ends: the context must exist before the device is made, and
// the device is released in TearDown while the context member is still alive.
class RendererSetUp : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which therefore has to cope with a null m_device.
        if (!m_context) GTEST_FAIL() << error.message();
        m_device = ModelDevice::make();
        setResourceFolder(m_xdg.root() / "resources");
        controllerRendererWriteResources(m_xdg.root() / "resources");
    }
    void TearDown() override {
        // The hooks and the resource folder are global state, so both are put back here; otherwise
        // the broken shader of one test would reach the renderers of the next.
        ControllerKit::hooks() = {};
        m_device.reset();
        setResourceFolder({});
    }
    testkit::TempXdg m_xdg;
    std::unique_ptr<gl::OffscreenContext> m_context;
    std::shared_ptr<ModelDevice> m_device;
};

// Two renderers from one device hold the same kit, while samplers and shadow map are made per
// renderer, as their differing GL names show. A null device gives no renderer.
TEST_F(RendererSetUp, FreshRenderersShareTheKitButNotTheirOwnObjects) {
    EXPECT_FALSE(ControllerRenderer::create(nullptr));
    const auto a = ControllerRenderer::create(m_device);
    const auto b = ControllerRenderer::create(m_device);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->kit, b->kit);
    EXPECT_TRUE(a->kit->shadowPipeline);
    ASSERT_TRUE(a->sampler && a->tiling && a->compare && a->shadowMap && a->shadowDepth);
    EXPECT_NE(a->sampler->id(), b->sampler->id());
    EXPECT_NE(a->compare->id(), b->compare->id());
    EXPECT_NE(a->shadowMap->id(), b->shadowMap->id());
    // The two depth states differ in their second flag alone.
    EXPECT_EQ(a->depthOn, (ControllerRenderer::DepthState{true, true}));
    EXPECT_EQ(a->depthRead, (ControllerRenderer::DepthState{true, false}));
    GLint mode = 0, func = 0, wrap = 0;
    // With GL_COMPARE_REF_TO_TEXTURE a lookup returns the result of comparing the shader's
    // reference depth with the stored one, not the depth itself. GL_LEQUAL passes where the
    // reference is no greater than the stored depth. Without the mode, a shadow sampler in the
    // shader would give undefined results.
    glGetSamplerParameteriv(a->compare->id(), GL_TEXTURE_COMPARE_MODE, &mode);
    glGetSamplerParameteriv(a->compare->id(), GL_TEXTURE_COMPARE_FUNC, &func);
    glGetSamplerParameteriv(a->tiling->id(), GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(mode, GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_EQ(wrap, GL_REPEAT);
    GLint width = 0, format = 0;
    // The level queries read whatever texture is bound to the target, so the map is bound for them
    // and unbound afterwards.
    glBindTexture(GL_TEXTURE_2D, a->shadowMap->id());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 2048);
    EXPECT_EQ(format, GL_DEPTH_COMPONENT32F);
    // Fresh state.
    EXPECT_EQ(a->tilt, 2);
    EXPECT_EQ(a->yaw, 0);
    EXPECT_EQ(a->screenRate, 24);
    EXPECT_TRUE(a->stirring);
    // None of these may be set before a profile is loaded or the power is switched; the later
    // tests rely on starting from this state.
    EXPECT_FALSE(a->profile || a->built || a->selected || a->screenMesh || a->bootStart || a->offStart ||
                 a->shadowPose || a->watch || a->travelled || a->bootedFor);
    EXPECT_TRUE(a->meshes.empty());
}

// An empty vertex list adds no mesh at all, so a mesh in the list has something to draw. A mesh
// added with a device gets a buffer whose vertex array is then read back from GL.
TEST_F(RendererSetUp, MeshesGetAVertexArrayReadingTheirRecords) {
    const auto r = ControllerRenderer::create(m_device);
    ASSERT_TRUE(r);
    r->addMesh({}, 3, {1, 1, 1});
    EXPECT_TRUE(r->meshes.empty());
    r->addMesh(models3d::flatCap(models3d::roundRect(2, 3, 3, 1), false, {0, 0}, 0, 0, {}), 3, {1, 0, 0});
    ASSERT_EQ(r->meshes.size(), 1u);
    const Mesh& mesh = r->meshes[0];
    ASSERT_TRUE(mesh.buffer);
    EXPECT_EQ(mesh.count, 36);
    glBindVertexArray(mesh.buffer->vertexArray());
    // Each row is attribute location, component count and byte offset. With four-byte floats the
    // record is 3 + 3 + 2 components: 12 + 12 + 8 = 32 bytes, which is the stride, and the offsets
    // 0, 12 and 24 follow from the same sum. A change to the vertex record has to change these
    // rows too.
    for (const auto& [location, size, offset] :
         {std::tuple{0, 3, 0}, std::tuple{1, 3, 12}, std::tuple{2, 2, 24}}) {
        GLint enabled = 0, components = 0, stride = 0;
        void* pointer = nullptr;
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        // For an attribute fed from a buffer, GL hands back the byte offset in the form of a
        // pointer, hence the cast to an integer before comparing.
        glGetVertexAttribPointerv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(enabled, 1);
        EXPECT_EQ(components, size);
        EXPECT_EQ(stride, 32);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), static_cast<std::uintptr_t>(offset));
    }
    glBindVertexArray(0);
}

// A shadow shader that does not compile costs the shadow pipeline and nothing more: create still
// returns a renderer and its kit has an empty shadowPipeline.
TEST_F(RendererSetUp, AKitWithoutShadowProgramStillMakesARenderer) {
    // Replaces the source of fshadow alone; every other name is passed on to the real shader
    // files. The hook has to be in place before create is called.
    ControllerKit::hooks().file = [](std::string_view name) {
        return name == "fshadow" ? std::string("void main() { broken }\n")
                                 : std::string(models3d::controllerShaderFile(name));
    };
    const auto r = ControllerRenderer::create(m_device);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->kit->shadowPipeline);
}

// --- The emitter ---

TEST(MeshEmitter, DefaultsAndTheCurrentBase) {
    const auto r = ControllerRenderer::withoutDevice();
    r->addMesh({}, 2, {1, 1, 1});
    EXPECT_TRUE(r->meshes.empty());
    r->currentZBase = 4.5f;
    // The callback runs on the new mesh and overrides single fields. Here it changes the
    // roughness, and the expectations below check that the other fields keep their defaults.
    r->addMesh(models3d::cylinderWall(4, false, {0, 0}, 1, 0, 1), 2, {0.5f, 0.5f, 0.5f},
               [](Mesh& m) { m.rough = 0.3f; });
    ControllerFinish finish;
    finish.metal = 0.8;
    r->addRecess(models3d::cylinderWall(4, false, {0, 0}, 1, 0, 1), {0, 0, 0}, finish);
    ASSERT_EQ(r->meshes.size(), 2u);
    const Mesh& m = r->meshes[0];
    EXPECT_EQ(m.count, 24);
    EXPECT_EQ(m.zBase, 4.5f);
    EXPECT_EQ(m.rough, 0.3f);
    EXPECT_EQ(m.metal, 0);
    EXPECT_EQ(m.dome, 0.07f);
    EXPECT_TRUE(std::holds_alternative<Mesh::Still>(m.motion));
    EXPECT_FALSE(m.part || m.surface || m.transform || m.blended);
    // A recess is given material 11 and a roughness of 0.5, and takes its metal from the finish,
    // 0.8 here.
    EXPECT_EQ(r->meshes[1].material, 11);
    EXPECT_EQ(r->meshes[1].metal, 0.8f);
    EXPECT_EQ(r->meshes[1].rough, 0.5f);
}

// The finish picks roughness and surface together: metal 0.5 gives blast, a light body without
// metal gives grey, and a dark one gives black. The rectangle is stored in the mesh unchanged in
// all three cases.
TEST(MeshEmitter, FaceFinishByMetalAndBody) {
    struct Case {
        double metal;
        bool light;
        RGB body;
        float rough;
        models3d::Surface surface;
    };
    for (const Case c : {Case{0.5, false, {0.2, 0.2, 0.2}, 0.38f, models3d::Surface::blast},
                         Case{0, true, {0.9, 0.9, 0.9}, 0.55f, models3d::Surface::grey},
                         Case{0, false, {0.1, 0.1, 0.1}, 0.45f, models3d::Surface::black}}) {
        ControllerFinish finish;
        finish.metal = c.metal;
        finish.light = c.light;
        finish.body = c.body;
        Mesh m;
        applyFaceFinish(m, nullptr, finish, {1, 2, 3, 4});
        EXPECT_EQ(m.rough, c.rough);
        EXPECT_EQ(m.surface, c.surface);
        EXPECT_EQ(m.rect, (Vec4{1, 2, 3, 4}));
    }
}

// The base is the top of the block less the height of the body: 20 − 18 = 2 on the low block and
// 25 − 18 = 7 on the high one. Without a profile, or with no block under the point, it is 0.
TEST(MeshEmitter, PartBaseStandsOnTheHighestBlockHoldingThePoint) {
    const auto r = ControllerRenderer::withoutDevice();
    EXPECT_EQ(r->partBase(10, 10), 0);
    ControllerProfile p = profileOf(200, 100);
    p.form.body = 18;
    ControllerForm::Block low;
    low.x0 = 0, low.x1 = 100, low.y0 = 0, low.y1 = 50, low.top = 20;
    ControllerForm::Block high;
    high.x0 = 50, high.y0 = 0, high.y1 = 50, high.top = 25;  // reaches the right edge
    p.form.blocks = {low, high};
    r->profile = p;
    struct Case {
        double x, y, base;
    };
    // Where both blocks hold the point the higher wins, as at (75, 25). Edges count as inside:
    // (100, 50) is on the far corner of the low block and within the high one, (0, 0) on a corner
    // of the low one. (20, 60) lies past both in y, and (201, 10) is beyond the profile's width of
    // 200, where the open-ended high block stops.
    for (const Case c : {Case{100, 50, 7}, Case{0, 0, 2}, Case{20, 10, 2}, Case{75, 25, 7}, Case{200, 50, 7},
                         Case{20, 60, 0}, Case{201, 10, 0}}) {
        EXPECT_EQ(r->partBase(c.x, c.y), c.base) << c.x << ", " << c.y;
    }
}

// Without a profile, for an index outside the parts, or for a profile with no ink, the count falls
// back to 32. With ink it depends on the size of the knob: 17 dots at 10 × 10 and 13 at 6 × 8.
TEST(MeshEmitter, DialDotsAndTheLastLitDot) {
    const auto r = ControllerRenderer::withoutDevice();
    EXPECT_EQ(r->dialDots(0), 32);
    r->profile = profileOf(
        200, 100,
        {controllerRendererPart(Kind::knob, 0, 0, 10, 10), controllerRendererPart(Kind::knob, 20, 0, 6, 8)});
    EXPECT_EQ(r->dialDots(0), 32);  // a maker's knob: no ink
    r->profile->finish.ink = RGB{1, 1, 1};
    EXPECT_EQ(r->dialDots(0), 17);
    EXPECT_EQ(r->dialDots(1), 13);
    EXPECT_EQ(r->dialDots(2), 32);
    EXPECT_EQ(r->dialDots(-1), 32);
    struct Case {
        double value;
        int last;
    };
    // The answer is the index of the last lit dot, with −1 for none. Thirteen dots make twelve
    // steps, so 0.5 gives 0.5 × 12 = 6 and 1 gives 12. A value as small as 0.0005 still counts as
    // zero, while 0.001 already lights dot 0.
    for (const Case c : {Case{0, -1}, Case{0.0005, -1}, Case{0.001, 0}, Case{0.5, 6}, Case{1, 12}}) {
        EXPECT_EQ(litDot(13, c.value), c.last) << c.value;
    }
}

// --- Camera, placement and picking ---

Vec4 ndc(const Mat4& m, Vec4 p) {
    const Vec4 c = m * p;
    return {c.x / c.w, c.y / c.w, c.z / c.w, c.w};
}

// The extent on screen (device units) of the fit's box under the frame.
std::array<float, 2> boxSpan(const ControllerRenderer::CameraFrame& f, float w, float h) {
    // The start values lie far outside the −1 to 1 of the visible range, so the corners of the box
    // replace them. All eight corners are needed, because perspective and turning can make any of
    // them the outermost.
    float minX = 9, maxX = -9, minY = 9, maxY = -9;
    for (float x : {-w / 2, w / 2})
        for (float y : {-h / 2, h / 2})
            for (float z : {-18.0f, 13.0f}) {
                const Vec4 p = ndc(f.viewProjection * f.model, {x, y, z, 1});
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
    return {maxX - minX, maxY - minY};
}

// The camera stands still on the z axis and the model turns, so the zoom is the one thing that can
// make a turned controller look bigger.
TEST(Camera, FitsTheBoxAndNeverGrowsWhenTurned) {
    const auto r = ControllerRenderer::withoutDevice();
    r->profile = profileOf(300, 100);
    const auto f = r->camera(600, 300);
    EXPECT_EQ(f.eye, (Vec4{0, 0, 3600, 0}));
    // The near plane (2800 from the eye) is depth 0, the far (4400) depth 1; the origin is 3600 away.
    EXPECT_NEAR(ndc(f.viewProjection, {0, 0, 800, 1}).z, 0, 1e-4);
    EXPECT_NEAR(ndc(f.viewProjection, {0, 0, -800, 1}).z, 1, 1e-4);
    EXPECT_NEAR(ndc(f.viewProjection, {0, 0, 0, 1}).w, 3600, 1e-2);
    const auto span = boxSpan(f, 300, 100);
    // The tighter axis decides the fit: the box fills 1.8 of the 2 device units across or 1.72 of
    // the 2 upwards, and the larger of the two ratios must be 1. Checking the maximum holds
    // whichever axis is the limit.
    EXPECT_NEAR(std::max(span[0] / 1.8f, span[1] / 1.72f), 1, 1e-3);
    for (const float yaw : {30.0f, -45.0f, 90.0f}) {
        r->yaw = yaw;
        const auto turned = boxSpan(r->camera(600, 300), 300, 100);
        EXPECT_LE(turned[0], 1.8f + 1e-3f) << yaw;
        EXPECT_LE(turned[1], 1.72f + 1e-3f) << yaw;
        // Element (0, 0) is the horizontal scale of the projection. It may shrink when a turn
        // needs more room but may not exceed the value at yaw 0, or the controller would seem to
        // grow while it is dragged.
        EXPECT_LE(r->camera(600, 300).viewProjection.at(0, 0), f.viewProjection.at(0, 0) + 1e-6f) << yaw;
    }
}

// meshModel is called with an identity turn, so the results can be read directly in model
// coordinates, where −z is into the body. Each mesh finds its own travel and value through its
// part number.
TEST(Placement, PressesSinkAndRockFadersRestAtSeventyPercent) {
    const auto r = ControllerRenderer::withoutDevice();
    ControllerRenderer::CameraFrame frame;  // identity turn
    Mesh pad;
    pad.part = 3;
    pad.rect = {10, 20, 5, 5};
    pad.motion = Mesh::Press{4};
    r->travel[3] = 0.5f;
    r->pressedAt[3] = {0, 0};
    const Mat4 centre = r->meshModel(pad, frame, {});
    // A press in the centre sinks by 0.6 of the stroke: 0.6 × 0.5 travel × 4 = 1.2.
    EXPECT_NEAR((centre * Vec4{10, 20, 0, 1}).z, -0.6 * 0.5 * 4, 1e-5);
    EXPECT_NEAR(centre.at(2, 2), 1, 1e-6);  // no rocking
    r->pressedAt[3] = {1, 1};
    const Mat4 corner = r->meshModel(pad, frame, {});
    // At the corner the centre of the pad sinks less, 0.24 × 0.5 × 4 = 0.48, since part of the
    // movement goes into rocking.
    EXPECT_NEAR((corner * Vec4{10, 20, 0, 1}).z, -0.24 * 0.5 * 4, 1e-5);
    // Element (2, 2) is the cosine of the rocking angle. Rounding can lift it just above 1, where
    // acos would give NaN, so it is capped first. The limit is 3 degrees on each axis, √2 × 3 on
    // the diagonal, scaled by the travel of 0.5: about 2.1 degrees.
    const float rock = std::acos(std::min(corner.at(2, 2), 1.0f));
    EXPECT_GT(rock, 0);
    EXPECT_LE(rock, std::sqrt(2.0f) * 3 * kDegree * 0.5f + 1e-5f);
    // (15, 25) is 5 along both axes from the rectangle's centre, on the side that pressedAt {1, 1}
    // names. A wrong sign in the rocking would lift it instead.
    EXPECT_LT((corner * Vec4{15, 25, 0, 1}).z,
              (corner * Vec4{10, 20, 0, 1}).z);  // it leans towards the press
    Mesh fader;
    fader.part = 7;
    fader.motion = Mesh::Fader{40};
    // With no value for part 7 the fader rests at 0.7 × 40 = 28. The map in the next call gives it
    // 0.25, so it stands at 0.25 × 40 = 10.
    EXPECT_NEAR((r->meshModel(fader, frame, {}) * Vec4{0, 0, 0, 1}).y, 28, 1e-5);
    EXPECT_NEAR((r->meshModel(fader, frame, {{7, 0.25}}) * Vec4{0, 0, 0, 1}).y, 10, 1e-5);
    Mesh key;
    key.part = 3;
    key.motion = Mesh::Key{};
    key.zBase = 1;
    // The key shares part 3 and so its travel of 0.5. It sinks by 2 × 0.5 from its base of 1,
    // which leaves 0.
    EXPECT_NEAR((r->meshModel(key, frame, {}) * Vec4{0, 0, 0, 1}).z, 1 - 2 * 0.5, 1e-5);
}

TEST(Placement, TheLightLooksAtTheOriginFrom600Away) {
    const auto r = ControllerRenderer::withoutDevice();
    const auto& d = r->lightDir;
    // The direction has to be a unit vector, because the points below multiply it by 300 and treat
    // the result as a distance.
    EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 1, 1e-6);
    const Mat4 light = r->lightMatrix(100);
    // Depth 0…1 covers 300 to 900 from the light: the origin sits halfway.
    EXPECT_NEAR((light * Vec4{0, 0, 0, 1}).z, 0.5, 1e-5);
    // The light stands 600 along lightDir. A point 300 towards it is 300 away, the near end, and a
    // point 300 behind the origin is 900 away, the far end.
    EXPECT_NEAR((light * Vec4{300 * d[0], 300 * d[1], 300 * d[2], 1}).z, 0, 1e-5);
    EXPECT_NEAR((light * Vec4{-300 * d[0], -300 * d[1], -300 * d[2], 1}).z, 1, 1e-5);
    const Vec4 origin = light * Vec4{0, 0, 0, 1};
    EXPECT_NEAR(origin.x, 0, 1e-5);
    EXPECT_NEAR(origin.y, 0, 1e-5);
    EXPECT_EQ(origin.w, 1);  // orthographic
    // Up in the light's picture is towards +y: a point above the origin lands higher.
    EXPECT_GT((light * Vec4{0, 50, 0, 1}).y, 0);
}

// The view point (points, y up) over profile point (x, y) on the plane z.
std::array<float, 2> viewPoint(const ControllerRenderer& r, double x, double y, float w, float h,
                               float z = 1) {
    const auto f = r.camera(w, h);
    const float mx = static_cast<float>(x - r.profile->size.width / 2);
    const float my = static_cast<float>(r.profile->size.depth / 2 - y);
    const Vec4 p = ndc(f.viewProjection * f.model, {mx, my, z, 1});
    return {(p.x + 1) / 2 * w, (p.y + 1) / 2 * h};
}

// Parts are tried in order and the first that holds the point wins. A part without a key is passed
// over unless it is a screen.
TEST(Picking, FirstHolderWinsWithinTheTolerances) {
    const auto r = ControllerRenderer::withoutDevice();
    r->profile = profileOf(
        300, 100,
        {controllerRendererPart(Kind::pad, 10, 10, 20, 20), controllerRendererPart(Kind::pad, 20, 20, 20, 20),
         controllerRendererPart(Kind::knob, 60, 10, 10, 10, std::nullopt),
         controllerRendererPart(Kind::pad, 150, 10, 10, 10),
         controllerRendererPart(Kind::screen, 140, 5, 60, 30, std::nullopt),
         controllerRendererPart(Kind::knob, 250, 50, 10, 10)});
    struct Case {
        double x, y;
        std::optional<int> index;
    };
    // (25, 25) lies in both overlapping pads and goes to the first; (155, 15) goes to pad 3,
    // though the screen covers it too. A pad still answers 0.5 outside its edge but not 1.5
    // outside. The knob reaches further: its edge is at 60, and 61.5 is a hit while 63.5 is not.
    // (65, 15) falls on the knob without a key.
    for (const Case c : {Case{25, 25, 0}, Case{35, 35, 1}, Case{9.5, 20, 0}, Case{8.5, 20, std::nullopt},
                         Case{65, 15, std::nullopt}, Case{155, 15, 3}, Case{180, 25, 4}, Case{255, 61.5, 5},
                         Case{255, 63.5, std::nullopt}}) {
        const auto hit = r->partHit(viewPoint(*r, c.x, c.y, 600, 300), 600, 300);
        ASSERT_EQ(hit.has_value(), c.index.has_value()) << c.x << ", " << c.y;
        if (hit) {
            EXPECT_EQ(hit->index, *c.index) << c.x << ", " << c.y;
        }
    }
    // The point is measured from the part's centre, up positive, clamped.
    const auto hit = r->partHit(viewPoint(*r, 9.5, 15, 600, 300), 600, 300);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->point[0], -1);
    EXPECT_NEAR(hit->point[1], 0.5, 1e-3);
    // (170, 20) is the middle of the screen, which spans 140 to 200 and 5 to 35. screenHit answers
    // in fractions of the screen, hence 0.5 both ways. The screen is aimed at on a plane of its
    // own, at z 0.02.
    const auto screen = r->screenHit(viewPoint(*r, 170, 20, 600, 300, 0.02f), 600, 300);
    ASSERT_TRUE(screen);
    EXPECT_NEAR((*screen)[0], 0.5, 1e-3);
    EXPECT_NEAR((*screen)[1], 0.5, 1e-3);
    // Turned to show its back, or dormant: nothing.
    const auto point = viewPoint(*r, 25, 25, 600, 300);
    r->yaw = 180;
    EXPECT_FALSE(r->partHit(point, 600, 300));
    r->yaw = 0;
    // With reduceMotion on, powerOff would start no power-off run.
    r->reduceMotion = false;
    r->powerOff();
    EXPECT_FALSE(r->partHit(point, 600, 300));
    EXPECT_FALSE(r->screenHit(viewPoint(*r, 170, 20, 600, 300, 0.02f), 600, 300));
}

// --- Pacing and the power run, on a fake clock ---

class Pacing : public ::testing::Test {
protected:
    void SetUp() override {
        setHostClockForTesting([this] { return m_now; });
        MainQueue::shared().drain();
        m_renderer = ControllerRenderer::withoutDevice();
        m_renderer->hasView = true;
        m_renderer->requestDraw = [this] { ++m_draws; };
    }
    void TearDown() override {
        MainQueue::shared().drain();
        // The clock function captures this, so it must be taken down before the fixture is
        // destroyed.
        setHostClockForTesting({});
    }
    // Comes to rest: nothing stirs any more.
    ControllerRenderer::Pace settle() {
        m_renderer->stirring = false;
        return m_renderer->pace();
    }
    double m_now = 100;
    int m_draws = 0;
    std::shared_ptr<ControllerRenderer> m_renderer;
};

// Pace holds paused, frames per second and resting, in that order. The chosen pace is both
// returned and stored in the renderer, so each case checks the two against each other.
TEST_F(Pacing, ChoosesTheRate) {
    struct Case {
        const char* name;
        bool picture;
        double rate;
        bool visible;
        bool turning;
        ControllerRenderer::Pace pace;
    };
    // At rest the picture's rate is rounded and kept between 4 and 60: 2.4 becomes 4 and 59.6
    // becomes 60, which no longer counts as resting. NaN and a missing picture also give 4. A
    // covered view drops to 2 even while it is held, and holding a visible one gives the full 60.
    for (const Case c : {Case{"picture at 24", true, 24, true, false, {false, 24, true}},
                         Case{"picture at 2.4", true, 2.4, true, false, {false, 4, true}},
                         Case{"picture at 59.6", true, 59.6, true, false, {false, 60, false}},
                         Case{"picture at NaN", true, std::nan(""), true, false, {false, 4, true}},
                         Case{"no picture", false, 24, true, false, {false, 4, true}},
                         Case{"covered", true, 24, false, true, {false, 2, true}},
                         Case{"turning", false, 24, true, true, {false, 60, false}}}) {
        SCOPED_TRACE(c.name);
        if (c.picture) {
            // Having a callback is what counts for the pace; it may return no picture.
            m_renderer->screenImage = [] { return std::optional<BytePixels>(); };
        } else {
            m_renderer->screenImage = {};
        }
        m_renderer->screenRate = c.rate;
        m_renderer->visible = c.visible;
        m_renderer->held = c.turning;
        EXPECT_EQ(settle(), c.pace);
        EXPECT_EQ(m_renderer->framesPerSecond, c.pace.framesPerSecond);
        EXPECT_EQ(m_renderer->resting, c.pace.resting);
    }
}

TEST_F(Pacing, HiddenPausesAndWakesQueueOneDraw) {
    m_renderer->setHidden(true);
    EXPECT_TRUE(m_renderer->pace().paused);
    EXPECT_TRUE(m_renderer->paused);
    // Cleared by hand to see whether the second setHidden(true) acts: it would set the flag again
    // if the repeated value were not ignored.
    m_renderer->paused = false;
    m_renderer->setHidden(true);  // the same value: nothing
    EXPECT_FALSE(m_renderer->paused);
    m_renderer->setHidden(false);
    ASSERT_TRUE(settle().resting);
    // The first wake ends the rest and posts a draw; the second finds the renderer awake already
    // and posts none. The draw runs when the queue is drained, not inside wake.
    m_renderer->wake();
    m_renderer->wake();
    EXPECT_TRUE(m_renderer->stirring);
    EXPECT_FALSE(m_renderer->resting);
    EXPECT_EQ(m_renderer->framesPerSecond, 60);
    MainQueue::shared().drain();
    EXPECT_EQ(m_draws, 1);
}

TEST_F(Pacing, TheWatchWakesARestingRendererOnce) {
    // The factory returns no transport, so the watch opens no MIDI port and the test feeds it by
    // calling press and turn directly.
    ControllerWatch watch{[](std::function<void()>) { return std::unique_ptr<MidiTransport>(); }};
    m_renderer->watch = watch.weak();
    ASSERT_TRUE(settle().resting);
    EXPECT_TRUE(m_renderer->listening);
    // Three events arrive before the queue runs, yet one wake is posted for them, so a burst of
    // playing does not pile up draws. Waking also ends the listening, which pace starts again at
    // the next rest.
    watch.press(ControllerWatch::ownController, 36, true, 1);
    watch.press(ControllerWatch::ownController, 36, false, 0);
    watch.turn(ControllerWatch::ownController, 7, 0.5, true);
    MainQueue::shared().drain();  // the wake, which queues the extra draw
    MainQueue::shared().drain();
    EXPECT_EQ(m_draws, 1);
    EXPECT_FALSE(m_renderer->listening);
    EXPECT_FALSE(m_renderer->resting);
    // A renderer gone before the posted wake runs is not touched.
    ASSERT_TRUE(settle().resting);
    watch.press(ControllerWatch::ownController, 36, true, 1);
    // The posted wake is still in the queue here, so it must not keep the renderer alive or reach
    // it through a plain pointer.
    m_renderer.reset();
    MainQueue::shared().drain();
    MainQueue::shared().drain();
    EXPECT_EQ(m_draws, 1);
    // A renderer gone while listening leaves no observer behind.
    auto other = ControllerRenderer::withoutDevice();
    other->hasView = true;
    other->watch = watch.weak();
    other->stirring = false;
    other->pace();
    other.reset();
    // There is nothing to compare: the press has to pass without reaching the destroyed renderer.
    watch.press(ControllerWatch::ownController, 37, true, 1);
    MainQueue::shared().drain();
}

// A boot with false starts at once from a tilt of 14 and is over between 1.54 and 1.56 seconds.
// With true the renderer first lies dormant for about 0.62 seconds and then plays the same run, so
// the whole ends by 0.62 + 1.56 = 2.18.
TEST_F(Pacing, PowerOnRuns) {
    m_renderer->boot(3, false);
    EXPECT_EQ(m_renderer->tilt, 14);
    EXPECT_EQ(m_renderer->bootedFor, 3);
    m_now += 1.54;
    EXPECT_TRUE(m_renderer->bootAge());
    EXPECT_FALSE(m_renderer->dormant());
    EXPECT_EQ(m_renderer->powerMotion(), (std::array<float, 2>{0, 0}));
    m_now += 0.02;
    EXPECT_FALSE(m_renderer->bootAge());
    EXPECT_FALSE(m_renderer->screenPower());

    // The first boot left the tilt at 14. It is put back to 2 to show that a boot from dormant
    // does not touch it.
    m_renderer->tilt = 2;
    const double start = m_now;
    m_renderer->boot(3, true);
    EXPECT_EQ(m_renderer->tilt, 2);
    struct Sample {
        double age;
        bool dormant;
        float landing;
        std::optional<ControllerRenderer::ScreenPower> screen;
    };
    using SP = ControllerRenderer::ScreenPower;
    // Ages from the second part are written as 0.62 plus the time within the run itself. The
    // samples sit just either side of a change: 0.61 is still dormant and 0.63 is not, and at that
    // moment the landing press is 0.3. After the run screenPower is empty, which leaves the screen
    // to its normal picture.
    for (const Sample s :
         {Sample{0.3, true, 0, SP{}}, Sample{0.61, true, 0, SP{}},
          Sample{0.63, false, 0.3f, SP{1, 1, 1, 0, 0, 0}},
          Sample{0.62 + 0.16, false, 0, SP{1, 4, 0, 0, 0, 0}},
          Sample{0.62 + 0.70, false, 0, SP{1, 4, 0, 15, 0, 0}},
          Sample{0.62 + 0.73, false, 0, SP{1, 4, 0, 16, 0, 0}},
          Sample{0.62 + 1.45, false, 0, SP{1, 4, 0, 16, 16, 5.0f / 6}},
          Sample{0.62 + 1.48, false, 0, SP{1, 4, 0, 16, 16, 1}}, Sample{2.18, false, 0, std::nullopt}}) {
        // Set from the start each time instead of added up, so no sample depends on the one
        // before.
        m_now = start + s.age;
        SCOPED_TRACE(s.age);
        EXPECT_EQ(m_renderer->dormant(), s.dormant);
        EXPECT_EQ(m_renderer->landingPress(), s.landing);
        EXPECT_EQ(m_renderer->screenPower(), s.screen);
    }
    // The clock goes back into the run that has just ended. This works because the answers are
    // derived from the stored start and the current time, so asking after the end must not clear
    // the start.
    m_now = start + 0.05;
    EXPECT_EQ(m_renderer->powerMotion()[0], 1);
    EXPECT_EQ(m_renderer->powerMotion()[1], 1);
    m_now = start + 0.7;
    EXPECT_EQ(m_renderer->powerMotion(), (std::array<float, 2>{0, 0}));
}

// Powering off cancels a running boot, and a second call during the run keeps the first start
// time, so repeated calls cannot stretch the run.
TEST_F(Pacing, PowerOffRunsAndReduceMotion) {
    m_renderer->boot(1, true);
    const double start = m_now;
    m_renderer->powerOff();
    EXPECT_FALSE(m_renderer->bootStart);
    m_now += 0.5;
    m_renderer->powerOff();  // ignored
    EXPECT_EQ(m_renderer->offStart, start);
    struct Sample {
        double age;
        int rate;
        float lit;
    };
    // The screen goes dark between 0.55 and 0.57 seconds, and the run ends between 0.95 and 0.97.
    // settle clears stirring, so the rate of 60 comes from the run itself; afterwards it falls to
    // the resting 4.
    for (const Sample s :
         {Sample{0.55, 60, 1}, Sample{0.57, 60, 0}, Sample{0.95, 60, 0}, Sample{0.97, 4, 0}}) {
        m_now = start + s.age;
        SCOPED_TRACE(s.age);
        EXPECT_EQ(settle().framesPerSecond, s.rate);
        EXPECT_EQ(m_renderer->screenPower()->lit, s.lit);
    }
    // Once off, the motion stays at 1 and 1, the same values from which a dormant boot starts, so
    // the next power-on begins where this one stopped.
    EXPECT_EQ(m_renderer->powerMotion(), (std::array<float, 2>{1, 1}));
    using SP = ControllerRenderer::ScreenPower;
    struct Screen {
        double age;
        SP power;
    };
    // The screen goes back through the states of power-on: 0.15 gives what 0.62 + 0.70 gave there,
    // and 0.50 what 0.63 gave.
    for (const Screen s : {Screen{0.001, SP{1, 4, 0, 16, 0, 5.0f / 6}}, Screen{0.15, SP{1, 4, 0, 15, 0, 0}},
                           Screen{0.41, SP{1, 3, 0, 0, 0, 0}}, Screen{0.50, SP{1, 1, 1, 0, 0, 0}}}) {
        m_now = start + s.age;
        EXPECT_EQ(m_renderer->screenPower(), s.power) << s.age;
    }
    m_renderer->boot(1, false);  // a boot cancels the power-off
    EXPECT_FALSE(m_renderer->offStart);
    EXPECT_TRUE(m_renderer->bootStart);

    // With reduced motion both ways skip the run: the boot counts as done at once, the tilt stays
    // at 2 instead of 14, and neither start time is set.
    const auto calm = ControllerRenderer::withoutDevice();
    calm->reduceMotion = true;
    calm->boot(2, false);
    EXPECT_TRUE(calm->booted);
    EXPECT_FALSE(calm->bootStart);
    EXPECT_EQ(calm->tilt, 2);
    calm->powerOff();
    EXPECT_FALSE(calm->offStart);
}

}  // namespace
}  // namespace tessaron
