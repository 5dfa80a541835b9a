// What plays and whether it plays, the stage's size for its shape, the song's volume step and its
// overlay, and the choice of the input, on the model with fakes of the player, listener and permission.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/open_panel.h"
#include "sources/song_fakes.h"
#include "testkit/recording_haptics.h"

namespace tessaron {
namespace {

// A permission whose state the test sets; a request waits until the test answers it.
class FakeMicrophone final : public MicrophonePermission {
public:
    Status status() const override { return state; }
    // The answers stay in the list after they are called, so its size counts the requests made
    // during the whole test.
    void request(std::function<void(bool)> answer) override { asked.push_back(std::move(answer)); }

    Status state = Status::notDetermined;
    std::vector<std::function<void(bool)>> asked;
};

// Starts the model with services that record calls or return values the test can change. The
// service functions capture the fixture, so a change to `remote` or to the microphone's state
// takes effect without a new start.
class ListeningInputTest : public SongModelTest {
protected:
    AppServices listeningServices() {
        AppServices s = songServices();
        s.haptics = &haptics;
        s.heardDescription = [](const AppModel&) { return std::string("USB Mic"); };
        s.remoteApp = [this](const AppModel&) { return remote; };
        s.microphone = &microphone;
        s.listenToApp = [this](AppModel&, std::optional<std::string> app) {
            // No app given is recorded as "app all", which lets the tests tell a return to all
            // apps from a named one.
            calls.push_back("app " + app.value_or("all"));
        };
        s.listenToInput = [this](AppModel&, const InputChoice& input) {
            calls.push_back("input " + input.id());
        };
        return s;
    }
    // Needs a started model. The model's box shares ownership of the listener, so the returned
    // reference holds as long as the listener stays in that box.
    FakeActiveListener& listen() {
        auto listener = std::make_shared<FakeActiveListener>();
        FakeActiveListener& kept = *listener;
        model->listenerBox.set(listener);
        model->listening.set(true);
        return kept;
    }

    testkit::RecordingHaptics haptics;
    std::optional<MusicApp> remote;
    FakeMicrophone microphone;
    std::vector<std::string> calls;
    const InputChoice mic{"usb-mic", {0}, "USB Mic", std::nullopt, true};
    const InputChoice line{"line-in", {0, 1}, "Line In", std::nullopt, false};
};

TEST_F(ListeningInputTest, PlayingTitleAndListeningPlaysFollowWhatIsHeard) {
    start(listeningServices());
    const std::string song = touch("01 Night_Drive.mp3");
    model->playlist.set({song});
    model->index.set(0);
    // The title comes from the file name: the track number and the extension go, and the
    // underscore becomes a space.
    EXPECT_EQ(model->playingTitle(), "Night Drive");
    EXPECT_FALSE(model->listeningPlays());
    model->index.set(1);  // just past the songs
    EXPECT_EQ(model->playingTitle(), std::nullopt);

    FakeActiveListener& listener = listen();
    // While listening, the title is built from heardDescription. The playlist and its index no
    // longer matter.
    EXPECT_EQ(model->playingTitle(), "Live from USB Mic");
    EXPECT_TRUE(model->listeningPlays());

    // An announced track names what plays; its playing flag counts only with an app that takes commands.
    listener.announced = LiveTrack{"Tide", std::nullopt, "mpv", false, std::nullopt};
    EXPECT_EQ(model->playingTitle(), "Tide");
    EXPECT_TRUE(model->listeningPlays());
    remote = MusicApp::music;
    EXPECT_FALSE(model->listeningPlays());
    model->listening.set(false);
    // The listener is still in its box here; switching `listening` off is enough for the answer to
    // be no.
    EXPECT_FALSE(model->listeningPlays());
}

TEST_F(ListeningInputTest, StagePixelSizeFollowsTheShapesAspect) {
    struct Case {
        StageShape shape;
        std::pair<std::int64_t, std::int64_t> pixels, expected;
    };
    // The width is kept and the height follows from the shape, whatever height came in: 1000 × 700
    // as a post gives 1000 × 1250, and 1001 × 10 as wide gives 1001 × 563. The window shape passes
    // both sides through, and an empty size stays empty.
    const Case cases[] = {
        {StageShape::post, {1000, 700}, {1000, 1250}},
        {StageShape::tall, {1, 1}, {1, 2}},
        {StageShape::wide, {0, 0}, {0, 0}},
        {StageShape::window, {813, 411}, {813, 411}},
        {StageShape::wide, {1001, 10}, {1001, 563}},
        {StageShape::classic, {2, 9}, {2, 2}},
        {StageShape::square, {640, 480}, {640, 640}},
    };
    start(listeningServices());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.shape) << " " << c.pixels.first);
        model->stageShape.set(c.shape);
        model->stagePixels = c.pixels;
        EXPECT_EQ(model->stagePixelSize(), c.expected);
    }
}

