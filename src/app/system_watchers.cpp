/*
 * Follows the desktop's settings and the sound server's devices, and brings their changes to the
 * main queue. At the start the portal is opened with a change handler, then the three settings are
 * read once and put into the observables; later changes go through settingChanged and the same
 * conversions. Device events take their own path: each watch has its own server connection, whose
 * callback posts a refresh. On both paths a queued task first checks a weak pointer, so one that
 * runs after its owner has gone does nothing.
 */
#include "app/system_watchers.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include <pulse/context.h>
#include <pulse/subscribe.h>

#include "platform/core/main_queue.h"
#include "platform/dbus/portal_settings.h"
#include "platform/pulse/pulse_loop.h"

namespace tessaron {

namespace {

// These names serve both the first reads and the matching of later changes, so the two cannot
// drift apart.
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr const char* kInterface = "org.gnome.desktop.interface";
constexpr const char* kAnimations = "enable-animations";
constexpr const char* kWindowManager = "org.gnome.desktop.wm.preferences";
constexpr const char* kTitlebarDoubleClick = "action-double-click-titlebar";

// Light unless $GTK_THEME names a dark theme ("Adwaita:dark", "Arc-Dark").
bool lightFromThemeName() {
    const char* theme = std::getenv("GTK_THEME");
    if (!theme) return true;
    std::string name = theme;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The length test must come first: for "dark", size() - 5 would wrap round to a huge position
    // and compare would throw std::out_of_range. "Arc-Dark" arrives here as "arc-dark" and counts
    // as dark by its ending.
    const bool dark = name.find(":dark") != std::string::npos ||
                      (name.size() >= 5 && name.compare(name.size() - 5, 5, "-dark") == 0);
    return !dark;
}

// One connection to the sound server subscribed to its source and server events.
struct DeviceWatch {
    // The only lasting strong reference. A task locks `heard` while it runs, so the function
    // survives even if the refresh itself lets go of the watch.
    std::shared_ptr<std::function<void()>> refresh;  // the main queue's tasks hold it weakly
    std::weak_ptr<std::function<void()>> heard;      // what the loop thread's callback posts
    PulseLoop loop{"tessaron.devices"};              // stopped first when the watch goes

    // The callback holds a raw pointer to this watch, so it is removed under the loop's lock while
    // the loop thread may still be running. The lock ends with this body, before the loop member
    // is destroyed.
    ~DeviceWatch() {
        PulseLoop::Lock lock(loop);
        if (pa_context* context = loop.context())
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
    }

    // Loop thread: the list changed; the refresh runs on the main queue.
    static void onEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* userdata) {
        // Only the weak pointer is copied into the task, never `watch`, which may be gone by the
        // time the main queue gets to it. The kind of event is ignored: each one asks for a full
        // refresh.
        auto* watch = static_cast<DeviceWatch*>(userdata);
        MainQueue::shared().post([heard = watch->heard] {
            if (auto refresh = heard.lock()) (*refresh)();
        });
    }
};

}  // namespace

// The first refresh comes before any connection, so the caller has its list even when no server
// answers.
std::shared_ptr<void> SystemWatchers::watchAudioDevices(std::function<void()> refresh) {
    TESSARON_ASSERT_MAIN();
    refresh();
    auto watch = std::make_shared<DeviceWatch>();
    watch->refresh = std::make_shared<std::function<void()>>(std::move(refresh));
    watch->heard = watch->refresh;
    if (watch->loop.connect() != 0) return nullptr;
    // Declared after `watch`, so on an early return the lock is released before the watch's
    // destructor takes it again.
    PulseLoop::Lock lock(watch->loop);
    pa_context* context = watch->loop.context();
    if (!context) return nullptr;
    // Set before subscribing, so that no event can arrive without a callback to hear it.
    pa_context_set_subscribe_callback(context, &DeviceWatch::onEvent, watch.get());
    const auto mask =
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr);
    if (!op) return nullptr;
    // Gives up only this reference; the subscription request goes on without being waited for.
    pa_operation_unref(op);
    return watch;
}

