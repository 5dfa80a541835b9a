/*
 * Checks how desktop settings reach the watchers and, through them, the app model. A test puts a
 * FakePortal on a private session bus and then starts the watchers, in that order, since the first
 * values are read at the start; later ones come as signals and are waited for. Without a portal
 * the theme name in the environment decides between light and dark. The conversions of single
 * values are checked without a bus, and the watch on audio devices runs against the machine's own
 * sound server, or is skipped when there is none.
 */
#include "app/system_watchers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include <sdbus-c++/sdbus-c++.h>

#include "app/app_model.h"
#include "app/app_model_fixture.h"
#include "platform/dbus/dbus_value.h"
#include "platform/dbus/mpris_peers.h"

namespace tessaron {
namespace {

// The desktop portal's Settings inside the test process, on the private bus, with values the test sets.
// Read answers each value in a variant.
class FakePortal {
public:
    using Key = std::pair<std::string, std::string>;

    explicit FakePortal(std::map<Key, sdbus::Variant> values) : m_values(std::move(values)) {
        m_connection = sdbus::createSessionBusConnection();
        m_object = sdbus::createObject(*m_connection, "/org/freedesktop/portal/desktop");
        m_object->registerMethod("Read")
            .onInterface("org.freedesktop.portal.Settings")
            .implementedAs([this](const std::string& nameSpace, const std::string& key) {
                // Read is answered on the connection's loop thread while the test changes values
                // on its own, so both take the lock.
                std::lock_guard guard(m_lock);
                auto found = m_values.find({nameSpace, key});
                if (found == m_values.end()) {
                    // sdbus turns this exception into an error reply, so a missing setting reaches
                    // the caller as a failed call and not as an empty value.
                    throw sdbus::Error("org.freedesktop.portal.Error.NotFound", "no such setting");
                }
                return sdbus::Variant(found->second);
            });
        m_object->registerSignal("SettingChanged")
            .onInterface("org.freedesktop.portal.Settings")
            .withParameters<std::string, std::string, sdbus::Variant>();
        m_object->finishRegistration();
        m_connection->enterEventLoopAsync();
        // The name is taken last: whoever finds the portal by it meets a finished object and a
        // running loop.
        m_connection->requestName("org.freedesktop.portal.Desktop");
    }
    // The map and the lock are declared after the object and the connection, so they would be
    // destroyed first. Taking the object down and ending the loop here keeps a late Read from
    // touching them.
    ~FakePortal() {
        m_object.reset();
        m_connection->leaveEventLoop();
    }

