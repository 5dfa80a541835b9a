/*
 * Draws the song strip and edits the part of the song to be exported. show handles the play key,
 * double clicks, drags and length tabs, then paints dots, bar lines, playhead, grips, bubble and
 * time line. Positions along the strip are fractions of the song from 0 to 1, while the model's
 * exportRange is in seconds, so values are divided by the song's length on the way in. The static
 * functions do the arithmetic without drawing. The drag in progress lives in a State that the kit
 * keeps under the strip's ID.
 */
#include "export_sheet/export_song_strip.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/tab_path.h"
#include "kit/values/time_texts.h"
#include "platform/core/haptics.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

constexpr double kTabSlack = 0.05;  // seconds within which a part counts as a tab's length
constexpr float kRowGap = 10;       // points between the strip's row and its line
constexpr float kLineHeight = 22;   // points: the time line and the tabs

// Kept by the kit from frame to frame under the view's ID: the drag must survive between frames,
// and the drawn record is read later through drawn().
struct ViewState {
    ExportSongStrip::State strip;
    ExportSongStrip::Drawn drawn;
};

// 0 without a player; callers that divide by it raise it to at least 0.001 first, or give up.
double songLength(const AppModel& model) { return model.player ? model.player->duration() : 0; }

double songNow(const AppModel& model) {
    SongPlayer* player = songPlayer(model);
    return player ? player->currentTime() : 0;
}

// A missing tempo, zero, a negative number and NaN all come back as nullopt, since NaN > 0 is
// false too.
std::optional<double> tempoOf(const AppModel& model) {
    const std::optional<SongAnalysis>& analysis = model.analysis.get();
    if (!analysis || !analysis->bpm || !(*analysis->bpm > 0)) return std::nullopt;
    return analysis->bpm;
}

double beatOffsetOf(const AppModel& model) {
    const std::optional<SongAnalysis>& analysis = model.analysis.get();
    return analysis ? analysis->beatOffset : 0;
}

void tick() { KitContext::current().haptics().perform(Haptics::Pattern::alignment); }

}  // namespace

// Decides what a press at `g` takes hold of. Near a grip it is that grip, between the grips the
// whole part, and outside them the nearer end: with a part from 0.2 to 0.6, a press at 0.4 moves
// it whole and one at 0.9 takes the end. When both grips lie on one spot, a press within reach
// takes the end.
ExportSongStrip::Held ExportSongStrip::grab(double g, double lo, double hi, double w) {
    const double dS = std::abs(g - lo), dE = std::abs(g - hi);
    // The reach is in points while the distances are fractions, so it is divided by the track's
    // width.
    const double reach = kReach / std::max(1.0, w);
    if (dE <= reach && dE <= dS) return Held::end;
    if (dS <= reach) return Held::start;
    if (lo <= g && g <= hi) return Held::whole;
    return dE < dS ? Held::end : Held::start;
}

// A bar is four beats, 240 / bpm seconds: 2 at 120 bpm. With an offset of 0.5 in a 10-second song
// the lines fall at 0.5, 2.5, 4.5, 6.5 and 8.5 seconds, and the first and fifth are major. A
// non-finite offset is refused because the loop count could not be worked out from it.
std::vector<ExportSongStrip::BarLine> ExportSongStrip::barLines(std::optional<double> bpm, double beatOffset,
                                                                double duration) {
    std::vector<BarLine> lines;
    if (!bpm || !(*bpm > 0) || !(duration > 0) || !std::isfinite(beatOffset)) return lines;
    const double bar = 240 / *bpm;
    // The first bar at or after the song's start. An offset of 5 seconds with 2-second bars gives
    // n = −2 and a line at 1 second, so bars before the offset are drawn too.
    auto n = static_cast<std::int64_t>(std::ceil(-beatOffset / bar));
    // Each time is worked out from `n` instead of adding up bars, so rounding errors do not grow
    // along the song.
    for (double t = beatOffset + static_cast<double>(n) * bar; t < duration;
         ++n, t = beatOffset + static_cast<double>(n) * bar) {
        if (t > 0) lines.push_back({t / duration, n % 4 == 0});
    }
    return lines;
}

std::optional<std::string> ExportSongStrip::barText(double x, std::optional<double> bpm, double beatOffset,
                                                    double duration) {
    if (!bpm || !(*bpm > 0) || !(duration > 0)) return std::nullopt;
    if (x <= 0) return std::string("Start");
    if (x >= 1) return std::string("End");
    const double bar = 240 / *bpm;
    return "Bar " +
           std::to_string(static_cast<std::int64_t>(std::floor((duration * x - beatOffset) / bar)) + 1);
}

