// The controller sheet: the profile it draws, how parts glow from a watch whose fields the tests set, when
// it rests, and its geometry read from the Painter's record; a picture of it for the eye when asked
// (TESSARON_SHEET_PICTURES names a folder).
#include "controller_settings/controller_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Mark = Painter::Mark;
using SheetPartCase = ControllerPart::Kind::Case;
using Job = ControllerJob;

const MIDIController kSheetLpd8{7, "LPD8 mk2", "Akai"};
const MIDIController kEp133{5, "EP-133 K.O. II", "teenage engineering"};
const MIDIController kUnknown{10, "Synth", ""};

class ControllerSheetTest : public ::testing::Test {
protected:
    std::vector<Mark> drawn(const ControllerSheet& sheet, ImVec2 size, double date = 100,
                            const Theme& theme = Theme::graphite()) {
        std::vector<Mark> marks;
        harness.frame([&] {
            Painter painter(nullptr);
            painter.record(&marks);
            sheet.draw(painter, {0, 0}, size, date, theme);
        });
        return marks;
    }
    std::vector<Mark> drawnPart(const ControllerSheet& sheet, const ControllerSheet::PartDrawing& d) {
        std::vector<Mark> marks;
        harness.frame([&] {
            Painter painter(nullptr);
            painter.record(&marks);
            sheet.drawPart(painter, d, Theme::graphite());
        });
        return marks;
    }
    static std::vector<Mark> ofKind(const std::vector<Mark>& marks, Mark::Kind kind, float minRadius = 0) {
        std::vector<Mark> out;
        for (const Mark& m : marks)
            if (m.kind == kind && (m.max.x - m.min.x) / 2 >= minRadius) out.push_back(m);
        return out;
    }
    void strike(std::int32_t id, MIDIControlKey key, double at, double level = 1) {
        watch.struck.modify([&](auto& all) { all[id][key] = {at, level}; });
    }

    KitHarness harness{{1400, 900}};
    ControllerWatch watch{ControllerWatch::Opener{}};
    ControllerFinish finish = ControllerFinish::standard();
};