    // The value is stored before the signal goes out, so a Read made in answer to the signal finds
    // the new one. The lock is given back before the signal is sent.
    void change(const std::string& nameSpace, const std::string& key, sdbus::Variant value) {
        {
            std::lock_guard guard(m_lock);
            m_values[{nameSpace, key}] = value;
        }
        m_object->emitSignal("SettingChanged")
            .onInterface("org.freedesktop.portal.Settings")
            .withArguments(nameSpace, key, value);
    }
    void scheme(std::uint32_t value) {
        // The C++ type sets the type on the bus: std::uint32_t travels as an unsigned number,
        // where a plain int would travel as a signed one.
        change("org.freedesktop.appearance", "color-scheme", sdbus::Variant(value));
    }
    void animations(bool on) {
        change("org.gnome.desktop.interface", "enable-animations", sdbus::Variant(on));
    }

private:
    std::unique_ptr<sdbus::IConnection> m_connection;
    std::unique_ptr<sdbus::IObject> m_object;
    std::mutex m_lock;
    std::map<Key, sdbus::Variant> m_values;
};

// With no value for animations the key is left out altogether, so Read answers it with the
// NotFound error, as on a desktop that lacks the setting.
std::map<FakePortal::Key, sdbus::Variant> desktop(std::uint32_t scheme, std::optional<bool> animations) {
    std::map<FakePortal::Key, sdbus::Variant> values;
    values[{"org.freedesktop.appearance", "color-scheme"}] = sdbus::Variant(scheme);
    if (animations)
        values[{"org.gnome.desktop.interface", "enable-animations"}] = sdbus::Variant(*animations);
    return values;
}

class SystemWatchersTest : public AppModelTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no watchers are started when
    // there is no private bus.
    void SetUp() override { ASSERT_TRUE(testkit::usePrivateSessionBus()); }
};

TEST_F(SystemWatchersTest, FirstValuesComeFromThePortal) {
    {
        // The portal is declared before the watchers and so outlives them. Each block ends its
        // portal before the next one asks for the same bus name.
        FakePortal portal(desktop(1, false));
        auto watchers = SystemWatchers::start();
        EXPECT_FALSE(watchers->isLight.get()) << "1 asks for dark";
        EXPECT_TRUE(watchers->reduceMotion.get()) << "animations off";
    }
    {
        FakePortal portal(desktop(0, std::nullopt));
        auto watchers = SystemWatchers::start();
        EXPECT_TRUE(watchers->isLight.get()) << "no preference counts as light";
        EXPECT_FALSE(watchers->reduceMotion.get()) << "a desktop without the setting keeps motion on";
    }
}

TEST_F(SystemWatchersTest, AppearanceFlipsTheModelOncePerRealChange) {
    FakePortal portal(desktop(2, true));
    auto watchers = SystemWatchers::start();
    AppServices s = services();
    s.watchAppearance = [&](std::function<void(bool)> report) { return watchers->watchAppearance(report); };
    AppModel& app = start(std::move(s));
    ASSERT_TRUE(app.systemIsLight.get());
    // The version counts changes, which the value alone would hide: light to dark and back to
    // light ends where it began.
    const auto before = app.systemIsLight.version();

    portal.scheme(1);  // dark
    ASSERT_TRUE(testkit::waitFor([&] { return !app.systemIsLight.get(); }));
    portal.scheme(1);          // still dark
    portal.scheme(0);          // light
    portal.scheme(2);          // still light
    portal.animations(false);  // a marker: everything before it has arrived once it shows
    // Signals of one sender arrive in the order they were sent. Waiting for light itself could end
    // after scheme 0 and miss a wrong change caused by the last scheme 2.
    ASSERT_TRUE(testkit::waitFor([&] { return watchers->reduceMotion.get(); }));
    EXPECT_TRUE(app.systemIsLight.get());
    // From scheme 2, light: 1 is a change, the second 1 is none, 0 is a change, 2 is none. That
    // makes two.
    EXPECT_EQ(app.systemIsLight.version() - before, 2u);

    portal.animations(true);
    ASSERT_TRUE(testkit::waitFor([&] { return !watchers->reduceMotion.get(); }));
}

TEST_F(SystemWatchersTest, TitleBarDoubleClickFollowsTheDesktop) {
    {
        auto values = desktop(0, std::nullopt);
        values[{"org.gnome.desktop.wm.preferences", "action-double-click-titlebar"}] =
            sdbus::Variant(std::string("minimize"));
        FakePortal portal(values);
        auto watchers = SystemWatchers::start();
        EXPECT_EQ(watchers->doubleClickTitlebar.get(), "minimize");
        portal.change("org.gnome.desktop.wm.preferences", "action-double-click-titlebar",
                      sdbus::Variant(std::string("none")));
        EXPECT_TRUE(testkit::waitFor([&] { return watchers->doubleClickTitlebar.get() == "none"; }));
    }
    {
        FakePortal portal(desktop(0, std::nullopt));
        EXPECT_EQ(SystemWatchers::start()->doubleClickTitlebar.get(), std::nullopt) << "a desktop without it";
    }
}

TEST_F(SystemWatchersTest, WithoutAPortalTheThemeNameDecides) {
    // No portal on this bus.
    const char* saved = std::getenv("GTK_THEME");
    // The text is copied because setenv may make the pointer from getenv invalid; after the loop,
    // saved only tells whether the variable was set.
    const std::string keep = saved ? saved : "";
    for (const auto& [theme, light] : {std::pair<const char*, bool>{nullptr, true},
                                       {"Adwaita", true},
                                       {"Adwaita:dark", false},
                                       {"Arc-Dark", false}}) {
        if (theme)
            setenv("GTK_THEME", theme, 1);
        else
            unsetenv("GTK_THEME");
        // New watchers are made in each round, after the variable is set, so that their first
        // value comes from this theme name.
        auto watchers = SystemWatchers::start();
        EXPECT_EQ(watchers->isLight.get(), light) << (theme ? theme : "(none)");
        EXPECT_FALSE(watchers->reduceMotion.get());
    }
    // Later tests in this process see the same environment, so a variable that was not set is
    // removed again and not left empty.
    if (saved)
        setenv("GTK_THEME", keep.c_str(), 1);
    else
        unsetenv("GTK_THEME");
}

TEST(SystemWatchersValues, SchemeAndAnimationValues) {
    // A value that is not a number falls back to the theme name, so the variable has to be gone
    // for the "dark" text below to come out as light.
    unsetenv("GTK_THEME");
    EXPECT_FALSE(SystemWatchers::lightFromScheme(DbusValue{std::uint64_t{1}}));
    EXPECT_TRUE(SystemWatchers::lightFromScheme(DbusValue{std::uint64_t{2}}));
    EXPECT_TRUE(SystemWatchers::lightFromScheme(DbusValue{std::uint64_t{0}}));
    EXPECT_TRUE(SystemWatchers::lightFromScheme(DbusValue{std::uint64_t{7}}))
        << "outside the set: no preference";
    EXPECT_TRUE(SystemWatchers::lightFromScheme(DbusValue{std::string("dark")})) << "not a number: fallback";
    EXPECT_FALSE(SystemWatchers::reduceMotionFromAnimations(DbusValue{true}));
    EXPECT_TRUE(SystemWatchers::reduceMotionFromAnimations(DbusValue{false}));
    // The number 0 is not taken for false: only a real flag that is false reduces motion.
    EXPECT_FALSE(SystemWatchers::reduceMotionFromAnimations(DbusValue{std::uint64_t{0}})) << "not a flag";
    EXPECT_FALSE(SystemWatchers::reduceMotionFromAnimations(std::nullopt));
    EXPECT_EQ(SystemWatchers::actionFromValue(DbusValue{std::string("lower")}), "lower");
    EXPECT_EQ(SystemWatchers::actionFromValue(DbusValue{true}), std::nullopt) << "not a text";
}

}  // namespace
}  // namespace tessaron

