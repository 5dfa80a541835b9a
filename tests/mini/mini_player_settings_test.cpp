// The Mini player pane on the kit's harness, with recording stand-ins for the live device (an invisible
// button that counts its clicks, as the real view takes the pointer over its whole area), the gallery
// and the card sheet: which screen shows and where the sheet returns, the name field's commits, the
// device's keys, the bottom row, the studio by the palette and the device placed between the header
// and the bottom row.
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chrome/menu_anchor.h"
#include "controller_settings/device_gallery.h"
#include "device_views/device_view.h"
#include "mini/key_picker.h"
#include "mini/mini_player_settings.h"
#include "mini/mini_player_tweaks.h"
#include "mini_fixture.h"
#include "testkit/recording_window_control.h"

namespace tessaron {
namespace {

using Screen = MiniPlayerSettings::Screen;
// Both the harness's display and the size given to the pane, so the pane's boxes are also display
// coordinates that a click can use.
const ImVec2 kPaneDisplay{1180, 760};

// What the stand-ins saw in the last frame, and what they hand on.
struct PaneRecord {
    // Nothing clears the record between frames: the counts grow over the whole test, and this view
    // and the callbacks keep their last value after their screen has gone. A test that needs a
    // fresh one must draw a frame or reset the field first.
    std::optional<DeviceView> device;  // the last device view given
    int deviceClicks = 0;
    int galleryFrames = 0;
    std::function<void()> galleryShare;
    std::optional<DeviceStudio> galleryStudio;
    std::map<std::string, std::vector<ActionItem>> menus;  // each device card's menu, by the device's id
    // Filled only while the pane itself reports the gallery as its screen, so the first entry
    // tells which name stood there when the gallery came back.
    std::vector<std::string> namesAtGallery;               // the device's name at each gallery frame
    int sheetFrames = 0;
    std::function<void()> done;
    std::optional<DeviceStudio> sheetStudio;
};

// What the device's keys may change.
struct PaneKeyState {
    // A case compares the whole state, so a key that changes something besides what its case
    // expects fails too.
    bool playing, loop, picking, frozen;
    MiniLayout layout;
    MiniFace face;
    double loopStart, loopEnd;
    // The doubles are compared exactly, which works because the values used (0, 0.25, 0.5, 1) have
    // exact binary forms.
    bool operator==(const PaneKeyState&) const = default;
};

// The window host, made before the model that uses it and gone after it.
struct PaneWindowHost {
    testkit::RecordingWindowControl windows;
};

// The order of the bases matters: they are built from left to right and destroyed in reverse, so
// `windows` exists while MiniFixture's constructor makes the model and outlives it.
class MiniPaneTest : protected PaneWindowHost, public testkit::MiniFixture {
protected:
    MiniPaneTest()
        : MiniFixture(kPaneDisplay, [this](AppServices& s) {
              // This runs inside MiniFixture's constructor, before `seen` and `pane` exist, so it
              // may touch only `windows`.
              windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200}};
              s.windows = &windows;
          }) {
        model->settingsSection.set(SettingsSection::mini);
        model->settingsOpen.set(true);
        pane = makePane(true);
    }
    // The pane was made on the model, which the base destructor takes down, so the pane goes
    // first.
    ~MiniPaneTest() override { pane.reset(); }

    std::unique_ptr<MiniPlayerSettings> makePane(bool withSheet) {
        auto made = std::make_unique<MiniPlayerSettings>(*model);
        made->device = [this](const DeviceView& view, ImVec2 size) {
            seen.device = view;
            // The button reports a click on release within its area. A click that something above
            // it has taken is not counted, which is what the picker's test relies on.
            if (ImGui::InvisibleButton("##device stand-in", size)) ++seen.deviceClicks;
        };
        made->gallery = [this](const DeviceGallery& gallery, ImVec2) {
            ++seen.galleryFrames;
            seen.galleryShare = gallery.share;
            seen.galleryStudio = gallery.studio;
            // The check for null covers a call made before the constructor has stored the pane.
            if (pane && pane->screen() == Screen::gallery)
                seen.namesAtGallery.push_back(model->device().name);
            // Rebuilt from the model's devices in each gallery frame, so a card whose device has
            // gone leaves no entry behind.
            seen.menus.clear();
            for (const MiniDevice& d : model->devices.get()) seen.menus[d.id.text()] = gallery.menu(d.id);
        };
        made->sheet = nullptr;
        if (withSheet) {
            made->sheet = [this](const DeviceStudio& studio, const std::function<void()>& done, ImVec2) {
                ++seen.sheetFrames;
                seen.done = done;
                seen.sheetStudio = studio;
            };
        }
        return made;
    }

