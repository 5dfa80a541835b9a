// The Displays, Shortcuts and Updates panes in the settings window: which display switch is on and what
// a click asks of the windows, the shortcut list with its caps and where its rules fall, and the update
// key, the automatic checks and the release notes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/menu_commands.h"
#include "export/export_job.h"
#include "kit/fonts.h"
#include "kit/setting_switch.h"
#include "platform/core/main_queue.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"
#include "settings/shortcut_settings.h"
#include "settings/update_settings.h"
#include "settings_rig.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using Display = WindowControl::Display;
using testkit::SettingsRig;

// The full-width rules of the pane column, top to bottom: their y.
std::vector<float> settingsSystemPanesRulesOf(SettingsRig& r, const std::vector<Mark>& marks) {
    // A rule is known by its look alone: one point high, starting at the column's left edge,
    // exactly as wide as the column, in ink moved 0.84 towards the background. The comparisons are
    // exact, so a change to the rule's colour or thickness makes this list come out empty.
    const Theme& theme = r.model->theme();
    // The column is an optional that a bare pane leaves empty, so a pane with a column must have
    // been drawn before the call, in the same layout as the one in `marks`.
    const SettingsView::Box column = *r.view->drawn().column;
    std::vector<float> out;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == theme.ink.movedTowards(theme.bg, 0.84) &&
            m.max.y - m.min.y == 1 && m.min.x == column.min.x && m.max.x - m.min.x == column.width())
            out.push_back(m.min.y);
    // Nothing is sorted here: top to bottom is the order in which the rows drew their rules.
    return out;
}

// The switches' knobs, top to bottom, after the springs have settled: true where the knob rests at the
// on end (the switches sit at the column's trailing edge).
std::vector<bool> switchesOf(SettingsRig& r) {
    // A knob slides on a spring, so a frame taken too soon after a click would catch it part-way
    // and could give the old side.
    r.settle();
    const std::vector<Mark> marks = r.marks();
    const float trailing = r.view->drawn().column->max.x;
    std::vector<bool> out;
    // A switch is recognised by its knob, a rectangle in the key colour of exactly the knob's
    // size. It counts as on when the knob's centre is right of the switch's middle, half a switch
    // width in from the column's trailing edge.
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == r.model->theme().keyColour() &&
            m.max.x - m.min.x == SettingSwitch::kKnob.x && m.max.y - m.min.y == SettingSwitch::kKnob.y)
            out.push_back(m.centre().x > trailing - SettingSwitch::kSize.x / 2);
    return out;
}

// The first text mark in the pane column that reads `text` (the sidebar has titles of its own).
Mark inColumn(SettingsRig& r, const std::vector<Mark>& marks, const std::string& text) {
    // The sidebar lies left of the column, so a mark that starts left of the column's edge is
    // passed over even when it reads the same.
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == text && m.min.x >= r.view->drawn().column->min.x)
            return m;
    ADD_FAILURE() << "no text \"" << text << "\" in the column";
    // The failure is recorded without stopping the test, and the caller goes on with an empty
    // mark.
    return {};
}

// The centre of the switch in the row titled `title`.
ImVec2 switchOf(SettingsRig& r, const std::string& title) {
    const std::vector<Mark> marks = r.marks();
    // This looks through the whole window, sidebar included, and takes the first match, so `title`
    // should be a text that the sidebar does not show too.
    const Mark row = SettingsRig::text(marks, title);
    const float trailing = r.view->drawn().column->max.x;
    // Larger than any distance within the window, so the first knob found replaces it. Knobs carry
    // no title, so the one nearest in height to the title's centre is taken as the row's.
    float best = 1e9f;
    ImVec2 out{0, 0};
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == r.model->theme().keyColour() &&
            m.max.x - m.min.x == SettingSwitch::kKnob.x && m.max.y - m.min.y == SettingSwitch::kKnob.y) {
            const float distance = std::abs(m.centre().y - row.centre().y);
            if (distance < best) {
                best = distance;
                // The point is the middle of the switch and not of the knob, so it stays the same
                // whether the switch is on or off.
                out = {trailing - SettingSwitch::kSize.x / 2, m.centre().y};
            }
        }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// Displays

