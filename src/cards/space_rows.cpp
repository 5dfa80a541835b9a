/*
 * Draws the rows of a space source from a `source` it doesn't modify, and hands each change to
 * `edit` as a function that writes one field. Tabs and the reaction switch go through `choose`,
 * which wraps the change in the quick spring; slider values and resets are sent directly. Rows are
 * stacked by a local `next`, and the closing Dummy reports the block's extent, which the source
 * card reads to place what comes below. With an empty `edit` the rows are still drawn but changes
 * go nowhere.
 */
#include "cards/space_rows.h"

#include <optional>

#include "cards/animate_card.h"
#include "cards/live_rows.h"
#include "cards/plain_rows.h"
#include "cards/setting_rows.h"
#include "kit/kit_context.h"
#include "kit/tab_path.h"
#include "model/param_scale.h"

namespace tessaron {

namespace {

// The same 4 points as SourceCard::kRowSpacing; the two must agree for these rows to keep the
// spacing of the Kind row above them.
constexpr float kSpaceRowsRowSpacing = 4;

// Text and typed value go through the same percent scale, so what a slider shows is read back in
// the units it was written in.
std::string spaceRowsPercent(double v) { return ParamScale::percent().text(v); }
std::optional<double> spaceRowsPercentValue(const std::string& typed) {
    return ParamScale::percent().position(typed);
}

// The switch has no default, so a compiler that checks enum switches can point out a new Rhythm.
// The return after it covers a value outside the enum.
std::string spaceRowsRhythmTitle(const Rhythm& r) {
    switch (r) {
        case Rhythm::free:
            return "Free";
        case Rhythm::beat:
            return "Beat";
        case Rhythm::bar:
            return "Bar";
    }
    return "Free";
}

}  // namespace

std::string SpaceRows::speedHelp(bool reacts) {
    return reacts ? "Hurries while the low end is loud. Click to keep it steady."
                  : "Click so it hurries while the low end is loud";
}

// Supplies the level for the diamond on the Speed row, which calls it with a live frame.
double SpaceRows::speedLevel(const LiveFrame& frame) { return frame.level(Pulse::low, Feel::float_); }

void SpaceRows::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    // The closures below copy this instead of using `this`, because the SpaceRows may be a
    // temporary, as it is in the source card.
    const auto send = edit;
    ImGui::PushID(id);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    float y = at.y;
    // Must run once before each row: it sets the cursor and then moves y to the following row's
    // top.
    const auto next = [&] {
        ImGui::SetCursorScreenPos({at.x, y});
        y += SettingRowLayout::kHeight + kSpaceRowsRowSpacing;
    };
    // A change of one field, inside the quick spring for the choices.
    const auto choose = [send](Change change) {
        // The inner function refers to `change` and `send` by reference, so it has to run before
        // animateCard returns.
        if (send) animateCard(CardAnimation::kQuick, [&] { send(change); });
    };
    // Builds a setter for any double field from a pointer to member: set(&SourceSettings::speed)
    // gives a function that writes its argument to speed and nothing else.
    const auto set = [send](double SourceSettings::*field) {
        return [send, field](double v) {
            if (send) send([field, v](SourceSettings& s) { s.*field = v; });
        };
    };
    // Works like `set`, but with the value fixed in advance: resetting Movement writes 0.4.
    const auto reset = [send](double SourceSettings::*field, double home) {
        return [send, field, home] {
            if (send) send([field, home](SourceSettings& s) { s.*field = home; });
        };
    };
    // Draws a whole percent row, including the call to `next`, so callers must not make that call
    // themselves. `home` is both the detent and the reset value, which keeps the two equal, and
    // `label` doubles as the help text.
    const auto slider = [&](const char* title, double SourceSettings::*field, const char* label, double home,
                            bool withHelp) {
        next();
        // The title serves as id and as the name a hold is known by. It must match the title given
        // to the row itself, or the row being held would count as another one and dim.
        CardRow row(title, title);
        SliderRow{.title = title,
                  .value = source.*field,
                  .label = label,
                  .detent = home,
                  .format = spaceRowsPercent,
                  .parse = spaceRowsPercentValue,
                  .onChange = set(field),
                  .onReset = reset(field, home),
                  .help = withHelp ? label : ""}
            .show(title);
    };

