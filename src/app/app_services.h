// The engines and loaders of other subsystems that the central model uses while it starts, handed to it
// as one bundle. Each member has a first-launch default: the inert engine, or the result of a loader
// that finds nothing stored (empty, none, the fixed default). The application wires in the real ones;
// tests swap in their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_ports.h"
#include "audio/input_choice.h"
#include "audio/music_app.h"
#include "controllers/controller_watch.h"
#include "controllers/midi_input.h"
#include "export/export_writers.h"
#include "platform/core/haptics.h"
#include "platform/core/modal_alert.h"

namespace tessaron {

class AppModel;
class Defaults;
class SoundListener;
class WindowControl;

// A stage source for the file (MediaSource::make): none when it cannot be opened. It needs no GL
// context (the picture goes to the GPU when the stage first draws it). Blocks; any thread.
std::shared_ptr<MediaSource> openStageMedia(const std::filesystem::path& path);

// The model's own picture operations, as the defaults of the hooks below (sources/app_model_pictures.cpp).
std::optional<std::int64_t> modelPictureIndex(const AppModel& model);
void showModelPicture(AppModel& model, const std::filesystem::path& file);
// The picture chooser: an open panel for several images and videos whose choice goes to openFiles
// (app/app_model_listening_input.cpp).
void pickModelPictures(AppModel& model);
// AppModel::saveAsTemplate (app/app_model_templates.cpp).
void saveModelAsTemplate(AppModel& model);
// The model's own reading of the per-song export setups (export/app_model_export_settings.cpp).
std::map<std::string, ExportSongSetup> modelExportSongSetups(const AppModel& model);
// The model's own Live mode operations (controllers/app_model_live_mode.cpp), as the defaults of the
// hooks below.
void setModelLiveMode(AppModel& model, bool on);
void leaveModelLiveModeAtOnce(AppModel& model);
void darkenModelControllerLights(AppModel& model);
bool modelLiveModeClaims(const AppModel& model, const MIDIMessage& message);
// The model's own device operations (devices/app_model_devices.cpp): AppModel::loadMiniDevices and
// AppModel::storeMiniSettingsInDevice.
void loadModelMiniDevices(AppModel& model);
void storeModelMiniSettingsInDevice(AppModel& model);
// AppModel::openExport (export/app_model_export_card.cpp).
void openModelExport(AppModel& model);
// The header's library key, the footer's record menu and File › Library…: openExportsShelf, or
// closeExportsShelf when the shelf is open (export/app_model_export_library.cpp).
void toggleModelExportsShelf(AppModel& model);
// AppModel::startExportJob (export/app_model_export_run.cpp).
void startModelExportJob(AppModel& model);
// AppModel::toggleRecording, stopRecording and setRecordingTap (export/app_model_recording.cpp).
void toggleModelRecording(AppModel& model);
void stopModelRecording(AppModel& model);
void setModelRecordingTap(AppModel& model);

struct AppServices {
    // The engines the model makes once (inert ones by default).
    std::function<std::unique_ptr<SongPlayerPort>()> makePlayer = [] {
        return std::make_unique<SongPlayerPort>();
    };
    std::function<std::unique_ptr<LiveEnginePort>()> makeLiveEngine = [] {
        return std::make_unique<LiveEnginePort>();
    };
    // The watch of plugged-in controllers. Default: a watch with no MIDI client, which lists nothing.
    std::function<std::unique_ptr<ControllerWatch>()> makeControllerWatch = [] {
        return std::make_unique<ControllerWatch>(nullptr);
    };
    std::function<std::unique_ptr<TemplatePreviewsPort>()> makeTemplatePreviews = [] {
        return std::make_unique<TemplatePreviewsPort>();
    };

