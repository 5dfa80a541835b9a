// The export settings key's line, which rows apply to which kind and why not, and the dimmed rows taking
// no clicks.
#include <gtest/gtest.h>

#include "export_sheet/export_settings.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/tab_path.h"
#include "kit/unavailable.h"
#include "kit_harness.h"
#include "sheet_fixture.h"

namespace tessaron {
namespace {

TEST(ExportSettings, SummaryLine) {
    const struct {
        VideoKind kind;
        VideoQuality quality;
        std::int64_t fps;
        bool sound;
        const char* line;
    } cases[] = {
        {VideoKind::mp4, VideoQuality::hd, 60, true, "MP4 \u00b7 1080p \u00b7 60 fps \u00b7 With music"},
        {VideoKind::gif, VideoQuality::uhd, 60, true, "GIF \u00b7 480 px \u00b7 20 fps"},
        {VideoKind::gif, VideoQuality::hd, 30, false, "GIF \u00b7 480 px \u00b7 20 fps"},
        {VideoKind::still, VideoQuality::hd, 60, true, "Still \u00b7 1080p"},
        {VideoKind::still, VideoQuality::uhd, 30, false, "Still \u00b7 4K"},
        {VideoKind::frames, VideoQuality::uhd, 30, false, "Frames \u00b7 4K \u00b7 30 fps \u00b7 Silent"},
        {VideoKind::hevc, VideoQuality::hd, 30, false, "HEVC \u00b7 1080p \u00b7 30 fps \u00b7 Silent"},
        {VideoKind::proRes, VideoQuality::uhd, 60, true, "ProRes \u00b7 4K \u00b7 60 fps \u00b7 With music"},
    };
    for (const auto& c : cases) EXPECT_EQ(exportSummary(c.kind, c.quality, c.fps, c.sound), c.line) << c.line;
}

TEST(ExportSettings, RowsThatDoNotApplySayWhy) {
    using S = ExportSetting;
    const struct {
        VideoKind kind;
        S row;
        std::optional<std::string> help;
    } cases[] = {
        {VideoKind::gif, S::file, std::nullopt},
        {VideoKind::gif, S::size, "A GIF is 480 px on its longest side"},
        {VideoKind::gif, S::rate, "A GIF runs at 20 fps"},
        {VideoKind::gif, S::sound, "GIFs are silent"},
        {VideoKind::still, S::size, std::nullopt},
        {VideoKind::still, S::rate, "A still is one frame"},
        {VideoKind::still, S::sound, "A still is silent"},
        {VideoKind::frames, S::size, std::nullopt},
        {VideoKind::frames, S::rate, std::nullopt},
        {VideoKind::frames, S::sound, std::nullopt},
        {VideoKind::mp4, S::sound, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settingUnavailable(c.row, c.kind), c.help)
            << static_cast<int>(c.kind) << static_cast<int>(c.row);
    // The Sound row shows "Silent" for a silent kind, and the stored choice again for one with sound.
    EXPECT_FALSE(soundShown(VideoKind::gif, true));
    EXPECT_TRUE(soundShown(VideoKind::mp4, true));
    // The modifier's help exists only while unavailable.
    EXPECT_EQ(Unavailable::helpText(false, "A still is one frame"), "");
    EXPECT_EQ(Unavailable::helpText(true, "A still is one frame"), "A still is one frame");
}

class ExportSettingsView : public testkit::SheetFixture {};

// Choices are kept while a kind that ignores them is picked: rate 60 survives a still, sound a GIF.
TEST_F(ExportSettingsView, ChoicesSurviveKindsThatIgnoreThem) {
    model->setVideoFPS(60);
    model->setExportSound(true);
    model->setExportKind(VideoKind::still);
    model->setExportKind(VideoKind::gif);
    model->setExportKind(VideoKind::mp4);
    EXPECT_EQ(exportSummary(model->exportKind.get(), model->videoQuality.get(), model->videoFPS.get(),
                            model->exportSound.get()),
              "MP4 \u00b7 1080p \u00b7 60 fps \u00b7 With music");
}

// The dimmed Size and Rate rows keep the stored choice marked (in full ink): 4K and 60 under a GIF,
// 60 under a still, as under an MP4.
TEST_F(ExportSettingsView, DimmedRowsKeepTheStoredChoiceMarked) {
    model->setVideoQuality(VideoQuality::uhd);
    model->setVideoFPS(60);
    for (const VideoKind kind : {VideoKind::gif, VideoKind::still, VideoKind::mp4}) {
        model->setExportKind(kind);
        std::vector<Painter::Mark> marks;
        h.kit().setRecording(&marks);
        h.frame([&] {
            ImGui::SetCursorScreenPos({0, 0});
            ExportSettingsMenu{*model}.show();
        });
        h.kit().setRecording(nullptr);
        const auto inInk = [&](const std::string& text) {
            for (const Painter::Mark& m : marks)
                if (m.kind == Painter::Mark::Kind::text && m.text == text)
                    return m.colour == h.kit().theme().ink;
            ADD_FAILURE() << text << " not drawn";
            return false;
        };
        EXPECT_TRUE(inInk("4K")) << static_cast<int>(kind);
        EXPECT_FALSE(inInk("1080p")) << static_cast<int>(kind);
        EXPECT_TRUE(inInk("60")) << static_cast<int>(kind);
        EXPECT_FALSE(inInk("30")) << static_cast<int>(kind);
    }
}

// A control inside an unavailable block takes no click and fades to 0.35 on its spring; available, it
// takes the click at full opacity.
TEST_F(ExportSettingsView, UnavailableControlsTakeNoClicks) {
    int clicks = 0;
    bool off = true;
    auto draw = [&] {
        ImGui::SetCursorScreenPos({20, 20});
        unavailable("block", off, "A still is one frame", [&] {
            if (ImGui::Button("press", {80, 30})) ++clicks;
        });
    };
    h.frame(draw);
    h.pointer({60, 35}, true);
    h.frame(draw);
    h.pointer({60, 35}, false);
    h.frame(draw);
    EXPECT_EQ(clicks, 0);
    off = false;
    h.pointer({60, 35}, true);
    h.frame(draw);
    h.pointer({60, 35}, false);
    h.frame(draw);
    EXPECT_EQ(clicks, 1);
    // Its opacity follows the flag on the 0.22 s spring: under way after one frame, there after a second.
    double mid = 0, settled = 0;
    off = true;
    h.frame([&] {
        draw();
        mid = Unavailable::shownOpacity("block");
    });
    for (int i = 0; i < 60; ++i) h.frame(draw);
    h.frame([&] {
        draw();
        settled = Unavailable::shownOpacity("block");
    });
    EXPECT_GT(mid, 0.35);
    EXPECT_LT(mid, 1.0);
    EXPECT_NEAR(settled, 0.35, 1e-3);
}

// The menu itself: a click on the Rate row's "60" tab takes with a movie kind and does nothing with a
// GIF; the key opens the menu and its face is down only while it is open.
TEST_F(ExportSettingsView, DimmedRowsOfTheMenuTakeNoClick) {
    auto frame = [&] {
        h.frame([&] {
            ImGui::SetCursorScreenPos({0, 0});
            ExportSettingsMenu{*model}.show();
        });
    };
    // The "60" tab: after the label block, "30", a slash and their spacing.
    const FontFace face = Font::ui13();
    const float x = 14 + ExportRow::kLabel + 12 + face.measure("30").x + 2 * TabRow::kSpacing +
                    face.measure("/").x + face.measure("60").x / 2;
    const float y = 8 + 2 * (ExportRow::kHeight + 2) + ExportRow::kHeight / 2;
    auto clickSixty = [&] {
        h.pointer({x, y}, true);
        frame();
        h.pointer({x, y}, false);
        frame();
        h.pointer({460, 300});
        frame();
    };
    model->setVideoFPS(30);
    model->setExportKind(VideoKind::gif);
    frame();
    clickSixty();
    EXPECT_EQ(model->videoFPS.get(), 30);
    model->setExportKind(VideoKind::mp4);
    for (int i = 0; i < 30; ++i) frame();
    clickSixty();
    EXPECT_EQ(model->videoFPS.get(), 60);

    // The tab rows' underlines: under "1080p" and "60" for an MP4, and still for a GIF.
    const auto underlined = [&](const char* row, const char* tabs) {
        std::optional<TabRow::Underline> line;
        h.frame([&] {
            ImGui::SetCursorScreenPos({0, 0});
            ExportSettingsMenu{*model}.show();
            ImGui::PushID(row);
            ImGui::PushID("available");
            line = TabRow::underline(tabs);
            ImGui::PopID();
            ImGui::PopID();
        });
        return line.has_value();
    };
    EXPECT_TRUE(underlined("Size", "sizes"));
    EXPECT_TRUE(underlined("Rate", "rates"));
    model->setExportKind(VideoKind::gif);
    for (int i = 0; i < 30; ++i) frame();
    // Dimmed for a GIF, the rows still mark the stored choice.
    EXPECT_TRUE(underlined("Size", "sizes"));
    EXPECT_TRUE(underlined("Rate", "rates"));
    EXPECT_EQ(model->videoFPS.get(), 60);  // kept for the next movie
}

TEST_F(ExportSettingsView, TheKeyOpensItsMenu) {
    bool open = false;
    auto frame = [&] {
        h.frame([&] {
            ImGui::SetCursorScreenPos({20, 20});
            ExportSettingsKey{*model}.show("settings");
            open = DropdownButton::isOpen("settings");
        });
    };
    frame();
    EXPECT_FALSE(open);
    h.pointer({40, 30}, true);
    frame();
    h.pointer({40, 30}, false);
    frame();
    frame();
    EXPECT_TRUE(open);
    h.pointer({40, 30}, true);
    frame();
    h.pointer({40, 30}, false);
    frame();
    EXPECT_FALSE(open);
}

}  // namespace
}  // namespace tessaron