TEST_F(ControllerSheetTest, ThePlaceholderWaitsForAController) {
    const ControllerSheet sheet(watch, std::nullopt);
    const ControllerProfile p = sheet.profile();
    EXPECT_EQ(p.model, "No controller");
    EXPECT_EQ(p.summary, "Plug in a MIDI controller");
    ASSERT_EQ(p.parts.size(), 8u);
    EXPECT_EQ(p.parts[5].frame, (ControllerPart::Frame{60, 62, 36, 36}));
    EXPECT_EQ(sheet.accessibilityLabel(), "No controller plugged in");
    EXPECT_TRUE(sheet.paused(100));

    const ImVec2 size{500, 400};
    const auto marks = drawn(sheet, size);
    const ControllerSheet::Layout l = ControllerSheet::layout(p, size);
    EXPECT_FLOAT_EQ(l.scale, 404.0f / 200);
    // Dashed: the case and the eight pads are only short lines, none longer than a dash.
    const auto dashes = ofKind(marks, Mark::Kind::line);
    ASSERT_FALSE(dashes.empty());
    for (const Mark& m : dashes) EXPECT_LE(std::hypot(m.max.x - m.min.x, m.max.y - m.min.y), 4.01f);
    EXPECT_TRUE(ofKind(marks, Mark::Kind::rect).empty());
    EXPECT_TRUE(ofKind(marks, Mark::Kind::stroke).empty());
    // The dashes of the second row's pads lie in the second row.
    const auto [pad5Min, pad5Max] = ControllerSheet::partRect(p, 5, l);
    int inPad5 = 0;
    for (const Mark& m : dashes)
        inPad5 += m.min.x >= pad5Min.x - 0.5f && m.max.x <= pad5Max.x + 0.5f && m.min.y >= pad5Min.y - 0.5f &&
                  m.max.y <= pad5Max.y + 0.5f;
    EXPECT_GT(inPad5, 8);
    // The words 34 points below the case; no activity dot (only the backdrop's small dots).
    const auto texts = ofKind(marks, Mark::Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Plug in a MIDI controller");
    EXPECT_NEAR(texts[0].centre().y, l.caseMax.y + 34, 0.01);
    EXPECT_NEAR(texts[0].centre().x, (l.caseMin.x + l.caseMax.x) / 2, 0.01);
    EXPECT_TRUE(ofKind(marks, Mark::Kind::circle, 1).empty());
}

TEST_F(ControllerSheetTest, TheCaseScalesAtMostThreeTimesCentred) {
    const ControllerProfile p = ControllerSheet::placeholder();
    const ControllerSheet::Layout big = ControllerSheet::layout(p, {2000, 1000});
    EXPECT_FLOAT_EQ(big.scale, 3);
    EXPECT_FLOAT_EQ(big.caseMax.x - big.caseMin.x, 600);
    EXPECT_FLOAT_EQ(big.caseMin.x, 48 + (1904 - 600) / 2.0f);
    EXPECT_FLOAT_EQ(big.caseMin.y, 40 + (890 - 360) / 2.0f);
    // Smaller than the margins: no case, only the backdrop and the caption.
    EXPECT_LE(ControllerSheet::layout(p, {90, 300}).scale, 0);
    const ControllerSheet sheet(watch, kSheetLpd8);
    const auto marks = drawn(sheet, {90, 100});
    EXPECT_TRUE(ofKind(marks, Mark::Kind::rect).empty());
    EXPECT_EQ(ofKind(marks, Mark::Kind::text).size(), 1u);
}

TEST_F(ControllerSheetTest, StrikesFadeHeldNotesStayLitAndTheSheetRests) {
    const ControllerSheet sheet(watch, kSheetLpd8);
    const ControllerProfile p = sheet.profile();
    const int pad = p.partIndex(MIDIControlKey::note(36))->index;
    EXPECT_EQ(sheet.partGlow(p, pad, 100), 0);
    EXPECT_TRUE(sheet.paused(100));

    strike(kSheetLpd8.id, MIDIControlKey::note(36), 100, 1);
    EXPECT_EQ(sheet.lastStrike(), 100);
    EXPECT_DOUBLE_EQ(sheet.partGlow(p, pad, 100), 1);
    EXPECT_NEAR(sheet.partGlow(p, pad, 100.45), 0.25, 1e-9);
    EXPECT_EQ(sheet.partGlow(p, pad, 100.9), 0);
    EXPECT_FALSE(sheet.paused(100.99));
    EXPECT_TRUE(sheet.paused(101.05));
    // A soft strike lights less.
    strike(kSheetLpd8.id, MIDIControlKey::note(36), 100, 0);
    EXPECT_DOUBLE_EQ(sheet.partGlow(p, pad, 100), 0.4);

    watch.held.modify([&](auto& all) { all[kSheetLpd8.id][36] = 0.5; });
    EXPECT_TRUE(sheet.isHeld());
    EXPECT_DOUBLE_EQ(sheet.partGlow(p, pad, 200), 0.7);
    EXPECT_FALSE(sheet.paused(200));
    // Another controller's notes are not this one's.
    EXPECT_FALSE(ControllerSheet(watch, kUnknown).isHeld());
    EXPECT_EQ(ControllerSheet(watch, std::nullopt).partGlow(ControllerSheet::placeholder(), 0, 100), 0);
}

TEST_F(ControllerSheetTest, AGroupsNoteLightsItsGroupsPart) {
    const ControllerSheet sheet(watch, kEp133);
    const ControllerProfile p = sheet.profile();
    ASSERT_TRUE(p.groups);
    const int groupPart = p.groups->parts[2];
    const int other = p.groups->parts[1];
    const int pad = p.partIndex(MIDIControlKey::note(p.groups->base))->index;
    strike(kEp133.id, MIDIControlKey::note(static_cast<std::uint8_t>(p.groups->base + 2 * p.groups->span)),
           100, 0);
    EXPECT_DOUBLE_EQ(sheet.partGlow(p, groupPart, 100), 1);  // the level does not count here
    EXPECT_EQ(sheet.partGlow(p, other, 100), 0);
    EXPECT_DOUBLE_EQ(sheet.partGlow(p, pad, 100), 0.4);  // the pad itself, by the strike's level
}

TEST_F(ControllerSheetTest, TheSelectedPartIsRinged) {
    const ImVec2 size{600, 420};
    const auto rings = [&](std::optional<int> selected) {
        std::vector<Mark> out;
        for (const Mark& m : drawn(ControllerSheet(watch, kSheetLpd8, selected), size))
            if (m.kind == Mark::Kind::stroke && m.thickness == 2) out.push_back(m);
        return out;
    };
    const ControllerProfile p = ControllerSheet(watch, kSheetLpd8).profile();
    const auto ring = rings(3);
    ASSERT_EQ(ring.size(), 1u);
    const auto [min, max] = ControllerSheet::partRect(p, 3, ControllerSheet::layout(p, size));
    EXPECT_NEAR(ring[0].min.x, min.x - 4, 0.01);
    EXPECT_NEAR(ring[0].max.y, max.y + 4, 0.01);
    EXPECT_TRUE(rings(static_cast<int>(p.parts.size())).empty());
    EXPECT_TRUE(rings(std::nullopt).empty());
}

TEST_F(ControllerSheetTest, JobsGoOnKnownModelsOnly) {
    const ControllerProfile::PadJobs jobs{{"n36", Job(Job::Kind::tap)}, {"n40", Job::scene(2)}};
    const ControllerSheet known(watch, kSheetLpd8, std::nullopt, false, jobs);
    const ControllerProfile p = known.profile();
    EXPECT_EQ(p.parts[static_cast<std::size_t>(p.partIndex(MIDIControlKey::note(36))->index)].role,
              Job(Job::Kind::tap));

    watch.heard.modify([](auto& all) {
        all[kUnknown.id] = {MIDIControlKey::note(40), MIDIControlKey::cc(7)};
    });
    const ControllerSheet unknown(watch, kUnknown, std::nullopt, false, jobs);
    const ControllerProfile learned = unknown.profile();
    EXPECT_EQ(learned,
              ControllerProfile::learned("Synth", "", {MIDIControlKey::note(40), MIDIControlKey::cc(7)}));
    for (const ControllerPart& part : learned.parts) EXPECT_FALSE(part.role == Job::scene(2));
    EXPECT_EQ(unknown.accessibilityLabel(), "Synth, drawn");
}

TEST_F(ControllerSheetTest, ASolidSheetDrawsTheBackdropAndTheCaptionOnly) {
    strike(kSheetLpd8.id, MIDIControlKey::note(36), 100);
    const ImVec2 size{500, 400};
    const auto marks = drawn(ControllerSheet(watch, kSheetLpd8, 2, true), size, 100.1);
    for (const Mark& m : marks) EXPECT_TRUE(m.kind == Mark::Kind::circle || m.kind == Mark::Kind::text);
    const auto texts = ofKind(marks, Mark::Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, ControllerSheet(watch, kSheetLpd8).profile().model);
    EXPECT_NEAR(texts[0].centre().y, size.y - 34, 0.01);
    // The activity dot, 7 across, flashing in the live colour shortly after the strike.
    const auto dots = ofKind(marks, Mark::Kind::circle, 3);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_NEAR(dots[1].max.x, texts[0].min.x - 7, 0.01);
    EXPECT_EQ(dots[1].colour, Theme::graphite().live);
    EXPECT_NEAR(dots[1].opacity, 0.75, 1e-6);
}

// ---- Parts ---------------------------------------------------------------------------------------

class SheetPartTest : public ControllerSheetTest {
protected:
    ControllerSheet::PartDrawing drawing(const ControllerPart& part, ImVec2 min, ImVec2 max,
                                         double glow = 0) {
        ControllerSheet::PartDrawing d;
        d.part = &part;
        d.min = min;
        d.max = max;
        d.glow = glow;
        if (part.role) d.jobColour = familyRGB(part.role->family());
        d.finish = &finish;
        d.caseMin = {0, 0};
        d.caseMax = {400, 300};
        d.scale = 1;
        return d;
    }
    ControllerSheet sheet{watch, kSheetLpd8};
};

TEST_F(SheetPartTest, AStruckPadSinksAndLightsItsPicture) {
    ControllerPart pad(SheetPartCase::pad, {0, 0, 40, 40});
    pad.key = MIDIControlKey::note(36);
    pad.role = Job::scene(1);
    const RGB scenes = familyRGB(ControllerJob::Family::scenes);
    struct Step {
        double glow;
        float sink, skirt;
        RGB picture;
    };
    for (const Step& c : {Step{0, 0, 2.2f, scenes}, Step{0.3, 0, 2.2f, scenes},
                          Step{0.34, 0, 2.2f, {1, 1, 1}}, Step{0.5, 1, 0.6f, {1, 1, 1}}}) {
        const auto marks = drawnPart(sheet, drawing(pad, {10, 10}, {50, 50}, c.glow));
        const auto fills = ofKind(marks, Mark::Kind::rect);
        ASSERT_GE(fills.size(), 3u);
        EXPECT_NEAR(fills[0].max.y, 50 + c.sink + c.skirt, 0.01) << c.glow;  // the skirt
        EXPECT_NEAR(fills[2].min.y, 10 + c.sink, 0.01) << c.glow;            // the face
        const auto dots = ofKind(marks, Mark::Kind::circle);
        ASSERT_FALSE(dots.empty());
        EXPECT_EQ(dots.back().colour, c.picture) << c.glow;
    }
    // The glow is the job's colour, or the live colour without a job.
    const auto glowColour = [&](const ControllerPart& part) {
        const auto fills = ofKind(drawnPart(sheet, drawing(part, {10, 10}, {50, 50}, 0.5)), Mark::Kind::rect);
        return fills[3].colour;
    };
    EXPECT_EQ(glowColour(pad), scenes);
    ControllerPart bare(SheetPartCase::pad, {0, 0, 40, 40});
    EXPECT_EQ(glowColour(bare), Theme::graphite().live);
}

TEST_F(SheetPartTest, PadLabelsFitInsideOrGoBelow) {
    const auto label = [&](const std::string& text, float h, bool group) -> std::optional<Mark> {
        ControllerPart pad(SheetPartCase::pad, {0, 0, 30, h});
        pad.label = text;
        auto d = drawing(pad, {10, 10}, {40, 10 + h});
        d.groupPart = group;
        for (const Mark& m : drawnPart(sheet, d))
            if (m.kind == Mark::Kind::text) return m;
        return std::nullopt;
    };
    const auto shown = label("A1", 20, false);
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->max.y - shown->min.y, 5.6, 0.01);  // 0.28 × 20
    EXPECT_NEAR(shown->centre().y, 20, 0.01);
    EXPECT_FALSE(label("A1", 10, false));
    EXPECT_TRUE(label("A1", 10, true));
    const auto below = label("PROGRAM CHANGE", 20, false);
    ASSERT_TRUE(below);
    EXPECT_NEAR(below->max.y - below->min.y, 6.5, 0.01);
    EXPECT_NEAR(below->min.y, 30 + 5, 0.01);
    EXPECT_EQ(below->colour, finish.print);
}

