// Pieces of a view that come and go with a setting (a row, a note, a card's open rows) fade in as they
// come and out as they go, on a spring, at once under Reduce Motion. A piece on its way out is still
// drawn, in its place, at its fading opacity, but takes no clicks and no hovering. `Crossfade` does the
// same for a piece shown under a key (the rows of a kind): a new key fades in while the one it replaced
// fades out. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "kit/kit_context.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"

namespace tessaron {

// Below this opacity a leaving piece is gone.
inline constexpr double kGoneOpacity = 0.001;

struct Presence {
    double opacity = 0;  // 0…1
    bool present = false;

    // Whether to draw the piece this frame: while present, and while it fades out.
    bool drawn() const { return present || opacity > 0; }
    bool leaving() const { return !present && opacity > 0; }
};

// The presence of the piece `id` (in the current ID scope) this frame, heading for 1 while `present` and
// for 0 otherwise. A piece present on its first frame on screen fades in from 0; one absent then stays
// at 0. Call it on every frame, present or not, so that a leaving piece keeps its fade.
inline Presence presence(const char* id, bool present, Spring spring = Animation::uiSpring) {
    struct Shown {
        Animated opacity;
        bool present = false;
    };
    KitContext& kit = KitContext::current();
    bool appeared = false;
    Shown& shown = kit.state<Shown>(ImGui::GetID(id), &appeared);
    if (appeared || present != shown.present) {
        shown.present = present;
        if (kit.reduceMotion()) {
            shown.opacity.jump(present ? 1 : 0);
        } else {
            if (appeared) shown.opacity.jump(0);
            shown.opacity.animate(present ? 1 : 0, spring);
        }
    }
    shown.opacity.step(kit.deltaTime());
    if (!present && shown.opacity.value() < kGoneOpacity) shown.opacity.jump(0);
    return {std::clamp(shown.opacity.value(), 0.0, 1.0), present};
}

// For as long as it lives, what ImGui draws is faded by `opacity`; with `leaving`, it takes no clicks
// and no hovering either (without ImGui's own dimming of disabled items).
class FadingScope {
public:
    FadingScope(double opacity, bool leaving) : m_alpha(opacity), m_leaving(leaving) {
        if (!m_leaving) return;
        ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
        ImGui::BeginDisabled();
    }
    explicit FadingScope(const Presence& p) : FadingScope(p.opacity, p.leaving()) {}
    ~FadingScope() {
        if (!m_leaving) return;
        ImGui::EndDisabled();
        ImGui::PopStyleVar();
    }
    FadingScope(const FadingScope&) = delete;
    FadingScope& operator=(const FadingScope&) = delete;

private:
    StyleAlpha m_alpha;
    bool m_leaving;
};

// A piece shown under a key that cross-fades when the key changes, both fades on the same spring; what
// shows on its first frame, or after a jump, is there at once. Keep it in the view's state and follow
// it on every frame.
template <class Key>
class Crossfade {
public:
    void follow(const Key& next, Spring spring, bool jump, double dt) {
        if (!m_key || jump) {
            m_key = next;
            m_leaving.reset();
            m_in.jump(1);
            m_out.jump(0);
            return;
        }
        if (!(next == *m_key)) {
            m_leaving = m_key;
            m_out.jump(std::clamp(m_in.value(), 0.0, 1.0));
            m_out.animate(0, spring);
            m_key = next;
            m_in.jump(0);
            m_in.animate(1, spring);
        }
        m_in.step(dt);
        m_out.step(dt);
        if (m_leaving && m_out.value() < kGoneOpacity) m_leaving.reset();
    }

    const Key& key() const { return *m_key; }
    const std::optional<Key>& leaving() const { return m_leaving; }
    double shown() const { return std::clamp(m_in.value(), 0.0, 1.0); }
    double going() const { return m_leaving ? std::clamp(m_out.value(), 0.0, 1.0) : 0.0; }

private:
    std::optional<Key> m_key;
    std::optional<Key> m_leaving;
    Animated m_in{1}, m_out{0};
};

// A text that changes by fading in over the one it replaced, on the ui spring; the first text shows at
// once. Keep it in the view's state and follow it on every frame, then draw `previous` at 1 − `opacity()`
// (while not empty and not faded) and `shown` at `opacity()`.
struct TextFade {
    std::string shown;
    std::string previous;
    Animated fade{1};  // 0 the previous … 1 the shown

    // `appeared`: the view's first frame on screen.
    void follow(const std::string& text, bool appeared, double dt) {
        if (appeared) {
            shown = text;
        } else if (text != shown) {
            previous = shown;
            shown = text;
            fade.jump(0);
            fade.animate(1, Animation::uiSpring);
        }
        fade.step(dt);
    }
    double opacity() const { return std::clamp(fade.value(), 0.0, 1.0); }
    bool crossing() const { return opacity() < 1 && !previous.empty(); }
};

}  // namespace tessaron
