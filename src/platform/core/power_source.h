// Where the computer's power comes from, as far as it matters to work that only looks nice (the mini
// player device's idle drift): whether it runs on its battery and whether the user asked for a power
// saver. A port: the D-Bus reader lives in platform/dbus, tests use a fake. Reading never blocks.
#pragma once

#include <memory>

namespace tessaron {

class PowerSource {
public:
    struct State {
        bool onBattery = false;  // the battery feeds the computer
        bool lowPower = false;   // a power saver is on
        friend bool operator==(const State&, const State&) = default;
    };

    virtual ~PowerSource() = default;
    // The last state known, without waiting: a source may refresh it in the background. Anything it
    // could not read counts as mains without a power saver. Main thread.
    virtual State state() = 0;

    // The application's source (set by main.cpp), or null: no source, mains. Any thread.
    static std::shared_ptr<PowerSource> shared();
    static void setShared(std::shared_ptr<PowerSource> source);
};

}  // namespace tessaron
