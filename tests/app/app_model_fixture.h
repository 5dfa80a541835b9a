// A fixture for the central model: a temporary XDG tree with its own settings store, services that keep
// the model inside that tree, and a restart that closes the model and the store as a new run would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/store/defaults.h"
#include "testkit/app_folders.h"
#include "testkit/temp_xdg.h"

namespace tessaron {

// A listener that records what the model passes on.
class FakeListener : public ListenerPort {
public:
    void setSensitivity(double value) override { sensitivity = value; }
    std::optional<std::string> timingKey() const override { return key; }
    void setSync(double seconds) override { sync = seconds; }

    std::optional<std::string> key = std::string("null-sink");
    std::optional<double> sensitivity;
    std::optional<double> sync;
};

class AppModelTest : public ::testing::Test {
protected:
    AppModelTest() {
        setHostClockForTesting([this] { return now; });
        MainQueue::shared().drain();  // forget what earlier tests left behind
    }
    ~AppModelTest() override {
        model.reset();
        Defaults::closeStandard();
        setHostClockForTesting({});
    }

    Defaults& store() { return Defaults::standard(); }

    // Services that keep every folder inside the temporary tree.
    AppServices services() { return testkit::folderServices(xdg); }

    AppModel& start() { return start(services()); }
    AppModel& start(AppServices s) {
        model = std::make_unique<AppModel>(store(), std::move(s));
        return *model;
    }
    // Ends the run: the model goes, then the store is closed so that the next start reads it from disk.
    void restart() {
        model.reset();
        MainQueue::shared().drain();
        xdg.restartStore();
    }
    // Runs the main queue's tasks due `seconds` from now.
    void wait(double seconds) {
        now += seconds;
        MainQueue::shared().drain();
    }
    // A file that exists, for playlists and pictures.
    std::string touch(const std::string& name) {
        std::filesystem::path file = xdg.home() / name;
        std::ofstream(file) << "x";
        return file.string();
    }

    testkit::TempXdg xdg;
    double now = 1000.0;
    std::unique_ptr<AppModel> model;
};

}  // namespace tessaron
