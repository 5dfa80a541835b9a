/*
 * Pins how a video's rate follows the tempo and what the automatic picture change is called.
 * factor gives the rate for a pace, and barLength's results are that rate while playing times the
 * bar, so the two tests have to move together when the rate changes.
 */
#include "model/clip_settings.h"

#include <gtest/gtest.h>

#include "platform/core/json.h"

namespace tessaron {

TEST(VideoPace, FactorFollowsTheTempoWithinItsLimits) {
    struct Case {
        VideoPace pace;
        std::optional<double> tempo;
        bool playing;
        float rate;
    };
    // The tempo over 120 is held to 0.5–2 before the pace halves or doubles it: 300 gives 2.5,
    // held to 2, then 4.0 for double_. A missing, zero or negative tempo gives 0, and so does
    // standing still, except on the own pace.
    const Case cases[] = {
        {VideoPace::beat, 60, true, 0.5f},          {VideoPace::beat, 120, true, 1.0f},
        {VideoPace::beat, 300, true, 2.0f},         {VideoPace::beat, 30, true, 0.5f},
        {VideoPace::double_, 180, true, 3.0f},      {VideoPace::double_, 300, true, 4.0f},
        {VideoPace::half, 120, true, 0.5f},         {VideoPace::half, 60, true, 0.25f},
        {VideoPace::beat, 120, false, 0.0f},        {VideoPace::own, 120, false, 1.0f},
        {VideoPace::own, std::nullopt, true, 1.0f}, {VideoPace::beat, std::nullopt, true, 0.0f},
        {VideoPace::double_, 0, true, 0.0f},        {VideoPace::half, -10, true, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(factor(c.pace, c.tempo, c.playing), c.rate)
            << static_cast<int>(c.pace) << " at " << c.tempo.value_or(-1) << " playing " << c.playing;
}

TEST(VideoPace, BarLengthIsTheRateWhilePlayingTimesTheBar) {
    EXPECT_DOUBLE_EQ(*barLength(VideoPace::own, 2, 120.0), 2);
    EXPECT_DOUBLE_EQ(*barLength(VideoPace::half, 2, 120.0), 1);
    EXPECT_DOUBLE_EQ(*barLength(VideoPace::beat, 2, 120.0), 2);
    EXPECT_DOUBLE_EQ(*barLength(VideoPace::double_, 2, 120.0), 4);
    // Without a tempo only the own pace knows how much video a bar spans.
    EXPECT_DOUBLE_EQ(*barLength(VideoPace::own, 2, std::nullopt), 2);
    // A rate of 0 has to come back as no length, not as a length of 0.
    for (VideoPace p : {VideoPace::half, VideoPace::beat, VideoPace::double_}) {
        EXPECT_FALSE(barLength(p, 2, std::nullopt));
        EXPECT_FALSE(barLength(p, 2, 0.0));
    }
}

TEST(PictureAuto, LabelsAndStoredNames) {
    EXPECT_FALSE(label(PictureAuto::off));
    EXPECT_EQ(label(PictureAuto::bar1), "every bar");
    EXPECT_EQ(label(PictureAuto::bar8), "8 bars");
    EXPECT_EQ(label(PictureAuto::hits), "on hits");
    PictureAuto a{};
    // Reading takes the stored name, which is separate from the label: bar1 is labelled "every
    // bar".
    EXPECT_TRUE(readJson(Json("bar4"), a));
    EXPECT_EQ(a, PictureAuto::bar4);
    EXPECT_EQ(jsonValue(PictureAuto::hits), Json("hits"));
}

}  // namespace tessaron
