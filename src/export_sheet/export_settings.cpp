/*
 * Shows the stored export choices as one line on a key, and as four rows of tabs in the dropdown
 * that key opens. The kind of file steers the rest: it decides which parts the line has, which
 * rows are dimmed and with what reason. Nothing is cached here: the key and the menu read the
 * model when shown, and a picked tab calls a model setter, so the next drawing picks the change
 * up.
 */
#include "export_sheet/export_settings.h"

#include <array>
#include <vector>

#include "app/app_model.h"
#include "kit/dot_glyph_views.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "kit/unavailable.h"

namespace tessaron {

namespace {

constexpr const char* kDot = " \u00b7 ";
constexpr const char* kChevron = "\u2304";
// Both `size` and the label drawing in `ExportSettingsKey::show` add these up, so they must stay
// in step. With a 150-point line and an 8-point chevron the key is 10 + 150 + 6 + 8 + 10 = 184
// points wide, and the chevron starts at 166.
constexpr float kExportSettingsKeyPadding = 10;  // points at each side of the key's line
constexpr float kKeySpacing = 6;                 // points between the line and the chevron

}  // namespace

std::string kindTitle(VideoKind kind) {
    switch (kind) {
        case VideoKind::mp4:
            return "MP4";
        case VideoKind::hevc:
            return "HEVC";
        case VideoKind::proRes:
            return "ProRes";
        case VideoKind::gif:
            return "GIF";
        case VideoKind::still:
            return "Still";
        case VideoKind::frames:
            return "Frames";
    }
    // Reached only by a value outside the enumerators; without it such a value would run off the
    // end of a function that must return a string.
    return "MP4";
}

std::string exportSummary(VideoKind kind, VideoQuality quality, std::int64_t fps, bool sound) {
    std::string line = kindTitle(kind);
    line += kDot;
    if (kind == VideoKind::gif) {
        line += std::to_string(gifLongSide) + " px";
    } else {
        line += quality == VideoQuality::uhd ? "4K" : "1080p";
    }
    // A GIF ignores `fps` and a still adds no rate, while a sequence of frames does name one.
    if (kind == VideoKind::gif) {
        line += kDot + std::to_string(gifFps) + " fps";
    } else if (kind != VideoKind::still) {
        line += kDot + std::to_string(fps) + " fps";
    }
    // The explicit `std::string` is needed because both operands would otherwise be character
    // pointers, which cannot be added; the rate lines above get by since `std::to_string` already
    // gives a string.
    if (carriesSound(kind)) line += std::string(kDot) + (sound ? "With music" : "Silent");
    return line;
}

// The text doubles as the flag: the menu dims a row when there is a reason and passes that reason
// on. Size stays available for a still, which has a resolution but neither rate nor sound.
std::optional<std::string> settingUnavailable(ExportSetting row, VideoKind kind) {
    switch (row) {
        case ExportSetting::file:
            return std::nullopt;
        case ExportSetting::size:
            if (kind == VideoKind::gif)
                return "A GIF is " + std::to_string(gifLongSide) + " px on its longest side";
            return std::nullopt;
        case ExportSetting::rate:
            if (kind == VideoKind::gif) return "A GIF runs at " + std::to_string(gifFps) + " fps";
            if (kind == VideoKind::still) return std::string("A still is one frame");
            return std::nullopt;
        case ExportSetting::sound:
            if (kind == VideoKind::gif) return std::string("GIFs are silent");
            if (kind == VideoKind::still) return std::string("A still is silent");
            return std::nullopt;
    }
    return std::nullopt;
}

const DotIcon& ExportRow::iconFor(ExportSetting row) {
    // Built on the first call and kept for the rest of the program, so rows can hold plain
    // pointers into it. The enumerator's value is the index: the order here must follow
    // `ExportSetting`, and a new setting needs its icon at the same position.
    static const std::array<DotIcon, 4> icons{
        DotIcon::fromFrames(DotIcon::wipeFrames(
            {"XXXX...", "X..XX..", "X...XX.", "X....X.", "X....X.", "X....X.", "XXXXXX."})),
        DotIcon::fromFrames(DotIcon::wipeFrames(
            {"XXX....", "X......", "X..XXXX", "...X..X", "...X..X", "...XXXX", "......."})),
        DotIcon::fromFrames(DotIcon::wipeFrames(
            {"X......", "X......", "X.X....", "X.X.X..", "X.X.X.X", "XXXXXXX", "......."})),
        DotIcon::fromFrames(DotIcon::wipeFrames(
            {"...X...", "..XX.X.", ".XXX..X", ".XXX..X", ".XXX..X", "..XX.X.", "...X..."})),
    };
    return icons[static_cast<std::size_t>(row)];
}

void ExportRow::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    // The icon's and the control's ids are hashed under the row's id, so equal ids in different
    // rows don't collide.
    ImGui::PushID(id);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const FontFace face = Font::ui13();
    Painter painter = Painter::window();
    // The label block: the icon, 10 points, the title.
    const float iconTop = at.y + (kHeight - DotIconView::kSize) / 2;
    DotIconView{.icon = icon, .colour = theme.ink.movedTowards(theme.bg, 0.66)}.draw(painter, {at.x, iconTop},
                                                                                     ImGui::GetID("icon"));
    painter.text(face, {at.x + DotIconView::kSize + 10, at.y + (kHeight - face.size) / 2 - 1}, title,
                 theme.ink.movedTowards(theme.bg, 0.38));
    // The control, centred in the row's height.
    ImGui::SetCursorScreenPos({at.x + kLabel + 12, at.y + (kHeight - face.size) / 2 - 1});
    // An empty `std::function` would throw when called, so a row without a control draws just its
    // label.
    if (control) control();
    // The control leaves the cursor wherever it ended. Going back to the corner and placing an
    // item of fixed height makes the next row start `kHeight` plus the item spacing lower, however
    // tall the control is.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({1, kHeight});
    ImGui::PopID();
}

