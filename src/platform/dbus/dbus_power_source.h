// The power source read over D-Bus: UPower's OnBattery on the system bus, and the desktop portal's
// PowerProfileMonitor "power-saver-enabled" on the session bus as the power saver. Both are read on a
// serial queue of their own ("tessaron.power") and cached, at most every `refreshSeconds`, so a frame
// asking never waits; anything unreadable (no system bus, no UPower, no portal) counts as mains.
#pragma once

#include <atomic>
#include <memory>

#include "platform/core/power_source.h"

namespace tessaron {

class SerialQueue;

class DbusPowerSource final : public PowerSource, public std::enable_shared_from_this<DbusPowerSource> {
public:
    static constexpr double refreshSeconds = 2;

    static std::shared_ptr<DbusPowerSource> make();
    ~DbusPowerSource() override;

    // The cached state; asks for a refresh in the background when the last is older than 2 seconds.
    State state() override;

private:
    DbusPowerSource();
    void refresh();
    std::atomic<bool> m_onBattery{false};
    std::atomic<bool> m_lowPower{false};
    std::atomic<bool> m_refreshing{false};
    std::atomic<double> m_readAt{-1e9};
    std::unique_ptr<SerialQueue> m_queue;
};

}  // namespace tessaron
