// The pad-set notice screen: its dots, texts and sizes from the Painter's record, in both forms.
#include "controller_settings/pad_set_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Mark = Painter::Mark;

class PadSetScreenTest : public ::testing::Test {
protected:
    // The marks of the screen drawn into a `size` rectangle at the origin, in graphite.
    std::vector<Mark> drawn(const PadSetScreen& screen, ImVec2 size = {300, 150}) {
        std::vector<Mark> marks;
        harness.frame([&] {
            Painter painter(nullptr);
            painter.record(&marks);
            screen.draw(painter, {0, 0}, size, Theme::graphite());
        });
        return marks;
    }
    static std::vector<Mark> ofKind(const std::vector<Mark>& marks, Mark::Kind kind) {
        std::vector<Mark> out;
        for (const Mark& m : marks)
            if (m.kind == kind) out.push_back(m);
        return out;
    }
    static const Mark* text(const std::vector<Mark>& marks, const std::string& words) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == words) return &m;
        return nullptr;
    }

    KitHarness harness{{400, 300}};
};

TEST_F(PadSetScreenTest, DotsMarkTheSetsPlace) {
    for (const bool compact : {true, false}) {
        const PadSetScreen screen({"Drums", 0, 3, 0}, 1, compact);
        const auto dots = ofKind(drawn(screen), Mark::Kind::circle);
        ASSERT_EQ(dots.size(), 3u);
        const float d = screen.dotBox();
        EXPECT_FLOAT_EQ(dots[0].max.x - dots[0].min.x, d);
        EXPECT_EQ(dots[0].colour, Theme::graphite().ink);
        for (const Mark& other : {dots[1], dots[2]}) {
            EXPECT_NEAR(other.max.x - other.min.x, 0.74f * d, 1e-4);
            EXPECT_EQ(other.colour, Theme::graphite().orbEmpty);
        }
        // Boxes of d, 1.2 d apart: centres 2.2 d apart.
        EXPECT_FLOAT_EQ(dots[1].centre().x - dots[0].centre().x, 2.2f * d);
    }
    const PadSetScreen first({"Drums", 0, 3, 0}, 1, false);
    EXPECT_EQ(first.placeText(), "1 of 3");
    EXPECT_EQ(first.accessibilityLabel(), "Pad set Drums, 1 of 3");
    EXPECT_NE(text(drawn(first), "1 of 3"), nullptr);

    // No sets: no dots; a place outside the sets marks none.
    const PadSetScreen none({"Default", 0, 0, 0}, 1, false);
    EXPECT_TRUE(ofKind(drawn(none), Mark::Kind::circle).empty());
    EXPECT_EQ(none.placeText(), "1 of 0");
    for (const int index : {-1, 3}) {
        const auto dots = ofKind(drawn(PadSetScreen({"Drums", index, 3, 0}, 1, true)), Mark::Kind::circle);
        ASSERT_EQ(dots.size(), 3u);
        for (const Mark& dot : dots) EXPECT_EQ(dot.colour, Theme::graphite().orbEmpty) << index;
    }
}

TEST_F(PadSetScreenTest, EverySizeFollowsK) {
    const auto compact = drawn(PadSetScreen({"Drums", 1, 4, 0}, 2, true), {600, 150});
    const Mark* name = text(compact, "Drums");
    ASSERT_NE(name, nullptr);
    EXPECT_FLOAT_EQ(name->max.y - name->min.y, 34);
    const auto dots = ofKind(compact, Mark::Kind::circle);
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_FLOAT_EQ(dots[1].max.x - dots[1].min.x, 10);                 // the marked dot fills its box
    EXPECT_FLOAT_EQ(dots[2].centre().x - dots[1].centre().x, 10 + 12);  // boxes 12 apart
    EXPECT_FLOAT_EQ(dots.back().centre().x + 5, 600);                   // the row ends at the right edge

    // However narrow, the full form keeps 12 points between "Pad set" and the place.
    for (const float width : {600.0f, 60.0f}) {
        const auto full = drawn(PadSetScreen({"Drums", 1, 4, 0}, 2, false), {width, 300});
        const Mark* title = text(full, "Pad set");
        const Mark* place = text(full, "2 of 4");
        ASSERT_TRUE(title && place);
        EXPECT_GE(place->min.x - title->max.x, 12 - 1e-3) << width;
        // On one baseline: the smaller place text sits lower than the title's top.
        EXPECT_GT(place->min.y, title->min.y);
    }
    // Only the Painter draws it: a black ground, texts and dots, no pictures.
    for (const Mark& m : compact) EXPECT_NE(m.kind, Mark::Kind::image);
    EXPECT_EQ(compact.front().kind, Mark::Kind::rect);
    EXPECT_EQ(compact.front().colour, (RGB{0, 0, 0}));
}

TEST_F(PadSetScreenTest, ALongNameShrinksThenIsCut) {
    const std::string longName = "A very long pad set name for the evening";
    struct Case {
        bool compact;
        float full, least;
    };
    for (const Case& c : {Case{true, 17, 0.6f * 17}, Case{false, 28, 0.5f * 28}}) {
        const auto marks = drawn(PadSetScreen({longName, 0, 2, 0}, 1, c.compact), {200, 120});
        const Mark* name = nullptr;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text.starts_with("A very")) name = &m;
        ASSERT_NE(name, nullptr);
        EXPECT_FLOAT_EQ(name->max.y - name->min.y, c.least) << c.compact;
        EXPECT_TRUE(name->text.ends_with("\u2026")) << name->text;
        EXPECT_LE(name->max.x, 200);
    }
    // A name that fits a little shrunk is only shrunk.
    const FontFace face = Font::glyphic(28);
    const float natural = face.measure("Drums and bass").x;
    const FittedText fitted = fitOneLine(face, "Drums and bass", natural * 0.8f, 0.5f);
    EXPECT_EQ(fitted.text, "Drums and bass");
    EXPECT_NEAR(fitted.face.size, 28 * 0.8f, 0.5);
}

// Both forms drawn in a window, for the eye when TESSARON_SHEET_PICTURES names a folder: the marked dot
// lights in ink on the black screen.
TEST_F(PadSetScreenTest, ShownInAWindow) {
    const gl::Image image = harness.render(
        [] {
            PadSetScreen({"Drums and bass", 1, 3, 0}, 1, true).show({300, 60});
            ImGui::SetCursorScreenPos({0, 80});
            PadSetScreen({"Drums and bass", 1, 3, 0}, 1.2, false).show({300, 160});
        },
        1, KitHarness::kFrame, Theme::graphite());
    // The full form's dots start at its left edge: the second, marked, is 2.2 × 7.2 points along.
    const PadSetScreen full({"Drums and bass", 1, 3, 0}, 1.2, false);
    const std::vector<Mark> marks = drawn(full, {300, 160});
    const std::vector<Mark> dots = ofKind(marks, Mark::Kind::circle);
    ASSERT_EQ(dots.size(), 3u);
    const ImVec2 lit = dots[1].centre();
    EXPECT_TRUE(testkit::near(testkit::colourAt(image, static_cast<int>(lit.x), static_cast<int>(80 + lit.y)),
                              testkit::bytesOf(Theme::graphite().ink), 40));
    if (const char* folder = std::getenv("TESSARON_SHEET_PICTURES")) {
        EXPECT_TRUE(testkit::writePpm(image, std::string(folder) + "/pad_set_screen.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
