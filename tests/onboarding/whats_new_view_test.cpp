// The What's New sheet on the kit's harness and its fake clock: a model on a temporary store, a real
// updater holding a waiting update, and the sheet drawn in a window of its own as the root view's modal
// would hold it.
#include "onboarding/whats_new_view.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/updater.h"
#include "kit_harness.h"
#include "onboarding/whats_new_row.h"
#include "platform/core/main_queue.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

// Notes of groups with the given numbers of items, titled "G0", "I0.0", ...
WhatsNew notesOf(std::vector<int> sizes, std::string version = "1.5", bool pending = false) {
    WhatsNew notes{version, {}, pending};
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        WhatsNew::Group group{"G" + std::to_string(g), {}};
        for (int i = 0; i < sizes[g]; ++i)
            group.items.push_back({"I" + std::to_string(g) + "." + std::to_string(i), "Detail.", {}, {}});
        notes.groups.push_back(std::move(group));
    }
    return notes;
}

struct WhatsNewViewRig {
    WhatsNewViewRig() : h({900, 900}) {
        AppServices s;
        const std::filesystem::path work = xdg.cache() / "tessaron" / "work";
        s.workFolder = [work] { return work; };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        updater = std::make_unique<Updater>();
        view = std::make_unique<WhatsNewView>(*model, *updater);
        view->linkHost = "notes.example.org";
        view->openLink = [this](const std::string& address) { opened.push_back(address); };
        h.kit().setHaptics(h.haptics);
    }
    ~WhatsNewViewRig() {
        view.reset();
        updater.reset();
        model.reset();
        Defaults::closeStandard();
    }

    // One frame of the sheet `seconds` after the last; answers whether it closed.
    bool frame(const WhatsNew& notes, double seconds = KitHarness::kFrame) {
        bool closed = false;
        h.frame(
            [&] {
                ImGui::SetCursorScreenPos({100, 40});
                closed = view->show(notes);
            },
            seconds);
        return closed;
    }
    // A tap of `scancode` between two frames, as the window host hands it to ImGui: down over one frame
    // (answers whether the sheet closed in it), up by the next.
    bool tap(const WhatsNew& notes, int scancode) {
        h.holdKey(scancode);
        const bool closed = frame(notes);
        h.holdKey(scancode, false);
        return closed;
    }
    void click(const WhatsNew& notes, ImVec2 at) {
        h.pointer(at);
        frame(notes);
        h.pointer(at, true);
        frame(notes);
        h.pointer(at, false);
        frame(notes);
        h.pointer({-FLT_MAX, -FLT_MAX});
    }
    // A waiting update whose install action counts.
    void waitingUpdate() {
        updater->willInstallOnQuit("1.6", std::nullopt, [this] { ++installs; });
        MainQueue::shared().drain();
    }

    KitHarness h;
    testkit::TempXdg xdg;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<WhatsNewView> view;
    std::vector<std::string> opened;
    int installs = 0;
};

