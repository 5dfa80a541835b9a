// How the device is framed on its trading card: the framed camera of each shot for an area of the card,
// the cameras of a shot (two for Both), the maps between the camera and the Turn, Tilt and Zoom controls,
// the position pad's maths, and the sharing sheet's state with its rules (the user's own camera, the
// shot keys, Reset, and the Fade switch following the shot). Plain values; main thread in use, pure here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "devices/render/device_geometry.h"
#include "devices/render/device_renderer.h"
#include "devices/trading_card.h"

namespace tessaron {

using CardCamera = DeviceRenderer::CardCamera;

// The limits every camera edit keeps: pitch −40…70 degrees, span 40…4000.
inline constexpr float kCardPitchMin = -40, kCardPitchMax = 70, kCardSpanMin = 40, kCardSpanMax = 4000;
// The pitch of every framed shot.
inline constexpr float kCardFramedPitch = 2;

// The camera with its pitch and span brought into their limits.
CardCamera limitedCamera(CardCamera camera);

// The framed camera of `shot` for `area` of a card of `card` size: Front and Back fit the device to the
// area (Both and Yours frame as Front); Crown is the close-up of the wheel, the same for any area.
CardCamera framedCamera(const DeviceGeometry& geometry, CardShot shot, CardSize card, CardRect area);
// The shot the framing starts from: the shot itself for Front, Back and Crown, Front for Both and Yours.
CardShot baseShot(CardShot shot);
// The cameras of a shot: one, or for Both the front in the left half of `place` and the back in its
// right half. Yours gives `yours`, or the framed front while there is none.
std::vector<CardCamera> shotCameras(CardShot shot, const std::optional<CardCamera>& yours,
                                    const DeviceGeometry& geometry, CardSize card, CardRect place);
// The camera of the second device view on Both: the back framed in the right half of `place` as if that
// half were a whole card (centred; the span scaled by the half's height over itself, at least 1).
CardCamera pairBackCamera(const DeviceGeometry& geometry, CardRect place);
// The right half of `place`, split at half its width.
CardRect rightHalf(CardRect place);

// The camera controls: the value each shows (0…1) for the current camera `c` (and the framing `f`), and
// the camera an edit or a reset makes from `c`, limited.
namespace card_controls {
double turnValue(const CardCamera& c);
CardCamera turned(const CardCamera& c, double value);
CardCamera turnReset(const CardCamera& c, const CardCamera& f);
double tiltValue(const CardCamera& c);
CardCamera tilted(const CardCamera& c, double value);
CardCamera tiltReset(const CardCamera& c);
// Logarithmic, base 12: 0 shows twice the framed span, the detent the framed span, 1 a sixth of it.
double zoomValue(const CardCamera& c, const CardCamera& f);
CardCamera zoomed(const CardCamera& c, const CardCamera& f, double value);
CardCamera zoomReset(const CardCamera& c, const CardCamera& f);
// Where the Tilt knob rests (pitch 2) and the Zoom slider's detent (ln 2 ÷ ln 12, single precision).
double tiltDetent();
double zoomDetent();
}  // namespace card_controls

// The position pad: 86 × 120.4 points, its left edge shift −1 and right +1, its top +1 and bottom −1.
namespace card_pad {
inline constexpr double kWidth = 86, kHeight = 120.4, kCorner = 6, kDot = 9;
struct Point {
    double x = 0, y = 0;  // from the pad's top-left corner, y down
    friend bool operator==(const Point&, const Point&) = default;
};
// Where the dot stands for a camera's shift, kept on the pad.
Point dot(const CardCamera& camera);
// The camera a press or drag at `at` makes from `c`: the shift under the point (clamped to the pad),
// pitch and span limited.
CardCamera moved(const CardCamera& c, Point at);
}  // namespace card_pad

// The sharing sheet's state and its rules. The view stores `style` and `shot` in the defaults at each
// change and plays the taps and springs; everything else lives while the sheet is open.
struct CardSheet {
    CardStyle style = CardStyle::spec;
    CardShot shot = CardShot::front;
    std::string name;                 // the name field's text
    std::optional<CardCamera> yours;  // the camera the user made
    bool fade = false;
    CardRect place;     // the live card's art area, card points
    CardSize cardSize;  // the live card's size, points

    // A sheet shown for a device named `deviceName`, with the stored style and shot: a stored Yours
    // opens as Front, and Fade is on exactly for Crown.
    static CardSheet opened(CardStyle style, CardShot storedShot, std::string deviceName);

    // Sets the shot; a shot other than Yours sets Fade (on for Crown), Yours leaves it. True when the shot
    // changed.
    bool setShot(CardShot next);
    // A shot key: nothing for the chosen shot (false); else the shot changes, `yours` kept.
    bool chooseShot(CardShot next) { return setShot(next); }
    // Reset: the user's camera forgotten; Yours goes back to Front.
    void backToFraming();
    // Keeps a camera the user made and selects Yours.
    void useYours(const CardCamera& camera);

    // The cameras of the shot for the sheet's card and art area, on `geometry`.
    std::vector<CardCamera> cameras(const DeviceGeometry& geometry) const;
    // The shot as it was framed (the base shot's framed camera).
    CardCamera framing(const DeviceGeometry& geometry) const;
    // The first camera of the shot: every control reads it and every edit starts from it.
    CardCamera currentCamera(const DeviceGeometry& geometry) const;
};

}  // namespace tessaron
