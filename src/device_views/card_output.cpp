#include "device_views/card_output.h"

#include <SDL.h>

#include <utility>

#include "app/app_model.h"
#include "device_views/card_picture.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/folders.h"
#include "platform/core/main_queue.h"
#include "platform/core/pictures_folder.h"
#include "sources/open_panel.h"

namespace tessaron::card_output {

void flash(const std::shared_ptr<CardSheet>& sheet, std::string text) {
    sheet->saved = text;
    MainQueue::shared().postAfter(card_picture::kStatusSeconds,
                                  [weak = std::weak_ptr<CardSheet>(sheet), text = std::move(text)] {
                                      const std::shared_ptr<CardSheet> alive = weak.lock();
                                      if (alive && alive->saved == text) alive->saved.reset();
                                  });
}

void copyCard(AppModel& model, const std::shared_ptr<CardSheet>& sheet) {
    const std::optional<gl::Image> image = card_picture::cardImage(model, *sheet);
    if (!image) return;
    const std::vector<std::uint8_t> png = card_picture::pngOf(*image);
    if (png.empty()) return;
    if (const std::optional<std::string> status = card_picture::copyPng(png)) flash(sheet, *status);
}

void saveCard(AppModel& model, const std::shared_ptr<CardSheet>& sheet) {
    const std::optional<gl::Image> image = card_picture::cardImage(model, *sheet);
    if (!image) return;
    std::vector<std::uint8_t> png = card_picture::pngOf(*image);
    if (png.empty()) return;
    SavePanelRequest request;
    request.title = "Save Image";
    request.acceptLabel = "Save";
    request.folder = picturesFolder();
    request.name = card_picture::fileName(model.device().name);
    request.filterName = "PNG image";
    request.patterns = {"*.png", "*.PNG"};
    auto done = [weak = std::weak_ptr<CardSheet>(sheet),
                 png = std::move(png)](std::optional<std::filesystem::path> file) {
        if (!file) return;
        const std::string status = card_picture::savePng(*file, png);
        if (const std::shared_ptr<CardSheet> alive = weak.lock()) flash(alive, status);
    };
    if (model.savePanel)
        model.savePanel(request, std::move(done));
    else
        showSavePanel(request, std::move(done));
}

float show(AppModel& model, const std::shared_ptr<CardSheet>& sheet, float width) {
    (void)width;
    const Theme& theme = KitContext::current().theme();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const FontFace face = Font::ui13();
    KeyStyle key;
    key.padding = {5, 10, 5, 10};
    const auto labelled = [&](const char* id, const char* title, const char* help) {
        const bool pressed = key.button(
            id, face.measure(title), [&](ImVec2 at) { Painter::window().text(face, at, title, theme.ink); });
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", help);
        return pressed;
    };
    const bool copy = labelled("##copy", "Copy", "The card, to paste anywhere");
    const ImVec2 keyEnd = ImGui::GetItemRectMax();
    ImGui::SetCursorScreenPos({keyEnd.x + 8, origin.y});
    const bool save = labelled("##save", "Save Image\u2026", "The card as a picture, 1080 \u00D7 1512");
    float y = std::max(keyEnd.y, ImGui::GetItemRectMax().y);
    const ImGuiIO& io = ImGui::GetIO();
    const bool chord = io.KeyCtrl && !io.KeyAlt && ImGui::IsKeyPressed(SDL_SCANCODE_S, false);
    if (sheet->saved) {
        const FontFace small = Font::ui10_5();
        y += 8;
        Painter::window().text(small, {origin.x, y}, *sheet->saved, theme.ink.movedTowards(theme.bg, 0.66));
        y += small.measure("Hg").y;
    }
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({0, y - origin.y});
    if (copy) copyCard(model, sheet);
    if (save || chord) saveCard(model, sheet);
    return y - origin.y;
}

}  // namespace tessaron::card_output
