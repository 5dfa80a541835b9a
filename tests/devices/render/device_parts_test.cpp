// The device's pieces as planned from a look: which pieces there are, the pressed and lit keys, the
// scoop, that every mesh is sound, and the quick meshes of the turning frames.
#include "devices/render/device_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaron {
namespace {

using device::Material;

// A wide look with everything else left at its defaults; a test that needs lit keys, playback or
// another finish sets them on the copy it gets.
DeviceLook look(MiniLayout layout, MiniKey key = MiniKey::none) {
    DeviceLook l;
    l.layout = layout;
    l.stageShape = StageShape::wide;
    l.key = key;
    return l;
}

std::size_t count(const DevicePlan& plan, Material material) {
    std::size_t n = 0;
    for (const DevicePartPlan& p : plan.parts) n += p.material == material;
    return n;
}

// Finds a key top by its place among the key tops alone, counted from 0 in the plan's order. The
// material is tested first, so other parts do not advance the count. The result refers into the
// plan: with a temporary plan, use or copy it within the same expression.
const DevicePartPlan& keyTop(const DevicePlan& plan, std::size_t place) {
    std::size_t seen = 0;
    for (const DevicePartPlan& p : plan.parts)
        if (p.material == Material::keyTop && seen++ == place) return p;
    // Throwing makes a missing key a failed test instead of a read of some other part.
    throw std::runtime_error("no such key");
}

TEST(DeviceParts, EachLayoutHasItsPieces) {
    // With no key chosen, one of the five places is an empty socket: four key tops and one socket
    // floor.
    const DevicePlan portrait = planDevice(look(MiniLayout::portrait), DeviceStudio::lightStudio(), false);
    EXPECT_EQ(portrait.parts.size(), 41u);
    // These are indexes into parts, so inserting a piece earlier in the plan shifts them.
    EXPECT_EQ(portrait.stagePart, 4u);
    EXPECT_EQ(portrait.readoutPart, 7u);
    EXPECT_EQ(count(portrait, Material::keyTop), 4u);
    EXPECT_EQ(count(portrait, Material::socketFloor), 1u);
    EXPECT_EQ(portrait.parts[4].picture, DevicePartPlan::Picture::stageStill);
    EXPECT_EQ(portrait.parts[4].accent[2], 0.0f);

    // The last argument asks for the live stage: the stage part then takes the live picture and
    // its accent[2] goes from 0 to 1. The chosen key has no effect here, as this layout has no
    // keys or sockets.
    const DevicePlan stage =
        planDevice(look(MiniLayout::stage, MiniKey::freeze), DeviceStudio::lightStudio(), true);
    EXPECT_FALSE(stage.readoutPart);
    EXPECT_EQ(count(stage, Material::keyBody) + count(stage, Material::socketWall), 0u);
    // The index is optional, so it must be known to be there before the lines below use it.
    ASSERT_TRUE(stage.stagePart);
    EXPECT_EQ(stage.parts[*stage.stagePart].picture, DevicePartPlan::Picture::liveStage);
    EXPECT_EQ(stage.parts[*stage.stagePart].accent[2], 1.0f);

    // With a key chosen, all five places have a key top, against four in the portrait plan above.
    const DevicePlan player =
        planDevice(look(MiniLayout::player, MiniKey::record), DeviceStudio::darkStudio(), false);
    EXPECT_FALSE(player.stagePart);
    EXPECT_TRUE(player.readoutPart);
    EXPECT_EQ(count(player, Material::keyTop), 5u);
    EXPECT_EQ(player.ground.base, (models3d::Float4{0.085f, 0.085f, 0.09f, 1}));
}

TEST(DeviceParts, PressedKeysSinkAndTakeThePressedColour) {
    DeviceLook l = look(MiniLayout::portrait, MiniKey::freeze);
    // Two keys go down for separate reasons: playing presses place 0, and the lit chosen key
    // presses place 2. The other three stay up and serve as the comparison.
    l.keyLit = true;
    l.playing = true;
    const DevicePlan plan = planDevice(l, DeviceStudio::lightStudio(), false);
    const models3d::Float4 pressed = deviceColour(l.finish.keyEdge());
    const models3d::Float4 raised = deviceColour(l.finish.keyColour());
    for (std::size_t place = 0; place < 5; ++place) {
        const DevicePartPlan& top = keyTop(plan, place);
        const bool down = place == 0 || place == 2;
        EXPECT_EQ(top.base, down ? pressed : raised) << place;
        // Every vertex of a top has the same height, so the whole face moves: 17.5 - 14.8 = 2.7
        // down. ASSERT stops at the first wrong vertex rather than reporting each one.
        for (const MV& v : top.mesh) ASSERT_FLOAT_EQ(v.pz, down ? 14.8f : 17.5f) << place;
    }
    EXPECT_EQ(keyTop(plan, 0).keyPrint.kind, KeyPrint::Kind::playPause);
    EXPECT_EQ(keyTop(plan, 0).keyPrint.progress, 1.0);
    EXPECT_TRUE(keyTop(plan, 2).keyPrint.on);
    EXPECT_EQ(keyTop(plan, 3).keyPrint.glyph, KeyGlyph::view(MiniLayout::portrait));

    // A scene key prints its number as text in the same place 2, where freeze printed a glyph.
    l.key = MiniKey::scene3;
    // The print is copied out before the temporary plan ends with this statement.
    const KeyPrint digit = keyTop(planDevice(l, DeviceStudio::lightStudio(), false), 2).keyPrint;
    EXPECT_EQ(digit.kind, KeyPrint::Kind::digit);
    EXPECT_EQ(digit.text, "3");
}

TEST(DeviceParts, ALitRecordKeyPrintsInTheLiveColourOnTheHouseFinishes) {
    // More than two finishes are needed for the loop below to find one outside the house pair.
    ASSERT_GT(Theme::finishes().size(), 2u);
    // The two house finishes, and the first two others of the catalogue.
    std::vector<Theme> finishes = {Theme::graphite(), Theme::paper()};
    for (const Theme& each : Theme::finishes())
        if (each.id != "graphite" && each.id != "paper" && finishes.size() < 4) finishes.push_back(each);
    for (const Theme& each : finishes) {
        SCOPED_TRACE(each.id);
        const std::optional<Theme> finish = each;
        DeviceLook l = look(MiniLayout::portrait, MiniKey::record);
        l.finish = *finish;
        l.keyLit = true;
        // Decided by id, as the plan's rule is expected to be: lit, these two print in live and
        // the others in ink. Unlit, all of them print in dimInk.
        const bool house = each.id == "graphite" || each.id == "paper";
        EXPECT_EQ(keyTop(planDevice(l, DeviceStudio::lightStudio(), false), 2).keyPrint.colour,
                  house ? finish->live : finish->ink);
        l.keyLit = false;
        EXPECT_EQ(keyTop(planDevice(l, DeviceStudio::lightStudio(), false), 2).keyPrint.colour,
                  finish->dimInk());
    }
}

// Listen is chosen so that the layouts with keys have no empty socket. Wide and tall give the case
// two quite different heights.
TEST(DeviceParts, MeshesAreSoundAndTheScoopIsTheSameForEveryLayout) {
    std::optional<DeviceMesh> firstScoop;
    for (MiniLayout layout :
         {MiniLayout::portrait, MiniLayout::landscape, MiniLayout::stage, MiniLayout::player}) {
        for (StageShape shape : {StageShape::wide, StageShape::tall}) {
            DeviceLook l = look(layout, MiniKey::listen);
            l.stageShape = shape;
            const DevicePlan plan = planDevice(l, DeviceStudio::lightStudio(), false);
            std::size_t vertices = 0;
            for (const DevicePartPlan& p : plan.parts) {
                vertices += p.mesh.size();
                // Meshes are plain triangle lists, so a remainder would mean a broken triangle.
                ASSERT_EQ(p.mesh.size() % 3, 0u);
                for (const MV& v : p.mesh)
                    ASSERT_TRUE(std::isfinite(v.px) && std::isfinite(v.py) && std::isfinite(v.pz) &&
                                std::isfinite(v.nx) && std::isfinite(v.ny) && std::isfinite(v.nz) &&
                                std::isfinite(v.u) && std::isfinite(v.v));
            }
            if (layout == MiniLayout::portrait) {
                EXPECT_LT(vertices, 1'000'000u);
            }
            // The dish, moved to the crown's axis, is one shape whatever the case's size.
            const float hw = plan.geometry.wheel[0], wy = plan.geometry.wheel[1];
            for (const DevicePartPlan& p : plan.parts) {
                // The scoop material can be on smaller pieces too; the size limit picks out the
                // dish.
                if (p.material != Material::scoop || p.mesh.size() < 10000) continue;
                DeviceMesh moved = p.mesh;
                // Taking off the wheel's x and y puts the axis at the origin, so a dish at x = 180
                // can be compared with one at 339.
                for (MV& v : moved) v.px -= hw, v.py -= wy;
                // The first dish found is the reference for all later ones, which must have the
                // same vertex count before they are compared index by index.
                if (!firstScoop) firstScoop = moved;
                ASSERT_EQ(moved.size(), firstScoop->size());
                // A sample is enough, and as 97 is not a multiple of 3 the steps fall on each
                // corner of the triangles in turn.
                for (std::size_t i = 0; i < moved.size(); i += 97) {
                    ASSERT_NEAR(moved[i].px, (*firstScoop)[i].px, 5e-3);
                    ASSERT_NEAR(moved[i].py, (*firstScoop)[i].py, 5e-3);
                    ASSERT_NEAR(moved[i].pz, (*firstScoop)[i].pz, 5e-3);
                }
            }
        }
    }
    // Without this the test would pass even if the size limit let no dish through.
    ASSERT_TRUE(firstScoop);
    // The rim is 16 from the axis where it stays inside the faces and shrinks where it meets the edge.
    const auto rim = scoopRim(180);
    EXPECT_LT(rim.front().second, 15.0f);
    // The last angle is a full turn, so the rim closes on itself.
    EXPECT_NEAR(rim.back().first, 2 * 3.14159265f, 1e-4);
    for (const auto& [angle, radius] : rim)
        if (std::abs(std::cos(angle)) < 0.5f) {
            EXPECT_FLOAT_EQ(radius, 16.0f);
        }
}

// The box round a mesh: least x, y, z, then greatest.
std::array<float, 6> bounds(const DeviceMesh& mesh) {
    // The start values are inside out, so the first vertex replaces all six. An empty mesh would
    // return them unchanged.
    std::array<float, 6> b{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    for (const MV& v : mesh) {
        const float p[3] = {v.px, v.py, v.pz};
        for (std::size_t i = 0; i < 3; ++i) b[i] = std::min(b[i], p[i]), b[i + 3] = std::max(b[i + 3], p[i]);
    }
    return b;
}

// Listen fills all five key places, which the count of five key bodies below relies on.
TEST(DeviceParts, QuickMeshesAreTheSamePiecesInFarFewerTriangles) {
    for (MiniLayout layout : {MiniLayout::portrait, MiniLayout::player}) {
        const DevicePlan plan = planDevice(look(layout, MiniKey::listen), DeviceStudio::lightStudio(), false);
        std::size_t full = 0, quick = 0, coarser = 0;
        for (const DevicePartPlan& p : plan.parts) {
            full += p.mesh.size();
            // A part without a quick mesh counts at its full size, so the total is what a frame
            // made of quick meshes would really hold.
            quick += p.quick.empty() ? p.mesh.size() : p.quick.size();
            if (p.quick.empty()) continue;
            ++coarser;
            ASSERT_EQ(p.quick.size() % 3, 0u);
            EXPECT_LT(p.quick.size(), p.mesh.size());
            for (const MV& v : p.quick) {
                // Normals are left out here because the length check below also fails on a NaN or
                // an infinity.
                ASSERT_TRUE(std::isfinite(v.px) && std::isfinite(v.py) && std::isfinite(v.pz) &&
                            std::isfinite(v.u) && std::isfinite(v.v));
                ASSERT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0f, 1e-3f);
            }
            // Where the full mesh reaches, so does the quick one, within a tenth of a point.
            const std::array<float, 6> a = bounds(p.mesh), b = bounds(p.quick);
            for (std::size_t i = 0; i < 6; ++i) ASSERT_NEAR(a[i], b[i], 0.1f) << static_cast<int>(p.material);
        }
        // The case's edge, the five keys' bodies, the four screws' edges, the scoop, and the five lathed
        // pieces round the crown's axis.
        EXPECT_GE(coarser, 1u + 5u + 4u + 1u + 5u);
        // The whole quick set must stay under a fifth of the full one, including the parts that
        // were not reduced.
        EXPECT_LT(quick * 5, full);
    }
}

}  // namespace
}  // namespace tessaron
