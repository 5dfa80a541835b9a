// The card draws top to bottom in one pass: a rule, the header row, the picture area, the lower row with
// the counter and the actions, a rule. Its state (the ticks, the shown video's loaded length and size,
// the share anchor, the files' facts, the glass tape's step) lives in the kit's view state under the
// batch's id, so it outlives changes of the batch's videos but not another batch. The actions run after
// the whole card is drawn, so a model change they make never pulls the batch from under the drawing.
#include "export_sheet/exporting_card.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "app/app_model.h"
#include "chrome/menu_anchor.h"
#include "export/export_job.h"
#include "export/export_record.h"
#include "export_sheet/export_file_facts.h"
#include "export_sheet/export_folder_picker.h"
#include "export_sheet/export_players.h"
#include "export_sheet/glass_tape.h"
#include "export_sheet/record_light.h"
#include "export_sheet/resolving.h"
#include "kit/dot_digits.h"
#include "kit/dot_glyph_views.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "kit/values/time_texts.h"
#include "kit/view_keys.h"
#include "platform/core/clock.h"
#include "platform/core/folders.h"
#include "platform/core/serial_queue.h"
#include "platform/dbus/show_in_folder.h"
#include "platform/window/imgui_renderer.h"
#include "stage/stage_shape.h"

namespace tessaron {

namespace {

constexpr float kSides = 20, kTop = 14, kExportingCardBottom = 8;
constexpr float kHeader = 60, kExportingCardHeaderGap = 8;
constexpr float kPictureGap = 16;
constexpr float kExportingCardRowGap = 16;
constexpr float kItemGap = 18;  // points between the lower row's items
constexpr float kTapeWidth = 96, kTapeHeight = 52;
constexpr KeyStyle::Padding kExportingCardKeyPadding{5, 10, 5, 10};
constexpr float kKeyLabel = 16;         // points: a key's label height
constexpr double kTapeStep = 1.0 / 30;  // seconds between steps of the glass tape at most
constexpr double kExportingCardHelpDelay = 0.5;

ExportingCard::Drawn& exportingCardLastDrawn() {
    static ExportingCard::Drawn drawn;
    return drawn;
}

DotDigits counterDigits(double seconds) {
    return DotDigits{.text = clockText(seconds),
                     .pitch = 3.2f,
                     .dot = 2.2f,
                     .grid = true,
                     .alignment = DotDigits::Alignment::leading};
}

float rowHeight() {
    const float column = counterDigits(0).size().y + 4 + Font::mono12().size;
    return std::max(column, kKeyLabel + kExportingCardKeyPadding.top + kExportingCardKeyPadding.bottom);
}

struct ExportingCardCardState {
    std::set<std::filesystem::path> leftOut;
    std::optional<double> seconds;
    std::optional<std::int64_t> bytes;
    std::optional<std::string> loadedFor;  // the url whose facts `seconds` and `bytes` hold
    MenuAnchor shareAnchor;
    std::unique_ptr<ExportFileFacts> facts = std::make_unique<ExportFileFacts>();
    std::int64_t tapeStep = 0;
    double tapeStepAt = -1;  // kit seconds of the last step taken
    ExportFrameTexture preview;
    const void* previewShown = nullptr;  // the job's preview on the card
    // A press that closed an open dropdown (its filter sees the press first) closes only the dropdown:
    // the key under it does not act on that click.
    bool dropdownWasOpen = false;
    bool swallowClick = false;
};

void exportingCardHelp(const std::string& text) {
    if (!text.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kExportingCardHelpDelay)
        ImGui::SetTooltip("%s", text.c_str());
}

SerialQueue& shareWorker() {
    static SerialQueue worker("tessaron.share");
    return worker;
}

// One key of the lower row.
struct Key {
    std::string label;
    std::string help;
    bool enabled = true;
    std::function<void()> action;
    float leadingSpace = 0;  // extra points before it
    bool picker = false;     // the folder picker stands here instead of a key
    bool share = false;      // carries the share anchor

