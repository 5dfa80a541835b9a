/*
 * Reads, writes and names media layers. A stored layer may lack keys, since reading starts from a
 * default record, while writing puts out every key.
 */
#include "model/media_layer.h"

#include <filesystem>

#include "platform/core/json.h"

namespace tessaron {

MediaLayer::MediaLayer(SourceSettings s) : id(Uuid::random()), source(std::move(s)) {}

std::optional<MediaLayer> MediaLayer::fromJSON(const Json& json, const Uuid& idWhenMissing) {
    MediaLayer m;
    // Set before reading, so that a stored id replaces it and an absent one leaves it standing.
    m.id = idWhenMissing;
    JsonObjectReader r(json);
    r.optional("id", m.id)
        .optional("source", m.source)
        .optional("cards", m.cards)
        .optional("enabled", m.enabled);
    r.optional("blend", m.blend).optional("mix", m.mix).optional("pace", m.pace).optional("clip", m.clip);
    r.optional("mixReacts", m.mixReacts).optional("mixPulse", m.mixPulse).optional("mixPush", m.mixPush);
    if (!r.ok()) return std::nullopt;
    return m;
}

Json MediaLayer::toJSON() const {
    Json j = Json::object();
    j["id"] = jsonValue(id);
    j["source"] = source.toJSON();
    j["cards"] = jsonValue(cards);
    j["enabled"] = enabled;
    j["blend"] = jsonValue(blend);
    // The 1.0 here and the 0.6 for mixPush repeat the header's defaults; change them together.
    j["mix"] = jsonNumber(mix, 1.0);
    j["pace"] = pace;
    j["clip"] = clip.toJSON();
    j["mixReacts"] = mixReacts;
    j["mixPulse"] = jsonValue(mixPulse);
    j["mixPush"] = jsonNumber(mixPush, 0.6);
    return j;
}

std::string MediaLayer::title() const {
    if (source.kind == SourceKind::picture && source.mediaPath) {
        // Only the last extension goes: "Clip.final.mp4" gives "Clip.final".
        return std::filesystem::path(*source.mediaPath).stem().string();
    }
    // Qualified because the member title hides the free functions of that name.
    return std::string(tessaron::title(source.kind));
}

}  // namespace tessaron
