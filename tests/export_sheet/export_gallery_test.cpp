// The export sheet's gallery: the progress pictures (glass tape, dot tape, lanes, veils, record light)
// and the export chip's states (running, ready, waiting) under each theme, at a fixed clock, checked by
// their measures. With TESSARON_KIT_GALLERY naming a file, the picture is also written there (PPM).
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_model.h"
#include "export/export_job.h"
#include "export_sheet/dot_tape.h"
#include "export_sheet/export_chip.h"
#include "export_sheet/export_progress_lane.h"
#include "export_sheet/glass_tape.h"
#include "export_sheet/record_light.h"
#include "export_sheet/resolving.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "sheet_fixture.h"

namespace tessaron {
namespace {

constexpr float kColumn = 360;  // points per theme
constexpr float kChips = 220;   // where the chips' rows begin
constexpr float kChipRow = 64;
constexpr float kHeight = kChips + 3 * kChipRow;

class ExportGallery : public testkit::SheetFixture {
protected:
    ExportGallery() : SheetFixture({kColumn * 5, kHeight}) {}

    // The model in one of the chip's states: 0 running (with one waiting), 1 ready, 2 only waiting.
    void state(int which) {
        ExportRequest r;
        r.title = "Tides";
        r.outputs = {{VideoFormat::stage, {}, 0, 10}, {VideoFormat::reel, {}, 0, 10}};
        model->exportRunning.set(which == 0 ? std::optional(r) : std::nullopt);
        if (which == 0) {
            auto job = std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, 30, 10);
            job->done.set(6.3);
            model->exportJob.set(job);
        } else {
            model->exportJob.set(nullptr);
        }
        ExportBatch batch;
        batch.videos.resize(3);
        model->exportsReady.set(which == 1 ? std::vector<ExportBatch>{batch} : std::vector<ExportBatch>{});
        model->exportQueue.set(which == 1 ? std::vector<ExportRequest>{} : std::vector<ExportRequest>{r});
    }

    void column(const Theme& theme, float left) {
        Painter painter = Painter::window();
        painter.rect({left, 0}, {left + kColumn, kHeight}, theme.bg);
        ThemeScope scope(theme);
        // Row 1: the glass tape running, the bare dot tape at rest, the record light.
        ImGui::SetCursorScreenPos({left + 8, 8});
        GlassTape{.progress = 0.3, .step = 5, .running = true}.show({96, 52});
        DotTape{.progress = 0.7, .step = 0, .running = false}.draw(painter, {left + 116, 8}, {left + 212, 60},
                                                                   theme);
        RecordLight{}.draw(painter, {left + 224, 30}, theme);
        // Row 2: lanes complete, at 0 blinking, half filled.
        const float lanes = 72;
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> p = i == 0 ? std::nullopt : std::optional(i == 1 ? 0.0 : 0.5);
            ExportProgressLane{.progress = p, .blink = true}.draw(painter, {left + 8, lanes + 10.0f * i},
                                                                  theme);
        }
        // Row 3: the veil over a picture, a third and nine tenths of the way.
        for (int i = 0; i < 2; ++i) {
            const ImVec2 min{left + 8 + 130.0f * i, 112}, max{left + 128 + 130.0f * i, 208};
            painter.rect(min, max, theme.palette.empty() ? theme.accent : theme.palette[2]);
            Resolving{.progress = i == 0 ? 0.3 : 0.9}.draw(painter, min, max, theme);
        }
        // The chips.
        for (int i = 0; i < 3; ++i) {
            state(i);
            ImGui::PushID(i);
            ImGui::SetCursorScreenPos({left + 8, kChips + kChipRow * static_cast<float>(i)});
            ExportChip{*model}.show("chip");
            ImGui::PopID();
        }
    }

    gl::Image drawGallery() {
        const auto draw = [this] {
            testkit::eachThemeColumn(kColumn, [this](const Theme& t, float l) { column(t, l); });
        };
        h.frame(draw);
        return h.render(draw, 1, 1.0);
    }
};

TEST_F(ExportGallery, EveryThemesColumnDrawsThePicturesAndChips) {
    const gl::Image first = drawGallery();
    ASSERT_EQ(first.width, static_cast<int>(kColumn * 5));
    for (std::size_t i = 0; i < Theme::all().size(); ++i) {
        const Theme& theme = *Theme::all()[i];
        SCOPED_TRACE(theme.id);
        const int left = static_cast<int>(kColumn * i);
        EXPECT_EQ(testkit::colourAt(first, left + kColumn - 3, kHeight - 3), testkit::bytesOf(theme.bg));
        // The bare tape at rest: 2 × 36 reel dots in ink and no head light.
        const auto reels = testkit::dots(first, theme.bg, theme.ink, {left + 116, 8, left + 212, 44});
        EXPECT_GE(reels.size(), 40u);
        // The veil: open at the top of the first, veiled in the stage colour at its bottom.
        const RGB picture = theme.palette.empty() ? theme.accent : theme.palette[2];
        EXPECT_TRUE(testkit::near(testkit::colourAt(first, left + 12, 113), testkit::bytesOf(picture), 3));
        EXPECT_TRUE(testkit::near(testkit::colourAt(first, left + 9, 205),
                                  testkit::bytesOf(picture.movedTowards(theme.stage, 0.94)), 3));
        // Each chip draws its lines beside its well.
        for (int c = 0; c < 3; ++c) {
            const int top = static_cast<int>(kChips + kChipRow * c);
            const auto box = testkit::inkBounds(
                first, theme.bg, 24, {left + 170, top, left + static_cast<int>(kColumn), top + 54});
            EXPECT_GT(box[2] - box[0], 40) << c;
        }
    }
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(first, path));
    }
}

}  // namespace
}  // namespace tessaron