struct DisplaysRig : SettingsRig {
    // By now the base has made the model with a pointer to `windows` and opened the settings. The
    // main window's own display goes in first, and the list is complete before the model starts to
    // observe the window.
    explicit DisplaysRig(std::vector<Display> others = {}) {
        windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200}};
        for (const Display& d : others) windows.shownDisplays.push_back(d);
        model->hasStageDevice = true;
        model->observeWindow();
        model->settingsSection.set(SettingsSection::displays);
    }
};

// The displays stand side by side: eDP-1 covers x from 0 to 1920, this one from 1920 to 3200, and
// the next starts at 3200.
const Display kA{"HDMI-1#0", "HDMI-1", 1920, 0, 1280, 720};
const Display kB{"DP-1#0", "DP-1", 3200, 0, 1920, 1080};

TEST(DisplaySettings, WithNoOtherDisplayOnlyThisWindowShowsOnWithTheNote) {
    DisplaysRig r;
    r.frame();
    const std::vector<Mark> marks = r.marks();
    EXPECT_EQ(switchesOf(r), std::vector<bool>{true});
    EXPECT_TRUE(settingsSystemPanesRulesOf(r, marks).empty());
    const Mark note =
        SettingsRig::text(marks, "Connect another display or a projector to show the stage on it.");
    const float width = r.view->drawn().column->width();
    // A copy of the pane's single row, made just to ask its height, so that the note's expected
    // place follows the row's own layout instead of a fixed number. Its control does nothing
    // because this copy is not drawn.
    const SettingRow only{.title = "This window only",
                          .detail = "The stage only in Tessaron's window.",
                          .last = true,
                          .controlSize = SettingSwitch::kSize,
                          .control = [] {}};
    const float top = r.view->drawn().column->min.y;
    // From the column's top come the section title, the one row and then a gap of 12; half a point
    // is allowed for rounding.
    EXPECT_NEAR(note.min.y, top + SectionTitle{"Displays"}.size().y + only.height(width) + 12, 0.5);
    const Theme& theme = r.model->theme();
    EXPECT_EQ(note.colour, theme.ink.movedTowards(theme.bg, 0.66));
}

TEST(DisplaySettings, EachDisplayHasARowAndOnlyTheOutputsIsOn) {
    DisplaysRig r({kA, kB});
    r.frame();
    const std::vector<Mark> marks = r.marks();
    // In the host's order, titled by name; the rules under the first two rows only.
    EXPECT_LT(SettingsRig::text(marks, "HDMI-1").min.y, SettingsRig::text(marks, "DP-1").min.y);
    EXPECT_FALSE(SettingsRig::hasText(marks, "eDP-1")) << "the main window's display is not offered";
    const std::vector<float> rules = settingsSystemPanesRulesOf(r, marks);
    ASSERT_EQ(rules.size(), 2u);
    // Three rows give two rules: the one under "This window only" lies above HDMI-1, the one under
    // HDMI-1 lies above DP-1, and the last row has none.
    EXPECT_LT(rules[0], SettingsRig::text(marks, "HDMI-1").min.y);
    EXPECT_LT(rules[1], SettingsRig::text(marks, "DP-1").min.y);
    EXPECT_FALSE(
        SettingsRig::hasText(marks, "Connect another display or a projector to show the stage on it."));
    // The entries follow the rows: "This window only", HDMI-1, DP-1.
    EXPECT_EQ(switchesOf(r), (std::vector<bool>{true, false, false}));

    // On A, then B: the output moves, and only B shows on.
    r.click(switchOf(r, "HDMI-1"));
    EXPECT_EQ(r.windows.outputOn, "HDMI-1#0");
    EXPECT_EQ(switchesOf(r), (std::vector<bool>{false, true, false}));
    // Cleared so that the comparison below sees the second click's calls alone. It also fixes
    // their order: the old output closes before the new one opens.
    r.windows.calls.clear();
    r.click(switchOf(r, "DP-1"));
    EXPECT_EQ(r.windows.calls, (std::vector<std::string>{"closeOutputWindow", "openOutputWindow DP-1#0"}));
    EXPECT_EQ(switchesOf(r), (std::vector<bool>{false, false, true}));

    // B off: only the window again.
    r.click(switchOf(r, "DP-1"));
    EXPECT_EQ(r.model->output.get(), nullptr);
    EXPECT_FALSE(r.windows.outputOn.has_value());
    EXPECT_EQ(switchesOf(r), (std::vector<bool>{true, false, false}));
    // Three clicks give three ticks: the move from A to B makes two window calls but still ticks
    // once.
    EXPECT_EQ(r.h.haptics.performed, std::vector<Pattern>(3, Pattern::generic));
}

