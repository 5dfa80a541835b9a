// The deck keeps no state of its own beyond the scrub's last position: which controller it shows and how
// is read from the model and the watch at every drawing.
#include "controller_settings/live_deck.h"

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "controller_settings/controller_sheet.h"
#include "controller_settings/live_screen.h"
#include "controller_settings/screen_news.h"
#include "controllers/deck_screen.h"
#include "kit/kit_context.h"
#include "mini/readout_picture.h"
#include "models3d/model_device.h"
#include "models3d_views/controller_model_view.h"
#include "platform/core/clock.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr double kDeckPictureWidth = 300;  // points: the own controller's screen picture, across
constexpr double kDeckLineStart = 14;      // where the readout's progress line starts and ends in it
constexpr double kDeckLineEnd = 286;
constexpr double kDeckScrubStep = 1.0 / 52;  // a strip dot: smaller moves are not sent
constexpr double kDeckCompactBelow = 118;    // points high
constexpr float kDeckModelMargin = 16;       // points round the own controller's model

// What the deck keeps while it is shown: the last scrub position sent, shared with the model view's
// screen callback, which may outlive a frame of the deck.
struct LiveDeckState {
    std::shared_ptr<std::optional<double>> lastScrub = std::make_shared<std::optional<double>>();
};

}  // namespace

MIDIController LiveDeck::ownController() {
    return MIDIController{ControllerWatch::ownController, "Tessaron", "Tessaron"};
}

MIDIController LiveDeck::controller() const {
    const ControllerWatch& watch = *model.liveWatch;
    const std::vector<MIDIController>& plugged = watch.controllers.get();
    if (const std::optional<std::int32_t> touched = watch.lastTouched.get())
        for (const MIDIController& c : plugged)
            if (c.id == *touched) return c;
    if (!plugged.empty()) return plugged.front();
    return ownController();
}

std::string LiveDeck::accessibilityLabel() const { return controller().name + ", playing the stage"; }

LiveDeck::Own LiveDeck::own(const ControllerProfile& profile) {
    const DeckScreenSize size = deckScreenSize(profile);
    if (size.noScreen) return {.screen = std::nullopt, .news = true};
    return {.screen = size, .news = false};
}

double LiveDeck::scrubFraction(double x) {
    return std::clamp((x * kDeckPictureWidth - kDeckLineStart) / (kDeckLineEnd - kDeckLineStart), 0.0, 1.0);
}

void LiveDeck::scrub(AppModel& model, std::optional<double>& lastScrub, double x, bool ended) {
    const bool listening = model.listening.get();
    if (listening) {
        if (!model.listenProgress()) return;
    } else {
        const std::int64_t index = model.index.get();
        if (index < 0 || index >= static_cast<std::int64_t>(model.playlist.get().size())) return;
    }
    if (x < 0) {
        if (ended) lastScrub.reset();
        return;
    }
    const double f = scrubFraction(x);
    if (!ended && lastScrub && std::abs(*lastScrub - f) < kDeckScrubStep) return;
    lastScrub = f;
    if (listening) {
        model.seekListened(f);
    } else if (SongPlayer* song = songPlayer(model)) {
        song->seek(f * song->duration());
    }
    if (ended) lastScrub.reset();
}

ControllerModelView LiveDeck::ownModel(const ControllerProfile& profile) const {
    AppModel& m = model;
    const Own o = own(profile);
    ControllerModelView view;
    view.watch = m.liveWatch.get();
    view.controller = ownController();
    view.profile = profile;
    view.playable = true;
    view.active = m.partsInEffect(profile);
    view.padLooks = [&m, profile] { return m.armedScenePads(profile); };
    view.beats = [&m]() -> std::optional<double> {
        const LiveEngine::Frame frame = m.frame(referenceSeconds());
        if (!frame.playing) return std::nullopt;
        return frame.beats;
    };
    if (o.screen) {
        const DeckScreenSize size = *o.screen;
        view.screen = [&m, size]() -> std::optional<BytePixels> {
            std::optional<gl::Image> picture = controllerScreenPicture(m, size.width, size.height);
            if (!picture) return std::nullopt;
            // The picture is opaque (on black), so its premultiplied bytes are its straight ones.
            return BytePixels{picture->width, picture->height, std::move(picture->rgba)};
        };
        const std::shared_ptr<std::optional<double>> last =
            KitContext::current().state<LiveDeckState>(ImGui::GetID("##scrub")).lastScrub;
        view.onScreen = [&m, last](double x, bool ended) { scrub(m, *last, x, ended); };
    }
    view.screenRate = m.screenFrameRate();
    view.margin = kDeckModelMargin;
    view.softShadow = true;
    view.studioLights = 0;
    view.hidden = (m.expanded.get() && !overStage) || m.settingsOpen.get() || m.templatesOpen.get();
    view.rises = true;
    view.leaving = m.liveLeaving.get() || !m.liveMode.get();
    return view;
}

void LiveDeck::show(const char* id, ImVec2 min, ImVec2 max) const {
    ImGui::PushID(id);
    const MIDIController shown = controller();
    const ControllerProfile profile = model.liveProfile(shown.id, shown.name);
    if (shown.id != ControllerWatch::ownController) {
        // A fresh screen for each controller: its dismissed strike belongs to that controller.
        LiveScreen{.model = model, .controller = shown, .profile = profile}.show(
            std::to_string(shown.id).c_str(), min, max);
    } else {
        const ImVec2 size{max.x - min.x, max.y - min.y};
        ImGui::SetCursorScreenPos(min);
        // The lit model when the window's context can draw one, else the flat sheet.
        bool drawn = false;
        if (ModelDevice::shared()) {
            ownModel(profile).show(kModelId, size);
            drawn = controllerTurnView(kModelId).renderer != nullptr;
        }
        if (!drawn) {
            ImGui::SetCursorScreenPos(min);
            ControllerSheet(*model.liveWatch, shown, std::nullopt, false, std::nullopt, profile).show(size);
        }
        if (own(profile).news) {
            ImGui::SetCursorScreenPos(min);
            ScreenNews{model}.show("##news", size.x);
        }
    }
    ImGui::PopID();
    ImGui::SetCursorScreenPos({min.x, max.y});
}

std::optional<gl::Image> controllerScreenPicture(const AppModel& model, double width, double height) {
    const bool compact = height < kDeckCompactBelow;
    ReadoutPictureSpec spec;
    spec.width = width;
    spec.height = height;
    spec.scale = 2;
    spec.k = 1;
    spec.fill = !compact;
    spec.compact = compact;
    spec.shows = model.controllerFace.get();
    spec.insetX = compact ? 9 : 14;
    spec.insetY = compact ? 8 : 14;
    spec.theme = model.ownControllerFinish().onDark();
    spec.id = "##controller screen picture";
    return readoutImage(model, spec);
}

}  // namespace tessaron
