// sheet_pictures <folder> [name...]: draws views of the controller and device screens as a window
// shows them, on the kit's harness with EGL, and writes each as a PNG into <folder>, to be looked at
// while working on them. Without names it draws them all:
//   controller_tweaks   the part editor of an LPD8 (a pad picked, its job changed, keys heard) beside the
//                       own controller's
//   key_and_screen      a pad's key being captured, beside the own controller's screen section
//   device_views        the portrait device face on, in the light and the dark studio
//   card_sheet          the trading card's sharing sheet
//   controller_models   the own controller and the LPD8, whole, side by side
// Each starts from a settings store of its own in a temporary folder. The tests check what these views
// do; nothing here checks anything.
#include <imgui.h>
#include <stb_image_write.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "controller_settings/controller_tweaks.h"
#include "controllers/controller_profile.h"
#include "device_views/card_sharing.h"
#include "device_views/device_view.h"
#include "devices/render/device_kit.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "models3d/model_device.h"
#include "models3d_views/controller_model_view.h"
#include "platform/core/main_queue.h"
#include "platform/core/resources.h"
#include "platform/store/defaults.h"
#include "testkit/app_folders.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using Mark = Painter::Mark;

const ImVec2 kAway{-FLT_MAX, -FLT_MAX};

bool writePng(const gl::Image& image, const std::filesystem::path& path) {
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) !=
           0;
}

// A settings store and model of the picture's own, on a harness of `display` points.
struct Scene {
    explicit Scene(ImVec2 display) : h(display) {
        AppServices s = testkit::folderServices(xdg);
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        h.pointer(kAway);
    }
    ~Scene() {
        h.frame([] {});
        model.reset();
        MainQueue::shared().drain();
        Defaults::closeStandard();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Clicks the text `t` as drawn by `draw`; false when nothing shows it.
    bool clickText(const std::string& t, const std::function<void()>& draw) {
        std::vector<Mark> marks;
        h.frame(draw, 1.0);
        h.kit().setRecording(&marks);
        h.frame(draw);
        h.kit().setRecording(nullptr);
        for (const Mark& m : marks) {
            if (m.kind != Mark::Kind::text || m.text != t) continue;
            for (bool down : {false, true, false}) {
                h.pointer(m.centre(), down);
                h.frame(draw);
            }
            h.pointer(kAway);
            h.frame(draw);
            return true;
        }
        return false;
    }

    testkit::TempXdg xdg;
    KitHarness h;
    std::unique_ptr<AppModel> model;
};

// The part editors as the Controllers pane makes them.
struct Editors {
    static constexpr float kWidth = 330;
    const MIDIController lpd8{7, "LPD8 mk2", "Akai"};
    const MIDIController own{-1, "Tessaron", ""};

    explicit Editors(Scene& owner) : scene(owner) {}

    // `listsOwn`: the list of controllers above the editor holds the own controller too.
    ControllerTweaks lpd8Editor(std::optional<int> picked, bool listsOwn = false) {
        std::vector<MIDIController> controllers{lpd8};
        if (listsOwn) controllers.insert(controllers.begin(), own);
        return {.model = *scene.model,
                .watch = watch,
                .controllers = controllers,
                .shownID = lpd8.id,
                .choose = [](std::int32_t) {},
                .standard = ControllerProfile::lpd8(),
                .playing = scene.model->liveProfile(lpd8.id, lpd8.name),
                .picked = picked,
                .drawn = lpd8};
    }
    ControllerTweaks ownEditor(std::optional<int> picked) {
        return {.model = *scene.model,
                .watch = watch,
                .own = true,
                .shownID = own.id,
                .standard = ControllerProfile::own(scene.model->ownControllerFinish()),
                .playing = scene.model->liveProfile(own.id, own.name),
                .picked = picked,
                .drawn = own};
    }
    static int lpd8Index(MIDIControlKey key) { return ControllerProfile::lpd8().partIndex(key)->index; }

    Scene& scene;
    ControllerWatch watch{ControllerWatch::Opener{}};
};

bool controllerTweaks(const std::filesystem::path& file) {
    Scene scene({2 * Editors::kWidth, 900});
    Editors e(scene);
    const MIDIControlKey pad5 = MIDIControlKey::note(40);
    const ControllerProfile p = ControllerProfile::lpd8();
    scene.model->setJob(ControllerJob(ControllerJob::Kind::bypass), pad5, p.model,
                        p.parts[static_cast<std::size_t>(Editors::lpd8Index(pad5))].role);
    e.watch.heard.modify([&](auto& all) {
        all[e.lpd8.id] = {MIDIControlKey::note(36), MIDIControlKey::cc(74), MIDIControlKey::note(99)};
    });
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({0, 0});
        e.lpd8Editor(Editors::lpd8Index(pad5), true).show({Editors::kWidth, 0}, "lpd8");
        ImGui::SetCursorScreenPos({Editors::kWidth, 0});
        e.ownEditor(std::nullopt).show({Editors::kWidth, 0}, "own");
    };
    scene.h.frame(draw, 1.0);
    return writePng(scene.h.render(draw, 2), file);
}

