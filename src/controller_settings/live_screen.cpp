// The face's life is a small state machine over the strike token: shown while the token differs from the
// dismissed one, held while the key is down, and dismissed by a task 1.2 seconds after the release. The
// task is a kit task of the screen's view, so a screen that goes takes its task with it.
#include "controller_settings/live_screen.h"

#include <algorithm>
#include <charconv>

#include "app/app_model.h"
#include "controller_settings/control_face.h"
#include "kit/glass.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "mini/mini_readout.h"
#include "platform/core/main_queue.h"

namespace tessaron {

namespace {

// What one screen keeps while it shows.
struct LiveScreenState {
    std::optional<std::string> gone;  // the token whose face has been dismissed
    std::string taskText;
    MainQueue::Token task = 0;
    Animated opacity;
    std::optional<MIDIControlKey> faceKey;  // the face shown last, kept while it fades out
};

// Host seconds as text that tells any two different values apart (the shortest exact form).
std::string liveScreenSeconds(double seconds) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(seconds);
}

}  // namespace

std::optional<MIDIControlKey> LiveScreen::lastKey() const {
    const auto& keys = model.liveWatch->lastKey.get();
    const auto found = keys.find(controller.id);
    if (found == keys.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> LiveScreen::strikeToken() const {
    const std::optional<MIDIControlKey> key = lastKey();
    if (!key) return std::nullopt;
    const auto& struck = model.liveWatch->struck.get();
    const auto mine = struck.find(controller.id);
    if (mine == struck.end()) return std::nullopt;
    const auto strike = mine->second.find(*key);
    if (strike == mine->second.end()) return std::nullopt;
    return key->padSetKey() + "@" + liveScreenSeconds(strike->second.at);
}

bool LiveScreen::isDown(MIDIControlKey key) const {
    const ControllerWatch& watch = *model.liveWatch;
    if (key.isNote()) {
        const auto& held = watch.held.get();
        const auto mine = held.find(controller.id);
        return mine != held.end() && mine->second.count(key.number) != 0;
    }
    const std::optional<ControllerProfile::Match> match = profile.partIndex(key);
    if (!match || match->index < 0 || match->index >= static_cast<int>(profile.parts.size())) return false;
    const ControllerPart::Kind::Case kind = profile.parts[static_cast<std::size_t>(match->index)].kind.is;
    if (kind == ControllerPart::Kind::Case::knob || kind == ControllerPart::Kind::Case::fader) return false;
    const auto& values = watch.values.get();
    const auto mine = values.find(controller.id);
    if (mine == values.end()) return false;
    const auto value = mine->second.find(key.number);
    return value != mine->second.end() && value->second > 0;
}

std::string LiveScreen::taskText() const {
    const std::optional<MIDIControlKey> key = lastKey();
    const bool down = key && isDown(*key);
    return strikeToken().value_or("") + "|" + (down ? "true" : "false");
}

void LiveScreen::show(const char* id, ImVec2 min, ImVec2 max) const {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    const ImGuiID stateID = ImGui::GetID("##live screen");
    bool appeared = false;
    LiveScreenState& state = kit.state<LiveScreenState>(stateID, &appeared);
    const std::optional<MIDIControlKey> key = lastKey();
    const std::optional<std::string> token = strikeToken();
    const bool down = key && isDown(*key);
    if (appeared) state.gone = token;  // a strike from before the screen showed brings no face

    // The task: restarted whenever its text changes; after a release it dismisses the face.
    const std::string text = token.value_or("") + "|" + (down ? "true" : "false");
    if (appeared || text != state.taskText) {
        if (state.task) MainQueue::shared().cancel(state.task);
        state.task = 0;
        state.taskText = text;
        if (token && !down) {
            LiveScreenState* target = &state;  // the task never outlives the view's state
            state.task = kit.after(stateID, kFaceLife, [target, dismissed = *token] {
                target->gone = dismissed;
                target->task = 0;
            });
        }
    }

    const bool padSet = model.padSetShown.get().has_value();
    const bool faceShown = key && token && state.gone != token && !padSet;
    if (faceShown) state.faceKey = key;
    const double target = faceShown ? 1 : 0;
    if (padSet || appeared || kit.reduceMotion()) {
        state.opacity.jump(target);
    } else if (state.opacity.target() != target) {
        state.opacity.animate(target, Animation::uiSpring);
    }
    state.opacity.step(kit.deltaTime());

    const ImVec2 glassMin{min.x + (max.x - min.x - kWidth) / 2, min.y + kTop};
    const ImVec2 glassMax{glassMin.x + kWidth, glassMin.y + kHeight};
    GlassScreen{.corner = 10.8f, .sheen = 1, .inset = 4.8f}.draw(glassMin, glassMax, [&](ImVec2 a, ImVec2 b) {
        const ImVec2 inMin{a.x + kMargin, a.y + kMargin};
        const ImVec2 inMax{b.x - kMargin, b.y - kMargin};
        MiniReadout{.k = kScale, .scrubs = false}.show(model, inMin, inMax, "##live readout");
        const double opacity = std::clamp(state.opacity.value(), 0.0, 1.0);
        if (opacity > 0.001 && state.faceKey) {
            ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * static_cast<float>(opacity));
            Painter painter = Painter::window();
            ControlFace{.model = model,
                        .controller = controller,
                        .profile = profile,
                        .key = *state.faceKey,
                        .k = kScale}
                .draw(painter, inMin, inMax, KitContext::current().theme(), ImGui::GetID("##face"));
            ImGui::PopStyleVar();
        }
    });
    ImGui::PopID();
}

}  // namespace tessaron
