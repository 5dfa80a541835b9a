// The menu runs its operations through a weak handle: a chosen file arrives after the menu has gone.
#include <string>
#include <utility>

#include "app/app_model.h"
#include "cards/animate_card.h"
#include "panel/mix_card.h"

namespace tessaron {

namespace {

// Opening a layer moves the panel on the standard spring; the stack's own changes on the slow one.
constexpr Spring kOpenSpring = CardAnimation::kQuick;    // 0.22 s
constexpr Spring kStackSpring = CardAnimation::kSlower;  // 0.34 s

// The learned links that drive this media layer, in their stored order.
std::vector<ControlMapping> linksOf(const AppModel& model, const Uuid& layer) {
    // Both the kind and the id have to match: a link of another kind is passed over whatever its
    // id, and the links of the stack's other layers are left out. The result holds copies, so it
    // stays good if the model's list changes.
    std::vector<ControlMapping> out;
    for (const ControlMapping& link : model.mappings.get()) {
        const auto kind = link.action.kind;
        const bool layerAction =
            kind == ControlMapping::Action::Kind::layerOn || kind == ControlMapping::Action::Kind::layerMix;
        if (layerAction && link.action.id == layer) out.push_back(link);
    }
    return out;
}

}  // namespace

// The input is asked for before `learning` is set, so it has been started by the time a link is
// waited for.
void MixCard::learnLayerLink(AppModel& model, const ControlMapping::Action& action) {
    model.startMIDIInput();
    model.learning.set(action);
}

// Builds the sections in the order they are shown. Nothing in the returned items refers to `model`
// or `layer`: each callback holds the weak handle and a copy of the id or the action it needs, so
// the list can outlive both this call and the layer it was built from.
std::vector<ActionSection> MixCard::layerMenu(AppModel& model, const MediaLayer& layer, bool top,
                                              bool bottom) {
    const AppModel::Weak weak = model.weak();
    const Uuid id = layer.id;
    // Runs `operation` on the model while it lives.
    const auto on = [weak](auto operation) {
        return [weak, operation] {
            if (AppModel* m = weak.lock()) operation(*m);
        };
    };

    std::vector<ActionSection> sections;
    sections.push_back({.title = "This layer",
                        .items = {{.title = "Edit This Layer",
                                   .detail = "Its picture and its effects, on their own.",
                                   .icon = "Media",
                                   .run = on([id](AppModel& m) {
                                       animateCard(kOpenSpring, [&] { m.openLayer(LayerRef::upper(id)); });
                                   })},
                                  {.title = "Change Video or Image",
                                   .detail = "Another file for this layer.",
                                   .icon = "Media",
                                   .run = on([id](AppModel& m) { m.changeLayerMedia(id); })}}});

    ActionSection stack{.title = "Stack"};
    // The stack stores its media layers from the bottom up, so up is a step of 1 and down a step
    // of -1. With three layers the last gets only Move Down, the first only Move Up and the middle
    // one both; a single layer is top and bottom at once and gets no section.
    if (!top) {
        stack.items.push_back(
            {.title = "Move Up",
             .detail = "Over the layer above it.",
             .icon = "Pace",
             .run = on([id](AppModel& m) { animateCard(kStackSpring, [&] { m.moveMediaLayer(id, 1); }); })});
    }
    if (!bottom) {
        stack.items.push_back(
            {.title = "Move Down",
             .detail = "Under the layer below it.",
             .icon = "Pace",
             .run = on([id](AppModel& m) { animateCard(kStackSpring, [&] { m.moveMediaLayer(id, -1); }); })});
    }
    if (!stack.items.empty()) sections.push_back(std::move(stack));

    ActionSection live{.title = "Live"};
    live.items.push_back(
        {.title = "Assign Key or MIDI",
         .detail = "A key or note takes it in and out; a MIDI knob drives its Mix.",
         .icon = "Tremor",
         .choices = {{.title = "In and Out", .run = on([id](AppModel& m) {
                                                 learnLayerLink(m, ControlMapping::Action::layerOn(id));
                                             })},
                     {.title = "Mix", .run = on([id](AppModel& m) {
                                          learnLayerLink(m, ControlMapping::Action::layerMix(id));
                                      })}}});
    const std::vector<ControlMapping> links = linksOf(model, id);
    if (!links.empty()) {
        // One item stands for all the layer's links: its detail grows by a "trigger: action" pair
        // for each link, joined by commas, and each link gets a choice titled with its trigger
        // alone.
        CardAction remove{.title = "Remove Links", .icon = "Tremor"};
        for (const ControlMapping& link : links) {
            const std::string words = link.trigger.label();
            if (!remove.detail.empty()) remove.detail += ", ";
            remove.detail += words + ": " + model.mappingLabel(link.action);
            // The action is copied into the callback, since `links` ends with this call.
            remove.choices.push_back({.title = words, .run = on([action = link.action](AppModel& m) {
                                                          m.forgetMappings(action);
                                                      })});
        }
        live.items.push_back(std::move(remove));
    }
    sections.push_back(std::move(live));

    sections.push_back({.items = {{.title = "Remove Layer",
                                   .detail = "And its effects. Undo brings it back.",
                                   .destructive = true,
                                   .run = on([id](AppModel& m) {
                                       animateCard(kStackSpring, [&] { m.removeMediaLayer(id); });
                                   })}}});
    return sections;
}

}  // namespace tessaron
