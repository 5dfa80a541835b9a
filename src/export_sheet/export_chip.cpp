// The chip's texts follow what goes on behind the card: an export being made, finished videos waiting,
// or exports only waiting in the queue (queued while nothing could start). The last must not announce a
// video: nothing exists yet to save.
#include "export_sheet/export_chip.h"

#include <imgui_internal.h>

#include <algorithm>

#include "app/app_model.h"
#include "export_sheet/export_counter_screen.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "kit/theme.h"

namespace tessaron {

namespace {

// One record shared by all chips: show fills in the texts, mix and bounds, workList the rows and
// keys, and the next chip drawn overwrites them.
ExportChip::Drawn& lastDrawn() {
    static ExportChip::Drawn drawn;
    return drawn;
}

// The owner of the chip's open list, as the last shown chip left it; 0 when it was closed.
Dropdown::Owner& listOwner() {
    static Dropdown::Owner owner = 0;
    return owner;
}

// `text` cut at its tail with "…" to fit `width` points of `face`.
std::string fitted(const FontFace& face, const std::string& text, float width) {
    if (face.measure(text).x <= width) return text;
    std::string cut = text;
    // Each pass shortens the text from its tail and measures it again together with the ellipsis,
    // so the result fits with the mark included.
    while (!cut.empty()) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. For "aé" this pops A9 and stops
        // at C3, which the check below then removes, leaving "a" and no half character.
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
    // Reached when not even one character fits beside the mark, or the text runs out; the mark is
    // returned even if it is wider than `width`.
    return "\u2026";
}

}  // namespace

// The order of the cases matters: a running export wins over everything, and the waiting text is
// used only when nothing is ready. Both size and show call this, so it should stay cheap.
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
        // The formats fill the second line only when there are no counts to show.
        if (parts.empty())
            for (const ExportOutput& output : running->outputs) parts.emplace_back(title(output.format));
        // Counts and formats are joined differently: two waiting and one ready read "2 waiting  ·
        // 1 ready", while two formats are joined with " + ".
        const char* joint = (waiting > 0 || ready > 0) ? "  \u00b7  " : " + ";
        for (std::size_t i = 0; i < parts.size(); ++i) t.second += (i ? joint : "") + parts[i];
    } else if (ready == 0 && waiting > 0) {
        t.help = "Waiting: click for the queue";
        t.first = std::to_string(waiting) + " waiting";
        t.second = model.exportQueue.get().front().title;
    } else {
        // Counts videos and not batches, so a single batch of three reads "3 videos ready".
        const std::int64_t videos = ExportCounterScreen::readyVideos(model);
        t.help = "Save them, share them or let them go";
        t.first = videos < 2 ? "Video ready" : std::to_string(videos) + " videos ready";
        t.second = "Save, share or let go";
    }
    return t;
}

// Returns the hook itself, so assigning to it replaces the list. The chip looks it up whenever the
// dropdown asks for its content, so a change needs no new chip.
std::function<void(AppModel&, const Dropdown::CloseAction&)>& ExportChip::queueList() {
    static std::function<void(AppModel&, const Dropdown::CloseAction&)> hook = workList;
    return hook;
}

