// The Live deck: what Live mode shows beside or over the stage, the controller being played drawn on
// screen. A plugged-in controller shows as its Live screen; with nothing plugged in, Tessaron's own
// controller shows as a lit 3D model played with the mouse (the flat controller sheet where the window
// cannot draw one), with the news line over it when its profile has no screen. Also the picture on the own
// controller's screen, which the Controllers pane uses too, and the scrub that a drag across that screen
// makes. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "controllers/controller_profile.h"
#include "controllers/controller_watch.h"
#include "controllers/deck_screen.h"
#include "models3d_views/controller_model_view.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class AppModel;

struct LiveDeck {
    AppModel& model;
    bool overStage = false;  // laid over the stage rather than beside it

    // The id of the own controller's model view inside the deck's own id.
    static constexpr const char* kModelId = "##own model";

    // Tessaron's own controller: id −1, "Tessaron" by "Tessaron".
    static MIDIController ownController();
    // The controller shown: the one touched last when it is still plugged in, else the first plugged in,
    // else the own controller.
    MIDIController controller() const;
    // "<name>, playing the stage".
    std::string accessibilityLabel() const;

    // How the own controller of `profile` is shown: its screen's picture size when it has a screen part
    // (and then a drag across the screen scrubs), else the news line laid over the deck's top.
    struct Own {
        std::optional<DeckScreenSize> screen;
        bool news = false;
    };
    static Own own(const ControllerProfile& profile);

    // A touch across the own controller's screen at `x` (a fraction of its width; negative for none),
    // `ended` on release: seeks the listened music or the song to where the readout's progress line
    // (14…286 of 300 points) puts x, skipping moves under 1/52 before the release. `lastScrub` is the
    // deck's: the last position sent, cleared on release. Nothing when nothing can be sought.
    static void scrub(AppModel& model, std::optional<double>& lastScrub, double x, bool ended);
    // Where a touch at x seeks, 0…1.
    static double scrubFraction(double x);

    // The own controller's model as the deck shows it for `profile`: played on the live watch, its parts
    // in effect lit, its screen showing controllerScreenPicture at the screens' rate and scrubbing when
    // the profile has a screen, hidden while the stage is expanded under it or the settings or templates
    // are open, powering off as Live mode ends. Inside the deck's show (its state is the deck's).
    ControllerModelView ownModel(const ControllerProfile& profile) const;

    // Draws the deck over min…max. `id` names its state.
    void show(const char* id, ImVec2 min, ImVec2 max) const;
};

// The picture on the own controller's screen, w × h points: the mini readout (k 1; filling unless
// compact; the face the controllers show; compact below 118 points high, 9 × 8 points in, else 14) on
// black, on dark in the own controller's finish, at 2 pixels a point, premultiplied. None for an empty
// size. Main thread, inside a kit frame.
std::optional<gl::Image> controllerScreenPicture(const AppModel& model, double width, double height);

}  // namespace tessaron
