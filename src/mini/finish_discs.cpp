// Hovering is worked out each frame: the swatch whose circle holds the pointer is entered, the one it
// left is left, and leaving the whole row clears what is left over. The line under the swatches reads
// the hovered id of this frame, so it switches at once, never through a spring.
#include "mini/finish_discs.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kFinishDiscsTooltipDelay = 0.5;  // seconds of hovering before a help shows
constexpr const char* kFollowTitle = "Follow the app";
constexpr const char* kFollowHelp = "Its colour follows the app's palette: Paper, Graphite or Dusk";
// Colours are 0 … 1 a channel. Strength comes from the opacity given beside them at each use.
const RGB kFinishDiscsWhite{1, 1, 1};
const RGB kFinishDiscsBlack{0, 0, 0};

struct DiscState {
    Animated chosen;  // 0 … 1: the ring's and the shadow's share
};

// `hovered` feeds the line of text, while `under` is kept only to notice a change from the frame
// before.
struct FinishDiscsRowState {
    std::optional<std::string> hovered;
    std::optional<std::string> under;  // the swatch the pointer was over last frame
};

// Hashed with the caller's id as the seed, so two rows shown under different ids keep separate
// hover states.
ImGuiID rowId(const char* id) { return ImHashStr("finish discs", 0, ImGui::GetID(id)); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// A circle of `radius` around `centre` as a polygon.
std::vector<ImVec2> finishDiscsCirclePoints(ImVec2 centre, float radius) {
    // Forty corners are 9 degrees apart. On a 20-point disc the flat sides fall short of the true
    // circle by about 0.03 points, too little to see.
    constexpr int kPoints = 40;
    std::vector<ImVec2> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / kPoints;
        points.push_back({centre.x + radius * static_cast<float>(std::cos(a)),
                          centre.y + radius * static_cast<float>(std::sin(a))});
    }
    return points;
}

// Looks at the last ImGui item, so it must be called right after the item it explains. The timer
// is ImGui's own count of how long the hovered item has been hovered, which is why the internal
// header is included.
void tooltipAfterDelay(const std::string& help) {
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kFinishDiscsTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

// The text plus 10 points at each side and 4 above and below. These must match the padding `show`
// gives the key, as `size` and the swatches' position rest on them.
ImVec2 followSize() {
    const ImVec2 text = Font::ui13().measure(kFollowTitle);
    return {text.x + 20, text.y + 8};
}

// Each swatch counts one spacing, and the spacing left over from the last one pays for the extra
// spacing in the group gap. With 8 swatches: 8 × 24 + 8 × 3 + 6 = 222. Keep in step with how
// `show` advances `x`.
float finishDiscsRowWidth() {
    const auto n = static_cast<float>(Theme::appPalettes().size() + Theme::deviceFinishes().size());
    return n * FinishDiscs::kFrame + n * FinishDiscs::kSpacing + FinishDiscs::kGroupGap;
}

}  // namespace

// ---- FinishDisc ----------------------------------------------------------------------------------------

void FinishDisc::draw(Painter& painter, ImVec2 topLeft, double chosenness) const {
    // Held to 0 … 1 so that an easing value beyond its ends cannot give odd opacities or offsets.
    // Halfway, at 0.5, the shadow sits 1.1 points down with opacity 0.2.
    const double t = std::clamp(chosenness, 0.0, 1.0);
    const float r = size / 2;
    const ImVec2 centre{topLeft.x + r, topLeft.y + r};
    const ImVec2 max{topLeft.x + size, topLeft.y + size};

    // The shadow lies under the disc.
    const auto shadowY = static_cast<float>(lerp(0.6, 1.6, t));
    painter.softCircle({centre.x, centre.y + shadowY}, r, static_cast<float>(lerp(1, 2.5, t)),
                       kFinishDiscsBlack, lerp(0.12, 0.28, t));

    painter.circle(centre, r, finish.bg);
    // Matte finishes get a weaker highlight. It is centred up and to the left and fades out at 62
    // % of the diameter, 12.4 points on a 20-point disc.
    const double glare = finish.matte ? 0.16 : 0.42;
    painter.radial(centre, r, {topLeft.x + size * 0.32f, topLeft.y + size * 0.28f},
                   {{0, {kFinishDiscsWhite, glare}}, {size * 0.62f, {kFinishDiscsWhite, 0}}});
    const double shade = finish.isLight ? 0.08 : 0.2;
    painter.fillPolygon(finishDiscsCirclePoints(centre, r), {centre.x, topLeft.y}, {centre.x, max.y},
                        {{0, {kFinishDiscsBlack, 0}}, {size, {kFinishDiscsBlack, shade}}});
    painter.outline(topLeft, max, kFinishDiscsBlack, 0.5f, finish.isLight ? 0.14 : 0.3, r);

    // At full size the ring is 26 points across for a 20-point disc, so in the row it reaches 1
    // point past its 24-point frame, inside the 3-point spacing.
    if (t > 0) {
        const ImVec2 ringMin{topLeft.x - kRingGap, topLeft.y - kRingGap};
        const ImVec2 ringMax{max.x + kRingGap, max.y + kRingGap};
        painter.outline(ringMin, ringMax, KitContext::current().theme().ink, 1, 0.75 * t, r + kRingGap);
    }
}

