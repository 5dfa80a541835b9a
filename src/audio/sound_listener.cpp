// The listening manager's capture side: start and stop, restarts and revives, the device watches and the
// reading of each drawn frame. The track and transport side is in sound_listener_track.cpp.
#include "audio/sound_listener.h"

#include <algorithm>
#include <set>

#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/core/rounding.h"
#include "platform/core/serial_queue.h"

namespace tessaron {

namespace {

constexpr double kReviveAfter = 1.5;      // seconds without a buffer before the first revive
constexpr double kFreshBuffer = 0.5;      // a buffer newer than this resets the revive wait
constexpr double kFirstReviveWait = 2.0;  // seconds between revives, doubling up to kLongestReviveWait
constexpr double kLongestReviveWait = 8.0;
constexpr double kWaitingAfter = 1.5;  // seconds of quiet frames before `waiting`
constexpr double kDeafAfter = 6.0;     // seconds of quiet frames, never heard, before `deaf`
constexpr double kRetryAfter = 1.0;    // seconds before a restart without a format tries again
constexpr double kRateSettle = 0.2;    // seconds a burst of sample-rate events is gathered
constexpr double kLookEvery = 2.0;     // seconds between looks at the playing applications
constexpr double kPollEvery = 4.0;     // seconds between position questions
constexpr double kLostRate = 48000;    // Hz of the analyser while the input is missing at start
constexpr float kMicSilence = -52;     // dB, the silence gate of a microphone

// Tempos are compared and published in tenths, so a drift from 120.01 to 120.04 BPM counts as no
// change and tells nobody.
std::optional<double> tenths(std::optional<double> bpm) {
    if (!bpm) return std::nullopt;
    return roundToTenths(*bpm);
}

}  // namespace

SoundListener::SoundListener(std::optional<InputChoice> input)
    : SoundListener(input, makePulseListenerSound(input), makeMprisListenerRemote()) {}

SoundListener::SoundListener(std::optional<InputChoice> input, std::unique_ptr<ListenerSound> sound,
                             std::unique_ptr<ListenerRemote> remote)
    : m_self(std::make_shared<SoundListener*>(this)),
      m_sound(std::move(sound)),
      m_remote(std::move(remote)),
      m_boxes(std::make_shared<Boxes>()),
      m_input(std::move(input)) {}

SoundListener::~SoundListener() {
    m_self.reset();      // late tasks and callbacks find nobody
    onChange = nullptr;  // the owner is going too: tell nobody about the teardown
    onSpeakers = nullptr;
    onRefused = nullptr;
    stop();
}

std::optional<SoundListener::StartFailure> SoundListener::start() {
    TESSARON_ASSERT_MAIN();
    std::shared_ptr<Boxes> boxes = m_boxes;
    // The handler holds the boxes, not the listener, so a late buffer still finds valid memory. It
    // may run as soon as the capture starts: buffers that come before putAnalyzer find no analyser
    // and are not analysed.
    CaptureHandler handler = [boxes](const PcmBuffer& buffer, double time) {
        std::shared_ptr<LiveAnalyzer> analyzer;
        {
            std::lock_guard<std::mutex> lock(boxes->analyzerLock);
            // Copying the pointer under the lock lets feed run outside it: the main thread need
            // not wait for a feed to swap the analyser, and one replaced meanwhile lives until
            // this call is done with it.
            analyzer = boxes->analyzer;
        }
        if (analyzer) analyzer->feed(buffer, time);
        std::shared_ptr<PcmRecorder> recorder;
        {
            std::lock_guard<std::mutex> lock(boxes->recorderLock);
            recorder = boxes->recorder;
        }
        if (recorder) recorder->appendPCM(buffer, time + boxes->latency.load(std::memory_order_relaxed));
    };

    bool lostAtStart = false;
    if (m_input) {
        if (auto failure = m_sound->startInput(handler)) {
            if (failure->kind != InputTap::Failure::Kind::missing) return *failure;
            lostAtStart = true;
        }
    } else if (auto failure = m_sound->startTap(handler, std::nullopt)) {
        return *failure;
    }

    std::optional<CaptureFormat> format = m_input ? m_sound->inputFormat() : m_sound->tap().format;
    // With the input missing, an assumed rate lets the analyser exist, so reading() gives frames
    // until the input is back and restart takes its real rate.
    if (!format && lostAtStart) format = CaptureFormat{kLostRate, 2};
    // Written as a negated comparison, the test turns away NaN as well as zero and negative rates.
    // The capture may already be running here, so it is ended before the return.
    if (!format || !(format->sampleRate > 0)) {
        m_sound->teardownTap();
        if (m_input) m_sound->stopInput();
        return ComputerSoundTap::Failure{ComputerSoundTap::Failure::Kind::format, 0};
    }
    if (lostAtStart) write(m_lost, true, Property::lost);

    m_boxes->latency.store(m_input ? 0.0 : m_sound->tap().outputLatency, std::memory_order_relaxed);
    putAnalyzer(makeAnalyzer(format->sampleRate));
    // A set m_handler is what running() and the delayed tasks take as started, so it is stored
    // only once no failure can be returned any more. restart hands the same handler to each new
    // capture.
    m_handler = std::move(handler);

    if (m_input) {
        watchDevices();
        return std::nullopt;
    }
    watchOutputDevice();
    watchSampleRate();
    write(m_apps, m_sound->appsPlayingAudio(), Property::apps);
    m_nowPlaying = m_remote->watch(
        weakly([](SoundListener& self, const std::optional<LiveTrack>& track, const std::string& app,
                  std::optional<double> position) { self.trackNoticed(track, app, position); }));
    std::vector<MusicApp> unasked;
    for (MusicApp app : {MusicApp::spotify, MusicApp::music}) {
        if (m_remote->running(app))
            refreshTrack(app);
        else
            unasked.push_back(app);
    }
    // The first watch of a run also reads the players already on the bus, on the remote's queue, and a
    // player is known to be playing only once its read is done: after those reads, ask the others again.
    MusicRemote::queue().async([again = weakly([unasked](SoundListener& self) {
                                    if (!self.m_nowPlaying) return;
                                    for (MusicApp app : unasked) self.refreshTrack(app);
                                })] { MainQueue::shared().post(again); });
    return std::nullopt;
}

void SoundListener::stop() {
    TESSARON_ASSERT_MAIN();
    m_nowPlaying.reset();
    setAnnounced(std::nullopt);
    setArtwork(nullptr);
    m_position.reset();
    m_lastSong.reset();

    unwatchAll();
    // Restarts and revives still waiting in the main queue test m_handler, so from here on they do
    // nothing.
    m_handler = nullptr;
    m_sound->teardownTap();
    if (m_input) m_sound->stopInput();
    {
        std::lock_guard<std::mutex> lock(m_boxes->recorderLock);
        // The recorder slot is emptied too, so a later start records nothing until setRecorder is
        // called again. A restart leaves the slot alone, so a recording goes on across it.
        m_boxes->recorder.reset();
    }
    {
        std::lock_guard<std::mutex> lock(m_boxes->analyzerLock);
        m_boxes->analyzer.reset();
    }
    m_analyzer.reset();
}

void SoundListener::restart(bool fresh, int retries) {
    TESSARON_ASSERT_MAIN();
    if (!m_handler || !m_analyzer) return;
    std::shared_ptr<LiveAnalyzer> old = m_analyzer;

    m_sound->teardownTap();
    if (m_input) m_sound->stopInput();
    {
        std::lock_guard<std::mutex> lock(m_boxes->analyzerLock);
        // Only the box is emptied. m_analyzer points to the old analyser until putAnalyzer, so a
        // callback made in between still finds one.
        m_boxes->analyzer.reset();
    }

    std::optional<CaptureFormat> format;
    if (m_input) {
        if (!m_sound->startInput(m_handler)) format = m_sound->inputFormat();
    } else if (!m_sound->startTap(m_handler, m_only)) {
        format = m_sound->tap().format;
    }
    if (format && !(format->sampleRate > 0)) format.reset();
    m_boxes->latency.store(m_input ? 0.0 : m_sound->tap().outputLatency, std::memory_order_relaxed);
    watchSampleRate();

    std::shared_ptr<LiveAnalyzer> analyzer = makeAnalyzer(format ? format->sampleRate : old->sampleRate());
    if (!fresh) analyzer->carryOver(*old);
    putAnalyzer(analyzer);
    if (format) return;

    // An unplugged input needs no timed retries: devicesChanged restarts the capture when it is
    // back.
    if (m_input && !m_sound->inputWithUID(m_input->uid)) {
        write(m_lost, true, Property::lost);
        return;
    }
    if (retries < 1) {
        // The attempts are used up. Forgetting that sound was heard lets `deaf` come on again once
        // the quiet has lasted more than six seconds.
        m_heardAnything = false;
        return;
    }
    std::weak_ptr<LiveAnalyzer> made = analyzer;
    // With retries at 3 there are up to four attempts, a second apart, the last one with retries
    // at 0. A restart from elsewhere replaces the analyser and so ends this chain. Passing false
    // suits a fresh restart too, since the analyser then carried over was itself begun without the
    // old tempo.
    MainQueue::shared().postAfter(kRetryAfter, weakly([made, retries](SoundListener& self) {
                                      if (auto a = made.lock(); a && a == self.m_analyzer)
                                          self.restart(false, retries - 1);
                                  }));
}

std::shared_ptr<LiveAnalyzer> SoundListener::makeAnalyzer(double sampleRate) {
    // This comes first because it may call onSpeakers: a sync that the owner stores there through
    // setSync is still in time for the new analyser below.
    updateTimingKey();
    m_analyzerStarted = hostSeconds();
    double latency = m_input ? 0.0 : m_sound->tap().outputLatency;
    std::optional<float> silence;
    if (m_input && m_input->mic) silence = kMicSilence;
    auto analyzer = std::make_shared<LiveAnalyzer>(silence, sampleRate, latency);
    analyzer->sync = m_sync;
    analyzer->sensitivity = m_sensitivity;
    return analyzer;
}

void SoundListener::putAnalyzer(std::shared_ptr<LiveAnalyzer> analyzer) {
    {
        std::lock_guard<std::mutex> lock(m_boxes->analyzerLock);
        m_boxes->analyzer = analyzer;
    }
    m_analyzer = std::move(analyzer);
}

void SoundListener::updateTimingKey() {
    std::optional<std::string> key, name;
    if (m_input) {
        key = "input:" + m_input->uid;
        name = m_input->device;
    } else {
        ListenerSound::TapInfo tap = m_sound->tap();
        // The prefixes keep an input and an output with the same identifier apart. An output
        // without an identifier leaves the key empty, while the name may still be set.
        if (tap.outputUID) key = "out:" + *tap.outputUID;
        name = tap.outputName;
    }
    if (key == m_timingKey && name == m_timingName) return;
    write(m_timingKey, std::move(key), Property::timingKey);
    write(m_timingName, std::move(name), Property::timingName);
    // onSpeakers comes after both writes, so it sees a matching pair; onChange for the key runs
    // while the name is still the earlier one.
    if (onSpeakers) onSpeakers();
}

void SoundListener::setRecorder(std::shared_ptr<PcmRecorder> recorder) {
    std::shared_ptr<PcmRecorder> previous;
    {
        std::lock_guard<std::mutex> lock(m_boxes->recorderLock);
        previous = std::exchange(m_boxes->recorder, std::move(recorder));
    }
    // `previous` goes here, outside the lock.
}

// ---- Device watches ------------------------------------------------------------------------------

void SoundListener::unwatchAll() {
    for (ListenerSound::WatchId* id : {&m_outputWatch, &m_devicesWatch, &m_rateWatch}) {
        if (*id) m_sound->unwatch(*id);
        *id = 0;
    }
}

void SoundListener::watchOutputDevice() {
    if (m_outputWatch) m_sound->unwatch(m_outputWatch);
    // The output is noted before the watch begins, so if it changes in between, the next server
    // event still finds a difference and restarts the capture.
    m_outputSink = m_sound->defaultOutput();
    m_outputWatch = m_sound->watchServer(weakly([](SoundListener& self) { self.outputChanged(); }));
}

void SoundListener::outputChanged() {
    // Server events carry no values and come for any change of the server (a new default input too):
    // only a new default output restarts the capture.
    std::optional<std::string> sink = m_sound->defaultOutput();
    if (sink == m_outputSink) return;
    m_outputSink = std::move(sink);
    restart(false, 3);
}

void SoundListener::watchDevices() {
    for (ListenerSound::WatchId* id : {&m_devicesWatch, &m_rateWatch}) {
        if (*id) m_sound->unwatch(*id);
        *id = 0;
    }
    m_devicesWatch = m_sound->watchInputs(weakly([](SoundListener& self) { self.devicesChanged(); }));
    watchSampleRate();
}

void SoundListener::devicesChanged() {
    if (!m_input || !m_handler) return;
    if (!m_sound->inputWithUID(m_input->uid)) {
        if (m_lost) return;
        write(m_lost, true, Property::lost);
        // Only the capture ends. The handler and the analyser stay, so frames go on and restart
        // still has something to build on when the input returns.
        m_sound->stopInput();
        if (m_rateWatch) m_sound->unwatch(m_rateWatch);
        m_rateWatch = 0;
    } else if (m_lost) {
        write(m_lost, false, Property::lost);
        restart(false, 3);
    }
}

void SoundListener::watchSampleRate() {
    if (m_rateWatch) m_sound->unwatch(m_rateWatch);
    m_rateWatch = 0;
    using Kind = ListenerSound::DeviceKind;
    const Kind kind = m_input ? Kind::input : Kind::output;
    std::optional<std::uint32_t> device =
        m_input ? m_sound->inputWithUID(m_input->uid) : m_sound->tap().outputDevice;
    if (!device) return;
    // The rate at registration is the baseline: with 44100 stored, an event that still finds 44100
    // is passed over and one that finds 48000 schedules a restart. A rate that can no longer be
    // read also differs from a stored one.
    std::optional<double> first = m_sound->nominalRate(kind, *device);
    const std::uint32_t id = *device;
    m_rateWatch = m_sound->watchDevice(kind, id, weakly([kind, id, first](SoundListener& self) {
                                           self.sampleRateChanged(kind, id, first);
                                       }));
}

void SoundListener::sampleRateChanged(ListenerSound::DeviceKind kind, std::uint32_t device,
                                      std::optional<double> first) {
    if (m_sound->nominalRate(kind, device) == first) return;
    scheduleRestart();
}

void SoundListener::scheduleRestart() {
    // The first event opens the 0.2 s window and later ones do not lengthen it, so a steady stream
    // of events cannot put the restart off for ever.
    if (m_restartPending) return;
    m_restartPending = true;
    MainQueue::shared().postAfter(kRateSettle, weakly([](SoundListener& self) {
                                      self.m_restartPending = false;
                                      if (self.m_handler && !self.m_lost) self.restart(false, 3);
                                  }));
}

// ---- The reading of each frame --------------------------------------------------------------------

std::optional<LiveAnalyzer::Reading> SoundListener::reading(double now, double dt) {
    // State changes and restarts found necessary here are posted, not carried out, because a
    // restart or an observer's callback inside the call could replace the analyser while the frame
    // is still being read.
    TESSARON_ASSERT_MAIN();
    if (!m_analyzer) return std::nullopt;
    std::shared_ptr<LiveAnalyzer> analyzer = m_analyzer;
    LiveAnalyzer::Reading r = analyzer->reading(now, dt);

    // Revive watch: a capture whose buffers stopped is rebuilt, first after 1.5 s, then at growing waits
    // while restarts themselves bring nothing.
    std::vector<LiveAnalyzer::Mark> marks = analyzer->marks();
    // While there are no marks the time counts from the making of the analyser, so a capture that
    // never delivers is revived as well.
    const double newest = marks.empty() ? m_analyzerStarted : marks.back().time;
    const double silent = now - newest;
    if (silent < kFreshBuffer) {
        m_reviveWait = kFirstReviveWait;
    } else if (silent > kReviveAfter && m_nextRevive <= now && !m_lost) {
        m_nextRevive = now + m_reviveWait;
        m_reviveWait = std::min(2 * m_reviveWait, kLongestReviveWait);
        MainQueue::shared().post(weakly([made = std::weak_ptr<LiveAnalyzer>(analyzer)](SoundListener& self) {
            if (auto a = made.lock()) self.revive(a);
        }));
    }

    // Quiet watch.
    if (r.sounding) {
        m_quietFor = 0;
        m_heardAnything = true;
    } else {
        m_quietFor += dt;
    }
    const bool waiting = m_quietFor > kWaitingAfter;
    const bool deaf = !m_heardAnything && m_quietFor > kDeafAfter;

    const std::optional<double> fixed = tenths(analyzer->fixedBPM());
    const std::optional<double> heard = tenths(analyzer->heardBPM());
    const std::optional<double> bpm = fixed ? fixed : heard;
    // Until the posted task has run, further frames may find the same difference and post again;
    // write ignores values already stored, so observers hear of a change once.
    if (r.sounding != m_sounding || waiting != m_waiting || deaf != m_deaf || bpm != m_bpm ||
        heard != m_heardBPM || fixed.has_value() != m_tempoFixed) {
        MainQueue::shared().post(weakly([made = std::weak_ptr<LiveAnalyzer>(analyzer), sounding = r.sounding,
                                         waiting, deaf](SoundListener& self) {
            if (auto a = made.lock()) self.publishReading(a, sounding, waiting, deaf);
        }));
    }

    if (!m_input) {
        if (now - m_lastClock > kPollEvery) pollPosition(now);
        if (now - m_lastLook > kLookEvery) {
            m_lastLook = now;
            MainQueue::shared().post(
                weakly([made = std::weak_ptr<LiveAnalyzer>(analyzer)](SoundListener& self) {
                    if (auto a = made.lock(); a && a == self.m_analyzer) self.lookAtApps();
                }));
        }
    }
    return r;
}

void SoundListener::revive(const std::shared_ptr<LiveAnalyzer>& analyzer) {
    // By now another restart may have replaced the analyser, or stop may have run; going on would
    // tear down a capture that has only just begun.
    if (analyzer != m_analyzer || !m_handler) return;
    restart(false, 3);
}

void SoundListener::publishReading(const std::shared_ptr<LiveAnalyzer>& analyzer, bool sounding, bool waiting,
                                   bool deaf) {
    if (analyzer != m_analyzer) return;
    write(m_sounding, sounding, Property::sounding);
    write(m_waiting, waiting, Property::waiting);
    write(m_deaf, deaf, Property::deaf);
    // The flags are those of the frame that posted them, while the tempo is read afresh from the
    // analyser.
    publishTempo(*analyzer);
}

void SoundListener::lookAtApps() {
    write(m_apps, m_sound->appsPlayingAudio(), Property::apps);
    if (!m_only) return;
    std::vector<std::uint32_t> now = m_sound->appProcesses(*m_only);
    std::vector<std::uint32_t> heard = m_sound->tap().heardProcesses;
    // Compared as sets, so order and repeats do not count: {12, 15} equals {15, 12}, but a new
    // process 20 is not among those heard and needs a new tap.
    if (std::set<std::uint32_t>(now.begin(), now.end()) !=
        std::set<std::uint32_t>(heard.begin(), heard.end()))
        restart(false, 3);
}

// ---- Settings and tempo --------------------------------------------------------------------------

void SoundListener::publishTempo(const LiveAnalyzer& analyzer) {
    const std::optional<double> fixed = tenths(analyzer.fixedBPM());
    const std::optional<double> heard = tenths(analyzer.heardBPM());
    // A fixed tempo wins over the heard one: 128 fixed with 126.4 heard gives bpm 128 and heardBPM
    // 126.4.
    write(m_bpm, fixed ? fixed : heard, Property::bpm);
    write(m_heardBPM, heard, Property::heardBPM);
    write(m_tempoFixed, fixed.has_value(), Property::tempoFixed);
}

void SoundListener::setSensitivity(double sensitivity) {
    write(m_sensitivity, sensitivity, Property::sensitivity);
    // The value stays in the listener as well, because makeAnalyzer copies it into each later
    // analyser.
    if (m_analyzer) m_analyzer->sensitivity = m_sensitivity;
}

void SoundListener::setSync(double seconds) {
    write(m_sync, seconds, Property::sync);
    if (m_analyzer) m_analyzer->sync = m_sync;
}

void SoundListener::nudgeBeat(double seconds) {
    if (!m_analyzer) return;
    m_analyzer->nudgeBeats(seconds);  // nothing without a fixed or heard tempo
}

void SoundListener::setOnly(std::optional<std::string> only) {
    // Only the choice is stored; the running tap keeps its processes until a restart passes it on.
    // Without one from the caller, lookAtApps may restart later by itself and carry the old tempo
    // over.
    write(m_only, std::move(only), Property::only);
}

}  // namespace tessaron
