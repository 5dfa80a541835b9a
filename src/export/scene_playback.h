// The export's own playback of the stage's snapshot: nothing of the live application moves the stage
// during an export, so the exporter recalls the scenes of markers as the song passes them and glides into
// them, changes the stage's picture as the automatic change asks, starts and advances every video clip by
// exactly one frame's time, and assembles the look the renderer draws. Played once per frame of the
// export, drawn or not, on the export thread; the same scene played twice gives the same looks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "export/export_request.h"
#include "export/stage_exporter.h"
#include "stage/live_engine.h"
#include "stage/stage_renderer.h"

namespace tessaron {

class TextureFiles;

class ScenePlayback {
public:
    // What one frame draws.
    struct Played {
        StageRenderer::Look look;
        std::optional<double> fade;   // seconds to fade from the last drawn picture into this one
        std::optional<double> glide;  // while a glide runs, its length in seconds
    };

    // The state at the export's start (song seconds `start`): the scene's stack, no glide, and the
    // picture of the scene's `mediaURL` when that file exists and opens (a video starts its clip).
    // `solo` and `bypass` hold on every recalled stack. `files` must outlive the playback. Export thread.
    ScenePlayback(ExportScene scene, double start, std::optional<Uuid> solo, bool bypass,
                  TextureFiles& files);
    ~ScenePlayback();
    ScenePlayback(const ScenePlayback&) = delete;
    ScenePlayback& operator=(const ScenePlayback&) = delete;

    // Plays one frame at `songTime` (seconds) with the engine's frame of that moment and the frame's
    // time step `step` (1 / fps seconds): markers, glide, automatic picture change, the source's video,
    // the media layers, then the look. Textures are fetched only when the frame is `warm`; on other frames
    // only the clip times move. Never fails: files that do not open are left out. Export thread.
    Played play(double songTime, const LiveEngine::Frame& frame, double step, bool warm);

    // Drops the fade request, after a frame that no output took or that the renderer accepted.
    void clearFade() { m_fade.reset(); }

private:
    struct Glide {
        Stack from;
        Stack to;
        double start = 0;  // song seconds
    };

    void recall(const Marker& marker, double songTime);
    void followSource(const SourceSettings& source);
    void changePictureAutomatically(const Stack& drawn, double songTime, const LiveFrame& frame);
    void changePicture(double songTime, double fade);
    void playMediaLayers(const Stack& drawn, double songTime, double step, bool warm,
                         std::map<Uuid, const gl::Texture*>& textures);

    // Makes `picture` the stage's picture with its clip from the scene, starting a video at `fraction`.
    void showSource(std::unique_ptr<StageExporter::Picture> picture, double fraction);
    // Takes the stage's picture off, remembering where a video was.
    void takeOffSource();
    void updatePictureIndex();

    std::optional<double> tempo() const;
    VideoPace sourcePace() const;
    double glideFraction(const Glide& glide, double songTime) const;

    ExportScene m_scene;
    std::optional<Uuid> m_solo;
    bool m_bypass = false;
    TextureFiles& m_files;

    Stack m_current;
    std::optional<Glide> m_glide;
    double m_lastMarker = 0;  // song seconds: markers up to here have been passed
    std::optional<double> m_fade;
    std::unique_ptr<StageExporter::Picture> m_source;
    std::optional<std::int64_t> m_pictureIndex;
    std::map<std::string, double> m_positions;  // by standard path: where a video taken off stood
    std::set<std::string> m_missing;            // file paths that did not open; never tried again
    std::map<std::string, std::unique_ptr<StageExporter::Picture>> m_layerPictures;  // by file path
    std::optional<std::int64_t> m_lastStep;
    bool m_armed = true;
    double m_lastChange = -10;  // song seconds
    std::int64_t m_changes = 0;
    std::int64_t m_seed = 0;
    // Pictures taken off the stage, their files closed, kept so that no later picture takes the address
    // the renderer knows an earlier one by.
    std::vector<std::unique_ptr<StageExporter::Picture>> m_retired;
};

}  // namespace tessaron