TEST_F(ListeningInputTest, AVolumeStepTicksOnATenthAndTheOverlayEndsAfterTheLastStep) {
    struct Case {
        double from, step, to;
        bool tick;
    };
    // From 0.295 to 0.305 the level crosses 0.3 and ticks, while 0.25 to 0.28 crosses no tenth.
    // Leaving 0.3 downwards ticks too. At 1.0 the level cannot rise, so there is no tick, and 0.15
    // less 0.2 stops at 0.0.
    const Case cases[] = {
        {0.295, 0.01, 0.305, true}, {0.25, 0.03, 0.28, false}, {1.0, 0.05, 1.0, false},
        {0.3, -0.01, 0.29, true},   {0.15, -0.2, 0.0, true},
    };
    start(listeningServices());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " + " << c.step);
        // Ticks of the previous row are dropped and the overlay is hidden, so what is seen
        // afterwards comes from this step.
        haptics.performed.clear();
        fake->level = c.from;
        model->volumeShowing.set(false);
        model->nudgeVolume(c.step);
        EXPECT_NEAR(fake->level, c.to, 1e-9);
        EXPECT_EQ(haptics.performed.size(), c.tick ? 1u : 0u);
        EXPECT_TRUE(model->volumeShowing.get()) << "shown again even when the volume stays";
    }

    // Two steps 1 s apart: the overlay stays until 1.4 s after the second.
    wait(2);
    ASSERT_FALSE(model->volumeShowing.get());
    // With this step at 0 s and the next at 1 s, the check at 2 s is past 1.4 s for the first but
    // not for the second, so the overlay still shows. At 2.41 s it is 1.41 s after the second and
    // gone.
    model->nudgeVolume(-0.1);
    wait(1.0);
    model->nudgeVolume(-0.1);
    wait(1.0);
    EXPECT_TRUE(model->volumeShowing.get());
    wait(0.41);
    EXPECT_FALSE(model->volumeShowing.get());

    // While listening the volume belongs to nobody here: nothing changes, nothing shows.
    listen();
    fake->level = 0.5;
    model->nudgeVolume(0.1);
    EXPECT_EQ(fake->level, 0.5);
    EXPECT_FALSE(model->volumeShowing.get());
}

