// What the central model holds of the subsystems that are built after it: the engines as small
// interfaces (ports) with an inert first-launch implementation, and the records of later subsystems as
// the least the model needs to hold them (a name, equality where the model compares them). Each is
// replaced by its subsystem's own type when that subsystem lands; the model's fields keep their names.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/app_choices.h"
#include "controllers/control_mapping.h"
#include "controllers/midi_control_key.h"
#include "controllers/pad_set.h"
#include "devices/mini_device.h"
#include "export/export_batch.h"
#include "export/export_job.h"
#include "export/export_record.h"
#include "export/export_request.h"
#include "kit/values/dot_icon.h"
#include "model/template.h"
#include "platform/core/uuid.h"

namespace tessaron {

// ---------------------------------------------------------------------------------------------------
// Engines and references (ports)

// The song player. The model makes it once and never replaces it.
class SongPlayerPort {
public:
    virtual ~SongPlayerPort() = default;
    // True while a song plays. Main thread.
    virtual bool isPlaying() const { return false; }
    // Seconds of the loaded song; 0 when none is loaded. Main thread.
    virtual double duration() const { return 0; }
    // Called on the main thread when the song plays to its end. The model sets it at start-up.
    std::function<void()> onFinished;
};

// The live engine: the per-frame drive of the stage. Made once by the model.
class LiveEnginePort {
public:
    virtual ~LiveEnginePort() = default;
};

class AppModel;

// The cache of template preview pictures, kept by template id for the run. Made once by the model.
class TemplatePreviewsPort {
public:
    virtual ~TemplatePreviewsPort() = default;
    // Starts drawing the preview pictures missing for `templates` against the model's song and picture.
    // Main thread.
    virtual void render(const std::vector<Template>& /*templates*/, const AppModel& /*model*/) {}
    // The template's picture as a texture of the GL context current now (the window's), made from its
    // pixels at the first ask; 0 while it has none, or without a current context. Main thread.
    virtual unsigned texture(const std::string& /*id*/) { return 0; }
    // True while a batch is being drawn. Main thread.
    virtual bool running() const { return false; }
    // The song the pictures were drawn for (title, "#", duration); none without a song. Main thread.
    virtual std::optional<std::string> drawnFor() const { return std::nullopt; }
};

// A picture or looping video opened for the stage (stage/media_source.h).
class MediaSource;

// The listening manager while listening runs.
class ListenerPort {
public:
    virtual ~ListenerPort() = default;
    // Passes the listening sensitivity (0…1) on to the analyser. Main thread.
    virtual void setSensitivity(double sensitivity) = 0;
    // The key of the sound device in use, under which its sync offset is kept; none before it is known.
    virtual std::optional<std::string> timingKey() const = 0;
    // Passes the sync offset (seconds, −0.25…0.25) on to the analyser. Main thread.
    virtual void setSync(double seconds) = 0;
};

// The desktop's permission to capture audio inputs. Plain Linux asks nothing and grants it; a portal or
// a sandbox may refuse. Tests put a fake in its place.
class MicrophonePermission {
public:
    enum class Status { notDetermined, granted, denied, restricted };

    // The message when it is refused, pointing to where desktops keep it.
    static constexpr const char* refusedText =
        "Tessaron can't hear your inputs. Allow microphone access in your desktop's privacy settings.";

    virtual ~MicrophonePermission() = default;
    // The state now, without asking. Main thread.
    virtual Status status() const = 0;
    // Asks for the permission; `answer` gets whether it was granted, on the main queue, later. Main thread.
    virtual void request(std::function<void(bool granted)> answer) = 0;

    // The system's: granted, as plain Linux asks nothing; a request takes InputTap's answer, which a
    // portal or a sandbox could make a refusal. It is the same in every run, so a stored input is heard
    // again after a restart.
    static MicrophonePermission& system();
};

// The answer to a quit request: quit now, stay, or wait for the answer the quit check gives later
// (an alert is asking the user; the answer ends the run through TessaronApp::replyToTerminate).
enum class TerminateReply { now, cancel, later };

// ---------------------------------------------------------------------------------------------------
// Records of later subsystems

// A key going down or up, as Live mode's pad keys and the listener that chooses a pad's computer key
// take it. The pad sets (PadSetBook, PadSetShown) are the controllers' own (controllers/pad_set.h), the
// mini player's devices (MiniDevice) the devices' own (devices/mini_device.h).
struct KeyEvent {
    std::uint16_t code = 0;  // the key's scancode
    std::string text;        // the key's character without modifiers, in lower case; empty when none
    bool down = true;        // false for the key's release
    bool repeat = false;     // a key-down repeated while the key is held
    bool command = false;    // Ctrl, Alt or Super held as the key came (not as they are now)
};

class Defaults;

// The release notes of one version: Tessaron's own (the built-in table, app/whats_new.cpp) or those an
// update carries (Updater::notesFrom).
struct WhatsNew {
    struct Item {
        std::string title;  // unique across the built-in table: the item's identity
        std::string detail;
        std::vector<std::string> keys;  // labels of the key caps shown beside it
        DotIcon icon = {};              // three frames that build its picture up from the bottom
    };
    struct Group {
        std::string title;
        std::vector<Item> items;
    };
    std::string version;
    std::vector<Group> groups = {};  // in display order
    bool pending = false;            // notes of an update downloaded and not yet installed

    // The built-in notes, newest version first, made once on first use and shared. Any thread.
    static const std::vector<WhatsNew>& builtIn();
    // The built-in notes of `version`, matched exactly ("1.0" is not "1.0.0"); none when it has none.
    // The running version's when no version is given. Any thread.
    static std::optional<WhatsNew> current(std::string_view version);
    static std::optional<WhatsNew> current();
    // The notes that open by themselves at this launch of `version`: once per version with notes, never
    // on a first run (`markSeenOnly`), which only marks the version seen. Main thread.
    static std::optional<WhatsNew> onLaunch(bool markSeenOnly, Defaults& defaults, std::string_view version);
};

// The frame of the live engine as last drawn.
struct LiveEngineFrame {
    double time = 0;
};

}  // namespace tessaron
