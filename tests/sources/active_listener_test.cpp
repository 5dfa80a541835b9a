// The active listener port on the real listening manager (with fake capture and players): the tempo
// controls reach its analyser and come back through what it publishes.
#include <gtest/gtest.h>

#include "audio/sound_listener_fakes.h"
#include "sources/song_ports.h"

namespace tessaron {
namespace {

using listentest::ListenerFixture;

TEST_F(ListenerFixture, TheActiveListenerFixesAndReleasesTheAnalysersTempo) {
    make();
    ASSERT_FALSE(listener->start());
    std::shared_ptr<ActiveListener> active = ActiveListener::wrap(std::move(listener));
    ASSERT_TRUE(active->beatGrid());
    EXPECT_FALSE(active->bpm());
    EXPECT_TRUE(active->reading(now, 0.016));

    active->fixTempo(std::nullopt, 100);
    active->publishTempo();
    EXPECT_EQ(active->bpm(), 100.0);
    EXPECT_TRUE(active->tempoFixed());
    EXPECT_EQ(active->beatGrid()->fixedBPM, 100.0);

    active->releaseFixedTempo();
    active->publishTempo();
    EXPECT_FALSE(active->tempoFixed());
    EXPECT_FALSE(active->beatGrid()->fixedBPM);
    EXPECT_FALSE(active->bpm());
}

}  // namespace
}  // namespace tessaron
