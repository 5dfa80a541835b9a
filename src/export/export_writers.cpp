// The writers of an export's outputs and the probe of the export thread's GL context.
#include "export/export_writers.h"

#include <future>
#include <thread>

#include "export/stage_image_writer.h"
#include "export/stage_recorder.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {

std::shared_ptr<ExportSink> makeExportWriter(const ExportWriterOptions& options) {
    if (isMovie(options.kind)) {
        StageRecorder::Options o;
        o.folder = options.folder;
        o.stageWidth = options.stageWidth;
        o.stageHeight = options.stageHeight;
        o.format = options.format;
        o.quality = options.quality;
        o.fps = options.fps;
        o.realtime = false;
        o.kind = options.kind;
        o.sound = options.sound;
        o.title = options.title;
        o.artist = options.artist;
        return StageRecorder::make(o);
    }
    StageImageWriter::Options o;
    o.folder = options.folder;
    o.stageWidth = options.stageWidth;
    o.stageHeight = options.stageHeight;
    o.format = options.format;
    o.quality = options.quality;
    o.fps = options.fps;
    o.kind = options.kind;
    o.sound = options.sound && carriesSound(options.kind);
    o.title = options.title;
    o.keepFrom = options.stillOffset;
    return StageImageWriter::make(o);
}

std::optional<int> exportDeviceTextureLimit() {
    // A context made on the caller's thread would take the place of the window's current one, so the
    // question goes to a thread of its own. The answer holds for the run.
    static const std::optional<int> answer = [] {
        return std::async(std::launch::async,
                          []() -> std::optional<int> {
                              std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create();
                              if (!context) return std::nullopt;
                              GLint largest = 0;
                              glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
                              return largest > 0 ? std::optional<int>(largest) : std::nullopt;
                          })
            .get();
    }();
    return answer;
}

}  // namespace tessaron
