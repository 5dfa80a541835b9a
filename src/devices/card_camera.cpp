/*
 * Computes where the camera stands for each shot of a device and turns control values into cameras
 * and back. framedCamera does the fitting; shotCameras picks one or two framings from it, and the
 * controls and the pad edit a copy of the camera they are given. CardSheet ties these together:
 * its shot, card size and art area select the cameras, currentCamera is where an edit starts, and
 * useYours keeps the result. The sheet's place and cardSize must be set before its cameras mean
 * anything.
 */
#include "devices/card_camera.h"

#include <algorithm>
#include <cmath>

namespace tessaron {

// Yaw, aim and shift pass through unchanged.
CardCamera limitedCamera(CardCamera camera) {
    camera.pitch = std::clamp(camera.pitch, kCardPitchMin, kCardPitchMax);
    camera.span = std::clamp(camera.span, kCardSpanMin, kCardSpanMax);
    return camera;
}

CardShot baseShot(CardShot shot) {
    return (shot == CardShot::pair || shot == CardShot::yours) ? CardShot::front : shot;
}

CardCamera framedCamera(const DeviceGeometry& geometry, CardShot shot, CardSize card, CardRect area) {
    CardCamera camera;
    camera.pitch = kCardFramedPitch;
    if (shot == CardShot::crown) {
        camera.yaw = 270;
        camera.span = 150;
        camera.aim = {geometry.wheel[0] + 4, geometry.wheel[1], 0};
        camera.shift = {0.36f, 0.3f};
        return camera;
    }
    const double w = geometry.size.width, h = geometry.size.height;
    const double aspect = area.width / std::max(area.height, 1.0);
    // The height the area has to show is the largest of a fixed floor, a multiple of the device's
    // height, and its width divided by the area's aspect, so a narrow area widens the view. The
    // small lower bounds here and below prevent division by zero.
    const double s = std::max({470.4, 1.43 * h, 1.3 * w / std::max(aspect, 0.01)});
    camera.yaw = shot == CardShot::back ? 180 : 0;
    // The span belongs to the whole card, so it grows as the area takes less of it: a card 400
    // high with an area 200 high turns 470.4 into 940.8. It is not limited here; the edits do
    // that.
    camera.span = static_cast<float>(s * card.height / std::max(area.height, 1.0));
    camera.aim = {0, static_cast<float>(-0.05 * h / 2 - 18.4), 0};
    // The offset of the area's centre from the card's, in half cards with y up: on a card 100 by
    // 100, a centre at (75, 25) gives (0.5, 0.5).
    camera.shift = {static_cast<float>((area.midX() - card.width / 2) / std::max(card.width / 2, 1.0)),
                    static_cast<float>(-(area.midY() - card.height / 2) / std::max(card.height / 2, 1.0))};
    return camera;
}

CardRect rightHalf(CardRect place) {
    const double half = place.width / 2;
    // The width is what the left half leaves, so the two halves meet without a gap.
    return {place.x + half, place.y, place.width - half, place.height};
}

std::vector<CardCamera> shotCameras(CardShot shot, const std::optional<CardCamera>& yours,
                                    const DeviceGeometry& geometry, CardSize card, CardRect place) {
    switch (shot) {
        case CardShot::front:
        case CardShot::back:
        case CardShot::crown:
            return {framedCamera(geometry, shot, card, place)};
        case CardShot::pair: {
            const CardRect left{place.x, place.y, place.width / 2, place.height};
            return {framedCamera(geometry, CardShot::front, card, left),
                    framedCamera(geometry, CardShot::back, card, rightHalf(place))};
        }
        case CardShot::yours:
            if (yours) return {*yours};
            return {framedCamera(geometry, CardShot::front, card, place)};
    }
    // Reached by a value that is no case of the enum; currentCamera falls back to the framing for
    // an empty list.
    return {};
}

// The half is passed as both card and area, so the shift comes out as 0, unlike the second camera
// of shotCameras, which is placed on the whole card.
CardCamera pairBackCamera(const DeviceGeometry& geometry, CardRect place) {
    const CardRect r = rightHalf(place);
    return framedCamera(geometry, CardShot::back, {r.width, r.height}, {0, 0, r.width, r.height});
}

namespace card_controls {

double turnValue(const CardCamera& c) {
    // The inner remainder can be negative, so a full turn is added and folded again: −90 becomes
    // 270 and shows 0.75.
    return std::fmod(std::fmod(static_cast<double>(c.yaw), 360.0) + 360.0, 360.0) / 360.0;
}

// A value of 1 gives yaw 360, which turnValue shows as 0.
CardCamera turned(const CardCamera& c, double value) {
    CardCamera out = limitedCamera(c);
    out.yaw = static_cast<float>(360 * value);
    return out;
}

CardCamera turnReset(const CardCamera& c, const CardCamera& f) {
    CardCamera out = limitedCamera(c);
    out.yaw = f.yaw;
    return out;
}

// Maps −40…70 degrees to 0…1, so pitch 2 shows 42 / 110, the value of tiltDetent.
double tiltValue(const CardCamera& c) { return (static_cast<double>(c.pitch) + 40) / 110; }

CardCamera tilted(const CardCamera& c, double value) {
    CardCamera out = limitedCamera(c);
    out.pitch = std::clamp(static_cast<float>(110 * value - 40), kCardPitchMin, kCardPitchMax);
    return out;
}

CardCamera tiltReset(const CardCamera& c) {
    CardCamera out = limitedCamera(c);
    out.pitch = kCardFramedPitch;
    return out;
}

double zoomValue(const CardCamera& c, const CardCamera& f) {
    // With a framed span of 600, a span of 1200 shows 0, 600 about 0.279 and 100 shows 1. A framed
    // span of 0 or less has no finite logarithm and shows 0.
    const double v = std::log(2.0 * f.span / std::max(static_cast<double>(c.span), 1.0)) / std::log(12.0);
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, 0.0, 1.0);
}

// The inverse of zoomValue within the span limits: for a framed span of 600, value 0.5 gives 1200
// / √12, about 346. For a framed span of 200, value 1 would give 33.3 and is held at 40.
CardCamera zoomed(const CardCamera& c, const CardCamera& f, double value) {
    CardCamera out = limitedCamera(c);
    out.span =
        std::clamp(static_cast<float>(2.0 * f.span / std::pow(12.0, value)), kCardSpanMin, kCardSpanMax);
    return out;
}

CardCamera zoomReset(const CardCamera& c, const CardCamera& f) {
    CardCamera out = limitedCamera(c);
    // Clamped because framedCamera does not limit its span.
    out.span = std::clamp(f.span, kCardSpanMin, kCardSpanMax);
    return out;
}

double tiltDetent() { return 42.0 / 110.0; }

double zoomDetent() { return static_cast<double>(static_cast<float>(std::log(2.0) / std::log(12.0))); }

}  // namespace card_controls

