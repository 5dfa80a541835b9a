// Signals and a capture stand-in for the live analyser's tests: generated sound fed in buffers stamped
// on a simulated host clock, and readings taken at chosen host times.
#pragma once

#include "audio/live_analyzer.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace tessaron::testing {

// A mono signal as a function of the stream index.
using Signal = std::function<float(std::int64_t)>;

inline Signal sine(double hz, double amplitude, double rate) {
    return [=](std::int64_t s) {
        return float(amplitude * std::sin(2 * std::numbers::pi * hz * double(s) / rate));
    };
}

inline Signal silence() {
    return [](std::int64_t) { return 0.0f; };
}

// White noise of the given rms, the same every run.
inline Signal noise(double rms, unsigned seed = 7) {
    auto gen = std::make_shared<std::mt19937>(seed);
    return [=](std::int64_t) {
        std::normal_distribution<float> d(0.0f, float(rms));
        return d(*gen);
    };
}

// A kick drum every 60 / bpm seconds (a decaying 60 Hz thump) over a quiet noise floor that keeps the
// silence gate open between kicks.
inline Signal kicks(double bpm, double rate, double floorRms = 0.003) {
    auto floor = noise(floorRms, 11);
    const double period = 60.0 / bpm;
    return [=](std::int64_t s) {
        const double t = std::fmod(double(s) / rate, period);
        return float(0.8 * std::sin(2 * std::numbers::pi * 60 * t) * std::exp(-t / 0.06)) + floor(s);
    };
}

// Feeds a signal in buffers of `block` frames stamped on a host clock that starts at `start`, the way the
// capture does; the stream index runs on across signals.
class Capture {
public:
    Capture(LiveAnalyzer& analyzer, int block, double start = 100.0, int channels = 1)
        : m_analyzer(analyzer), m_block(block), m_start(start), m_channels(channels) {}

    // Feeds one buffer; returns the host time just after its last sample.
    double feedBlock(const Signal& signal) {
        m_buf.resize(size_t(m_block) * m_channels);
        for (int i = 0; i < m_block; ++i) {
            for (int c = 0; c < m_channels; ++c) m_buf[size_t(i) * m_channels + c] = signal(m_index + i);
        }
        const double rate = m_analyzer.sampleRate();
        const double time = m_start + double(m_index) / rate;
        m_analyzer.feed({m_buf.data(), m_block, m_channels, rate, true}, time);
        m_index += m_block;
        m_now = time + m_block / rate;
        return m_now;
    }

    // Feeds whole buffers for `seconds` of sound, taking a reading at 60 frames a second of host time
    // on the way (and after the last buffer). Calls `each` with every reading and its host time.
    void run(double seconds, const Signal& signal,
             const std::function<void(const LiveAnalyzer::Reading&, double)>& each = nullptr) {
        const double rate = m_analyzer.sampleRate();
        const std::int64_t end = m_index + std::int64_t(std::llround(seconds * rate));
        double next = now();
        while (m_index < end) {
            const double t = feedBlock(signal);
            while (next <= t) {
                auto r = m_analyzer.reading(next, 1.0 / 60);
                if (each) each(r, next);
                next += 1.0 / 60;
            }
        }
    }

    // The host time of the newest mark fed (exactly as stamped), or the start before any.
    double now() const { return m_index > 0 ? m_now : m_start; }
    std::int64_t index() const { return m_index; }

private:
    LiveAnalyzer& m_analyzer;
    int m_block;
    double m_start;
    int m_channels;
    std::int64_t m_index = 0;
    double m_now = 0;
    std::vector<float> m_buf;
};

}  // namespace tessaron::testing