    // Opens a picture or video for the stage; none when it cannot be opened. Called on the main thread
    // and, for the next picture ahead, on a worker thread.
    std::function<std::shared_ptr<MediaSource>(const std::filesystem::path&)> openMedia = openStageMedia;
    // The haptic performer (the system's, a no-op on Linux); it must outlive the model.
    Haptics* haptics = &Haptics::system();
    // The modal alert that asks the user (the one the main window draws); it must outlive the model.
    ModalAlert* alert = &ModalAlert::app();
    // The desktop's Reduce Motion setting, read at each scene recall. Default: off.
    std::function<bool()> reduceMotion = [] { return false; };
    // Opens the picture chooser for the stage's source. Default: the model's own (pickModelPictures).
    std::function<void(AppModel&)> pickPictures = pickModelPictures;
    // Makes the MIDI input of learned links. Default: an input with no MIDI client, which never delivers.
    std::function<std::unique_ptr<MIDIInput>(AppModel&)> makeMidiInput = [](AppModel&) {
        return std::make_unique<MIDIInput>(nullptr);
    };

    // Whether Live mode claims a MIDI message for a controller's job, so that no learned link fires on
    // it; asked only while Live mode is on. Default: the model's own (AppModel::liveModeClaims).
    std::function<bool(const AppModel&, const MIDIMessage&)> liveModeClaims = modelLiveModeClaims;
    // Whether Shift is held on the keyboard now (a scene pad pressed with Shift saves over its scene).
    // Default: never; the application reads the window system's modifier state.
    std::function<bool()> shiftHeld = [] { return false; };

    // Loaders of other subsystems' stored state (nothing stored: empty).
    // The pad sets: the stored book (moving the older job store over on the first start).
    std::function<PadSetBook(Defaults&)> loadPadBook = PadSetBook::load;
    std::function<std::vector<ControlMapping>()> loadMappings = [] { return std::vector<ControlMapping>{}; };
    std::function<std::map<std::string, ExportSongSetup>(const AppModel&)> loadExportSongSetups =
        modelExportSongSetups;
    // The export library; `refused` gets its file when that is there but no plain file or too large.
    std::function<std::vector<ExportRecord>(std::filesystem::path* refused)> loadExportShelf =
        [](std::filesystem::path*) { return std::vector<ExportRecord>{}; };

    // Discover's count and What's New at launch. On a first run the running version is only marked as
    // seen and no notes are shown. By default nothing is shown.
    std::function<void(bool firstRun)> startDiscoveryCount = [](bool) {};
    std::function<std::optional<WhatsNew>(bool firstRun)> whatsNewOnLaunch = [](bool) {
        return std::optional<WhatsNew>();
    };

