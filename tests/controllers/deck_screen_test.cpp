// The size of a controller's screen picture, from its profile's first screen part.
#include "controllers/deck_screen.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

ControllerProfile profileWith(std::vector<ControllerPart> parts) {
    ControllerProfile profile = ControllerProfile::learned("Synth", "", {});
    profile.parts = std::move(parts);
    return profile;
}

TEST(DeckScreenSize, FromTheFirstScreenPart) {
    using Case = ControllerPart::Kind::Case;
    const ControllerProfile withScreen =
        profileWith({ControllerPart(Case::pad, {0, 0, 10, 10}), ControllerPart(Case::screen, {0, 0, 50, 25}),
                     ControllerPart(Case::screen, {0, 0, 10, 40})});
    EXPECT_EQ(deckScreenSize(withScreen), (DeckScreenSize{300, 150, false}));
    // A screen narrower than a point counts as one wide.
    EXPECT_EQ(deckScreenSize(profileWith({ControllerPart(Case::screen, {0, 0, 0.5, 2})})),
              (DeckScreenSize{300, 600, false}));
    EXPECT_EQ(deckScreenSize(profileWith({ControllerPart(Case::knob, {0, 0, 10, 10})})),
              (DeckScreenSize{0, 0, true}));
}

}  // namespace
}  // namespace tessaron
