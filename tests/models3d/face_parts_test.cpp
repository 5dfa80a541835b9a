/*
 * Builds the meshes of controller parts and checks them against lists of material numbers in build
 * order, along with their size, motion, clickable part and texture. The fixture's tests set up a
 * profile, send its parts through placePart and the build function for their kind, and then look
 * at the renderer's mesh list by index. That list only means something in order, so a builder that
 * adds or moves a mesh changes the indices used here. The last test does without the fixture and
 * its GL context, and runs the same dispatch over whole known profiles.
 */
#include "models3d/face_parts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models3d/face_print.h"
#include "models3d/model_device.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

using Case = ControllerPart::Kind::Case;
using Legend = ControllerPart::Legend;
using Mesh = ControllerRenderer::Mesh;

// The 200 × 100 case puts the origin of the mesh coordinates at (100, 50) of the profile's, with y
// turned upward. A frame {90, 10, 10, 60} therefore has its centre at (95 − 100, 50 − 40) = (−5,
// 10).
ControllerProfile profile() {
    ControllerProfile p;
    p.model = "Test";
    p.size = {200, 100};
    p.finish = ControllerFinish::plain({0.1, 0.1, 0.1}, {0.3, 0.3, 0.3}, {0.2, 0.2, 0.2}, {0.9, 0.9, 0.9},
                                       false, true);
    return p;
}

// Keeps the build order, so one comparison checks which meshes exist, how many there are and where
// each one stands.
std::vector<float> facePartsMaterials(const ControllerRenderer& r) {
    std::vector<float> out;
    for (const Mesh& m : r.meshes) out.push_back(m.material);
    return out;
}

// The context has to exist before a build, because buildAll makes a ModelDevice and the legends
// become textures. A renderer built in a test is a local and goes before the fixture's context
// does.
class FacePartBuilds : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
    }
    // The meshes of one part built on a renderer with a device (so legends are printed).
    std::shared_ptr<ControllerRenderer> build(const ControllerProfile& p, const ControllerPart& part) {
        // Whatever parts the profile had are replaced in a copy, so the part under test has index
        // 0. That is the number the tests expect in a mesh's part.
        ControllerProfile withPart = p;
        withPart.parts = {part};
        return buildAll(withPart);
    }
    // Every part of the profile, each by its kind.
    std::shared_ptr<ControllerRenderer> buildAll(const ControllerProfile& p) {
        auto r = ControllerRenderer::withoutDevice();
        r->device = ModelDevice::make();
        // The profile goes in first, since FaceParts, the parts and their places are all read from
        // the renderer's copy of it and not from p.
        r->profile = p;
        const FaceParts values(*r->profile);
        for (int i = 0; i < static_cast<int>(p.parts.size()); ++i) {
            const ControllerPart& part = r->profile->parts[static_cast<std::size_t>(i)];
            const PartPlace place = placePart(*r->profile, i);
            switch (part.kind.is) {
                case Case::key:
                    buildKey(*r, part, place);
                    break;
                case Case::knob:
                    buildKnob(*r, values, part, place);
                    break;
                case Case::fader:
                    buildFader(*r, values, place);
                    break;
                case Case::joystick:
                    buildJoystick(*r, values, part, place);
                    break;
                case Case::screen:
                    buildScreen(*r, values, part, place);
                    break;
                case Case::grille:
                    buildGrille(*r, values, part, place);
                    break;
                case Case::panel:
                    buildPanel(*r, values, part, place);
                    break;
                // Pads, rounds and buttons share this builder, which tells them apart by kind and
                // role. A kind without a case of its own also ends up here.
                default:
                    buildPad(*r, values, part, place);
                    break;
            }
        }
        return r;
    }
    std::unique_ptr<gl::OffscreenContext> m_context;
};

