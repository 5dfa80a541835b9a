// The Controllers pane where no lit 3D model of the controller can be drawn (no GL device for the
// models): its editor page draws the flat sheet in the model's place, 40 points further in on each side;
// a controller of a model Tessaron does not know opens on the editor page at once, with its sheet 92
// points from the top instead of 116, and the gallery never shows for it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "controller_settings/controller_settings.h"
#include "mini/mini_fixture.h"
#include "models3d/model_device.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;

const ImVec2 kPane{900, 700};

class ControllersPaneSheetTest : public testkit::MiniFixture {
protected:
    ControllersPaneSheetTest()
        : MiniFixture(kPane, [](AppServices& s) {
              s.makeControllerWatch = [] { return std::make_unique<ControllerWatch>(nullptr); };
          }) {
        ModelDevice::setShared(nullptr);
    }

    // One frame of the pane with its marks; `change` runs on the pane's state first.
    std::vector<Mark> frame(const std::function<void(ControllerSettings::State&)>& change = nullptr) {
        return recorded([&] {
            if (change) {
                ImGui::PushID("##pane");
                change(ControllerSettings::paneState(*model, "##pane"));
                ImGui::PopID();
            }
            ControllerSettings::show(*model, "##pane", {0, 0}, kPane);
        });
    }
    std::vector<Mark> settled() {
        for (int i = 0; i < 60; ++i) frame();
        return frame();
    }

    // The sheet's ground: the rectangle it fills, inside the stage area left of the part editor.
    static bool hasSheetFrom(const std::vector<Mark>& marks, float top) {
        const float left = ControllerSettings::kSidePadding + ControllerSettings::kSheetSidePadding;
        const float stageRight = kPane.x - ControllerSettings::kColumnWidth - 1;
        const float right =
            stageRight - ControllerSettings::kSidePadding - ControllerSettings::kSheetSidePadding;
        const float bottom = kPane.y - ControllerSettings::kBottomPadding;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::rect && std::abs(m.min.x - left) < 0.5f &&
                std::abs(m.min.y - top) < 0.5f && std::abs(m.max.x - right) < 0.5f &&
                std::abs(m.max.y - bottom) < 0.5f)
                return true;
        return false;
    }
};

TEST_F(ControllersPaneSheetTest, WithoutADeviceTheEditorDrawsTheFlatSheet) {
    // Nothing plugged in: the own controller's gallery first; its editor page draws the own sheet.
    frame();
    EXPECT_FALSE(hasSheetFrom(settled(), ControllerSettings::kTopPadding));
    frame([](ControllerSettings::State& s) { s.editing = true; });
    const std::vector<Mark> own = settled();
    EXPECT_TRUE(hasSheetFrom(own, ControllerSettings::kTopPadding));
    EXPECT_TRUE(testkit::hasText(own, "Tessaron"));

    // An unknown controller plugged in: the editor page at once, its sheet nearer the top, its name on it.
    frame([](ControllerSettings::State& s) {
        s.editing = false;
        s.watch->controllers.set({MIDIController{28, "Synth", ""}});
    });
    const std::vector<Mark> unknown = settled();
    EXPECT_TRUE(hasSheetFrom(unknown, ControllerSettings::kTopPaddingUnknown));
    EXPECT_FALSE(hasSheetFrom(unknown, ControllerSettings::kTopPadding));
    EXPECT_TRUE(testkit::hasText(unknown, "Synth"));
    frame([this](ControllerSettings::State& s) {
        EXPECT_FALSE((ControllerSettings{*model, s}.galleryShown()));
    });
}

}  // namespace
}  // namespace tessaron
