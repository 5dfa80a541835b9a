// The sheet is laid out by hand (ImGui has no stacks): the header, a rule, the notes in a scrolling
// child window, a rule and the footer, one under the other. Every part's coming in follows the time
// since the sheet came on screen, so the sheet is the same picture for the same moment however the
// frames fall.
#include "onboarding/whats_new_view.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include "app/app_model.h"
#include "app/menu_commands.h"
#include "app/updater.h"
#include "app/version.h"
#include "app/whats_new.h"
#include "kit/dot_digits.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/view_keys.h"
#include "onboarding/whats_new_row.h"
#include "platform/core/haptics.h"
#include "platform/dbus/open_url.h"

namespace tessaron {

namespace {

// The header starts this far below the window's cursor, and `show` adds the same figures up again
// for the size it reports at the end, so a gap added to the drawing has to be added there too.
constexpr float kWhatsNewViewTop = 32;           // points above the header
constexpr float kWhatsNewViewBottom = 26;        // points below the footer
constexpr float kWhatsNewViewHeaderGap = 22;     // points between the version and the title lines
constexpr float kBelowHeader = 26;               // points
constexpr float kNotesPadding = 24;              // points above and below the notes
constexpr float kBlockGap = 22;                  // points between groups
constexpr float kWhatsNewViewGroupSpacing = 12;  // points between a group's title and rows
constexpr float kAboveFooter = 20;               // points
constexpr float kFooterKeyGap = 8;               // points
constexpr double kSpring = 0.34;                 // seconds: every part coming in
constexpr double kRise = 6;                      // points
// Multiplies a part's coming-in opacity and doesn't replace it, so a row that is cut off while
// still fading in is fainter than either alone.
constexpr double kOutside = 0.35;                // the opacity of a part not wholly in view
constexpr float kOutsideShift = 8;               // points

// Measures a fixed sample, so the height depends on the face alone and the layout doesn't change
// with the text of a title.
float whatsNewViewLineHeight(const FontFace& face) { return face.measure("Ag").y; }

// Kept by the kit under an ImGui ID that includes the version, so the view object holds no time of
// its own and another version starts its own count.
struct SheetState {
    double shownAt = 0;  // host seconds of the first frame on screen
};

// The footer's keys: a resting face that fades with the footer and dims while unavailable.
struct FooterKey {
    std::string label;
    bool enabled = true;

