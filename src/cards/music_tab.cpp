// The Music tab: how the music moves the card. The grown kinds show how they grow (Speed, Rhythm,
// Movement, Grows on, Start, Grown by); every other kind what it moves with (Moves with, Feel, Push, and
// Step while a filled choice row or the blend steps). The rows stand 4 points apart, each in its
// CardRow; every change is one card edit "Change " + the kind's title through AppModel, folding under
// the card's key, so a drag is one step.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/animate_card.h"
#include "cards/effect_card.h"
#include "cards/live_rows.h"
#include "cards/plain_rows.h"
#include "cards/setting_rows.h"
#include "kit/kit_context.h"
#include "kit/knob.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/value_field.h"
#include "model/effect_kind.h"
#include "model/param_scale.h"

namespace tessaron {

namespace {

// No default here or in the next two functions, so a compiler can warn about an enumerator without
// a title. The final return covers values outside the enumerators.
std::string rhythmTitle(const Rhythm& r) {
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

std::string feelTitle(const Feel& f) {
    switch (f) {
        case Feel::float_:
            return "Float";
        case Feel::punch:
            return "Punch";
        case Feel::snap:
            return "Snap";
    }
    return "Float";
}

std::string stepTitle(const StepRate& s) {
    switch (s) {
        case StepRate::beat:
            return "Beat";
        case StepRate::bar:
            return "Bar";
        case StepRate::fourBars:
            return "4 bars";
    }
    return "Beat";
}

std::string pulseTitle(const Pulse& p) { return std::string(EffectCard::pulseName(p)); }

std::string percent(double v) { return ParamScale::percent().text(v); }
std::optional<double> percentValue(const std::string& typed) { return ParamScale::percent().position(typed); }

constexpr const char* kRhythmHelp =
    "Free moves on its own; Beat and Bar move in steps that land on each beat or bar";
constexpr const char* kStartHelp =
    "Where it starts. Right: waits until this far into the song. Left: already this far grown when the "
    "song begins.";
constexpr const char* kGrownHelp =
    "How far into the song it's fully grown. It grows with the music until then.";

// Lays rows one under another from the cursor, 4 points apart.
struct Rows {
    // Taken when the Rows is built, so build it with the cursor at the tab's top left corner. y
    // starts from at and therefore has to stay declared after it.
    ImVec2 at = ImGui::GetCursorScreenPos();
    float y = at.y;
    // Takes the height of the row about to be drawn, not of the last one: it places the cursor
    // first and then moves y past that row. With 30-point rows the first three start at 0, 34 and
    // 68 points below the top.
    void next(float height) {
        ImGui::SetCursorScreenPos({at.x, y});
        y += height + EffectCard::kRowSpacing;
    }
};

}  // namespace

std::string EffectCard::speedHelp(Pulse pulse, bool on) {
    const std::string name(pulseName(pulse));
    return on ? "Hurries while " + name + " is loud. Click to keep it steady."
              : "Click so it hurries while " + name + " is loud";
}

// The titles in drawing order, written out a second time here: keep them in step with the literals
// in musicTab and pulseTab. Step leaves this list as soon as steps() is false, while pulseTab
// still draws its row until the fade is over.
std::vector<std::string> EffectCard::musicRowTitles() const {
    if (isGrown(layer.kind)) return {"Speed", "Rhythm", "Movement", "Grows on", "Start", "Grown by"};
    std::vector<std::string> titles{"Moves with", "Feel", "Push"};
    if (steps()) titles.emplace_back("Step");
    return titles;
}

void EffectCard::musicRows() const {
    if (isGrown(layer.kind)) {
        musicTab();
    } else {
        pulseTab();
    }
}

// Draws label, knob and value field by hand in a band kKnobRow high, for Movement and for Push;
// both edit the same number, layer.amount. The title also serves as the row's ID and as the name
// it is held under, home is both the knob's detent and its reset value, and position sets the
// CardRow's place in the arrival order.
void EffectCard::knobRow(const std::string& title, const std::string& help, double home, int position) const {
    const Theme& theme = KitContext::current().theme();
    AppModel* m = model;
    const Uuid id = layer.id;
    // Lives to the end of the function, so its opacity covers all three pieces, and takes its ID
    // before the PushID below.
    CardRow cardRow(("music." + title).c_str(), title, position);
    ImGui::PushID(title.c_str());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const auto place = [&](float x, float height) {
        ImGui::SetCursorScreenPos({x, at.y + (kKnobRow - height) / 2});
    };

    const RowLabel label{title};
    const ImVec2 labelSize = label.size();
    place(at.x, labelSize.y);
    label.show("label");
    float x = at.x + labelSize.x + SettingRowLayout::kSpacing;

    constexpr float kCap = 32;
    const float knobSide = kCap + Knob::kMargin;
    RowFocus* focus = RowFocus::current();
    place(x, knobSide);
    // A drag holds the row under title, the same text the CardRow above got. CardRow dims rows
    // whose title differs from the held one, so another text here would dim the very row being
    // dragged.
    Knob{.value = layer.amount,
         .accent = theme.live,
         .label = help,
         .detent = home,
         .size = kCap,
         .onChange =
             [m, id](double v) {
                 if (m) m->setAmount(id, v);
             },
         .onReset =
             [m, id, home] {
                 if (m) m->setAmount(id, home);
             },
         .onDragging =
             [focus, title](bool on) {
                 if (focus) RowFocus::hold(*focus, title, on);
             },
         .thump = 0}
        .show("knob");
    x += knobSide + SettingRowLayout::kSpacing;

    place(x, ImGui::GetTextLineHeight());
    ValueField{.text = percent(layer.amount),
               .parse = percentValue,
               .onCommit =
                   [m, id](double v) {
                       if (m) m->setAmount(id, v);
                   },
               .width = SettingRowLayout::kField,
               .alignment = Alignment::leading(),
               .value = layer.amount,
               .format = percent}
        .show("field");

    // The pieces were placed by absolute position, so the cursor goes back to the corner and one
    // Dummy claims the whole band. Without it ImGui would lay out what follows from the last piece
    // drawn.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, kKnobRow});
    ImGui::PopID();
}

// Draws the six rows of the grown kinds, numbered 0 to 5 in the order of musicRowTitles. Each
// CardRow ends with its block (Movement's with knobRow), so its opacity is popped before the next
// row pushes one; nested, two rows at half opacity would give a quarter.
void EffectCard::musicTab() const {
    const Theme& theme = KitContext::current().theme();
    AppModel* m = model;
    const Uuid id = layer.id;
    const EffectLayer card = layer;
    Rows rows;

    rows.next(SettingRowLayout::kHeight);
    {
        CardRow row("music.Speed", "Speed", 0);
        // The slider takes the live colour only while the speed reacts; otherwise the accent is
        // left empty. The diamond's level closure copies the pulse and reads it with Feel::float_,
        // whatever feel the card has.
        SliderRow{
            .title = "Speed",
            .value = layer.speed,
            .accent = layer.speedReacts ? std::optional<RGB>(theme.live) : std::nullopt,
            .label = "How fast it moves",
            .detent = 0.5,
            .format = percent,
            .parse = percentValue,
            .onChange =
                [m, id](double v) {
                    if (m) m->setSpeed(id, v);
                },
            .onReset =
                [m, id] {
                    if (m) m->resetSpeed(id);
                },
            .diamond =
                Diamond{.on = layer.speedReacts,
                        .colour = theme.live,
                        .level = [pulse = layer.pulse](
                                     const LiveEngine::Frame& f) { return f.level(pulse, Feel::float_); },
                        .inverted = false,
                        .help = speedHelp(layer.pulse, layer.speedReacts),
                        .action =
                            [m, id] {
                                // The inner lambda borrows m and id from this closure, so it has
                                // to run before animateCard returns.
                                if (m) animateCard(CardAnimation::kQuick, [&] { m->toggleSpeedReacts(id); });
                            }},
            .help = "How fast it moves on its own: the sway, the flutter, the drift"}
            .show("speed");
    }

    rows.next(SettingRowLayout::kHeight);
    {
        CardRow row("music.Rhythm", "Rhythm", 1);
        // Capturing by reference is enough for the tabs closure: TabsRow::show calls it before
        // returning, while these locals still exist. onSelect copies m and id instead, so it does
        // not depend on them.
        TabsRow{.title = "Rhythm",
                .help = kRhythmHelp,
                .tabs =
                    [&] {
                        TabPath<Rhythm>{.items = {Rhythm::free, Rhythm::beat, Rhythm::bar},
                                        .title = rhythmTitle,
                                        .selection = card.rhythm,
                                        .onSelect =
                                            [m, id](const Rhythm& r) {
                                                if (m)
                                                    animateCard(CardAnimation::kQuick,
                                                                [&] { m->setRhythm(id, r); });
                                            }}
                            .show("tabs");
                    }}
            .show("rhythm");
    }

    rows.next(kKnobRow);
    knobRow("Movement", "How much it moves: sways, flutters, drifts and shakes on the hits. Drag up or down.",
            defaultAmount(layer.kind), 2);

    rows.next(SettingRowLayout::kHeight);
    {
        CardRow row("music.Grows on", "Grows on", 3);
        TabsRow{.title = "Grows on",
                .help = "Which part of the song it grows with. It grows as that energy adds up.",
                .tabs =
                    [&] {
                        TabPath<Pulse>{.items = {Pulse::low, Pulse::mid, Pulse::high},
                                       .title = pulseTitle,
                                       .selection = card.pulse,
                                       .onSelect =
                                           [m, id](const Pulse& p) {
                                               if (m) m->setPulse(id, p);
                                           }}
                            .show("tabs");
                    }}
            .show("grows");
    }

    rows.next(SettingRowLayout::kHeight);
    {
        CardRow row("music.Start", "Start", 4);
        // 0.5 is the neutral middle, both detent and reset value: to the right of it the card
        // waits, to the left it starts already partly grown. Text and value are converted by
        // EffectLayer, not by the percent pair.
        SliderRow{.title = "Start",
                  .value = layer.start,
                  .label = kStartHelp,
                  .detent = 0.5,
                  .format = [](double v) { return EffectLayer::startText(v); },
                  .parse = [](const std::string& t) { return EffectLayer::startValue(t); },
                  .onChange =
                      [m, id](double v) {
                          if (m) m->setStart(id, v);
                      },
                  .onReset =
                      [m, id] {
                          if (m) m->setStart(id, 0.5);
                      },
                  .fieldWidth = kTimeField,
                  .help = kStartHelp}
            .show("start");
    }

    rows.next(SettingRowLayout::kHeight);
    {
        CardRow row("music.Grown by", "Grown by", 5);
        // Uses kTimeField like Start. SliderRow measures the field from the right edge, so equal
        // widths make the two sliders end at the same x.
        SliderRow{.title = "Grown by",
                  .value = layer.grownBy,
                  .label = kGrownHelp,
                  .detent = 1.0,
                  .format = percent,
                  .parse = percentValue,
                  .onChange =
                      [m, id](double v) {
                          if (m) m->setGrownBy(id, v);
                      },
                  .onReset =
                      [m, id] {
                          if (m) m->setGrownBy(id, 1.0);
                      },
                  .fieldWidth = kTimeField,
                  .help = kGrownHelp}
            .show("grown");
    }
}

// Draws the rows of the kinds that are not grown. The first three are there on every call; the
// fourth, Step, outlives steps() by its fade, so the state that times it is stepped even when the
// row is not drawn.
void EffectCard::pulseTab() const {
    AppModel* m = model;
    const Uuid id = layer.id;
    const EffectLayer card = layer;
    Rows rows;

    rows.next(SettingRowLayout::kHeight);
    {
        CardRow row("music.Moves with", "Moves with", 0);
        TabsRow{.title = "Moves with",
                .tabs =
                    [&] {
                        TabPath<Pulse>{
                            .items = {Pulse::low, Pulse::mid, Pulse::high, Pulse::hit, Pulse::beat},
                            .title = pulseTitle,
                            .selection = card.pulse,
                            .onSelect =
                                [m, id](const Pulse& p) {
                                    if (m) m->setPulse(id, p);
                                }}
                            .show("tabs");
                    }}
            .show("moves");
    }

    rows.next(SettingRowLayout::kHeight);
    {
        CardRow row("music.Feel", "Feel", 1);
        TabsRow{.title = "Feel",
                .help = "How it rises and falls. Float swells, Punch hits, Snap jumps and holds.",
                .tabs =
                    [&] {
                        TabPath<Feel>{.items = {Feel::float_, Feel::punch, Feel::snap},
                                      .title = feelTitle,
                                      .selection = card.feel,
                                      .onSelect =
                                          [m, id](const Feel& f) {
                                              if (m) m->setFeel(id, f);
                                          }}
                            .show("tabs");
                    }}
            .show("feel");
    }

    rows.next(kKnobRow);
    knobRow("Push", "How far the music pushes the filled settings. Drag up or down.",
            defaultAmount(layer.kind), 2);

    // The Step row fades in as it comes (its CardRow) and out as it goes, on the quick spring.
    KitContext& kit = KitContext::current();
    bool appeared = false;
    // The key is hashed with the ID stack in force, so cards drawn in one window need an ID of
    // their own pushed around them to keep separate fades.
    Animated& shown = kit.state<Animated>(ImGui::GetID("music.stepShown"), &appeared);
    const bool stepping = steps();
    const double target = stepping ? 1 : 0;
    // The first frame and reduced motion go straight to the end state; otherwise an animation is
    // started only when the target changes, which leaves one already on its way alone.
    if (appeared || kit.reduceMotion()) {
        shown.jump(target);
    } else if (shown.target() != target) {
        shown.animate(target, CardAnimation::kQuick);
    }
    shown.step(kit.deltaTime());
    // A spring can swing past its target, so the value is held within 0 to 1 before it serves as
    // opacity.
    const double leaving = std::clamp(shown.value(), 0.0, 1.0);
    // Leaves before the PushStyleVar below, keeping push and pop balanced. A row with steps() true
    // passes even at 0; one on its way out is still drawn at 0.4, say, and dropped at 0.01 or
    // less.
    if (!stepping && leaving <= 0.01) return;
    // While the row comes, the factor is 1 and the fade is left to its CardRow; applying both
    // would multiply them, 0.5 and 0.5 to 0.25.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha,
                        ImGui::GetStyle().Alpha * static_cast<float>(stepping ? 1.0 : leaving));
    rows.next(SettingRowLayout::kHeight);
    {
        CardRow row("music.Step", "Step", 3);
        TabsRow{.title = "Step",
                .help = "How often the filled choice rows move to their next option",
                .tabs =
                    [&] {
                        TabPath<StepRate>{.items = {StepRate::beat, StepRate::bar, StepRate::fourBars},
                                          .title = stepTitle,
                                          .selection = card.step,
                                          .onSelect =
                                              [m, id](const StepRate& s) {
                                                  if (m) m->setStep(id, s);
                                              }}
                            .show("tabs");
                    }}
            .show("step");
    }
    ImGui::PopStyleVar();
}

}  // namespace tessaron