TEST_F(SheetPartTest, KnobsPointAtTheirValue) {
    ControllerPart knob(SheetPartCase::knob, {0, 0, 40, 40});
    knob.key = MIDIControlKey::cc(70);
    knob.role = Job(Job::Kind::master);
    const ImVec2 c{50, 50};
    // The pointer is the last stroke; the value's arc the stroke just before the body when there is one.
    const auto strokes = [&](const ControllerPart& part) {
        return ofKind(drawnPart(sheet, drawing(part, {30, 30}, {70, 70})), Mark::Kind::stroke);
    };
    const auto pointsUp = [&](const Mark& pointer) {
        EXPECT_NEAR(pointer.centre().x, c.x, 0.01);
        EXPECT_LT(pointer.max.y, c.y);
    };
    // Without a value: straight up, the track only.
    auto s = strokes(knob);
    ASSERT_EQ(s.size(), 2u);
    pointsUp(s.back());
    // At 0.5: straight up again, with the arc from 135 to 270 degrees: left of the centre, up to the top.
    watch.values.modify([&](auto& all) { all[kSheetLpd8.id][70] = 0.5; });
    s = strokes(knob);
    ASSERT_EQ(s.size(), 4u);
    pointsUp(s.back());
    const Mark& value = s[2];
    EXPECT_NEAR(value.max.x, c.x + 1.25f, 0.01);  // ends at the top (half its width past the centre)
    EXPECT_NEAR(value.min.y, c.y - 24 - 1.25f, 0.01);
    EXPECT_GT(value.max.y, c.y + 10);  // starts low on the left
    // No job: no ring, no picture, no tint.
    ControllerPart bare = knob;
    bare.role.reset();
    auto d = drawing(bare, {30, 30}, {70, 70}, 0.8);
    const auto marks = drawnPart(sheet, d);
    EXPECT_EQ(ofKind(marks, Mark::Kind::stroke).size(), 1u);
    for (const Mark& m : ofKind(marks, Mark::Kind::circle))
        EXPECT_GT(m.max.y, 30);                               // nothing below is a picture
    EXPECT_EQ(ofKind(marks, Mark::Kind::circle).size(), 1u);  // the cap alone
}

