// The per-mesh uniform block, headless: part colours and light, dot pictures and inks, dial LEDs and
// pointers, the case's openings and the softboxes.
#include <gtest/gtest.h>

#include "models3d/controller_uniforms.h"

namespace tessaron {
namespace {

using Kind = ControllerPart::Kind::Case;
using Mesh = ControllerRenderer::Mesh;
using models3d::Float4;

// The light of a control without a job on the makers' finish, and the live colour that own() sets.
// The key test below writes the same three bytes out again, so both change together.
constexpr RGB kPaperLive = RGB::bytes(240, 83, 28);

Float4 controllerUniformsF4(const RGB& c, float w) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), w};
}

// Compares lane by lane with a small tolerance, because the colours start as doubles and are
// rounded to floats on the way.
void expectNear(const Float4& got, const Float4& want) {
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "lane " << i;
}

// A maker's profile with a scene pad (0), a jobless pad (1), a white piano key (2), a knob with a key
// (3) and one without (4).
ControllerProfile makers() {
    // The order of the parts matters: the glow, value, flashing and look maps, and the part given
    // to meshOf, all use a part's position in this list and not its MIDI number.
    ControllerProfile p;
    p.size = {300, 100};
    p.finish = ControllerFinish::standard();
    ControllerPart scene(Kind::pad, {10, 10, 20, 20});
    scene.key = MIDIControlKey::note(36);
    scene.role = ControllerJob::scene(1);
    ControllerPart jobless(Kind::pad, {40, 10, 20, 20});
    jobless.key = MIDIControlKey::note(37);
    ControllerPart key(ControllerPart::Kind::key(false), {70, 10, 10, 50});
    key.key = MIDIControlKey::note(60);
    ControllerPart knob(Kind::knob, {100, 10, 10, 10});
    knob.key = MIDIControlKey::cc(70);
    ControllerPart silent(Kind::knob, {120, 10, 10, 10});
    p.parts = {scene, jobless, key, knob, silent};
    return p;
}

// The own controller's finish, with a pad (0) and a dial (1).
ControllerProfile own(RGB padLive, RGB pad, RGB ink) {
    // Takes the case size and the standard finish from makers(), then sets the four colours and
    // replaces the parts. Index 1 is therefore a dial here but a pad in makers().
    ControllerProfile p = makers();
    p.finish.ink = ink;
    p.finish.live = kPaperLive;
    p.finish.padLive = padLive;
    p.finish.pad = pad;
    ControllerPart padPart(Kind::pad, {10, 10, 20, 20});
    padPart.key = MIDIControlKey::note(36);
    padPart.role = ControllerJob::scene(1);
    ControllerPart dial(Kind::knob, {40, 10, 10, 10});
    dial.key = MIDIControlKey::cc(70);
    p.parts = {padPart, dial};
    return p;
}

// The material number decides which rules fillUniforms applies. The grey 0.2, the corner 1.5 and
// the half width are fixed here because the expected values below are worked out from them.
Mesh meshOf(float material, std::optional<int> part, float halfWidth = 5) {
    Mesh m;
    m.material = material;
    m.part = part;
    m.colour = {0.2f, 0.2f, 0.2f};
    m.rect = {0, 0, halfWidth, halfWidth};
    m.corner = 1.5f;
    return m;
}

// No GL context is needed, as the renderer is made without a device. The maps start empty for each
// test and keep their content between the calls to fill() within it, so a later check also sees
// what an earlier line set.
class Uniforms : public ::testing::Test {
protected:
    // The frame holds pointers to the fixture's own maps, so a test changes its input by assigning
    // a map and calling fill() again. The profile goes to both the renderer and fillUniforms, so
    // the two agree.
    models3d::U fill(const Mesh& mesh, const ControllerProfile& profile) {
        m_renderer->profile = profile;
        MeshFrame frame;
        frame.glow = &m_glow;
        frame.values = &m_values;
        frame.flashing = &m_flashing;
        frame.looks = &m_looks;
        frame.boxes = m_boxes;
        return fillUniforms(*m_renderer, mesh, profile, frame);
    }
    std::shared_ptr<ControllerRenderer> m_renderer = ControllerRenderer::withoutDevice();
    std::map<int, double> m_glow, m_values;
    std::set<int> m_flashing;
    std::map<int, PadLook> m_looks;
    std::vector<models3d::Vec4> m_boxes;
};