std::unique_ptr<SystemWatchers> SystemWatchers::start() {
    TESSARON_ASSERT_MAIN();
    std::unique_ptr<SystemWatchers> watchers(new SystemWatchers());
    // A queued task may outlive the object, so this raw pointer is used only after the life token
    // is found unexpired. Opening the portal before reading means a change in between is queued
    // and applied after the first values.
    SystemWatchers* self = watchers.get();
    // Changes come on the portal's thread and are applied on the main queue, unless this object is gone.
    watchers->m_portal = PortalSettings::open(
        [self, life = std::weak_ptr<int>(watchers->m_life)](const std::string& nameSpace,
                                                            const std::string& key, const DbusValue& value) {
            MainQueue::shared().post([self, life, nameSpace, key, value] {
                if (!life.expired()) self->settingChanged(nameSpace, key, value);
            });
        });
    // Without a portal all three stay empty, and the conversions below supply the fallbacks.
    std::optional<DbusValue> scheme, animations, doubleClick;
    if (watchers->m_portal) {
        scheme = watchers->m_portal->read(kAppearance, kColorScheme);
        animations = watchers->m_portal->read(kInterface, kAnimations);
        doubleClick = watchers->m_portal->read(kWindowManager, kTitlebarDoubleClick);
    }
    watchers->isLight.set(lightFromScheme(scheme));
    watchers->reduceMotion.set(reduceMotionFromAnimations(animations));
    watchers->doubleClickTitlebar.set(actionFromValue(doubleClick));
    return watchers;
}

SystemWatchers::~SystemWatchers() {
    m_portal.reset();  // no more changes after this
    m_life.reset();
}

// A change counts only if namespace and key both match; other settings are passed over.
void SystemWatchers::settingChanged(const std::string& nameSpace, const std::string& key,
                                    const DbusValue& value) {
    if (nameSpace == kAppearance && key == kColorScheme) {
        isLight.set(lightFromScheme(value));
    } else if (nameSpace == kInterface && key == kAnimations) {
        reduceMotion.set(reduceMotionFromAnimations(value));
    } else if (nameSpace == kWindowManager && key == kTitlebarDoubleClick) {
        doubleClickTitlebar.set(actionFromValue(value));
    }
}

std::shared_ptr<void> SystemWatchers::watchAppearance(std::function<void(bool)> report) {
    TESSARON_ASSERT_MAIN();
    report(isLight.get());
    const auto token = isLight.observe([this, report] { report(isLight.get()); });
    // The handle points at nothing and compares equal to nullptr even while the watch is live; its
    // work is in the deleter, which runs when the last copy goes. If the watchers went first,
    // there is no list left to forget the token in.
    return std::shared_ptr<void>(nullptr, [this, token, life = std::weak_ptr<int>(m_life)](void*) {
        if (!life.expired()) isLight.forget(token);
    });
}

// A value that is no number is treated like a missing one, and the theme name decides.
bool SystemWatchers::lightFromScheme(const std::optional<DbusValue>& colorScheme) {
    if (!colorScheme || !colorScheme->number()) return lightFromThemeName();
    return PortalSettings::isLightScheme(*colorScheme);
}

// A value of another type, such as the text "false", gives a null pointer here and leaves motion
// on.
bool SystemWatchers::reduceMotionFromAnimations(const std::optional<DbusValue>& enableAnimations) {
    if (!enableAnimations) return false;
    const bool* on = std::get_if<bool>(&enableAnimations->value);
    return on && !*on;
}

std::optional<std::string> SystemWatchers::actionFromValue(const std::optional<DbusValue>& value) {
    if (!value) return std::nullopt;
    const std::string* text = value->text();
    if (!text) return std::nullopt;
    return *text;
}

}  // namespace tessaron
