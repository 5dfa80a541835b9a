// The rules of tempo corrections, apart from the model that applies them: which tempi are accepted,
// how a typed tempo is read, how a run of taps grows and what tempo it gives, and which stored fixes are
// usable. Pure functions; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaron {

inline constexpr double kSlowestTempo = 30;    // BPM, accepted
inline constexpr double kFastestTempo = 300;   // BPM, accepted
inline constexpr double kDefaultTempo = 120;   // BPM, when none is known
inline constexpr double kTapRestartGap = 2.0;  // seconds: a longer gap starts a new tap run
inline constexpr std::size_t kTapsKept = 8;
inline constexpr std::size_t kTapsNeeded = 3;
inline constexpr double kTapSnap = 0.04;  // relative difference under which a tap snaps to the heard tempo

// True for a finite tempo within 30…300 BPM, both included.
bool tempoAccepted(double bpm);

// A tempo typed by the user: a plain decimal number ("128", "99.5", " 120 "), brought to 0.1 BPM and
// held within 30…300. None for anything else: empty text, words, "nan", "inf", hexadecimal numbers,
// trailing characters.
std::optional<double> parseTypedTempo(std::string_view text);

// Adds tap time `t` (seconds) to a tap run: a tap not later than the last one, or more than 2.0 s after
// it, starts the run again; at most the last 8 taps are kept.
void addTap(std::vector<double>& taps, double t);

// The tempo a tap run gives, or none: at least 3 taps; 60 over the middle gap (sorted, the upper middle
// for an even count). When `heard` is known and the tapped tempo lies within 4 % of half, once or twice
// it (tried in that order), that tempo is taken as it is; otherwise the tapped one rounded to 0.1 BPM.
// None as well when the result lies outside 30…300 or the taps are not finite and increasing.
std::optional<double> tappedTempo(const std::vector<double>& taps, std::optional<double> heard);

// The usable fix of one song: [tempo, beat offset], exactly two finite numbers with a tempo above 0;
// none for any other stored value.
std::optional<std::pair<double, double>> usableFix(const std::map<std::string, std::vector<double>>& fixes,
                                                   const std::string& song);

}  // namespace tessaron
