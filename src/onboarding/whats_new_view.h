// `WhatsNewView`: the sheet that shows the release notes of one version: the version in dot digits
// lighting up column by column beside "What's new", the notes in groups of rows that come in one slot
// after another (WhatsNewRow), and a footer with "Continue", or, for the notes of an update waiting to be
// installed, the message, "Later" and "Restart to Update". Notes without groups show a link to their page
// on the web instead. The root view presents it while AppModel::whatsNew holds notes and clears them
// when it answers true. Main thread, inside a kit frame and the sheet's modal window.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_ports.h"

namespace tessaron {

class AppModel;
class Updater;

class WhatsNewView {
public:
    static constexpr float kWidth = 580;            // points
    static constexpr float kInset = 34;             // points at both sides
    static constexpr float kMostNotesHeight = 470;  // points; the notes scroll beyond
    static constexpr float kFade = 18;              // points of the fades over the notes' edges
    static constexpr double kLightStep = 0.022;     // seconds a lit column of the version
    static constexpr int kLastSlot = 14;            // slots from here on come in together

    WhatsNewView(AppModel& model, Updater& updater);

    // Draws the sheet for `notes` at the cursor of the current window and acts on its keys; answers true
    // when it closes ("Continue", "Later").
    bool show(const WhatsNew& notes);

    // The order in which the sheet's parts come in: each group's first slot (its title's), each row's
    // slot, and the footer's delay in seconds.
    struct Slots {
        std::vector<int> first;
        std::vector<std::vector<int>> order;
        double footerDelay = 0;
    };
    static Slots slots(const WhatsNew& notes);
    // The delay of a slot, seconds: 0.04 a slot, every slot from 14 on sharing slot 14's.
    static double slotDelay(int slot);
    // The version's lit columns `sinceShown` seconds after the sheet showed: one every 22 ms up to all
    // of them (at least one); all of them with Reduce Motion.
    static int litColumns(std::string_view version, double sinceShown, bool reduceMotion);

    // Where the link of notes without groups points; the build's host unless a test sets another.
    std::string linkHost;
    // Opens the link; by default the desktop's browser, off the main thread.
    std::function<void(const std::string& address)> openLink;

    // What the last frame drew, for tests.
    struct Drawn {
        int lit = 0;
        int columns = 0;
        double titleOpacity = 0;  // the header's title lines
        std::string subtitle;
        std::vector<double> groupOpacity;
        std::vector<std::vector<double>> rowOpacity;
        std::vector<std::vector<std::string>> rowTitle;  // as typed so far
        std::vector<std::vector<double>> rowDetail;      // the detail's opacity
        std::optional<std::string> link;                 // the link's text, when shown
        double footerOpacity = 0;
        std::string message;  // the pending footer's message
        bool later = false, restart = false, restartEnabled = false, continueKey = false;
        float notesHeight = 0;                          // the scrolling area's
        float contentHeight = 0;                        // of everything in it
        ImVec2 continueAt, laterAt, restartAt, linkAt;  // centres, screen points
    };
    const Drawn& drawn() const { return m_drawn; }

private:
    bool footer(const WhatsNew& notes, double sinceShown, bool enter, bool escape);

    AppModel& m_model;
    Updater& m_updater;
    Drawn m_drawn;
};

}  // namespace tessaron