bool keyAndScreen(const std::filesystem::path& file) {
    Scene scene({2 * Editors::kWidth, 900});
    Editors e(scene);
    const ControllerProfile ownProfile = ControllerProfile::own(scene.model->ownControllerFinish());
    int screen = 0;
    while (ownProfile.parts[static_cast<std::size_t>(screen)].kind.is != ControllerPart::Kind::Case::screen)
        ++screen;
    const int pad = Editors::lpd8Index(MIDIControlKey::note(36));
    const auto draw = [&] {
        ImGui::SetCursorScreenPos({0, 0});
        e.lpd8Editor(pad).show({Editors::kWidth, 0});
        ImGui::SetCursorScreenPos({Editors::kWidth, 0});
        e.ownEditor(screen).show({Editors::kWidth, 0}, "screen");
    };
    if (!scene.clickText("Change", draw)) {  // the capturing row on the left
        std::fprintf(stderr, "key_and_screen: no \"Change\" to click\n");
        return false;
    }
    scene.h.frame(draw, 1.0);
    return writePng(scene.h.render(draw, 2), file);
}

// The shared device the device and controller views draw with, from the built resources.
struct SharedDevice {
    explicit SharedDevice(KitHarness& h) {
        h.render([] {});  // the harness's context, current from now on
        device = ModelDevice::make();
        ModelDevice::setShared(device);
    }
    ~SharedDevice() {
        ModelDevice::setShared(nullptr);
        device.reset();
    }
    SharedDevice(const SharedDevice&) = delete;
    SharedDevice& operator=(const SharedDevice&) = delete;
    std::shared_ptr<ModelDevice> device;
};

bool deviceViews(const std::filesystem::path& file) {
    KitHarness h({720, 420});
    SharedDevice shared(h);
    DeviceView light, dark;
    light.look.key = MiniKey::freeze;
    dark.look = light.look;
    dark.studio = DeviceStudio::darkStudio();
    const auto both = [&] {
        light.show("light", {360, 420});
        ImGui::SetCursorScreenPos({360, 0});
        dark.show("dark", {360, 420});
    };
    gl::Image image;
    for (int i = 0; i < 3; ++i) image = h.render(both, 2);
    h.frame([] {});
    return writePng(image, file);
}

bool cardSheet(const std::filesystem::path& file) {
    constexpr float kSheetW = 560, kSheetH = 600;
    Scene scene({kSheetW, kSheetH});
    scene.model->loadMiniDevices();
    MainQueue::shared().drain();
    SharedDevice shared(scene.h);
    std::string failure;
    const std::shared_ptr<const DeviceKit> kit = DeviceKit::shared(shared.device, &failure);
    if (!kit) {
        std::fprintf(stderr, "card_sheet: %s\n", failure.c_str());
        return false;
    }
    scene.model->setMiniFinish(std::string("device.pool"));
    scene.model->renameDevice(scene.model->deviceID.get(), "Blue");
    const auto draw = [&] {
        DeviceCardSharing{.model = *scene.model, .studio = DeviceStudio::lightStudio(), .done = [] {}}.show(
            "sheet", {kSheetW, kSheetH});
    };
    scene.h.frame(draw);
    for (int i = 0; i < 3; ++i) scene.h.frame(draw, 0.5);
    const gl::Image image = scene.h.render(draw, 2);
    scene.h.frame([] {});
    scene.h.frame([] {});
    return writePng(image, file);
}

bool controllerModels(const std::filesystem::path& file) {
    KitHarness h({840, 300});
    SharedDevice shared(h);
    ControllerModelView own;
    own.profile = ControllerProfile::own(Theme::paper());
    ControllerModelView lpd8;
    lpd8.profile = ControllerProfile::lpd8();
    for (ControllerModelView* view : {&own, &lpd8}) {
        view->margin = 16;
        view->studioLights = 1;
    }
    const auto both = [&] {
        own.show("own", {420, 300});
        ImGui::SetCursorScreenPos({420, 0});
        lpd8.show("lpd8", {420, 300});
    };
    gl::Image image;
    for (int i = 0; i < 3; ++i) image = h.render(both, 2);
    h.frame([] {});  // the views go, with their renderers
    return writePng(image, file);
}

}  // namespace
}  // namespace tessaron

int main(int argc, char** argv) {
    using namespace tessaron;
    const std::map<std::string, std::function<bool(const std::filesystem::path&)>> pictures{
        {"controller_tweaks", controllerTweaks},
        {"key_and_screen", keyAndScreen},
        {"device_views", deviceViews},
        {"card_sheet", cardSheet},
        {"controller_models", controllerModels}};
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [name...]\nnames:", argv[0]);
        for (const auto& [name, draw] : pictures) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty())
        for (const auto& [name, draw] : pictures) names.push_back(name);
    setResourceFolder(TESSARON_RESOURCE_DIR);
    int failed = 0;
    for (const std::string& name : names) {
        const auto found = pictures.find(name);
        if (found == pictures.end()) {
            std::fprintf(stderr, "no picture named %s\n", name.c_str());
            ++failed;
            continue;
        }
        const std::filesystem::path file = folder / (name + ".png");
        if (found->second(file)) {
            std::printf("%s\n", file.c_str());
        } else {
            std::fprintf(stderr, "%s: not written\n", file.c_str());
            ++failed;
        }
    }
    setResourceFolder({});
    return failed ? 1 : 0;
}
