// The templates browser's preview pictures: each template's look drawn off screen for three seconds
// against the loaded song, its last frame kept as a 480 × 300 picture by template id for the run of the
// application. Nothing is written to disk.
//
// A batch draws the templates still without a picture on one worker thread ("tessaron.previews") with a
// GL context of its own; only pixels come back, through the main queue, one picture per template in
// order, and the main thread makes a picture's texture once, in its own context, when a tile first asks.
// The worker never reads the application model: render() takes copies of the templates, the song's
// analysis and the stage picture's file before the batch starts.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_ports.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

struct SongAnalysis;

namespace gl {
class Texture;
}

class TemplatePreviews final : public TemplatePreviewsPort {
public:
    static constexpr int kWidth = 480;  // pixels of a picture
    static constexpr int kHeight = 300;
    static constexpr const char* kThreadName = "tessaron.previews";  // the worker's

    // What a batch draws against, taken on the main thread as the batch starts.
    struct Against {
        std::shared_ptr<const SongAnalysis> analysis;  // the loaded song's; none without a song
        std::optional<std::filesystem::path> picture;  // the stage's picture or video file, when loaded
        bool video = false;                            // `picture` is a video
        double pictureTime = 0;                        // seconds into the video at the start
    };

    // Draws the pictures of one batch. Made on the worker as the batch starts and let go there as it
    // ends, so whatever GL it holds lives and dies in the worker's context.
    class Drawing {
    public:
        virtual ~Drawing() = default;
        // One template's picture (kWidth × kHeight RGBA, top row first, opaque); none when it fails.
        // `stop` turns true when the batch is cancelled: the drawing gives up between frames. Worker.
        virtual std::optional<gl::Image> draw(const Template& look, const Against& against,
                                              const std::atomic<bool>& stop) = 0;
    };
    // Makes the drawing of a batch on the worker; null when it cannot be had (no GL context), and then
    // the batch makes no pictures.
    using MakeDrawing = std::function<std::unique_ptr<Drawing>()>;

    // The GL drawing (template_preview_drawing.cpp) unless another is given.
    explicit TemplatePreviews(MakeDrawing makeDrawing = {});
    // Cancels the batch between two frames and waits for the worker; results still on their way are
    // dropped. Main thread, with the context of the textures current.
    ~TemplatePreviews() override;
    TemplatePreviews(const TemplatePreviews&) = delete;
    TemplatePreviews& operator=(const TemplatePreviews&) = delete;

    // Nothing while a batch runs. Otherwise works out the song key, drops every picture when it changed,
    // and starts one batch for the templates without a picture, in their order. Main thread.
    void render(const std::vector<Template>& templates, const AppModel& model) override;
    // As render(), with the song key and the values of the batch given.
    void render(const std::vector<Template>& templates, const std::optional<std::string>& key,
                const Against& against);

    unsigned texture(const std::string& id) override;
    bool running() const override { return m_running; }
    std::optional<std::string> drawnFor() const override { return m_drawnFor; }

    // The template's picture: kWidth × kHeight RGBA, top row first, opaque; null while it has none.
    // Main thread.
    const gl::Image* image(const std::string& id) const;

    // The song key: the playing title (or ""), "#" and the analysis's duration; none without an
    // analysis. Main thread.
    static std::optional<std::string> songKey(const AppModel& model);

private:
    struct Picture {
        std::shared_ptr<const gl::Image> image;
        std::unique_ptr<gl::Texture> texture;  // made at the first ask
    };
    // Drops the pictures when the song key changed and sets it; answers the templates without a picture.
    std::vector<Template> missing(const std::vector<Template>& templates,
                                  const std::optional<std::string>& key);
    // Starts the batch of `taken` on a new worker.
    void start(std::vector<Template> taken, Against against);
    void stored(const std::string& id, std::shared_ptr<const gl::Image> image);

    MakeDrawing m_makeDrawing;
    std::map<std::string, Picture> m_pictures;  // by template id
    bool m_running = false;
    std::optional<std::string> m_drawnFor;
    std::shared_ptr<std::atomic<bool>> m_stop;  // the running batch's cancel, shared with its worker
    std::thread m_worker;
    // What the batch's results reach this object through; gone with the object, so late results drop.
    std::shared_ptr<TemplatePreviews*> m_self;
};

}  // namespace tessaron
