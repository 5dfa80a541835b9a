// The offline analysis of a song file: per-frame curves of the eight bands, low, mid, high and level, the
// song's hits, tempo and beat grid, a 240-point overview, three growth curves and the strongest hits
// (strikes). Made once when a song is loaded, off the main thread, with the same frames, window, bands and
// flux as the live analyser, so that a song and live sound drive the stage alike. The lookups are read on
// every drawn frame at the song's time.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/media/audio_file.h"

namespace tessaron {

// Why a song could not be analysed, besides the file reader's own errors (MediaError).
enum class AnalyzerError {
    unreadable,  // the file cannot be read or analysed, or is longer than kLongestSong
    empty,       // the file has no frames, no channels or no sample rate
};

// The longest song that is analysed, in seconds (3 hours; about 65 MB of curves).
inline constexpr double kLongestSong = 3 * 3600.0;

// Opens a song file for reading at its own sample rate, mixed as asked; FFmpeg's error is passed on
// unchanged. Shared by the analysis (mono) and the song player (mono or stereo). Any thread.
std::variant<std::unique_ptr<AudioFile>, MediaError> openAudioFile(const std::filesystem::path& path,
                                                                   AudioFile::Channels channels);

struct SongAnalysis {
    struct Strike {
        double time = 0;      // seconds
        double strength = 0;  // 0.35…1
        bool operator==(const Strike&) const = default;
    };
    using Outcome = std::variant<SongAnalysis, AnalyzerError, MediaError>;

    double duration = 0;     // seconds: the file's length in frames / sample rate
    double frameRate = 100;  // analysis frames per second: sample rate / hop
    double offset = 0;       // seconds: the centre of frame 0, 1024 / sample rate
    // Per-frame curves, all of one length n; frame i is centred at offset + i / frameRate.
    std::array<std::vector<float>, 8> spectrum;      // the eight bands, 0…1
    std::vector<float> low;                          // 25–250 Hz, 0…1
    std::vector<float> mid;                          // 250–2000 Hz, 0…1
    std::vector<float> high;                         // 2000 Hz to 16 kHz or the Nyquist limit, 0…1
    std::vector<float> level;                        // frame level, 0…1
    std::vector<float> hits;                         // hit strength at each onset peak (0…1), 0 elsewhere
    std::optional<double> bpm;                       // tempo; replaced by the user's tempo fix
    double beatOffset = 0;                           // seconds: a beat, the beat grid's origin
    std::array<float, 240> overview{};               // loudness shape for the scrubber, 0…1
    std::array<std::vector<float>, 3> growthCurves;  // running shares of low, mid and high, 0 → 1
    std::vector<Strike> strikes;                     // the strongest hits, at least 0.33 s apart

    // Analyses the whole file. Blocks the calling thread (run it on a background queue); progress goes
    // out on this thread: from 0 to 0.9 while the file is read and measured (steps above 0.01), 0.95
    // once the hits are found, 1.0 at the end. Fails with `empty`, with `unreadable`, or with FFmpeg's
    // error when the file cannot be opened or its first read fails; a read failure later ends the
    // analysis early with what was read, while `duration` keeps the file's full length.
    static Outcome analyse(const std::filesystem::path& file, const std::function<void(double)>& progress);

    // The curve at song time t (seconds), between frames linearly, held at both ends; 0 for an empty
    // curve. Any thread.
    double value(const std::vector<float>& curve, double t) const;
    // 0…1: how much faster than on average over the song growth curve g (0 low, 1 mid, 2 high) rose over
    // the five seconds up to t; 1 at 1.5 times the average rate or more. 0 before 0.5 s.
    double growth(int g, double t) const;
    // The strongest hit in the frames after song time a up to and including the frame of b; 0 when
    // there is none or a is not before b. Adjacent intervals see each hit once.
    double peakHit(double a, double b) const;

    // Hits of at least 0.35 as strikes at their frames' times; a hit within 0.33 s of the last strike
    // replaces it when stronger and is passed over otherwise.
    static std::vector<Strike> findStrikes(const std::vector<float>& hits, double frameRate, double offset);
};

// Scales a curve into 0…1 between two of its percentiles (pl, ph in 0…1), the span widened to at least
// minSpan, then raised to the exponent.
void scaleCurve(std::vector<float>& curve, double pl, double ph, float minSpan, float exponent);

// Onset strength per frame: the flux above 1.15 × its local mean over ±0.25 s, at least 0.
std::vector<float> songOnsets(const std::vector<float>& flux, double frameRate);

// The raw onset value at each local maximum within ±0.05 s (of equal values the first wins), 0 elsewhere.
std::vector<float> songPeaks(const std::vector<float>& onset, double frameRate);

// The song's tempo from the autocorrelation of its onset curve, weighted towards 120 BPM; nothing when
// the song is too short (n ≤ 4 × the longest lag) or has no beat.
std::optional<double> songTempo(int n, const std::vector<float>& onset, double frameRate);

// A beat grid: one tempo and the time of one beat.
struct SongBeatGrid {
    double bpm = 0;         // beats per minute
    double beatOffset = 0;  // seconds: a beat, the grid's origin, within one period after `offset`
};

// The grid of one period that stays on the song's beat from start to end. The period is searched within
// 1 % of the tempo estimate `bpm` for the comb that best meets the onset peaks of the whole song (at
// sub-frame positions), then the phase is placed where the same comb gathers the most low-band flux.
// `onset` and `lowFlux` have one value per frame; frame i is centred at offset + i / frameRate. Nothing
// when bpm is not above 0 or there are no frames. Any thread.
std::optional<SongBeatGrid> songBeatGrid(double bpm, const std::vector<float>& onset,
                                         const std::vector<float>& lowFlux, double frameRate, double offset);

// The running sum of the curve's positive values over its whole sum: rises from near 0 to 1.
std::vector<float> growthCurve(const std::vector<float>& curve);

}  // namespace tessaron