// Lays the list out afresh on each call: `y` is the running pen position, which section and row
// move down, so the order of their calls is the layout. Text is painted straight at screen
// positions; the Open keys and the closing Dummy are what ImGui sees as items.
void ExportChip::workList(AppModel& model, const Dropdown::CloseAction& close) {
    const Theme theme = KitContext::current().theme();
    const FontFace one = Font::ui13(), two = Font::ui10_5();
    const RGB dim = theme.ink.movedTowards(theme.bg, kRestMix);
    constexpr float kSide = 14;
    const ImVec2 kKeyPadding{7, 3};
    Painter painter = Painter::window();
    Drawn& d = lastDrawn();
    // Cleared at the start of each run, so the two lists describe one frame. While the dropdown
    // stays closed they keep what the last run left.
    d.listed.clear();
    d.opens.clear();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float y = origin.y + 4;
    const auto section = [&](const char* heading) {
        y += 8;
        painter.text(two, {origin.x + kSide, y}, heading, dim);
        y += two.measure("Ag").y + 2;
    };
    // A row of one or two lines; returns the row's top and height.
    const auto row = [&](const std::string& name, const std::string& detail) {
        const float top = y + 5;
        // 360 − 28 − 60 leaves 272 points for text. Rows without a key use the same width, so all
        // lines are cut at the same place.
        const float width = kListWidth - 2 * kSide - 60;  // room for the key
        painter.text(one, {origin.x + kSide, top}, fitted(one, name, width), theme.ink);
        float h = one.measure("Ag").y;
        if (!detail.empty()) {
            painter.text(two, {origin.x + kSide, top + h + 2}, fitted(two, detail, width), dim);
            h += 2 + two.measure("Ag").y;
        }
        y = top + h + 5;
        d.listed.push_back(name);
        // The height covers the text alone, without the 5 points above and below, because the Open
        // key is centred on it.
        return std::pair{top, h};
    };

    const std::optional<ExportRequest>& running = model.exportRunning.get();
    // Needs the job as well as the request; with only one of them set, the section is left out.
    if (running && model.exportJob.get()) {
        section("Making");
        row(running->title, running->summary());
    }
    if (!model.exportQueue.get().empty()) {
        section("Waiting");
        for (const ExportRequest& request : model.exportQueue.get()) row(request.title, request.summary());
    }
    // A press is only noted during the loop, which is still walking the model's ready list, and
    // acted on after the layout is finished. The id is copied, so it does not depend on the batch
    // staying in the list.
    std::optional<Uuid> open;
    if (!model.exportsReady.get().empty()) {
        section("Ready");
        for (const ExportBatch& batch : model.exportsReady.get()) {
            // Two or more videos show their number and formats, one shows its format and pixel
            // size, and an empty batch has no detail, so its row is a single line.
            const std::size_t n = batch.videos.size();
            std::string detail;
            if (n >= 2) {
                detail = std::to_string(n) + " videos  \u00b7  ";
                for (std::size_t i = 0; i < n; ++i)
                    detail += (i ? " + " : "") + std::string(title(batch.videos[i].format));
            } else if (n == 1) {
                const FinishedVideo& v = batch.videos.front();
                detail = std::string(title(v.format)) + "  \u00b7  " + std::to_string(v.width) + " \u00d7 " +
                         std::to_string(v.height);
            }
            const auto [top, h] = row(batch.record.title, detail);
            const ImVec2 label = two.measure("Open");
            const float keyH = label.y + 2 * kKeyPadding.y;
            const float keyW = label.x + 2 * kKeyPadding.x;
            // The keys all carry the label "Open"; the batch's id in the ID stack keeps their
            // ImGui identities apart.
            ImGui::PushID(batch.id.text().c_str());
            // Puts the key's right edge kSide in from the list's edge and centres it on the row's
            // text.
            ImGui::SetCursorScreenPos({origin.x + kListWidth - kSide - keyW, top + (h - keyH) / 2});
            const bool pressed =
                KeyStyle{.sunk = false,
                         .padding = {kKeyPadding.y, kKeyPadding.x, kKeyPadding.y, kKeyPadding.x}}
                    .button("Open", label, [&](ImVec2 at) { painter.text(two, at, "Open", theme.ink); });
            // The rectangle and hover calls refer to the last item submitted, so they must follow
            // the button before any other item.
            d.opens.emplace_back(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            const char* it = n < 2 ? "it" : "them";
            // HoveredIdTimer comes from ImGui's internal context and holds the tooltip back until
            // the pointer has rested for half a second.
            if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= 0.5)
                ImGui::SetTooltip("See %s, and share or let %s go", it, it);
            ImGui::PopID();
            if (pressed) open = batch.id;
        }
    }
    ImGui::SetCursorScreenPos(origin);
    // The keys moved the cursor about, so it goes back to the origin and one item spans the whole
    // list, giving the panel its full size. The extra 4 points match the gap at the top.
    ImGui::Dummy({kListWidth, y - origin.y + 4});
    if (open) {
        // The list is closed first, then the batch is shown.
        close();
        model.showReadyBatch(*open);
    }
}

