/*
 * These tests drive a SessionBus client against FakePlayer peers on a private bus, each peer
 * having its own connection and event loop. The first sets typed metadata on a peer and reads it
 * back as DbusValue, the second provokes errors and compares their names, and the third collects
 * owner and property changes through callbacks. Since events arrive asynchronously, that last test
 * waits with waitFor, which also drains the main queue, before it compares what was recorded.
 */
#include <unistd.h>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "platform/dbus/mpris_peers.h"
#include "platform/dbus/session_bus.h"

namespace tessaron {
namespace {

using testkit::FakePlayer;
using testkit::waitFor;

class SessionBusTest : public ::testing::Test {
protected:
    // The private bus must be set up before the client opens, as it changes the address in the
    // environment. The daemon starts once per process, while the client is opened anew for each
    // test. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(testkit::usePrivateSessionBus());
        m_bus = SessionBus::open();
        ASSERT_TRUE(m_bus);
    }
    std::shared_ptr<SessionBus> m_bus;
};

// The keys are the D-Bus type codes of their values. Several values exceed the next smaller type:
// 4000000000 does not fit a signed 32-bit integer, and 18000000000000000000 does not fit a signed
// 64-bit one, so a narrowing or sign mistake would show.
TEST_F(SessionBusTest, ReadsEveryNumericWidthAndNestedMetadataAsPlainValues) {
    FakePlayer peer("org.tessaron.test.values", "Values");
    FakePlayer::Values m;
    m["y"] = sdbus::Variant(std::uint8_t{7});
    m["n"] = sdbus::Variant(std::int16_t{-3});
    m["q"] = sdbus::Variant(std::uint16_t{9});
    m["i"] = sdbus::Variant(std::int32_t{-70000});
    m["u"] = sdbus::Variant(std::uint32_t{4000000000u});
    m["x"] = sdbus::Variant(std::int64_t{-5000000000});
    m["t"] = sdbus::Variant(std::uint64_t{18000000000000000000u});
    m["d"] = sdbus::Variant(2.5);
    m["o"] = sdbus::Variant(sdbus::ObjectPath("/a/b"));
    m["as"] = sdbus::Variant(std::vector<std::string>{"one", "two"});
    m["b"] = sdbus::Variant(true);
    peer.set(m, "Playing");

    auto read = m_bus->property(peer.busName(), FakePlayer::path, FakePlayer::player, "Metadata");
    ASSERT_TRUE(read.ok()) << read.error.name << ": " << read.error.message;
    const DbusValue& v = *read.value;
    EXPECT_EQ(v.find("y")->number(), 7);
    EXPECT_EQ(v.find("n")->number(), -3);
    EXPECT_EQ(v.find("q")->number(), 9);
    EXPECT_EQ(v.find("i")->number(), -70000);
    EXPECT_EQ(v.find("u")->number(), 4000000000.0);
    EXPECT_EQ(v.find("x")->number(), -5000000000.0);
    // This value is exactly representable as a double, so plain equality holds.
    EXPECT_EQ(v.find("t")->number(), 18000000000000000000.0);
    EXPECT_EQ(v.find("d")->number(), 2.5);
    EXPECT_EQ(*v.find("o")->text(), "/a/b");
    ASSERT_TRUE(v.find("as")->list());
    EXPECT_EQ(*v.find("as")->list()->at(1).text(), "two");
    EXPECT_FALSE(v.find("b")->number());  // a Boolean is not a number
    // A missing key gives a null pointer, so callers must check before they dereference.
    EXPECT_EQ(v.find("missing"), nullptr);

    auto all = m_bus->properties(peer.busName(), FakePlayer::path, FakePlayer::player);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(*findIn(*all.value, "PlaybackStatus")->text(), "Playing");

    auto pid = m_bus->connectionPid(peer.busName());
    ASSERT_TRUE(pid.ok());
    // The peer lives in the test process, so its connection has our own PID.
    EXPECT_EQ(*pid.value, static_cast<std::uint32_t>(getpid()));
}

TEST_F(SessionBusTest, ErrorsCarryTheirDbusNames) {
    FakePlayer peer("org.tessaron.test.errors", "Errors");
    // The peer throws this name from its method handler, and it must reach the caller unchanged.
    peer.refuseWith("org.freedesktop.DBus.Error.AccessDenied");
    auto refused = m_bus->call(peer.busName(), FakePlayer::path, FakePlayer::player, "PlayPause");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error.name, "org.freedesktop.DBus.Error.AccessDenied");

    // A name without an owner is a different error from a peer that refuses.
    auto nobody = m_bus->call("org.tessaron.test.nobody", FakePlayer::path, FakePlayer::player, "PlayPause");
    ASSERT_FALSE(nobody.ok());
    EXPECT_EQ(nobody.error.name, "org.freedesktop.DBus.Error.ServiceUnknown");

    auto owner = m_bus->nameOwner("org.tessaron.test.nobody");
    EXPECT_FALSE(owner.ok());
}

TEST_F(SessionBusTest, WatchesNameOwnersAndPropertyChangesUntilDropped) {
    // The callbacks capture these by reference. They are declared before the watch handles and so
    // outlive them.
    std::mutex lock;
    std::vector<std::string> owners;
    std::vector<std::string> changes;
    // The watched text also covers longer names below it: the peer here is
    // "org.tessaron.test.watch.one".
    auto names =
        m_bus->watchNameOwners("org.tessaron.test.watch",
                               [&](const std::string& name, const std::string&, const std::string& owner) {
                                   std::lock_guard guard(lock);
                                   owners.push_back(name + (owner.empty() ? " gone" : " here"));
                               });
    auto props = m_bus->watchProperties(
        FakePlayer::path, [&](const std::string& sender, const std::string& iface,
                              const DbusValue::Dict& changed, const std::vector<std::string>&) {
            std::lock_guard guard(lock);
            const DbusValue* status = findIn(changed, "PlaybackStatus");
            // Unique names such as ":1.5" vary between runs, so only the leading colon is kept. A
            // change without PlaybackStatus would be recorded as "-".
            changes.push_back(sender.substr(0, 1) + " " + iface + " " + (status ? *status->text() : "-"));
        });
    ASSERT_TRUE(names);
    ASSERT_TRUE(props);
    {
        FakePlayer peer("org.tessaron.test.watch.one", "Watched");
        // The lock is taken inside the predicate, not around waitFor: held throughout, it would
        // block the callbacks being waited for.
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard guard(lock);
            return !owners.empty();
        }));
        peer.announce({{"PlaybackStatus", sdbus::Variant(std::string("Paused"))}});
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard guard(lock);
            return !changes.empty();
        }));
    }
    // Leaving the block above destroyed the watched peer, so its name loses its owner and the
    // second entry is "gone". This new peer must add none.
    FakePlayer other("org.tessaron.test.other", "Other");  // outside the watched names
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard guard(lock);
        return owners.size() >= 2;
    }));
    std::lock_guard guard(lock);
    // Comparing the whole list also catches duplicates, wrong order and names from outside the
    // watch.
    EXPECT_EQ(owners, (std::vector<std::string>{"org.tessaron.test.watch.one here",
                                                "org.tessaron.test.watch.one gone"}));
    EXPECT_EQ(changes,
              (std::vector<std::string>{": org.mpris.MediaPlayer2.Player Paused"}));  // from a unique name
    names.reset();
    props.reset();
}

}  // namespace
}  // namespace tessaron
