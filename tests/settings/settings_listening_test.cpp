// The Listening pane in the settings window, with the model's own listening on the real listening
// manager over the listener tests' fake sound server: the Listen switch, the Hear keys and the Input row,
// the dropdown's label and menu, the timing kept for each set of speakers, the sensitivity's words, and
// the sound settings' buttons where pavucontrol is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_listener_fakes.h"
#include "kit/dot_slider.h"
#include "kit/setting_switch.h"
#include "platform/store/settings_keys.h"
#include "settings/listening_settings.h"
#include "settings_rig.h"
#include "sources/song_fakes.h"
#include "window/listening/input_menu_items.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using listentest::FakeRemote;
using listentest::FakeSound;
using testkit::SettingsRig;

// Never answers by itself: each request is kept in asked until a test calls it. A test sets state
// separately, so it must keep the two in step.
class Microphone final : public MicrophonePermission {
public:
    Status status() const override { return state; }
    void request(std::function<void(bool)> answer) override { asked.push_back(std::move(answer)); }
    Status state = Status::granted;
    std::vector<std::function<void(bool)>> asked;
};

// The last value is true for this input alone, and it is the one expected to show the microphone's
// picture. The two below show the jack's.
const InputChoice kMic{"usb-mic", {0}, "USB Mic", std::nullopt, true};
const InputChoice kPair{"desk", {2, 3}, "Desk", std::string("3\u20134"), false};
const InputChoice kLine{"line", {0, 1}, "Line In", std::nullopt, false};

// The settings on the Listening pane, listening through the fake sound server's sinks.
struct ListeningRig {
    // Each hook captures this rig and reads its members when called, so the rig must not be moved.
    // No input devices are offered, which leaves a test to set inputChoices or the default itself.
    ListeningRig()
        : r({1600, 1000}, [this](AppServices& s) {
              useSongServices(s);
              s.makePlayer = [] {
                  return std::unique_ptr<SongPlayerPort>(std::make_unique<FakeSongPlayer>());
              };
              s.microphone = &microphone;
              s.setRecordingTap = [](AppModel&) {};
              s.inputDevices = [] { return std::vector<InputChoice>{}; };
              s.makeSoundListener = [this](const std::optional<InputChoice>& input) {
                  auto sound = std::make_unique<FakeSound>();
                  // Set before the manager takes the fake over, so the first speakers it can find
                  // are sink A.
                  sound->defaultSink = "sinkA";
                  // Only the raw pointer is kept; the manager owns the fake from the next
                  // statement on, and the caller owns the manager.
                  sounds.push_back(sound.get());
                  auto manager = std::make_unique<SoundListener>(input, std::move(sound),
                                                                 std::make_unique<FakeRemote>());
                  managers.push_back(manager.get());
                  return manager;
              };
          }) {
        Defaults::standard().set(settings::listenExplained, true);
        r.model->settingsSection.set(SettingsSection::listening);
        // The column's box is read without a check in pane(), so the pane has to be drawn once
        // first.
        r.frame();
    }

