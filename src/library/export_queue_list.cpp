/*
 * Lays the list out in one pass from the cursor down, with `y` carrying the top of the next item,
 * and draws each entry through one shared row routine that places its keys first and gives the
 * texts what width is left. Pressed keys only note their work, and show() runs it once everything
 * is drawn. Positions and the rolling figure live in a state the kit keeps by ImGui id, and show()
 * steps their springs with the frame's time.
 */
#include "library/export_queue_list.h"

#include <algorithm>
#include <cmath>
#include <map>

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
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "library/library_view.h"
#include "platform/core/folders.h"

namespace tessaron {

namespace {

// Inset of headings, texts and keys from the list's left and right edges.
constexpr float kSide = 14;

// Shortens from the end, measuring again with the ellipsis after each step. When nothing else fits
// the result is the ellipsis alone, which can still be wider than `width`.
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

// What the list keeps between frames: where each waiting row stands (from the list's top), and the
// progress figure on its way from one text to the next.
struct QueueListState {
    // Tops count from the list's own top, not the screen's, so moving or scrolling the dropdown
    // starts no slide.
    std::map<std::string, Animated> waitingTops;  // by request id
    // `previous` is empty until a second figure has come, which is how show() knows that there is
    // nothing to roll from.
    std::string figure, previous;
    Animated roll{1};     // 0 the previous figure … 1 the figure
    double seconds = -1;  // whole seconds done when the figure last changed
};

}  // namespace

// Columns are counted from the right, so figures of different length line up at the last
// character. From "9%" to "10%", the "%" stands, "9" rolls to "0", and "1" comes in where there
// was nothing. With a row height of 14 and `roll` at 0.25, the old digit is 3.5 above its place at
// opacity 0.75 and the new one 10.5 below at 0.25.
void ExportQueueList::drawFigure(Painter& painter, const FontFace& face, ImVec2 topRight,
                                 const std::string& figure, const std::string& previous, double roll,
                                 const RGB& colour) {
    // Right-aligned digits of equal width: the unchanged ones stand, a changed one rolls up, the old
    // digit leaving at the top as the new one comes in from below.
    const float step = face.measure("0").x, height = face.size + 2;
    // The longer of the two, so that a digit the new figure no longer has can still roll out.
    const std::size_t n = std::max(figure.size(), previous.size());
    const float r = static_cast<float>(std::clamp(roll, 0.0, 1.0));
    // Keeps digits on their way in or out from showing above or below the figure's row. It must be
    // popped after the loop, or all later drawing in this window stays clipped.
    ImGui::GetWindowDrawList()->PushClipRect({topRight.x - step * static_cast<float>(n) - 1, topRight.y - 1},
                                             {topRight.x + 1, topRight.y + height + 1}, true);
    for (std::size_t k = 0; k < n; ++k) {
        const float x = topRight.x - step * static_cast<float>(k + 1);
        // One byte is taken as one column, which holds for plain digits and the percent sign.
        const std::string now = k < figure.size() ? figure.substr(figure.size() - 1 - k, 1) : "";
        const std::string before = k < previous.size() ? previous.substr(previous.size() - 1 - k, 1) : "";
        if (now == before || r >= 1) {
            if (!now.empty()) painter.text(face, {x, topRight.y}, now, colour);
            continue;
        }
        if (!before.empty()) painter.text(face, {x, topRight.y - r * height}, before, colour, 1 - r);
        if (!now.empty()) painter.text(face, {x, topRight.y + (1 - r) * height}, now, colour, r);
    }
    ImGui::GetWindowDrawList()->PopClipRect();
}

// A length of zero or less counts as no progress. NaN is replaced before the clamp, which would
// let it through to an int conversion that has no defined result. Because the percent is cut and
// not rounded, 59.9 of 60 seconds reads "99%", and "100%" appears only once `done` reaches the
// length.
std::string ExportQueueList::progressText(double done, double length) {
    double share = length > 0 ? done / length : 0;
    if (std::isnan(share)) share = 0;
    share = std::clamp(share, 0.0, 1.0);
    return std::to_string(static_cast<int>(share * 100)) + "%";
}

// Several videos are named by format in the batch's order, without sizes; only a single one shows
// its pixels. An empty batch gives an empty line.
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

// The limit of two must stay the same here and in openHelp(), so that a batch's two keys agree on
// one or several.
std::string ExportQueueList::saveTitle(std::size_t videos) { return videos < 2 ? "Save" : "Save All"; }

std::string ExportQueueList::openHelp(std::size_t videos) {
    const char* it = videos < 2 ? "it" : "them";
    return std::string("See ") + it + ", and share or let " + it + " go";
}

std::string ExportQueueList::saveHelp(const std::filesystem::path& exportFolder) {
    return "Into " + folderDisplayName(exportFolder) + ", and into the Library";
}

// A new ExportQueueList is made at each call, so whatever must last from frame to frame belongs in
// QueueListState, not in its members.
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
    KitContext& kit = KitContext::current();
    // The id depends on ImGui's id stack at this point. Changing the label or the stack between
    // frames would start a fresh state and lose the motion under way.
    QueueListState& state = kit.state<QueueListState>(ImGui::GetID("##queue list"));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float y = origin.y + 4;
    // The loops below walk the model's own vectors by reference, and an action may reorder or
    // remove their entries, so none may run before the drawing ends.
    std::function<void()> after;  // what a key runs once the list is drawn