    // Draws under paper unless told otherwise. The helpers below use that default, so a test of
    // another palette has to draw its own frames.
    void frame(const Theme& theme = Theme::paper()) {
        h.frame([&] { pane->show({0, 0}, kPaneDisplay); }, testkit::KitHarness::kFrame, theme);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Hover, press and release take a frame each, as ImGui needs to see the button change between
    // frames. The pointer stays at `at` afterwards.
    void click(ImVec2 at) {
        h.pointer(at);
        frame();
        h.pointer(at, true);
        frame();
        h.pointer(at);
        frame();
    }
    // The modifier is held before the key so that both are down in the same frame, as a chord like
    // Ctrl+A needs. Both are let go before the second frame, so nothing stays held for the next
    // call.
    void pressKey(int scancode, bool ctrl = false) {
        h.holdModifiers(ctrl, false, false);
        h.holdKey(scancode);
        frame();
        h.holdKey(scancode, false);
        h.holdModifiers(false, false, false);
        frame();
    }
    // Clicks into the name field, selects what is there and types `text`.
    void typeName(const std::string& text) {
        // Needs the editor on screen, since the field's place comes from the last drawn frame.
        // Selecting everything makes the typed text replace the old name instead of joining it.
        click(pane->drawn().name.centre());
        pressKey(SDL_SCANCODE_A, true);
        h.frame([&] {
            ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
            pane->show({0, 0}, kPaneDisplay);
        });
        // ImGui may hold characters added during a frame until its next one; this frame lets the
        // field receive them.
        frame();
    }
    // The menu entry `title` of the device's card in the gallery.
    void runMenu(const Uuid& device, const std::string& title) {
        // Runs the entry recorded in the last gallery frame, so the gallery must have been drawn
        // with this device in it; otherwise `at` throws. The entry runs outside a frame, and its
        // effect shows only once another is drawn.
        for (const ActionItem& item : seen.menus.at(device.text()))
            if (item.title == title) return item.run();
        FAIL() << "no " << title;
    }
    // The pane on the editor of the current device.
    void openEditor() {
        // The first frame records the gallery's menus, so the pane has to be on the gallery when
        // this is called.
        frame();
        runMenu(model->device().id, "Open");
        frames(3);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(pane->screen(), Screen::editor);
    }

    PaneRecord seen;
    std::unique_ptr<MiniPlayerSettings> pane;
};

TEST_F(MiniPaneTest, OpensOnTheGalleryAndTheCardSheetReturnsWhereItWasOpened) {
    model->addDevice();
    const MiniDevice first = model->devices.get().front();
    const MiniDevice second = model->devices.get().back();
    // The first device is made current so that opening the second one's card has to change the
    // choice.
    model->chooseDevice(first.id);

    frame();
    EXPECT_EQ(pane->screen(), Screen::gallery);
    EXPECT_EQ(seen.galleryFrames, 1);
    EXPECT_FALSE(seen.device) << "no device view on the gallery";

    // Opening the second device's card shows the editor for it, its name in the field.
    runMenu(second.id, "Open");
    frames(2);
    EXPECT_EQ(pane->screen(), Screen::editor);
    EXPECT_EQ(model->deviceID.get(), second.id);
    EXPECT_EQ(pane->draftName(), second.name);
    ASSERT_TRUE(seen.device);
    const DeviceView& view = *seen.device;
    EXPECT_EQ(view.look.layout, model->miniLayout.get());
    EXPECT_EQ(view.look.finish.name, second.theme().name);
    EXPECT_EQ(view.liveFrom, model.get());
    EXPECT_EQ(view.readoutRate, model->screenFrameRate());
    EXPECT_FALSE(view.card);
    EXPECT_FALSE(view.cardMoves);
    EXPECT_TRUE(view.readout && view.onKey && view.onReadout && view.onRoll);

    struct Case {
        const char* from;
        std::function<void()> open;
        Screen back;
    };
    // The cases build on each other: the first starts from the editor and returns there, and the
    // second uses the editor's back key to reach the gallery.
    const Case cases[] = {
        {"the editor's key", [&] { click(pane->drawn().makeCard->centre()); }, Screen::editor},
        {"the gallery's menu",
         [&] {
             click(pane->drawn().back.centre());
             frames(30);
             ASSERT_EQ(pane->screen(), Screen::gallery);
             runMenu(first.id, "Make a Card\u2026");
             frame();
         },
         Screen::gallery},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        c.open();
        frames(30);
        EXPECT_EQ(pane->screen(), Screen::sheet);
        EXPECT_GT(seen.sheetFrames, 0);
        ASSERT_TRUE(seen.done);
        seen.done();
        frames(30);
        EXPECT_EQ(pane->screen(), c.back);
        // Cleared so that the next case cannot pass on the callback left by this one.
        seen.done = nullptr;
    }
    // The second device was current until the gallery's menu was used on the first one's card.
    EXPECT_EQ(model->deviceID.get(), first.id) << "the gallery's card chose its device";

    // A frame without the pane makes it afresh: on the gallery.
    runMenu(first.id, "Open");
    frames(2);
    ASSERT_EQ(pane->screen(), Screen::editor);
    // Frames in which `show` is not called are how the pane learns that it was away, so drawing
    // nothing is enough to send it back to its start.
    h.frame([] {});
    frame();
    EXPECT_EQ(pane->screen(), Screen::gallery);

    // Without a card sheet there is no "Make a Card…" and the gallery shares nothing.
    pane = makePane(false);
    // The record still holds the share callback of the pane before; this frame overwrites it with
    // what the new pane hands on.
    frame();
    EXPECT_FALSE(seen.galleryShare);
    openEditor();
    EXPECT_FALSE(pane->drawn().makeCard);
}

TEST_F(MiniPaneTest, ATypedNameCommitsOnBackOnFocusLossOnReturnAndWhenTheSettingsClose) {
    // Taken while the device still carries no typed name; it is the name that a blank entry must
    // fall back to.
    const std::string finish = model->device().theme().name;
    struct Case {
        const char* how;
        std::string typed;
        std::function<void()> commit;
        std::string stored;
    };
    // Each stored name differs from the one before it, or the check that nothing is stored while
    // typing would fail. The third case shows the trimming, "  Red One  " becoming "Red One", and
    // the fourth turns spaces alone into the finish's name.
    const Case cases[] = {
        {"the back key", "Blue Note", [&] { click(pane->drawn().back.centre()); }, "Blue Note"},
        {"focus moved to the column", "Green Room",
         [&] {
             // Eight points inside the column's lower left corner: a place away from the name
             // field, so the click only takes the focus from it.
             click({pane->drawn().column.min.x + 8, pane->drawn().column.max.y - 8});
         },
         "Green Room"},
        {"Return", "  Red One  ", [&] { pressKey(SDL_SCANCODE_RETURN); }, "Red One"},
        {"Return on a blank", "   ", [&] { pressKey(SDL_SCANCODE_RETURN); }, finish},
        {"Esc closing the settings", "Night Bus", [&] { model->closeSettings(); }, "Night Bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        model->settingsOpen.set(true);
        openEditor();
        // Emptied after the editor has opened, so the first name collected belongs to the
        // gallery's return after the commit.
        seen.namesAtGallery.clear();
        typeName(c.typed);
        EXPECT_TRUE(pane->naming());
        EXPECT_NE(model->device().name, c.stored) << "nothing stored while typing";
        c.commit();
        // Checked before another frame is drawn. In the last case `commit` draws none itself, so
        // closing the settings has to store the name directly and cannot leave it to the pane's
        // next drawing.
        EXPECT_EQ(model->device().name, c.stored);
        EXPECT_FALSE(pane->naming());
        if (model->settingsOpen.get()) {
            frame();
            if (pane->screen() == Screen::editor) {
                EXPECT_EQ(pane->draftName(), c.stored);
            }
        }
        if (pane->screen() == Screen::gallery) {
            ASSERT_FALSE(seen.namesAtGallery.empty());
            EXPECT_EQ(seen.namesAtGallery.front(), c.stored) << "renamed before the gallery returned";
        }
        h.frame([] {});  // the pane goes, and comes back afresh
    }
}

TEST_F(MiniPaneTest, AnUnnamedDevicesNameFollowsItsFinishUnlessTheFieldHasFocus) {
    // The rest depends on this: only a device without a typed name takes its finish's name.
    ASSERT_FALSE(model->device().named);
    openEditor();
    model->setMiniFinish(std::string("device.lemon"));
    frame();
    const std::string followed = model->device().name;
    EXPECT_EQ(followed, Theme::finish(std::string("device.lemon"))->name);
    EXPECT_EQ(pane->draftName(), followed) << "the field shows the new name at once";

    // With the field focused the typed text stays, and commits when the focus leaves.
    typeName("Mine");
    // The finish changes while the field has the focus, so two names are in play: the stored one
    // follows the finish to device.pool's name, and the draft stays "Mine".
    model->setMiniFinish(std::string("device.pool"));
    frame();
    EXPECT_EQ(model->device().name, Theme::finish(std::string("device.pool"))->name);
    EXPECT_EQ(pane->draftName(), "Mine");
    click({pane->drawn().column.min.x + 8, pane->drawn().column.max.y - 8});
    EXPECT_EQ(model->device().name, "Mine");
    // From here on the device counts as named, so its name is no longer the finish's.
    EXPECT_TRUE(model->device().named);
}

TEST_F(MiniPaneTest, TheDevicesKeysAndReadout) {
    loadSong();
    // Called before and after the keys. A case changes only the members it expects to differ in
    // the first snapshot, and everything else must come out as it was.
    const auto now = [&] {
        return PaneKeyState{fake->isPlaying(),      model->loop.get(),       pane->pickingKey(),
                            model->frozen.get(),    model->miniLayout.get(), model->miniFace.get(),
                            model->loopStart.get(), model->loopEnd.get()};
    };
    // An empty `before` keeps the state the case above has left; an empty `expect` means that the
    // state must end as it began.
    struct Case {
        const char* what;
        std::function<void()> before;
        std::vector<int> keys;  // -1: the readout
        std::function<void(PaneKeyState&)> expect;
    };
    // Settings carry over from case to case: the press made twice still has freeze as its job.
    // Only the playing state and an open picker are put back by the loop.
    const Case cases[] = {
        {"play", nullptr, {0}, [](PaneKeyState& s) { s.playing = true; }},
        {"view key on player",
         [&] { model->setMiniLayout(MiniLayout::player); },
         {3},
         [](PaneKeyState& s) { s.layout = MiniLayout::portrait; }},
        {"view key on portrait",
         [&] { model->setMiniLayout(MiniLayout::portrait); },
         {3},
         [](PaneKeyState& s) { s.layout = MiniLayout::landscape; }},
        {"readout on clock",
         [&] { model->setMiniFace(MiniFace::clock); },
         {-1},
         [](PaneKeyState& s) { s.face = MiniFace::meters; }},
        {"readout on tape",
         [&] { model->setMiniFace(MiniFace::tape); },
         {-1},
         [](PaneKeyState& s) { s.face = MiniFace::clock; }},
        {"the key's place once, on freeze",
         [&] { model->setMiniKey(MiniKey::freeze); },
         {2},
         [](PaneKeyState& s) { s.picking = true; }},
        {"the key's place twice", nullptr, {2, 2}, nullptr},
        {"loop on to off",
         [&] {
             model->loop.set(true);
             model->loopStart.set(0.25);
             model->loopEnd.set(0.5);
         },
         {1},
         [](PaneKeyState& s) {
             // Switching the loop off also drops its range: 0.25 to 0.5 goes back to 0 to 1.
             s.loop = false;
             s.loopStart = 0;
             s.loopEnd = 1;
         }},
        {"loop off to on",
         [&] {
             // The same range with the loop off: switching it on must keep 0.25 and 0.5, so `loop`
             // is the only member expected to change.
             model->loop.set(false);
             model->loopStart.set(0.25);
             model->loopEnd.set(0.5);
         },
         {1},
         [](PaneKeyState& s) { s.loop = true; }},
        {"full-window key and beyond", nullptr, {4, 5}, nullptr},
    };
    openEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake->pause();
        if (c.before) c.before();
        // Lets the pane draw the state just set, so the view in `seen` and the snapshot below
        // belong to it.
        frame();
        PaneKeyState expected = now();
        if (c.expect) c.expect(expected);
        for (const int key : c.keys) {
            ASSERT_TRUE(seen.device);
            if (key < 0) {
                seen.device->onReadout();
            } else {
                seen.device->onKey(key);
            }
            // Frames after each press let the picker finish opening before the second press closes
            // it again.
            frames(20);
        }
        EXPECT_EQ(now(), expected);
        EXPECT_EQ(pane->drawn().picker.has_value(), pane->pickingKey());
        // An open picker is closed by the same key that opened it, so the next case starts without
        // one.
        if (pane->pickingKey()) {
            seen.device->onKey(2);
            frames(30);
        }
    }
}

TEST_F(MiniPaneTest, ThePickerOverTheDeviceTakesItsClicks) {
    openEditor();
    seen.device->onKey(2);
    frames(30);
    ASSERT_TRUE(pane->drawn().picker);
    // Copied, because the pane's boxes change with the frames that the click draws.
    const MiniPlayerSettings::Box picker = *pane->drawn().picker;
    // Without this overlap the click below could miss the device for the wrong reason, and the
    // count of 0 would prove nothing.
    EXPECT_GT(picker.max.y, pane->drawn().device.min.y) << "it stands over the device";
    EXPECT_LE(picker.max.y, pane->drawn().openMini.min.y) << "and above the bottom row";
    // The fourth job (freeze): keys from the left inside the panel's padding, in its bottom line.
    const float x = picker.min.x + MiniKeyPicker::kPaddingH +
                    3 * (MiniKeyPicker::kKey + MiniKeyPicker::kKeySpacing) + MiniKeyPicker::kKey / 2;
    // Counted up from the panel's bottom edge: past the two paddings, then half a key to reach the
    // middle of its bottom line.
    const float y =
        picker.max.y - MiniKeyPicker::kPaddingBottom - MiniKeyPicker::kPaddingV - MiniKeyPicker::kKey / 2;
    click({x, y});
    EXPECT_EQ(model->miniKey.get(), MiniKey::freeze);
    // The device's button lies under the panel, so a click that fell through would be counted
    // here. The click after the picker has closed brings the same counter to 1 and shows that it
    // does count.
    EXPECT_EQ(seen.deviceClicks, 0);
    frames(30);
    EXPECT_FALSE(pane->pickingKey());
    EXPECT_FALSE(pane->drawn().picker);
    // Below the header the device takes its clicks.
    click(pane->drawn().device.centre());
    EXPECT_EQ(seen.deviceClicks, 1);
}

TEST_F(MiniPaneTest, TheSummaryAndOpeningTheMiniPlayer) {
    model->setMiniLayout(MiniLayout::stage);
    model->setMiniFace(MiniFace::clock);
    openEditor();
    const std::string summary = model->device().theme().name + " \u00b7 Stage Only \u00b7 Clock";
    EXPECT_EQ(MiniPlayerSettings::summary(*model), summary);
    const auto marks = recorded([&] { pane->show({0, 0}, kPaneDisplay); });
    EXPECT_TRUE(testkit::hasText(marks, summary));
    bool hint = false;
    // Only the start is compared, since the hint is wrapped and its lines are recorded as separate
    // texts.
    for (const std::string& text : testkit::textsOf(marks))
        hint = hint || text.rfind("Drag it to turn it over.", 0) == 0;
    EXPECT_TRUE(hint) << "the hint's first line";

    // In full screen the mini player refuses; the settings have closed already and stay closed.
    windows.fullScreen = true;
    // The refusal is told by a message and not by keeping the settings open, so all three states
    // are checked.
    click(pane->drawn().openMini.centre());
    EXPECT_FALSE(model->settingsOpen.get());
    EXPECT_FALSE(model->mini.get());
    EXPECT_EQ(model->message.get(), std::optional<std::string>("Leave full screen first."));

    // Out of full screen the settings close and the mini player opens.
    model->settingsOpen.set(true);
    windows.fullScreen = false;
    // The pane was last on the editor; a frame without it brings it back to the gallery, where
    // `openEditor` has to begin.
    h.frame([] {});
    openEditor();
    click(pane->drawn().openMini.centre());
    EXPECT_FALSE(model->settingsOpen.get());
    EXPECT_TRUE(model->mini.get());
}

TEST_F(MiniPaneTest, TheStudioFollowsTheSettingsPalette) {
    struct Case {
        const Theme& palette;
        const DeviceStudio& studio;
    };
    const Case cases[] = {{Theme::paper(), DeviceStudio::lightStudio()},
                          {Theme::graphite(), DeviceStudio::darkStudio()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette.name);
        // The case before ends on the card sheet; this frame makes the pane start on the gallery
        // again.
        h.frame([] {});
        // Frames are drawn by hand here because `openEditor` draws under paper, which would give
        // the second case the wrong studio.
        h.frame([&] { pane->show({0, 0}, kPaneDisplay); }, testkit::KitHarness::kFrame, c.palette);
        runMenu(model->device().id, "Open");
        for (int i = 0; i < 30; ++i)
            h.frame([&] { pane->show({0, 0}, kPaneDisplay); }, testkit::KitHarness::kFrame, c.palette);
        ASSERT_EQ(pane->screen(), Screen::editor);
        // At scale 1 a pixel is a point, so the pane's boxes can be used as pixel positions once
        // they are cut to whole numbers.
        const gl::Image picture = h.render(
            [&] {
                pane->show({0, 0}, kPaneDisplay);
            },
            1, testkit::KitHarness::kFrame, c.palette);
        const MiniPlayerSettings::Drawn& d = pane->drawn();
        const RGB backdrop{c.studio.backdrop[0], c.studio.backdrop[1], c.studio.backdrop[2]};
        // Beside the device (the stand-in draws nothing) and right of the summary.
        EXPECT_TRUE(testkit::near(testkit::colourAt(picture, static_cast<int>(d.column.max.x) - 12,
                                                    static_cast<int>(d.device.centre().y)),
                                  testkit::bytesOf(backdrop)));
        EXPECT_EQ(seen.device->studio, c.studio);
        // Recorded when the gallery was drawn at the start of this case; the editor's frames since
        // then have not replaced it.
        EXPECT_EQ(*seen.galleryStudio, c.studio);
        // The settings column keeps the palette's own ground.
        EXPECT_TRUE(testkit::near(testkit::colourAt(picture, static_cast<int>(d.tweaks.min.x) + 4,
                                                    static_cast<int>(d.tweaks.min.y) + 4),
                                  testkit::bytesOf(c.palette.bg)));
        click(d.makeCard->centre());
        // `click` has just drawn its frames under paper, so frames in the case's own palette must
        // follow before the sheet's studio is read.
        for (int i = 0; i < 5; ++i)
            h.frame([&] { pane->show({0, 0}, kPaneDisplay); }, testkit::KitHarness::kFrame, c.palette);
        EXPECT_EQ(*seen.sheetStudio, c.studio);
    }
}

TEST_F(MiniPaneTest, TheDeviceStandsBetweenTheHeaderAndTheBottomRow) {
    openEditor();
    frame();
    // A copy, as the narrow frames below overwrite what the pane has drawn.
    const MiniPlayerSettings::Drawn wide = pane->drawn();
    const float wideTop = pane->topRoom();
    // The header's room is measured from the column's top and the bottom row's from its lower
    // edge; the device fills exactly what is left, less the fixed gap under the header.
    EXPECT_FLOAT_EQ(wide.device.min.y,
                    wide.column.min.y + pane->topRoom() + MiniPlayerSettings::kDeviceBelowHeader);
    EXPECT_FLOAT_EQ(wide.device.max.y, wide.column.max.y - pane->bottomRoom());
    EXPECT_GE(pane->bottomRoom(), wide.column.max.y - wide.openMini.min.y);
    EXPECT_LE(wide.name.max.x - wide.name.min.x, MiniPlayerSettings::kNameMaxWidth);

    // A narrow pane wraps the hint onto more lines: the header grows, and the device moves down as much.
    const ImVec2 narrow{MiniPlayerTweaks::kWidth + 1 + 360, kPaneDisplay.y};
    // Here the pane is only 361 points wider than the settings column, which leaves the hint less
    // room for a line.
    for (int i = 0; i < 2; ++i) h.frame([&] { pane->show({0, 0}, narrow); });
    const MiniPlayerSettings::Drawn d = pane->drawn();
    EXPECT_GT(d.hint.max.y - d.hint.min.y, wide.hint.max.y - wide.hint.min.y);
    EXPECT_GT(pane->topRoom(), wideTop);
    // The gap under the header is constant, so it drops out of the difference: a header 18 points
    // taller puts the device exactly 18 points lower.
    EXPECT_FLOAT_EQ(d.device.min.y - wide.device.min.y, pane->topRoom() - wideTop);
    // The settings column keeps to the pane's right edge, so the narrowing is taken from the
    // device's side.
    EXPECT_EQ(d.tweaks.max.x, narrow.x);
}

}  // namespace
}  // namespace tessaron
