/*
 * Draws the Copy and Save Image keys with a fading status line beneath them, and carries out their
 * presses. A press in show goes through whileBusy to the main queue, where copyCard or saveCard
 * asks card_picture for a PNG and gets it back in a callback. The outcome's text lands in
 * sheet->saved through flash, and show picks it up on its next frame. Queued steps hold the sheet
 * weakly, so it may go away meanwhile, but they hold the model by plain pointer, so the model must
 * outlive them.
 */
#include "device_views/card_output.h"

#include <SDL.h>

#include <utility>

#include "app/app_model.h"
#include "device_views/card_picture.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/presence.h"
#include "models3d_views/model_window.h"
#include "platform/core/folders.h"
#include "platform/core/main_queue.h"
#include "platform/core/pictures_folder.h"
#include "platform/window/window_host.h"
#include "sources/open_panel.h"

namespace tessaron::card_output {

void flash(const std::shared_ptr<CardSheet>& sheet, std::string text) {
    // Copied, not moved: the timer below needs the same text to compare with.
    sheet->saved = text;
    MainQueue::shared().postAfter(card_picture::kStatusSeconds,
                                  [weak = std::weak_ptr<CardSheet>(sheet), text = std::move(text)] {
                                      const std::shared_ptr<CardSheet> alive = weak.lock();
                                      // A timer knows its message only by the text. With "A" at 0
                                      // s and "B" at 1 s, A's timer finds B at 2.5 s and leaves
                                      // it, and B goes at 3.5 s.
                                      if (alive && alive->saved == text) alive->saved.reset();
                                  });
}

void copyCard(AppModel& model, const std::shared_ptr<CardSheet>& sheet, std::function<void()> finished) {
    card_picture::makePng(model, *sheet,
                          [weak = std::weak_ptr<CardSheet>(sheet),
                           finished = std::move(finished)](std::vector<std::uint8_t> png) {
                              // With an empty PNG, or a copy that gives no status, the status line
                              // stays as it was. The clipboard is filled even if the sheet has
                              // gone by now; only the message is dropped.
                              if (!png.empty())
                                  if (const std::optional<std::string> status = card_picture::copyPng(png))
                                      if (const std::shared_ptr<CardSheet> alive = weak.lock())
                                          flash(alive, *status);
                              // Last, so that a busy cursor tied to it also covers the wait for
                              // the clipboard program.
                              if (finished) finished();
                          });
}

void saveCard(AppModel& model, const std::shared_ptr<CardSheet>& sheet, std::function<void()> finished) {
    SavePanelRequest request;
    request.title = "Save Image";
    request.acceptLabel = "Save";
    request.folder = picturesFolder();
    request.name = card_picture::fileName(model.device().name);
    request.filterName = "PNG image";
    request.patterns = {"*.png", "*.PNG"};
    AppModel* m = &model;
    card_picture::makePng(model, *sheet,
                          [m, weak = std::weak_ptr<CardSheet>(sheet), request = std::move(request),
                           finished = std::move(finished)](std::vector<std::uint8_t> png) {
                              // Called before the empty check, so it runs without a picture too,
                              // and before the panel, so the busy cursor is not held while the
                              // user chooses a file.
                              if (finished) finished();
                              if (png.empty()) return;
                              // The answer may come long after this callback has returned, so it
                              // owns the PNG bytes itself.
                              auto done = [weak,
                                           png = std::move(png)](std::optional<std::filesystem::path> file) {
                                  if (!file) return;
                                  // Written whether or not the sheet is still there; only the
                                  // flash needs it.
                                  const std::string status = card_picture::savePng(*file, png);
                                  if (const std::shared_ptr<CardSheet> alive = weak.lock())
                                      flash(alive, status);
                              };
                              // A panel set on the model takes the place of the built-in one.
                              if (m->savePanel)
                                  m->savePanel(request, std::move(done));
                              else
                                  showSavePanel(request, std::move(done));
                          });
}

void whileBusy(std::function<void(std::function<void()> done)> work) {
    ModelWindow::pushCursor(WindowCursor::wait);
    // Posted rather than run here: the cursor reaches the screen with this frame. The cursor comes down
    // when the work says it is done, once, or when the work gives up its `done` without calling it.
    struct CardBusyCursor {
        bool down = false;
        // Reached from both `done` and the destructor; the flag keeps it to one pop for the one
        // push above.
        void lower() {
            if (!down) ModelWindow::popCursor();
            down = true;
        }
        ~CardBusyCursor() { lower(); }
    };
    MainQueue::shared().post([work = std::move(work)] {
        // Shared by every copy of `done`, so the cursor stays up while any copy lives. When the
        // last is dropped uncalled, as when show's work finds its sheet gone, the destructor
        // lowers it.
        auto cursor = std::make_shared<CardBusyCursor>();
        work([cursor] { cursor->lower(); });
    });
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
        // Asks about the last item submitted, so it must directly follow the key.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", help);
        return pressed;
    };
    const bool copy = labelled("##copy", "Copy", "The card, to paste anywhere");
    // Read before the second key is submitted, which then becomes the last item.
    const ImVec2 keyEnd = ImGui::GetItemRectMax();
    ImGui::SetCursorScreenPos({keyEnd.x + 8, origin.y});
    const bool save = labelled("##save", "Save Image\u2026", "The card as a picture, 1080 \u00D7 1512");
    float y = std::max(keyEnd.y, ImGui::GetItemRectMax().y);
    const ImGuiIO& io = ImGui::GetIO();
    // The false turns key repeat off: holding Ctrl+S saves once.
    const bool chord = io.KeyCtrl && !io.KeyAlt && ImGui::IsKeyPressed(SDL_SCANCODE_S, false);
    // The status comes and goes on the 0.14 s spring; while it fades out it keeps its last text.
    std::string& statusText = KitContext::current().state<std::string>(ImGui::GetID("##status text"));
    if (sheet->saved) statusText = *sheet->saved;
    const Presence status = presence("##status", sheet->saved.has_value(), Animation::tapSpring);
    if (status.drawn() && !statusText.empty()) {
        const FontFace small = Font::ui10_5();
        y += 8;
        Painter::window().text(small, {origin.x, y}, statusText, theme.ink.movedTowards(theme.bg, 0.66),
                               status.opacity);
        // Measured on a fixed sample with a tall letter and a descender, so the height does not
        // change with the status text.
        y += small.measure("Hg").y;
    }
    // The keys and text were placed by hand; going back to the start and reserving the whole
    // height lets the layout go on below them.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({0, y - origin.y});
    // The picture is drawn at the next turn of the queue; a sheet gone by then draws none.
    const std::weak_ptr<CardSheet> weak = sheet;
    AppModel* m = &model;
    if (copy)
        whileBusy([m, weak](std::function<void()> done) {
            if (const std::shared_ptr<CardSheet> alive = weak.lock()) copyCard(*m, alive, std::move(done));
        });
    if (save || chord)
        whileBusy([m, weak](std::function<void()> done) {
            if (const std::shared_ptr<CardSheet> alive = weak.lock()) saveCard(*m, alive, std::move(done));
        });
    return y - origin.y;
}

}  // namespace tessaron::card_output