    float width(const FontFace& ui, float pickerWidth) const {
        if (picker) return pickerWidth;
        return ui.measure(label).x + kExportingCardKeyPadding.leading + kExportingCardKeyPadding.trailing;
    }
};

constexpr float kExportSheetCorner = 12;  // points: the card's corner radius

}  // namespace

std::string copiedPathsMessage(std::size_t count) {
    return count == 1 ? std::string("Copied the path.") : "Copied " + std::to_string(count) + " paths.";
}

bool openShareMenu(const MenuAnchor& anchor, const std::vector<std::filesystem::path>& files,
                   const std::function<void(const std::vector<std::string>&)>& showInFolder,
                   std::function<void(const std::string&)> say) {
    std::vector<std::string> paths;
    for (const std::filesystem::path& file : files) paths.push_back(file.string());
    std::vector<ActionItem> items;
    items.push_back(ActionItem{.title = "Show in Folder", .run = [paths, showInFolder] {
                                   if (!showInFolder) return;
                                   shareWorker().async([paths, showInFolder] { showInFolder(paths); });
                               }});
    items.push_back(ActionItem{.title = "Copy Paths", .run = [paths, say] {
                                   std::string text;
                                   for (const std::string& path : paths)
                                       text += (text.empty() ? "" : "\n") + path;
                                   ImGui::SetClipboardText(text.c_str());
                                   if (say) say(copiedPathsMessage(paths.size()));
                               }});
    return popUpMenu(anchor, std::move(items));
}

const ExportingCard::Drawn& ExportingCard::drawn() { return exportingCardLastDrawn(); }

float ExportingCard::height() {
    return kTop + 1 + kHeader + kExportingCardHeaderGap + ExportingCard::kPictureHeight + kPictureGap +
           rowHeight() + kExportingCardRowGap + 1 + kExportingCardBottom;
}

void ExportingCard::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme theme = kit.theme();  // a copy: the views below push themes of their own
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB pale = theme.ink.movedTowards(theme.bg, 0.66);
    const FontFace ui = Font::ui13();
    ImGui::PushID(id);
    const std::string key = batch ? "card " + batch->id.text() : "card running";
    ExportingCardCardState& state = kit.state<ExportingCardCardState>(ImGui::GetID(key.c_str()));
    ImGui::PushID(key.c_str());

    // The values of this frame.
    ExportCardInput input;
    input.job = job.get();
    input.batch = batch ? &*batch : nullptr;
    input.leftOut = state.leftOut;
    if (const std::optional<ExportRequest>& running = model.exportRunning.get())
        input.runningTitle = running->title;
    input.round = model.exportRound.get();
    ExportFileFacts& facts = *state.facts;
    input.sizeOf = [&facts](const FinishedVideo& video) -> std::optional<std::int64_t> {
        facts.ask(video);
        const ExportFileFacts::Facts* known = facts.find(video.url);
        return known ? known->bytes : std::nullopt;
    };
    // The shown video's length and size: asked for when it first shows, kept until its own arrive.
    if (batch && !batch->videos.empty()) {
        const FinishedVideo& shown = batch->videos.front();
        facts.ask(shown);
        const ExportFileFacts::Facts* known = facts.find(shown.url);
        if (known && state.loadedFor != shown.url.string()) {
            if (known->seconds) state.seconds = known->seconds;
            state.bytes = known->bytes;
            state.loadedFor = shown.url.string();
        }
    }
    input.seconds = state.seconds;
    input.bytes = state.bytes;
    const ExportCardFacts f = exportCardFacts(input);

    if (ImGui::IsMouseClicked(0) && state.dropdownWasOpen) state.swallowClick = true;
    if (!ImGui::IsMouseDown(0) && !ImGui::IsMouseReleased(0)) state.swallowClick = false;

    Drawn& drawn = exportingCardLastDrawn();
    drawn = {};
    drawn.facts = f;
    std::function<void()> act;  // runs once the card is drawn

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float x0 = origin.x + kSides;
    const float inner = kWidth - 2 * kSides;
    float y = origin.y + kTop;
    ImDrawList* list = ImGui::GetWindowDrawList();
    Painter painter = Painter::window();