std::optional<std::pair<double, double>> ExportSongStrip::doubleClickPart(double x, double duration,
                                                                          std::optional<double> bpm,
                                                                          double beatOffset) {
    if (!(duration > 0)) return std::nullopt;
    const double t = std::clamp(duration * x, 0.0, duration);
    double start = 0, len = 0;
    if (bpm && *bpm > 0) {
        const double bar = 240 / *bpm;
        const double s = beatOffset + bar * std::floor((t - beatOffset) / bar);
        len = std::min(8 * bar, duration);
        // Near the end the part slides back to keep its full length: a click at 97 seconds in that
        // song gives 84 to 100. A song shorter than eight bars is taken whole.
        start = std::min(std::max(s, 0.0), duration - len);
    } else {
        len = std::min(15.0, duration);
        start = std::min(t, duration - len);
    }
    return std::pair{start / duration, (start + len) / duration};
}

// Keeps the start if the length fits after it, else moves it back: 30 seconds from 80 in a
// 100-second song becomes 0.7 to 1.
std::optional<std::pair<double, double>> ExportSongStrip::tabPart(double seconds, double duration,
                                                                  double start) {
    if (!(duration > 0)) return std::nullopt;
    const double len = std::min(seconds, duration);
    const double s = std::min(start, duration - len);
    return std::pair{s / duration, (s + len) / duration};
}

// Answers with the tab's own value: 0 for the whole song, −1 when no tab fits. The whole song is
// tested first, so a part covering a 30-second song lights that tab and not the 30.
int ExportSongStrip::litTab(ExportWhat what, double start, double end, double length) {
    const double span = end - start;
    if (what == ExportWhat::wholeSong || span >= length - kTabSlack) return 0;
    for (int v : {15, 30, 60})
        if (std::abs(span - v) <= kTabSlack) return v;
    return -1;
}

// Turns the loudness levels into columns of dots, one column per 5 points of width. A box 500 wide
// and 54 high gives 100 columns of at most 9 dots.
std::vector<ExportSongStrip::Column> ExportSongStrip::columns(const std::vector<float>& levels, double w,
                                                              double h) {
    const auto count = static_cast<std::size_t>(std::max(1.0, std::floor(w / 5)));
    const int rows = std::max(1, static_cast<int>(std::floor(h / 5)) - 1);
    const std::size_t n = levels.size();
    std::vector<double> means(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // Each column averages its own slice of the levels. With fewer levels than columns the
        // slice is widened to one level, so neighbours repeat it; with no levels the mean is 0 and
        // the column shows a single dot.
        const std::size_t a = i * n / count;
        const std::size_t b = std::min(n, std::max(a + 1, (i + 1) * n / count));
        double sum = 0;
        for (std::size_t k = a; k < b; ++k) sum += levels[k];
        means[i] = b > a ? sum / static_cast<double>(b - a) : 0;
    }
    std::vector<double> sorted = means;
    std::sort(sorted.begin(), sorted.end());
    // The scale starts at the value a tenth of the way up the sorted means, so a few very quiet
    // columns do not flatten the rest. The 0.0001 below keeps the divisor above zero when the
    // means are equal.
    const double low = sorted[count / 10];
    const double top = sorted.back();
    const double span = std::max(top, low + 0.0001) - low;
    std::vector<Column> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double v = std::clamp((means[i] - low) / span, 0.0, 1.0);
        // The power pushes middling levels down so that peaks stand out: half way up the scale
        // gives 0.287 × 9 = 2.6, drawn as 3 dots out of 9.
        out[i].dots = std::max(1, static_cast<int>(std::round(std::pow(v, 1.8) * rows)));
        // Runs from 0 at the first column to 1 at the last. Counting at least 2 avoids dividing by
        // zero for a lone column.
        out[i].fraction = static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(count, 2) - 1);
    }
    return out;
}

// While playing, the first time counts from the part's start: at 42 seconds in a part from 30 to
// 60 it shows 12 of 30 seconds. It is held at 0 when the player is still before the start.
std::string ExportSongStrip::timeLine(bool playing, double start, double end, double now) {
    if (!playing) return clockText(start) + " \u2013 " + clockText(end);
    return clockText(std::max(0.0, now - start)) + " of " + clockText(end - start) + "  \u00b7  " +
           clockText(now) + " in the song";
}