TEST_F(FacePartBuilds, PadsRoundsAndButtonsByTheirKindRoleAndFinish) {
    const ControllerJob job(ControllerJob::Kind::tap);
    // One row per variant: the first six fields describe the part and its finish, the rest is what
    // its meshes must show. The first mesh is the side, the second the top and the third the
    // shadow.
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
        // The dish flattens the dome of a pad's top from 0.07 to 0, while a button with the same
        // setting keeps 0.07.
        p.form.dish = row.dish;
        ControllerPart part(row.kind, {10, 10, 20, 10});
        part.label = "A";
        part.legend = row.legend;
        if (row.role) part.role = job;
        const auto r = build(p, part);
        // The role, not the kind alone, decides the look: a round goes from materials 4 and 5 to a
        // pad's 2 and 3 once it has a role, and material 14 is added at the end.
        EXPECT_EQ(facePartsMaterials(*r), row.materials);
        // Stops the test before the fixed indices below could run past the list.
        ASSERT_GE(r->meshes.size(), 3u);
        const Mesh& side = r->meshes[0];
        const Mesh& top = r->meshes[1];
        // The top has a printed legend except in the first row, where a pad with a role has its
        // legend in the centre.
        EXPECT_EQ(top.texture != nullptr, row.texture);
        EXPECT_FLOAT_EQ(top.rough, row.rough);
        EXPECT_FLOAT_EQ(side.rough, row.rough);
        // A round's corner is half the shorter side of its frame, 10 / 2 = 5, whatever its role.
        // Pads have 0.8 and buttons 1.3.
        EXPECT_NEAR(top.corner, row.corner, 1e-5);
        EXPECT_FLOAT_EQ(top.dome, row.dome);
        EXPECT_EQ(top.part, 0);
        // A part can be pressed as far as it stands out, 3.4 or 2.2 here, and its shadow below is
        // lifted by the same height.
        EXPECT_EQ(top.motion, Mesh::Motion(Mesh::Press{row.height}));
        const Mesh& shadow = r->meshes[2];
        EXPECT_TRUE(shadow.blended);
        EXPECT_FLOAT_EQ(shadow.lift, row.height);
        // The rubber pad is given a collar too but builds three meshes, so the count separates it
        // from the button, the one row with five. Index 3 would not exist for the pad.
        if (row.collar && row.materials.size() == 5) {
            EXPECT_FALSE(r->meshes[3].part);
            EXPECT_FLOAT_EQ(r->meshes[3].metal, 0.9f);
            EXPECT_EQ(r->meshes[3].surface, models3d::Surface::blast);
        }
        // The condition reads as (pad or role) ? rubber : black, so a round with a role counts as
        // rubber.
        EXPECT_EQ(side.surface,
                  row.kind == Case::pad || row.role ? models3d::Surface::rubber : models3d::Surface::black);
    }
}

TEST_F(FacePartBuilds, PianoKeysAndMilledKeys) {
    // A black key stands above the others and so has a shadow, lifted by 4; the white key below
    // builds its two meshes and none.
    const auto black = build(profile(), ControllerPart(ControllerPart::Kind::key(true), {0, 0, 10, 60}));
    EXPECT_EQ(facePartsMaterials(*black), (std::vector<float>{9, 9, 18}));
    EXPECT_FLOAT_EQ(black->meshes[2].lift, 4);
    EXPECT_EQ(black->meshes[0].motion, Mesh::Motion(Mesh::Key{}));
    const auto white = build(profile(), ControllerPart(ControllerPart::Kind::key(false), {0, 0, 20, 90}));
    EXPECT_EQ(facePartsMaterials(*white), (std::vector<float>{8, 8}));

    // Milled keys tilt: at the case's left side about their right end, elsewhere about their left end.
    const ControllerJob job(ControllerJob::Kind::tap);
    // 0.5 puts the key against the case's left edge and 30 puts it away from it, one value for
    // each pivot.
    for (const double x : {0.5, 30.0}) {
        SCOPED_TRACE(x);
        ControllerPart key(Case::button, {x, 10, 20, 10});
        key.milled = true;
        key.role = job;
        key.label = "A";
        const auto r = build(profile(), key);
        ASSERT_EQ(r->meshes.size(), 2u);  // no shadow, collar or spill
        // The key's centre in mesh coordinates: 0.5 + 10 − 100 = −89.5 for the first and −60 for
        // the second.
        const float hw = 10, cx = static_cast<float>(x) + hw - 100;
        // The angle at which the key's far end moves by 2.6 over its length less 0.7: atan(2.6 /
        // 19.3), about 0.134 radians or 7.7 degrees.
        const float a = std::atan(2.6f / (2 * hw - 0.7f));
        // The pivots are −89.5 + 10 − 0.7 = −80.2 at the left edge and −60 − 10 = −70 elsewhere.
        // The angle changes sign with the end, so that the free end is the one that goes down in
        // both.
        const Mesh::Tilt expected = x < 1 ? Mesh::Tilt{cx + hw - 0.7f, -1, a} : Mesh::Tilt{cx - hw, -1, -a};
        // Side and top must share one motion or the key would come apart as it tilts. It has a
        // label, but its meshes carry no texture.
        for (const Mesh& m : r->meshes) {
            EXPECT_EQ(m.motion, Mesh::Motion(expected));
            EXPECT_FALSE(m.texture);
            EXPECT_FLOAT_EQ(m.dome, 0);
        }
        EXPECT_EQ(r->meshes[0].material, x < 1 ? 5 : 4);
    }
}

