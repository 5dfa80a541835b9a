// What the frame's look and the stack's composition read of the application model: the stack accessors
// with the compare and isolation holds, the base picture, the picture layers' textures, the scene
// slots, the shown card list and the card previews. The application implements it over AppModel; the
// stage library never includes the application core.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "model/layer_ref.h"
#include "model/source_settings.h"
#include "model/stack.h"
#include "platform/core/uuid.h"

namespace tessaron {

namespace gl {
class Texture;
}

// What the look and the stack's composition read of the application model. Every default is inert:
// the stack on stage is the empty stack drawn on a plain ground, nothing is isolated and there are no
// pictures, which is what an offline renderer whose owner hands it its looks needs. Main thread for
// the stage's renderers.
class LookModel {
public:
    // The base picture or video on stage: its current texture (null while a video has no frame yet), the
    // identity of the source that gives it, and its file.
    struct Media {
        const gl::Texture* texture = nullptr;
        const void* identity = nullptr;
        std::string path;
    };

    virtual ~LookModel() = default;

    // The gliding stack while a glide runs, else the stack.
    virtual Stack stageStack() { return {}; }
    // The stage stack with the compare and isolation holds applied.
    virtual Stack stackToDraw() { return stageStack(); }
    // `stack` as the stage shows it with the isolation of the shown layer.
    virtual Stack isolatedStack(const Stack& stack) { return stack; }
    // The kind of the base source on stage; a picture source with no picture loaded counts as aura.
    virtual SourceKind sourceKind() { return SourceKind::ground; }
    // The base picture, when the model has one (whatever the source's kind).
    virtual std::optional<Media> media() { return std::nullopt; }
    // The current texture of a picture or video layer's source; null when it has none.
    virtual const gl::Texture* layerTexture(const SourceSettings& /*source*/) { return nullptr; }
    // The stack saved in slot `slot` (0-based) of the scene book's shelf under its current scope; none
    // when there is no such shelf, the slot is outside it or empty.
    virtual std::optional<Stack> sceneSlot(int /*slot*/) { return std::nullopt; }
    // The card list the panel shows.
    virtual LayerRef shownLayer() { return LayerRef::all(); }
    // Whether the stage may show the shown card list on its own.
    virtual bool isolatedLayer() { return false; }
    // The model's own stack (not the gliding one), for the card previews.
    virtual Stack stack() { return stageStack(); }
    // Card previews: whether they are shown, the cards opened out in the panel, the cards that have a
    // preview, and keeping only the previews of the cards given.
    virtual bool showsCardPreviews() { return false; }
    virtual std::set<Uuid> expandedLayers() { return {}; }
    virtual std::set<Uuid> cardPreviewIds() { return {}; }
    virtual void keepCardPreviews(const std::set<Uuid>& /*ids*/) {}
};

}  // namespace tessaron