TEST_F(ListeningInputTest, ChoosingAnInputAsksThePermissionOnlyWhenNotListening) {
    using Status = MicrophonePermission::Status;
    const std::string refused =
        "Tessaron can't hear your inputs. Allow microphone access in your desktop's privacy settings.";
    start(listeningServices());

    // Not yet decided: the answer decides; a refusal keeps the preferred input.
    model->chooseInput(mic);
    // Nothing is chosen until the permission's answer arrives.
    EXPECT_EQ(model->preferredInput.get(), std::nullopt);
    ASSERT_EQ(microphone.asked.size(), 1u);
    microphone.asked[0](true);
    EXPECT_EQ(model->preferredInput.get(), mic);
    EXPECT_EQ(model->loadPreferredInput(), mic) << "stored";
    // The fake's state is still undecided despite the earlier yes, so this makes a second request,
    // asked[1].
    model->chooseInput(line);
    microphone.asked[1](false);
    EXPECT_EQ(model->preferredInput.get(), mic);
    EXPECT_EQ(model->message.get(), refused);

    // The next refusal has the same text, so the old message is cleared to prove that a new one is
    // set. With access denied, the message comes at once and no request is made.
    model->message.set(std::nullopt);
    microphone.state = Status::denied;
    model->chooseInput(line);
    EXPECT_EQ(model->message.get(), refused);
    EXPECT_EQ(model->preferredInput.get(), mic);
    microphone.state = Status::granted;
    model->chooseInput(line);
    EXPECT_EQ(model->preferredInput.get(), line);
    EXPECT_EQ(microphone.asked.size(), 2u) << "granted: nothing more is asked";

    // Listening: the input heard already changes nothing; another is listened to.
    FakeActiveListener& listener = listen();
    listener.heardInput = mic;
    model->chooseInput(mic);
    model->chooseInput(line);
    // A single entry shows that choosing `mic`, already heard, made no call. The id carries the
    // channels after the #.
    EXPECT_EQ(calls, std::vector<std::string>{"input line-in#0,1"});

    // None: forget the preferred input; back to all apps only from an input.
    calls.clear();
    model->chooseInput(std::nullopt);
    EXPECT_EQ(model->preferredInput.get(), std::nullopt);
    EXPECT_EQ(model->loadPreferredInput(), std::nullopt);
    EXPECT_EQ(calls, std::vector<std::string>{"app all"});
    // With no input being heard there is nothing to switch back from, so the preferred input is
    // forgotten without a call.
    listener.heardInput.reset();
    model->preferredInput.set(line);
    calls.clear();
    model->chooseInput(std::nullopt);
    EXPECT_EQ(model->preferredInput.get(), std::nullopt);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ListeningInputTest, TheSyncOffsetAndItsNameComeFromTheDeviceInUse) {
    start(listeningServices());
    // Offsets are kept per timing key. Without a listener, without a key or with a key not in this
    // map, the offset is 0.
    model->listenSyncs.set({{"speakers", 0.04}});
    EXPECT_EQ(model->listenSync(), 0);
    EXPECT_EQ(model->timingName(), std::nullopt);
    FakeActiveListener& listener = listen();
    EXPECT_EQ(model->listenSync(), 0) << "no key yet";
    listener.key = "speakers";
    listener.speakers = "Desk Speakers";
    EXPECT_EQ(model->listenSync(), 0.04);
    EXPECT_EQ(model->timingName(), "Desk Speakers");
    listener.key = "headphones";
    EXPECT_EQ(model->listenSync(), 0);
}

TEST_F(ListeningInputTest, PickedPicturesAreOpenedAndACancelledPanelDoesNothing) {
    start(listeningServices());
    std::vector<OpenPanelRequest> asked;
    // The panel below reads this by reference when it is opened, so one panel serves both calls:
    // empty stands for a cancelled panel, and it is filled for the second.
    std::vector<std::filesystem::path> answer;
    model->mediaPanel = [&](const OpenPanelRequest& request,
                            std::function<void(std::vector<AppModel::Path>)> done) {
        asked.push_back(request);
        done(answer);
    };
    model->pickPictures();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Pick images and videos, or a folder of them");
    EXPECT_EQ(asked[0].acceptLabel, "Add");
    EXPECT_TRUE(asked[0].multiple);
    EXPECT_TRUE(model->pictures.get().empty());

    answer = {touch("a.png"), touch("b.mp4"), touch("c.jpg")};
    model->pickPictures();
    // The pictures need not be there when pickPictures() returns, so the queue is drained until
    // all three have arrived.
    EXPECT_TRUE(drainUntil([&] { return model->pictures.get().size() == 3; }));
}

}  // namespace
}  // namespace tessaron