TEST_F(FacePartBuilds, KnobsFadersAndJoysticks) {
    const ControllerJob job(ControllerJob::Kind::tap);
    // A crown takes the case's colour whatever its fill; only its skirt answers clicks.
    ControllerPart crown(Case::knob, {10, 10, 20, 20});
    // The red fill is there to be ignored: the skirt must still have the body's colour.
    crown.crown = true;
    crown.fill = RGB{1, 0, 0};
    const auto crowned = build(profile(), crown);
    EXPECT_EQ(facePartsMaterials(*crowned), (std::vector<float>{6, 5, 18}));  // no role: no LED ring
    EXPECT_EQ(crowned->meshes[0].colour, floats(profile().finish.body));
    EXPECT_EQ(crowned->meshes[0].part, 0);
    EXPECT_FALSE(crowned->meshes[1].part);
    // The same crown with a role, so that the added material 13 can come from nothing else.
    crown.role = job;
    EXPECT_EQ(facePartsMaterials(*build(profile(), crown)), (std::vector<float>{6, 5, 18, 13}));

    // The own controller's dial: bore, floor, holes, knurl, band and cap; holes from −135° to +135°.
    ControllerProfile own = profile();
    // Setting an ink is what turns the plain finish into the own controller's, with a different
    // set of dial meshes.
    own.finish.ink = RGB{0.9, 0.9, 0.9};
    const auto dial = build(own, ControllerPart(Case::knob, {10, 10, 20, 20}));
    EXPECT_EQ(facePartsMaterials(*dial), (std::vector<float>{11, 11, 11, 4, 4, 7}));
    const int n = dial->dialDots(0);
    // The holes are a single mesh, and each one adds 10 × 6 to its count, so the count follows the
    // number of dots chosen for the dial.
    EXPECT_EQ(dial->meshes[2].count, n * 10 * 6);
    // The holes span 270 degrees from end to end. The middle one is at 0 only for an odd n: with
    // 17, index 8 is the centre, while an even n has no hole there.
    EXPECT_FLOAT_EQ(dialHoleAngle(0, n), -135);
    EXPECT_FLOAT_EQ(dialHoleAngle(n - 1, n), 135);
    EXPECT_FLOAT_EQ(dialHoleAngle((n - 1) / 2, n), 0);

    // Faders: the stem form's cap of half size 3.8, a plain cap by the frame, both at the near end.
    for (const bool stems : {true, false}) {
        SCOPED_TRACE(stems);
        ControllerProfile p = profile();
        p.form.stemKnobs = stems;
        const auto r =
            build(p, ControllerPart(Case::fader, {90, 10, 10, 60}));  // centre (−5, 10), hw 5, hh 30
        // Half the cap's width and half its length. The plain cap's length is the larger of 8 and
        // 9, so b is 4.5 against the stem's 3.8.
        const float a = stems ? 3.8f : 7, b = stems ? 3.8f : 0.5f * std::max(8.0f, 9.0f);
        EXPECT_EQ(facePartsMaterials(*r),
                  stems ? (std::vector<float>{11, 4, 4, 5, 18}) : (std::vector<float>{11, 4, 12, 18}));
        // The cap must stay within the frame's half length of 30, so it travels 2 × (30 − 3.8) =
        // 52.4 with a stem and 2 × (30 − 4.5) = 51 without.
        const Mesh::Motion travel = Mesh::Fader{2 * (30 - b)};
        // Starts at 1 because mesh 0 belongs to the case: it does not move and has no part. What
        // follows, the shadow included, moves as one and answers for the fader.
        for (std::size_t i = 1; i < r->meshes.size(); ++i) {
            EXPECT_EQ(r->meshes[i].motion, travel);
            EXPECT_EQ(r->meshes[i].part, 0);
        }
        // The cap rests with its edge on the frame's near end: y is 10 − 30 + 3.8 = −16.2 with a
        // stem and −15.5 without.
        EXPECT_EQ(r->meshes[1].rect, (ControllerRenderer::Vec4{-5, 10 - 30 + b, a, b}));
        EXPECT_FALSE(r->meshes[0].part);
    }

    // A joystick: only its shadow has the part index.
    const auto stick = build(profile(), ControllerPart(Case::joystick, {10, 10, 30, 30}));
    EXPECT_EQ(facePartsMaterials(*stick), (std::vector<float>{4, 5, 18}));
    EXPECT_FALSE(stick->meshes[0].part);
    EXPECT_FALSE(stick->meshes[1].part);
    EXPECT_EQ(stick->meshes[2].part, 0);
    EXPECT_FLOAT_EQ(stick->meshes[2].lift, 11);
}