TEST_F(Uniforms, PartsLightInTheirJobsColour) {
    m_glow = {{0, 0.8}, {1, 0.8}, {2, 1.0}};
    const auto scene = fill(meshOf(3, 0), makers());
    expectNear(scene.emit, controllerUniformsF4(familyRGB(ControllerJob::Family::scenes), 0.8f));
    EXPECT_EQ(scene.params[2],
              static_cast<float>(ControllerJob::scene(1).dotRows(true).size()));  // lit picture
    const auto jobless = fill(meshOf(3, 1), makers());
    // A jobless pad lights at 0.6 of its glow: 0.8 × 0.6 = 0.48. The scene pad above keeps its
    // full 0.8.
    expectNear(jobless.emit, controllerUniformsF4(kPaperLive, 0.48f));
    EXPECT_EQ(jobless.params[1], 0);  // no picture
    const auto key = fill(meshOf(8, 2), makers());
    EXPECT_EQ(key.emit[3], 1);
    // At glow 1 a white key's colour moves 0.7 of the way from the mesh's grey to the live colour:
    // for red, 0.2 + (0.941 − 0.2) × 0.7 = 0.719. The last lane is the material number.
    expectNear(key.base, {0.2f + (240 / 255.f - 0.2f) * 0.7f, 0.2f + (83 / 255.f - 0.2f) * 0.7f,
                          0.2f + (28 / 255.f - 0.2f) * 0.7f, 8});
    // A pad the power run flashes shows its unlit picture.
    m_flashing = {0};
    // The glow of 0.8 is still set for this pad, so the flash has to win over it when the picture
    // is chosen.
    const auto flashing = fill(meshOf(3, 0), makers());
    const auto unlit = ControllerJob::scene(1).dotRows(false);
    EXPECT_EQ(flashing.params[2], static_cast<float>(unlit.size()));
}

TEST_F(Uniforms, DialsValuesAndLooks) {
    const ControllerProfile o = own({0.1, 0.1, 0.5}, {0.3, 0.3, 0.3}, {0, 0, 0});
    m_glow = {{1, 0.5}};
    EXPECT_NEAR(fill(meshOf(12, 1), o).room[1], 0.8f, 1e-6);
    m_renderer->selected = 1;
    // Being selected outweighs the glow: the same dial gave 0.8 at glow 0.5 and now gives the full
    // 1.
    EXPECT_EQ(fill(meshOf(12, 1), o).room[1], 1);
    EXPECT_EQ(fill(meshOf(12, 1), o).emit[3], 0);  // only a dial's LEDs light on the own finish
    m_renderer->selected.reset();
    // LED counts by the mesh's half width.
    for (const auto& [half, count] : std::vector<std::pair<float, float>>{{5, 17}, {2, 13}}) {
        EXPECT_EQ(fill(meshOf(13, 1, half), o).params[1], count) << half;
    }
    // A control not heard from sits at the start; one without a key at half; a value is shown.
    EXPECT_EQ(fill(meshOf(12, 3), makers()).params[0], 0);
    // Part 3 has a key but no entry in m_values, so it gives 0. Part 4 has no key to be heard by
    // and gives 0.5.
    EXPECT_EQ(fill(meshOf(12, 4), makers()).params[0], 0.5f);
    // The value is filed under the part's index 3, not under its controller number 70.
    m_values = {{3, 0.75}};
    EXPECT_EQ(fill(meshOf(12, 3), makers()).params[0], 0.75f);
    // Looks on a pad's top: empty wins over a fill.
    m_looks = {{0, PadLook{.empty = true, .fill = 0.4}}, {1, PadLook{.fill = 0.4}}};
    // params[0] holds a dial's value on material 12 and a pad's fill on material 3, where −1 means
    // empty. The fill of 0.4 set on the same pad is ignored.
    EXPECT_EQ(fill(meshOf(3, 0), makers()).params[0], -1);
    EXPECT_EQ(fill(meshOf(3, 1), makers()).params[0], 0.4f);
    // The last lane is the mesh's corner radius as meshOf set it.
    EXPECT_EQ(fill(meshOf(3, 0), makers()).params[3], 1.5f);
}

