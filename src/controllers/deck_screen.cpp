// The screen picture's size for a profile.
#include "controllers/deck_screen.h"

#include <algorithm>

namespace tessaron {

DeckScreenSize deckScreenSize(const ControllerProfile& profile) {
    for (const ControllerPart& part : profile.parts) {
        if (part.kind.is != ControllerPart::Kind::Case::screen) continue;
        constexpr double width = 300;
        return {width, width * part.frame.height / std::max(part.frame.width, 1.0), false};
    }
    return {};
}

}  // namespace tessaron
