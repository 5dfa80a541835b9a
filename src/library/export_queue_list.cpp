#include "library/export_queue_list.h"

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "cards/menu_row.h"
#include "export/export_batch.h"
#include "export/export_job.h"
#include "export/export_request.h"
#include "export_sheet/export_chip.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "library/library_view.h"
#include "platform/core/folders.h"

namespace tessaron {

namespace {

constexpr float kSide = 14;

std::string cut(const FontFace& face, const std::string& text, float width) {
    if (face.measure(text).x <= width) return text;
    std::string shorter = text;
    while (!shorter.empty()) {
        shorter.pop_back();
        while (!shorter.empty() && (static_cast<unsigned char>(shorter.back()) & 0xC0) == 0x80)
            shorter.pop_back();
        if (face.measure(shorter + "\u2026").x <= width) return shorter + "\u2026";
    }
    return "\u2026";
}

}  // namespace

std::string ExportQueueList::progressText(double done, double length) {
    double share = length > 0 ? done / length : 0;
    if (std::isnan(share)) share = 0;
    share = std::clamp(share, 0.0, 1.0);
    return std::to_string(static_cast<int>(share * 100)) + "%";
}

std::string ExportQueueList::readyDetail(const ExportBatch& batch) {
    const std::size_t n = batch.videos.size();
    if (n >= 2) {
        std::string detail = std::to_string(n) + " videos  \u00B7  ";
        for (std::size_t i = 0; i < n; ++i)
            detail += (i ? " + " : "") + std::string(title(batch.videos[i].format));
        return detail;
    }
    if (n == 1) {
        const FinishedVideo& v = batch.videos.front();
        return std::string(title(v.format)) + "  \u00B7  " + std::to_string(v.width) + " \u00D7 " +
               std::to_string(v.height);
    }
    return "";
}

std::string ExportQueueList::saveTitle(std::size_t videos) { return videos < 2 ? "Save" : "Save All"; }

std::string ExportQueueList::openHelp(std::size_t videos) {
    const char* it = videos < 2 ? "it" : "them";
    return std::string("See ") + it + ", and share or let " + it + " go";
}

std::string ExportQueueList::saveHelp(const std::filesystem::path& exportFolder) {
    return "Into " + folderDisplayName(exportFolder) + ", and into the Library";
}

void ExportQueueList::install() {
    ExportChip::queueList() = [](AppModel& model, const Dropdown::CloseAction& close) {
        ExportQueueList{model, close}.show();
    };
}

void ExportQueueList::show() const {
    const Theme& theme = KitContext::current().theme();
    const FontFace one = Font::ui13(), two = Font::ui10_5(), mono = Font::mono12();
    const RGB dim = theme.ink.movedTowards(theme.bg, 0.66);
    const RGB keyInk = theme.ink.movedTowards(theme.bg, 0.38);
    Painter painter = Painter::window();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float y = origin.y + 4;
    std::function<void()> after;  // what a key runs once the list is drawn

    auto section = [&](const char* heading) {
        y += 8;
        painter.text(two, {origin.x + kSide, y}, heading, dim);
        y += two.measure("Ag").y + 2;
    };
    // A row of its two lines and its keys, laid from the right: each key answers its width.
    auto row = [&](const std::string& id, const std::string& title, const std::string& detail,
                   const std::vector<std::function<float(float right, float mid)>>& keys) {
        const float top = y + 5;
        const float height = one.measure("Ag").y + 2 + two.measure("Ag").y;
        const float mid = top + height / 2;
        ImGui::PushID(id.c_str());
        float right = origin.x + kWidth - kSide;
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) right -= (*it)(right, mid) + 6;
        ImGui::PopID();
        const float width = std::max(10.0f, right - 8 - (origin.x + kSide));
        painter.text(one, {origin.x + kSide, top}, cut(one, title, width), theme.ink);
        painter.text(two, {origin.x + kSide, top + one.measure("Ag").y + 2}, cut(two, detail, width), dim);
        y = top + height + 5;
    };
    auto textKey = [&](const char* id, std::string title, std::string help, std::function<void()> action) {
        return [&, id, title, help, action](float right, float mid) {
            const ImVec2 label = two.measure(title);
            const float w = label.x + 14, h = label.y + 6;
            ImGui::SetCursorScreenPos({right - w, mid - h / 2});
            if (KeyStyle{.sunk = false, .padding = {3, 7, 3, 7}}.button(
                    id, label, [&](ImVec2 at) { Painter::window().text(two, at, title, theme.ink); }))
                after = action;
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", help.c_str());
            return w;
        };
    };
    auto iconKey = [&](const char* id, const DotIcon& icon, std::string help, bool enabled,
                       std::function<void()> action) {
        return [&, id, help, enabled, action, icon = &icon](float right, float mid) {
            const float w = 16 + 8, h = 14 + 6;
            ImGui::SetCursorScreenPos({right - w, mid - h / 2});
            ImGui::BeginDisabled(!enabled);
            const bool pressed =
                KeyStyle{.sunk = false, .padding = {3, 4, 3, 4}}.button(id, {16, 14}, [&](ImVec2 at) {
                    Painter p = Painter::window();
                    DotIconView{.icon = icon, .colour = keyInk}.draw(p, {at.x, at.y - 1}, ImGui::GetID(id));
                });
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", help.c_str());
            ImGui::EndDisabled();
            if (pressed && enabled) after = action;
            return w;
        };
    };

