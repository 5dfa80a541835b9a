// `WelcomeView`: the seven-page tour in its sheet: the page's picture (its clip, or on the first page
// the power-on mark) sliding 64 points on a turn (a fade under Reduce Motion), the title typed out one
// character every 33 ms (after the mark's 3.4 s on the first page), the detail and key caps fading in
// after it, a rule, and the bar with Skip, the page dots and the page's buttons. ← and → turn the pages,
// Return is the right button and Esc closes. The Welcome is marked seen as it first shows. Main thread,
// inside a kit frame and the sheet's modal window.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <memory>
#include <string>

namespace tessaron {

class AppModel;
class WelcomeClip;

class WelcomeView {
public:
    static constexpr float kWidth = 920;                               // points
    static constexpr float kPadding = 34;                              // points on every side
    static constexpr float kPictureWidth = 852, kPictureHeight = 470;  // points
    static constexpr float kSlide = 64;                                // points a picture moves on a turn
    static constexpr double kTypeStep = 0.033;                         // seconds a character
    static constexpr double kMarkWait = 3.4;                           // seconds before the first page types
    static constexpr double kDetailDelay = 0.06, kDetailFade = 0.3;    // seconds
    static constexpr double kTurn = 0.45, kTurnReduced = 0.2;          // seconds
    static constexpr double kTemplatesDelay = 0.35;                    // seconds after closing

    explicit WelcomeView(AppModel& model);
    ~WelcomeView();
    WelcomeView(const WelcomeView&) = delete;
    WelcomeView& operator=(const WelcomeView&) = delete;

    // Draws the Welcome at the cursor of the current window and acts on its keys and buttons. A new
    // showing starts at page 0 and marks the Welcome seen. Answers false: it closes through close().
    bool show();

    // Turns the page by `delta` (−1 or +1) within the pages, with a haptic tick; nothing at either end.
    void step(int delta);
    // The left button: closes on the last page, else back one page.
    void goBack();
    // The right button: on the last page closes and opens the templates kTemplatesDelay later, else on.
    void goNext();
    // →: on, except on the last page.
    void arrowNext();
    // Takes the Welcome away (AppModel::welcome false).
    void close();
    // Writes that the Welcome has been seen.
    void markSeen();

    int page() const { return m_page; }
    bool forward() const { return m_forward; }

    // The title's typed characters and the detail's opacity `since` seconds after the typing started.
    struct Typing {
        std::size_t typed = 0;
        double detailIn = 0;
    };
    static Typing typing(const std::string& title, int page, double since, bool reduceMotion);

    // What the last frame drew, for tests.
    struct Drawn {
        std::string title;  // as typed so far
        double detailIn = 0;
        int caps = 0;
        bool skip = false, back = false;
        std::string backLabel, nextLabel;
        ImVec2 skipAt, backAt, nextAt;  // centres, screen points
        double pictureOffset = 0;       // points the page's picture stands from its place
        double pictureOpacity = 1;
        bool clipDrawn = false;  // a clip's frame was drawn
        bool mark = false;       // the power-on mark is the picture
    };
    const Drawn& drawn() const { return m_drawn; }
    // The page's clip while it shows, for tests.
    const WelcomeClip* clip() const { return m_clip.get(); }

private:
    void turnTo(int page);
    void drawPicture(int page, const WelcomeClip* clip, double markStart, ImVec2 min, ImVec2 max,
                     double opacity);

    AppModel& m_model;
    Drawn m_drawn;
    int m_page = 0;
    bool m_forward = true;
    int m_leaving = -1;        // the page whose picture slides out; -1 when none
    double m_turnedAt = -1e9;  // host seconds of the last turn
    double m_typingFrom = 0;   // host seconds the typing run started
    double m_markStart = 0;    // host seconds the mark began
    std::unique_ptr<WelcomeClip> m_clip, m_leavingClip;
};

}  // namespace tessaron
