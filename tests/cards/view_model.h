// A central model for view tests: its own temporary XDG tree and settings store, inert engines, and the
// kit's harness; the test sets the model's fields directly and draws.
#pragma once

#include <memory>

#include "app/app_model.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

struct ViewModel {
    TempXdg xdg;  // first made, last gone: the store lives inside it
    KitHarness h;
    std::unique_ptr<AppModel> model;

    explicit ViewModel(ImVec2 display = {320, 200}) : h(display) {
        model = std::make_unique<AppModel>(Defaults::standard());
    }
    ~ViewModel() {
        model.reset();
        Defaults::closeStandard();
    }
    ViewModel(const ViewModel&) = delete;
    ViewModel& operator=(const ViewModel&) = delete;
};

}  // namespace tessaron::testkit
