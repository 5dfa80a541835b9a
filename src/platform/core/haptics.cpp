// The system's haptic performer. No Linux desktop offers one for pointing devices, so taps are dropped.
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

class NoHaptics final : public Haptics {
public:
    void perform(Pattern) override {}
};

}  // namespace

Haptics& Haptics::system() {
    static NoHaptics performer;
    return performer;
}

}  // namespace tessaron