    // The label with 10 points at each side and 5 above and below. `show` places the text by the
    // same 10 and 5, so the figures have to change together.
    ImVec2 size() const {
        const ImVec2 text = Font::ui13().measure(label);
        return {text.x + 20, text.y + 10};
    }
    // Draws it with its top-left corner at `at`; answers whether it was clicked.
    bool show(const char* id, ImVec2 at, double opacity, const Theme& theme) const {
        const ImVec2 s = size();
        // The clickable area stays at `at` while the face below moves by `dy`. If it moved along,
        // a pointer resting on the edge could lose the key as it lifts.
        ImGui::SetCursorScreenPos(at);
        // The button is submitted even while unavailable, so it keeps its place and ID, and only
        // its answer is masked.
        const bool clicked = ImGui::InvisibleButton(id, s) && enabled;
        const bool down = enabled && ImGui::IsItemActive();
        const bool lifted = enabled && ImGui::IsItemHovered() && !down;
        // The fills take three factors: the footer's fade, 0.35 while unavailable, and the window
        // style's own alpha.
        const double alpha = opacity * (enabled ? 1.0 : 0.35) * ImGui::GetStyle().Alpha;
        Face::Fills fills = Face::fills(down, lifted);
        fills.raised *= alpha;
        fills.lifted *= alpha;
        fills.pressed *= alpha;
        // A held key sinks a whole point and a hovered one lifts by half. `lifted` leaves out the
        // held state, so the two never add up.
        const float dy = down ? 1.0f : lifted ? -0.5f : 0.0f;
        const ImVec2 min{at.x, at.y + dy}, max{at.x + s.x, at.y + s.y + dy};
        Face::draw(ImGui::GetWindowDrawList(), {min, max, KeyFace::kRadius}, fills, KeyFace::kSize, theme);
        Painter painter = Painter::window();
        painter.text(Font::ui13(), {min.x + 10, min.y + 5}, label, theme.ink,
                     opacity * (enabled ? 1.0 : 0.35));
        return clicked;
    }
};

ImVec2 whatsNewViewCentreOf(ImVec2 at, ImVec2 size) { return {at.x + size.x / 2, at.y + size.y / 2}; }

}  // namespace

WhatsNewView::WhatsNewView(AppModel& model, Updater& updater)
    : linkHost(kReleaseNotesHost), m_model(model), m_updater(updater) {
    // The thread is detached and can outlive this call and the caller's string, so it captures the
    // address by value.
    openLink = [](const std::string& address) { std::thread([address] { openURL(address); }).detach(); };
}

// Gives each group one slot for its title and one for each row, starting at slot 1, which the
// header's title lines share. Groups of 2 and 3 items get titles at 1 and 4, rows at 2, 3 and 5,
// 6, 7, and the footer one slot later at 8, which is 0.32 s.
WhatsNewView::Slots WhatsNewView::slots(const WhatsNew& notes) {
    Slots s;
    int first = 1;
    for (std::size_t g = 0; g < notes.groups.size(); ++g) {
        // Steps past the previous group's title and rows. This start isn't held to `kLastSlot`;
        // `slotDelay` does that when the title's delay is worked out.
        if (g > 0) first += static_cast<int>(notes.groups[g - 1].items.size()) + 1;
        s.first.push_back(first);
        std::vector<int> order;
        // Rows are capped here already, as the row is given its slot number and not a delay.
        for (std::size_t i = 0; i < notes.groups[g].items.size(); ++i)
            order.push_back(std::min(first + static_cast<int>(i) + 1, kLastSlot));
        s.order.push_back(std::move(order));
    }
    // Without groups nothing comes in between the header at slot 1 and the footer, so the footer
    // takes slot 2.
    if (notes.groups.empty()) {
        s.footerDelay = slotDelay(2);
    } else {
        // The slot of the last row, or of the title when the last group has no items. The footer's
        // delay is multiplied out here because `slotDelay` would hold slot 15 to 14, and the
        // footer would then come in together with the last rows of long notes.
        const int last = std::min(first + static_cast<int>(notes.groups.back().items.size()), kLastSlot);
        s.footerDelay = (last + 1) * WhatsNewRow::kSlot;
    }
    return s;
}

double WhatsNewView::slotDelay(int slot) { return std::min(slot, kLastSlot) * WhatsNewRow::kSlot; }

int WhatsNewView::litColumns(std::string_view version, double sinceShown, bool reduceMotion) {
    // The columns are counted by the same `DotDigits` that draws them, so the count ends exactly
    // when the whole field is lit.
    const int columns = std::max(DotDigits{.text = std::string(version)}.fieldColumns(), 1);
    if (reduceMotion) return columns;
    // Whole steps only: 0.05 s is 2.27 steps and lights 2 columns. The small addend keeps a time
    // meant to be exactly on a step from falling one short when the division rounds down.
    const int steps = static_cast<int>(std::floor(sinceShown / kLightStep + 1e-9));
    return std::clamp(steps, 0, columns);
}

// Draws in one pass from top to bottom, but measures all the notes before opening their child
// window, because the child needs its height up front. Nothing is carried from frame to frame here
// except the start time and what ImGui itself keeps, such as the scroll position.
bool WhatsNewView::show(const WhatsNew& notes) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const bool still = kit.reduceMotion();
    // The vectors in it are filled by appending during the frame, so without this they would grow
    // with every frame.
    m_drawn = {};

    ImGui::PushID("whats new");
    // With the version in the ID, notes of another version get fresh state and play their entrance
    // from the start.
    ImGui::PushID(notes.version.c_str());
    bool appeared = false;
    SheetState& state = kit.state<SheetState>(ImGui::GetID("sheet"), &appeared);
    // A new sheet comes in from now.
    if (appeared) state.shownAt = kit.now();
    // A tap between two frames reaches ImGui too: the window host hands its release over a frame down.
    const bool enter = viewReturnPressed();
    // Both keys are read once here and handed to `footer`, which decides what they mean: Return
    // stands for "Continue" or an enabled restart, Escape for "Later" alone.
    const bool escape = viewKeyPressed(ImGuiKey_Escape);
    const double since = kit.now() - state.shownAt;
    auto comingIn = [&](double delay) { return springProgress(since - delay, kSpring); };
    // With Reduce Motion only the movement goes; the opacities still follow the spring. Otherwise
    // a part starts 6 points low and at progress 0.5 is 3 points low.
    auto rise = [&](double progress) { return still ? 0.0f : static_cast<float>(kRise * (1 - progress)); };

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    // Fills the whole window and not just the sheet's own rectangle, and comes first so that
    // everything else lies over it.
    painter.rect(ImGui::GetWindowPos(),
                 {ImGui::GetWindowPos().x + ImGui::GetWindowSize().x,
                  ImGui::GetWindowPos().y + ImGui::GetWindowSize().y},
                 theme.bg);
    const RGB muted = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB ruleColour = theme.ink.movedTowards(theme.bg, 0.84);

