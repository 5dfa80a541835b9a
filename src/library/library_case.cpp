/*
 * Draws one tape of the library as a clickable case with a two-line caption, and gathers what the
 * case shows in the background. loadLook() asks once and fills `look.facts` later, by way of the
 * first frame's thumbnail and sometimes a read of the file on a worker. Until then show() leaves
 * the case itself out, while its button and caption already work. The turn and the raise are
 * springs kept by id in the kit's state.
 */
#include "library/library_case.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chrome/menu_anchor.h"
#include "export/video_format.h"
#include "export_sheet/export_file_facts.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/style_alpha.h"
#include "library/rendered_tape_case.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "sources/thumbnails.h"

namespace tessaron {

namespace {

constexpr double kLibraryCasePi = std::numbers::pi;

// One queue shared by all cases, made on first use, so files are read one after another and not
// all at once.
SerialQueue& lookWorker() {
    static SerialQueue queue("tessaron.library");
    return queue;
}

std::vector<TapeColour> defaultColours() { return TapeColours::sunsetFirst(5); }

// A record with no kind, or with a name the enum doesn't know, counts as mp4.
VideoKind kindOf(const ExportRecord& record) {
    if (record.kind) {
        if (const std::optional<VideoKind> kind = enumFromName<VideoKind>(*record.kind)) return *kind;
    }
    return VideoKind::mp4;
}

struct CaseState {
    Animated turn;
    Animated raise;  // 0 … 1 of the chosen tape's raise
    // False until the first frame, so that a tape already chosen when it appears stands raised
    // instead of rising.
    bool raiseSet = false;
};

}  // namespace

// The case fills only a share of the picture's width, so the frame is wider than the case: a share
// of one half would make it twice as wide. The height follows the picture's proportions. With no
// frames or no width there are none to follow, and the fallback avoids dividing by zero.
ImVec2 LibraryCase::frameSize(int frames, TapeRender::Size size) {
    if (frames >= 1 && size.width > 0) {
        const double W = kCaseWidth / RenderedTapeCase::kCaseShare;
        return {static_cast<float>(W), static_cast<float>(W * size.height / size.width)};
    }
    return RenderedTapeCase::fallbackFrame(kCaseWidth);
}

std::string LibraryCase::help(bool present, bool playing) {
    if (!present) return "Moved or deleted outside Tessaron: play it to locate it";
    return playing ? "Playing. Click to pause or play it" : "Play it";
}

// A file that is gone replaces the whole line. Otherwise the length is left out for stills and
// while the facts are still loading; the day is there in both cases.
std::string LibraryCase::detailLine(const ExportRecord& record, bool present, const TapeFacts* facts) {
    if (!present) return "Moved or deleted";
    std::vector<std::string> parts;
    std::string shapes;
    for (const ExportRecord::Video& video : record.videos) {
        if (!shapes.empty()) shapes += " + ";
        shapes += ExportRecord::shapeTitle(video);
    }
    if (!shapes.empty()) parts.push_back(shapes);
    if (facts && !facts->still) parts.push_back(facts->length);
    parts.push_back(TapeFacts::dayMonthText(record.made));
    std::string line;
    for (const std::string& part : parts) {
        if (!line.empty()) line += "  \u00B7  ";
        line += part;
    }
    return line;
}

// `look` must stay at its address until the answer comes, because the callbacks keep a plain
// pointer to it. They touch it only after `alive` shows that it still exists.
void LibraryCase::loadLook(const ExportRecord& record, std::int64_t number, CaseLook& look,
                           const std::optional<std::filesystem::path>& file) {
    if (look.asked) return;
    // Set before any work starts, so calling this in each frame asks once, and a failed read isn't
    // tried again.
    look.asked = true;
    std::weak_ptr<int> alive = look.alive;
    CaseLook* target = &look;
    // With no file there is no picture to take colours from, so the defaults serve and the facts
    // are ready at once.
    if (!file) {
        look.facts = TapeFacts::fromRecord(record, number, defaultColours(), std::nullopt);
        return;
    }
    const std::filesystem::path picture = ExportRecord::firstFrame(*file);
    Thumbnails::shared().thumbnail(
        picture, 96, 96, [alive, target, record, number, file = *file](Thumbnails::Image image) {
            if (!alive.lock()) return;
            std::vector<TapeColour> colours = TapeFacts::paletteOf(image.get(), 5);
            // A record with a start is finished here, without opening the file.
            if (record.start) {
                target->facts = TapeFacts::fromRecord(record, number, std::move(colours), std::nullopt);
                return;
            }
            // The length from the file, read on a worker as the exporting card reads it.
            FinishedVideo video;
            video.url = file;
            video.kind = kindOf(record);
            // The worker gets copies and merely passes `target` on; the facts are written on the
            // main queue, where no drawing can be reading them.
            lookWorker().async([alive, target, record, number, colours = std::move(colours), video] {
                const ExportFileFacts::Facts facts = ExportFileFacts::read(video);
                std::optional<double> seconds = facts.seconds;
                // A length that isn't finite is treated as unknown.
                if (seconds && !std::isfinite(*seconds)) seconds.reset();
                MainQueue::shared().post([alive, target, record, number, colours, seconds] {
                    if (alive.lock()) target->facts = TapeFacts::fromRecord(record, number, colours, seconds);
                });
            });
        });
}

void LibraryCase::show(const char* id) const {
    if (!record) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGui::PushID(id);
    CaseState& state = kit.state<CaseState>(ImGui::GetID("case"));
    TapeRender& source = render ? *render : TapeRender::shared();
    const ImVec2 frame = frameSize(source.frames(), source.size());
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // Becoming the chosen tape raises the case on the shared spring; the first frame places it.
    const double raised = playing ? 1 : 0;
    if (!state.raiseSet) {
        state.raiseSet = true;
        state.raise.jump(raised);
    } else if (state.raise.target() != raised) {
        state.raise.animate(raised, Animation::uiSpring);
    }
    state.raise.step(kit.deltaTime());
    // Negative because y grows downwards. The button and the case both move by it, so the raised
    // case is clicked where it is seen.
    const float raise = -kRaise * static_cast<float>(state.raise.value());

    // The case: a button over its whole frame.
    ImGui::SetCursorScreenPos({start.x, start.y + raise});
    const bool clicked = ImGui::InvisibleButton("button", frame);
    const bool hovered = ImGui::IsItemHovered();
    if (clicked && choose) choose();
    if (hovered) ImGui::SetTooltip("%s", help(present, playing).c_str());
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
        std::vector<ActionItem> items;
        // Needs the file to be there, while removing the entry stays possible when it is gone.
        items.push_back(ActionItem{.title = "Show in Folder", .run = showInFolder, .enabled = present});
        items.push_back(ActionItem::divider());
        items.push_back(ActionItem{.title = "Remove from Library", .run = remove});
        contextMenu(std::move(items));
    }
    // Half a turn while the pointer is over the case, and back when it leaves. The spring is
    // started only when the target changes.
    const double target = hovered ? kLibraryCasePi : 0;
    if (state.turn.target() != target) state.turn.animate(target, kTurnSpring);
    state.turn.step(kit.deltaTime());
    if (look && look->facts) {
        // Fades the case alone: its scope ends before the caption, which stays at full strength.
        const StyleAlpha dim(present ? 1 : kAbsentOpacity);
        ImGui::SetCursorScreenPos({start.x, start.y + raise});
        RenderedTapeCase{*look->facts, record->tapeStyle(number), kCaseWidth, state.turn.value(), render}
            .show("rendered");
    }