namespace tessaron {
namespace {

// Runs a shell command and answers its first line of output.
std::string firstLine(const std::string& command) {
    // Stays empty when the command cannot be started or prints nothing, which is how the caller
    // notices a failed load. The buffer limits the line to 255 characters.
    std::string line;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, out)) line = buffer;
        // pclose waits for the command to end, so a module is loaded or unloaded by the time this
        // function returns.
        pclose(out);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

TEST(AudioDeviceWatch, RefreshesAtOnceAndAfterEachChangeOfTheSources) {
    int refreshes = 0;
    // The returned pointer is the watch itself and dropping it ends the watching. The callback has
    // already run once by then, even when the pointer is null for want of a sound server.
    std::shared_ptr<void> watch = SystemWatchers::watchAudioDevices([&] { ++refreshes; });
    EXPECT_EQ(refreshes, 1);
    if (!watch) GTEST_SKIP() << "no sound server";
    // The process number keeps the sinks of test runs going on at the same time apart.
    const std::string sink = "tessaron_watch_" + std::to_string(getpid());
    const std::string module =
        firstLine("pactl load-module module-null-sink sink_name=" + sink + " 2>/dev/null");
    ASSERT_FALSE(module.empty());
    EXPECT_TRUE(testkit::waitFor([&] { return refreshes > 1; })) << "a new sink brings its monitor source";
    // The watch ends before the module is unloaded, since the unloading changes the sources once
    // more. The drain then runs whatever is still queued, so a late refresh would be counted.
    watch.reset();
    const int before = refreshes;
    firstLine("pactl unload-module " + module);
    MainQueue::shared().drain();
    EXPECT_EQ(refreshes, before) << "nothing after the watch ends";
}

}  // namespace
}  // namespace tessaron
