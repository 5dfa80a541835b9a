// Listening on the central model: starting, switching and stopping, the microphone question, the input
// scan, and what the views read of it. The listening manager runs on the fake sound server and players
// of the listener's own tests; one test starts it on the test sound server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_listener_fakes.h"
#include "platform/core/json.h"
#include "platform/store/settings_keys.h"
#include "song_fakes.h"

namespace tessaron {
namespace {

using listentest::FakeRemote;
using listentest::FakeSound;
using Status = MicrophonePermission::Status;

// A permission whose state the test sets; a request waits until the test answers it.
class FakeMicrophone final : public MicrophonePermission {
public:
    Status status() const override { return state; }
    // Keeps the callbacks in the order of asking. Calling one does not change state, so a test
    // that grants permission sets both.
    void request(std::function<void(bool)> answer) override { asked.push_back(std::move(answer)); }

    Status state = Status::granted;
    std::vector<std::function<void(bool)>> asked;
};

class ListeningTest : public SongModelTest {
protected:
    AppServices listeningServices() {
        AppServices s = songServices();
        s.microphone = &microphone;
        s.setRecordingTap = [this](AppModel&) { ++tapsSet; };
        // The factory reads the failure flags, speakers and apps when it is called, not when the
        // services are built, so a test can change them between two starts.
        s.makeSoundListener = [this](const std::optional<InputChoice>& input) {
            auto sound = std::make_unique<FakeSound>();
            auto remote = std::make_unique<FakeRemote>();
            if (tapFails)
                sound->tapFailure = ComputerSoundTap::Failure{ComputerSoundTap::Failure::Kind::start, 0};
            if (inputFails) sound->inputFailure = InputTap::Failure{InputTap::Failure::Kind::device, 0};
            sound->defaultSink = speakers;
            sound->nextTap.outputUID = speakers;
            sound->apps = apps;
            // Non-owning pointers: the manager takes both fakes over, so an entry is valid only
            // while its manager lives.
            sounds.push_back(sound.get());
            remotes.push_back(remote.get());
            // Noted before the manager starts, so failed attempts count too. Tests compare the
            // size of made to see whether a switch built a new listener.
            made.push_back(input);
            auto manager = std::make_unique<SoundListener>(input, std::move(sound), std::move(remote));
            managers.push_back(manager.get());
            return manager;
        };
        return s;
    }
    // A model that has explained listening before.
    AppModel& startExplained() {
        store().set(settings::listenExplained, true);
        return start(listeningServices());
    }
    // The listening manager behind the model's listener (the last one made).
    SoundListener& manager() { return *managers.back(); }
    // An empty result has two meanings: nothing is listening, or what is heard is this computer or
    // an app rather than an input.
    std::optional<InputChoice> heardInput() {
        ActiveListener* listener = activeListener(*model);
        return listener ? listener->input() : std::nullopt;
    }