    // Loads the mini player devices into the model and applies the chosen one. Default: the model's own
    // (AppModel::loadMiniDevices).
    std::function<void(AppModel&)> loadMiniDevices = loadModelMiniDevices;
    // Starts the watch of the desktop's light or dark appearance; it reports the first value at once and
    // every change after it. The returned handle ends the watch when released. Default: no watch.
    std::function<std::shared_ptr<void>(std::function<void(bool isLight)>)> watchAppearance = [](auto) {
        return std::shared_ptr<void>();
    };
    // Fills the model's inputs and watches the device list. Default: no inputs.
    std::function<void(AppModel&)> watchAudioDevices = [](AppModel&) {};
    // Starts listening (deferred at start-up when it was on). Default: nothing.
    std::function<void(AppModel&)> startListening = [](AppModel&) {};
    // Copies the mini player's settings into the chosen device, unless a device is being applied.
    // Default: the model's own (AppModel::storeMiniSettingsInDevice).
    std::function<void(AppModel&)> storeMiniSettingsInDevice = storeModelMiniSettingsInDevice;
    // The window host: displays, the output window, the main window. None: no window (the window
    // operations then do nothing and the output display cannot open).
    WindowControl* windows = nullptr;
    // Operations of other slices that the mini player, Play / Pause and the picture keys call. Defaults:
    // the model's own picture operations; otherwise nothing (no app taking transport commands).
    // Ends Live mode at once, without its closing animation. Default: the model's own.
    std::function<void(AppModel&)> leaveLiveModeAtOnce = leaveModelLiveModeAtOnce;
    // The place in `pictures` of the picture on stage; none when no picture of the list is on stage.
    // Default: the model's own (AppModel::pictureIndex).
    std::function<std::optional<std::int64_t>(const AppModel&)> pictureIndex = modelPictureIndex;
    // Shows a picture of the list on stage (the undoable "Change Picture"). Default: the model's own
    // (AppModel::showPicture).
    std::function<void(AppModel&, const std::filesystem::path&)> showPicture = showModelPicture;
    // Turns listening on or off.
    std::function<void(AppModel&, bool)> setListenOn = [](AppModel&, bool) {};
    // The music app heard that takes transport commands while listening; none when there is none.
    std::function<std::optional<MusicApp>(const AppModel&)> remoteApp = [](const AppModel&) {
        return std::optional<MusicApp>();
    };
    // Listens to one app (by its name) or, with none, to the sound of all apps; restarts the capture
    // when listening already. Default: nothing.
    std::function<void(AppModel&, std::optional<std::string>)> listenToApp =
        [](AppModel&, std::optional<std::string>) {};
    // Listens to the input once the microphone permission is granted. Default: nothing.
    std::function<void(AppModel&, const InputChoice&)> listenToInput = [](AppModel&, const InputChoice&) {};
    // The permission asked before an input is chosen; it must outlive the model.
    MicrophonePermission* microphone = &MicrophonePermission::system();
    // Makes the listening manager of an input, or of this computer's sound with none. Empty: the one on
    // the sound server, following the players over MPRIS.
    std::function<std::unique_ptr<SoundListener>(const std::optional<InputChoice>&)> makeSoundListener;
    // The sound server's audio inputs; called off the main thread. Empty: InputTap::inputDevices.
    std::function<std::vector<InputChoice>()> inputDevices;
    // Points the live recording's sound at what is heard, after every start, stop or change of the
    // listener. Default: the model's own (AppModel::setRecordingTap).
    std::function<void(AppModel&)> setRecordingTap = setModelRecordingTap;
    // The short text for what listening hears: the input's name, the apps playing, or this computer.
    std::function<std::string(const AppModel&)> heardDescription = [](const AppModel&) {
        return std::string("this computer");
    };
    // Starts a live recording of the stage, or stops the one running; stops the one running. Default:
    // the model's own (AppModel::toggleRecording, AppModel::stopRecording).
    std::function<void(AppModel&)> toggleRecording = toggleModelRecording;
    std::function<void(AppModel&)> stopRecording = stopModelRecording;
    // Operations of later slices that the menus call. Default: nothing.
    // Asks for a name and saves the present look as one of the user's templates (the model's own).
    std::function<void(AppModel&)> saveAsTemplate = saveModelAsTemplate;
    // Opens the export card for the current song. Default: the model's own (AppModel::openExport).
    std::function<void(AppModel&)> openExport = openModelExport;
    std::function<void(AppModel&)> toggleExportsShelf = toggleModelExportsShelf;
    // Turns Live mode on (also cancelling its closing) or starts leaving it. Default: the model's own.
    std::function<void(AppModel&, bool)> setLiveMode = setModelLiveMode;
    // Starts the first waiting export unless an export or a recording runs. Default: the model's own
    // (AppModel::startExportJob).
    std::function<void(AppModel&)> startExportJob = startModelExportJob;
    // The largest texture side of the export thread's offscreen GL context; none when no such context
    // can be made. Default: asked of EGL once (exportDeviceTextureLimit).
    std::function<std::optional<int>()> exportDevice = exportDeviceTextureLimit;
    // Makes the writer of one output of an export; none when it cannot be made. Default: the movie or
    // image writer (makeExportWriter).
    std::function<std::shared_ptr<ExportSink>(const ExportWriterOptions&)> makeExportSink = makeExportWriter;
    // Prepares the controllers' drawing kit at once, for the settings' controllers pane.
    std::function<void(AppModel&)> prewarmControllerKit = [](AppModel&) {};
    // Turns the lights of the MIDI controllers off, at the end of the run. Default: the model's own.
    std::function<void(AppModel&)> darkenControllerLights = darkenModelControllerLights;
    // Loads the playlist song at an index into the song player and starts its analysis. Default: nothing.
    std::function<void(AppModel&, std::int64_t index, bool play)> openSong = [](AppModel&, std::int64_t,
                                                                                bool) {};
    // The working folder for temporary items; empty when it cannot be had (then nothing is cleaned).
    std::function<std::filesystem::path()> workFolder;
    // The user's videos folder.
    std::function<std::filesystem::path()> moviesFolder;
};

}  // namespace tessaron