TEST(DisplaySettings, ThisWindowOnlyCannotBeSwitchedOffButTicks) {
    DisplaysRig r({kA});
    r.frame();
    // Drops whatever was recorded while the rig was set up and drawn, so that an empty list below
    // means the click itself asked for nothing.
    r.windows.calls.clear();
    r.click(switchOf(r, "This window only"));
    EXPECT_EQ(r.h.haptics.performed, std::vector<Pattern>{Pattern::generic});
    EXPECT_TRUE(r.windows.calls.empty());
    EXPECT_EQ(r.model->output.get(), nullptr);
    EXPECT_EQ(switchesOf(r), (std::vector<bool>{true, false}));

    // With the output on A, "This window only" on closes it.
    r.click(switchOf(r, "HDMI-1"));
    // Without an output at this point, the null check after the next click would pass without
    // showing that anything was closed.
    ASSERT_NE(r.model->output.get(), nullptr);
    r.click(switchOf(r, "This window only"));
    EXPECT_EQ(r.model->output.get(), nullptr);
    EXPECT_EQ(switchesOf(r), (std::vector<bool>{true, false}));
}

TEST(DisplaySettings, DisplaysComingAndGoingShowAtOnce) {
    DisplaysRig r({kA});
    r.frame();
    r.click(switchOf(r, "HDMI-1"));
    ASSERT_NE(r.model->output.get(), nullptr);

    // A display plugged in shows in the next frame.
    r.windows.shownDisplays.push_back(kB);
    r.frame();
    EXPECT_TRUE(SettingsRig::hasText(r.marks(), "DP-1"));
    EXPECT_EQ(switchesOf(r), (std::vector<bool>{false, true, false}));

    // The output's display goes: the window only, with the message.
    std::erase(r.windows.shownDisplays, kA);
    // The rows followed the list by themselves above; for the output's loss the test also sends
    // the notice. The message is checked with no frame in between, so the model has to answer
    // within `post`.
    r.windows.post(WindowControl::Notice::displaysChanged);
    EXPECT_EQ(r.model->message.get(), "The other display went away, so the stage is only here now.");
    EXPECT_FALSE(SettingsRig::hasText(r.marks(), "HDMI-1"));
    // Two rows are left, this window and DP-1: the output does not jump to the display that
    // remains.
    EXPECT_EQ(switchesOf(r), (std::vector<bool>{true, false}));
}

// ---------------------------------------------------------------------------------------------------
// Shortcuts

TEST(ShortcutSettings, FiveGroupsOfTwentyTwoWithRulesInsideTheGroupsOnly) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::shortcuts);
    r.frame();
    const std::vector<Mark> marks = r.marks();
    const std::vector<ShortcutSettings::Group>& groups = ShortcutSettings::groups();
    ASSERT_EQ(groups.size(), 5u);
    std::size_t rows = 0;
    // With 22 rows in 5 groups, and no rule under a group's last row, the rule count below comes
    // to 22 - 5 = 17.
    for (const auto& g : groups) rows += g.shortcuts.size();
    EXPECT_EQ(rows, 22u);
    // One rule under every row but a group's last.
    EXPECT_EQ(settingsSystemPanesRulesOf(r, marks).size(), rows - groups.size());

    // The first title at the column's top; each next one 22 points under its group's last row.
    const float width = r.view->drawn().column->width();
    float y = r.view->drawn().column->min.y;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(groups[g].title);
        if (g > 0) y += 22;
        // Looked up in the column alone, because a group's title may also stand in the sidebar,
        // where its height would say nothing about this layout.
        EXPECT_NEAR(inColumn(r, marks, groups[g].title).min.y, y, 0.5);
        y += SectionTitle{groups[g].title}.size().y;
        for (std::size_t s = 0; s < groups[g].shortcuts.size(); ++s) {
            const auto& shortcut = groups[g].shortcuts[s];
            // Rebuilds each row with what its height is checked to depend on: the description,
            // whether it is the last of its group, and a control as tall as the smallest cap. The
            // width of 1 stands for the caps' real width, which the expected height does without.
            y += SettingRow{
                .title = shortcut.description,
                .last = s + 1 == groups[g].shortcuts.size(),
                .controlSize = {1, ShortcutSettings::kCapMinimum.y},
                .control = [] {
                }}.height(width);
        }
    }
    // The column ends with the last row, with no gap after the last group; an error in any row's
    // height would add up to here.
    EXPECT_NEAR(r.view->drawn().column->max.y, y, 0.5);
}

