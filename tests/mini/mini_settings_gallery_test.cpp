// The Mini player pane's pieces in one picture: the settings column with the mini player on Dorian, the
// finish swatches for the mini player and for the own controller, and the key picker under the app's
// palette and under Lydian. With TESSARON_KIT_GALLERY naming a file, the picture is written beside it
// (".mini-settings.ppm" added) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mini/finish_discs.h"
#include "mini/key_picker.h"
#include "mini/mini_player_tweaks.h"
#include "mini_fixture.h"

namespace tessaron {
namespace {

constexpr float kRight = MiniPlayerTweaks::kWidth + 20;  // the left edge of the second column
const RGB kStudioBody{0.16, 0.16, 0.17};
const RGB kStudioPanel{0.93, 0.92, 0.9};

class MiniSettingsGallery : public testkit::MiniFixture {
protected:
    MiniSettingsGallery() : MiniFixture({kRight + 480, 900}) {
        model->followsSystem.set(false);
        model->themeID.set("dusk");
        model->setMiniFinish(std::string("device.pool"));
        model->setMiniKey(MiniKey::record);
        model->setControllerFinish(std::nullopt);
        loadSong(42);
    }

    void draw() {
        const Theme& theme = KitContext::current().theme();
        Painter painter = Painter::window();
        painter.rect({0, 0}, {kRight + 480, 900}, theme.bg);
        ImGui::SetCursorScreenPos({0, 0});
        MiniPlayerTweaks{.scrolls = false}.show(*model, {MiniPlayerTweaks::kWidth, 0});

        ImGui::SetCursorScreenPos({kRight + 10, 30});
        FinishDiscs{.forController = true}.show(*model, "controller");

        ImGui::SetCursorScreenPos({kRight, 200});
        MiniKeyPicker{.open = &open, .body = kStudioBody, .panel = kStudioPanel}.show(*model,
                                                                                      "picker on dorian");
        ImGui::SetCursorScreenPos({kRight, 330});
        // A picker of another device: the model wears Lydian for this one drawing.
        const std::optional<std::string> was = model->miniFinish.get();
        model->miniFinish.set(std::string("device.lemon"));
        MiniKeyPicker{.open = &open, .body = kStudioBody, .panel = kStudioPanel}.show(*model,
                                                                                      "picker on lydian");
        model->miniFinish.set(was);
    }

    bool open = true;
};

TEST_F(MiniSettingsGallery, ColumnSwatchesAndPickersLookAsDrawn) {
    const gl::Image image = h.render([this] { draw(); }, 1, 1.0);
    // The column's ground and the picker's panel.
    EXPECT_TRUE(testkit::near(testkit::colourAt(image, 10, 890), testkit::bytesOf(Theme::dusk().bg)));
    EXPECT_TRUE(testkit::near(testkit::colourAt(image, static_cast<int>(kRight) + 6, 225),
                              testkit::bytesOf(kStudioPanel)));
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(image, std::string(path) + ".mini-settings.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