    ImGui::SetCursorScreenPos({x0, y});
    Rule{}.show(inner);
    y += 1;

    // The header row: the export key, the titles, the glass tape.
    {
        const float mid = y + kHeader / 2;
        const float drop = f.running ? 1 : 0;
        KeyFace{.down = f.running, .lifted = false}.draw(list, {x0, mid - 14 + drop},
                                                         {x0 + 28, mid + 14 + drop}, theme);
        KeyGlyphView{.glyph = KeyGlyph{KeyGlyph::Kind::export_},
                     .on = f.running,
                     .colour = f.running ? theme.ink : faint}
            .draw(painter, {x0 + 5, mid - 9 + drop}, 18, ImGui::GetID("export key"));
        float x = x0 + 28 + 8;
        painter.text(ui, {x, mid - ui.size / 2 - 1}, f.phaseTitle, theme.ink);
        x += ui.measure(f.phaseTitle).x + 8;
        const float tapeLeft = x0 + inner - kTapeWidth;
        if (f.titleName && !f.titleName->empty()) {
            const FontFace display = Font::glyphic17();
            const std::string name = middleTruncated(display, *f.titleName, std::max(tapeLeft - 8 - x, 1.0f));
            painter.text(display, {x, mid - display.size / 2 - 1}, name, faint);
        }
        // The tape steps at most 30 times a second, and stands still once the card is done.
        if (f.running && (state.tapeStepAt < 0 || kit.now() - state.tapeStepAt >= kTapeStep)) {
            state.tapeStep = static_cast<std::int64_t>(std::floor(referenceSeconds() * 8));
            state.tapeStepAt = kit.now();
        }
        GlassTape{.progress = f.progress, .step = state.tapeStep, .running = f.running}.draw(
            {tapeLeft, mid - kTapeHeight / 2}, {tapeLeft + kTapeWidth, mid + kTapeHeight / 2});
        drawn.tapeStep = state.tapeStep;
        drawn.tapeProgress = f.progress;
        y += kHeader + kExportingCardHeaderGap;
    }

    // The picture area: the tiles of several videos, else one picture in a sunken well.
    const ImVec2 area{x0, y};
    if (f.several) {
        drawn.tiles = true;
        ImGui::SetCursorScreenPos(area);
        ExportVideoTiles{batch->videos,
                         state.leftOut,
                         {ExportingCard::kPictureWidth, ExportingCard::kPictureHeight},
                         &facts,
                         pictures}
            .show("tiles");
    } else {
        const StageRect fit = aspectFit(
            f.aspect, {area.x, area.y, ExportingCard::kPictureWidth, ExportingCard::kPictureHeight});
        const ImVec2 a{static_cast<float>(fit.x), static_cast<float>(fit.y)};
        const ImVec2 b{static_cast<float>(fit.x + fit.width), static_cast<float>(fit.y + fit.height)};
        Face{.shape = {{a.x - 7, a.y - 7}, {b.x + 7, b.y + 7}, 8}, .down = true, .lifted = false, .size = 200}
            .draw(list, theme);
        ImGui::PushClipRect(a, b, true);
        if (f.running) {
            painter.rect(a, b, theme.stage);
            const std::shared_ptr<const ExportJob::Preview> preview = job ? job->preview.get() : nullptr;
            if (preview && preview.get() != state.previewShown && preview->width > 0 && preview->height > 0) {
                RgbaImage image{preview->width, preview->height, RowOrder::topFirst, preview->bgra};
                for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
                    std::swap(image.rgba[i], image.rgba[i + 2]);
                state.preview.put(image);
                state.previewShown = preview.get();
            }
            if (state.preview.has()) state.preview.draw(a, b, true, 1);
            Resolving{.progress = f.progress}.draw(painter, a, b, theme);
        } else if (isMovie(f.shownVideo->kind)) {
            LoopingPlayer{f.shownVideo->url}.show("player", a, b);
        } else {
            ExportPicture{ExportRecord::firstFrame(f.shownVideo->url), f.shownVideo->kind == VideoKind::gif}
                .show("picture", a, b);
        }
        ImGui::PopClipRect();
    }
    y += ExportingCard::kPictureHeight + kPictureGap;

