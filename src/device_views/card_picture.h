// The trading card as a picture: drawn afresh at 1080 × 1512 pixels from the sharing sheet's state, with
// a still of the device made by a device renderer of its own (at twice the card's pixels, the readout
// showing the device's own face), composed in GL and read back with clear corners; copied as a PNG to
// the clipboard (xclip on X11, wl-copy under Wayland) or saved where the user says; the status line's
// texts that follow. What the picture shows is taken on the main thread (the readout reads the model);
// the drawing, seconds on a software rasteriser, is done on the stills' thread in its own GL context
// (makePng), so the window goes on meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/card_camera.h"
#include "devices/mini_device.h"
#include "devices/render/device_look.h"
#include "devices/render/device_pictures.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class AppModel;
class ModelDevice;

namespace card_picture {

inline constexpr int kWidth = 1080, kHeight = 1512;  // the picture, pixels
inline constexpr double kStatusSeconds = 2.5;

// The live card's art area in the picture's card: scaled by 1080 ÷ the live card's width, or as it is
// before the live card was laid out.
CardRect picturePlace(CardRect place, CardSize cardSize);
// The cameras of the picture: the sheet's shot framed for the picture's art area on a 1080 × 1512 card.
std::vector<CardCamera> pictureCameras(const CardSheet& sheet, const DeviceGeometry& geometry);
// The stills side by side: still i fills the strip from x = (i × width) ÷ n, (width ÷ n) wide (whole
// divisions), each taken from the same place of its own still. The first still's size; all must match.
gl::Image joinedStills(const std::vector<gl::Image>& stills);
// The file name proposed for a device's picture: the name as one line (Sharing::nameLine), every "/" made
// "-", then ".png".
std::string fileName(const std::string& deviceName);

// Seams for tests: a still in place of the renderer's (none: the renderer's); the pixels a point of the
// renderer's stills (2 for the picture; tests ask the real renderer for small ones); the clipboard's
// copier (none: xclip or wl-copy), given the PNG's bytes, answering as copyPng does.
struct Hooks {
    std::function<std::optional<gl::Image>(std::size_t camera)> still;
    double stillScale = 2;
    std::function<std::optional<std::string>(const std::vector<std::uint8_t>& png)> copy;
};
Hooks& hooks();

// What one picture is drawn from, taken from the model and the sheet on the main thread: a plain value
// that any thread may draw from.
struct CardJob {
    MiniDevice device;
    CardStyle style = CardStyle::spec;
    bool fade = false;
    std::vector<CardCamera> cameras;       // the shot's cameras, framed for the picture
    DeviceStudio studio;                   // the card's
    DeviceLook look;                       // the device's own look as a still
    std::optional<DevicePicture> readout;  // its readout showing its own face
};
// The job for the sheet as it stands: the name committed first. Main thread.
CardJob cardJob(AppModel& model, CardSheet& sheet);

// The device picture of the card for the job's cameras: a renderer of its own on `gpu`, whose context is
// current on the calling thread (Reduce Motion on) in the card's studio, the device's own look and readout
// face, one still of 1080 × 1512 points at 2 pixels a point per camera, joined in strips when there are
// several (the front alone when a later one fails). None when no still can be drawn (or without `gpu`, unless
// the still hook draws). The thread of `gpu`'s context.
std::optional<gl::Image> deviceStill(const CardJob& job, const std::shared_ptr<ModelDevice>& gpu);
// The whole picture: the card at k 1 with the still as its art (blurred into the card with Fade), 1080 ×
// 1512 straight RGBA, clear outside the rounded corners. None without a still or when GL cannot compose
// it. The thread of `gpu`'s context, which the composer draws in.
std::optional<gl::Image> drawCard(const CardJob& job, const std::shared_ptr<ModelDevice>& gpu);
// drawCard of cardJob on the application's device (the window's context). Main thread.
std::optional<gl::Image> cardImage(AppModel& model, CardSheet& sheet);
// Takes the job now and draws the picture and its PNG on the stills' thread, in that thread's context;
// `done` gets the PNG on the main thread (empty when no picture could be drawn, or when the application
// has no GL device). Main thread.
void makePng(AppModel& model, CardSheet& sheet, std::function<void(std::vector<std::uint8_t> png)> done);
// The picture's PNG (RGBA, 8 bits); empty when it cannot be encoded.
std::vector<std::uint8_t> pngOf(const gl::Image& image);

// Puts the PNG on the clipboard: through the hook, else into a file in the share folder handed to
// `xclip -selection clipboard -t image/png -i FILE`, or on stdin to `wl-copy --type image/png` when
// WAYLAND_DISPLAY is set; no shell, the child waited for. The status to show: "Copied" when the copier
// ended well, kNoCopier when neither program is there; none when the copy failed.
std::optional<std::string> copyPng(const std::vector<std::uint8_t>& png);
inline constexpr const char* kNoCopier = "Copying a picture needs xclip or wl-copy";

// Writes the PNG over `file` whole or not at all; the status to show ("Saved to <folder>" or "It couldn't
// be saved there").
std::string savePng(const std::filesystem::path& file, const std::vector<std::uint8_t>& png);

}  // namespace card_picture

}  // namespace tessaron
