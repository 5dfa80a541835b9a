// The frame's look and the fades on look changes. Before a frame is rendered the renderer settles what it
// shows (buildLook): which stack, which kind of background source, which picture textures. Once per
// rendered frame, LookWatch compares the look with the last one and starts a crossfade from the last
// finished picture when the order of the cards, a card's choice settings, the picture, the source or
// the palette changed, or when a crossfade was asked for. The very first frame of a view fades in from
// the palette's stage colour; an offline renderer's first frame (an export's) shows the look settled.
//
// What the look reads of the application comes through LookModel (stage/look_model.h), so that the stage
// library does not depend on the application core. Everything here runs on the renderer's thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "model/effect_layer.h"
#include "model/layer_ref.h"
#include "model/source_settings.h"
#include "model/stack.h"
#include "platform/core/uuid.h"
#include "stage/look_model.h"
#include "stage/stage_renderer.h"

namespace tessaron {

class MediaSource;

namespace gl {
class PassEncoder;
class RenderTarget;
class Texture;
}  // namespace gl

// The two fixed keys of the card lists that are not picture layers: the base cards and the base
// source, and the finishing cards ("the mix"). A picture layer is keyed by its own id.
const Uuid& baseListId();
const Uuid& finishListId();

// A card's look values: the values, in parameter order, of its parameters of scale options that have an
// entry in its values. Other parameters never count as a change of look.
std::vector<double> lookValues(const EffectLayer& card);

// The look of a frame for a renderer in `mode`, or none (a scene thumbnail of a missing shelf, a slot
// outside it or an empty slot). `previewMedia` is the renderer's own picture source for thumbnails
// whose picture is not on stage: replaced when a thumbnail needs another file (only with a device).
// A picture source without a texture is drawn as the aura source. Main thread.
std::optional<StageRenderer::Look> buildLook(const StageRenderer::Mode& mode, LookModel& model,
                                             bool hasDevice, std::shared_ptr<MediaSource>& previewMedia);

// The texture of each picture or video layer of the stack that has one, by layer id.
std::map<Uuid, const gl::Texture*> collectLayerPictures(const Stack& stack, LookModel& model);

// The renderer's fade of the last picture over the new one, 1 down to 0, lent to the watch.
struct LookFade {
    double& fade;              // 0…1
    double& fadeLength;        // seconds
    bool& holdingBackdrop;     // the first frame's fade-in from the stage colour still runs
    bool& needsBackdropClear;  // the snapshot was remade while the backdrop held: clear it first
};

// The record of the last look and the decision to fade.
class LookWatch {
public:
    // What the watch needs of its renderer for one frame.
    struct Canvas {
        const Theme& theme;
        bool started = false;                           // a frame has been rendered
        const gl::RenderTarget* lastPicture = nullptr;  // the target holding the last finished picture
        const gl::RenderTarget* snapshot = nullptr;
        bool riseFromStage = true;  // the first frame fades in from the stage colour (views only)
    };

    // Compares the frame's look with the last one and starts a fade when it changed (see the .cpp);
    // records the frame whatever happened. `media`: the identity of the base picture's source;
    // `dissolve`: a crossfade length asked for (seconds); `gliding`: a scene glide runs. Thread of the
    // renderer's context.
    void watch(const std::vector<EffectLayer>& layers, const SourceSettings& source, const void* media,
               std::optional<double> dissolve, bool gliding, const Canvas& canvas, LookFade fade);

    // Fills the snapshot with the palette's stage colour.
    static void clearSnapshot(const gl::RenderTarget* snapshot, const Theme& theme);

private:
    std::vector<Uuid> m_lastOrder;
    const void* m_lastMedia = nullptr;
    std::map<Uuid, std::vector<double>> m_lastLooks;
    double m_lastFit = 0;
    SourceKind m_lastKind = SourceKind::ground;
    std::string m_lastThemeId;
};

}  // namespace tessaron
