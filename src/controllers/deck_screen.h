// The size of the picture on a controller's own screen, as the Live deck, the Controllers pane and the
// device views ask for it: 300 points wide, as high as the profile's first screen part is in proportion.
// Plain; any thread.
#pragma once

#include "controllers/controller_profile.h"

namespace tessaron {

struct DeckScreenSize {
    double width = 0;   // points
    double height = 0;  // points
    bool noScreen = true;
    friend bool operator==(const DeckScreenSize&, const DeckScreenSize&) = default;
};

// 300 × (300 × height ÷ max(width, 1)) of the profile's first `screen` part; 0 × 0 and no screen for a
// profile without one.
DeckScreenSize deckScreenSize(const ControllerProfile& profile);

}  // namespace tessaron
