// The export job's observed fields tell their observers only of real changes.
#include "export/export_job.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(ExportJob, SettingTheHeldValueTellsNobody) {
    ExportJob job({{VideoFormat::reel, 1080, 1920}}, 30, 12.5);
    int done = 0, preview = 0;
    job.done.observe([&] { ++done; });
    job.preview.observe([&] { ++preview; });

    job.done.set(0.0);
    EXPECT_EQ(done, 0);
    job.done.set(1.0 / 30);
    job.done.set(1.0 / 30);
    EXPECT_EQ(done, 1);

    // Previews are the same only when they are the same picture, not an equal one.
    auto picture =
        std::make_shared<const ExportJob::Preview>(ExportJob::Preview{2, 1, std::vector<std::uint8_t>(8)});
    job.preview.set(picture);
    job.preview.set(picture);
    EXPECT_EQ(preview, 1);
    job.preview.set(std::make_shared<const ExportJob::Preview>(*picture));
    EXPECT_EQ(preview, 2);
    EXPECT_EQ(job.speed.get(), 0.0);
}

}  // namespace
}  // namespace tessaron