TEST_F(Uniforms, TheOwnPadsPictureInkKeepsItsContrast) {
    struct Case {
        const char* name;
        RGB padLive, pad, ink;
        RGB glyph;
        float brighter;
    };
    // The finish's ink is black in both rows. On the dark blue it would hardly show, so the
    // picture turns white with 2 in the last lane; on the pale yellow it stays black with 1.
    for (const Case& c :
         {Case{"dark blue, black ink", {0.05, 0.08, 0.45}, {0.2, 0.2, 0.2}, {0, 0, 0}, {1, 1, 1}, 2},
          Case{"pale yellow", {1, 0.95, 0.6}, {0.95, 0.95, 0.9}, {0, 0, 0}, {0, 0, 0}, 1}}) {
        SCOPED_TRACE(c.name);
        const auto u = fill(meshOf(3, 0), own(c.padLive, c.pad, c.ink));
        expectNear(u.glyph, controllerUniformsF4(c.glyph, c.brighter));
        // m_glow is empty here, so the pad's live colour arrives with strength 0. The finish's own
        // ink is passed on unchanged below, whatever colour the picture took.
        expectNear(u.emit, controllerUniformsF4(c.padLive, 0));
        expectNear(u.ink, controllerUniformsF4(c.ink, 1));
    }
    EXPECT_EQ(fill(meshOf(3, 0), makers()).glyph, (Float4{}));  // a maker's finish: no inks
    EXPECT_EQ(fill(meshOf(3, 0), makers()).ink, (Float4{}));
}

TEST_F(Uniforms, DotPicturesPackTwelveRowsOf32Columns) {
    // Two rows and eight columns more than fit, so both limits are tested at once.
    ControllerJob::DotRows rows(14, std::vector<bool>(40, false));
    for (auto& row : rows) {
        row[0] = true;   // dropped: bit 39
        row[8] = true;   // bit 31
        row[39] = true;  // bit 0
    }
    models3d::U u;
    packDots(rows, u);
    // The width stays 40 although a word keeps 32 columns, while the row count is cut to the 12
    // rows that are stored.
    EXPECT_EQ(u.params[1], 40);
    EXPECT_EQ(u.params[2], 12);
    for (const auto& words : {u.g0, u.g1, u.g2}) {
        for (const std::uint32_t w : words) EXPECT_EQ(w, 0x80000001u);
    }
    models3d::U small;
    packDots(dotMatrix({"X..", ".X.", "..X"}), small);
    // Three columns make the first one bit 2, so the rows read 4, 2 and 1, and the unused fourth
    // word is 0.
    EXPECT_EQ(small.g0, (models3d::UInt4{4, 2, 1, 0}));
    EXPECT_EQ(small.g1, (models3d::UInt4{}));
}

TEST_F(Uniforms, TheCaseOpeningsAndSoftboxes) {
    // Each opening gets numbers of its own, so a rectangle written to the wrong member is noticed.
    m_renderer->well = {10, 20, 30, 40};
    m_renderer->openings.screen = {1, 2, 3, 4};
    m_renderer->dialOpenings[0] = {5, 6, 7, 8};
    m_renderer->powerCut = {9, 9, 9, 9};
    m_renderer->studioLights = 0.7f;
    struct Case {
        float material;
        float wellDepth;
        bool openings, dials;
    };
    for (const Case& c :
         {Case{0, 6.18f, true, false}, Case{1, 6.18f, true, true}, Case{3, 0, false, false}}) {
        SCOPED_TRACE(c.material);
        const auto u = fill(meshOf(c.material, std::nullopt), makers());
        // The lanes are the studio light, the dial light (0 on these materials), the well's depth
        // and 0. Materials 0 and 1 get the depth and the openings, but only material 1 gets the
        // dials' openings; a pad gets neither.
        EXPECT_EQ(u.room, (Float4{0.7f, 0, c.wellDepth, 0}));
        EXPECT_EQ(u.hole, (c.openings ? Float4{10, 20, 30, 40} : Float4{}));
        EXPECT_EQ(u.cutScreen, (c.openings ? Float4{1, 2, 3, 4} : Float4{}));
        EXPECT_EQ(u.power, (c.openings ? Float4{9, 9, 9, 9} : Float4{}));
        EXPECT_EQ(u.dials0, (c.dials ? Float4{5, 6, 7, 8} : Float4{}));
    }
    Mesh back = meshOf(25, std::nullopt);
    back.lift = 3;
    // For material 25 the same member holds other things: half the 300 × 100 case, which is 150
    // and 50, and the mesh's lift.
    EXPECT_EQ(fill(back, makers()).hole, (Float4{150, 50, 3, 0}));

    // The softboxes are taken over when there are exactly six vectors. With five or seven the
    // whole list is left out, so even the sixth slot, which seven could fill, stays zero.
    for (const std::size_t count : {std::size_t{6}, std::size_t{5}, std::size_t{7}}) {
        m_boxes.assign(count, models3d::Vec4{1, 2, 3, 4});
        const auto u = fill(meshOf(1, std::nullopt), makers());
        EXPECT_EQ(u.boxes[5], (count == 6 ? Float4{1, 2, 3, 4} : Float4{})) << count;
    }
}

}  // namespace
}  // namespace tessaron
