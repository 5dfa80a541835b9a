// Discover's chip, list and note on the kit's harness and its fake clock: a model and a Discover record
// on a temporary store, a real updater, and the views drawn as the header and the dropdown hold them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/discovery.h"
#include "app/updater.h"
#include "kit/dropdown.h"
#include "kit_harness.h"
#include "onboarding/discover_chip.h"
#include "onboarding/discover_list.h"
#include "onboarding/discover_note.h"
#include "platform/core/main_queue.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

// A made-up feature at the panel, with or without a picture.
Discover::Entry entryOf(const std::string& title, bool preview = true) {
    // The key has to exist in the table of places. Each made-up entry borrows this place, so it
    // carries a real anchor and picture whatever its title is.
    Discover::Place place = Discover::places().at("1.5/Hold to group");
    // `place` is a copy, so dropping its picture leaves the shared table as it was for the next
    // entry.
    if (!preview) place.preview.reset();
    // Version and title together give the id the tests use: title "One" under "1.5" is "1.5/One",
    // so two entries in one test need different titles.
    return Discover::Entry{"1.5", WhatsNew::Item{title, "What it does, in a line or two.", {}, {}}, place};
}

// Everything one test needs, built fresh on its own temporary store. Each helper draws exactly one
// frame and returns what the view recorded for it, so a test reads as a series of frames with
// changes in between.
struct Rig {
    Rig() : h({900, 900}) {
        AppServices s;
        const std::filesystem::path work = xdg.cache() / "tessaron" / "work";
        // `work` is captured by value: the services move into the model and outlive this
        // constructor.
        s.workFolder = [work] { return work; };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        updater = std::make_unique<Updater>();
        // The store gets this value before the record is built on it. With "1.4" here and version
        // "1.5" the record starts with one unseen entry, which the tests that never call entries()
        // assert first.
        Defaults::standard().set(settings::discoverSince, "1.4");
        discovery = std::make_unique<Discovery>(Defaults::standard(), "1.5");
        h.kit().setHaptics(h.haptics);
    }
    // The dropdown is shared by the whole process, so a panel left open would reach into the next
    // test. It closes and one more frame runs while the record still exists, as closing a note can
    // mark its entry seen. The store closes last, after the objects built on it.
    ~Rig() {
        Dropdown::shared().close();
        h.frame([] {});
        discovery.reset();
        updater.reset();
        model.reset();
        Defaults::closeStandard();
    }
    // Replaces the unseen list outright, so a test picks titles and order itself and the version's
    // real entry is gone.
    void entries(std::vector<Discover::Entry> list) { discovery->unseen.set(std::move(list)); }

    // The fake clock moves on by `seconds` for this one frame, so a long animation can be crossed
    // in a single call. The id used for drawing and for reading back must be the same.
    std::optional<DiscoverChip::Shown> chip(double seconds = KitHarness::kFrame) {
        h.frame(
            [&] {
                ImGui::SetCursorScreenPos({40, 40});
                DiscoverChip{.discovery = discovery.get(), .updater = updater.get()}.show(*model, 20,
                                                                                          "##chip");
            },
            seconds);
        return DiscoverChip::shown("##chip");
    }
    // One frame of the list as the dropdown holds it; `closes` counts its close actions.
    std::optional<DiscoverList::Drawn> list(double seconds = KitHarness::kFrame) {
        h.frame(
            [&] {
                ImGui::SetCursorScreenPos({40, 40});
                DiscoverList{
                    .discovery = discovery.get(), .close = [this] { ++closes; }, .currentNotes = currentNotes}
                    .show(*model, "##list");
            },
            seconds);
        return DiscoverList::drawn("##list");
    }
    // The view takes the address of `entry`, so the caller's object has to live through the frame.
    std::optional<DiscoverNote::Drawn> note(const Discover::Entry& entry) {
        h.frame([&] {
            ImGui::SetCursorScreenPos({40, 40});
            DiscoverNote{.discovery = discovery.get(), .entry = &entry}.show(*model, "##note");
        });
        return DiscoverNote::drawn("##note");
    }
    // A frame of the presenter with `anchors` drawn at a card-sized place.
    void present(const std::vector<std::string>& anchors) {
        // Anchors are registered inside the frame and before show(), so the presenter finds them
        // in that same frame. The tests count on an anchor drawn in an earlier frame not being
        // found again.
        h.frame([&] {
            for (const std::string& anchor : anchors)
                DiscoverNotePresenter::places()[anchor] = Dropdown::Rect{{40, 100}, {340, 143}};
            DiscoverNotePresenter{discovery.get()}.show(*model);
        });
    }
    static ImVec2 centre(ImVec2 min, ImVec2 max) { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }

