// A rig for the panel's layer cards on the kit's harness: a model with its own settings store, no MIDI
// and a file panel that waits for the test's answer, whose undo steps (with the spring they came in) are
// written down as they happen; helpers that draw a card 460 points wide from (10, 10) each frame while
// recording its marks, click, drag and type.
#pragma once

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "kit/dropdown.h"
#include "kit/painter.h"
#include "kit/with_spring.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "sources/open_panel.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

struct LayerCardRig {
    using Mark = Painter::Mark;
    using Path = AppModel::Path;
    static constexpr float kLeft = 10;
    static constexpr float kTop = 10;
    static constexpr float kWidth = 460;

    TempXdg xdg;
    KitHarness h{{kLeft + kWidth + 10, 720}};
    std::unique_ptr<AppModel> model;
    std::vector<std::string> log;     // "label", or "label @0.34" for a step made inside a spring
    std::vector<std::string> panels;  // the accept labels the file panel was shown with
    std::function<void(std::vector<Path>)> answer;
    std::vector<Mark> marks;
    std::function<void()> card;  // draws the card under test at the cursor

    LayerCardRig() {
        AppServices services;
        services.makeMidiInput = [](AppModel&) { return std::make_unique<MIDIInput>(nullptr); };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(services));
        model->shownLayer.set(LayerRef::all());
        model->undoSteps.set({});
        model->undoSteps.observe([this] {
            const auto& steps = model->undoSteps.get();
            if (steps.empty()) return;
            std::string entry = steps.back().label;
            if (const auto spring = Animation::current())
                entry += " @" + std::to_string(spring->response).substr(0, 4);
            log.push_back(entry);
        });
        model->mediaPanel = [this](const OpenPanelRequest& request,
                                   std::function<void(std::vector<Path>)> done) {
            panels.push_back(request.acceptLabel);
            answer = std::move(done);
        };
    }
    ~LayerCardRig() {
        Dropdown::shared().close();
        model.reset();
        Defaults::closeStandard();
    }
    LayerCardRig(const LayerCardRig&) = delete;
    LayerCardRig& operator=(const LayerCardRig&) = delete;

    // Sets the stack's media layers directly, without steps.
    void layers(std::vector<MediaLayer> upper) {
        model->stack.modify([&](Stack& s) { s.upper = std::move(upper); });
        model->undoSteps.set({});
        log.clear();
    }
    const MediaLayer& layer(std::size_t i) const { return model->stack.get().upper.at(i); }

    void draw(int n = 1) {
        for (int i = 0; i < n; ++i) {
            marks.clear();
            h.kit().setRecording(&marks);
            h.frame([&] {
                ImGui::SetCursorScreenPos({kLeft, kTop});
                ImGui::BeginChild("panel", {kWidth, 700});
                if (card) card();
                ImGui::EndChild();
            });
            h.kit().setRecording(nullptr);
        }
    }
    void click(ImVec2 at, bool alt = false, bool right = false) {
        h.holdModifiers(false, false, alt);
        h.pointer(at);
        draw();
        if (right) {
            ImGui::GetIO().MouseDown[1] = true;
            draw();
            ImGui::GetIO().MouseDown[1] = false;
            draw();
        } else {
            h.pointer(at, true);
            draw();
            h.pointer(at, false);
            draw();
        }
        h.holdModifiers(false, false, false);
    }
    void typeInto(ImVec2 field, const char* typed) {
        click(field);
        draw(3);
        ImGui::GetIO().AddInputCharactersUTF8(typed);
        draw();
        h.holdKey(SDL_SCANCODE_RETURN);
        draw();
        h.holdKey(SDL_SCANCODE_RETURN, false);
        draw(30);
    }
    std::vector<const Mark*> texts(const std::string& what) const {
        std::vector<const Mark*> found;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == what) found.push_back(&m);
        return found;
    }
    const Mark* text(const std::string& what) const {
        const auto found = texts(what);
        return found.empty() ? nullptr : found.front();
    }
    bool shows(const std::string& what) const { return text(what) != nullptr; }
    // The layer thumbnails drawn as the empty, stage-coloured frame, `size` points.
    int thumbs(ImVec2 size) const {
        int n = 0;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::rect && m.colour == Theme::dusk().stage &&
                std::abs(m.max.x - m.min.x - size.x) < 0.01f && std::abs(m.max.y - m.min.y - size.y) < 0.01f)
                ++n;
        return n;
    }
    // The first text `what` at or below y.
    const Mark* textBelow(const std::string& what, float y) const {
        for (const Mark* m : texts(what))
            if (m->min.y >= y) return m;
        return nullptr;
    }
};

}  // namespace tessaron::testkit
