/*
 * Draws missing template pictures on one worker thread and keeps them by template id for the main
 * thread to show. A render call picks the templates to draw and copies what they are drawn
 * against; the worker then posts each finished picture to the main queue, and its texture is made
 * when first asked for. The picture map and the running flag change only on the main thread, so
 * they need no lock; the worker shares just the atomic stop flag and a weak handle to the object.
 */
#include "onboarding/template_previews.h"

#include <pthread.h>

#include <charconv>
#include <utility>

#include "app/app_model.h"
#include "onboarding/template_preview_drawing.h"
#include "platform/core/main_queue.h"
#include "platform/gl/current_context.h"
#include "platform/gl/texture.h"
#include "stage/media_source.h"

namespace tessaron {

TemplatePreviews::TemplatePreviews(MakeDrawing makeDrawing)
    : m_makeDrawing(makeDrawing ? std::move(makeDrawing) : MakeDrawing(PreviewDrawing::make)),
      m_self(std::make_shared<TemplatePreviews*>(this)) {}

TemplatePreviews::~TemplatePreviews() {
    if (m_stop) m_stop->store(true, std::memory_order_relaxed);
    // Destroying a std::thread that is still joinable ends the program, so the join has to come
    // before the members go.
    if (m_worker.joinable()) m_worker.join();
    m_self.reset();  // results still queued find nothing to reach
}

std::optional<std::string> TemplatePreviews::songKey(const AppModel& model) {
    const std::optional<SongAnalysis>& analysis = model.analysis.get();
    if (!analysis) return std::nullopt;
    char digits[32];
    // Without a format, to_chars writes the shortest digits that read back as the same double, and
    // no terminating zero, hence the explicit end: title "Dawn" and 182.5 seconds give
    // "Dawn#182.5".
    const auto written = std::to_chars(digits, digits + sizeof digits, analysis->duration);
    return model.playingTitle().value_or("") + "#" + std::string(digits, written.ptr);
}

void TemplatePreviews::render(const std::vector<Template>& templates, const AppModel& model) {
    TESSARON_ASSERT_MAIN();
    // A request made during a batch is dropped, not queued. Returning before missing() also keeps
    // the key and the map as the running batch found them.
    if (m_running) return;
    std::vector<Template> taken = missing(templates, songKey(model));
    if (taken.empty()) return;
    // What the batch draws against is taken only now that there is something to draw.
    Against against;
    if (model.analysis.get()) {
        // The engine's copy serves while it is of this analysis; otherwise the batch takes its own.
        if (model.stageAnalysis && model.stageAnalysisVersion == model.analysis.version())
            against.analysis = model.stageAnalysis;
        else
            against.analysis = std::make_shared<const SongAnalysis>(*model.analysis.get());
    }
    if (const std::shared_ptr<MediaSource>& media = model.media.get()) {
        against.picture = media->url();
        against.video = media->kind() == MediaSource::Kind::video;
        if (against.video) against.pictureTime = media->currentTime();
    }
    start(std::move(taken), std::move(against));
}

void TemplatePreviews::render(const std::vector<Template>& templates, const std::optional<std::string>& key,
                              const Against& against) {
    TESSARON_ASSERT_MAIN();
    if (m_running) return;
    std::vector<Template> taken = missing(templates, key);
    if (!taken.empty()) start(std::move(taken), against);
}

std::vector<Template> TemplatePreviews::missing(const std::vector<Template>& templates,
                                                const std::optional<std::string>& key) {
    // Two empty keys compare equal, so without a song the pictures stay; gaining or losing one
    // clears them, textures included.
    if (key != m_drawnFor) m_pictures.clear();
    m_drawnFor = key;
    std::vector<Template> taken;
    // A template whose drawing failed has no entry, so the next render() takes it again.
    for (const Template& t : templates)
        if (!m_pictures.count(t.id)) taken.push_back(t);
    return taken;
}

void TemplatePreviews::start(std::vector<Template> taken, Against against) {
    // A finished thread stays joinable, and assigning over it would end the program.
    if (m_worker.joinable()) m_worker.join();  // the last batch's thread, which has posted its end
    m_running = true;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<TemplatePreviews*> self = m_self;
    m_worker = std::thread([taken = std::move(taken), against = std::move(against), stop = m_stop, self,
                            makeDrawing = m_makeDrawing]() mutable {
        // The system keeps 15 characters of a thread's name: "tessaron.previe".
        pthread_setname_np(pthread_self(), std::string(kThreadName).substr(0, 15).c_str());
        std::unique_ptr<Drawing> drawing = makeDrawing();
        for (const Template& t : taken) {
            // With no drawing the loop ends at once, but the end is still posted below, so the
            // running flag falls.
            if (!drawing || stop->load(std::memory_order_relaxed)) break;
            std::optional<gl::Image> image = drawing->draw(t, against, *stop);
            if (!image) continue;
            auto picture = std::make_shared<const gl::Image>(std::move(*image));
            // The handle is locked on the main thread, where the destructor also runs, so the
            // object cannot go between the check and the call.
            MainQueue::shared().post([self, id = t.id, picture = std::move(picture)]() mutable {
                if (std::shared_ptr<TemplatePreviews*> alive = self.lock())
                    (*alive)->stored(id, std::move(picture));
            });
        }
        drawing.reset();  // its GL objects and context go on this thread
        MainQueue::shared().post([self] {
            if (std::shared_ptr<TemplatePreviews*> alive = self.lock()) (*alive)->m_running = false;
        });
    });
}

void TemplatePreviews::stored(const std::string& id, std::shared_ptr<const gl::Image> image) {
    TESSARON_ASSERT_MAIN();
    m_pictures[id] = Picture{std::move(image), nullptr};
}

unsigned TemplatePreviews::texture(const std::string& id) {
    TESSARON_ASSERT_MAIN();
    const auto found = m_pictures.find(id);
    if (found == m_pictures.end()) return 0;
    Picture& picture = found->second;
    if (!picture.texture) {
        // Nothing is recorded here, so a later ask with a context still makes the texture.
        if (!gl::hasCurrentContext()) return 0;
        picture.texture = std::make_unique<gl::Texture>(picture.image->width, picture.image->height,
                                                        gl::TextureFormat::rgba8);
        picture.texture->upload(picture.image->rgba.data());  // rows from the top: coordinate 0 is the top
    }
    return picture.texture->id();
}

const gl::Image* TemplatePreviews::image(const std::string& id) const {
    const auto found = m_pictures.find(id);
    return found == m_pictures.end() ? nullptr : found->second.image.get();
}

}  // namespace tessaron
