// The footer on the kit's harness: what its keys show and call in each state of the model, where its
// groups sit, and the hold keys held and clicked.
#include <gtest/gtest.h>

#include <functional>

#include "app/version.h"
#include "chrome/footer_view.h"
#include "chrome/hold_keys.h"
#include "chrome/menu_anchor.h"
#include "chrome/scrubber.h"
#include "footer_fixture.h"
#include "kit/dropdown.h"
#include "kit/panel_keys.h"

namespace tessaron {
namespace {

class FooterViewTest : public testkit::FooterFixture {
protected:
    void frame(double seconds = testkit::KitHarness::kFrame) {
        h.frame([&] { footer.draw({0, 0}, width); }, seconds);
    }
    // A press at the middle of what the last frame drew as `part`, released after `hold` seconds.
    void click(const std::string& part, double hold = testkit::KitHarness::kFrame) {
        ASSERT_TRUE(footer.drawnAt.count(part)) << part;
        const ImVec2 at = footer.drawnAt[part].centre();
        h.pointer(at, true);
        frame();
        frame(hold);
        h.pointer(at, false);
        frame();
    }
    FooterView::Transport transport() {
        return FooterView::transport(*model, Theme::dusk(), footer.reelsOut);
    }

    float width = 1160;
    FooterView footer{*model};
};

// What the transport keys show, state by state.
TEST_F(FooterViewTest, TransportKeysInEachState) {
    const Theme& theme = Theme::dusk();
    const RGB dim = theme.ink.movedTowards(theme.bg, 0.38);
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void(const FooterView::Transport&)> check;
    } cases[] = {
        {"no song", [] {},
         [&](const auto& t) {
             EXPECT_EQ(t.playColour, dim);
             EXPECT_EQ(t.playHelp, "Play (Space)");
             EXPECT_FALSE(t.exportEnabled);
             EXPECT_TRUE(t.libraryEnabled);
         }},
        {"a song", [&] { loadSong(); },
         [&](const auto& t) {
             EXPECT_EQ(t.playColour, theme.ink);
             EXPECT_TRUE(t.exportEnabled);
             EXPECT_TRUE(t.loopEnabled);
             EXPECT_EQ(t.recordTitle, "Record Video");
             EXPECT_EQ(t.recordHelp, "Record a video of the stage with the song, as you play it (Ctrl+R)");
         }},
        {"an input", [&] { listen(std::nullopt); },
         [&](const auto& t) {
             EXPECT_EQ(t.playHelp, "Stop listening to this computer (Space)");
             EXPECT_EQ(t.playLabel, "Stop listening");
             EXPECT_FALSE(t.loopEnabled);
             EXPECT_EQ(t.loopOpacity, 0.45);
             EXPECT_EQ(t.playColour, theme.ink);
         }},
        {"Spotify steered",
         [&] {
             steered = MusicApp::spotify;
             listen(std::pair{10.0, 200.0}).announced =
                 LiveTrack{"Song", std::nullopt, "Spotify", true, 200.0};
         },
         [&](const auto& t) {
             EXPECT_EQ(t.playHelp, "Pause Spotify (Space)");
             EXPECT_EQ(t.playLabel, "Pause");
             EXPECT_TRUE(t.playing);
         }},
        {"the export card", [&] { model->exportStage.set(AppModel::ExportStage{}); },
         [&](const auto& t) { EXPECT_FALSE(t.libraryEnabled); }},
        {"recording",
         [&] {
             loadSong();
             model->recording.set(true);
         },
         [&](const auto& t) {
             EXPECT_FALSE(t.exportEnabled);
             EXPECT_EQ(t.recordTitle, "Stop Recording");
             EXPECT_EQ(t.recordHelp, "Stop recording, and save the video (Ctrl+R)");
             EXPECT_TRUE(t.recordDown);
         }},
        {"reels still out", [&] { footer.reelsOut = true; },
         [&](const auto& t) {
             EXPECT_EQ(t.recordTitle, "Record Video");
             EXPECT_TRUE(t.recordDown);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->listening.set(false);
        model->listenerBox.set(nullptr);
        model->recording.set(false);
        model->exportStage.set(std::nullopt);
        model->playlist.set({});
        steered.reset();
        footer.reelsOut = false;
        c.setUp();
        c.check(transport());
    }
}

// The keys call the model: play, the loop (turning it off resets the stretch), record and stop.
TEST_F(FooterViewTest, KeysCallTheModel) {
    loadSong();
    frame();
    click("play");
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(h.haptics.performed.front(), Haptics::Pattern::generic);

    model->loopStart.set(0.25);
    click("loop");
    EXPECT_TRUE(model->loop.get());
    EXPECT_EQ(model->loopStart.get(), 0.25);
    click("loop");
    EXPECT_FALSE(model->loop.get());
    EXPECT_EQ(model->loopStart.get(), 0.0);

    click("record");
    model->recording.set(true);
    frame();
    click("record");
    EXPECT_EQ(calls, (std::vector<std::string>{"toggleRecording", "stopRecording"}));
}

// A right click on the record key opens its menu at the pointer; what cannot act now is dimmed and
// never runs.
TEST_F(FooterViewTest, TheRecordKeysMenuOffersExportAndTheLibrary) {
    frame();
    const ImVec2 at = footer.drawnAt["record"].centre();
    h.pointer(at);
    frame();
    ImGui::GetIO().MouseDown[1] = true;
    frame();
    ImGui::GetIO().MouseDown[1] = false;
    frame();
    frame(0.2);
    const std::optional<MenuShown> menu = menuShown();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->titles, (std::vector<std::string>{"Export Video\u2026", "Library\u2026"}));
    EXPECT_EQ(menu->enabled, (std::vector<bool>{false, true})) << "no song to export";
    EXPECT_NEAR(menu->topLeft.x, at.x, 0.5);
    for (const ImVec2 row : {menu->rowCentres[0], menu->rowCentres[1]}) {
        h.pointer(row, true);
        frame();
        h.pointer(row, false);
        frame();
    }
    EXPECT_EQ(calls, std::vector<std::string>{"toggleExportsShelf"});
    EXPECT_FALSE(menuIsOpen());
    Dropdown::shared().drop();
}

// The keys sit on the scrubber's dot row; the scrubber takes the room left, 260 to 760 points; the
// bar over the expanded stage has no credit line and no padding.
TEST_F(FooterViewTest, Layout) {
    frame();
    const float dotRow = footer.drawnAt["scrubber"].min.y + Scrubber::kDotRow;
    for (const char* key : {"play", "loop", "record", "Freeze", "Blackout", "Bypass", "volume"})
        EXPECT_FLOAT_EQ(footer.drawnAt[key].centre().y, dotRow) << key;
    EXPECT_FLOAT_EQ(footer.drawnAt["play"].min.y,
                    FooterView::kTopPadding + Scrubber::kDotRow - FooterView::kKey / 2);
    EXPECT_LT(footer.drawnAt["volume"].max.x, footer.drawnAt["credit"].min.x - 36);
    EXPECT_NEAR(footer.drawnAt["credit"].max.x, width, 1);

    for (const auto& [w, scrub] : {std::pair{600.0f, 260.0f}, {2400.0f, 760.0f}}) {
        width = w;
        frame();
        const FooterView::Box s = footer.drawnAt["scrubber"];
        EXPECT_FLOAT_EQ(s.max.x - s.min.x, scrub) << w;
    }
    width = 1160;
    frame();
    const FooterView::Box s = footer.drawnAt["scrubber"];
    EXPECT_GT(s.max.x - s.min.x, 260);
    EXPECT_LT(s.max.x - s.min.x, 760);

    EXPECT_EQ(FooterView::creditTitle(), std::string("Tessaron ") + kTessaronVersion);
    FooterView expanded(*model, false);
    h.frame([&] { expanded.draw({0, 0}, 1160); });
    EXPECT_FALSE(expanded.drawnAt.count("credit"));
    EXPECT_FLOAT_EQ(FooterView::height(true) - FooterView::height(false),
                    FooterView::kTopPadding + FooterView::kBottomPadding);
    EXPECT_FLOAT_EQ(expanded.drawnAt["scrubber"].min.y + Scrubber::kDotRow, FooterView::height(false) - 18);
}

// Freeze held for 0.3 s holds only while held; a short click latches Blackout and a second frees it;
// Bypass set elsewhere lights its key; none leaves an undo step.
TEST_F(FooterViewTest, HoldKeys) {
    frame();
    const ImVec2 freeze = footer.drawnAt["Freeze"].centre();
    h.pointer(freeze, true);
    frame();
    EXPECT_TRUE(model->frozen.get());
    frame(0.35);
    EXPECT_TRUE(model->frozen.get());
    h.pointer(freeze, false);
    frame();
    EXPECT_FALSE(model->frozen.get());

    click("Blackout");
    EXPECT_TRUE(model->blackout.get());
    frame(0.5);
    click("Blackout");
    EXPECT_FALSE(model->blackout.get());

    model->bypass.set(true);
    frame();
    frame(0.5);
    EXPECT_TRUE(HoldKeys::keys(*model)[2].isOn);
    EXPECT_TRUE(model->undoSteps.get().empty());
}

}  // namespace
}  // namespace tessaron