    // What the pane column draws this frame.
    std::vector<Mark> pane() {
        const std::vector<Mark> all = r.marks();
        // Read after the marks, so that the box belongs to the same drawing. Only its left and top
        // edges bound the result: whatever lies further right or down is included, an open menu
        // too.
        const SettingsView::Box column = *r.view->drawn().column;
        std::vector<Mark> out;
        for (const Mark& m : all)
            if (m.min.x >= column.min.x && m.min.y >= column.min.y) out.push_back(m);
        return out;
    }
    // Gives the first exact match in drawing order. A copy is returned because pane()'s list is
    // gone after the call.
    std::optional<Mark> text(const std::string& t) {
        for (const Mark& m : pane())
            if (m.kind == Mark::Kind::text && m.text == t) return m;
        return std::nullopt;
    }
    // The lines drawn under the row titled `title`, down to the next rule, joined again by spaces.
    std::string detailOf(const std::string& title) {
        // Goes by position: texts that share the title's left edge and start at most 80 points
        // below it. A following row's text can fall within that, so the tests compare only the
        // beginning. Gives an empty string when the title isn't drawn.
        const std::vector<Mark> marks = pane();
        const std::optional<Mark> top = text(title);
        if (!top) return {};
        std::string out;
        for (const Mark& m : marks) {
            if (m.kind != Mark::Kind::text || m.min.x != top->min.x || m.min.y <= top->min.y) continue;
            if (m.min.y > top->min.y + 80) break;
            if (!out.empty()) out += ' ';
            out += m.text;
        }
        return out;
    }
    bool inInk(const std::string& t) {
        // Lets a colour change finish first, since the ink is compared exactly. A text that isn't
        // drawn counts as not in ink.
        r.settle();
        const std::optional<Mark> m = text(t);
        return m && m->colour == r.model->theme().ink;
    }
    void click(const std::string& t) {
        // A failed assertion leaves only this helper; the calling test carries on with the failure
        // recorded.
        const std::optional<Mark> m = text(t);
        ASSERT_TRUE(m) << t;
        r.click(m->centre());
    }
    // The timing row's word, whatever it reads: the mono text right of the slider.
    Mark timingWord() {
        for (const Mark& m : pane())
            if (m.kind == Mark::Kind::text &&
                (m.text == "On time" || m.text.ends_with(" ms later") || m.text.ends_with(" ms earlier")))
                return m;
        // The failure is recorded and an empty mark returned, so the test goes on to its other
        // checks.
        ADD_FAILURE() << "no timing word";
        return {};
    }
    // A point on the slider left of `word`, `at` of the way along it (0 its left end, 1 its right end).
    static ImVec2 onSlider(const Mark& word, float at) {
        // Works back from the word's right edge, which stays put while the word's length changes.
        // The ends are taken one point inside: 0 gives the left end plus 1, and 1 gives the right
        // end minus 1.
        const float right = word.max.x - ListeningSettings::kWordWidth - ListeningSettings::kSliderSpacing;
        return {right - ListeningSettings::kSliderWidth * (1 - at) + (at >= 1 ? -1.0f : 1.0f),
                word.centre().y};
    }
    // The slider dots in the row of `word`, their greatest opacity.
    double sliderOpacity(const Mark& word) {
        // Counts circles between the slider's left end and the word, level with the word to within
        // half the slider's height. The result is 0 when no dot is found there, so a test for
        // dimming also needs one for more than 0.
        double most = 0;
        const float left = word.max.x - ListeningSettings::kWordWidth - ListeningSettings::kSliderSpacing -
                           ListeningSettings::kSliderWidth;
        for (const Mark& m : pane())
            if (m.kind == Mark::Kind::circle && m.min.x >= left - 1 && m.max.x < word.min.x &&
                std::abs(m.centre().y - word.centre().y) < DotSlider::kHeight / 2)
                most = std::max(most, m.opacity);
        return most;
    }
    // The latest listener made. Valid only once listening has started, as the list is empty before
    // that.
    SoundListener& manager() { return *managers.back(); }

    Microphone microphone;
    std::vector<FakeSound*> sounds;
    std::vector<SoundListener*> managers;
    // Declared last so that the microphone and the lists exist before the settings are built and
    // are still there while they are taken down; the hooks refer to them.
    SettingsRig r;
};

TEST(ListeningSettings, OffWithNoInputHearsThisComputerWithTheTimingAtRest) {
    ListeningRig l;
    EXPECT_TRUE(l.inInk("This computer"));
    EXPECT_FALSE(l.inInk("An input"));
    EXPECT_FALSE(l.text("Input"));
    EXPECT_FALSE(l.text("Pick one"));
    EXPECT_TRUE(l.detailOf("Timing").starts_with(ListeningSettings::timingDetail(false, std::nullopt)));
    EXPECT_TRUE(ListeningSettings::timingDetail(false, std::nullopt).ends_with("listen to set it."));

    // In the middle, dimmed, reading "On time"; a click on it does nothing.
    const Mark word = l.timingWord();
    EXPECT_EQ(word.text, "On time");
    EXPECT_GT(l.sliderOpacity(word), 0);
    EXPECT_LE(l.sliderOpacity(word), ListeningSettings::kDimmed + 1e-6);
    // While listening, the same click sets 250 ms, so an empty map here shows that the slider at
    // rest takes no input.
    l.r.click(ListeningRig::onSlider(word, 1));
    EXPECT_TRUE(l.r.model->listenSyncs.get().empty());
    EXPECT_EQ(l.timingWord().text, "On time");
}

