// Haptic feedback: short taps that mark snaps, thresholds and clicks. Linux has no haptic performer,
// so the system's one does nothing; tests hand their callers a recording fake
// (tests/testkit/recording_haptics.h) to see which patterns were played.
#pragma once

namespace tessaron {

class Haptics {
public:
    // The feedback patterns, with the values the platform gives them.
    enum class Pattern {
        generic = 0,    // clicks of keys, chips and checkboxes; a saved or cleared scene
        alignment = 1,  // snaps, ends, crossed tenths, changed choices; a fired scene switch
    };

    virtual ~Haptics() = default;

    // Plays one pattern at once. Main thread. Never fails: a machine without a performer ignores it.
    virtual void perform(Pattern pattern) = 0;

    // The platform's default performer: a no-op on Linux. Lives for the whole run.
    static Haptics& system();
};

}  // namespace tessaron
