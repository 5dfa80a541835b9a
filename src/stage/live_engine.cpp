/*
 * Each call of step() turns a live reading, a playing song or silence into target levels, follows
 * them with quick rises and slower falls, and derives the beat, feels and growth. The followers,
 * the holds and the stored frame carry over between steps; the frame's own clock and spectrum are
 * the starting values of the next one. The order inside a step matters: targets first, then the
 * pulses, then the feels, which follow the finished pulses. reset() silences the levels but leaves
 * the clock running.
 */
#include "stage/live_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/song_analysis.h"

namespace tessaron {
namespace {

// First-order smoothing of v toward x with time constant tau over dt seconds.
double smooth(double v, double x, double dt, double tau) { return v + (x - v) * (1 - std::exp(-dt / tau)); }

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Rising and falling time constants of the low, mid, high and hit followers, in seconds.
constexpr std::array<double, 4> kRise{0.0035, 0.0056, 0.002, 0.001};
constexpr std::array<double, 4> kFall{0.11, 0.11, 0.065, 0.24};

// A smooth rise over 60 s and fall over the next 60 s, from the engine clock.
double wave(double clock) {
    // The phase runs 0…2 over 120 s and is folded back at 1, so 30 s and 90 s both give u = 0.5
    // and a wave of 0.5.
    double u = std::fmod(clock, 120.0) / 60;
    if (u >= 1) u = 2 - u;
    return u * u * (3 - 2 * u);
}

}  // namespace

LiveEngine::Frame LiveEngine::Frame::empty() {
    Frame f;
    f.pulses.assign(5, 0.0);
    f.felt.assign(3, std::vector<double>(5, 0.0));
    return f;
}

LiveEngine::LiveEngine() = default;

const LiveEngine::Frame& LiveEngine::step(double now, bool playing,
                                          const std::shared_ptr<const SongAnalysis>& song,
                                          const std::optional<LiveAnalyzer::Reading>& reading,
                                          double songTime, double bpm) {
    // 1. Time. A stamp that is not a number changes nothing.
    if (!std::isfinite(now)) return m_frame;
    // A jump back of 0.5 s or more passes the test below with dt 0: smoothing stands still for
    // that step, but the new stamp is taken, so the engine does not wait for the old time to come
    // round again. A long pause advances the clock by 0.1 s at most.
    double d = now - m_lastStamp;
    if (d > -0.5 && d < 0.004) return m_frame;
    double dt = std::clamp(d, 0.0, 0.1);
    m_lastStamp = now;
    double c = m_frame.clock + dt;
    songTime = finiteOr(songTime, 0);
    bpm = finiteOr(bpm, 0);

    // 2.–5. Targets from the reading or the song.
    std::array<double, 4> p{};
    std::array<double, 8> s{};
    // Maps a hit's strength to at most 1, with 0.25, the weakest accepted, giving 0.7. At steps of
    // 1/60 s the 0.03 s hold keeps the target up for two steps, enough for the 1 ms rise to reach
    // it before the slow fall begins.
    auto raiseHit = [&](double h) {
        m_hitLevel = std::min(h, 1.0) * 0.4 + 0.6;
        m_hitHold = 0.03;
        m_lastHitClock = c;
    };
    bool songPlays = !reading && song && playing;
    if (reading) {
        p[0] = finiteOr(reading->low, 0);
        p[1] = finiteOr(reading->mid, 0);
        p[2] = finiteOr(reading->high, 0);
        for (int i = 0; i < 8; ++i) s[i] = finiteOr(reading->spectrum[i], 0);
        if (finiteOr(reading->hit, 0) >= 0.25) raiseHit(reading->hit);
        m_lastSongTime = -1;
    } else if (songPlays) {
        p[0] = song->value(song->low, songTime);
        p[1] = song->value(song->mid, songTime);
        p[2] = song->value(song->high, songTime);
        for (int i = 0; i < 8; ++i) s[i] = song->value(song->spectrum[i], songTime);
        // The peak is taken over the whole stretch since the previous step, so a hit between two
        // frames is not missed. After a start, a seek backwards or a jump of 0.3 s or more nothing
        // is searched, so skipped hits do not fire.
        if (m_lastSongTime >= 0 && m_lastSongTime < songTime && songTime - m_lastSongTime < 0.3) {
            double h = song->peakHit(m_lastSongTime, songTime);
            if (h >= 0.25) raiseHit(h);
        }
        m_lastSongTime = songTime;
    } else {
        m_lastSongTime = -1;
    }

    // 6. Hit hold.
    if (m_hitHold > 0) {
        p[3] = m_hitLevel;
        m_hitHold -= dt;
    }

    // 7. Followers.
    std::vector<double> pulses(5, 0.0);
    for (int i = 0; i < 4; ++i) {
        double x = std::min(p[i], 1.0);
        double tau = std::max(x > m_followers[i] ? kRise[i] : kFall[i], 0.0005);
        m_followers[i] = smooth(m_followers[i], x, dt, tau);
        pulses[i] = m_followers[i];
    }

    // 8. Beat.
    std::optional<double> beat;
    if (reading) {
        if (reading->beats && std::isfinite(*reading->beats)) beat = *reading->beats;
    } else if (songPlays) {
        double songBpm = song->bpm && std::isfinite(*song->bpm) ? *song->bpm : 120.0;
        // At 120 bpm with an offset of 0.5 s, song time 2.75 s is beat 4.5.
        beat = (songTime - song->beatOffset) * songBpm / 60;
        if (!std::isfinite(*beat)) beat.reset();
    }
    if (beat) {
        double b = *beat;
        m_beatClock = b;
        double i = std::floor(b);
        // Depends only on the position inside the beat: 1 at its start, about 0.08 halfway
        // through.
        m_beatLevel = std::exp(-5 * (b - i));
        if (i != m_lastBeatIndex) {
            m_lastBeatIndex = i;
            // Landing late in a beat, as after a seek, changes the index but is no onset. At 120
            // bpm the limit of 0.2 beats is 0.1 s.
            if (b - i < 0.2) m_lastBeatClock = c;
        }
    } else {
        m_beatLevel *= std::exp(-dt / 0.12);
    }
    pulses[4] = m_beatLevel;

    // 9. Spectrum.
    for (int i = 0; i < 8; ++i)
        m_frame.spectrum[i] =
            smooth(m_frame.spectrum[i], s[i], dt, s[i] > m_frame.spectrum[i] ? 0.012 : 0.14);

    // 10. Feels: float swells, punch is the pulse itself, snap jumps and holds half a beat.
    double hold = bpm > 0 ? std::clamp(30 / bpm, 0.1, 0.3) : 0.2;
    for (int i = 0; i < 5; ++i) {
        double v = pulses[i];
        m_floats[i] = smooth(m_floats[i], v, dt, v > m_floats[i] ? 0.25 : 0.6);
        if (v > m_snaps[i] + 0.02) {
            m_snaps[i] = v;
            // Half a beat is 30 / bpm: 0.25 s at 120 bpm, and 0.2 s without a tempo.
            m_snapHolds[i] = hold;
        } else if (m_snapHolds[i] > 0) {
            m_snapHolds[i] -= dt;
        } else {
            m_snaps[i] = smooth(m_snaps[i], v, dt, 0.045);
        }
    }
    // The feel order is float, punch, snap. The pulses are copied here, so they may only be moved
    // into the frame after this.
    m_frame.felt = {std::vector<double>(m_floats.begin(), m_floats.end()), pulses,
                    std::vector<double>(m_snaps.begin(), m_snaps.end())};

    // 11. Growth, progress, sun, song time and song.
    if (reading) {
        double w = wave(c);
        m_frame.grown = {w, w, w};
        m_frame.progress = w;
        for (int k = 0; k < 3; ++k) m_frame.sun[k] = finiteOr(reading->sun[k], 0);
        m_frame.songTime = c;
        m_frame.song.reset();
    } else if (!song) {
        double w = wave(c);
        m_frame.grown = {w, w, w};
        m_frame.progress = w;
        double q = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * c / 40);
        m_frame.sun = {q, q, q};
        m_frame.songTime = songTime;
        m_frame.song.reset();
    } else {
        for (int k = 0; k < 3; ++k) {
            m_frame.grown[k] = song->value(song->growthCurves[k], songTime);
            m_frame.sun[k] = song->growth(k, songTime);
        }
        m_frame.progress = song->duration > 0 ? std::clamp(songTime / song->duration, 0.0, 1.0) : 0.0;
        m_frame.songTime = songTime;
        m_frame.song = song;
    }

    // 12. The frame.
    m_frame.pulses = std::move(pulses);
    m_frame.beats = m_beatClock;
    m_frame.clock = c;
    m_frame.dt = dt;
    m_frame.playing = playing;
    m_frame.hitAge = c - m_lastHitClock;
    m_frame.beatAge = c - m_lastBeatClock;
    return m_frame;
}

void LiveEngine::reset() {
    m_followers = {};
    m_floats = {};
    m_snaps = {};
    m_snapHolds = {};
    m_beatLevel = 0;
    // No beat index equals minus infinity, so the next beat counts as a new one even if its number
    // is unchanged.
    m_lastBeatIndex = -std::numeric_limits<double>::infinity();
    m_hitHold = 0;
    m_lastSongTime = -1;
    // The spectrum is smoothed in place in the frame, so it has to be cleared here along with the
    // followers.
    m_frame.spectrum = {};
}

}  // namespace tessaron