void FinishDisc::show(const char* id) const {
    KitContext& kit = KitContext::current();
    // Taken before the `Dummy`, which moves the cursor on.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({size, size});
    bool appeared = false;
    DiscState& state = kit.state<DiscState>(ImHashStr("disc", 0, ImGui::GetID(id)), &appeared);
    // A disc seen for the first time jumps to its state, so a row that opens does not animate.
    // Later the spring is started only when the target changes; starting it every frame would
    // begin the motion again and again.
    const double target = chosen ? 1 : 0;
    if (appeared)
        state.chosen.jump(target);
    else if (state.chosen.target() != target)
        state.chosen.animate(target, Animation::tapSpring);
    state.chosen.step(kit.deltaTime());
    Painter painter = Painter::window();
    draw(painter, at, state.chosen.value());
}

// ---- FinishDiscs ---------------------------------------------------------------------------------------

std::optional<std::string> FinishDiscs::chosenId(const AppModel& model) const {
    return forController ? model.controllerFinish.get() : model.miniFinish.get();
}

// Tries each source in turn and falls through when an id is empty or not found. The result is
// always a usable theme, so `blurb` needs no empty case.
Theme FinishDiscs::shownFinish(const AppModel& model, const std::optional<std::string>& hovered) const {
    if (auto found = Theme::finish(hovered ? hovered : chosenId(model))) return *found;
    if (forController) return model.ownControllerFinish();
    // Without a hovered id this repeats the lookup above. It matters when a hovered id is not
    // found: the line then shows the mini player's own finish.
    if (auto mini = Theme::finish(model.miniFinish.get())) return *mini;
    return model.theme();
}

// Matte is tested first, so a matte finish is "matte paint" whatever its id.
std::string FinishDiscs::kind(const Theme& finish) {
    if (finish.matte) return "matte paint";
    if (finish.id == "paper") return "painted";
    return "anodised";
}

std::string FinishDiscs::help(const Theme& finish) {
    return finish.name + ": " + std::string(Theme::finishDescription(finish.id));
}

FinishDiscs::Blurb FinishDiscs::blurb(const AppModel& model,
                                      const std::optional<std::string>& hovered) const {
    const Theme shown = shownFinish(model, hovered);
    Blurb out;
    out.name = shown.name;
    // The name is then that of the controller's own finish. Hovering a swatch drops the suffix,
    // since the line now describes another finish.
    if (forController && !hovered && !model.controllerFinish.get()) out.name += ", as the app";
    out.detail = "· " + std::string(Theme::finishDescription(shown.id)) + " · " + kind(shown);
    return out;
}

void FinishDiscs::enter(std::optional<std::string>& hovered, const std::string& id) { hovered = id; }

void FinishDiscs::leave(std::optional<std::string>& hovered, const std::string& id) {
    // An empty optional never equals a string, so leaving twice does no harm.
    if (hovered == id) hovered.reset();
}

ImVec2 FinishDiscs::size(const AppModel& model) const {
    const FontFace line = Font::ui10_5();
    // Measured with nothing hovered, so the size stays put while the pointer moves along the row.
    // A longer hovered text does not widen it.
    const Blurb b = blurb(model, std::nullopt);
    float width =
        std::max(finishDiscsRowWidth(), line.measure(b.name).x + kLineSpacing + line.measure(b.detail).x);
    float height = kFrame + kRowSpacing + line.size;
    if (forController) {
        width = std::max(width, followSize().x);
        height += followSize().y + kRowSpacing;
    }
    return {width, height};
}