TEST(ShortcutSettings, CapsAndTheRangeWord) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::shortcuts);
    r.frame();
    const std::vector<Mark> marks = r.marks();
    const Theme& theme = r.model->theme();
    // Texts on one line with the row's title, left to right.
    const auto lineOf = [&](const std::string& title) {
        const Mark row = SettingsRig::text(marks, title);
        std::vector<std::string> out;
        std::vector<Mark> found;
        // A text belongs to the row when it starts right of the title's end and its centre is
        // within 2 points of the title's. This takes in both the caps and the "to" between them.
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text != title && m.min.x > row.max.x &&
                std::abs(m.centre().y - row.centre().y) < 2)
                found.push_back(m);
        // Sorted by left edge, so the result does not rest on the order in which the caps were
        // drawn.
        std::sort(found.begin(), found.end(), [](const Mark& a, const Mark& b) { return a.min.x < b.min.x; });
        for (const Mark& m : found) out.push_back(m.text);
        return std::pair(out, found);
    };
    EXPECT_EQ(lineOf("Nudge the beat").first, (std::vector<std::string>{",", "."}));
    const auto [scene, sceneMarks] = lineOf("Bring a scene back");
    // Stops the test on a mismatch, because the lines below index into marks that would otherwise
    // not be there.
    ASSERT_EQ(scene, (std::vector<std::string>{"1", "to", "8"}));
    // The word between the caps is fainter than the caps' own text: 0.66 of the way to the
    // background against 0.38.
    EXPECT_EQ(sceneMarks[1].colour, theme.ink.movedTowards(theme.bg, 0.66));
    EXPECT_EQ(sceneMarks[0].colour, theme.ink.movedTowards(theme.bg, 0.38));
    EXPECT_EQ(lineOf("Save into a scene").first, (std::vector<std::string>{"Shift+1", "to", "Shift+8"}));

    // A one-letter cap is the least width; a long one its text and 8 a side.
    EXPECT_EQ(ShortcutSettings::partSize("F").x, 26);
    EXPECT_EQ(ShortcutSettings::partSize("F").y, 24);
    // The 16 is the 8 points on both sides; "Space" is wide enough that the least width of 26 does
    // not apply.
    EXPECT_EQ(ShortcutSettings::partSize("Space").x, Font::mono12().measure("Space").x + 16);
    // The caps' texts are centred in their caps, one cap width apart plus the spacing.
    const auto [nudge, nudgeMarks] = lineOf("Nudge the beat");
    // Both caps are 26 wide, so their centres lie half a cap, the gap of 6 and another half apart:
    // 13 + 6 + 13 = 32.
    EXPECT_FLOAT_EQ(nudgeMarks[1].centre().x - nudgeMarks[0].centre().x, 26 + 6);
    // Half a cap right of the last centre is the column's trailing edge, so the caps are aligned
    // to the right.
    EXPECT_FLOAT_EQ(nudgeMarks[1].centre().x + 13, r.view->drawn().column->max.x);
}

TEST(ShortcutSettings, EveryCapThatAMenuHasReadsAsItsChord) {
    SettingsRig r;
    // The menus are built straight from the model and the updater, so this test needs no frame.
    const std::vector<Menu> menus = menuBar(MenuContext{.model = *r.model, .updater = r.updater});
    // Each cap with a modifier and its chord; the menus must have that chord, printed as the cap reads.
    const std::vector<std::pair<std::string, KeyChord>> caps{
        {"Ctrl+Right", ctrl(KeyChord::right)},
        {"Ctrl+Left", ctrl(KeyChord::left)},
        {"Ctrl+L", ctrl('l')},
        {"Ctrl+Shift+L", ctrlShift('l')},
        {"Ctrl+E", ctrl('e')},
        {"Alt+Shift+M", altShift('m')},
        {"Alt+Shift+V", altShift('v')},
        {"Alt+Shift+S", altShift('s')},
        {"Ctrl+,", ctrl(',')},
        {"Ctrl+O", ctrl('o')},
        {"Ctrl+Shift+O", ctrlShift('o')},
        {"Ctrl+R", ctrl('r')},
        {"Ctrl+Shift+E", ctrlShift('e')},
        {"Ctrl+Z", ctrl('z')},
        {"Ctrl+Shift+Z", ctrlShift('z')},
    };
    // The keys of all groups in one flat list, since it does not matter here in which group a cap
    // stands.
    std::vector<std::string> listed;
    for (const auto& g : ShortcutSettings::groups())
        for (const auto& s : g.shortcuts)
            for (const std::string& key : s.keys) listed.push_back(key);
    // Three things must agree for each pair: the pane lists the cap, some menu item answers to the
    // chord, and the chord prints exactly as the cap reads. The pairs are written by hand, so a
    // new cap is checked only once it has been added above.
    for (const auto& [cap, chord] : caps) {
        SCOPED_TRACE(cap);
        EXPECT_NE(std::find(listed.begin(), listed.end(), cap), listed.end());
        EXPECT_NE(itemWithShortcut(menus, chord), nullptr);
        EXPECT_EQ(chord.text(), cap);
    }
}