    // The lower row: the counter column, then the actions at the right.
    const float rowH = rowHeight();
    {
        const DotDigits digits = counterDigits(f.counter);
        const ImVec2 digitsSize = digits.size();
        const float columnH = digitsSize.y + 4 + Font::mono12().size;
        const float top = y + (rowH - columnH) / 2;
        digits.draw(painter, {x0, top}, theme);
        if (f.running)
            RecordLight{}.draw(
                painter, {x0 + digitsSize.x + 10, top + (digitsSize.y - RecordLight::kSize) / 2}, theme);
        painter.text(Font::mono12(), {x0, top + digitsSize.y + 4}, f.summary, pale);
    }
    std::vector<Key> keys;
    std::optional<ExportCardActions> actions;
    if (f.running) {
        keys.push_back({"Stop", kStopHelp, true, [this] { model.cancelRunningExport(); }});
        keys.push_back({"Keep Working", kKeepWorkingHelp, true, [this] { model.hideExportCard(); }});
    } else {
        actions = exportCardActions(f, *batch, folderDisplayName(model.exportFolder.get()));
        const ExportBatch b = *batch;
        const std::vector<FinishedVideo> ticked = f.ticked;
        keys.push_back({"Later", actions->laterHelp, true, [this] { model.putDoneCardAway(); }});
        keys.push_back({"Erase", actions->eraseHelp, actions->enabled,
                        [this, b, ticked] { model.discardBatch(b, ticked); }});
        Key share{"Share\u2026", actions->shareHelp, actions->enabled, nullptr};
        share.share = true;
        std::vector<std::filesystem::path> files;
        for (const FinishedVideo& video : ticked) files.push_back(video.url);
        const MenuAnchor* anchor = &state.shareAnchor;
        auto reveal = showInFolder;
        share.action = [anchor, files, reveal, weak = model.weak()] {
            openShareMenu(*anchor, files, reveal, [weak](const std::string& text) {
                if (AppModel* m = weak.lock()) m->showMessage(text);
            });
        };
        keys.push_back(share);
        Key picker;
        picker.picker = true;
        picker.leadingSpace = 6;
        keys.push_back(picker);
        keys.push_back({actions->saveLabel, actions->saveHelp, actions->enabled,
                        [this, b, ticked] { model.saveFinishedVideo(b, ticked, false); }});
        drawn.actions = actions;
    }
    {
        const FinishedVideo pickerVideo =
            actions && actions->pickerVideo ? *actions->pickerVideo : FinishedVideo{};
        const ExportFolderPicker folderPicker{model, batch ? *batch : ExportBatch{}, pickerVideo};
        const float pickerWidth = batch ? folderPicker.size().x : 0;
        float total = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            total += keys[i].leadingSpace + keys[i].width(ui, pickerWidth) + (i ? kItemGap : 0);
        float x = x0 + inner - total;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Key& k = keys[i];
            x += k.leadingSpace + (i ? kItemGap : 0);
            const float w = k.width(ui, pickerWidth);
            if (k.picker) {
                ImGui::SetCursorScreenPos({x, y + (rowH - ExportFolderPicker::kHeight) / 2});
                folderPicker.show("folder");
                drawn.picker = std::pair{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
            } else {
                const float keyH = kKeyLabel + kExportingCardKeyPadding.top + kExportingCardKeyPadding.bottom;
                ImGui::SetCursorScreenPos({x, y + (rowH - keyH) / 2});
                ImGui::BeginDisabled(!k.enabled);
                const bool pressed = KeyStyle{.sunk = false, .padding = kExportingCardKeyPadding}.button(
                    k.label.c_str(),
                    {w - kExportingCardKeyPadding.leading - kExportingCardKeyPadding.trailing, kKeyLabel},
                    [&](ImVec2 at) {
                        Painter::window().text(ui, {at.x, at.y + (kKeyLabel - ui.size) / 2 - 1}, k.label,
                                               theme.ink);
                    });
                ImGui::EndDisabled();
                if (k.share) MenuAnchorView{state.shareAnchor}.show();
                exportingCardHelp(k.help);
                drawn.keys[k.label] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
                drawn.enabled[k.label] = k.enabled;
                drawn.helps[k.label] = k.help;
                if (pressed && k.enabled && k.action && !state.swallowClick) act = k.action;
            }
            x += w;
        }
    }
    y += rowH + kExportingCardRowGap;
    ImGui::SetCursorScreenPos({x0, y});
    Rule{}.show(inner);
    y += 1 + kExportingCardBottom;
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({kWidth, y - origin.y});