TEST_F(SheetPartTest, FadersStandAtTheirValue) {
    ControllerPart fader(SheetPartCase::fader, {0, 0, 10, 100});
    EXPECT_EQ(sheet.faderValue(fader), 0.7);
    fader.key = MIDIControlKey::note(3);
    EXPECT_EQ(sheet.faderValue(fader), 0.7);
    fader.key = MIDIControlKey::cc(9);
    EXPECT_EQ(sheet.faderValue(fader), 0);
    EXPECT_EQ(ControllerSheet(watch, std::nullopt).faderValue(fader), 0.7);
    watch.values.modify([&](auto& all) { all[kSheetLpd8.id][9] = 1; });
    EXPECT_EQ(sheet.faderValue(fader), 1);
    watch.values.modify([&](auto& all) { all[kSheetLpd8.id].erase(9); });
    // At the bottom: the cap's face (the third fill) ends at the slot's foot.
    const auto fills = ofKind(drawnPart(sheet, drawing(fader, {0, 0}, {10, 100})), Mark::Kind::rect);
    ASSERT_GE(fills.size(), 4u);
    EXPECT_NEAR(fills[3].max.y, 100, 0.01);
    EXPECT_NEAR(fills[3].max.y - fills[3].min.y, 10, 0.01);
}

TEST_F(SheetPartTest, JobPicturesKeepAMarginOfOneCell) {
    const auto dots = [&](const Job& job) {
        std::vector<Mark> marks;
        harness.frame([&] {
            Painter painter(nullptr);
            painter.record(&marks);
            ControllerSheet::drawJobPicture(painter, {0, 0}, {36, 36}, job, {1, 0, 0});
        });
        return marks;
    };
    // Twelve wide fills the square: cells of 3, the first dot in the first cell (bypass lights both
    // outer columns).
    const auto freeze = dots(Job(Job::Kind::bypass));
    float left = 99, right = 0;
    for (const Mark& m : freeze) left = std::min(left, m.centre().x), right = std::max(right, m.centre().x);
    EXPECT_NEAR(left, 1.5, 0.01);
    EXPECT_NEAR(right, 34.5, 0.01);
    // 5 × 7 in 36 points: cells of 4 and dots 2.88 across, one cell of margin above and below.
    const auto digit = dots(Job::scene(1));
    ASSERT_FALSE(digit.empty());
    EXPECT_NEAR(digit[0].max.x - digit[0].min.x, 2.88, 1e-4);
    float top = 99;
    for (const Mark& m : digit) top = std::min(top, m.centre().y);
    EXPECT_NEAR(top, 4 + 2, 0.01);
}

