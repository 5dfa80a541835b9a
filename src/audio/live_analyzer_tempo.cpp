// The live analyser's hits, tempo, beat phase and the reading built from all of it.
#include "audio/live_analyzer.h"

#include "platform/core/main_queue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaron {
namespace {

int liveAnalyzerTempoTruncated(double x) { return static_cast<int>(x); }

// The tolerance is relative to b: 124 is near 120 (3.3 %), 125 is not (4.2 %).
bool near(double a, double b) { return std::abs(a - b) / b < 0.04; }

// Offset of a parabola's vertex through three equally spaced values, within half a step.
double parabolicOffset(double y0, double y1, double y2) {
    // Negative around a peak. The values 1, 3, 2 give −3 and an offset of 1/6, towards the larger
    // neighbour; three values on a line have no vertex and give 0.
    const double d = y0 - 2 * y1 + y2;
    if (std::abs(d) <= 1e-12) return 0;
    return std::clamp(0.5 * (y0 - y2) / d, -0.5, 0.5);
}

constexpr double kTallyDecay = 0.951229424500714;  // e^(−0.05): about 20 s of memory at one step a second
constexpr int kPhaseBins = 48;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The reading

LiveAnalyzer::Reading LiveAnalyzer::reading(double hostTime, double frameInterval) {
    TESSARON_ASSERT_MAIN();
    // The drain point never passes the present and never lags further than the inbox can serve.
    const double lag = std::min(std::max(m_delay + sync, 0.0), maxLag());
    const double drainTime = hostTime - lag;
    drainInbox(drainTime);
    if (m_sounding) {
        std::lock_guard lock(m_inboxLock);
        // No buffer for a quarter second: the capture stopped delivering.
        if (m_inbox.markCount > 0 && drainTime - m_inbox.newest().time > 0.25) m_sounding = false;
    }

    Reading r;
    if (m_sounding) {
        std::array<float, kChannels> n{};
        for (int i = 0; i < kChannels; ++i) {
            // Places the level within its scale: with a low end of −60 dB and a span of 40 dB, −40
            // dB reads 0.5. Levels outside the scale are clamped, so the powers below get no
            // negative base.
            n[i] = std::min(std::max((m_latest[i] - m_scales[i][0]) / m_scales[i][1], 0.0f), 1.0f);
        }
        // The exponent runs from 2 at sensitivity 0 through 1 at 0.5 to 0.5 at 1, so a band at
        // 0.25 reads 0.0625, 0.25 or 0.5.
        const float e = static_cast<float>(std::pow(2.0, 1.0 - 2.0 * sensitivity));
        for (int j = 0; j < 8; ++j) r.spectrum[j] = std::pow(n[j], e);
        const float e2 = e * 1.3f;
        r.low = std::pow(n[8], e2);
        r.mid = std::pow(n[9], e2);
        r.high = std::pow(n[10], e2);
    }
    r.hit = m_heldHit;
    // Cleared once handed out, so that a hit shows in one reading only.
    m_heldHit = 0;

    if (m_phaseDebt != 0) {
        // A phase correction is paid off at no more than half a beat per second.
        const double step = std::copysign(std::min(std::abs(m_phaseDebt), frameInterval * 0.5), m_phaseDebt);
        // The correction goes into the anchor's count, which shifts the beats without touching the
        // tempo. At 60 readings a second a debt of 0.15 beat is paid in 18 steps of 1/120 beat.
        m_anchorBeats += step;
        m_phaseDebt -= step;
    }
    if (tempo()) r.beats = beatsAt(clock());

    const std::array<double, 3> v{r.low, r.mid, r.high};
    // Deriving the rates from the elapsed time keeps the time constants at 2.5 s and 30 s whatever
    // the drawing rate; an interval of 0 changes nothing.
    const double shortRate = 1 - std::exp(-frameInterval / 2.5);
    const double longRate = 1 - std::exp(-frameInterval / 30);
    for (int i = 0; i < 3; ++i) {
        m_shortEnergy[i] += (v[i] - m_shortEnergy[i]) * shortRate;
        m_longEnergy[i] += (v[i] - m_longEnergy[i]) * longRate;
        // A steady level brings both energies together and reads 1 / 1.5 = 0.67; full sun needs a
        // short-term energy 1.5 times the long-term one. The lower bound avoids dividing by almost
        // nothing after silence.
        r.sun[i] =
            m_longEnergy[i] > 0.01 ? std::clamp(m_shortEnergy[i] / m_longEnergy[i] / 1.5, 0.0, 1.0) : 0.0;
    }
    r.sounding = m_sounding;
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Hits

void LiveAnalyzer::detectHit() {
    const int w = std::max(liveAnalyzerTempoTruncated(m_frameRate * 0.05), 2);
    m_onset.last(w + 2, m_scratch);
    if (static_cast<int>(m_scratch.size()) < w + 2) return;
    // The candidate is the last value but one, since a peak shows only when the next value falls,
    // so a hit is found one frame late. At 100 frames a second w is 5: values 0 to 4 must not
    // exceed value 5, and value 6 must be below it.
    const float c = m_scratch[w];
    if (!(c > 0) || !(m_scratch[w + 1] < c)) return;
    for (int i = 0; i < w; ++i) {
        if (m_scratch[i] > c) return;
    }
    m_peaks.push_back(c);
    if (m_peaks.size() > kMaxPeaks) m_peaks.erase(m_peaks.begin(), m_peaks.end() - kMaxPeaks);
    m_sorted.assign(m_peaks.begin(), m_peaks.end());
    std::sort(m_sorted.begin(), m_sorted.end());
    // Strength is relative to the 95th percentile of recent peaks, so one huge peak does not dwarf
    // the later ones once enough are held. The new peak is already in the list, which makes the
    // first one read 1.
    const float ref = m_sorted[liveAnalyzerTempoTruncated((m_sorted.size() - 1) * 0.95)];
    const double strength = std::min(c / std::max(static_cast<double>(ref), 1e-6), 1.0);
    m_heldHit = std::max(m_heldHit, strength);
}

// ---------------------------------------------------------------------------------------------------
// Tempo

std::optional<double> LiveAnalyzer::tempo() const { return m_fixedBPM ? m_fixedBPM : m_heardBPM; }

double LiveAnalyzer::beatsAt(double time) const {
    return m_anchorBeats + tempo().value_or(0) * (time - m_anchorTime) / 60;
}

double LiveAnalyzer::tempoWeight(double bpm) const {
    // The weight is 1 at 120 BPM and falls evenly per octave on both sides: 60 and 240 BPM both
    // get about 0.46. It settles the choice between a tempo and its double or half.
    const double octaves = std::log2(bpm / 120) / 0.8;
    return std::exp(-0.5 * octaves * octaves);
}

void LiveAnalyzer::resetTempoSearch() {
    m_tally.clear();
    m_farRuns = 0;
    m_candidate.reset();
    m_candidateRuns = 0;
}

double LiveAnalyzer::tallyScore(double bpm) const {
    const double F = m_frameRate * 60;
    const int minLag = std::max(liveAnalyzerTempoTruncated(F / 180), 2);
    const int maxLag = liveAnalyzerTempoTruncated(F / 70);
    const long lag = std::lround(F / bpm);
    if (lag < minLag - 1 || lag > maxLag + 1 || lag >= static_cast<long>(m_tally.size())) return 0;
    return tempoWeight(bpm) * m_tally[static_cast<size_t>(lag)];
}

void LiveAnalyzer::estimateTempo() {
    const double F = m_frameRate * 60;
    const int minLag = std::max(liveAnalyzerTempoTruncated(F / 180), 2);
    const int maxLag = liveAnalyzerTempoTruncated(F / 70);
    m_onset.last(m_onset.count, m_scratch);
    const int n = static_cast<int>(m_scratch.size());
    // Four periods of the slowest tempo must be held. At 100 frames a second the lags run from 33
    // (180 BPM) to 85 (70 BPM), so more than 340 onsets, 3.4 s, are needed.
    if (n <= 4 * maxLag) return;

    double total = 0;
    for (float v : m_scratch) total += v;
    const float mean = static_cast<float>(total / n);
    // Without this the mean would add a constant to each lag's product and hide the differences
    // between lags.
    for (float& v : m_scratch) v -= mean;

    std::vector<double> ac(static_cast<size_t>(maxLag + 2), 0.0);
    for (int k = std::max(minLag - 1, 0); k <= maxLag + 1; ++k) {
        float dot = 0;
        for (int i = 0; i < n - k; ++i) dot += m_scratch[i] * m_scratch[i + k];
        // Longer lags have fewer overlapping pairs; the average per pair keeps them comparable.
        ac[k] = static_cast<double>(dot) / (n - k);
    }
    if (m_tally.size() == ac.size()) {
        for (size_t k = 0; k < ac.size(); ++k) m_tally[k] = m_tally[k] * kTallyDecay + ac[k];
    } else {
        m_tally = ac;
    }

    int best = -1;
    double bestScore = -std::numeric_limits<double>::infinity();
    // The array also holds one lag beyond either end, outside this search, so that the parabola
    // below finds both neighbours even when the best lag is the first or last.
    for (int k = minLag; k <= maxLag; ++k) {
        const double score = tempoWeight(F / k) * m_tally[k];
        if (score > bestScore) {
            best = k;
            bestScore = score;
        }
    }
    if (best < 1 || bestScore <= 0) return;
    const double bpm = F / (best + parabolicOffset(m_tally[best - 1], m_tally[best], m_tally[best + 1]));

    if (!m_heardBPM) {
        if (!m_candidate || !near(bpm, *m_candidate)) {
            m_candidate = bpm;
            m_candidateRuns = 1;
            return;
        }
        // Two steps in a row agree: the tempo is heard, and its phase snapped to the kicks at once.
        m_heardBPM = bpm;
        m_anchorTime = analysisTime();
        m_anchorBeats = 0;
        m_candidate.reset();
        if (!m_fixedBPM) {
            alignPhase(true, *m_heardBPM);
            // alignPhase() leaves 0.3 of the shift as debt; dividing by 0.3 restores the whole
            // shift, which is applied here at once instead of being paid off over several
            // readings.
            m_anchorBeats += m_phaseDebt / 0.3;
            m_phaseDebt = 0;
        }
        return;
    }

    const double h = *m_heardBPM;
    if (near(bpm, h)) {
        // The anchor moves before the tempo changes, because beatsAt() applies the present tempo
        // to the whole time since the anchor. Ten seconds after it, going from 120 to 121 BPM
        // would otherwise make the count jump by 1/6 beat.
        if (!m_fixedBPM) advanceBeats();
        m_heardBPM = 0.98 * h + 0.02 * bpm;
        m_candidate.reset();
    } else if (near(bpm, 2 * h) || near(bpm, h / 2)) {
        m_candidate.reset();  // octave errors never replace the heard tempo
    } else if (bestScore >= 1.5 * tallyScore(h)) {
        if (m_candidate && near(bpm, *m_candidate)) {
            if (++m_candidateRuns >= 3) {
                if (!m_fixedBPM) advanceBeats();
                m_heardBPM = bpm;
                m_candidate.reset();
            }
        } else {
            m_candidate = bpm;
            m_candidateRuns = 1;
        }
    } else {
        m_candidate.reset();
    }
    if (!m_fixedBPM) alignPhase(false, *m_heardBPM);
}

// ---------------------------------------------------------------------------------------------------
// Phase

void LiveAnalyzer::alignPhase(bool snap, double tempoBPM) {
    const double F = m_frameRate * 60;
    m_lowFlux.last(m_lowFlux.count, m_scratch);
    const int n = static_cast<int>(m_scratch.size());
    if (n <= liveAnalyzerTempoTruncated(F / tempoBPM * 4)) return;
    const auto grid = tempo();
    if (!grid) return;

    std::array<double, kPhaseBins> H{};
    for (int j = 0; j < n; ++j) {
        if (!(m_scratch[j] > 0)) continue;
        const double f = static_cast<double>(m_frames - n + j);
        // The value is dated at the centre of its frame. m_frames − n is the index of the oldest
        // frame held, which relies on one push per analysed frame.
        const double t = m_offset + (f * m_hop + kAnalysisFrame / 2) / m_sampleRate;
        const double b = m_anchorBeats + *grid * (t - m_anchorTime) / 60;
        const int k =
            ((liveAnalyzerTempoTruncated((b - std::floor(b)) * kPhaseBins) % kPhaseBins) + kPhaseBins) %
            kPhaseBins;
        H[k] += m_scratch[j];
    }
    std::array<double, kPhaseBins> s{};
    double sum = 0;
    for (int k = 0; k < kPhaseBins; ++k) {
        // Neighbouring bins are blended around the circle, as kicks that straddle a bin edge, or
        // the end of the beat, would otherwise split their peak.
        s[k] = H[(k + kPhaseBins - 1) % kPhaseBins] + 2 * H[k] + H[(k + 1) % kPhaseBins];
        sum += s[k];
    }
    int best = 0;
    for (int k = 1; k < kPhaseBins; ++k) {
        if (s[k] > s[best]) best = k;
    }
    const double mean = sum / kPhaseBins;
    // A flat histogram shows no common phase, so without a peak 1.3 times the mean the grid stays
    // as it is.
    if (!(mean > 0 && s[best] > 1.3 * mean)) return;

    const double p =
        parabolicOffset(s[(best + kPhaseBins - 1) % kPhaseBins], s[best], s[(best + 1) % kPhaseBins]);
    // The shift brings the kicks' phase to a whole beat by the shorter way. A peak in bin 12 with
    // no offset lies at 12.5 / 48 = 0.26 and gives −0.26; one in bin 36 lies at 0.76 and gives
    // +0.24.
    double shift = -(best + 0.5 + p) / kPhaseBins;
    if (shift < -0.5) shift += 1;

    if (!snap) {
        if (std::abs(shift) > 0.3) {
            // A large error is believed only on the eighth time since the last correction.
            if (++m_farRuns < 8) return;
        }
    }
    m_farRuns = 0;
    m_phaseDebt = 0.3 * shift;  // set, not added: a new alignment replaces what was left of the old
    // A kick that comes late in the beat count's fraction gives a positive shift: the count lags,
    // so the tempo rises a little, by 0.24 % for a shift of 0.24.
    if (!snap && !m_fixedBPM && m_heardBPM) *m_heardBPM *= 1 + 0.01 * shift;
}

// ---------------------------------------------------------------------------------------------------
// Fixing, advancing, releasing and nudging

void LiveAnalyzer::fixTempo(std::optional<double> beatTime, double bpm) {
    TESSARON_ASSERT_MAIN();
    const double c = analysisTime();
    double cur = tempo() ? beatsAt(c) : 0;
    if (beatTime) {
        const double x = (c - *beatTime) * bpm / 60;
        // x is the count since the given beat; adding a whole number keeps the beat on it and
        // stays within half a beat of the old count. At 120 BPM, 0.25 s after the beat, x is 0.5,
        // and an old count of 7.2 becomes 7.5.
        cur = x + std::round(cur - x);
    }
    m_anchorBeats = cur;
    m_anchorTime = c;
    m_phaseDebt = 0;
    m_fixedBPM = bpm;
}

void LiveAnalyzer::advanceBeats() {
    const double c = analysisTime();
    if (!tempo()) {
        m_anchorBeats = 0;
    } else {
        m_anchorBeats = beatsAt(c);
    }
    m_anchorTime = c;
}

void LiveAnalyzer::releaseFixedTempo() {
    TESSARON_ASSERT_MAIN();
    // Must come before the reset, while beatsAt() still counts with the fixed tempo; the heard one
    // then goes on from that count.
    advanceBeats();
    m_fixedBPM.reset();
}

void LiveAnalyzer::nudgeBeats(double seconds) {
    TESSARON_ASSERT_MAIN();
    const auto t = tempo();
    if (!t) return;
    advanceBeats();
    // Lowering the count makes each whole beat fall later: at 120 BPM a nudge of 0.25 s takes off
    // half a beat.
    m_anchorBeats -= *t * seconds / 60;
}

// ---------------------------------------------------------------------------------------------------
// Test hooks

void LiveAnalyzer::setOnsetForTesting(const std::vector<float>& values) {
    m_onset = Ring(m_onset.size());
    for (float v : values) m_onset.push(v);
}

void LiveAnalyzer::setLowFluxForTesting(const std::vector<float>& values, std::int64_t frames) {
    m_lowFlux = Ring(m_lowFlux.size());
    for (float v : values) m_lowFlux.push(v);
    // alignPhase() dates the values back from m_frames, so the frame number must be set along with
    // them.
    m_frames = frames;
}

void LiveAnalyzer::setTempoStateForTesting(std::optional<double> heard, double anchorTime, double anchorBeats,
                                           std::optional<double> candidate) {
    m_heardBPM = heard;
    m_candidate = candidate;
    m_candidateRuns = candidate ? 1 : 0;
    m_anchorTime = anchorTime;
    m_anchorBeats = anchorBeats;
}

}  // namespace tessaron