    AppModel& m = model;
    const Dropdown::CloseAction closeList = close;
    const std::optional<ExportRequest>& running = m.exportRunning.get();
    const std::shared_ptr<ExportJob>& job = m.exportJob.get();
    if (running && job) {
        section("Making");
        const std::string figure = progressText(job->done.get(), job->length);
        row("making", running->title, running->summary(),
            {[&, figure](float right, float mid) {
                 const float w = mono.measure(figure).x;
                 painter.text(mono, {right - w, mid - mono.size / 2 - 1}, figure, theme.ink);
                 return w;
             },
             textKey("watch", "Watch", "The card again, to watch it being made",
                     [&m, closeList] {
                         closeList();
                         m.showRunningExport();
                     }),
             textKey("stop", "Stop", "Stop it, and throw the frames so far away; the next one starts",
                     [&m] { m.cancelRunningExport(); })});
    }
    const std::vector<ExportRequest>& waiting = m.exportQueue.get();
    if (!waiting.empty()) {
        section("Waiting");
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            const Uuid id = waiting[i].id;
            row(id.text(), waiting[i].title, waiting[i].summary(),
                {iconKey("up", LibraryIcons::up(), "Made sooner", i > 0,
                         [&m, id] { m.moveQueuedExport(id, -1); }),
                 iconKey("down", LibraryIcons::down(), "Made later", i + 1 < waiting.size(),
                         [&m, id] { m.moveQueuedExport(id, +1); }),
                 iconKey("remove", LibraryIcons::close(), "Take it out of the queue", true,
                         [&m, id] { m.removeQueuedExport(id); })});
        }
    }
    const std::vector<ExportBatch>& ready = m.exportsReady.get();
    if (!ready.empty()) {
        section("Ready");
        for (const ExportBatch& batch : ready) {
            const Uuid id = batch.id;
            const std::size_t n = batch.videos.size();
            row(id.text(), batch.record.title, readyDetail(batch),
                {textKey("open", "Open", openHelp(n),
                         [&m, closeList, id] {
                             closeList();
                             m.showReadyBatch(id);
                         }),
                 textKey("save", saveTitle(n), saveHelp(m.exportFolder.get()), [&m, id] {
                     for (const ExportBatch& b : m.exportsReady.get())
                         if (b.id == id) {
                             m.saveFinishedVideo(b, std::nullopt, false);
                             return;
                         }
                 })});
        }
    }
    y += 6;
    ImGui::SetCursorScreenPos({origin.x, y});
    Rule{}.show(kWidth);
    y += 1 + 4;
    ImGui::SetCursorScreenPos({origin.x, y});
    MenuRow{.title = "Library\u2026",
            .keys = std::string_view("Ctrl+Alt+E"),
            .plain = true,
            .action =
                [&after, &m, closeList] {
                    after = [&m, closeList] {
                        closeList();
                        m.services().toggleExportsShelf(m);
                    };
                }}
        .show("library", kWidth);
    y = ImGui::GetCursorScreenPos().y + 4;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({kWidth, y - origin.y});
    if (after) after();
}

}  // namespace tessaron