    // The header: the version in dot digits, lit column by column, and the title lines.
    const int lit = litColumns(notes.version, since, still);
    const DotDigits digits{.text = notes.version,
                           .pitch = 4.6f,
                           .dot = 3.2f,
                           .colour = theme.ink,
                           .grid = true,
                           .alignment = DotDigits::Alignment::leading,
                           .lit = lit};
    m_drawn.lit = lit;
    m_drawn.columns = digits.fieldColumns();
    const ImVec2 digitsSize = digits.size();
    const FontFace titleFace = Font::glyphic17(), subFace = Font::mono12();
    m_drawn.subtitle = "Tessaron " + notes.version + (notes.pending ? " \u00b7 ready to install" : "");
    const float titleHeight = whatsNewViewLineHeight(titleFace), subHeight = whatsNewViewLineHeight(subFace);
    // The two title lines with 3 points between them. This block and the digits are each centred
    // in the taller of the two, so either may set the header's height.
    const float columnHeight = titleHeight + 3 + subHeight;
    const float headerHeight = std::max(digitsSize.y, columnHeight);
    const float headerY = origin.y + kWhatsNewViewTop;
    digits.draw(painter, {origin.x + kInset, headerY + (headerHeight - digitsSize.y) / 2}, theme);
    m_drawn.titleOpacity = comingIn(slotDelay(1));
    {
        const float x = origin.x + kInset + digitsSize.x + kWhatsNewViewHeaderGap;
        const float y = headerY + (headerHeight - columnHeight) / 2 + rise(m_drawn.titleOpacity);
        painter.text(titleFace, {x, y}, "What's new", theme.ink, m_drawn.titleOpacity);
        painter.text(subFace, {x, y + titleHeight + 3}, m_drawn.subtitle,
                     theme.ink.movedTowards(theme.bg, 0.66), m_drawn.titleOpacity);
    }
    const float firstRule = headerY + headerHeight + kBelowHeader;
    // The rule fills the point from `firstRule` to `firstRule + 1`. The half point puts the line
    // through its middle, and the notes start right after it.
    painter.line({origin.x + kInset, firstRule + 0.5f}, {origin.x + kWidth - kInset, firstRule + 0.5f},
                 ruleColour);

    // The notes' layout, in the scrolling area's own coordinates.
    const float rowWidth = kWidth - 2 * kInset;
    const FontFace groupFace = Font::ui10_5(), linkFace = Font::ui13();
    const Slots order = slots(notes);
    std::vector<float> groupTop;
    std::vector<std::vector<float>> rowTop;
    std::vector<std::vector<float>> rowHeight;
    // Runs down the notes as a height from the top of the scrolled content. The tops stored on the
    // way are in the same measure, so they stay valid at any scroll position.
    float content = kNotesPadding;
    // Asked for only when there are no groups. When no address comes back either, no link is drawn
    // and the area is just its two paddings, 48 points.
    const std::optional<std::string> address =
        notes.groups.empty() ? whats_new::releaseNotesAddress(linkHost, notes.version) : std::nullopt;
    if (notes.groups.empty()) {
        if (address) content += whatsNewViewLineHeight(linkFace);
    }
    for (std::size_t g = 0; g < notes.groups.size(); ++g) {
        if (g > 0) content += kBlockGap;
        groupTop.push_back(content);
        content += whatsNewViewLineHeight(groupFace);
        rowTop.emplace_back();
        rowHeight.emplace_back();
        for (const WhatsNew::Item& item : notes.groups[g].items) {
            // Added before every row, so it separates the title from the first row as well as the
            // rows from each other. A group without items takes up its title alone.
            content += kWhatsNewViewGroupSpacing;
            rowTop.back().push_back(content);
            // Measured with the same `rowWidth` the row is drawn with below. With another width
            // the text could wrap differently and rows would overlap or leave gaps.
            const float h = WhatsNewRow::layout(item, rowWidth).height;
            rowHeight.back().push_back(h);
            content += h;
        }
    }
    content += kNotesPadding;
    // Short notes get exactly their own height; longer ones get 470 points and scroll.
    const float area = std::min(content, kMostNotesHeight);
    m_drawn.contentHeight = content;
    m_drawn.notesHeight = area;