// Each case clicks the same key and differs in the default input, the permission and the answer.
// Whenever no input results, the choice must fall back to this computer and the Input row must be
// absent.
TEST(ListeningSettings, AnInputTakesTheDefaultOnceTheMicrophoneIsAllowed) {
    struct Case {
        const char* name;
        std::optional<InputChoice> byDefault;
        Microphone::Status permission;
        std::optional<bool> answer;  // to the question, when one is asked
        std::optional<InputChoice> preferred;
    };
    using S = Microphone::Status;
    for (const Case& c : {Case{"allowed", kMic, S::granted, std::nullopt, kMic},
                          Case{"asked and allowed", kPair, S::notDetermined, true, kPair},
                          Case{"asked and refused", kPair, S::notDetermined, false, std::nullopt},
                          Case{"no input at all", std::nullopt, S::granted, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        ListeningRig l;
        // Replaced before the click, which is when the default is looked up. The reference to c
        // holds for the whole pass of the loop.
        l.r.view->hooks.defaultInput = [&c] { return c.byDefault; };
        l.microphone.state = c.permission;
        l.click("An input");
        if (c.answer) {
            ASSERT_EQ(l.microphone.asked.size(), 1u);
            EXPECT_FALSE(l.inInk("An input"));  // nothing until the answer
            // The state changes before the answer arrives, so code that asks for the status again
            // sees the same result.
            l.microphone.state = *c.answer ? S::granted : S::denied;
            l.microphone.asked[0](*c.answer);
            // Runs what the answer put on the main queue; without it the model could still hold
            // its old input when checked.
            MainQueue::shared().drain();
        }
        EXPECT_EQ(l.r.model->preferredInput.get(), c.preferred);
        EXPECT_EQ(l.inInk("An input"), c.preferred.has_value());
        EXPECT_EQ(l.inInk("This computer"), !c.preferred.has_value());
        EXPECT_EQ(l.text("Input").has_value(), c.preferred.has_value());
        if (c.preferred) {
            EXPECT_TRUE(l.text(ListeningSettings::inputName(c.preferred)));
        }
    }
}

TEST(ListeningSettings, TheInputLabelNamesThePairAndShowsTheInputsPicture) {
    struct Case {
        InputChoice input;
        std::string name;
        const std::vector<std::vector<bool>>* picture;
    };
    // Counts the true cells of a picture, each adding one.
    const auto lit = [](const std::vector<std::vector<bool>>& rows) {
        std::size_t n = 0;
        for (const auto& row : rows)
            for (bool dot : row) n += dot;
        return n;
    };
    for (const Case& c : {Case{kPair, "Desk \u00b7 3\u20134", &jackDots()}, Case{kMic, "USB Mic", &micDots()},
                          Case{kLine, "Line In", &jackDots()}}) {
        SCOPED_TRACE(c.name);
        ListeningRig l;
        l.r.model->preferredInput.set(c.input);
        l.r.frame();
        const std::optional<Mark> name = l.text(c.name);
        ASSERT_TRUE(name);
        // The picture: 14 points square, 6 points before the name.
        std::size_t dots = 0;
        for (const Mark& m : l.pane())
            if (m.kind == Mark::Kind::circle && m.centre().x < name->min.x &&
                m.centre().x > name->min.x - ListeningSettings::kLabelSpacing - ListeningSettings::kPicture &&
                std::abs(m.centre().y - name->centre().y) < ListeningSettings::kPicture / 2)
                ++dots;
        // One circle for each lit cell, so the unlit cells must draw none.
        EXPECT_EQ(dots, lit(*c.picture));
    }
    EXPECT_EQ(ListeningSettings::inputName(std::nullopt), "Pick one");

    // A long name is cut to keep the label to half the row.
    ListeningRig l;
    // At 150 letters the name is far too long for the label, which must end in an ellipsis.
    const InputChoice longOne{"long", {0}, std::string(150, 'n'), std::nullopt, false};
    l.r.model->preferredInput.set(longOne);
    l.r.frame();
    const SettingsView::Box column = *l.r.view->drawn().column;
    bool cut = false;
    for (const Mark& m : l.pane())
        if (m.kind == Mark::Kind::text && m.text.starts_with("nnn")) {
            cut = m.text.ends_with("\u2026");
            EXPECT_LT(m.max.x - m.min.x, (column.max.x - column.min.x) / 2);
        }
    EXPECT_TRUE(cut);
}

TEST(ListeningSettings, TheMenuListsTheInputsAndPicksOne) {
    ListeningRig l;
    l.r.model->inputChoices.set({kMic, kPair});
    l.r.model->preferredInput.set(kMic);
    l.r.frame();
    l.click("USB Mic");
    // Gives the menu time to open before its texts are read; the wait after the pick does the same
    // for closing.
    l.r.settle(0.3);
    ASSERT_TRUE(Dropdown::shared().isOpen());
    const std::vector<Mark> marks = l.r.marks();
    EXPECT_TRUE(SettingsRig::hasText(marks, "Inputs"));
    EXPECT_TRUE(SettingsRig::hasText(marks, "These two channels, together."));
    // The pair's row lies in the menu, under the label.
    const Mark label = *l.text("USB Mic");
    std::optional<Mark> row;
    // The height check leaves out anything level with or above the label, so the click lands in
    // the menu.
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == "Desk \u00b7 3\u20134" && m.min.y > label.max.y) row = m;
    ASSERT_TRUE(row);
    l.r.click(row->centre());
    EXPECT_EQ(l.r.model->preferredInput.get(), kPair);
    l.r.settle(0.3);
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_TRUE(l.text("Desk \u00b7 3\u20134"));
}

// Follows one listening session: start, set an offset, change speakers, clear and reverse the
// offset, stop. Later steps rely on what the earlier ones stored.
TEST(ListeningSettings, TheSwitchListensAndTheTimingIsKeptForEachSetOfSpeakers) {
    ListeningRig l;
    AppModel& m = *l.r.model;
    // Sink B has an offset before it is ever used here, and sink A has none, so sink A starts out
    // on time.
    m.listenSyncs.set({{"out:sinkB", 0.12}});
    // The switch is the row's control at its trailing end.
    const Mark title = *l.text("Listen");
    const SettingsView::Box column = *l.r.view->drawn().column;
    // Half a switch's width in from the column's edge, level with the bottom of the title, which
    // lies near the middle of a row with its detail below.
    const ImVec2 knob{column.max.x - SettingSwitch::kSize.x / 2, title.max.y};
    l.r.click(knob);
    ASSERT_TRUE(m.listening.get());
    l.r.frame();

    // The right end: +0.25 s under sink A's key, named in the detail.
    Mark word = l.timingWord();
    EXPECT_EQ(word.text, "On time");
    EXPECT_DOUBLE_EQ(l.sliderOpacity(word), 1.0);
    l.r.click(ListeningRig::onSlider(word, 1));
    // The click lands a point short of the end and must still store exactly 0.25.
    EXPECT_EQ(m.listenSyncs.get().at("out:sinkA"), 0.25);
    // The running listener takes the new offset as well as the model's map.
    EXPECT_DOUBLE_EQ(l.manager().sync(), 0.25);
    EXPECT_EQ(l.timingWord().text, "250 ms later");
    EXPECT_TRUE(
        l.detailOf("Timing").starts_with(ListeningSettings::timingDetail(true, std::string("Speakers A"))));

    // Sink B brings back its own offset, and sink A's stays kept.
    FakeSound& sound = *l.sounds.back();
    // The default sink and the next tap's details must all be in place before fire(), which is
    // what makes the listener look at them.
    sound.defaultSink = "sinkB";
    sound.nextTap.outputUID = "sinkB";
    sound.nextTap.outputName = "Speakers B";
    sound.fire(FakeSound::Watch::Kind::server);
    l.r.frame();
    EXPECT_EQ(l.timingWord().text, "120 ms later");
    EXPECT_TRUE(
        l.detailOf("Timing").starts_with(ListeningSettings::timingDetail(true, std::string("Speakers B"))));
    EXPECT_EQ(m.listenSyncs.get().at("out:sinkA"), 0.25);

    // 3 ms removes sink B's entry; −0.1 s reads earlier.
    m.setTimingSync(0.003);
    // An offset this close to zero is dropped from the map, not stored as a small number.
    EXPECT_FALSE(m.listenSyncs.get().contains("out:sinkB"));
    EXPECT_EQ(l.timingWord().text, "On time");
    m.setTimingSync(-0.1);
    EXPECT_EQ(l.timingWord().text, "100 ms earlier");
    // The longest word keeps clear of the slider.
    m.setTimingSync(-0.25);
    const Mark longest = l.timingWord();
    EXPECT_EQ(longest.text, "250 ms earlier");
    EXPECT_GT(longest.min.x,
              longest.max.x - ListeningSettings::kWordWidth - ListeningSettings::kSliderSpacing);

    // The switch again stops.
    l.r.click(knob);
    // The layout hasn't moved, so the same point turns the switch off, and the slider dims again.
    EXPECT_FALSE(m.listening.get());
    EXPECT_LE(l.sliderOpacity(l.timingWord()), ListeningSettings::kDimmed + 1e-6);
}

TEST(ListeningSettings, SensitivityWordsAndItsReset) {
    ListeningRig l;
    // 0.03 either side of the middle still reads as heard, while 0.05 reads as a change. The last
    // value leaves the slider at 0.45, which the reset below starts from.
    for (const auto& [value, word] : std::vector<std::pair<double, std::string>>{
             {0.5, "As heard"}, {0.53, "As heard"}, {0.47, "As heard"}, {0.55, "Punchy"}, {0.45, "Gentle"}}) {
        SCOPED_TRACE(value);
        l.r.model->setListenSensitivity(value);
        EXPECT_TRUE(l.text(word));
        EXPECT_EQ(ListeningSettings::sensitivityWord(value), word);
    }
    // An Alt-press on the slider puts it back in the middle.
    const Mark word = *l.text("Gentle");
    // This row has the timing row's measures, so the same helper finds its slider. A point at 0.9
    // is well away from the middle, so the reset can't be mistaken for an ordinary press there.
    const ImVec2 at = ListeningRig::onSlider(word, 0.9f);
    l.r.h.holdModifiers(false, false, true);
    l.r.click(at);
    // Released before the next frame so that Alt doesn't carry over.
    l.r.h.holdModifiers(false, false, false);
    l.r.frame();
    EXPECT_EQ(l.r.model->listenSensitivity.get(), 0.5);
    // The reset has to reach the stored setting too, not just the model.
    EXPECT_EQ(Defaults::standard().find(settings::listenSensitivity), 0.5);
}

TEST(ListeningSettings, OpenSettingsSaysSoWherePavucontrolIsMissing) {
    ListeningRig l;
    // Copied into a string because setenv may make the pointer from getenv invalid.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::filesystem::path empty = l.r.xdg.home() / "no-programs";
    std::filesystem::create_directories(empty);
    // With an empty directory as the whole PATH, pavucontrol can't be found even on a machine that
    // has it.
    setenv("PATH", empty.c_str(), 1);
    std::vector<Mark> buttons;
    for (const Mark& m : l.pane())
        if (m.kind == Mark::Kind::text && m.text == "Open Settings") buttons.push_back(m);
    ASSERT_EQ(buttons.size(), 2u);
    for (const Mark& button : buttons) {
        // Cleared before each click, so each button has to produce the message itself.
        l.r.model->message.set(std::nullopt);
        l.r.click(button.centre());
        EXPECT_EQ(l.r.model->message.get(), "Couldn't open the sound settings: pavucontrol isn't installed.");
    }
    // The environment belongs to the whole process, so later tests would otherwise run with the
    // empty directory.
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace tessaron