// The outer max wins, so on a strip too narrow for both margins the bubble keeps the left one.
double ExportSongStrip::bubbleX(double fraction, double w, double width) {
    const double x = kInset + fraction * w;
    const double edge = kBubbleEdge;
    return std::max(edge, std::min(x, width - edge));
}

std::string ExportSongStrip::playHelp(bool playing) {
    return playing ? "Stop playing the part (Space)"
                   : "Play the part round and round on the stage, as the video will be (Space)";
}

std::string ExportSongStrip::accessibilityValue(double start, double end) {
    return clockText(start) + " to " + clockText(end);
}

// Returns `x` untouched when the model has no bar to snap to. The haptic tick comes when the bar
// changes, and not for the first bar recorded, so taking hold of a grip is silent.
double ExportSongStrip::snap(AppModel& model, State& state, double x) {
    const std::optional<std::pair<double, std::int64_t>> snapped = model.snapToBar(x);
    if (!snapped) return x;
    if (!state.lastBar || *state.lastBar != snapped->second) {
        if (state.lastBar) tick();
        state.lastBar = snapped->second;
    }
    return snapped->first;
}

void ExportSongStrip::dragChanged(AppModel& model, State& state, double startX, double x, double width,
                                  bool command) {
    const double w = trackWidth(width);
    const double length = std::max(0.001, songLength(model));
    const auto [start, end] = model.exportRange();
    // The first call of a drag fixes what is held and where the part lay, measured from the point
    // of the press and not from where the pointer is by now.
    if (!state.held) {
        const double lo = start / length, hi = std::max(start, end) / length;
        const double g = (startX - kInset) / w;
        state.held = Hold{grab(g, lo, hi, w), lo, hi, g};
    }
    const Hold& hold = *state.held;
    double f = std::clamp((x - kInset) / w, 0.0, 1.0);
    if (hold.part == Held::whole) {
        const double len = hold.hi - hold.lo;
        // The part moves by the pointer's distance from the press and keeps its length. A part
        // from 0.2 to 0.5 grabbed at 0.3 and dragged to 0.6 starts at 0.5; dragged to 0.9 it stops
        // at 0.7, where its end meets the song's.
        double s = std::min(std::max(hold.lo + f - hold.grabbed, 0.0), 1 - len);
        if (!command) s = snap(model, state, s);
        // Clamped again, because the nearest bar may lie outside the range that keeps the part
        // within the song.
        s = std::min(std::max(s, 0.0), 1 - len);
        state.readout = clockText(length * s) + " \u2013 " + clockText(length * (s + len));
        model.setExportPart(s, s + len);
        return;
    }
    if (!command) f = snap(model, state, f);
    const std::optional<std::string> bar = barText(f, tempoOf(model), beatOffsetOf(model), songLength(model));
    state.readout = bar ? *bar + "  \u00b7  " + clockText(length * f) : clockText(length * f);
    if (hold.part == Held::end) {
        // A grip stops at the other one instead of passing it, so the start stays at or before the
        // end.
        model.setExportPart(start / length, std::max(f, start / length));
    } else {
        model.setExportPart(std::min(f, end / length), end / length);
    }
}

// A click in the strip's margin gives a fraction below 0 or above 1, which doubleClickPart clamps.
void ExportSongStrip::doubleClick(AppModel& model, double x, double width) {
    const double f = (x - kInset) / trackWidth(width);
    const std::optional<std::pair<double, double>> part =
        doubleClickPart(f, songLength(model), tempoOf(model), beatOffsetOf(model));
    if (!part) return;
    tick();
    model.setExportPart(part->first, part->second);
}

void ExportSongStrip::chooseTab(AppModel& model, int seconds) {
    if (seconds == 0) {
        model.setExportWhat(ExportWhat::wholeSong);
        // The range is read after the change above. If the part is playing and the song now stands
        // outside the range, it goes back to the start; otherwise it plays on undisturbed.
        if (model.playingPart.get()) {
            const auto [start, end] = model.exportRange();
            const double now = songNow(model);
            if (now < start - kTabSlack || now > end) {
                if (SongPlayer* player = songPlayer(model)) player->seek(start);
            }
        }
        return;
    }
    const double duration = songLength(model);
    const std::optional<std::pair<double, double>> part =
        tabPart(seconds, duration, model.exportRange().first);
    if (part) model.setExportPart(part->first, part->second);
}