    // The notes, scrolling past the most height.
    const float areaTop = firstRule + 1;
    ImGui::SetCursorScreenPos({origin.x, areaTop});
    ImGui::BeginChild("notes", {kWidth, area}, false, ImGuiWindowFlags_NoBackground);
    {
        const float scroll = ImGui::GetScrollY();
        // Where the top of the content lies on screen, above the window's own top once scrolled.
        // Adding a stored top to it gives that part's screen position.
        const ImVec2 base{ImGui::GetWindowPos().x, ImGui::GetWindowPos().y - scroll};
        Painter inside = Painter::window();
        // Parts not wholly in view are dimmed and moved towards the edge they pass.
        auto inView = [&](float top, float height) -> std::pair<double, float> {
            // Compares the laid-out place and not the shifted one, so the shift can't change the
            // answer on the next frame. With scroll 100 and an area of 470, a part at 90 is cut at
            // the top and moves up 8 points. The half point forgives rounding.
            if (top < scroll - 0.5f) return {kOutside, still ? 0.0f : -kOutsideShift};
            // In the same example a part from 560 to 580 passes the lower edge at 570 and moves
            // down. A part cut at both edges has already been answered as cut at the top.
            if (top + height > scroll + area + 0.5f) return {kOutside, still ? 0.0f : kOutsideShift};
            return {1.0, 0.0f};
        };
        if (notes.groups.empty() && address) {
            const std::string text = "See what's new in " + notes.version;
            const ImVec2 at{base.x + kInset, base.y + kNotesPadding};
            ImGui::SetCursorScreenPos(at);
            const ImVec2 size = linkFace.measure(text);
            // An empty `std::function` throws when called, so a caller may clear `openLink` and
            // the link then does nothing.
            if (ImGui::InvisibleButton("link", size) && openLink) openLink(*address);
            if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            inside.text(linkFace, at, text, theme.ink);
            m_drawn.link = text;
            m_drawn.linkAt = whatsNewViewCentreOf(at, size);
        }
        for (std::size_t g = 0; g < notes.groups.size(); ++g) {
            // The rows' IDs are their index within the group, so the group's index has to be in
            // the ID too or first rows would collide.
            ImGui::PushID(static_cast<int>(g));
            const WhatsNew::Group& group = notes.groups[g];
            const auto [dim, shift] = inView(groupTop[g], whatsNewViewLineHeight(groupFace));
            const double in = comingIn(slotDelay(order.first[g]));
            m_drawn.groupOpacity.push_back(in);
            // The rise of the entrance and the shift at an edge add up in the position, while
            // their opacities multiply.
            inside.text(groupFace, {base.x + kInset, base.y + groupTop[g] + rise(in) + shift}, group.title,
                        muted, in * dim);
            m_drawn.rowOpacity.emplace_back();
            m_drawn.rowTitle.emplace_back();
            m_drawn.rowDetail.emplace_back();
            for (std::size_t i = 0; i < group.items.size(); ++i) {
                const auto [rowDim, rowShift] = inView(rowTop[g][i], rowHeight[g][i]);
                // The row only borrows the item for this call. It gets its slot and the sheet's
                // elapsed time and works out its own entrance from them, unlike the group title,
                // whose progress is computed here.
                const WhatsNewRow row{.item = &group.items[i], .order = order.order[g][i]};
                const WhatsNewRow::Drawn d = row.draw({base.x + kInset, base.y + rowTop[g][i]}, rowWidth,
                                                      since, rowDim, rowShift, std::to_string(i).c_str());
                m_drawn.rowOpacity.back().push_back(d.opacity);
                m_drawn.rowTitle.back().push_back(d.title);
                m_drawn.rowDetail.back().push_back(d.detailOpacity);
            }
            ImGui::PopID();
        }
        // The parts were placed by hand, so one item over the whole content tells ImGui how far
        // the child can scroll. Its width leaves room for the scroll bar, which keeps the content
        // from being wider than the view.
        ImGui::SetCursorScreenPos({base.x, base.y});
        ImGui::Dummy({kWidth - ImGui::GetStyle().ScrollbarSize, content});
    }
    ImGui::EndChild();

