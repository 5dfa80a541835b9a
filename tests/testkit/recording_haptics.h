// A haptic performer for tests: it keeps every pattern played, in order, so a test can say which taps
// an action gave.
#pragma once

#include <vector>

#include "platform/core/haptics.h"

namespace tessaron::testkit {

class RecordingHaptics final : public Haptics {
public:
    void perform(Pattern pattern) override { performed.push_back(pattern); }

    std::vector<Pattern> performed;  // oldest first
};

}  // namespace tessaron::testkit
