// The nine templates that come with the application, each with four scenes made by one rule.

#include <algorithm>
#include <initializer_list>

#include "model/template.h"

namespace tessaron {

namespace {

// Adds one card for each kind, in the order given, with the card's own default values. The
// source's kind is not set here, so these looks rest on what a new Stack starts with.
Stack auraStack(double hue, double scale, std::initializer_list<EffectKind> kinds) {
    Stack s;
    s.source.hue = hue;
    s.source.scale = scale;
    for (EffectKind k : kinds) s.layers.emplace_back(k);
    return s;
}

Template make(std::string id, std::string name, std::string kind, std::string palette, Stack stack,
              std::string blurb) {
    Template t;
    t.id = std::move(id);
    t.name = std::move(name);
    t.kind = std::move(kind);
    t.blurb = std::move(blurb);
    t.palette = std::move(palette);
    // The scenes are derived before the stack is moved into the template; the other way round they
    // would be made from an emptied stack. What is not set keeps its default: not the user's, no
    // file, no shelves.
    t.scenes = Template::scenesFrom(stack);
    t.stack = std::move(stack);
    return t;
}

std::vector<Template> makeBuiltIn() {
    using K = EffectKind;
    Stack oneBit = auraStack(0.2, 0.6, {K::dither});
    // The card's values are addressed by position, so this line and the next depend on the order
    // of the dither card's values. Index 0 exists because the stack was just made with one card.
    oneBit.layers[0].values[2] = 0.6;
    oneBit.layers[0].values[3] = 1;  // "Dark"
    return {
        make("print", "Print Shop", "Print", "paper", auraStack(0.05, 0.4, {K::halftone, K::riso, K::grain}),
             "Halftone dots and two spot inks, a little out of register."),
        make("vhs", "VHS", "Lens", "graphite", auraStack(0.8, 0.4, {K::trails, K::crt, K::grain}),
             "A tube telly: scanlines, bleed and a wake behind everything that moves."),
        make("liquid", "Liquid", "Liquid", "graphite",
             auraStack(0.3, 0.7, {K::flow, K::swirl, K::gradientMap}),
             "The picture runs and turns, and its colours follow a gradient."),
        make("club", "Club", "Grid", "graphite", auraStack(0.62, 0.4, {K::mirror, K::stutter, K::bloom}),
             "Folded into a kaleidoscope that holds on the bar, with a glow on the hits."),
        make("bars", "Luma Bars", "Grid", "graphite", auraStack(0.12, 0.5, {K::lumaBars, K::bloom}),
             "The picture as a grid of lights, each as bright as the picture under it."),
        make("terminal", "Terminal", "Print", "graphite", auraStack(0.45, 0.4, {K::ascii, K::crt}),
             "Drawn in letters, light to heavy, on a dark screen."),
        make("smear", "Time Smear", "Time", "graphite", auraStack(0.95, 0.6, {K::slitscan, K::trails}),
             "Every row from a different moment, so movement smears down the stage."),
        make("two-worlds", "Two Worlds", "Layers", "paper", Template::twoWorldsStack(),
             "Your picture, with a slow colour field screened over it. Swap in a video of your own."),
        make("one-bit", "One Bit", "Print", "graphite", std::move(oneBit),
             "Black and white dots only, like an old Mac."),
    };
}

}  // namespace

// The reference stays valid for the rest of the run, and the list is const, so a caller that wants
// to change a template works on a copy.
const std::vector<Template>& Template::builtIn() {
    static const std::vector<Template> list = makeBuiltIn();  // made once; the static's guard is thread-safe
    return list;
}

std::vector<Stack> Template::scenesFrom(const Stack& s) {
    Stack louder = s;
    // Lifts every amount by half and then by 0.1, held at 1: 0.4 becomes 0.7, and anything from
    // 0.6 up becomes 1. The added 0.1 means that a card at 0 also rises.
    louder.forEachCard([](EffectLayer& c) { c.amount = std::min(1.0, c.amount * 1.5 + 0.1); });
    Stack varied = s;
    varied.forEachCard([](EffectLayer& c) { c.varied(); });
    Stack oneCard = s;
    oneCard.forEachCard([](EffectLayer& c) { c.enabled = false; });
    // All cards were switched off first, so this leaves just the first of the main layers on. A
    // stack without main layers skips it, and its fourth scene keeps its cards off.
    if (!oneCard.layers.empty()) oneCard.layers[0].enabled = true;
    return {s, std::move(louder), std::move(varied), std::move(oneCard)};
}

Stack Template::twoWorldsStack() {
    Stack s;
    s.source.kind = SourceKind::picture;
    EffectLayer halftone(EffectKind::halftone);
    halftone.mix = 0.6;
    s.layers = {std::move(halftone)};
    SourceSettings aura;
    aura.kind = SourceKind::aura;
    aura.hue = 0.55;
    aura.scale = 0.6;
    MediaLayer field(aura);
    field.blend = BlendMode::screen;
    field.mix = 0.8;
    // The flow card goes into the media layer's own cards, apart from the halftone in the stack's
    // layers and the grain in its finish. As the halftone is the first main layer, it is the card
    // that scenesFrom leaves on in the fourth scene.
    field.cards = {EffectLayer(EffectKind::flow)};
    s.upper = {std::move(field)};
    s.finish = {EffectLayer(EffectKind::grain)};
    return s;
}

}  // namespace tessaron