    // The fades over the notes' edges, from the background to nothing; they take no clicks.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 solid =
        ImGui::GetColorU32(ImVec4(static_cast<float>(theme.bg.r), static_cast<float>(theme.bg.g),
                                  static_cast<float>(theme.bg.b), ImGui::GetStyle().Alpha));
    const ImU32 clear = ImGui::GetColorU32(ImVec4(
        static_cast<float>(theme.bg.r), static_cast<float>(theme.bg.g), static_cast<float>(theme.bg.b), 0));
    list->AddRectFilledMultiColor({origin.x, areaTop}, {origin.x + kWidth, areaTop + kFade}, solid, solid,
                                  clear, clear);
    list->AddRectFilledMultiColor({origin.x, areaTop + area - kFade}, {origin.x + kWidth, areaTop + area},
                                  clear, clear, solid, solid);

    const float secondRule = areaTop + area;
    painter.line({origin.x + kInset, secondRule + 0.5f}, {origin.x + kWidth - kInset, secondRule + 0.5f},
                 ruleColour);

    // The footer.
    ImGui::SetCursorScreenPos({origin.x, secondRule + 1 + kAboveFooter});
    // `footer` takes its place from the cursor set just above, so nothing may move the cursor in
    // between.
    const bool close = footer(notes, since, enter, escape);

    ImGui::PopID();
    ImGui::PopID();
    // Goes back to the start and claims the sheet's full size as one item, so the window and its
    // layout see a single block. Any footer key gives the height, since all have one line in the
    // same face.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(
        {kWidth,
         (secondRule + 1 + kAboveFooter + FooterKey{"Continue"}.size().y + kWhatsNewViewBottom) - origin.y});
    return close;
}

// Lays its keys out from the right edge leftwards, with `right` as the left edge of the last one
// placed. Answers true only for "Continue" and "Later"; a restart leaves the answer false.
bool WhatsNewView::footer(const WhatsNew& notes, double since, bool enter, bool escape) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const double in = springProgress(since - slots(notes).footerDelay, kSpring);
    // The keys are placed at the risen height, so their clickable areas and the centres in
    // `m_drawn` move with them during the entrance.
    const float y = at.y + (kit.reduceMotion() ? 0.0f : static_cast<float>(kRise * (1 - in)));
    m_drawn.footerOpacity = in;
    float right = at.x + kWidth - kInset;

    if (!notes.pending) {
        const FooterKey key{"Continue"};
        right -= key.size().x;
        m_drawn.continueKey = true;
        m_drawn.continueAt = whatsNewViewCentreOf({right, y}, key.size());
        // The key has to stay on the left of `||`: the other way round, Return would skip the call
        // and the key would be missing from that frame.
        return key.show("continue", {right, y}, in, theme) || enter;
    }

    // Waiting notes: restart now, when it can be installed from here and nothing is being made, or later.
    const std::optional<RestartKey> restart = restartToUpdate(m_model, m_updater);
    bool restartNow = false;
    // Without a value there is no restart key and "Later" takes its place at the right edge. A
    // value that isn't enabled still shows the key, dimmed.
    if (restart) {
        const FooterKey key{"Restart to Update", restart->enabled};
        right -= key.size().x;
        m_drawn.restart = true;
        m_drawn.restartEnabled = restart->enabled;
        m_drawn.restartAt = whatsNewViewCentreOf({right, y}, key.size());
        // Return has to check `enabled` itself, as `show` masks only clicks.
        restartNow = key.show("restart", {right, y}, in, theme) || (enter && restart->enabled);
        right -= kFooterKeyGap;
    }
    const FooterKey later{"Later"};
    right -= later.size().x;
    m_drawn.later = true;
    m_drawn.laterAt = whatsNewViewCentreOf({right, y}, later.size());
    const bool laterNow = later.show("later", {right, y}, in, theme) || escape;

    m_drawn.message = m_model.recording.get() ? "Stop recording to restart." : "Or it updates when you quit.";
    const FontFace face = Font::ui13();
    Painter painter = Painter::window();
    // Centres the message on the height of the keys, so the two stay level if the key's padding
    // changes.
    painter.text(face, {at.x + kInset, y + (later.size().y - face.measure(m_drawn.message).y) / 2},
                 m_drawn.message, theme.ink.movedTowards(theme.bg, 0.38), in);

    if (restartNow) {
        // The sheet stays: installing ends the run.
        kit.haptics().perform(Haptics::Pattern::generic);
        m_updater.installUpdate();
    }
    // Clears the updater's `ready` value before answering true, which is the caller's sign to take
    // the sheet away.
    if (laterNow) {
        m_updater.ready.set(std::nullopt);
        return true;
    }
    return false;
}

}  // namespace tessaron
