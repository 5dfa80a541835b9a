// AppModel's run of Live mode: entering it (with the explanation the first time ever), the light tick,
// the power-on and power-off runs of the controllers' lights, and leaving it: with the power-off played
// out, at once under Reduce Motion, or at once when the window turns into the mini player.
//
// The timers are main-queue tasks drained once per frame, so a hidden window (ten frames a second)
// ticks less often than 0.05 s; the tick works from the time elapsed since the run's start. `liveMode`
// and `liveIntro` change at once: easing them is for the views that show them.
#include "app/app_model.h"
#include "platform/core/clock.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

constexpr double kLightInterval = 0.05;    // seconds between light ticks
constexpr double kPowerOnDelay = 0.62;     // from entering to the start of the lights' power-on
constexpr double kClosingDelay = 0.56;     // from leaving to `liveMode` turning false
constexpr double kExplainDelay = 0.62;     // from the first entry to the explanation
constexpr double kExplainDelayCalm = 0.3;  // the same under Reduce Motion
constexpr std::uint8_t kMasterDial = 70;   // the own controller's dials set on start
constexpr std::uint8_t kIntensityDial = 71;

}  // namespace

void AppModel::setLiveMode(bool on) {
    TESSARON_ASSERT_MAIN();
    const bool calm = m_services.reduceMotion();
    if (on && liveLeaving.get()) {
        // Back before the close: Live mode never went off; the lights power on again.
        if (liveClosing) MainQueue::shared().cancel(*liveClosing);
        liveClosing.reset();
        liveLeaving.set(false);
        startLiveMode();
        return;
    }
    if (liveMode.get() == on || liveLeaving.get()) return;

    if (on) {
        if (miniShows()) setMini(false);
        startLiveMode();
        liveMode.set(true);
        if (!m_defaults.get(settings::liveExplained)) {
            m_defaults.set(settings::liveExplained, true);
            const Weak self = weak();
            MainQueue::shared().postAfter(calm ? kExplainDelayCalm : kExplainDelay, [self] {
                AppModel* model = self.lock();
                if (model && model->liveMode.get() && !model->liveLeaving.get()) model->liveIntro.set(true);
            });
        }
        return;
    }

    liveIntro.set(false);
    stopLiveMode(!calm);
    if (calm) {
        liveMode.set(false);
        return;
    }
    liveLeaving.set(true);
    const Weak self = weak();
    liveClosing = MainQueue::shared().postAfter(kClosingDelay, [self] {
        AppModel* model = self.lock();
        if (!model) return;
        model->liveClosing.reset();
        model->liveMode.set(false);
        model->liveLeaving.set(false);
    });
}

void AppModel::startLiveMode() {
    TESSARON_ASSERT_MAIN();
    const Weak self = weak();
    liveWatch->onEvent = [self](std::int32_t id, MIDIControlKey key, bool down, double value) {
        if (AppModel* model = self.lock()) model->controllerEvent(id, key, down, value);
    };
    liveWatch->start();
    liveLit.clear();  // every part is sent again, and a Launchpad its programmer mode
    if (m_services.reduceMotion()) {
        liveRun.reset();
    } else {
        liveRun = std::pair{hostSeconds() + kPowerOnDelay, false};
    }

    if (liveLightTimer) MainQueue::shared().cancel(*liveLightTimer);
    // The repeating tick: each run posts the next one first, so a tick that ends the run cancels it.
    struct Tick {
        Weak model;
        void operator()() const {
            AppModel* m = model.lock();
            if (!m) return;
            m->liveLightTimer = MainQueue::shared().postAfter(kLightInterval, *this);
            m->liveTick();
        }
    };
    liveLightTimer = MainQueue::shared().postAfter(kLightInterval, Tick{self});

    liveWatch->turn(ControllerWatch::ownController, kMasterDial, liveMaster.get(), true);
    liveWatch->turn(ControllerWatch::ownController, kIntensityDial, liveIntensity.get(), true);
}

void AppModel::stopLiveMode(bool animated) {
    TESSARON_ASSERT_MAIN();
    liveWatch->onEvent = nullptr;
    releaseHolds();
    if (animated && !liveLit.empty()) {
        liveRun = std::pair{hostSeconds(), true};
        return;
    }
    endLiveMode();
}

void AppModel::endLiveMode() {
    TESSARON_ASSERT_MAIN();
    liveRun.reset();
    if (liveLightTimer) MainQueue::shared().cancel(*liveLightTimer);
    liveLightTimer.reset();
    darkenControllerLights();  // before the ports close
    liveWatch->stop();
}

void AppModel::leaveLiveModeAtOnce() {
    TESSARON_ASSERT_MAIN();
    liveIntro.set(false);
    const bool leaving = liveLeaving.get();
    if (liveClosing) MainQueue::shared().cancel(*liveClosing);
    liveClosing.reset();
    liveLeaving.set(false);
    if (!liveMode.get()) return;
    if (!leaving) {
        liveWatch->onEvent = nullptr;
        releaseHolds();
        endLiveMode();
    } else if (liveRun && liveRun->second) {
        endLiveMode();
    }
    liveMode.set(false);
}

void setModelLiveMode(AppModel& model, bool on) { model.setLiveMode(on); }
void leaveModelLiveModeAtOnce(AppModel& model) { model.leaveLiveModeAtOnce(); }
void darkenModelControllerLights(AppModel& model) { model.darkenControllerLights(); }

}  // namespace tessaron