// ---------------------------------------------------------------------------------------------------
// Updates

struct UpdatesRig : SettingsRig {
    // The main queue is shared by the whole process, so work left over from an earlier test is run
    // off before this one looks at anything.
    UpdatesRig() {
        MainQueue::shared().drain();
        model->settingsSection.set(SettingsSection::updates);
    }
    // This body runs before the base takes the view, the model and the updater apart, so work
    // still queued for them finds them alive.
    ~UpdatesRig() { MainQueue::shared().drain(); }
};

TEST(UpdateSettings, VersionAndBuildWithTheDashForNone) {
    struct Case {
        std::string version, build, title, detail;
    };
    for (const Case& c :
         {Case{"1.5", "210", "Tessaron 1.5", "Build 210."}, Case{"1.5", "", "Tessaron 1.5", "Build \u2013."},
          Case{"", "", "Tessaron \u2013", "Build \u2013."}}) {
        // The pane is drawn on the harness directly, at a width of 600, because the version and
        // the build have to be given by the test; the rig's own view is not drawn.
        SettingsRig r;
        Updater updater;
        std::vector<Mark> marks;
        r.h.kit().setRecording(&marks);
        r.h.frame(
            [&] {
                UpdateSettings{.model = *r.model, .updater = updater, .version = c.version, .build = c.build}
                    .show(600);
            },
            testkit::KitHarness::kFrame, r.model->theme());
        // The kit was handed a pointer to `marks`, which goes out of scope at the end of this
        // turn, before the rig does.
        r.h.kit().setRecording(nullptr);
        EXPECT_TRUE(SettingsRig::hasText(marks, c.title)) << c.title;
        EXPECT_TRUE(SettingsRig::hasText(marks, c.detail)) << c.detail;
    }
}

TEST(UpdateSettings, TheKeyRestartsIntoAnInstallableUpdateElseChecks) {
    UpdatesRig r;
    int installs = 0;
    // An update counts as installable when it carries a function to install it; this one just
    // counts its calls. Each case gets a fresh value.
    const auto installable = [&] { return Updater::Ready{"1.6", std::nullopt, [&installs] { ++installs; }}; };
    struct Case {
        const char* name;
        std::optional<Updater::Ready> ready;
        std::function<void(AppModel&)> busy;
        std::string key;
        bool takes;
    };
    const auto none = [](AppModel&) {};
    // Recording and a waiting export leave the key's text as it is but make a click do nothing. An
    // update without an install function leaves the key at "Check Now".
    for (const Case& c :
         {Case{"installable", installable(), none, "Restart to Update to 1.6", true},
          Case{"installable, recording", installable(), [](AppModel& m) { m.recording.set(true); },
               "Restart to Update to 1.6", false},
          Case{"installable, a video waits", installable(),
               [](AppModel& m) { m.exportQueue.set({ExportRequest{}}); }, "Restart to Update to 1.6", false},
          Case{"a feed's update", Updater::Ready{"1.6", std::nullopt, {}}, none, "Check Now", false}}) {
        SCOPED_TRACE(c.name);
        // One rig serves all the cases, so the count and both busy states go back to rest first,
        // and `busy` then sets just what its case needs.
        installs = 0;
        r.updater.ready.set(c.ready);
        r.model->recording.set(false);
        r.model->exportQueue.set({});
        c.busy(*r.model);
        r.settle();
        const std::vector<Mark> marks = r.marks();
        EXPECT_TRUE(SettingsRig::hasText(marks, c.key));
        // Unequal means that exactly one of the two texts is shown, never both and never neither.
        EXPECT_NE(SettingsRig::hasText(marks, "Check Now"),
                  SettingsRig::hasText(marks, "Restart to Update to 1.6"));
        r.clickText(c.key);
        EXPECT_EQ(installs, c.takes && c.key != "Check Now" ? 1 : 0);
    }
}

