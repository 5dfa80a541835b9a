// The kit's environment for one frame of views: the theme in use (with scopes that hand a subtree
// another theme, such as the one for dark surfaces), Reduce Motion, the frame's time on the host clock,
// the haptic performer, the music of the moment, and the small state each view keeps between frames under its
// ImGui id. A view comes on screen on the first frame it is drawn and goes away at the end of the first frame
// it is not: its state is dropped then and its waiting tasks are cancelled. Main thread only.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "kit/painter.h"
#include "kit/theme.h"
#include "platform/core/main_queue.h"
#include "stage/live_engine.h"

namespace tessaron {

class Haptics;
namespace gl {
class Texture;
}

class KitContext {
public:
    KitContext();
    // Cancels every task its views still wait for.
    ~KitContext();
    KitContext(const KitContext&) = delete;
    KitContext& operator=(const KitContext&) = delete;

    // The context views draw into: the last one made that is still alive. Asserts one exists.
    static KitContext& current();

    // Starts a frame of views with the theme in use and the system's Reduce Motion; reads the host clock.
    void beginFrame(const Theme& theme, bool reduceMotion);
    // Ends it: draws the open dropdown, outside any ImGui window, then views not drawn since beginFrame
    // go away.
    void endFrame();

    // The theme for the view being drawn: the innermost scope's, else the frame's (dusk before any).
    const Theme& theme() const { return m_themes.back(); }
    void pushTheme(const Theme& theme) { m_themes.push_back(theme); }
    void popTheme();

    bool reduceMotion() const { return m_reduceMotion; }
    // Host seconds at the start of the frame, and since the previous frame (0 on the first).
    double now() const { return m_now; }
    double deltaTime() const { return m_delta; }

    Haptics& haptics() const { return *m_haptics; }
    // Tests hand in a recording performer; it must outlive its use here.
    void setHaptics(Haptics& haptics) { m_haptics = &haptics; }

    // The state of view `id`, made with T's default on its first frame on screen (then `appeared`, when
    // given, is set true) and kept while it is drawn each frame. A view asking again for another type
    // under the same id starts afresh.
    template <class T>
    T& state(ImGuiID id, bool* appeared = nullptr);
    // Whether view `id` was drawn in this frame or the last.
    bool onScreen(ImGuiID id) const { return m_views.count(id) != 0; }

    // Runs `task` on the main queue `seconds` from now while view `id` stays on screen; its going away
    // cancels it, and a task that outlives its view's state never runs. `id` must have state this frame.
    MainQueue::Token after(ImGuiID id, double seconds, std::function<void()> task);

    // The music of a moment: the live engine's frame for a date in referenceSeconds(). The app hands in
    // AppModel::frame; tests and the gallery a fake. Without one, views hear an empty frame.
    using MusicFrame = std::function<LiveEngine::Frame(double date)>;
    void setMusicFrame(MusicFrame hook) { m_musicFrame = std::move(hook); }
    // The music frame for this frame's date (referenceSeconds() when the frame began).
    LiveEngine::Frame musicFrame() const;

    // A texture the views share (a grain tile, a glass pane), made by `make` in the GL context current
    // the first time `key` is asked for and kept while the kit lives; whoever ends the kit keeps that
    // context current then. Gives 0 (and makes nothing) when no GL context is current. dropTexture()
    // deletes one.
    unsigned texture(const std::string& key, const std::function<std::unique_ptr<gl::Texture>()>& make);
    void dropTexture(const std::string& key);
    // Has the frames from the next on draw grain once where nothing shows (Grain::drawUnseen), in the GL
    // context current as they end (the window's), until one does: the first sheet to show grain then
    // finds the driver's drawing for it made. Once a kit: asked again, it does nothing.
    void prewarmGrain() { m_grainToWarm = m_grainToWarm || !m_grainWarmed; }

    // The control with keyboard focus (0 for none): a press takes it, and it stays until another takes it.
    ImGuiID focused() const { return m_focused; }
    void focus(ImGuiID id) { m_focused = id; }

    // Where views drawing into their window also record their marks (tests); null records nothing.
    std::vector<Painter::Mark>* recording() const { return m_recording; }
    void setRecording(std::vector<Painter::Mark>* marks) { m_recording = marks; }

    // Frames begun so far.
    std::uint64_t frame() const { return m_frame; }

private:
    struct StateBase {
        virtual ~StateBase() = default;
    };
    template <class T>
    struct Holder final : StateBase {
        T value{};
    };
    struct View {
        std::unique_ptr<StateBase> state;
        std::uint64_t lastFrame = 0;
        std::uint64_t serial = 0;  // which life of this id the state belongs to
        std::vector<MainQueue::Token> tasks;
    };

    View& touch(ImGuiID id, bool* appeared);
    void cancelTasks(View& view);

    // A deque: pushing a scope never moves the themes below it, so a view may hold the theme it drew
    // with while something inside it pushes another.
    std::deque<Theme> m_themes;
    bool m_reduceMotion = false;
    double m_now = 0;
    double m_delta = 0;
    bool m_started = false;
    std::uint64_t m_frame = 0;
    ImGuiID m_focused = 0;
    std::vector<Painter::Mark>* m_recording = nullptr;
    std::uint64_t m_nextSerial = 1;
    Haptics* m_haptics;
    MusicFrame m_musicFrame;
    std::unordered_map<std::string, std::unique_ptr<gl::Texture>> m_textures;
    bool m_grainToWarm = false;  // prewarmGrain() asked, not drawn yet
    bool m_grainWarmed = false;
    double m_date = 0;  // referenceSeconds() at beginFrame
    std::unordered_map<ImGuiID, View> m_views;
    KitContext* m_previous = nullptr;  // the context current before this one
};

// Hands the views inside its lifetime another theme.
class ThemeScope {
public:
    explicit ThemeScope(const Theme& theme) { KitContext::current().pushTheme(theme); }
    ~ThemeScope() { KitContext::current().popTheme(); }
    ThemeScope(const ThemeScope&) = delete;
    ThemeScope& operator=(const ThemeScope&) = delete;
};

// Content on a dark surface: the theme in use, seen on dark (Theme::onDark).
class OnDarkScope : public ThemeScope {
public:
    OnDarkScope() : ThemeScope(KitContext::current().theme().onDark()) {}
};

template <class T>
T& KitContext::state(ImGuiID id, bool* appeared) {
    View& view = touch(id, appeared);
    auto* holder = dynamic_cast<Holder<T>*>(view.state.get());
    if (!holder) {
        if (view.state) {  // another type under this id: a new life, whose old tasks must not run
            cancelTasks(view);
            view.serial = m_nextSerial++;
        }
        auto fresh = std::make_unique<Holder<T>>();
        holder = fresh.get();
        view.state = std::move(fresh);
    }
    return holder->value;
}

}  // namespace tessaron