    // The caption, under the case's left edge.
    const float indent = static_cast<float>((frame.x - kCaseWidth) / 2);
    Painter painter = Painter::window();
    // Measured from the unraised start, so the caption stands still while the case rises.
    float y = start.y + frame.y + 6;
    float x = start.x + indent;
    const FontFace title = Font::ui13();
    if (playing) {
        // The dot is 5 wide and the title moves by 10, which leaves a gap of 5.
        painter.circle({x + 2.5f, y + title.size / 2 + 1}, 2.5f, theme.live);
        x += 10;
    }
    // The caption keeps to its own cell, so that a long title never runs into the next case's.
    const float room = static_cast<float>(frame.x) - indent;
    const float right = start.x + static_cast<float>(frame.x);
    const std::string shownTitle = tailTruncated(title, record->title, std::max(right - x, 0.0f));
    painter.text(title, {x, y}, shownTitle, playing ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38));
    y += title.measure(shownTitle).y + 2;
    const FontFace small = Font::ui10_5();
    const std::string details = tailTruncated(
        small, detailLine(*record, present, look && look->facts ? &*look->facts : nullptr), room);
    painter.text(small, {start.x + indent, y}, details, theme.ink.movedTowards(theme.bg, 0.66));
    y += small.measure(details).y;
    ImGui::SetCursorScreenPos(start);
    // Claims the cell from its unraised top, so neighbours don't move when the case is raised.
    ImGui::Dummy({frame.x, y - start.y});
    ImGui::PopID();
}

}  // namespace tessaron