TEST(UpdateSettings, CheckNowChecksOnlyWhileTheUpdaterCan) {
    UpdatesRig r;
    // The feed answers only once the test lets it, so the check is still running at the second click.
    auto reads = std::make_shared<std::atomic<int>>(0);
    // Shared pointers, copied into the feed function, keep the count and the flag alive for as
    // long as the check holds that function. Both are atomic because the check runs on another
    // thread while the test goes on.
    auto answer = std::make_shared<std::atomic<bool>>(false);
    Updater updater("https://updates.example.org/feed.xml", [reads, answer](const std::string&) {
        ++*reads;
        while (!answer->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::optional<Updater::FeedItem>(Updater::FeedItem{"1.7", std::nullopt});
    });
    // The rig's view draws the rig's own updater, so it is replaced by one that draws the updater
    // with the held-back feed.
    r.view = std::make_unique<SettingsView>(*r.model, updater);
    r.settle();
    r.clickText("Check Now");
    EXPECT_FALSE(updater.canCheck.get()) << "the check runs";
    // While it runs the key takes no click.
    r.clickText("Check Now");
    answer->store(true);
    // The result reaches the updater through the main queue, which this test has to drain itself.
    // The loop ends as soon as the result is there and gives up after 2000 waits of 5 ms, about 10
    // seconds.
    for (int i = 0; i < 2000 && !updater.ready.get(); ++i) {
        MainQueue::shared().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One read for two clicks: the second neither started a check nor left one waiting.
    EXPECT_EQ(reads->load(), 1);
    ASSERT_TRUE(updater.ready.get().has_value());
    // A feed's update cannot be installed from here: the key checks again.
    r.settle();
    EXPECT_TRUE(SettingsRig::hasText(r.marks(), "Check Now"));
    EXPECT_FALSE(SettingsRig::hasText(r.marks(), "Restart to Update to 1.7"));
    // The local updater is destroyed before the rig, so the view that refers to it has to go
    // first.
    r.view.reset();
}

TEST(UpdateSettings, TheSwitchShowsEachChangeAtOnce) {
    UpdatesRig r;
    ASSERT_TRUE(r.updater.automaticallyChecks());
    EXPECT_EQ(switchesOf(r), std::vector<bool>{true});
    r.click(switchOf(r, "Check automatically"));
    EXPECT_FALSE(r.updater.automaticallyChecks());
    // Read from the store and not from the updater, which shows that the choice was written and
    // not just held in memory.
    EXPECT_EQ(Defaults::standard().find(settings::updatesAutomatic), false) << "kept for the next start";
    EXPECT_EQ(switchesOf(r), std::vector<bool>{false});
    r.click(switchOf(r, "Check automatically"));
    EXPECT_TRUE(r.updater.automaticallyChecks());
    EXPECT_EQ(Defaults::standard().find(settings::updatesAutomatic), true);
    EXPECT_EQ(switchesOf(r), std::vector<bool>{true});
}

TEST(UpdateSettings, ShowClosesTheSettingsThenShowsTheNotes) {
    UpdatesRig r;
    // Gives the view two notes of its own, so the test does not depend on those built into the
    // app; 1.3 is the one expected to show.
    r.view->hooks.builtInNotes = [] { return std::vector<WhatsNew>{WhatsNew{"1.3"}, WhatsNew{"1.1"}}; };
    std::vector<std::string> events;
    // Both observers write to the same list, so comparing it checks the order as well as that each
    // fired once.
    r.model->settingsOpen.observe([&] { events.push_back("closed"); });
    r.model->whatsNew.observe([&] { events.push_back("notes"); });
    r.clickText("Show");
    EXPECT_EQ(events, (std::vector<std::string>{"closed", "notes"}));
    ASSERT_TRUE(r.model->whatsNew.get().has_value());
    EXPECT_EQ(r.model->whatsNew.get()->version, "1.3");
}

}  // namespace
}  // namespace tessaron
