// A media layer: a picture or video drawn above the stack's base cards, with its own effect cards,
// on/off, blend, mix (which may move with the music) and the pace and stretch its video plays at.
// Plain values; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/clip_settings.h"
#include "model/effect_layer.h"
#include "model/layer_enums.h"
#include "model/source_settings.h"
#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

struct MediaLayer {
    Uuid id;                         // its LayerRef and the key of its scene shelf
    SourceSettings source;           // normally a picture source with a file
    std::vector<EffectLayer> cards;  // its own cards, applied in order to its picture
    bool enabled = true;
    BlendMode blend = BlendMode::screen;
    double mix = 1.0;          // 0 … 1
    std::string pace = "own";  // a VideoPace raw name, kept as text (not checked on reading)
    ClipSettings clip;
    bool mixReacts = false;
    Pulse mixPulse = Pulse::hit;  // what moves the mix, felt as a punch
    double mixPush = 0.6;         // how far the music moves the mix

    // An empty record with a nil id; readers fill it.
    MediaLayer() = default;
    // A new layer showing `source`, with a fresh id and every other field at its default.
    explicit MediaLayer(SourceSettings source);

    // Every key may be absent (its default); a wrong type or a number that is no case fails. A layer
    // stored without an id takes `idWhenMissing`, so that reading the same data twice gives the same id
    // (the stack passes an id derived from the layer's place in its list).
    static std::optional<MediaLayer> fromJSON(const Json& json, const Uuid& idWhenMissing);
    // All eleven keys, always.
    Json toJSON() const;

    friend bool operator==(const MediaLayer&, const MediaLayer&) = default;

    // What the layer shows, as the panel and the layer names give it: a picture source's file name
    // without its folder and extension ("Clip 2" for ".../Clip 2.mp4"), else its kind's title.
    std::string title() const;
};

}  // namespace tessaron
