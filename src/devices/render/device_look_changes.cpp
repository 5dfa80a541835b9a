// Applying a look to the device renderer, and the two animations a look starts: the turn-swap of a new
// layout or stage shape and the light sweep of a new finish.
#include "devices/render/device_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/mip_texture.h"

namespace tessaron {
namespace {

// The looks differ in nothing but the readout's stamp.
bool onlyStampDiffers(const DeviceLook& a, DeviceLook b) {
    // The copy takes over the other's stamp and the whole looks are then compared, so a field
    // added to DeviceLook is covered without a change here.
    b.readoutStamp = a.readoutStamp;
    return a == b;
}

}  // namespace

// The first call starts the count at the current time, so a device nobody has touched yet does not
// appear long idle.
double DeviceRenderer::lastActiveTime() {
    if (!m_lastActive) m_lastActive = clock();
    return *m_lastActive;
}

// Returns false only when the look equals the one shown.
bool DeviceRenderer::apply(const DeviceLook& newLook) {
    if (look && *look == newLook) return false;
    // A new stamp alone does not count as activity, so a readout that keeps changing does not call
    // touch().
    if (look && !onlyStampDiffers(*look, newLook)) touch();
    // While a swap waits for its edge-on moment, a newer look just replaces the waiting one. The
    // turn keeps its start time and builds the latest.
    if (pending) {
        pending = newLook;
        return true;
    }
    if (look && readoutPart && onlyStampDiffers(*look, newLook)) {
        look = newLook;
        // With a positive rate no picture is drawn here, only the time of the last drawing is set
        // back to 0.
        if (readoutRate > 0) {
            readoutDrawn = 0;
        } else {
            const std::optional<DevicePicture> drawn = readout ? readout(geometry) : std::nullopt;
            parts[*readoutPart].texture = drawn ? pictureTexture(*drawn) : nullptr;
        }
        return true;
    }
    // The first look has nothing to turn from, and reduced motion skips both the turn and the
    // sweep.
    if (!look || reduceMotion) {
        buildParts(newLook);
        return true;
    }
    // The old parts stay until the device is edge-on. This is tested before the finish, so a look
    // that changes both turns without a sweep.
    if (newLook.layout != look->layout || newLook.stageShape != look->stageShape) {
        pending = newLook;
        swapStart = clock();
        swapped = false;
        return true;
    }
    // The old finish is saved before buildParts() runs, while look still holds it.
    if (!(newLook.finish == look->finish)) {
        sweepStart = clock();
        colourFrom = look->finish;
        colourStart = clock();
    }
    buildParts(newLook);
    return true;
}

void DeviceRenderer::stepLookAnimations() {
    const double now = clock();
    if (swapStart) {
        const double t = now - *swapStart;
        // The turn speeds up to 90 degrees, where the face is edge-on: halfway, at 0.1, it stands
        // at 22.5.
        if (t < 0.2) {
            const double f = t / 0.2;
            swapTurn = static_cast<float>(90 * f * f);
        } else {
            // The parts are exchanged once, on the first step at or past 0.2, even if frames were
            // missed. Clearing pending first lets a look applied during the second half take the
            // ordinary path.
            if (!swapped && pending) {
                const DeviceLook next = *pending;
                pending.reset();
                buildParts(next);
                swapped = true;
            }
            // The second half starts at -90, the other edge, so the jump from 90 does not show. It
            // overshoots before settling: u = 0.5 gives +4.5 degrees, and u = 1 gives 0.
            const double u = std::min((t - 0.2) / 0.34, 1.0);
            const double w = u - 1;
            swapTurn = static_cast<float>(-90 * (1 - (1 + 2.4 * w * w * w + 1.4 * w * w)));
            if (u >= 1) {
                swapStart.reset();
                swapTurn = 0;
            }
        }
    }
    if (sweepStart && now - *sweepStart > 0.7) sweepStart.reset();
}

void DeviceRenderer::drawScreenPictures() {
    if (!look) return;
    if (stagePart) {
        // Stays null without a picture source or a still, which clears the part's old texture. The
        // half extents are doubled because the still is asked for by its full size.
        std::shared_ptr<const gl::MipTexture> still;
        for (const DeviceGeometry::ScreenPlace& s : geometry.screens) {
            if (s.kind != DeviceGeometry::Screen::stage) continue;
            if (pictures)
                if (const std::optional<DevicePicture> drawn =
                        pictures->stageStill(look->finish, 2 * s.hx, 2 * s.hy))
                    still = pictureTexture(*drawn);
            break;
        }
        parts[*stagePart].texture = still;
    }
    if (readoutPart) {
        const std::optional<DevicePicture> drawn = readout ? readout(geometry) : std::nullopt;
        parts[*readoutPart].texture = drawn ? pictureTexture(*drawn) : nullptr;
    }
}

void DeviceRenderer::setLiveStage(std::shared_ptr<StageRenderer> stage) {
    // The earlier state must be read before the member changes, or liveChanged() could not see the
    // transition.
    const bool wasLive = live();
    liveStage = std::move(stage);
    liveChanged(wasLive);
}

void DeviceRenderer::setLivePicture(std::shared_ptr<gl::Texture> picture) {
    const bool wasLive = live();
    livePicture = std::move(picture);
    // A null picture leaves liveTexture alone; liveChanged() drops it only if nothing else keeps
    // the stage live.
    if (livePicture) liveTexture = livePicture;
    liveChanged(wasLive);
}

void DeviceRenderer::liveChanged(bool wasLive) {
    const bool now = live();
    if (wasLive == now) return;
    // The third accent component carries the live flag on the stage part: 1 while live, else 0.
    if (stagePart) parts[*stagePart].accent[2] = now ? 1.0f : 0.0f;
    // When the live picture ends, the stills are drawn again so that the screen does not keep its
    // last live frame.
    if (!now) {
        liveTexture.reset();
        drawScreenPictures();
    }
}

void DeviceRenderer::setStudio(const DeviceStudio& newStudio) {
    // Any other studio is taken, not only one of the other darkness: two styles of one darkness differ
    // in their backdrop, and the floor must follow it.
    if (newStudio == studio) return;
    // The studio is stored even when there is no ground part yet to recolour.
    studio = newStudio;
    if (!ground) return;
    ground->base = {studio.backdrop[0], studio.backdrop[1], studio.backdrop[2], 1};
    ground->material = static_cast<float>(static_cast<int>(device::Material::ground));
    ground->accent = {};
    ground->texture = nullptr;
    ground->glass = false;
    ground->spin = false;
}

}  // namespace tessaron
