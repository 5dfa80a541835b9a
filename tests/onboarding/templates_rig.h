// The templates browser on the kit's harness: a model on its own temporary store whose preview pictures
// are faked (a texture number for the templates given one), the browser drawn over a main window of
// `window` points, templates made to order, and the user's hands: clicks, double-clicks, typing in the
// search field, keys, and the marks a frame draws.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_model.h"
#include "kit/painter.h"
#include "kit_harness.h"
#include "model/effect_kind.h"
#include "model/effect_layer.h"
#include "model/template.h"
#include "onboarding/templates_view.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

// Preview pictures by template id, as texture numbers that are never drawn.
class FakePreviews final : public TemplatePreviewsPort {
public:
    explicit FakePreviews(std::map<std::string, unsigned>& textures) : m_textures(textures) {}
    unsigned texture(const std::string& id) override {
        const auto it = m_textures.find(id);
        return it == m_textures.end() ? 0 : it->second;
    }

private:
    std::map<std::string, unsigned>& m_textures;
};

// A template of the given cards.
inline Template makeTemplate(std::string id, std::string name, std::string kind,
                             std::vector<EffectKind> cards = {}, bool mine = false,
                             std::string palette = "paper") {
    Template t;
    t.id = std::move(id);
    t.name = std::move(name);
    t.kind = std::move(kind);
    t.palette = std::move(palette);
    t.mine = mine;
    t.stack.source.kind = SourceKind::aura;
    for (const EffectKind k : cards) t.stack.layers.emplace_back(k);
    return t;
}

struct TemplatesRig {
    using Mark = Painter::Mark;
    using Box = TemplatesView::Box;

    explicit TemplatesRig(ImVec2 windowSize = {1600, 1000}) : h({1600, 1000}), window(windowSize) {
        AppServices s;
        const std::filesystem::path work = xdg.cache() / "tessaron" / "work";
        s.workFolder = [work] { return work; };
        s.makeTemplatePreviews = [this] { return std::make_unique<FakePreviews>(textures); };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
        view = std::make_unique<TemplatesView>(*model);
        h.kit().setHaptics(h.haptics);
    }
    ~TemplatesRig() {
        view.reset();
        model.reset();
        Defaults::closeStandard();
    }
    TemplatesRig(const TemplatesRig&) = delete;
    TemplatesRig& operator=(const TemplatesRig&) = delete;

    // Shows `list` in an open browser.
    void open(std::vector<Template> list) {
        model->templates.set(std::move(list));
        model->templatesOpen.set(true);
        frame();
    }

    void frame(double seconds = KitHarness::kFrame) {
        h.frame([this] { view->show({0, 0}, window); }, seconds, model->theme());
    }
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
    static bool hasText(const std::vector<Mark>& marks, std::string_view text) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == text) return true;
        return false;
    }
    std::vector<std::string> tileIds() const {
        std::vector<std::string> out;
        for (const auto& [id, box] : view->drawn().tiles) out.push_back(id);
        return out;
    }
    Box tile(const std::string& id) const {
        for (const auto& [tid, box] : view->drawn().tiles)
            if (tid == id) return box;
        ADD_FAILURE() << "no tile " << id;
        return {};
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
    void doubleClick(ImVec2 at) {
        h.pointer(at);
        frame();
        for (int i = 0; i < 2; ++i) {
            h.pointer(at, true);
            frame();
            h.pointer(at, false);
            frame();
        }
        h.pointer({-FLT_MAX, -FLT_MAX});
        frame();
    }
    void press(int scancode) {
        h.holdKey(scancode);
        frame();
        h.holdKey(scancode, false);
        frame();
    }
    // Clicks into the search field and types `typed` (UTF-8) at its end.
    void type(const char* typed) {
        frame();
        const Box well = view->drawn().search;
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
    std::map<std::string, unsigned> textures;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TemplatesView> view;
};

}  // namespace tessaron::testkit
