// The templates browser's source tabs: equal segments, the pill under the chosen one sliding to a new
// index however it comes, and what a click on a tab calls.
#include <gtest/gtest.h>

#include <cfloat>
#include <optional>
#include <vector>

#include "kit_harness.h"
#include "onboarding/template_tabs.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

// Shows a tab strip in a simulated window, feeds it pointer input, and reads back its size, its
// pill and the indexes it reports. TabsRig owns harness and strip together, and every frame shows
// the strip at the same point under the id "tabs", so a slide begun in one frame goes on in the
// next. The rig records a selection without writing it to chosen, which lets a test check the
// report and the choice apart.
struct TabsRig {
    KitHarness h{{600, 100}};
    TemplateTabs tabs;
    std::vector<int> selected;
    const ImVec2 at{20, 30};

    TabsRig(std::vector<std::string> items, int chosen) {
        tabs.items = std::move(items);
        tabs.chosen = chosen;
        tabs.onSelect = [this](int i) { selected.push_back(i); };
    }
    void frame() {
        h.frame([this] {
            ImGui::SetCursorScreenPos(at);
            tabs.show("tabs");
        });
    }
    // Draws a frame of its own before the pill is read, so each call also moves a running slide
    // on.
    TemplateTabs::Pill pill() {
        TemplateTabs::Pill p;
        h.frame([&] {
            ImGui::SetCursorScreenPos(at);
            tabs.show("tabs");
            p = TemplateTabs::pill("tabs");
        });
        return p;
    }
    void settle() {
        for (int i = 0; i < 40; ++i) frame();
    }
    void click(ImVec2 p) {
        h.pointer(p);
        frame();
        h.pointer(p, true);
        frame();
        h.pointer(p, false);
        frame();
        // ImGui takes this position as no mouse at all, so no hover is left over for later frames.
        h.pointer({-FLT_MAX, -FLT_MAX});
        frame();
    }
};

TEST(TemplateTabs, SegmentsAreEqualAndThePillCoversTheChosenOne) {
    struct Case {
        std::vector<std::string> items;
        int chosen;
    };
    for (const Case& c :
         {Case{{"All  11", "Tessaron  9", "Yours  2"}, 2}, Case{{"Only"}, 0}, Case{{"a", "a"}, 1}}) {
        SCOPED_TRACE(c.items.front());
        TabsRig r(c.items, c.chosen);
        r.frame();
        const ImVec2 size = r.tabs.size();
        const float segment = TemplateTabs::segment(size.x, c.items.size());
        // The 4 is an inset of 2 on either side. With three tabs the pill of index 2 starts at 2 +
        // 2 segments and ends at size.x - 2.
        EXPECT_FLOAT_EQ(segment, (size.x - 4) / static_cast<float>(c.items.size()));
        const TemplateTabs::Pill p = r.pill();
        EXPECT_FLOAT_EQ(p.x, 2 + static_cast<float>(c.chosen) * segment);
        EXPECT_FLOAT_EQ(p.width, segment);
        EXPECT_FLOAT_EQ(p.height, size.y - 4);
    }
    // The widest tab sets every segment.
    TabsRig r({"Tessaron  9"}, 0);
    TemplateTabs a{.items = {"Tessaron  9"}}, b{.items = {"All  11", "Tessaron  9", "Yours  2"}};
    ImVec2 one, three;
    r.h.frame([&] {
        one = a.size();
        three = b.size();
    });
    EXPECT_FLOAT_EQ(three.x - 4, 3 * (one.x - 4));
    EXPECT_FLOAT_EQ(three.y, one.y);
}

TEST(TemplateTabs, WithoutItemsTheStripIsAnEmptyWellThatTakesNoClick) {
    TabsRig r({}, 0);
    EXPECT_EQ(r.tabs.size().x, 4);
    EXPECT_EQ(r.tabs.size().y, 4);
    r.click({r.at.x + 2, r.at.y + 2});
    EXPECT_EQ(r.pill().width, 0);
    EXPECT_TRUE(r.selected.empty());
    EXPECT_TRUE(r.h.haptics.performed.empty());
}

TEST(TemplateTabs, AnotherTabTapsAndReportsTheChosenOneDoesNothing) {
    TabsRig r({"All  3", "Tessaron  3", "Yours  0"}, 0);
    r.frame();
    // One segment serves all three centres: index 2 lies at 2 + 2.5 segments from the strip's left
    // edge.
    const float segment = TemplateTabs::segment(r.tabs.size().x, 3);
    const auto centreOf = [&](int i) {
        return ImVec2{r.at.x + 2 + segment * (static_cast<float>(i) + 0.5f), r.at.y + r.tabs.size().y / 2};
    };
    r.click(centreOf(0));
    EXPECT_TRUE(r.selected.empty());
    EXPECT_TRUE(r.h.haptics.performed.empty());
    r.click(centreOf(2));
    EXPECT_EQ(r.selected, std::vector<int>{2});
    EXPECT_EQ(r.h.haptics.performed, std::vector<Haptics::Pattern>{Haptics::Pattern::alignment});
    // The caller kept the old choice: the pill stays.
    r.settle();
    EXPECT_FLOAT_EQ(r.pill().x, 2);
}

TEST(TemplateTabs, AChangeFromOutsideSlidesThePill) {
    TabsRig r({"All  3", "Tessaron  3", "Yours  0"}, 0);
    r.frame();
    const float segment = TemplateTabs::segment(r.tabs.size().x, 3);
    // Set directly, with no click, so the strip can learn of the change only when it is next
    // shown. The two bounds below rule out a pill that has not moved and one that jumped.
    r.tabs.chosen = 2;
    const float first = r.pill().x;
    EXPECT_GT(first, 2);
    EXPECT_LT(first, 2 + 2 * segment) << "on its way, not there at once";
    r.settle();
    EXPECT_NEAR(r.pill().x, 2 + 2 * segment, 0.01);
    // onSelect reports clicks only; a choice made by the caller must not come back to it.
    EXPECT_TRUE(r.selected.empty());
}

}  // namespace
}  // namespace tessaron