namespace card_pad {

// Shift y points up and pad y down, hence the flip: shift (0, 0) is the pad's centre (43, 60.2),
// and a shift beyond ±1 rests on the edge.
Point dot(const CardCamera& camera) {
    const double x = (camera.shift[0] + 1.0) / 2 * kWidth;
    const double y = (1 - (camera.shift[1] + 1.0) / 2) * kHeight;
    return {std::clamp(x, 0.0, kWidth), std::clamp(y, 0.0, kHeight)};
}

CardCamera moved(const CardCamera& c, Point at) {
    const double x = std::clamp(at.x, 0.0, kWidth), y = std::clamp(at.y, 0.0, kHeight);
    CardCamera out = limitedCamera(c);
    out.shift = {static_cast<float>(2 * x / kWidth - 1), static_cast<float>(1 - 2 * y / kHeight)};
    return out;
}

}  // namespace card_pad

// `yours` starts empty, so a stored Yours would have no camera to show.
CardSheet CardSheet::opened(CardStyle style, CardShot storedShot, std::string deviceName) {
    CardSheet sheet;
    sheet.style = style;
    sheet.shot = storedShot == CardShot::yours ? CardShot::front : storedShot;
    sheet.fade = sheet.shot == CardShot::crown;
    sheet.name = std::move(deviceName);
    return sheet;
}

bool CardSheet::setShot(CardShot next) {
    // Returning before Fade is touched keeps a Fade the user set when the same shot is chosen
    // again.
    if (next == shot) return false;
    shot = next;
    if (next != CardShot::yours) fade = next == CardShot::crown;
    return true;
}

void CardSheet::backToFraming() {
    yours.reset();
    if (shot == CardShot::yours) setShot(CardShot::front);
}

// The camera is replaced even when Yours is already chosen and setShot changes nothing.
void CardSheet::useYours(const CardCamera& camera) {
    yours = camera;
    setShot(CardShot::yours);
}

std::vector<CardCamera> CardSheet::cameras(const DeviceGeometry& geometry) const {
    return shotCameras(shot, yours, geometry, cardSize, place);
}

CardCamera CardSheet::framing(const DeviceGeometry& geometry) const {
    return framedCamera(geometry, baseShot(shot), cardSize, place);
}

CardCamera CardSheet::currentCamera(const DeviceGeometry& geometry) const {
    const std::vector<CardCamera> list = cameras(geometry);
    return list.empty() ? framing(geometry) : list.front();
}

}  // namespace tessaron
