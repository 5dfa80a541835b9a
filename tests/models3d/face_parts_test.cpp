#include "models3d/face_parts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models3d/model_device.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

using Case = ControllerPart::Kind::Case;
using Legend = ControllerPart::Legend;
using Mesh = ControllerRenderer::Mesh;

ControllerProfile profile() {
    ControllerProfile p;
    p.model = "Test";
    p.size = {200, 100};
    p.finish = ControllerFinish::plain({0.1, 0.1, 0.1}, {0.3, 0.3, 0.3}, {0.2, 0.2, 0.2}, {0.9, 0.9, 0.9},
                                       false, true);
    return p;
}

PartPlace placeOf(const ControllerPart& part, int index = 0) {
    const auto& f = part.frame;
    return {index, static_cast<float>(f.x + f.width / 2), static_cast<float>(f.y + f.height / 2),
            static_cast<float>(f.width / 2), static_cast<float>(f.height / 2)};
}

std::vector<float> materials(const ControllerRenderer& r) {
    std::vector<float> out;
    for (const Mesh& m : r.meshes) out.push_back(m.material);
    return out;
}

class FacePartBuilds : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
    }
    // The meshes of one part built on a renderer with a device (so legends are printed).
    std::shared_ptr<ControllerRenderer> build(const ControllerProfile& p, const ControllerPart& part) {
        auto r = ControllerRenderer::withoutDevice();
        r->device = ModelDevice::make();
        const FaceParts values(p);
        if (part.kind.is == Case::key)
            buildKey(*r, part, placeOf(part));
        else
            buildPad(*r, values, part, placeOf(part));
        return r;
    }
    std::unique_ptr<gl::OffscreenContext> m_context;
};

TEST_F(FacePartBuilds, PadsRoundsAndButtonsByTheirKindRoleAndFinish) {
    const ControllerJob job(ControllerJob::Kind::tap);
    struct Row {
        const char* name;
        Case kind;
        bool role;
        Legend legend;
        bool collar;
        double dish;
        std::vector<float> materials;
        bool texture;
        float rough, corner, dome, height;
    };
    // Frames of 20 × 10: hw 10, hh 5.
    const Row rows[] = {
        {"pad, role, centre",
         Case::pad,
         true,
         Legend::centre,
         false,
         0,
         {2, 3, 18, 14},
         false,
         0.62f,
         0.8f,
         0.07f,
         3.4f},
        {"pad, role, top",
         Case::pad,
         true,
         Legend::top,
         false,
         0,
         {2, 3, 18, 14},
         true,
         0.62f,
         0.8f,
         0.07f,
         3.4f},
        {"round without role",
         Case::round,
         false,
         Legend::centre,
         false,
         0,
         {4, 5, 18},
         true,
         0.4f,
         5,
         0.07f,
         2.2f},
        {"round with role",
         Case::round,
         true,
         Legend::top,
         false,
         0,
         {2, 3, 18, 14},
         true,
         0.62f,
         5,
         0.07f,
         3.4f},
        {"rubber pad keeps no collar",
         Case::pad,
         false,
         Legend::centre,
         true,
         0,
         {2, 3, 18},
         true,
         0.62f,
         0.8f,
         0.07f,
         3.4f},
        {"button keeps its collar",
         Case::button,
         false,
         Legend::centre,
         true,
         0,
         {4, 5, 18, 4, 5},
         true,
         0.4f,
         1.3f,
         0.07f,
         2.2f},
        {"dished pad", Case::pad, false, Legend::centre, false, 1.0, {2, 3, 18}, true, 0.62f, 0.8f, 0, 3.4f},
        {"button never dished",
         Case::button,
         false,
         Legend::centre,
         false,
         1.0,
         {4, 5, 18},
         true,
         0.4f,
         1.3f,
         0.07f,
         2.2f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ControllerProfile p = profile();
        if (row.collar) p.finish.collar = RGB{0.7, 0.7, 0.7};
        p.form.dish = row.dish;
        ControllerPart part(row.kind, {10, 10, 20, 10});
        part.label = "A";
        part.legend = row.legend;
        if (row.role) part.role = job;
        const auto r = build(p, part);
        EXPECT_EQ(materials(*r), row.materials);
        ASSERT_GE(r->meshes.size(), 3u);
        const Mesh& side = r->meshes[0];
        const Mesh& top = r->meshes[1];
        EXPECT_EQ(top.texture != nullptr, row.texture);
        EXPECT_FLOAT_EQ(top.rough, row.rough);
        EXPECT_FLOAT_EQ(side.rough, row.rough);
        EXPECT_NEAR(top.corner, row.corner, 1e-5);
        EXPECT_FLOAT_EQ(top.dome, row.dome);
        EXPECT_EQ(top.part, 0);
        EXPECT_EQ(top.motion, Mesh::Motion(Mesh::Press{row.height}));
        const Mesh& shadow = r->meshes[2];
        EXPECT_TRUE(shadow.blended);
        EXPECT_FLOAT_EQ(shadow.lift, row.height);
        if (row.collar && row.materials.size() == 5) {
            EXPECT_FALSE(r->meshes[3].part);
            EXPECT_FLOAT_EQ(r->meshes[3].metal, 0.9f);
            EXPECT_EQ(r->meshes[3].surface, models3d::Surface::blast);
        }
        EXPECT_EQ(side.surface,
                  row.kind == Case::pad || row.role ? models3d::Surface::rubber : models3d::Surface::black);
    }
}

TEST_F(FacePartBuilds, PianoKeysAndMilledKeys) {
    const auto black = build(profile(), ControllerPart(ControllerPart::Kind::key(true), {0, 0, 10, 60}));
    EXPECT_EQ(materials(*black), (std::vector<float>{9, 9, 18}));
    EXPECT_FLOAT_EQ(black->meshes[2].lift, 4);
    EXPECT_EQ(black->meshes[0].motion, Mesh::Motion(Mesh::Key{}));
    const auto white = build(profile(), ControllerPart(ControllerPart::Kind::key(false), {0, 0, 20, 90}));
    EXPECT_EQ(materials(*white), (std::vector<float>{8, 8}));

    // Milled keys tilt: at the case's left side about their right end, elsewhere about their left end.
    const ControllerJob job(ControllerJob::Kind::tap);
    for (const double x : {0.5, 30.0}) {
        SCOPED_TRACE(x);
        ControllerPart key(Case::button, {x, 10, 20, 10});
        key.milled = true;
        key.role = job;
        key.label = "A";
        const auto r = build(profile(), key);
        ASSERT_EQ(r->meshes.size(), 2u);  // no shadow, collar or spill
        const float hw = 10, cx = static_cast<float>(x) + hw;
        const float a = std::atan(2.6f / (2 * hw - 0.7f));
        const Mesh::Tilt expected = x < 1 ? Mesh::Tilt{cx + hw - 0.7f, -1, a} : Mesh::Tilt{cx - hw, -1, -a};
        for (const Mesh& m : r->meshes) {
            EXPECT_EQ(m.motion, Mesh::Motion(expected));
            EXPECT_FALSE(m.texture);
            EXPECT_FLOAT_EQ(m.dome, 0);
        }
        EXPECT_EQ(r->meshes[0].material, x < 1 ? 5 : 4);
    }
}

}  // namespace
}  // namespace tessaron
