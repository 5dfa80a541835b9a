// The chip's texts follow what goes on behind the card: an export being made, finished videos waiting,
// or exports only waiting in the queue (queued while nothing could start). The last must not announce a
// video: nothing exists yet to save.
#include "export_sheet/export_chip.h"

#include <algorithm>

#include "app/app_model.h"
#include "export_sheet/export_counter_screen.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"

namespace tessaron {

namespace {

ExportChip::Drawn& lastDrawn() {
    static ExportChip::Drawn drawn;
    return drawn;
}

// `text` cut at its tail with "…" to fit `width` points of `face`.
std::string fitted(const FontFace& face, const std::string& text, float width) {
    if (face.measure(text).x <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        do {
            cut.pop_back();
        } while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80);
        if (!cut.empty()) {
            // Drop the lead byte of a character whose continuation bytes went.
            const unsigned char last = static_cast<unsigned char>(cut.back());
            if (last >= 0xC0) cut.pop_back();
        }
        if (face.measure(cut + "\u2026").x <= width) return cut + "\u2026";
    }
    return "\u2026";
}

}  // namespace

ExportChip::Texts ExportChip::texts(const AppModel& model) {
    Texts t;
    const std::optional<ExportRequest>& running = model.exportRunning.get();
    const std::size_t waiting = model.exportQueue.get().size();
    const std::size_t ready = model.exportsReady.get().size();
    if (running) {
        t.help = "Exporting " + running->title + ": click for the queue";
        t.first = running->title;
        std::vector<std::string> parts;
        if (waiting > 0) parts.push_back(std::to_string(waiting) + " waiting");
        if (ready > 0) parts.push_back(std::to_string(ready) + " ready");
        if (parts.empty())
            for (const ExportOutput& output : running->outputs) parts.emplace_back(title(output.format));
        const char* joint = (waiting > 0 || ready > 0) ? "  \u00b7  " : " + ";
        for (std::size_t i = 0; i < parts.size(); ++i) t.second += (i ? joint : "") + parts[i];
    } else if (ready == 0 && waiting > 0) {
        t.help = "Waiting: click for the queue";
        t.first = std::to_string(waiting) + " waiting";
        t.second = model.exportQueue.get().front().title;
    } else {
        const std::int64_t videos = ExportCounterScreen::readyVideos(model);
        t.help = "Save them, share them or let them go";
        t.first = videos < 2 ? "Video ready" : std::to_string(videos) + " videos ready";
        t.second = "Save, share or let go";
    }
    return t;
}

std::function<void(AppModel&, const Dropdown::CloseAction&)>& ExportChip::queueList() {
    static std::function<void(AppModel&, const Dropdown::CloseAction&)> hook =
        [](AppModel&, const Dropdown::CloseAction&) { ImGui::TextUnformatted("Export queue"); };
    return hook;
}

const ExportChip::Drawn& ExportChip::drawn() { return lastDrawn(); }

ImVec2 ExportChip::size() const {
    const Texts t = texts(model);
    const float well = ExportCounterScreen::kHeight + 2 * kWell;
    const float lines =
        std::min(kMaxLines, std::max(Font::ui13().measure(t.first).x, Font::ui10_5().measure(t.second).x));
    const float linesHeight = Font::ui13().measure("Ag").y + kLineGap + Font::ui10_5().measure("Ag").y;
    return {ExportCounterScreen::kWidth + 2 * kWell + kSpacing + lines, std::max(well, linesHeight)};
}

void ExportChip::show(const char* id) const {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    struct State {
        Animated mix{kRestMix};
    };
    State& state = kit.state<State>(ImGui::GetID("##chip"));
    const Texts t = texts(model);
    const ImVec2 chip = size();
    AppModel& m = model;
    Drawn& d = lastDrawn();
    d.texts = t;
    DropdownButton{
        .trailing = true,
        .help = t.help,
        .labelSize = chip,
        .label =
            [&](ImVec2 topLeft, bool) {
                // The whole row takes the pointer, gaps included; the second line darkens under it.
                const bool hovering = ImGui::IsItemHovered();
                const double target = hovering ? kHoverMix : kRestMix;
                if (kit.reduceMotion())
                    state.mix.jump(target);
                else
                    state.mix.animate(target, Animation::tapSpring);
                state.mix.step(kit.deltaTime());
                const Theme theme = kit.theme();  // a copy: the glass below pushes a theme
                Painter painter = Painter::window();
                const float wellSide = ExportCounterScreen::kHeight + 2 * kWell;
                const ImVec2 wellMin{topLeft.x, topLeft.y + (chip.y - wellSide) / 2};
                const ImVec2 wellMax{wellMin.x + ExportCounterScreen::kWidth + 2 * kWell,
                                     wellMin.y + wellSide};
                Face{.shape = {wellMin, wellMax, kWellCorner}, .down = true, .lifted = false, .size = 40}
                    .draw(painter.list(), theme);
                ExportCounterScreen{m}.draw({wellMin.x + kWell, wellMin.y + kWell});

                const FontFace one = Font::ui13(), two = Font::ui10_5();
                const std::string first = fitted(one, t.first, kMaxLines);
                const std::string second = fitted(two, t.second, kMaxLines);
                const float height = one.measure("Ag").y + kLineGap + two.measure("Ag").y;
                const float x = wellMax.x + kSpacing;
                const float y = topLeft.y + (chip.y - height) / 2;
                painter.text(one, {x, y}, first, theme.ink);
                const double mix = std::clamp(state.mix.value(), 0.0, 1.0);
                painter.text(two, {x, y + one.measure("Ag").y + kLineGap}, second,
                             theme.ink.movedTowards(theme.bg, mix));
                d.secondMix = mix;
                d.min = topLeft;
                d.max = {topLeft.x + chip.x, topLeft.y + chip.y};
            },
        .content = [held = &m](const Dropdown::CloseAction& close) { queueList()(*held, close); },
    }
        .show("##chip button");
    ImGui::PopID();
}

}  // namespace tessaron