    FakeMicrophone microphone;
    int tapsSet = 0;
    bool tapFails = false;
    bool inputFails = false;
    std::string speakers = "sinkA";
    std::vector<std::string> apps;
    std::vector<FakeSound*> sounds;
    std::vector<FakeRemote*> remotes;
    std::vector<SoundListener*> managers;
    std::vector<std::optional<InputChoice>> made;
    const InputChoice mic{"usb-mic", {0}, "USB Mic", std::nullopt, true};
    // The label after the name shows up in texts as "Desk · 3–4"; mic has none and reads as plain
    // "USB Mic".
    const InputChoice pair{"desk", {2, 3}, "Desk", std::string("3–4"), false};
};

TEST_F(ListeningTest, TheFirstStartExplainsFirstExceptInTheMiniPlayer) {
    start(listeningServices());
    model->startListening();
    EXPECT_TRUE(model->listenIntro.get());
    EXPECT_FALSE(model->listening.get());
    EXPECT_TRUE(made.empty());

    // The note's Listen stores the key and starts again.
    store().set(settings::listenExplained, true);
    model->startListening();
    EXPECT_TRUE(model->listening.get());
    model->stopListening();

    // Without the key this is a first start again, so only the mini player can explain why
    // listening begins at once. That start must also store the key itself.
    store().remove(settings::listenExplained);
    model->mini.set(true);
    model->startListening();
    EXPECT_TRUE(model->listening.get());
    EXPECT_TRUE(store().get(settings::listenExplained));
}

TEST_F(ListeningTest, StartingTakesOverFromTheSongAndStoppingLeavesItPaused) {
    startExplained();
    model->setListenSensitivity(0.8);
    model->playlist.set({touch("a.mp3")});
    model->loadSong(0, false);
    // Marked as playing by hand, so the check after the start proves that listening paused the
    // song.
    fake->playing = true;
    // The armed scene, the taps and the message are leftovers that the start has to clear.
    model->armedScene.set(2);
    model->taps = {1.0, 1.5};
    model->message.set(std::string("old news"));

    model->startListening();
    EXPECT_TRUE(model->listening.get());
    EXPECT_EQ(heardInput(), std::nullopt);
    EXPECT_FALSE(fake->playing);
    EXPECT_EQ(model->armedScene.get(), std::nullopt);
    EXPECT_TRUE(model->taps.empty());
    EXPECT_EQ(model->message.get(), std::nullopt);
    EXPECT_TRUE(manager().running());
    // The sensitivity was set while no listener existed, so the start has to pass it to the new
    // manager.
    EXPECT_DOUBLE_EQ(manager().sensitivity(), 0.8);
    EXPECT_TRUE(store().get(settings::listenOn));
    // The recording tap is set once when listening starts and once more when it stops, which makes
    // 2 below.
    EXPECT_EQ(tapsSet, 1);

    // A note about an input that is still open has to close together with listening.
    model->inputIntro.set(mic);
    model->stopListening();
    EXPECT_FALSE(model->listening.get());
    EXPECT_EQ(model->listenerBox.get(), nullptr);
    EXPECT_EQ(model->inputIntro.get(), std::nullopt);
    EXPECT_FALSE(fake->playing);
    EXPECT_FALSE(store().get(settings::listenOn));
    EXPECT_EQ(tapsSet, 2);

    restart();
    start(listeningServices());
    // Leaves time for a late resume to show itself before the check that there is none.
    wait(0.1);
    EXPECT_FALSE(model->listening.get());
}

TEST_F(ListeningTest, APreferredInputFallsBackToThisComputersSound) {
    struct Case {
        const char* what;
        Status permission;
        bool inputFails;
        bool tapFails;
        bool listens;
        std::optional<InputChoice> heard;
        std::optional<std::string> message;
    };
    // The rows go down the fallbacks: the input, then this computer, then a message. The preferred
    // input outlives each failure, so a later start can try it again.
    const std::vector<Case> cases = {
        {"allowed and working", Status::granted, false, false, true, mic, std::nullopt},
        {"no permission", Status::denied, false, false, true, std::nullopt, std::nullopt},
        {"the input fails", Status::granted, true, false, true, std::nullopt, std::nullopt},
        {"both fail", Status::granted, true, true, false, std::nullopt,
         std::string("Couldn't listen to this computer. Check the sound settings.")},
    };
    startExplained();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the row before, or this start would meet a listener that already runs. The flags
        // must be set before startListening, since the factory reads them during the start.
        model->stopListening();
        model->preferredInput.set(mic);
        microphone.state = c.permission;
        inputFails = c.inputFails;
        tapFails = c.tapFails;
        model->startListening();
        EXPECT_EQ(model->listening.get(), c.listens);
        EXPECT_EQ(heardInput(), c.heard);
        EXPECT_EQ(model->message.get(), c.message);
        EXPECT_EQ(model->preferredInput.get(), mic);
    }
    // The last row failed on both ways, so no half-started listener may stay in the box.
    EXPECT_EQ(model->listenerBox.get(), nullptr);
}

TEST_F(ListeningTest, SwitchingInputsAsksFirstAndIgnoresWhatNeedsNoChange) {
    startExplained();
    model->switchToInput(mic);  // not listening
    EXPECT_TRUE(made.empty());

    model->startListening();
    // While permission is undetermined, switching only raises the note. The one listener made so
    // far is still the one for this computer.
    microphone.state = Status::notDetermined;
    model->switchToInput(mic);
    EXPECT_EQ(model->inputIntro.get(), mic);
    EXPECT_EQ(made.size(), 1u);

    // The note's Listen asks; the answer moves to the input.
    model->listenToInput(mic);
    ASSERT_EQ(microphone.asked.size(), 1u);
    microphone.state = Status::granted;
    microphone.asked[0](true);
    EXPECT_EQ(heardInput(), mic);
    EXPECT_EQ(model->preferredInput.get(), mic);

    model->switchToInput(mic);  // heard already
    EXPECT_EQ(made.size(), 2u);

    // An answer after listening stopped changes nothing; a refusal while listening says so.
    microphone.state = Status::notDetermined;
    model->listenToInput(pair);
    model->stopListening();
    microphone.asked[1](true);
    EXPECT_FALSE(model->listening.get());
    EXPECT_EQ(model->preferredInput.get(), mic);
    // Still 2, one listener for this computer and one for mic: the late yes built nothing, and
    // pair was not stored either.
    EXPECT_EQ(made.size(), 2u);

    // The status is still undetermined at this start, which is enough to pass over the stored mic.
    model->startListening();
    microphone.state = Status::denied;
    model->switchToInput(pair);
    EXPECT_EQ(model->message.get(), MicrophonePermission::refusedText);
    EXPECT_EQ(heardInput(), std::nullopt);  // the stored input was not allowed at the start
}

TEST_F(ListeningTest, AnAppReplacesTheInputAndAFailedSwitchKeepsTheOldSound) {
    startExplained();
    model->preferredInput.set(mic);
    model->startListening();
    ASSERT_EQ(heardInput(), mic);

    // Choosing an app forgets the preferred input in the model and in the store, so the next start
    // does not go back to mic.
    model->listenToApp(std::string("mpv"));
    EXPECT_EQ(heardInput(), std::nullopt);
    EXPECT_EQ(model->preferredInput.get(), std::nullopt);
    EXPECT_FALSE(store().find(settings::listenInput).has_value());
    EXPECT_EQ(model->listenOnly(), "mpv");
    EXPECT_EQ(sounds.back()->lastOnly, "mpv");

    // Back to every app, on the same listener.
    model->listenToApp(std::nullopt);
    EXPECT_EQ(model->listenOnly(), std::nullopt);
    // The two are the listener for mic and the one made for mpv; going back to every app adds
    // none.
    EXPECT_EQ(made.size(), 2u);

    // Holding a share keeps the old listener from being freed and its address reused, so equal
    // pointers below prove that it is the same one.
    const std::shared_ptr<ListenerPort> old = model->listenerBox.get();
    inputFails = true;
    model->listenToInput(pair);
    EXPECT_EQ(model->message.get(), "Couldn't listen to Desk · 3–4.");
    EXPECT_EQ(model->listenerBox.get(), old);
    // Being in the box is not enough: the kept listener must still deliver readings after the
    // failed switch.
    EXPECT_TRUE(activeListener(*model)->reading(now + 0.1, 0.1).has_value());
    EXPECT_EQ(model->preferredInput.get(), pair);  // stored once allowed, heard at the next start
}

TEST_F(ListeningTest, ANewOutputGetsItsOwnSyncOffset) {
    startExplained();
    model->listenSyncs.set({{"out:sinkA", 0.05}, {"out:sinkB", 0.12}});
    model->startListening();
    EXPECT_DOUBLE_EQ(manager().sync(), 0.05);
    for (const auto& [sink, offset] :
         std::vector<std::pair<std::string, double>>{{"sinkB", 0.12}, {"sinkC", 0}}) {
        // The new sink must be in place before the event fires, because the manager looks it up in
        // response. sinkB gets its stored 0.12; sinkC has no entry and must get 0, not keep the
        // 0.12 of the sink before it.
        sounds.back()->defaultSink = sink;
        sounds.back()->nextTap.outputUID = sink;
        sounds.back()->fire(FakeSound::Watch::Kind::server);
        EXPECT_DOUBLE_EQ(manager().sync(), offset) << sink;
    }
}

TEST_F(ListeningTest, StateFollowsTheListenersFlags) {
    struct Case {
        const char* what;
        bool listening;
        bool input;
        Status permission;
        bool lost, waiting, deaf;
        AppModel::ListenState state;
    };
    using S = AppModel::ListenState;
    // The flags count only while listening, so the first row raises them all and still reads as
    // hearing. Lost outranks a denied permission. That permission matters only when an input is
    // heard: the row for this computer has it denied and reads as quiet.
    const std::vector<Case> cases = {
        {"not listening", false, false, Status::granted, true, true, true, S::hearing},
        {"hearing", true, false, Status::granted, false, false, false, S::hearing},
        {"lost over everything", true, true, Status::denied, true, true, true, S::unplugged},
        {"input no longer allowed", true, true, Status::denied, false, false, false, S::notAllowed},
        {"input quiet", true, true, Status::granted, false, true, false, S::quiet},
        {"this computer never heard", true, false, Status::denied, false, false, true, S::quiet},
        {"this computer waiting", true, false, Status::granted, false, true, false, S::quiet},
    };
    start(listeningServices());
    EXPECT_EQ(model->listenState(), S::hearing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto listener = std::make_shared<FakeActiveListener>();
        if (c.input) listener->heardInput = mic;
        listener->isLost = c.lost;
        listener->isWaiting = c.waiting;
        listener->isDeaf = c.deaf;
        microphone.state = c.permission;
        // The fake goes straight into the box and listening is set by hand, so each row tests the
        // reading of the flags without a start.
        model->listenerBox.set(listener);
        model->listening.set(c.listening);
        EXPECT_EQ(model->listenState(), c.state);
    }
}

TEST_F(ListeningTest, HeardDescriptionNamesWhatIsHeard) {
    struct Case {
        std::optional<InputChoice> input;
        std::optional<std::string> only;
        std::vector<std::string> apps;
        std::string text;
    };
    // An input wins over the apps heard, and a chosen app over the others, so pair hides mpv and
    // Spotify is named alone. Otherwise the number of apps decides: one is named, two are joined,
    // three become "3 apps", and none gives "this computer".
    const std::vector<Case> cases = {
        {pair, std::nullopt, {"mpv"}, "Desk · 3–4"},
        {mic, std::nullopt, {}, "USB Mic"},
        {std::nullopt, std::string("Spotify"), {"Spotify", "mpv"}, "Spotify"},
        {std::nullopt, std::nullopt, {"Music"}, "Music"},
        {std::nullopt, std::nullopt, {"Music", "Spotify"}, "Music and Spotify"},
        {std::nullopt, std::nullopt, {"Music", "Spotify", "Firefox"}, "3 apps"},
        {std::nullopt, std::nullopt, {}, "this computer"},
    };
    start(listeningServices());
    EXPECT_EQ(model->heardDescription(), "this computer");
    for (const Case& c : cases) {
        auto listener = std::make_shared<FakeActiveListener>();
        listener->heardInput = c.input;
        listener->onlyApp = c.only;
        listener->heardApps = c.apps;
        model->listenerBox.set(listener);
        model->listening.set(true);
        EXPECT_EQ(model->heardDescription(), c.text);
        EXPECT_EQ(model->playingTitle(), "Live from " + c.text);
    }
}

TEST_F(ListeningTest, SeekingMovesTheSteeredPlayerAtOnce) {
    startExplained();
    model->startListening();
    FakeRemote& players = *remotes.back();
    players.runningApps = {MusicApp::spotify};
    players.announce(LiveTrack{"Tide", std::nullopt, "Spotify", true, 200.0}, "Spotify", 10.0);
    ASSERT_TRUE(model->listenProgress().has_value());
    EXPECT_EQ(model->remoteApp(), MusicApp::spotify);

    // Moves the clock past the announcement, so a lastClock equal to now can only come from the
    // seek.
    now += 5;
    // The argument is a fraction of the track. 1.4 is held to 1, and 1 times the length of 200
    // gives a move to 200. The manager takes that position at once, before the player reports
    // anything.
    model->seekListened(1.4);
    ASSERT_EQ(players.moves.size(), 1u);
    EXPECT_EQ(players.moves[0], std::make_pair(MusicApp::spotify, 200.0));
    EXPECT_EQ(manager().position(), (SoundListener::Position{200.0, now}));
    EXPECT_EQ(manager().lastClock(), now);

    // A player that refused is no longer steered, and the message says so.
    manager().refuse(MusicApp::spotify);
    EXPECT_EQ(model->remoteApp(), std::nullopt);
    EXPECT_EQ(model->message.get(), refusalText(MusicApp::spotify));

    // A track of a player that cannot be steered is not moved.
    players.announce(LiveTrack{"Talk", std::nullopt, "Firefox", true, 300.0}, "Firefox", 1.0);
    model->seekListened(0.5);
    // Half of 300 would have been a move to 150; the count of 1 shows that none was sent.
    EXPECT_EQ(players.moves.size(), 1u);
}

TEST_F(ListeningTest, TheInputScanPublishesOnlyAChangedList) {
    // The first two scans find the microphone, later ones a second input too.
    auto scans = std::make_shared<std::atomic<int>>(0);
    AppServices s = listeningServices();
    // The lambda has its own copies of the inputs and a share of the counter, so a scan that
    // outlives the model touches nothing of the fixture.
    s.inputDevices = [scans, mic = mic, pair = pair] {
        return ++*scans <= 2 ? std::vector<InputChoice>{mic} : std::vector<InputChoice>{mic, pair};
    };
    start(std::move(s));
    const auto before = model->inputChoices.version();
    for (int i = 0; i < 3; ++i) model->refreshInputs();
    // Results arrive through the main queue, so the list cannot change until it is drained.
    ASSERT_TRUE(drainUntil([&] { return model->inputChoices.get().size() == 2; }));
    // The version rises once when the microphone appears and once when the second input joins it.
    // The scan that found the same list again leaves it alone.
    EXPECT_EQ(model->inputChoices.version(), before + 2);

    // A scan that ends after the model has gone finds nobody.
    model->refreshInputs();
    model.reset();
    // Gives the scan time to end while there is no model. The drain then runs what it queued,
    // which must not touch the freed model.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    MainQueue::shared().drain();
}

TEST_F(ListeningTest, ListensToTheTestSoundServer) {
    // The fake listener factory is left out here, so the sound is not faked; the recording tap is
    // still only counted.
    AppServices s = songServices();
    s.setRecordingTap = [this](AppModel&) { ++tapsSet; };
    store().set(settings::listenExplained, true);
    start(std::move(s));
    model->startListening();
    ASSERT_TRUE(model->listening.get()) << model->message.get().value_or("");
    ASSERT_NE(activeListener(*model), nullptr);
    // The sink's name depends on the server, so only the prefix is checked.
    EXPECT_TRUE(activeListener(*model)->timingKey().value_or("").starts_with("out:"));
    model->stopListening();
    EXPECT_FALSE(model->listening.get());
    EXPECT_EQ(tapsSet, 2);
}

}  // namespace
}  // namespace tessaron
