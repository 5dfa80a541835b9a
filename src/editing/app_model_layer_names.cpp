// Layer names: the one rule by which the flash over the stage, the layer chip, the panel's layer list
// and the card actions' menus and notices name a layer. Base is "Layer 1", media layers are numbered
// on from 2 in their order, each with the title of what it shows; the mix is "Mix".
#include <algorithm>

#include "app/app_model.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

constexpr const char* kSeparator = " \u00B7 ";  // space, middle dot, space

}  // namespace

std::string AppModel::baseSourceTitle() const {
    const SourceSettings& source = stack.get().source;
    if (source.kind == SourceKind::picture && media.get()) return media.get()->url().stem().string();
    return std::string(title(source.kind));
}

std::string AppModel::layerName(const LayerRef& layer) const {
    switch (layer.which) {
        case LayerRef::Case::base:
            return std::string("Layer 1") + kSeparator + baseSourceTitle();
        case LayerRef::Case::upper: {
            const std::vector<MediaLayer>& upper = stack.get().upper;
            auto at = std::find_if(upper.begin(), upper.end(),
                                   [&](const MediaLayer& m) { return m.id == layer.id; });
            if (at == upper.end()) return "Layer";
            return "Layer " + std::to_string(at - upper.begin() + 2) + kSeparator + at->title();
        }
        case LayerRef::Case::all:
            return "Mix";
    }
    return "Layer";
}

}  // namespace tessaron
