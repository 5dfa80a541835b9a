/*
 * Turns the sharing sheet's state into a finished card picture and puts it on the clipboard or in
 * a file. cardJob first gathers all that depends on the model and the sheet; drawCard then works
 * from that job alone, getting the art from deviceStill, laying the face over it and reading the
 * composed card back. This split is what lets makePng draw on the stills' queue and post the PNG
 * to the main queue, while cardImage does the same drawing before it returns. The hooks are shared
 * by the whole process and read while drawing, so they must be set before a picture is asked for.
 */
#include "device_views/card_picture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/app_model.h"
#include "controller_settings/device_stills.h"
#include "controller_settings/stills_thread.h"
#include "device_views/card_composer.h"
#include "device_views/card_face.h"
#include "device_views/card_sharing.h"
#include "devices/render/device_renderer.h"
#include "devices/share/share_files.h"
#include "models3d/model_device.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "platform/media/picture_orientation.h"
#include "platform/media/png_file.h"
#include "tapes/tape_painter.h"

// Handed to the copier, which finds its display through variables such as WAYLAND_DISPLAY.
extern char** environ;

namespace tessaron::card_picture {

namespace {

// A program found on PATH.
bool onCardPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (!rest.empty()) {
        // For "/usr/bin:/bin" the first turn takes "/usr/bin" and leaves "/bin"; there no colon is
        // found, so substr takes all that is left.
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Empty entries, as in "/bin::/usr/bin", are passed over.
        if (!folder.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(std::string(folder)) / program;
            if (::access(candidate.c_str(), X_OK) == 0) return true;
        }
        // Must come before the next line: npos + 1 wraps to 0, which would remove nothing and loop
        // forever.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

// Runs `argv` with `input` (a file, or none for /dev/null) as its standard input and waits for it; true
// when it ended with status 0.
bool runCardCopier(std::vector<std::string> argv, const std::optional<std::filesystem::path>& input) {
    // posix_spawnp wants writable char pointers, hence argv by value. They point into its strings,
    // so argv must not change from here on.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string inputPath = input ? input->string() : std::string("/dev/null");
    // If the file cannot be opened, the spawn fails or the child ends with a status other than 0,
    // so the answer is false either way.
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    // The copier stays behind to serve the clipboard: it keeps none of our output open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // A signal can interrupt the wait; it is taken up again so the child is still collected.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A copier killed by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Hooks& hooks() {
    static Hooks h;
    return h;
}

CardRect picturePlace(CardRect place, CardSize cardSize) {
    // Written this way round so that a NaN width is caught along with zero and negative ones.
    if (!(cardSize.width > 0)) return place;
    // One factor for both axes keeps the proportions: on a live card 360 wide it is 3, so a place
    // at (20, 30) of 300 × 200 becomes (60, 90) of 900 × 600.
    const double f = kWidth / cardSize.width;
    return {f * place.x, f * place.y, f * place.width, f * place.height};
}

std::vector<CardCamera> pictureCameras(const CardSheet& sheet, const DeviceGeometry& geometry) {
    return shotCameras(sheet.shot, sheet.yours, geometry, {double(kWidth), double(kHeight)},
                       picturePlace(sheet.place, sheet.cardSize));
}

gl::Image joinedStills(const std::vector<gl::Image>& stills) {
    if (stills.empty()) return {};
    // The first still is the base, so strip 0 is already in place and the loop starts at 1.
    gl::Image out = stills.front();
    const int n = static_cast<int>(stills.size());
    for (int i = 1; i < n; ++i) {
        const gl::Image& still = stills[static_cast<std::size_t>(i)];
        // A still of another size is skipped and its strip keeps the first still's pixels; the
        // copy below relies on equal rows.
        if (still.width != out.width || still.height != out.height) continue;
        // At 2160 wide with 3 stills, still 1 fills 720 to 1440 and still 2 fills 1440 to 2160. At
        // 10 wide the strips are 3 each, and the last column stays the first still's.
        const int x0 = i * out.width / n, x1 = std::min(out.width, x0 + out.width / n);
        for (int y = 0; y < out.height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) * 4;
            std::memcpy(out.rgba.data() + row + static_cast<std::size_t>(x0) * 4,
                        still.rgba.data() + row + static_cast<std::size_t>(x0) * 4,
                        static_cast<std::size_t>(x1 - x0) * 4);
        }
    }
    return out;
}

std::string fileName(const std::string& deviceName) {
    // One line: a control character (a NUL would end the name the save panel is given) never reaches it.
    std::string name = Sharing::nameLine(deviceName);
    // A slash would read as a folder in the path: "A/B" becomes "A-B.png".
    std::replace(name.begin(), name.end(), '/', '-');
    return name + ".png";
}

CardJob cardJob(AppModel& model, CardSheet& sheet) {
    // Comes before the device is copied, so a name still being typed is in the picture.
    DeviceCardSharing::commitName(model, sheet);
    CardJob job;
    job.device = model.device();
    job.style = sheet.style;
    job.fade = sheet.fade;
    job.cameras = pictureCameras(sheet, DeviceCardSharing::geometry(model));
    const Theme finish = job.device.theme();
    job.studio = cardStudio(sheet.style, finish);
    job.look = DeviceStills::stillLook(job.device, model.stageShape.get());
    // Built from job.look, which must be filled in first.
    job.readout = DeviceStills::readoutPicture(DeviceGeometry(job.look.layout, job.look.stageShape),
                                               job.device, model, finish);
    return job;
}

std::optional<gl::Image> deviceStill(const CardJob& job, const std::shared_ptr<ModelDevice>& gpu) {
    std::vector<gl::Image> stills;
    if (hooks().still) {
        for (std::size_t i = 0; i < job.cameras.size(); ++i) {
            std::optional<gl::Image> still = hooks().still(i);
            // Stops at the first failure. The stills so far are joined, so the strips are divided
            // by the stills drawn and not by the cameras.
            if (!still) break;
            stills.push_back(std::move(*still));
        }
    } else {
        if (!gpu) return std::nullopt;
        {
            DeviceRenderer::Setup setup = DeviceRenderer::create(gpu);
            if (!setup.renderer) return std::nullopt;
            DeviceRenderer& renderer = *setup.renderer;
            renderer.reduceMotion = true;
            renderer.sceneBreak = [] { glFinish(); };  // the stills' thread: the room's frames go between
            renderer.setStudio(job.studio);
            // Hands back the picture already taken, whatever geometry it is given, so the model is
            // never read from this thread.
            renderer.readout = [picture = job.readout](const DeviceGeometry&) { return picture; };
            renderer.apply(job.look);
            for (const CardCamera& camera : job.cameras) {
                // One renderer serves every camera, so all three are set anew for each still and
                // nothing of the previous shot is left.
                renderer.cardCamera = camera;
                renderer.cardNow = camera;
                renderer.yaw = camera.yaw;
                // At the default scale of 2 this gives 2160 × 3024 pixels.
                std::optional<gl::Image> still = renderer.still(kWidth, kHeight, hooks().stillScale);
                if (!still) break;
                stills.push_back(std::move(*still));
            }
        }
    }
    if (stills.empty()) return std::nullopt;
    return joinedStills(stills);
}

std::optional<gl::Image> drawCard(const CardJob& job, const std::shared_ptr<ModelDevice>& gpu) {
    const std::optional<gl::Image> still = deviceStill(job, gpu);
    if (!still || still->width < 1 || still->height < 1) return std::nullopt;
    const MiniDevice& device = job.device;

    // The face at k 1, one pixel a point.
    TapePainter painter(kCardWidth, kCardHeight, 1);
    // No naming text, so the face draws the name itself even if the sheet's name field is open.
    const CardFace face{device, job.style, 1, std::nullopt, job.fade, 1};
    const CardMarks marks = drawCardFace(painter, face);
    // A composer for this picture alone, in the context current now: its programs belong to that
    // context, and a press is rare enough for their build to be lost in the device's stills.
    CardComposer composer;
    composer.setFace(painter.image());
    // The still goes up with its first row at the bottom, as GL keeps textures.
    gl::Texture art(still->width, still->height, gl::TextureFormat::rgba8);
    // Row y goes to height - 1 - y: in a still 3024 high, row 0 lands at 3023.
    std::vector<std::uint8_t> flipped(still->rgba.size());
    const std::size_t row = static_cast<std::size_t>(still->width) * 4;
    for (int y = 0; y < still->height; ++y)
        std::memcpy(flipped.data() + static_cast<std::size_t>(still->height - 1 - y) * row,
                    still->rgba.data() + static_cast<std::size_t>(y) * row, row);
    art.upload(flipped.data());

    CardComposer::Layers layers;
    layers.width = kWidth;
    layers.height = kHeight;
    layers.corner = kCardCorner;
    layers.art = art.id();
    layers.ground = job.studio.backdrop;
    layers.fades = job.fade;
    if (job.fade) {
        // Placed by the name line just laid out in drawCardFace, so the fade follows the texts of
        // the style.
        const CardFade fade = cardFade(kCardHeight, 1, marks.name.y);
        // Two sets of stops, each paired with its own blur radius. Without Fade none of this is
        // set and the layers keep their defaults.
        layers.stopsA = fadeStops(kCardHeight, fade, 1.0);
        layers.stopsB = fadeStops(kCardHeight, fade, 2.2);
        layers.radiusA = 10;
        layers.radiusB = 28;
    }
    // Comes back as a plain pointer, null on failure, and is read while the composer and the art
    // texture are still alive.
    const gl::RenderTarget* card = composer.compose(layers);
    if (!card) return std::nullopt;
    // The read gives the top row first already (the target holds the card's top at its last row).
    return card->framebuffer().read();
}

std::optional<gl::Image> cardImage(AppModel& model, CardSheet& sheet) {
    return drawCard(cardJob(model, sheet), ModelDevice::shared());
}

void makePng(AppModel& model, CardSheet& sheet, std::function<void(std::vector<std::uint8_t> png)> done) {
    // The capture runs cardJob here, on the caller's thread, before anything is queued; the model
    // and sheet are not touched after that.
    stillsQueue().async([job = cardJob(model, sheet), done = std::move(done)]() mutable {
        std::vector<std::uint8_t> png;
        // The thread's own context, kept for the run: the device's and the composer's programs are
        // compiled there once.
        if (const std::shared_ptr<ModelDevice> gpu = stillsDevice()) {
            if (const std::optional<gl::Image> image = drawCard(job, gpu)) png = pngOf(*image);
        }
        // Posted even when the PNG is empty, since callers end their busy state in `done`. It is
        // called without a check, so it must not be an empty function.
        MainQueue::shared().post(
            [done = std::move(done), png = std::move(png)]() mutable { done(std::move(png)); });
    });
}

std::vector<std::uint8_t> pngOf(const gl::Image& image) {
    StraightPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.bits = 8;
    picture.samples = image.rgba;
    return encodePng(picture);
}

std::optional<std::string> copyPng(const std::vector<std::uint8_t>& png) {
    if (hooks().copy) return hooks().copy(png);
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A Wayland session without wl-copy falls through to xclip, if that is on PATH.
    const bool underWayland = wayland && *wayland && onCardPath("wl-copy");
    if (!underWayland && !onCardPath("xclip")) return std::string(kNoCopier);
    const std::optional<std::filesystem::path> folder = Sharing::shareFolder();
    // The folder and the file are opened to this user alone, as the picture may be private.
    if (!folder || !makeFolders(*folder, 0700).ok()) return std::nullopt;
    // The same name each time, so a new copy replaces the last instead of piling up.
    const std::filesystem::path file = *folder / "Card.png";
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    if (!writeFileAtomically(file, bytes, 0600).ok()) return std::nullopt;
    // wl-copy reads the picture from its standard input, while xclip is given the path and an
    // empty input.
    const bool copied =
        underWayland
            ? runCardCopier({"wl-copy", "--type", "image/png"}, file)
            : runCardCopier({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", file.string()},
                            std::nullopt);
    if (!copied) return std::nullopt;
    return std::string("Copied");
}

std::string savePng(const std::filesystem::path& file, const std::vector<std::uint8_t>& png) {
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    // The empty check comes first, so a missing picture never replaces an existing file.
    if (png.empty() || !writeFileAtomically(file, bytes).ok()) return "It couldn't be saved there";
    return "Saved to " + folderDisplayName(file.parent_path());
}

}  // namespace tessaron::card_picture
