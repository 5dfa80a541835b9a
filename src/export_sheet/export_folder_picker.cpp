// The menu reads the recent folders once each time it opens (the dropdown keeps the content it was
// opened with, and that content reads them on its first frame), so a folder removed from the disk since
// the last opening is no longer offered and nothing touches the disk on every frame.
#include "export_sheet/export_folder_picker.h"

#include <imgui_internal.h>

#include <map>
#include <memory>
#include <utility>

#include "app/app_model.h"
#include "cards/menu_row.h"
#include "kit/dot_glyph_views.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "kit/values/dot_icon.h"
#include "platform/core/folders.h"

namespace tessaron {

namespace {

constexpr float kExportFolderPickerPadX = 10;  // points on each side of the key's label
constexpr float kFolderLabelSpacing = 7;       // points between the label's parts
constexpr double kHelpDelay = 0.5;

ExportFolderPicker::Menu& lastMenu() {
    static ExportFolderPicker::Menu menu;
    return menu;
}

// What one opening of the menu keeps: the folders it read.
struct MenuState {
    std::optional<std::vector<std::filesystem::path>> folders;
};

void rowHelp(bool pointerIn, const std::string& text) {
    if (pointerIn && ImGui::GetCurrentContext()->HoveredIdTimer >= kHelpDelay) showTooltip(text.c_str());
}

// The menu's inside, 260 points wide: the heading, the folders, a rule, "Choose Folder…" and the save row.
// Every row closes the menu before it acts.
void showMenu(AppModel& model, const ExportBatch& batch, const FinishedVideo& video, MenuState& state,
              const Dropdown::CloseAction& close) {
    const Theme& theme = KitContext::current().theme();
    const float width = ExportFolderPicker::kMenuWidth;
    if (!state.folders) {
        state.folders = model.recentExportFolders();
        ++lastMenu().folderReads;
    }
    ExportFolderPicker::Menu& shown = lastMenu();
    shown.titles.clear();
    shown.checked.clear();
    shown.helps.clear();
    shown.centres.clear();

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float y = origin.y;
    const FontFace small = Font::ui10_5();
    Painter painter = Painter::window();
    painter.text(small, {origin.x + 14, y + 10}, "Save to", theme.ink.movedTowards(theme.bg, 0.66));
    y += 10 + small.size + 2;

    std::function<void()> action;
    auto row = [&](const std::string& key, const std::string& title, std::optional<bool> checked,
                   const std::string& help, std::function<void()> run) {
        ImGui::SetCursorScreenPos({origin.x, y});
        const MenuRow::Result result =
            MenuRow{.title = title, .plain = true, .dot = checked}.show(key.c_str(), width);
        if (!help.empty()) rowHelp(result.pointerIn, help);
        shown.titles.push_back(title);
        shown.checked.push_back(checked.value_or(false));
        shown.helps.push_back(help);
        shown.centres.push_back({origin.x + width / 2, y + result.height / 2});
        if (result.clicked)
            action = [close, run = std::move(run)] {
                if (close) close();
                run();
            };
        y += result.height;
    };
    const std::filesystem::path current = model.exportFolder.get();
    for (const std::filesystem::path& folder : *state.folders) {
        row("folder " + folder.string(), folderDisplayName(folder), folder == current, folder.string(),
            [&model, folder] { model.setExportFolder(folder); });
    }
    ImGui::SetCursorScreenPos({origin.x, y + 4});
    Rule{}.show(width);
    y += 4 + 1 + 4;
    row("choose", "Choose Folder\u2026", std::nullopt, "", [&model] { model.chooseExportFolder(); });
    row("save as", saveAsTitle(batch.videos.size(), video), std::nullopt, "",
        [&model, video, batch] { model.saveVideoAs(video, batch); });
    y += 4;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width, y - origin.y});
    if (action) action();
}

}  // namespace

std::string folderPickerHelp(std::size_t videos, const std::filesystem::path& folder) {
    return std::string("Where Save puts ") + (videos < 2 ? "it" : "them") + ": " + folder.string();
}

std::string saveAsTitle(std::size_t videos, const FinishedVideo& video) {
    if (videos < 2) return "Save As\u2026";
    return "Save " + std::string(title(video.format)) + " As\u2026";
}

const ExportFolderPicker::Menu& ExportFolderPicker::menu() { return lastMenu(); }

ImVec2 ExportFolderPicker::size() const {
    const FontFace ui = Font::ui13();
    const std::string name = middleTruncated(ui, folderDisplayName(model.exportFolder.get()), kMaxName);
    return {kExportFolderPickerPadX + DotIconView::kSize + kFolderLabelSpacing + ui.measure(name).x +
                kFolderLabelSpacing + ui.measure("\u2304").x + kExportFolderPickerPadX,
            kHeight};
}

void ExportFolderPicker::show(const char* id) const {
    const FontFace ui = Font::ui13();
    const std::filesystem::path folder = model.exportFolder.get();
    const std::string name = middleTruncated(ui, folderDisplayName(folder), kMaxName);
    const ImVec2 labelSize = size();
    // The content the dropdown keeps while it is open: copies of the batch and video, and a state of
    // its own made for this opening.
    auto state = std::make_shared<MenuState>();
    AppModel& m = model;
    DropdownButton{
        .trailing = true,
        .help = folderPickerHelp(batch.videos.size(), folder),
        .labelSize = labelSize,
        .label =
            [&](ImVec2 at, bool) {
                const Theme& theme = KitContext::current().theme();
                const RGB faint = theme.ink.movedTowards(theme.bg, 0.38);
                StyleAlpha fade(ImGui::IsItemHovered() ? 1 : 0.92);
                ImDrawList* list = ImGui::GetWindowDrawList();
                Face::raisedStyle(false, theme.keyColour(), 20, theme)
                    .fill(list, {at, {at.x + labelSize.x, at.y + labelSize.y}, 7});
                Painter painter = Painter::window();
                float x = at.x + kExportFolderPickerPadX;
                const float mid = at.y + kHeight / 2;
                DotIconView{.icon = &DotIcon::exportFolder(), .colour = faint, .playing = false}.draw(
                    painter, {x, mid - DotIconView::kSize / 2}, ImGui::GetID("folder icon"));
                x += DotIconView::kSize + kFolderLabelSpacing;
                painter.text(ui, {x, mid - ui.size / 2 - 1}, name, theme.ink);
                x += ui.measure(name).x + kFolderLabelSpacing;
                painter.text(ui, {x, mid - ui.size / 2 - 1 - 3}, "\u2304", faint);
            },
        .content = [&m, batch = batch, video = video,
                    state](const Dropdown::CloseAction& close) { showMenu(m, batch, video, *state, close); }}
        .show(id);
}

}  // namespace tessaron
