// The frame's look and the look-change fades. The look is built from the application model's stack
// accessors, which already apply the compare and isolation holds; the watch decides when to fade.
#include "stage/frame_look.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "model/effect_kind.h"
#include "platform/gl/blit.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "stage/media_source.h"

namespace tessaron {
namespace {

constexpr double kFirstFade = 0.9;     // seconds: the stage rises from its colour
constexpr double kPaletteFade = 0.55;  // seconds
// Applies only when a glide changes the picture without a palette change or a given dissolve
// length.
constexpr double kGlidePictureFade = 0.12;
constexpr double kChangeFade = 0.45;

// The error_code overload keeps a bad or unreadable path from throwing; it counts as no file, as
// does a directory.
bool fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The ids of `order` that are also in `other`, in the order of `order`.
std::vector<Uuid> restricted(const std::vector<Uuid>& order, const std::unordered_set<Uuid>& other) {
    std::vector<Uuid> kept;
    for (const Uuid& id : order)
        if (other.count(id)) kept.push_back(id);
    return kept;
}

}  // namespace

// A fixed key for a card list that has no layer id of its own. It must stay different from
// finishListId(), or state kept by list would mix. The parsed literal is dereferenced unchecked,
// so it has to remain a valid UUID.
const Uuid& baseListId() {
    static const Uuid id = *Uuid::parse("00000000-0000-0000-0000-00000000000B");
    return id;
}

const Uuid& finishListId() {
    static const Uuid id = *Uuid::parse("00000000-0000-0000-0000-00000000000F");
    return id;
}

// Collects only the option choices, so moving a slider never counts as a look change in
// LookWatch::watch. The loop stops at the shorter of specs and values, which tolerates a card
// holding fewer values than its kind has parameters.
std::vector<double> lookValues(const EffectLayer& card) {
    std::vector<double> looks;
    const std::vector<ParamSpec>& specs = params(card.kind);
    for (std::size_t i = 0; i < specs.size() && i < card.values.size(); ++i)
        if (specs[i].scale.isOptions()) looks.push_back(card.values[i]);
    return looks;
}

// A layer whose texture is not available gets no entry, so a lookup by its id must allow for a
// miss. The pointers are borrowed from the model.
std::map<Uuid, const gl::Texture*> collectLayerPictures(const Stack& stack, LookModel& model) {
    std::map<Uuid, const gl::Texture*> pictures;
    for (const MediaLayer& layer : stack.upper)
        if (const gl::Texture* texture = model.layerTexture(layer.source)) pictures[layer.id] = texture;
    return pictures;
}

// Answers nothing when a scene has a negative slot or nothing saved in it. `previewMedia` is the
// caller's one-file cache: it is read and possibly replaced here, and the look's picture may point
// into it, so it has to outlive the look's use.
std::optional<StageRenderer::Look> buildLook(const StageRenderer::Mode& mode, LookModel& model,
                                             bool hasDevice, std::shared_ptr<MediaSource>& previewMedia) {
    StageRenderer::Look look;
    if (mode.kind() == StageRenderer::Mode::Kind::scene) {
        if (mode.slot() < 0) return std::nullopt;
        std::optional<Stack> saved = model.sceneSlot(mode.slot());
        if (!saved) return std::nullopt;
        const LayerRef shown = model.shownLayer();
        look.stack = model.isolatedStack(model.stageStack().merging(*saved, shown));
        SourceKind kind = look.stack.source.kind;
        const gl::Texture* picture = nullptr;
        const void* identity = nullptr;
        if (kind == SourceKind::picture && look.stack.source.mediaPath) {
            const std::string& path = *look.stack.source.mediaPath;
            std::optional<LookModel::Media> media = model.media();
            // When the model already has this file open, its texture is shared rather than opening
            // the file a second time.
            if (media && media->path == path) {
                picture = media->texture;
                identity = media->identity;
            } else {
                // Opens the file only when the cache holds another one. A failed open leaves the
                // cache as it was, so the next call tries again.
                if (!(previewMedia && previewMedia->url() == path) && fileExists(path) && hasDevice) {
                    if (std::shared_ptr<MediaSource> made = MediaSource::make(path))
                        previewMedia = std::move(made);
                }
                // Checked again because after a failed open the cache may still hold a different
                // scene's file.
                if (previewMedia && previewMedia->url() == path) {
                    picture = previewMedia->texture();
                    identity = previewMedia.get();
                }
            }
        }
        // A missing picture, or a video that has given no frame, shows the aura instead.
        if (kind == SourceKind::picture && !picture) kind = SourceKind::aura;
        // Only look.kind falls back to the aura; look.stack.source.kind keeps the saved choice.
        look.kind = kind;
        look.basePicture = picture;
        look.basePictureIdentity = picture ? identity : nullptr;
    } else {
        look.stack =
            mode.kind() == StageRenderer::Mode::Kind::stage ? model.stackToDraw() : model.stageStack();
        look.kind = model.sourceKind();
        // The picture is filled in whatever the source kind is, so look.kind decides whether it is
        // the source shown.
        if (std::optional<LookModel::Media> media = model.media()) {
            look.basePicture = media->texture;
            look.basePictureIdentity = media->identity;
        }
        // A picture that has no texture (a video that never gave a frame) must not freeze the stage.
        if (look.kind == SourceKind::picture && !look.basePicture) look.kind = SourceKind::aura;
    }
    look.baseCards = look.stack.layers;
    look.layerTextures = collectLayerPictures(look.stack, model);
    return look;
}

void LookWatch::clearSnapshot(const gl::RenderTarget* snapshot, const Theme& theme) {
    if (!snapshot) return;
    gl::PassEncoder::clear(snapshot->framebuffer(),
                           {static_cast<float>(theme.stage.r), static_cast<float>(theme.stage.g),
                            static_cast<float>(theme.stage.b), 1.0f});
}

// Compares this frame's look with the one recorded on the previous call and starts a fade when it
// differs. Order, option values, media, fit, kind and theme are compared; every path ends in
// record(), so one change starts one fade.
void LookWatch::watch(const std::vector<EffectLayer>& layers, const SourceSettings& source, const void* media,
                      std::optional<double> dissolve, bool gliding, const Canvas& canvas, LookFade fade) {
    std::vector<Uuid> order;
    std::map<Uuid, std::vector<double>> looks;
    for (const EffectLayer& card : layers) {
        order.push_back(card.id);
        looks[card.id] = lookValues(card);
    }
    // Moves `order` and `looks` away, so it must run once per call and after the last comparison
    // that reads them.
    const auto record = [&] {
        m_lastOrder = std::move(order);
        m_lastMedia = media;
        m_lastLooks = std::move(looks);
        m_lastFit = source.fit;
        m_lastKind = source.kind;
        m_lastThemeId = canvas.theme.id;
    };

    if (fade.needsBackdropClear) {
        clearSnapshot(canvas.snapshot, canvas.theme);
        fade.needsBackdropClear = false;
    }
    if (!canvas.started && !canvas.riseFromStage) {
        // Drawn for a file: its first frame is the look as the stage shows it now, with no fade in.
        fade.holdingBackdrop = false;
        fade.fade = 0;
        record();
        return;
    }
    // On the first frame there is no earlier picture to fade from, so the stage colour serves as
    // the backdrop.
    if (!canvas.started) {
        clearSnapshot(canvas.snapshot, canvas.theme);
        fade.holdingBackdrop = true;
        fade.fade = 1;
        fade.fadeLength = kFirstFade;
        record();
        return;
    }

    bool cardsChanged = false;
    // Card changes during a glide start no fade here, yet they are still recorded, so they do not
    // set one off once the glide ends.
    if (!gliding) {
        const std::unordered_set<Uuid> now(order.begin(), order.end());
        const std::unordered_set<Uuid> before(m_lastOrder.begin(), m_lastOrder.end());
        // Cards added or removed do not count: their presence eases them in and out.
        const std::vector<Uuid> common = restricted(order, before);
        // Both orders are cut down to the shared cards. From A, B, C to A, C, D both give A, C: no
        // change. From A, B, C to C, A they give C, A and A, C: a reorder, which fades.
        cardsChanged = common != restricted(m_lastOrder, now);
        for (const Uuid& id : common) {
            if (cardsChanged) break;
            const auto was = m_lastLooks.find(id);
            cardsChanged = was == m_lastLooks.end() || was->second != looks[id];
        }
    }
    bool pictureChanged = false;
    // The fit matters only while there is media; without it, losing the media or switching the
    // source kind counts.
    if (media) {
        pictureChanged = !(m_lastMedia == media && source.fit == m_lastFit) || source.kind != m_lastKind;
    } else {
        pictureChanged = m_lastMedia != nullptr || source.kind != m_lastKind;
    }
    const bool paletteChanged = canvas.theme.id != m_lastThemeId;

    // Without a last picture or a snapshot no fade starts, but the new look is still recorded, so
    // the change is not picked up later.
    if ((cardsChanged || pictureChanged || paletteChanged || dissolve) && canvas.lastPicture &&
        canvas.snapshot) {
        // Freezes the previous picture as what the new look fades from; the snapshot then no
        // longer holds the plain stage colour, so holdingBackdrop is cleared.
        gl::blit(canvas.lastPicture->framebuffer(), canvas.snapshot->framebuffer());
        fade.holdingBackdrop = false;
        fade.fade = 1;
        // The first match sets the length: a given dissolve wins even over a palette change, which
        // wins over a glide's picture change. A reordered card alone takes 0.45 s.
        if (dissolve)
            fade.fadeLength = *dissolve;
        else if (paletteChanged)
            fade.fadeLength = kPaletteFade;
        else if (gliding && pictureChanged)
            fade.fadeLength = kGlidePictureFade;
        else
            fade.fadeLength = kChangeFade;
    }
    record();
}

}  // namespace tessaron