void ExportSettingsMenu::show() const {
    // Read once, so all four rows are judged by the same kind even if a tab picked during this
    // drawing changes the stored one.
    const VideoKind kind = model.exportKind.get();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({start.x + 14, start.y + 8});
    ImGui::BeginGroup();
    // The 2 points between rows are counted again in the height given at the end; change both
    // together.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
    // Capturing by reference is sound here because the row is shown before the lambda returns. The
    // title also serves as the row's ImGui id, so titles must differ.
    auto row = [&](ExportSetting which, const char* title, const std::function<void()>& tabs) {
        const std::optional<std::string> off = settingUnavailable(which, kind);
        ExportRow{title, &ExportRow::iconFor(which),
                  [&] { unavailable("available", off.has_value(), off.value_or(""), tabs); }}
            .show(title);
    };
    row(ExportSetting::file, "File", [&] {
        TabPath<VideoKind>{.items = {VideoKind::mp4, VideoKind::hevc, VideoKind::proRes, VideoKind::gif,
                                     VideoKind::still, VideoKind::frames},
                           .title = kindTitle,
                           .selection = kind,
                           .onSelect = [this](const VideoKind& k) { model.setExportKind(k); }}
            .show("kinds");
    });
    // The Size and Rate rows keep the stored choice marked while dimmed: it applies again with a kind
    // that uses it.
    row(ExportSetting::size, "Size", [&] {
        TabPath<VideoQuality>{
            .items = {VideoQuality::hd, VideoQuality::uhd},
            .title =
                [](const VideoQuality& q) { return std::string(q == VideoQuality::uhd ? "4K" : "1080p"); },
            .selection = model.videoQuality.get(),
            .onSelect = [this](const VideoQuality& q) { model.setVideoQuality(q); }}
            .show("sizes");
    });
    row(ExportSetting::rate, "Rate", [&] {
        TabPath<std::int64_t>{.items = {30, 60},
                              .title = [](const std::int64_t& fps) { return std::to_string(fps); },
                              .selection = model.videoFPS.get(),
                              .onSelect = [this](const std::int64_t& fps) { model.setVideoFPS(fps); }}
            .show("rates");
    });
    // Unlike Size and Rate, this row doesn't mark the stored choice for a kind without sound:
    // `soundShown` turns it to "Silent", and the stored value is left as it was.
    row(ExportSetting::sound, "Sound", [&] {
        TabPath<bool>{.items = {true, false},
                      .title = [](const bool& on) { return std::string(on ? "With music" : "Silent"); },
                      .selection = soundShown(kind, model.exportSound.get()),
                      .onSelect = [this](const bool& on) { model.setExportSound(on); }}
            .show("sounds");
    });
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    // Back to the outer corner, so that the item below covers the padding as well as the rows: 8 +
    // 4 × 30 + 3 × 2 + 8 = 142 points high.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy({kWidth, 8 + 4 * ExportRow::kHeight + 3 * 2 + 8});
}

ImVec2 ExportSettingsKey::size() const {
    const FontFace face = Font::ui13();
    // Takes the same four model values as `show`, so the measured line is the drawn one.
    const std::string line = exportSummary(model.exportKind.get(), model.videoQuality.get(),
                                           model.videoFPS.get(), model.exportSound.get());
    return {kExportSettingsKeyPadding + face.measure(line).x + kKeySpacing + face.measure(kChevron).x +
                kExportSettingsKeyPadding,
            kHeight};
}

void ExportSettingsKey::show(const char* id) const {
    const std::string line = exportSummary(model.exportKind.get(), model.videoQuality.get(),
                                           model.videoFPS.get(), model.exportSound.get());
    // The menu's closure copies this pointer instead of capturing `this`, so it doesn't depend on
    // the key object staying alive; the model must still outlive it. The label's closure likewise
    // holds its own copy of the line.
    AppModel* m = &model;
    DropdownButton{.trailing = false,
                   .help = kHelp,
                   .labelSize = size(),
                   .label =
                       [line](ImVec2 at, bool open) {
                           const Theme& theme = KitContext::current().theme();
                           const FontFace face = Font::ui13();
                           const ImVec2 text = face.measure(line);
                           const ImVec2 max{at.x + kExportSettingsKeyPadding + text.x + kKeySpacing +
                                                face.measure(kChevron).x + kExportSettingsKeyPadding,
                                            at.y + kHeight};
                           KeyFace{.down = open, .lifted = false}.draw(ImGui::GetWindowDrawList(), at, max,
                                                                       theme);
                           // The text sinks one point with the pressed face while the menu is
                           // open.
                           const float y = at.y + (kHeight - text.y) / 2 + (open ? 1 : 0);
                           Painter painter = Painter::window();
                           painter.text(face, {at.x + kExportSettingsKeyPadding, y}, line, theme.ink);
                           painter.text(face, {at.x + kExportSettingsKeyPadding + text.x + kKeySpacing, y},
                                        kChevron, theme.ink.movedTowards(theme.bg, 0.38));
                       },
                   .content = [m](const Dropdown::CloseAction&) { ExportSettingsMenu{*m}.show(); }}
        .show(id);
}

}  // namespace tessaron