    auto section = [&](const char* heading) {
        y += 8;
        painter.text(two, {origin.x + kSide, y}, heading, dim);
        y += two.measure("Ag").y + 2;
    };
    // A row of its two lines and its keys, laid from the right: each key answers its width.
    // `shift` moves the row from its place while it slides to it.
    auto row = [&](const std::string& id, const std::string& title, const std::string& detail,
                   const std::vector<std::function<float(float right, float mid)>>& keys, float shift = 0) {
        // `shift` moves all that is drawn in the row, keys included, so they can be pressed where
        // they are seen.
        const float top = y + 5 + shift;
        const float height = one.measure("Ag").y + 2 + two.measure("Ag").y;
        const float mid = top + height / 2;
        // Rows use the same key names, such as "up" or "open"; the row's id keeps ImGui from
        // mixing them up.
        ImGui::PushID(id.c_str());
        float right = origin.x + kWidth - kSide;
        // Walks the keys from last to first, each one's left edge less a gap of 6 becoming the
        // right edge of the next. Three icon keys of 24 take `right` from 346 to 256, counted from
        // the list's left, which leaves 256 − 8 − 14 = 234 for the texts.
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) right -= (*it)(right, mid) + 6;
        ImGui::PopID();
        const float width = std::max(10.0f, right - 8 - (origin.x + kSide));
        painter.text(one, {origin.x + kSide, top}, cut(one, title, width), theme.ink);
        painter.text(two, {origin.x + kSide, top + one.measure("Ag").y + 2}, cut(two, detail, width), dim);
        // Takes the shift out again, so a sliding row doesn't push those below it: from `y` 100
        // with a shift of −30 the row is drawn at 75, yet the next starts at 110 plus the height,
        // as without a shift.
        y = top - shift + height + 5;
    };
    // Returns a function that row() calls once the key's place is known. The texts and the action
    // are copied into it because these parameters are gone by then; the locals of show() are still
    // there and are held by reference.
    auto textKey = [&](const char* id, std::string title, std::string help, std::function<void()> action) {
        return [&, id, title, help, action](float right, float mid) {
            const ImVec2 label = two.measure(title);
            // Label plus the padding given to KeyStyle below, 7 at each side and 3 above and
            // below. The two must change together, or the keys no longer stand where the row
            // reckons.
            const float w = label.x + 14, h = label.y + 6;
            ImGui::SetCursorScreenPos({right - w, mid - h / 2});
            if (KeyStyle{.sunk = false, .padding = {3, 7, 3, 7}}.button(
                    id, label, [&](ImVec2 at) { Painter::window().text(two, at, title, theme.ink); }))
                after = action;
            if (ImGui::IsItemHovered()) showTooltip(help.c_str());
            return w;
        };
    };
    auto iconKey = [&](const char* id, const DotIcon& icon, std::string help, bool enabled,
                       std::function<void()> action) {
        // The icon is held by address. Even a temporary would live long enough, since the key is
        // made and drawn within one full expression, the call of row().
        return [&, id, help, enabled, action, icon = &icon](float right, float mid) {
            const float w = 16 + 8, h = 14 + 6;
            ImGui::SetCursorScreenPos({right - w, mid - h / 2});
            ImGui::BeginDisabled(!enabled);
            const bool pressed =
                KeyStyle{.sunk = false, .padding = {3, 4, 3, 4}}.button(id, {16, 14}, [&](ImVec2 at) {
                    Painter p = Painter::window();
                    DotIconView{.icon = icon, .colour = keyInk}.draw(p, {at.x, at.y - 1}, ImGui::GetID(id));
                });
            // A disabled item doesn't count as hovered by default; the flag lets a greyed key
            // still show its help.
            if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) showTooltip(help.c_str());
            ImGui::EndDisabled();
            if (pressed && enabled) after = action;
            return w;
        };
    };

    AppModel& m = model;
    const Dropdown::CloseAction closeList = close;
    const std::optional<ExportRequest>& running = m.exportRunning.get();
    const std::shared_ptr<ExportJob>& job = m.exportJob.get();
    // Needs both: the request gives the title and summary, the job the progress and length.
    if (running && job) {
        section("Making");
        const double done = job->done.get();
        const std::string figure = progressText(done, job->length);
        // A new figure rolls in on the shared spring when a whole second more is done; otherwise it
        // simply shows.
        const double seconds = std::isfinite(done) ? std::floor(done) : 0;
        // For a 50-second export, 10.1 seconds done reads "20%" and 10.6 reads "21%" within the
        // same second, so it simply shows; at 11.1 "22%" comes with a new second and rolls.
        if (figure != state.figure) {
            state.previous = state.figure;
            state.figure = figure;
            if (!state.previous.empty() && seconds != state.seconds) {
                state.roll.jump(0);
                state.roll.animate(1, Animation::uiSpring);
            } else {
                state.roll.jump(1);
            }
            state.seconds = seconds;
        }
        state.roll.step(kit.deltaTime());
        row("making", running->title, running->summary(),
            {[&, figure](float right, float mid) {
                 // The figure is passed as the leftmost key, so the row reserves its width and
                 // cuts the title before it.
                 const float w = mono.measure(figure).x;
                 drawFigure(painter, mono, {right, mid - mono.size / 2 - 1}, state.figure, state.previous,
                            state.roll.value(), theme.ink);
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
            // A copy, because the actions run after this loop has ended.
            const Uuid id = waiting[i].id;
            // The row slides to a new place on the shared spring; a new row stands there at once.
            const float laid = y - origin.y;
            const auto [top, fresh] = state.waitingTops.try_emplace(id.text(), laid);
            // Starts the spring only when the place has changed; animating to the same target in
            // each frame would keep restarting it.
            if (!fresh && top->second.target() != laid) top->second.animate(laid, Animation::uiSpring);
            top->second.step(kit.deltaTime());
            // A row that moves from 90 to 50 begins with a shift of 40, which shrinks to 0 as the
            // spring settles.
            const float shift = static_cast<float>(top->second.value()) - laid;
            // The first row can't go up nor the last one down. Adding 1 to `i` avoids taking 1
            // from an unsigned size.
            row(id.text(), waiting[i].title, waiting[i].summary(),
                {iconKey("up", LibraryIcons::up(), "Made sooner", i > 0,
                         [&m, id] { m.moveQueuedExport(id, -1); }),
                 iconKey("down", LibraryIcons::down(), "Made later", i + 1 < waiting.size(),
                         [&m, id] { m.moveQueuedExport(id, +1); }),
                 iconKey("remove", LibraryIcons::close(), "Take it out of the queue", true,
                         [&m, id] { m.removeQueuedExport(id); })},
                shift);
        }
    }
    // Forgets the rows that left the queue, also when it is now empty. A request that returns
    // under the same id then stands at its place at once instead of sliding from its old one.
    std::erase_if(state.waitingTops, [&waiting](const auto& top) {
        return std::none_of(waiting.begin(), waiting.end(),
                            [&top](const ExportRequest& request) { return request.id.text() == top.first; });
    });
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
                     // The batch is looked up again by id when the action runs, and nothing is
                     // saved if it has gone. The return leaves the loop straight after saving,
                     // before a possibly changed list is stepped through further.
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
    // The row's action, too, only fills `after`. The inner function takes its own copy of the
    // close action, as it runs after this row's is gone.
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
    // The row leaves the cursor below itself, which gives its height without reckoning it here.
    y = ImGui::GetCursorScreenPos().y + 4;
    ImGui::SetCursorScreenPos(origin);
    // The items were placed by hand, so one empty item over the whole list tells the dropdown its
    // full size.
    ImGui::Dummy({kWidth, y - origin.y});
    if (after) after();
}

}  // namespace tessaron
