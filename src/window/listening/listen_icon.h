// The 16-point icon at the start of the song chip's listen label: the picture of what is heard (an app's
// icon, the computer, a microphone or an input jack). When that changes the old picture dissolves into
// its dots and the new one grows in (ListenIconFrame) for 0.426 s; under Reduce Motion the pictures
// cross-fade instead. Main thread.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "kit/spring.h"

namespace tessaron {

struct ListenIcon {
    static constexpr float kSide = 16;  // points

    // One running morph.
    struct Swap {
        int id = 0;
        std::optional<std::string> from;  // the key shown before
        std::optional<std::string> to;    // the key shown after
        double start = 0;                 // host seconds
    };

    // What the icon keeps while it is shown.
    struct State {
        bool appeared = false;
        std::optional<std::string> app;      // the key last drawn
        std::optional<std::string> resting;  // the key shown when no morph runs
        std::optional<Swap> swap;            // the running morph
        int swaps = 0;                       // morphs started; each one's id
        std::optional<std::string> leaving;  // under Reduce Motion: the key fading out
        Animated shown{1};                   // under Reduce Motion: the resting picture's opacity

        // `app` became `key` at host time `now`: with Reduce Motion it rests there at once (the
        // pictures cross-fade); otherwise a morph starts, from the running morph's destination when it
        // has one, else from the resting key. Gives the new morph's id, 0 for none.
        int change(const std::optional<std::string>& key, double now, bool reduceMotion);
        // The end of morph `id`: when it is still the running one, the icon rests on its destination.
        void end(int id);
    };

    // Draws the icon for `app` (an app's display name, "input:mic", "input:jack", none for the
    // computer) at the cursor, 16 points square; `id` names its state. Pictures come from
    // AppPicture::forKey in the theme's ink; a key without a picture shows an empty frame.
    static void show(const char* id, const std::optional<std::string>& app);
    // The state of the icon `id` drawn in this window, or null when it is not on screen (tests).
    static const State* stateOf(const char* id);
};

}  // namespace tessaron