TEST(WhatsNewView, PartsComeInSlotBySlotWithTheFooterAfterTheLastRow) {
    struct Case {
        const char* name;
        std::vector<int> groups;
        std::vector<int> first;
        int lastOrder;  // of the last group's last row
        double footer;  // seconds
    };
    const Case cases[] = {
        {"4, 3 and 2", {4, 3, 2}, {1, 6, 10}, 12, 0.52},
        {"20 slots", {19}, {1}, 14, 0.60},
        {"no groups", {}, {}, 0, 0.08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WhatsNew notes = notesOf(c.groups);
        const WhatsNewView::Slots s = WhatsNewView::slots(notes);
        EXPECT_EQ(s.first, c.first);
        if (!s.order.empty()) {
            EXPECT_EQ(s.order.back().back(), c.lastOrder);
        }
        EXPECT_NEAR(s.footerDelay, c.footer, 1e-9);

        // Drawn on the clock: nothing but the header's version before the first slot, the footer just
        // after its delay and not before.
        WhatsNewViewRig r;
        r.frame(notes);
        EXPECT_EQ(r.view->drawn().titleOpacity, 0);
        r.frame(notes, c.footer - 0.002);
        EXPECT_EQ(r.view->drawn().footerOpacity, 0);
        EXPECT_GT(r.view->drawn().titleOpacity, 0);
        r.frame(notes, 0.01);
        EXPECT_GT(r.view->drawn().footerOpacity, 0);
    }
    // From slot 14 on, rows come in together at 0.56 s.
    const WhatsNewView::Slots twenty = WhatsNewView::slots(notesOf({19}));
    EXPECT_EQ(twenty.order[0][12], 14);
    EXPECT_EQ(twenty.order[0][18], 14);
    EXPECT_NEAR(WhatsNewView::slotDelay(twenty.order[0][18]), 0.56, 1e-9);
    WhatsNewViewRig r;
    const WhatsNew notes = notesOf({19});
    r.frame(notes);
    r.frame(notes, 0.558);
    EXPECT_EQ(r.view->drawn().rowOpacity[0][18], 0);
    EXPECT_GT(r.view->drawn().rowOpacity[0][11], 0);
    EXPECT_EQ(r.view->drawn().rowOpacity[0][13], 0);
    r.frame(notes, 0.01);
    EXPECT_GT(r.view->drawn().rowOpacity[0][18], 0);
    EXPECT_GT(r.view->drawn().rowOpacity[0][13], 0);
}

TEST(WhatsNewView, TheVersionLightsOneColumnEvery22Milliseconds) {
    for (const char* version : {"1.5", "1.6b", "1.0.1"}) {
        SCOPED_TRACE(version);
        WhatsNewViewRig r;
        const WhatsNew notes = notesOf({1}, version);
        r.frame(notes);
        const int columns = r.view->drawn().columns;
        EXPECT_EQ(r.view->drawn().lit, 0);
        r.frame(notes, 0.022 * 3 + 0.001);
        EXPECT_EQ(r.view->drawn().lit, 3);
        r.frame(notes, 0.022 * columns);
        EXPECT_EQ(r.view->drawn().lit, columns) << "every column, a letter's too";
        WhatsNewViewRig still;
        still.h.reduceMotion = true;
        still.frame(notes);
        EXPECT_EQ(still.view->drawn().lit, columns);
    }
    EXPECT_EQ(WhatsNewView::litColumns("1.5", 0.286 + 1e-6, false), 13);
    EXPECT_EQ(WhatsNewView::litColumns("1.5", 0.285, false), 12);
}

TEST(WhatsNewView, RowsDrawTheirIconTypeTheirTitleThenShowTheirDetail) {
    struct Case {
        const char* name;
        std::string title;
        int order;
        double since;
        bool reduceMotion;
        int drawn;
        std::size_t typed;
        bool named;
    };
    const Case cases[] = {
        {"before its icon", "Layers", 2, 0.199, false, 0, 0, false},
        {"icon drawn", "Layers", 2, 0.2005, false, 1, 0, false},
        {"typing", "Layers", 2, 0.2 + 3 * 0.014 + 1e-4, false, 1, 3, false},
        {"typed out", "Layers", 2, 0.2 + 6 * 0.014 + 1e-4, false, 1, 6, true},
        {"a later slot starts later", "Layers", 5, 0.2 + 6 * 0.014 + 1e-4, false, 0, 0, false},
        {"an empty title after one step", "", 2, 0.2 + 0.014 + 1e-4, false, 1, 0, true},
        {"an empty title before it", "", 2, 0.2 + 0.01, false, 1, 0, false},
        {"an accented letter types as one", "e\u0301t\u00e9", 2, 0.2 + 0.014 + 1e-4, false, 1, 1, false},
        {"an accented title typed out", "e\u0301t\u00e9", 2, 0.2 + 3 * 0.014 + 1e-4, false, 1, 3, true},
        {"Reduce Motion: all at once", "Layers", 14, 0, true, 0, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WhatsNewRow::Reveal r = WhatsNewRow::reveal(c.title, c.order, c.since, c.reduceMotion);
        EXPECT_EQ(r.drawn, c.drawn);
        EXPECT_EQ(r.typed, c.typed);
        EXPECT_EQ(r.named, c.named);
        EXPECT_EQ(r.iconVisible, c.drawn > 0 || c.reduceMotion);
    }
    EXPECT_FALSE(WhatsNewRow::reveal("Layers", 2, std::nullopt, false).iconVisible) << "not shown yet";

    // On the sheet: the visible title never ends inside a character, and the detail fades in once named.
    WhatsNew notes = notesOf({1});
    notes.groups[0].items[0].title = "Caf\u00e9 e\u0301";
    WhatsNewViewRig r;
    r.frame(notes);
    r.frame(notes, 0.2 + 4 * 0.014 + 1e-4);
    EXPECT_EQ(r.view->drawn().rowTitle[0][0], "Caf\u00e9");
    EXPECT_EQ(r.view->drawn().rowDetail[0][0], 0);
    r.frame(notes, 2 * 0.014);
    EXPECT_EQ(r.view->drawn().rowTitle[0][0], "Caf\u00e9 e\u0301");
    r.frame(notes, 0.5);
    EXPECT_GT(r.view->drawn().rowDetail[0][0], 0.99);

    // Reduce Motion: complete from the start, only fading in at its slot.
    WhatsNewViewRig still;
    still.h.reduceMotion = true;
    still.frame(notes);
    EXPECT_EQ(still.view->drawn().rowTitle[0][0], notes.groups[0].items[0].title);
    EXPECT_EQ(still.view->drawn().rowOpacity[0][0], 0);
    still.frame(notes, 0.1);
    EXPECT_GT(still.view->drawn().rowOpacity[0][0], 0);
}

TEST(WhatsNewView, RowsBelowTheScrollRevealWithTheOthers) {
    WhatsNewViewRig r;
    const WhatsNew notes = *WhatsNew::current("1.3");
    r.frame(notes);
    EXPECT_EQ(r.view->drawn().notesHeight, WhatsNewView::kMostNotesHeight);
    EXPECT_GT(r.view->drawn().contentHeight, 2 * WhatsNewView::kMostNotesHeight);
    r.frame(notes, 2);
    const auto& titles = r.view->drawn().rowTitle;
    EXPECT_EQ(titles.back().back(), notes.groups.back().items.back().title);
    EXPECT_GT(r.view->drawn().rowDetail.back().back(), 0.99);
    // Out of view, a row is dimmed.
    EXPECT_NEAR(r.view->drawn().rowOpacity.back().back(), 0.35, 0.01);
    EXPECT_GT(r.view->drawn().rowOpacity.front().front(), 0.99);
}

TEST(WhatsNewView, ContinueOrReturnCloses) {
    WhatsNewViewRig r;
    const WhatsNew notes = *WhatsNew::current("1.5");
    EXPECT_FALSE(r.frame(notes));
    r.frame(notes, 1);
    EXPECT_TRUE(r.view->drawn().continueKey);
    EXPECT_FALSE(r.view->drawn().later);
    EXPECT_EQ(r.view->drawn().subtitle, "Tessaron 1.5");
    EXPECT_TRUE(r.tap(notes, SDL_SCANCODE_RETURN)) << "a tap shorter than a frame";
    EXPECT_FALSE(r.tap(notes, SDL_SCANCODE_ESCAPE)) << "no cancel on notes of this version";

    bool closed = false;
    const ImVec2 at = r.view->drawn().continueAt;
    r.h.pointer(at);
    r.frame(notes);
    r.h.pointer(at, true);
    r.frame(notes);
    r.h.pointer(at, false);
    closed = r.frame(notes);
    EXPECT_TRUE(closed);
}

TEST(WhatsNewView, APendingSheetOffersTheRestartOnlyWhileNothingIsBeingMade) {
    const WhatsNew notes = notesOf({2}, "1.6", true);
    struct Case {
        const char* name;
        bool recording;
        bool queued;
        const char* message;
        bool enabled;
    };
    const Case cases[] = {
        {"idle", false, false, "Or it updates when you quit.", true},
        {"recording", true, false, "Stop recording to restart.", false},
        {"an export waits", false, true, "Or it updates when you quit.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WhatsNewViewRig r;
        r.waitingUpdate();
        r.model->recording.set(c.recording);
        if (c.queued) r.model->exportQueue.set({ExportRequest{}});
        r.frame(notes);
        r.frame(notes, 1);
        const WhatsNewView::Drawn& d = r.view->drawn();
        EXPECT_EQ(d.subtitle, "Tessaron 1.6 \u00b7 ready to install");
        EXPECT_EQ(d.message, c.message);
        EXPECT_TRUE(d.later);
        EXPECT_TRUE(d.restart);
        EXPECT_EQ(d.restartEnabled, c.enabled);
        EXPECT_FALSE(d.continueKey);

        // Return restarts when it can; the sheet stays either way.
        EXPECT_FALSE(r.tap(notes, SDL_SCANCODE_RETURN));
        EXPECT_EQ(r.installs, c.enabled ? 1 : 0);
        EXPECT_EQ(r.h.haptics.performed.size(), c.enabled ? 1u : 0u);
        r.click(notes, r.view->drawn().restartAt);
        EXPECT_EQ(r.installs, c.enabled ? 2 : 0);

        // The recording stops: the message and the key follow at once.
        r.model->recording.set(false);
        r.frame(notes);
        EXPECT_EQ(r.view->drawn().message, "Or it updates when you quit.");
        EXPECT_EQ(r.view->drawn().restartEnabled, !c.queued);

        // Esc is Later: the waiting update is forgotten and the sheet closes.
        EXPECT_TRUE(r.tap(notes, SDL_SCANCODE_ESCAPE));
        EXPECT_FALSE(r.updater->ready.get().has_value());
    }

    // An update that can't be installed from here offers Later alone.
    WhatsNewViewRig feed;
    feed.updater->willInstallOnQuit("1.6", std::nullopt, {});
    MainQueue::shared().drain();
    feed.frame(notes);
    EXPECT_TRUE(feed.view->drawn().later);
    EXPECT_FALSE(feed.view->drawn().restart);
    EXPECT_FALSE(feed.tap(notes, SDL_SCANCODE_RETURN));
}

TEST(WhatsNewView, NotesWithoutGroupsLinkToTheirPage) {
    WhatsNewViewRig r;
    const WhatsNew notes{"1.0.1", {}, true};
    r.frame(notes);
    ASSERT_TRUE(r.view->drawn().link);
    EXPECT_EQ(*r.view->drawn().link, "See what's new in 1.0.1");
    EXPECT_EQ(r.view->drawn().subtitle, "Tessaron 1.0.1 \u00b7 ready to install");
    r.click(notes, r.view->drawn().linkAt);
    EXPECT_EQ(r.opened, (std::vector<std::string>{"https://notes.example.org/whats-new#v1-0-1"}));

    // No address can be formed: the notes area stays empty.
    for (const auto& [host, version] : {std::pair{"", "1.0.1"}, std::pair{"notes.example.org", "1.0 beta"}}) {
        WhatsNewViewRig bare;
        bare.view->linkHost = host;
        bare.frame(WhatsNew{version, {}, false});
        EXPECT_FALSE(bare.view->drawn().link) << host << " " << version;
    }
}

}  // namespace
}  // namespace tessaron