    // Declared first, so the temporary folders exist before the harness and the model and are
    // removed after them.
    testkit::TempXdg xdg;
    KitHarness h;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<Discovery> discovery;
    // A member rather than a fixed call, so that a test can swap in a version without notes. Each
    // list drawn gets its own copy.
    std::function<std::optional<WhatsNew>()> currentNotes = [] { return WhatsNew::current(); };
    int closes = 0;
};

TEST(DiscoverChip, HidesWithNothingUnseenInLiveMiniExpandedAndWhileAnUpdateWaits) {
    struct Case {
        const char* what;
        std::function<void(Rig&)> set;
        bool visible;
    };
    // The first case is the control: the same rig without a change shows the chip, so each hidden
    // case is down to its own `set`.
    const std::vector<Case> cases{
        {"one unseen", [](Rig&) {}, true},
        {"nothing unseen", [](Rig& r) { r.entries({}); }, false},
        {"Live mode", [](Rig& r) { r.model->liveMode.set(true); }, false},
        {"mini player", [](Rig& r) { r.model->mini.set(true); }, false},
        {"expanded stage", [](Rig& r) { r.model->expanded.set(true); }, false},
        {"update waits",
         [](Rig& r) {
             r.updater->ready.set(Updater::Ready{"1.6", std::nullopt, nullptr});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        ASSERT_EQ(r.discovery->unseen().size(), 1u);
        c.set(r);
        std::optional<DiscoverChip::Shown> shown = r.chip();
        // With the frame before, 31 frames run, so that a chip on its way in or out has settled
        // before it is checked.
        for (int i = 0; i < 30; ++i) shown = r.chip();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->visible, c.visible);
        // A hidden chip takes no width either: its left and right edges meet.
        EXPECT_EQ(shown->max.x > shown->min.x, c.visible);
    }
}

TEST(DiscoverChip, ArrivesTwinklesWhenTheCountDropsAndLeavesAfterTheLast) {
    Rig r;
    r.entries({entryOf("One"), entryOf("Two")});
    std::optional<DiscoverChip::Shown> shown = r.chip();
    EXPECT_EQ(shown->shown, 2);
    EXPECT_EQ(shown->pulse, 1);  // the arrival plays once
    // Icons are compared by address: each getter returns a reference to one lasting object.
    EXPECT_EQ(shown->icon, &DiscoverChip::arrivalIcon());
    shown = r.chip(0.5);
    EXPECT_FALSE(shown->arrived);
    // 0.5 s and then 0.11 s put this frame 0.61 s after the first one, just past the end of the
    // arrival.
    shown = r.chip(0.11);
    EXPECT_TRUE(shown->arrived);
    EXPECT_EQ(shown->icon, &DiscoverChip::twinkleIcon());

    // 2 → 1: the number rolls and the twinkle plays once.
    r.discovery->markSeen({"1.5/One"});
    shown = r.chip();
    EXPECT_EQ(shown->shown, 1);
    EXPECT_EQ(shown->pulse, 2);
    // Another frame with the same count leaves the pulse at 2: it counts changes, not frames.
    shown = r.chip();
    EXPECT_EQ(shown->pulse, 2);

    // Leaving Live mode twinkles once more.
    r.model->liveMode.set(true);
    // This frame has to be drawn in Live mode. If the mode were set and cleared between two
    // frames, the chip would never be drawn in it and would have nothing to return from.
    r.chip();
    r.model->liveMode.set(false);
    shown = r.chip();
    EXPECT_TRUE(shown->visible);
    EXPECT_EQ(shown->pulse, 3);

    // The last seen: the star goes dark, the number stays, the chip fades 0.5 s later and stays gone.
    r.discovery->markAllSeen();
    shown = r.chip();
    EXPECT_TRUE(shown->leaving);
    EXPECT_TRUE(shown->visible);
    EXPECT_EQ(shown->icon, &DiscoverChip::leavingIcon());
    // Nothing is unseen any more, yet the number on show stays 1 and does not roll to 0.
    EXPECT_EQ(shown->shown, 1);
    EXPECT_EQ(shown->pulse, 4);
    shown = r.chip(0.45);
    EXPECT_TRUE(shown->visible);
    // 0.45 s and 0.06 s make 0.51 s since the chip began to leave, just past the half second.
    shown = r.chip(0.06);
    EXPECT_FALSE(shown->leaving);
    EXPECT_FALSE(shown->visible);
    for (int i = 0; i < 60; ++i) shown = r.chip();
    EXPECT_FALSE(shown->visible);
    EXPECT_EQ(shown->max.x, shown->min.x);
}

TEST(DiscoverChip, IconsFollowTheirPictures) {
    const DotIcon& twinkle = DiscoverChip::twinkleIcon();
    const DotIcon& arrival = DiscoverChip::arrivalIcon();
    const DotIcon& leaving = DiscoverChip::leavingIcon();
    ASSERT_EQ(twinkle.frames.size(), 5u);
    ASSERT_EQ(arrival.frames.size(), 5u);
    ASSERT_EQ(leaving.frames.size(), 4u);
    // The star picture: row 5 columns 1–5 and column 3 rows 3–7; the small plus around row 2 column 6.
    const DotIcon::Frame star{0b0000010, 0b0000111, 0b0010010, 0b0010000, 0b1111100, 0b0010000, 0b0010000};
    // Each value is one row from the top, and the highest of its seven bits is column 1. The fifth
    // value, 0b1111100, is therefore row 5 with columns 1 to 5 lit.
    EXPECT_EQ(twinkle.frames[0], star);
    EXPECT_EQ(arrival.frames[0], star);
    // Parentheses make seven rows of 0; braces would make the two rows 7 and 0.
    EXPECT_EQ(leaving.frames[0], DotIcon::Frame(7, 0));  // it ends dark
    // A single dot at row 5, column 3, where the star's two arms cross.
    EXPECT_EQ(arrival.frames[1], (DotIcon::Frame{0, 0, 0, 0, 0b0010000, 0, 0}));
}

TEST(DiscoverList, TheRowLastHoveredStaysShownUntilAnotherOrItsEntryIsSeen) {
    Rig r;
    r.entries({entryOf("One"), entryOf("Two", false), entryOf("Three")});
    std::optional<DiscoverList::Drawn> drawn = r.list();
    ASSERT_EQ(drawn->rows.size(), 3u);
    // No row has been hovered yet, so the first entry is on show.
    EXPECT_EQ(drawn->shownEntry, "1.5/One");
    EXPECT_TRUE(drawn->picture);
    EXPECT_EQ(drawn->size.x, DiscoverList::kWidth);

    r.h.pointer(Rig::centre(drawn->rowMin[1], drawn->rowMax[1]));
    drawn = r.list();
    // The pointer rests for a second frame, so the check does not hang on whether a hover shows in
    // the same frame or the next.
    drawn = r.list();
    EXPECT_EQ(drawn->shownEntry, "1.5/Two");
    EXPECT_FALSE(drawn->picture);  // an entry without a preview shows none
    r.h.pointer({800, 800});
    drawn = r.list();
    EXPECT_EQ(drawn->shownEntry, "1.5/Two");

    r.h.pointer(Rig::centre(drawn->rowMin[2], drawn->rowMax[2]));
    // The hover needs a frame of its own before the pointer leaves, or the list would never see
    // it.
    r.list();
    r.h.pointer({800, 800});
    drawn = r.list();
    EXPECT_EQ(drawn->shownEntry, "1.5/Three");
    // The entry on show is the one marked, so the list falls back to the first one left.
    r.discovery->markSeen({"1.5/Three"});
    drawn = r.list();
    EXPECT_EQ(drawn->shownEntry, "1.5/One");

    // A new opening starts at the first entry.
    r.h.pointer(Rig::centre(drawn->rowMin[1], drawn->rowMax[1]));
    // "Two" is hovered first, so finding "One" afterwards can only come from the new opening.
    r.list();
    // Frames without the list stand for a closed dropdown: the list has no close call here, and
    // its memory of the hovered row has to lapse by not being drawn.
    r.h.frame([] {});
    r.h.frame([] {});
    r.h.pointer({800, 800});
    drawn = r.list();
    EXPECT_EQ(drawn->shownEntry, "1.5/One");

    r.entries({});
    drawn = r.list();
    EXPECT_TRUE(drawn->rows.empty());
    EXPECT_EQ(drawn->shownEntry, std::nullopt);
    EXPECT_FALSE(drawn->picture);
}

TEST(DiscoverList, TheFooterLightsTheButtonUnderThePointerAndItsActionsCloseFirst) {
    Rig r;
    r.entries({entryOf("One"), entryOf("Two")});
    std::optional<DiscoverList::Drawn> drawn = r.list();
    r.h.pointer(Rig::centre(drawn->allMin, drawn->allMax));
    // The footer's buttons are numbered from the left action on: 0 is "All of What's New", 1 is
    // "Mark as seen", and no value means the pointer is on neither.
    EXPECT_EQ(r.list()->footHover, 0);
    r.h.pointer(Rig::centre(drawn->seenMin, drawn->seenMax));
    EXPECT_EQ(r.list()->footHover, 1);
    r.h.pointer({800, 800});
    EXPECT_EQ(r.list()->footHover, std::nullopt);

    // "All of What's New" in a version without notes opens the newest.
    r.currentNotes = [] { return std::optional<WhatsNew>(); };
    const ImVec2 all = Rig::centre(drawn->allMin, drawn->allMax);
    r.h.pointer(all, true);
    // A click takes two frames, one with the button down and one with it up; the action runs on
    // the release.
    r.list();
    r.h.pointer(all, false);
    r.list();
    // The count goes 1, 2, 3 through this test, so each action closes the dropdown once and not
    // again on later frames.
    EXPECT_EQ(r.closes, 1);
    ASSERT_TRUE(r.model->whatsNew.get());
    EXPECT_EQ(r.model->whatsNew.get()->version, WhatsNew::builtIn().front().version);

    // A row goes to its place: the note shows, nothing is marked seen.
    drawn = r.list();
    const ImVec2 row = Rig::centre(drawn->rowMin[1], drawn->rowMax[1]);
    // Hidden on purpose, so that the check below proves the row brings the panel back.
    r.model->setPanelHidden(true);
    r.h.pointer(row, true);
    r.list();
    r.h.pointer(row, false);
    r.list();
    EXPECT_EQ(r.closes, 2);
    ASSERT_TRUE(r.discovery->note());
    EXPECT_EQ(r.discovery->note()->id(), "1.5/Two");
    EXPECT_FALSE(r.model->panelHidden());
    EXPECT_EQ(r.discovery->unseen().size(), 2u);

    // "Mark as seen" empties the list.
    const ImVec2 seen = Rig::centre(drawn->seenMin, drawn->seenMax);
    r.h.pointer(seen, true);
    r.list();
    r.h.pointer(seen, false);
    r.list();
    EXPECT_EQ(r.closes, 3);
    EXPECT_TRUE(r.discovery->unseen().empty());
}

TEST(DiscoverNote, IsWiderWithAPictureAndOffersTheNextFeature) {
    Rig r;
    const Discover::Entry with = entryOf("One"), without = entryOf("Two", false);
    // The list and the note are set separately: the note says what is on show, and the list is
    // where the next feature is looked for.
    r.entries({with});
    r.discovery->note.set(with);
    std::optional<DiscoverNote::Drawn> drawn = r.note(with);
    EXPECT_EQ(drawn->contentWidth, DiscoverNote::kWide);
    EXPECT_EQ(drawn->max.x - drawn->min.x, DiscoverNote::kWide + 2 * DiscoverNote::kPadding);
    EXPECT_TRUE(drawn->picture);
    EXPECT_EQ(drawn->next, std::nullopt);  // the only entry is on show

    // "Two" is on show and listed first, so the next one offered is "One".
    r.entries({without, with});
    r.discovery->note.set(without);
    drawn = r.note(without);
    EXPECT_EQ(drawn->contentWidth, DiscoverNote::kNarrow);
    EXPECT_FALSE(drawn->picture);
    EXPECT_EQ(drawn->next, "Next: One");

    // "Next: " marks this one seen and shows the next.
    const ImVec2 next = Rig::centre(drawn->nextMin, drawn->nextMax);
    r.h.pointer(next, true);
    r.note(without);
    r.h.pointer(next, false);
    r.note(without);
    // "Two" has left the list and "One" remains, now as the note.
    EXPECT_EQ(r.discovery->unseen().size(), 1u);
    ASSERT_TRUE(r.discovery->note());
    EXPECT_EQ(r.discovery->note()->id(), "1.5/One");

    // "Got it" marks it seen.
    drawn = r.note(with);
    // Taken from the note as redrawn for "One": that one is wide, and the button's place in the
    // narrow note need not fit it.
    const ImVec2 gotIt = Rig::centre(drawn->gotItMin, drawn->gotItMax);
    r.h.pointer(gotIt, true);
    r.note(with);
    r.h.pointer(gotIt, false);
    r.note(with);
    EXPECT_EQ(r.discovery->note(), std::nullopt);
    EXPECT_TRUE(r.discovery->unseen().empty());
}

TEST(DiscoverNote, OpensOnlyUnderItsAnchorAndAnyCloseMarksItSeen) {
    Rig r;
    r.h.windowTakesInput = false;
    ASSERT_EQ(r.discovery->unseen().size(), 1u);
    // A copy, as the same entry is set as the note again further down, after the record has
    // changed.
    const Discover::Entry entry = r.discovery->unseen().front();

    // A plain drag: the note opens on that card 0.35 s later, under the card's place.
    const Uuid card = Uuid::random();
    r.discovery->reached(card, false, "effects");
    r.present({"effects"});
    // Reaching the card only starts the wait, so a frame drawn at once opens nothing.
    EXPECT_FALSE(Dropdown::shared().isOpen());
    // The wait passes in a frame without any anchor; the note opens at the next one that draws it.
    r.h.frame([] {}, 0.36);
    r.present({"effects"});
    EXPECT_EQ(r.discovery->noteCard(), card);
    EXPECT_TRUE(Dropdown::shared().isOpen());
    r.present({"effects"});
    const std::optional<Dropdown::Rect> panel = Dropdown::shared().panel();
    ASSERT_TRUE(panel);
    // 143 is the bottom edge of the rectangle present() registers, so the panel hangs one gap
    // below it.
    EXPECT_EQ(panel->min.y, 143 + Dropdown::kGap);

    // Cleared by the model: it closes, and nothing more is marked.
    r.discovery->note.set(std::nullopt);
    r.present({"effects"});
    EXPECT_FALSE(Dropdown::shared().isOpen());
    // Clearing the note from the model is not the user's close, so the entry stays unseen and can
    // be shown again.
    EXPECT_EQ(r.discovery->unseen().size(), 1u);

    // Another anchor shows nothing.
    r.discovery->note.set(entry);
    r.present({"elsewhere"});
    EXPECT_FALSE(Dropdown::shared().isOpen());

    // Escape (any close of the dropdown) marks it seen.
    r.present({"effects"});
    ASSERT_TRUE(Dropdown::shared().isOpen());
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    Dropdown::shared().filter(escape);
    // The key only closes the dropdown; the presenter needs a frame to notice that and mark the
    // entry.
    r.present({"effects"});
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_EQ(r.discovery->note(), std::nullopt);
    EXPECT_TRUE(r.discovery->unseen().empty());
}

}  // namespace
}  // namespace tessaron