TEST_F(SheetPartTest, WithoutAControllerOnlyPadsAreDrawn) {
    const ControllerSheet empty(watch, std::nullopt);
    for (const SheetPartCase kind : {SheetPartCase::knob, SheetPartCase::fader, SheetPartCase::button,
                                     SheetPartCase::screen, SheetPartCase::key}) {
        const ControllerPart part(kind, {0, 0, 20, 20});
        EXPECT_TRUE(drawnPart(empty, drawing(part, {0, 0}, {20, 20})).empty());
    }
    const ControllerPart pad(SheetPartCase::pad, {0, 0, 20, 20});
    EXPECT_FALSE(drawnPart(empty, drawing(pad, {0, 0}, {20, 20})).empty());
}

// The view as a window draws it, through a strike's settle: the placeholder, a known model struck and
// held with a part ringed, and an unknown controller, in graphite and paper. The pictures are written for
// the eye when TESSARON_SHEET_PICTURES names a folder.
TEST_F(ControllerSheetTest, ShownInAWindowThroughTheSettle) {
    const char* folder = std::getenv("TESSARON_SHEET_PICTURES");
    watch.heard.modify([](auto& all) {
        all[kUnknown.id] = {MIDIControlKey::note(40), MIDIControlKey::note(41), MIDIControlKey::cc(7),
                            MIDIControlKey::cc(8)};
    });
    watch.values.modify([](auto& all) { all[kSheetLpd8.id][70] = 0.6; });
    const auto sheets = [&] {
        ControllerSheet(watch, std::nullopt).show({460, 400});
        ImGui::SetCursorScreenPos({470, 0});
        ControllerSheet(watch, kSheetLpd8, 4).show({460, 400});
        ImGui::SetCursorScreenPos({940, 0});
        ControllerSheet(watch, kUnknown).show({460, 400});
    };
    for (const Theme* theme : {&Theme::graphite(), &Theme::paper()}) {
        watch.struck.modify([&](auto& all) {
            all[kSheetLpd8.id][MIDIControlKey::note(37)] = {harness.now() - 0.1, 1};
        });
        watch.held.modify([&](auto& all) { all[kSheetLpd8.id] = {{38, 0.8}}; });
        const gl::Image image = harness.render(sheets, 1, KitHarness::kFrame, *theme);
        // The struck pad glows; a pad beside it, neither struck nor held, does not.
        const ControllerProfile p = ControllerSheet(watch, kSheetLpd8).profile();
        const ControllerSheet::Layout l = ControllerSheet::layout(p, {460, 400});
        const auto inside = [&](std::uint8_t note) {
            const auto [min, max] =
                ControllerSheet::partRect(p, p.partIndex(MIDIControlKey::note(note))->index, l);
            return testkit::colourAt(image, static_cast<int>(470 + min.x + 0.15f * (max.x - min.x)),
                                     static_cast<int>(min.y + 0.15f * (max.y - min.y) + 1));
        };
        const testkit::Rgb8 struck = inside(37), still = inside(39);
        EXPECT_GT(struck.r, still.r + 60) << theme->id;
        if (folder) {
            const std::string path = std::string(folder) + "/controller_sheet_" + theme->id + ".ppm";
            EXPECT_TRUE(testkit::writePpm(image, path)) << path;
        }
        // Frames on through the settle task's run, then the sheets go away with their tasks.
        watch.held.modify([&](auto& all) { all.erase(kSheetLpd8.id); });
        for (int i = 0; i < 8; ++i) harness.frame(sheets, 0.2, *theme);
        EXPECT_TRUE(ControllerSheet(watch, kSheetLpd8).paused(harness.now()));
        harness.frame([] {}, 0.2, *theme);
        harness.frame([] {}, 2, *theme);
    }
}

}  // namespace
}  // namespace tessaron