const ExportChip::Drawn& ExportChip::drawn() { return lastDrawn(); }

// The well is 54 points high and 150 wide, so the widest chip is 150 + 12 + 170 = 332 points.
// Below that cap the width follows the texts and changes with them.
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
    // The spring must survive between frames, so it lives in the kit under an ImGui id taken
    // inside the pushed `id`; two chips with different ids fade separately.
    State& state = kit.state<State>(ImGui::GetID("##chip"));
    const Texts t = texts(model);
    const ImVec2 chip = size();
    AppModel& m = model;
    Drawn& d = lastDrawn();
    d.texts = t;
    // The label works with this frame's locals by reference, so it must run within show. The
    // content holds only the model's address, so it can be called later as long as the model is
    // alive.
    DropdownButton{
        .trailing = true,
        .help = t.help,
        .labelSize = chip,
        .label =
            [&](ImVec2 topLeft, bool) {
                // The whole row takes the pointer, gaps included; the second line darkens under it.
                const bool hovering = ImGui::IsItemHovered();
                const double target = hovering ? kHoverMix : kRestMix;
                // With reduced motion the mix lands on its target at once; otherwise the spring is
                // aimed anew each frame and moved on by the frame's time below.
                if (kit.reduceMotion())
                    state.mix.jump(target);
                else
                    state.mix.animate(target, Animation::tapSpring);
                state.mix.step(kit.deltaTime());
                const Theme theme = kit.theme();  // a copy: the glass below pushes a theme
                Painter painter = Painter::window();
                const float wellSide = ExportCounterScreen::kHeight + 2 * kWell;
                // size never returns less than the well's height, so this centring offset is not
                // negative.
                const ImVec2 wellMin{topLeft.x, topLeft.y + (chip.y - wellSide) / 2};
                const ImVec2 wellMax{wellMin.x + ExportCounterScreen::kWidth + 2 * kWell,
                                     wellMin.y + wellSide};
                Face{.shape = {wellMin, wellMax, kWellCorner}, .down = true, .lifted = false, .size = 40}
                    .draw(painter.list(), theme);
                ExportCounterScreen{m}.draw({wellMin.x + kWell, wellMin.y + kWell});

                const FontFace one = Font::ui13(), two = Font::ui10_5();
                // Cut at the same kMaxLines that caps the width in size, so the lines stay inside
                // the chip's bounds.
                const std::string first = fitted(one, t.first, kMaxLines);
                const std::string second = fitted(two, t.second, kMaxLines);
                const float height = one.measure("Ag").y + kLineGap + two.measure("Ag").y;
                const float x = wellMax.x + kSpacing;
                const float y = topLeft.y + (chip.y - height) / 2;
                painter.text(one, {x, y}, first, theme.ink);
                // A spring can overshoot its target; the clamp keeps the colour between ink and
                // background.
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
    // Asked after the button has been handled, so a click in this frame counts, and before PopID,
    // so the name is looked up under the same ID stack.
    listOwner() = DropdownButton::isOpen("##chip button") ? Dropdown::shared().owner() : 0;
    ImGui::PopID();
}

void ExportChip::putAway() {
    // The dropdown is shared, so it is closed only if its owner is still the one this chip noted;
    // a list opened since by something else is left alone.
    if (listOwner() != 0 && Dropdown::shared().owner() == listOwner()) Dropdown::shared().close();
    // Forgetting the owner makes repeated calls on later frames do nothing.
    listOwner() = 0;
}

}  // namespace tessaron
