#include "app/updater.h"

#include <thread>

#include "app/whats_new.h"
#include "platform/core/main_queue.h"

namespace tessaron {

namespace {

bool isHttps(const std::string& address) { return address.rfind("https://", 0) == 0 && address.size() > 8; }

}  // namespace

Updater::Updater(std::string feedAddress, FeedReader reader) : m_reader(std::move(reader)) {
    TESSARON_ASSERT_MAIN();
    // Only an https feed is ever read: anything else is treated as no feed.
    if (isHttps(feedAddress) && m_reader) m_feed = std::move(feedAddress);
    canCheck.set(!m_feed.empty());
}

Updater::~Updater() {
    if (m_nextCheck != 0) MainQueue::shared().cancel(m_nextCheck);
}

void Updater::startAutomaticChecks() {
    TESSARON_ASSERT_MAIN();
    if (m_started) return;
    m_started = true;
    automaticTurn();
}

// Each turn checks when the checks are on at that moment, then waits; switched off, the turns go on
// doing nothing, so switching on again needs no restart.
void Updater::automaticTurn() {
    if (m_automatic) checkForUpdates();
    m_nextCheck = MainQueue::shared().postAfter(kCheckInterval, [this, life = std::weak_ptr<int>(m_life)] {
        if (!life.expired()) automaticTurn();
    });
}

void Updater::checkForUpdates() {
    TESSARON_ASSERT_MAIN();
    if (!canCheck.get()) return;
    m_checking = true;
    canCheck.set(false);
    std::thread([this, life = std::weak_ptr<int>(m_life), feed = m_feed, reader = m_reader] {
        std::optional<FeedItem> item = reader(feed);
        MainQueue::shared().post([this, life, item = std::move(item)] {
            if (life.expired()) return;
            m_checking = false;
            canCheck.set(true);
            // A feed's update is only shown: there is nothing to install from here.
            if (item) willInstallOnQuit(item->version, item->description, {});
        });
    }).detach();
}

bool Updater::willInstallOnQuit(const std::string& version, const std::optional<std::string>& description,
                                std::function<void()> install) {
    std::optional<WhatsNew> notes = notesFrom(description);
    MainQueue::shared().post([this, life = std::weak_ptr<int>(m_life), version, notes = std::move(notes),
                              install = std::move(install)]() mutable {
        if (life.expired()) return;
        ready.set(Ready{version, std::move(notes), std::move(install)});
    });
    return true;
}

void Updater::installUpdate() {
    TESSARON_ASSERT_MAIN();
    const std::optional<Ready>& waiting = ready.get();
    if (waiting && waiting->install) waiting->install();
}

std::optional<WhatsNew> Updater::notesFrom(const std::optional<std::string>& description) {
    return whats_new::fromUpdateNotes(description);
}

}  // namespace tessaron