    // Esc and Return: the cancel and default keys, once no dropdown or menu holds them (nor an alert:
    // viewKeyPressed).
    const ImGuiIO& io = ImGui::GetIO();
    const bool keysFree = !Dropdown::shared().isOpen() && !menuIsOpen() && !io.WantTextInput;
    state.dropdownWasOpen = Dropdown::shared().isOpen();
    if (!act && keysFree && !keys.empty()) {
        if (viewKeyPressed(ImGuiKey_Escape)) {
            act = keys.front().action;
        } else if (viewReturnPressed()) {
            if (keys.back().enabled) act = keys.back().action;
        }
    }
    ImGui::PopID();
    ImGui::PopID();
    if (act) act();
}

void ExportSheet::show(ImVec2 min, ImVec2 max) const {
    const std::optional<AppModel::ExportStage>& stage = model.exportStage.get();
    if (!stage || stage->kind == AppModel::ExportStage::Kind::setup) return;
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    const float h = ExportingCard::height();
    const ImVec2 cmin{std::round((min.x + max.x - ExportingCard::kWidth) / 2),
                      std::round((min.y + max.y - h) / 2)};
    const ImVec2 cmax{cmin.x + ExportingCard::kWidth, cmin.y + h};
    // The scrim (it takes every click: nothing behind the sheet answers while it shows), then the card's
    // shadow (black 0.3, radius 40, 18 down). Where the card hides them they are left out: on a software
    // renderer every layer costs its whole area, and the shadow's eight layers are each the card's size.
    const auto underCard = [&] {
        painter.rect(min, max, RGB{0, 0, 0}, theme.isLight ? 0.22 : 0.45);
        for (int i = 8; i >= 1; --i) {
            const float grow = 40.0f * static_cast<float>(i) / 8;
            painter.rect({cmin.x - grow / 2, cmin.y + 18 - grow / 2},
                         {cmax.x + grow / 2, cmax.y + 18 + grow / 2}, RGB{0, 0, 0}, 0.3 / 8,
                         kExportSheetCorner + grow / 2);
        }
    };
    // The card hides them only while it is opaque, not while the sheet fades.
    if (drawHidden || ImGui::GetStyle().Alpha < 1) {
        underCard();
    } else {
        // The card surely covers its inside a pixel in from its sides and its corners' radius in from its
        // top and bottom.
        const auto [holeMin, holeMax] = ImGuiRenderer::wholePixelsInside(cmin, cmax, 1, kExportSheetCorner);
        ImGuiRenderer::drawAroundHole(holeMin, holeMax, underCard);
    }
    painter.rect(cmin, cmax, theme.bg, 1, kExportSheetCorner);
    ImGui::SetCursorScreenPos(cmin);
    ExportingCard card{model, nullptr, std::nullopt, pictures, showInFolder};
    if (!card.showInFolder)
        card.showInFolder = [](const std::vector<std::string>& paths) { tessaron::showInFolder(paths); };
    if (stage->kind == AppModel::ExportStage::Kind::exporting) {
        card.job = stage->job;
    } else {
        card.batch = stage->batch;
    }
    card.show("export card");
}

}  // namespace tessaron
