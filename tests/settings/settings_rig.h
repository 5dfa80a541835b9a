// The settings window on the kit's harness: a model on its own temporary store with the settings open,
// the window drawn over a main window of `window` points, and the user's hands: clicks, typing in the
// search field, keys, and the marks a frame draws.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_model.h"
#include "app/updater.h"
#include "kit/dropdown.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "settings/settings_view.h"
#include "testkit/app_folders.h"
#include "testkit/recording_window_control.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

struct SettingsRig {
    using Mark = Painter::Mark;

    // `more` adds to the model's services (a listener's back ends, the microphone) before it is made.
    explicit SettingsRig(ImVec2 windowSize = {1600, 1000},
                         const std::function<void(AppServices&)>& more = nullptr)
        : h({1600, 1000}), window(windowSize) {
        AppServices s = testkit::folderServices(xdg);
        s.windows = &windows;
        if (more) more(s);
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        view = std::make_unique<SettingsView>(*model, updater);
        model->settingsOpen.set(true);
    }
    ~SettingsRig() {
        Dropdown::shared().drop();
        view.reset();
        model.reset();
        Defaults::closeStandard();
    }
    SettingsRig(const SettingsRig&) = delete;
    SettingsRig& operator=(const SettingsRig&) = delete;

    // One frame, in the palette in use; `seconds` long.
    void frame(double seconds = KitHarness::kFrame) {
        h.frame([this] { view->show({0, 0}, window); }, seconds, model->theme());
    }
    // Frames over `seconds`, so that the springs come to rest.
    void settle(double seconds = 0.6) {
        for (double t = 0; t < seconds; t += KitHarness::kFrame) frame();
    }
    std::vector<Mark> marks() {
        std::vector<Mark> out;
        h.kit().setRecording(&out);
        frame();
        h.kit().setRecording(nullptr);
        return out;
    }
    // The first text mark that reads `text` exactly; fails the test when there is none.
    static Mark text(const std::vector<Mark>& marks, std::string_view text) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == text) return m;
        ADD_FAILURE() << "no text \"" << text << "\"";
        return {};
    }
    static bool hasText(const std::vector<Mark>& marks, std::string_view text) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == text) return true;
        return false;
    }

    // A press and release at `at`, then the pointer leaves.
    void click(ImVec2 at) {
        h.pointer(at);
        frame();
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
        h.pointer({-FLT_MAX, -FLT_MAX});
        frame();
    }
    void clickText(std::string_view label) { click(text(marks(), label).centre()); }
    // A key pressed for one frame and let go.
    void press(int scancode) {
        h.holdKey(scancode);
        frame();
        h.holdKey(scancode, false);
        frame();
    }
    // Clicks into the search field and types `typed` (UTF-8) at its end.
    void type(const char* typed) {
        frame();
        const SettingsView::Box well = view->drawn().search;
        const ImVec2 field{well.max.x - 20, (well.min.y + well.max.y) / 2};
        h.pointer(field, true);
        frame();
        h.pointer(field, false);
        frame();
        ImGui::GetIO().AddInputCharactersUTF8(typed);
        frame();
        frame();
    }

    TempXdg xdg;  // first made, last gone: the store lives inside it
    KitHarness h;
    ImVec2 window;
    RecordingWindowControl windows;  // no display but the main window's until a test adds some
    Updater updater;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SettingsView> view;
};

}  // namespace tessaron::testkit