float ExportSongStrip::height() { return kHeight + kRowGap + kLineHeight; }

// Call it under the same ImGui ID stack as show, or the key differs. A strip that is not on screen
// gives an empty record.
ExportSongStrip::Drawn ExportSongStrip::drawn(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = ImGui::GetID(id);
    if (!kit.onScreen(key)) return {};
    return kit.state<ViewState>(key).drawn;
}

void ExportSongStrip::show(const char* id, float width) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.38);
    ViewState& view = kit.state<ViewState>(ImGui::GetID(id));
    State& state = view.strip;
    Drawn& drawn = view.drawn;
    drawn = {};
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const bool playing = model.playingPart.get();
    const double duration = songLength(model);
    const double length = std::max(0.001, duration);
    // Read before the mouse is handled, so a drag in this frame changes the model now and moves
    // the grips in the next.
    const auto [start, end] = model.exportRange();
    const double lo = start / length, hi = std::max(start, end) / length;
    ImGui::PushID(id);

    // The play key.
    ImGui::SetCursorScreenPos(origin);
    AppModel* m = &model;
    const bool pressed =
        KeyStyle{.sunk = playing, .padding = {0, 0, 0, 0}}.button("play", {kKey, kHeight}, [&](ImVec2 at) {
            Painter painter = Painter::window();
            KeyGlyphView{
                .glyph = KeyGlyph{KeyGlyph::Kind::play}, .on = playing, .colour = playing ? theme.ink : faint}
                .draw(painter, {at.x + (kKey - 18) / 2, at.y + (kHeight - 18) / 2}, 18,
                      ImGui::GetID("glyph"));
        });
    drawn.keyMin = ImGui::GetItemRectMin();
    drawn.keyMax = ImGui::GetItemRectMax();
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= 0.5f)
        showTooltip(playHelp(playing).c_str());
    if (pressed) m->togglePartPlay();

    // The strip.
    const float stripWidth = std::max(1.0f, width - kKey - 12);
    const ImVec2 smin{origin.x + kKey + 12, origin.y};
    const ImVec2 smax{smin.x + stripWidth, smin.y + kHeight};
    const double w = trackWidth(stripWidth);
    drawn.stripMin = smin;
    drawn.stripMax = smax;
    ImGui::SetCursorScreenPos(smin);
    ImGui::InvisibleButton("strip", {stripWidth, kHeight});
    const ImGuiIO& io = ImGui::GetIO();
    // The double click is tested before the drag, so its second press sets a new part and does not
    // take hold of the old one in that frame.
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0)) {
        doubleClick(model, io.MousePos.x - smin.x, stripWidth);
    } else if (ImGui::IsItemActive() && ImGui::IsMouseDragging(0, 1)) {
        // The first call goes through to take hold; after that a resting pointer leaves the model
        // alone.
        if (!state.held || io.MouseDelta.x != 0 || io.MouseDelta.y != 0)
            dragChanged(model, state, io.MouseClickedPos[0].x - smin.x, io.MousePos.x - smin.x, stripWidth,
                        io.KeyCtrl);
    }
    // Runs after the drag test, so a release ends the hold in the same frame, before the bar lines
    // and bubble are drawn.
    if (state.held && !ImGui::IsItemActive()) dragEnded(state);

    ImDrawList* list = ImGui::GetWindowDrawList();
    Painter painter = Painter::window();
    // The well.
    Face::draw(list, {smin, smax, 9}, Face::fills(true, false), 30, theme);
    // The dots, in a box w wide and 54 high, 4 in and 4 down.
    const ImVec2 box{smin.x + kInset, smin.y + kInset};
    const std::optional<SongAnalysis>& analysis = model.analysis.get();
    static const std::vector<float> none;
    const std::vector<Column> cols = columns(analysis ? analysis->level : none, w, kDots);
    const RGB outside = theme.ink.movedTowards(theme.bg, 0.66);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const bool inside = lo <= cols[i].fraction && cols[i].fraction <= hi;
        const float cx = box.x + 5 * static_cast<float>(i) + 2.5f;
        for (int k = 0; k < cols[i].dots; ++k) {
            // Centres a column on the box's middle: three dots stand at −5, 0 and +5 points.
            const float cy = box.y + kDots / 2 + (static_cast<float>(k) - (cols[i].dots - 1) / 2.0f) * 5;
            painter.circle({cx, cy}, 1.3f, inside ? theme.ink : outside, inside ? 1 : 0.55);
        }
    }
    // Bar lines are shown while something is held, when they help to aim.
    if (state.held) {
        for (const BarLine& line : barLines(tempoOf(model), beatOffsetOf(model), duration)) {
            const float x = box.x + static_cast<float>(line.pos * w) - 0.5f;
            painter.rect({x, box.y + kDots - (line.major ? 9 : 5)}, {x + 1, box.y + kDots}, faint);
            ++drawn.ticks;
        }
    }
    if (playing) {
        const float x = box.x + static_cast<float>(songNow(model) / length * w) - 0.5f;
        painter.rect({x, box.y - 2}, {x + 1, box.y + kDots + 2}, theme.ink);
        drawn.playhead = true;
    }
    // The grips.
    auto grip = [&](double f, bool lit) {
        const float cx = smin.x + kInset + static_cast<float>(f * w);
        Face::draw(list, {{cx - 4, smin.y}, {cx + 4, smax.y}, 3}, Face::fills(lit, false), 10, theme);
        painter.rect({cx - 0.75f, smin.y + 7}, {cx + 0.75f, smax.y - 7}, theme.live, 1, 0.75f);
        return cx;
    };
    // Holding the whole part lights both grips, since it is neither end alone.
    const bool holdsStart = state.held && state.held->part != Held::end;
    const bool holdsEnd = state.held && state.held->part != Held::start;
    drawn.startX = grip(lo, holdsStart);
    drawn.endX = grip(hi, holdsEnd);
    // The bubble.
    if (state.held && state.readout) {
        const double f = state.held->part == Held::start ? lo
                         : state.held->part == Held::end ? hi
                                                         : (lo + hi) / 2;
        const FontFace face = Font::ui10_5();
        const ImVec2 text = face.measure(*state.readout);
        const float cx = smin.x + static_cast<float>(bubbleX(f, w, stripWidth));
        // The bubble is 20 points high and centred 16 above the strip, so it reaches 26 up, the
        // gap the setup card leaves between stage and strip.
        const float cy = smin.y - 16;
        const ImVec2 bmin{cx - text.x / 2 - 7, cy - 10}, bmax{cx + text.x / 2 + 7, cy + 10};
        KeyFace{}.draw(list, bmin, bmax, theme);
        painter.text(face, {bmin.x + 7, cy - text.y / 2}, *state.readout, theme.ink);
        drawn.bubbleCentre = ImVec2{cx, cy};
    }

    // The line under it: the times and the length tabs.
    const float lineY = origin.y + kHeight + kRowGap;
    const FontFace mono = Font::mono12();
    drawn.timeLine = timeLine(playing, start, end, songNow(model));
    // Under the play key an empty 34 points, then the line 10 points on.
    painter.text(mono, {origin.x + kKey + 10, lineY + (kLineHeight - mono.size) / 2 - 2}, drawn.timeLine,
                 playing ? theme.ink : faint);
    std::vector<std::string> titles;
    const std::vector<int> values{15, 30, 60, 0};
    const int lit = litTab(model.exportWhat.get(), start, end, length);
    float tabsWidth = 0;
    const FontFace ui = Font::ui13();
    // The tabs end at the right edge, so their width has to be known before they are placed: four
    // titles plus three slashes with spacing on both sides. The titles here must match those
    // handed to TabPath.
    for (int v : values) {
        titles.push_back(v == 0 ? std::string("Whole song") : clockText(v));
        tabsWidth += ui.measure(titles.back()).x;
    }
    tabsWidth += 3 * (2 * TabRow::kSpacing + ui.measure("/").x);
    ImGui::SetCursorScreenPos({origin.x + width - tabsWidth, lineY});
    ImGui::BeginGroup();
    TabPath<int>{.items = values,
                 .title = [](const int& v) { return v == 0 ? std::string("Whole song") : clockText(v); },
                 .selection = lit,
                 .onSelect = [m](const int& v) { chooseTab(*m, v); }}
        .show("lengths");
    // Grouping makes the tabs one item, so the hover test below covers the whole row.
    ImGui::EndGroup();
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= 0.5f) showTooltip(kTabsHelp);
    ImGui::PopID();
    // Claims the strip's full size as one item, since its pieces were placed by hand.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width, height()});
}

}  // namespace tessaron