TEST_F(FacePartBuilds, ScreensGrillesAndPanels) {
    // Two screens: the second's surface is the screen mesh.
    ControllerProfile two = profile();
    two.parts = {ControllerPart(Case::screen, {10, 10, 30, 20}),
                 ControllerPart(Case::screen, {50, 10, 30, 20})};
    const auto screens = buildAll(two);
    EXPECT_EQ(facePartsMaterials(*screens), (std::vector<float>{10, 10}));
    // A mesh index, not a part index; each screen builds one mesh here, so the second screen's is
    // 1.
    EXPECT_EQ(screens->screenMesh, 1);
    EXPECT_FALSE(screens->meshes[1].texture);  // no palette: no picture

    // Panels over a screen: only a dark fill makes a window; past the case's end it is cut 1.8 inside.
    const ControllerPart screen(Case::screen, {10, 20, 40, 20});
    // The default frame runs from −10 to 90 across, so it starts outside the case and still holds
    // the whole screen, which spans 10 to 50.
    auto panel = [](std::optional<RGB> fill, ControllerPart::Frame frame = {-10, 10, 100, 40}) {
        ControllerPart p(Case::panel, frame);
        p.fill = fill;
        return p;
    };
    // The light fill differs from the dark one by 0.1 a channel, and the last row's panel starts
    // at 60, past the screen's end at 50.
    const struct {
        const char* name;
        ControllerPart panel;
        std::vector<float> materials;
    } rows[] = {
        {"dark glass", panel(RGB{0.1, 0.1, 0.1}), {24, 17}},
        {"light fill", panel(RGB{0.2, 0.2, 0.2}), {}},
        {"no fill", panel(std::nullopt), {}},
        {"no screen inside", panel(RGB{0.1, 0.1, 0.1}, {60, 10, 30, 40}), {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ControllerProfile p = profile();
        p.parts = {row.panel, screen};
        // The panel comes first in the list, so its meshes come before the screen's and the
        // screen's surface is the last one, which is taken off below.
        const auto r = buildAll(p);
        std::vector<float> panelMaterials = facePartsMaterials(*r);
        panelMaterials.pop_back();  // the screen's surface
        EXPECT_EQ(panelMaterials, row.materials);
        if (row.materials.empty()) continue;
        // The panel spans −110…−10 on a case from −100 to 100: the window keeps −98.2…−10.
        const float lo = -98.2f, hi = -10.0f;
        // The left end is the case's −100 moved in by 1.8. The centre is (−98.2 − 10) / 2 = −54.1
        // and the half width 44.1; the right end lies within the case and stays as it is.
        EXPECT_NEAR(r->meshes[0].rect.x, (lo + hi) / 2, 1e-4);
        EXPECT_NEAR(r->meshes[0].rect.z, (hi - lo) / 2, 1e-4);
        EXPECT_TRUE(r->meshes[1].blended);
    }
    // The own glass panel prints a ring round the screen's opening: the slab's upper face alone.
    ControllerProfile own = profile();
    own.finish.ink = RGB{0.9, 0.9, 0.9};
    own.parts = {panel(RGB{0.1, 0.1, 0.1}), screen};
    const auto ring = buildAll(own);
    // An assertion, since the line below reads a mesh by index. The panel's two meshes lead, then
    // come the screen's surface and one more that the plain finish does not build.
    ASSERT_EQ(facePartsMaterials(*ring), (std::vector<float>{24, 17, 10, 11}));
    EXPECT_EQ(ring->meshes[0].count, 4 * 7 * 6);

    // Grilles: drilled in the case's colour with the pitch in lift, or a steel plate 0.6 inside.
    ControllerPart drilled(Case::grille, {0, 0, 40, 20});
    // A fill and a pitch make this the drilled grille. The fill's own colour is not used, as the
    // body's colour is expected below.
    drilled.fill = RGB{0.1, 0.1, 0.1};
    drilled.pitch = 3;
    const auto holes = build(profile(), drilled);
    ASSERT_EQ(facePartsMaterials(*holes), (std::vector<float>{22}));
    EXPECT_FLOAT_EQ(holes->meshes[0].lift, 3);
    EXPECT_EQ(holes->meshes[0].colour, floats(profile().finish.body));
    const auto plate = build(profile(), ControllerPart(Case::grille, {0, 0, 40, 20}));
    ASSERT_EQ(facePartsMaterials(*plate), (std::vector<float>{20}));
    // The frame's centre (20, 10) becomes (−80, 40), and half its size less 0.6 on each side gives
    // 19.4 and 9.4.
    EXPECT_EQ(plate->meshes[0].rect, (ControllerRenderer::Vec4{-80, 40, 19.4f, 9.4f}));
    EXPECT_FLOAT_EQ(plate->meshes[0].metal, 0.9f);
}

// Runs on renderers without a device and makes no GL context, so it covers the geometry and the
// face's print picture but no textures.
TEST(FacePartProfiles, EveryKnownProfileAndTheOwnControllerBuildAndPrint) {
    const ControllerProfile profiles[] = {ControllerProfile::ep133(),
                                          ControllerProfile::mpkMini(),
                                          ControllerProfile::lpd8(),
                                          ControllerProfile::mpd218(),
                                          ControllerProfile::apcMini(),
                                          ControllerProfile::launchpadMini(),
                                          ControllerProfile::own(Theme::paper())};
    for (const ControllerProfile& p : profiles) {
        SCOPED_TRACE(p.model);
        const PrintPicture face = facePrintPicture(p);
        // The longer side of the print is capped, so a large case gets a smaller scale. The width
        // must still be the case's width at that scale, rounded to the nearest pixel.
        EXPECT_LE(std::max(face.width, face.height), 2400);
        EXPECT_EQ(face.width, std::lround(p.size.width * facePrintScale(p)));

        auto r = ControllerRenderer::withoutDevice();
        r->profile = p;
        const FaceParts values(*r->profile);
        bool hasScreen = false;
        for (int i = 0; i < static_cast<int>(p.parts.size()); ++i) {
            const ControllerPart& part = p.parts[static_cast<std::size_t>(i)];
            const PartPlace place = placePart(p, i);
            // Marks where this part's meshes begin, so that the search below looks at what this
            // one call added.
            const std::size_t before = r->meshes.size();
            // The same dispatch as buildAll in the fixture. A new kind with a builder of its own
            // has to be added in both places, or it is built as a pad.
            switch (part.kind.is) {
                case Case::key:
                    buildKey(*r, part, place);
                    break;
                case Case::knob:
                    buildKnob(*r, values, part, place);
                    break;
                case Case::fader:
                    buildFader(*r, values, place);
                    break;
                case Case::joystick:
                    buildJoystick(*r, values, part, place);
                    break;
                case Case::screen:
                    buildScreen(*r, values, part, place);
                    break;
                case Case::grille:
                    buildGrille(*r, values, part, place);
                    break;
                case Case::panel:
                    buildPanel(*r, values, part, place);
                    break;
                default:
                    buildPad(*r, values, part, place);
                    break;
            }
            hasScreen = hasScreen || part.kind.is == Case::screen;
            // Every played part answers clicks through at least one of its meshes.
            if (part.kind.is != Case::panel && part.kind.is != Case::grille && part.kind.is != Case::screen) {
                bool answers = false;
                for (std::size_t m = before; m < r->meshes.size(); ++m)
                    answers = answers || r->meshes[m].part == i;
                // A part without a mesh carrying its index could be seen but not clicked. Panels,
                // grilles and screens are left out of this rule.
                EXPECT_TRUE(answers) << "part " << i;
            }
        }
        // Checked in both directions: a profile with a screen must set screenMesh, and one without
        // must leave it empty.
        EXPECT_EQ(r->screenMesh.has_value(), hasScreen);
    }
}

}  // namespace
}  // namespace tessaron
