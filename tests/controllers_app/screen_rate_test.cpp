// How often device and controller screens redraw, by what the model is doing.
#include <gtest/gtest.h>

#include "controllers_app/live_fixture.h"

namespace tessaron {
namespace {

class ScreenRateTest : public LiveTest {};

// Playing or listening is enough for 15, in Live mode or out of it, while a notice, message or
// pad-set notice raises the rate from 2 to 15 in Live mode alone.
TEST_F(ScreenRateTest, FastWhileSomethingMovesOnTheScreens) {
    // Rows fill these fields by position, and six bools in a row would still compile if swapped,
    // so keep the order.
    struct Case {
        const char* name;
        bool playing, listening, live;
        bool notice, message, padSet;
        double rate;
    };
    // The last row turns on all three notices at once and still expects 2, because live is false.
    const Case cases[] = {
        {"a playing song outside Live mode", true, false, false, false, false, false, 15},
        {"a playing song in Live mode", true, false, true, false, false, false, 15},
        {"listened music outside Live mode", false, true, false, false, false, false, 15},
        {"Live mode with nothing on", false, false, true, false, false, false, 2},
        {"a message in Live mode", false, false, true, false, true, false, 15},
        {"a notice in Live mode", false, false, true, true, false, false, 15},
        {"a pad-set notice in Live mode", false, false, true, false, false, true, 15},
        {"a notice outside Live mode", false, false, false, true, true, true, 2},
    };
    AppModel& m = begin();
    // One model serves all rows, so each pass sets all six inputs, clearing with nullopt what the
    // row before left on.
    for (const Case& c : cases) {
        fake->playing = c.playing;
        m.listening.set(c.listening);
        m.liveMode.set(c.live);
        m.notice.set(c.notice ? std::optional<std::string>("Scene 2 saved") : std::nullopt);
        m.message.set(c.message ? std::optional<std::string>("No pad sets yet") : std::nullopt);
        m.padSetShown.set(c.padSet ? std::optional<PadSetShown>(PadSetShown{"Drums", 1, 3, 0})
                                   : std::nullopt);
        EXPECT_EQ(m.screenFrameRate(), c.rate) << c.name;
    }
}

}  // namespace
}  // namespace tessaron
