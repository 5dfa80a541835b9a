// The listening manager's track and transport side on fake players: which announcement or answer takes
// the announced place, the position through pauses, new songs and a fixed tempo, the heard track and
// the player for commands, progress, and refusals.
#include <gtest/gtest.h>

#include "audio/sound_listener_fakes.h"

namespace tessaron {
namespace {

using namespace listentest;
using Picture = MusicRemote::Picture;

// The artist is the same for all songs made here, so tracks differ by title, application, play
// state and duration only. Passing std::nullopt as the duration stands for a player that does not
// report one.
LiveTrack song(const std::string& title, const std::string& app, bool playing,
               std::optional<double> duration = 200.0) {
    return LiveTrack{title, std::string("Artist"), app, playing, duration};
}

// Drives the manager from both sides: trackNoticed() for what a player announces by itself, and
// answer() for the reply to a question the fake remote has recorded, by its place in the order of
// asking.
class TrackFixture : public ListenerFixture {
protected:
    SoundListener& started() {
        SoundListener& l = make();
        EXPECT_FALSE(l.start());
        return l;
    }
    void answer(size_t question, std::optional<LiveTrack> track,
                std::optional<double> position = std::nullopt, bool artwork = false) {
        MusicRemote::Answer a;
        a.track = std::move(track);
        a.position = position;
        if (artwork) a.artwork = Picture{1, 1, {1, 2, 3, 4}};
        // ASSERT returns from this helper only, not from the test, but it keeps an absent question
        // from being indexed past the end of the vector.
        ASSERT_LT(question, remote->questions.size());
        remote->questions[question].second(a);
    }
};

TEST_F(TrackFixture, AStoppedPlayerClearsOnlyItsOwnTrack) {
    SoundListener& l = started();
    l.trackNoticed(song("One", "Music", true), "Music", 30.0);
    // Music is listed as running only now. The song still has no artwork, so noticing it again
    // leaves a question for answer(0) to complete with a picture.
    remote->runningApps = {MusicApp::music};
    l.trackNoticed(song("One", "Music", true), "Music", 31.0);
    answer(0, song("One", "Music", true), std::nullopt, true);
    ASSERT_TRUE(l.artwork());

    // A notice without a track still names its player. Spotify's changes nothing while Music holds
    // the announced place; Music's own takes track, artwork and position away together.
    l.trackNoticed(std::nullopt, "Spotify", std::nullopt);
    EXPECT_TRUE(l.announced());
    EXPECT_TRUE(l.position());
    l.trackNoticed(std::nullopt, "Music", std::nullopt);
    EXPECT_FALSE(l.announced());
    EXPECT_FALSE(l.artwork());
    EXPECT_FALSE(l.position());
}

TEST_F(TrackFixture, APausedPlayerDoesNotDisplaceAPlayingOne) {
    SoundListener& l = started();
    l.trackNoticed(song("One", "Music", true), "Music", 0.0);
    // A paused track from another player is passed over, yet the same track takes the place once
    // it is noticed playing: a notice of playing wins even over a playing announced track.
    l.trackNoticed(song("Two", "Spotify", false), "Spotify", 5.0);
    EXPECT_EQ(l.announced()->title, "One");
    l.trackNoticed(song("Two", "Spotify", true), "Spotify", 5.0);
    EXPECT_EQ(l.announced()->title, "Two");

    // By answer, a playing track does not replace a playing announced one either.
    remote->runningApps = {MusicApp::music, MusicApp::spotify};
    l.refreshTrack(MusicApp::music);
    answer(0, song("One", "Music", true), 12.0);
    EXPECT_EQ(l.announced()->title, "Two");
    // A paused announced track gives way to a playing answer.
    l.trackNoticed(song("Two", "Spotify", false), "Spotify", std::nullopt);
    l.refreshTrack(MusicApp::music);
    answer(remote->questions.size() - 1, song("One", "Music", true), 12.0);
    EXPECT_EQ(l.announced()->title, "One");
    EXPECT_EQ(l.position(), (SoundListener::Position{12.0, now}));
}

TEST_F(TrackFixture, APauseFreezesThePositionAndResumeContinuesFromIt) {
    SoundListener& l = started();
    l.trackNoticed(song("One", "Music", true), "Music", 30.0);
    EXPECT_EQ(l.position(), (SoundListener::Position{30, 100}));
    // Ten seconds of playing from 30 at clock 100 give 40 at clock 110. The notice brings no
    // position, so it has to be worked out from the clock.
    now = 110;
    l.trackNoticed(song("One", "Music", false, std::nullopt), "Music", std::nullopt);
    EXPECT_EQ(l.position(), (SoundListener::Position{40, 110}));
    EXPECT_EQ(l.announced()->duration, 200.0);  // kept from the announced track
    // The 90 s of pause must not count: resuming without a reported position keeps 40 and only
    // moves the clock time to 200. Counting on from the old pair would give 130.
    now = 200;
    l.trackNoticed(song("One", "Music", true), "Music", std::nullopt);
    EXPECT_EQ(l.position(), (SoundListener::Position{40, 200}));
    EXPECT_TRUE(l.announced()->playing);
}

TEST_F(TrackFixture, ANewSongStartsAtZeroAsksAgainAndDropsAFixedTempoOnlyAfterAKnownSong) {
    SoundListener& l = started();
    remote->runningApps = {MusicApp::music};
    l.analyzer()->fixTempo(std::nullopt, 128);
    l.publishTempo(*l.analyzer());
    ASSERT_TRUE(l.tempoFixed());

    l.trackNoticed(song("One", "Music", true), "Music", std::nullopt);  // the first song: tempo stays
    EXPECT_EQ(l.position(), (SoundListener::Position{0, 100}));
    EXPECT_EQ(remote->asked(MusicApp::music), 1);
    EXPECT_TRUE(l.tempoFixed());
    answer(0, song("One", "Music", true), std::nullopt, true);
    ASSERT_TRUE(l.artwork());

    now = 150;
    // Here a known song gives way to another. What belonged to One goes: its picture, its running
    // position and the fixed tempo. Two has no picture yet, so the player is asked a second time.
    l.trackNoticed(song("Two", "Music", true), "Music", std::nullopt);
    EXPECT_EQ(l.position(), (SoundListener::Position{0, 150}));
    EXPECT_FALSE(l.artwork());
    EXPECT_EQ(remote->asked(MusicApp::music), 2);
    EXPECT_FALSE(l.tempoFixed());
    EXPECT_FALSE(l.analyzer()->fixedBPM());
    EXPECT_FALSE(l.bpm());  // nothing heard yet
}

TEST_F(TrackFixture, TheSameSongWithArtworkAsksNothing) {
    SoundListener& l = started();
    remote->runningApps = {MusicApp::spotify};
    l.trackNoticed(song("One", "Spotify", true), "Spotify", 1.0);
    answer(0, song("One", "Spotify", true), 1.0, true);
    l.trackNoticed(song("One", "Spotify", false), "Spotify", 2.0);
    EXPECT_EQ(remote->asked(MusicApp::spotify), 1);
    l.trackNoticed(song("One", "mpv", true), "mpv", 2.0);  // a player that is neither: never asked
    EXPECT_EQ(remote->questions.size(), 1u);
}

TEST_F(TrackFixture, TheHeardTrackFollowsAppsAndOnly) {
    SoundListener& l = started();
    // announced() holds the accepted track, while track() shows it only if its player passes both
    // filters: the application chosen by setOnly() and the applications found playing.
    l.trackNoticed(song("One", "Music", true), "Music", 0.0);
    EXPECT_TRUE(l.track());
    l.setOnly("Spotify");
    EXPECT_FALSE(l.track());
    l.setOnly(std::nullopt);
    sound->apps = {"Spotify"};
    frames(now + 0.1);  // the look at the playing applications
    EXPECT_FALSE(l.track());
    sound->apps = {"Spotify", "Music"};
    frames(now + 2.1);
    EXPECT_TRUE(l.track());
}

TEST_F(TrackFixture, ThePlayerForCommands) {
    SoundListener& l = started();
    remote->runningApps = {MusicApp::music, MusicApp::spotify};
    EXPECT_FALSE(l.remoteApp());  // nothing announced, nothing heard, both run
    remote->runningApps = {MusicApp::spotify};
    EXPECT_EQ(l.remoteApp(), MusicApp::spotify);
    sound->apps = {"mpv", "Music"};
    frames(now + 0.1);
    EXPECT_EQ(l.remoteApp(), MusicApp::music);  // heard, even though it does not run
    l.trackNoticed(song("One", "Spotify", true), "Spotify", 0.0);
    sound->apps = {"mpv", "Music", "Spotify"};
    frames(now + 2.1);
    EXPECT_EQ(l.remoteApp(), MusicApp::spotify);

    // A listener on the microphone has no player to command, even with Spotify alone running,
    // which was enough for the first listener above.
    SoundListener& input = make(mic());
    ASSERT_FALSE(input.start());
    remote->runningApps = {MusicApp::spotify};
    EXPECT_FALSE(input.remoteApp());
}

TEST_F(TrackFixture, ProgressIsClampedToTheTrack) {
    SoundListener& l = started();
    EXPECT_FALSE(l.trackProgress(now));
    l.trackNoticed(song("One", "Music", false), "Music", 250.0);
    EXPECT_EQ(l.trackProgress(now + 5), std::make_pair(200.0, 200.0));
    // The position is not clamped on arrival, only the result is: after 1 s it is -2, shown as 0,
    // and after 13 s it is 10. Clamping -3 to 0 at once would have given 13.
    l.trackNoticed(song("One", "Music", true), "Music", -3.0);
    EXPECT_EQ(l.trackProgress(now + 1), std::make_pair(0.0, 200.0));
    EXPECT_EQ(l.trackProgress(now + 13), std::make_pair(10.0, 200.0));
    l.trackNoticed(song("Two", "Music", true, std::nullopt), "Music", 3.0);
    EXPECT_FALSE(l.trackProgress(now));  // no duration
    l.trackNoticed(song("Two", "mpv", true), "mpv", 3.0);
    EXPECT_FALSE(l.trackProgress(now));  // no MusicApp
}

TEST_F(TrackFixture, PlayPauseShowsAtOnceAndTheTimeRunsOnlyWhilePlaying) {
    SoundListener& l = started();
    l.trackNoticed(song("One", "Music", true), "Music", 10.0);
    now = 104;
    // No completion has been called at this point: the state flips on sending. The position is
    // settled at 10 + 4 = 14, and the second playPause at 150 goes on from 14 rather than 60.
    l.send(MusicRemote::Command::playPause, MusicApp::music);
    EXPECT_FALSE(l.announced()->playing);
    EXPECT_EQ(l.position(), (SoundListener::Position{14, 104}));
    now = 150;
    l.send(MusicRemote::Command::playPause, MusicApp::music);
    EXPECT_TRUE(l.announced()->playing);
    EXPECT_EQ(l.position(), (SoundListener::Position{14, 150}));
    l.send(MusicRemote::Command::next, MusicApp::music);
    EXPECT_TRUE(l.announced()->playing);
    EXPECT_EQ(remote->sent.size(), 3u);
    remote->sent[2].second(MusicRemote::Failure::other);
    EXPECT_TRUE(l.refused().empty());
}

TEST_F(TrackFixture, APositionAnswerKeepsTheClockAndFillsTheDuration) {
    SoundListener& l = started();
    remote->runningApps = {MusicApp::music};
    l.trackNoticed(song("One", "Music", true, std::nullopt), "Music", 1.0);
    play(now + 0.05);  // the first frame asks; then at most every 4 s
    ASSERT_EQ(remote->positionQuestions.size(), 1u);
    remote->positionQuestions[0].second(42.0, 180.0);
    EXPECT_EQ(l.position(), (SoundListener::Position{42, now}));
    EXPECT_EQ(l.announced()->duration, 180.0);
    play(now + 3.9);
    EXPECT_EQ(remote->positionQuestions.size(), 1u);
    play(now + 0.2);
    EXPECT_EQ(remote->positionQuestions.size(), 2u);
}

TEST_F(TrackFixture, ARefusalIsToldOnceAndEndsAskingAndPolling) {
    SoundListener& l = started();
    remote->runningApps = {MusicApp::music};
    l.trackNoticed(song("One", "Music", true), "Music", 0.0);
    ASSERT_EQ(remote->asked(MusicApp::music), 1);
    remote->questions[0].second(MusicRemote::Failure::notAllowed);
    EXPECT_EQ(refusals, (std::vector<MusicApp>{MusicApp::music}));
    EXPECT_EQ(l.refused(), (std::set<MusicApp>{MusicApp::music}));

    // The song has a duration and a known player, so it is the refusal that hides the progress.
    // Without it, the new title would ask again, and 5 s of playing would be long enough for a
    // position question.
    EXPECT_FALSE(l.trackProgress(now));
    l.trackNoticed(song("Two", "Music", true), "Music", 0.0);
    EXPECT_EQ(remote->asked(MusicApp::music), 1);
    play(now + 5);
    EXPECT_TRUE(remote->positionQuestions.empty());
    l.send(MusicRemote::Command::next, MusicApp::music);
    remote->sent.back().second(MusicRemote::Failure::notAllowed);
    EXPECT_EQ(refusals.size(), 1u);
}

TEST_F(TrackFixture, AnswersAfterStopAreDroppedAndStopForgetsTheTrack) {
    SoundListener& l = started();
    remote->runningApps = {MusicApp::spotify};
    l.trackNoticed(song("One", "Spotify", true), "Spotify", 0.0);
    ASSERT_EQ(remote->questions.size(), 1u);
    // The completion is copied so that it can be called after stop(), as with a slow player, first
    // with a track and then with a refusal; neither may have an effect on the stopped listener.
    auto late = remote->questions[0].second;
    l.stop();
    EXPECT_FALSE(l.announced());
    EXPECT_FALSE(l.position());
    MusicRemote::Answer a;
    a.track = song("One", "Spotify", true);
    late(a);
    EXPECT_FALSE(l.announced());
    late(MusicRemote::Failure::notAllowed);
    EXPECT_TRUE(refusals.empty());

    // A completion that outlives the listener does nothing.
    listener.reset();
    late(a);
}

TEST_F(TrackFixture, StartAsksTheRunningPlayersSpotifyFirst) {
    // The running players must be set between make() and start(), because start() itself asks
    // them. Music is written first here, so the order of the questions does not follow this list.
    SoundListener& l = make();
    remote->runningApps = {MusicApp::music, MusicApp::spotify};
    ASSERT_FALSE(l.start());
    ASSERT_EQ(remote->questions.size(), 2u);
    EXPECT_EQ(remote->questions[0].first, MusicApp::spotify);
    EXPECT_EQ(remote->questions[1].first, MusicApp::music);
}

}  // namespace
}  // namespace tessaron