void FinishDiscs::show(AppModel& model, const char* id, float width) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGui::PushID(id);
    FinishDiscsRowState& state = kit.state<FinishDiscsRowState>(rowId("row"));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 whole = size(model);
    // Copied once, so the key and the swatches of this frame are all drawn and judged against the
    // same choice, even after a click below has changed the model.
    const std::optional<std::string> chosen = chosenId(model);
    Painter painter = Painter::window();
    float y = origin.y;

    if (forController) {
        const bool follows = !model.controllerFinish.get();
        ImGui::SetCursorScreenPos({origin.x, y});
        const FontFace face = Font::ui13();
        const bool pressed = KeyStyle{.sunk = follows, .padding = {4, 10, 4, 10}}.button(
            "follow", face.measure(kFollowTitle), [&](ImVec2 topLeft) {
                painter.text(face, topLeft, kFollowTitle,
                             follows ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38));
            });
        tooltipAfterDelay(kFollowHelp);
        // `chosen` is empty while the controller already follows the app, so pressing the sunk key
        // does nothing.
        if (pressed && chosen) {
            kit.haptics().perform(Haptics::Pattern::alignment);
            model.setControllerFinish(std::nullopt);
        }
        y += followSize().y + kRowSpacing;
    }

    // The swatches, and which circle holds the pointer.
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    std::optional<std::string> under;
    std::optional<std::string> clicked;
    float x = origin.x;
    // Places one swatch at `x` and moves `x` on. It notes a hover or click in `under` and
    // `clicked`, which are acted on after all swatches are drawn.
    auto swatch = [&](const Theme& t) {
        const ImVec2 min{x, y};
        const ImVec2 centre{x + kFrame / 2, y + kFrame / 2};
        ImGui::SetCursorScreenPos(min);
        const bool isChosen = chosen && *chosen == t.id;
        const bool pressed = QuietButtonStyle{}.button(t.id.c_str(), {kFrame, kFrame}, [&](ImVec2 topLeft) {
            // Centres the disc in its frame: (24 − 20) / 2 leaves 2 points on each side.
            const float inset = (kFrame - kDisc) / 2;
            ImGui::SetCursorScreenPos({topLeft.x + inset, topLeft.y + inset});
            ImGui::PushID(t.id.c_str());
            FinishDisc{.finish = t, .chosen = isChosen, .size = kDisc}.show("disc");
            ImGui::PopID();
        });
        // The button is square but only the circle inside it counts. A pointer 10 points right and
        // 10 down from the centre gives 200, more than 12 × 12 = 144, so it is in a corner and
        // ignored.
        const float dx = mouse.x - centre.x, dy = mouse.y - centre.y;
        const bool inCircle = dx * dx + dy * dy <= (kFrame / 2) * (kFrame / 2);
        if (ImGui::IsItemHovered() && inCircle) {
            under = t.id;
            tooltipAfterDelay(help(t));
        }
        // The place where the button went down is tested, not where the pointer is now, so a press
        // begun in a corner does not choose the swatch.
        const ImVec2 press = ImGui::GetIO().MouseClickedPos[0];
        const float px = press.x - centre.x, py = press.y - centre.y;
        if (pressed && px * px + py * py <= (kFrame / 2) * (kFrame / 2)) clicked = t.id;
        x += kFrame + kSpacing;
    };
    for (const Theme& t : Theme::appPalettes()) swatch(t);
    // On top of the spacing already added after the last palette.
    x += kGroupGap + kSpacing;
    for (const Theme& t : Theme::deviceFinishes()) swatch(t);

    // Runs only when the pointer changes swatch. Moving into the space between two circles leaves
    // the old one and enters none.
    if (state.under != under) {
        if (state.under) leave(state.hovered, *state.under);
        if (under) enter(state.hovered, *under);
        state.under = under;
    }
    const bool inRow = mouse.x >= origin.x && mouse.x < origin.x + whole.x && mouse.y >= origin.y &&
                       mouse.y < origin.y + whole.y && ImGui::IsWindowHovered();
    if (!inRow) state.hovered.reset();

    // An empty `chosen` differs from any clicked id, so the first choice while following the app
    // also goes through.
    if (clicked && clicked != chosen) {
        kit.haptics().perform(Haptics::Pattern::alignment);
        if (forController)
            model.setControllerFinish(*clicked);
        else
            model.setMiniFinish(*clicked);
    }

    // The line under them.
    y += kFrame + kRowSpacing;
    const Blurb b = blurb(model, state.hovered);
    const FontFace line = Font::ui10_5();
    painter.text(line, {origin.x, y}, b.name, theme.ink);
    // The detail starts after the measured name, so a longer name leaves it less room: at width
    // 200 and a start of 80 it is cut to 120 points.
    const float detailAt = line.measure(b.name).x + kLineSpacing;
    painter.text(line, {origin.x + detailAt, y}, tailTruncated(line, b.detail, width - detailAt),
                 theme.ink.movedTowards(theme.bg, 0.66));

    // The items above moved the cursor about. Going back and claiming the whole block makes the
    // caller's layout see a single item of the size `size` reports.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(whole);
    ImGui::PopID();
}

}  // namespace tessaron