    next();
    {
        CardRow row("Look", "Look");
        TabsRow{.title = "Look",
                .help =
                    "Field: the song's spectrum as pillars running away. Terrain: the same as hills. Tunnel: "
                    "rings that swell where the kicks were.",
                .tabs =
                    [&] {
                        TabPath<SpaceLook>{.items = {SpaceLook::field, SpaceLook::terrain, SpaceLook::tunnel},
                                           .title = [](const SpaceLook& l) { return std::string(title(l)); },
                                           .selection = source.look,
                                           .onSelect =
                                               [choose](const SpaceLook& l) {
                                                   // `l` is copied into the change, so the change stays
                                                   // valid however long `edit` keeps it.
                                                   choose([l](SourceSettings& s) { s.look = l; });
                                               }}
                            .show("tabs");
                    }}
            .show("look");
    }
    next();
    {
        CardRow row("Style", "Style");
        TabsRow{.title = "Style",
                .help =
                    "Dots: ink dots in space. Studio: lit like a product shot. Print: Studio's light as "
                    "halftone or dither.",
                .tabs =
                    [&] {
                        TabPath<SpaceStyle>{
                            .items = {SpaceStyle::dots, SpaceStyle::studio, SpaceStyle::print},
                            .title = [](const SpaceStyle& st) { return std::string(title(st)); },
                            .selection = source.style,
                            .onSelect =
                                [choose](const SpaceStyle& st) {
                                    choose([st](SourceSettings& s) { s.style = st; });
                                }}
                            .show("tabs");
                    }}
            .show("style");
    }
    next();
    {
        CardRow row("Speed", "Speed");
        // Written out rather than made with `slider`, as it also needs an accent and a diamond.
        // The diamond's action flips the flag in the settings it is handed, not in the copy drawn
        // from.
        SliderRow{
            .title = "Speed",
            .value = source.speed,
            .accent = source.speedReacts ? std::optional<RGB>(theme.live) : std::nullopt,
            .label = "How fast it moves",
            .detent = 0.5,
            .format = spaceRowsPercent,
            .parse = spaceRowsPercentValue,
            .onChange = set(&SourceSettings::speed),
            .onReset = reset(&SourceSettings::speed, 0.5),
            .diamond = Diamond{
                .on = source.speedReacts,
                .colour = theme.live,
                .level = [](const LiveEngine::Frame& f) { return speedLevel(f); },
                .inverted = false,
                .help = speedHelp(source.speedReacts),
                .action = [choose] { choose([](SourceSettings& s) { s.speedReacts = !s.speedReacts; }); }}}
            .show("speed");
    }
    next();
    {
        CardRow row("Rhythm", "Rhythm");
        TabsRow{.title = "Rhythm",
                .help = "Free moves on its own; Beat and Bar move in steps that land on each beat or bar",
                .tabs =
                    [&] {
                        TabPath<Rhythm>{.items = {Rhythm::free, Rhythm::beat, Rhythm::bar},
                                        .title = spaceRowsRhythmTitle,
                                        .selection = source.rhythm,
                                        .onSelect =
                                            [choose](const Rhythm& r) {
                                                choose([r](SourceSettings& s) { s.rhythm = r; });
                                            }}
                            .show("tabs");
                    }}
            .show("rhythm");
    }
    // These three differ only in field, texts and home value: 0.4, 0.5 and 0.3.
    slider("Movement", &SourceSettings::movement, "How much the view drifts and sways. It never rolls.", 0.4,
           true);
    slider("Height", &SourceSettings::height, "How tall the music raises it", 0.5, true);
    slider("Colour", &SourceSettings::colour,
           "How much lights up in the live colour: at none only what's newest, at full every peak", 0.3,
           true);
    // Seven rows of height h leave y at 7h + 28 below the start; taking off the last spacing gives
    // 7h + 24. The width of 1 is nominal, since the source card reads only the bottom edge. This
    // has to stay the last item submitted here.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({1, y - at.y - kSpaceRowsRowSpacing});
    ImGui::PopID();
}

}  // namespace tessaron
