// Dot glyph views: which frame each shows (read back from the dots drawn), how music-driven ones follow
// the music and how often they ask for it, the turn-on sequences and icon tasks on the harness's clock,
// the dot grid in pixels, and the effect menus' pictures.
#include "kit/dot_glyph_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "dot_marks.h"
#include "kit_harness.h"
#include "platform/core/main_queue.h"

namespace tessaron {
namespace {

using testkit::FakeMusic;
using testkit::KitHarness;
using testkit::pictureOf;
using testkit::Recorder;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Eight frames, frame k lighting the one dot in row k, column k.
GlyphLoop diagonalLoop(int count = 8) {
    GlyphLoop loop;
    for (int k = 0; k < count; ++k) {
        GlyphPicture p{};
        // Bit 11 is the leftmost column, so frame 3 sets row 3 to 0x100. No two frames look alike,
        // which lets a picture name its frame. A count above 12 would run past the rows and make
        // the shift negative.
        p[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(1u << (11 - k));
        loop.push_back(p);
    }
    return loop;
}

TEST(EffectGlyph, FrameIndexWrapsBothWaysAndAnEmptyLoopDrawsNothing) {
    const GlyphLoop loop = diagonalLoop();
    // Wrapping follows the floor, not C++'s remainder: -9 is 7 more than -16, so it shows frame 7.
    // The last case is a multiple of 8 too large for 32 bits and would go wrong if the index were
    // narrowed.
    const struct {
        long long frame;
        int shown;
    } cases[] = {{0, 0}, {7, 7}, {-1, 7}, {17, 1}, {-9, 7}, {8000000000LL, 0}};
    Recorder rec;
    for (const auto& c : cases) {
        EffectGlyph{.frames = loop, .frame = c.frame, .colour = RGB{1, 0, 0}}.draw(rec.fresh(), {0, 0}, 24);
        EXPECT_EQ(pictureOf(rec.marks, 24), loop[static_cast<std::size_t>(c.shown)]) << c.frame;
    }
    // An empty loop has no length to wrap by, so it has to be handled before any remainder is
    // taken.
    EffectGlyph{.frames = {}, .frame = 3}.draw(rec.fresh(), {0, 0}, 24);
    EXPECT_TRUE(rec.marks.empty());

    // A 24-point glyph: pitch 2, dots 1.44 across, the first centred at (1, 1); high bits are not drawn.
    GlyphPicture corner{};
    // Sets bits 15 to 11. Just bit 11 belongs to the twelve columns, so one mark is expected, in
    // column 0.
    corner[0] = 0xF800;
    EffectGlyph::drawPicture(rec.fresh(), corner, {0, 0}, 24, RGB{});
    ASSERT_EQ(rec.marks.size(), 1u);
    EXPECT_FLOAT_EQ(rec.marks[0].centre().x, 1);
    EXPECT_FLOAT_EQ(rec.marks[0].centre().y, 1);
    EXPECT_NEAR(rec.marks[0].max.x - rec.marks[0].min.x, 1.44, 1e-5);

    EXPECT_TRUE(EffectGlyph::loop(EffectKind::bloom).size() == 8);
}

TEST(EffectGlyphPixels, DotsSitOnTheGridAtScaleTwo) {
    KitHarness h({60, 60});
    GlyphPicture all{};
    // Twelve low bits in each row light the whole grid, 144 dots.
    all.fill(0x0FFF);
    const RGB bg{0, 0, 0}, ink{1, 1, 1};
    const gl::Image image = h.render(
        [&] {
            ImGui::SetCursorScreenPos({4, 4});
            // At 48 points the pitch is 4 points, or 8 pixels in the image.
            EffectGlyph{.frames = std::span<const GlyphPicture>(&all, 1), .colour = ink}.show(48);
        },
        2);
    const auto found = testkit::dots(image, bg, ink);
    ASSERT_EQ(found.size(), 144u);
    for (const testkit::Dot& d : found) {
        // Points, relative to the glyph's corner at (4, 4).
        const double x = d.x / 2 - 4, y = d.y / 2 - 4;
        // Finds the nearest grid cell: x = 6 gives column 1, whose centre is 4 × 1.5 = 6. The
        // checks below then measure how far the dot is from that centre.
        const double c = std::round(x / 4 - 0.5), r = std::round(y / 4 - 0.5);
        EXPECT_NEAR(x, 4 * (c + 0.5), 0.25);
        EXPECT_NEAR(y, 4 * (r + 0.5), 0.25);
    }
}

TEST(PlayPauseGlyph, MorphFramesAndTheFrameForAProgress) {
    // One word per row, with bit 11 at the left. The first frame is a triangle pointing right; the
    // last repeats 0x198, which is columns 3, 4, 7 and 8, the two bars of a pause sign.
    const std::array<std::array<std::uint16_t, 12>, 5> expected{{
        {0x000, 0x100, 0x180, 0x1E0, 0x1F0, 0x1FC, 0x1FC, 0x1F0, 0x1E0, 0x180, 0x100, 0x000},
        {0x000, 0x180, 0x140, 0x1B0, 0x1F0, 0x1FC, 0x1FC, 0x1F0, 0x1B0, 0x140, 0x180, 0x000},
        {0x000, 0x1E0, 0x1A0, 0x1B0, 0x1D8, 0x1DC, 0x1DC, 0x1D8, 0x1B0, 0x1A0, 0x1E0, 0x000},
        {0x000, 0x1B0, 0x1B0, 0x198, 0x198, 0x1D8, 0x1D8, 0x198, 0x198, 0x1B0, 0x1B0, 0x000},
        {0x000, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x198, 0x000},
    }};
    for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(PlayPauseGlyph::frames()[j], expected[j]) << "frame " << j;
    // Equal addresses show that the frames are kept and handed out by reference, not built again
    // on a second call.
    EXPECT_EQ(&PlayPauseGlyph::frames(), &PlayPauseGlyph::frames());

    // Progress is rounded to the nearest of four steps: 0.12 × 4 = 0.48 gives 0 and 0.13 × 4 =
    // 0.52 gives 1. Values outside 0 to 1 are clamped, and NaN falls back to the first frame.
    const struct {
        double progress;
        int frame;
    } cases[] = {{0.12, 0}, {0.13, 1}, {0.5, 2}, {1.3, 4}, {-2, 0}, {kNaN, 0}, {kInf, 4}};
    for (const auto& c : cases) EXPECT_EQ(PlayPauseGlyph::frameFor(c.progress), c.frame) << c.progress;
    Recorder rec;
    PlayPauseGlyph{.progress = 0.5}.draw(rec.fresh(), {0, 0}, 12);
    EXPECT_EQ(pictureOf(rec.marks, 12), PlayPauseGlyph::frames()[2]);
}

TEST(MusicFrameIndex, BeatsWhilePlayingElseTheClock) {
    // Changes just the three fields the cases depend on and leaves the rest as in an empty frame.
    auto music = [](bool playing, double beats, double clock) {
        LiveEngine::Frame f = LiveEngine::Frame::empty();
        f.playing = playing;
        f.beats = beats;
        f.clock = clock;
        return f;
    };
    // While playing, the index is floor(beats × rate) wrapped by the count: -0.1 × 2 floors to -1
    // and shows 7. Stopped, the clock runs at four frames a unit whatever the rate, so 0.8 gives
    // 3. Times that aren't finite and an empty loop give 0.
    const struct {
        LiveEngine::Frame frame;
        double rate;
        std::size_t count;
        int index;
    } cases[] = {
        {music(true, 1.25, 9), 2, 8, 2},  {music(true, 1.25, 9), 4, 8, 5}, {music(false, 1.25, 0.8), 2, 8, 3},
        {music(true, -0.1, 0), 2, 8, 7},  {music(true, 1e12, 0), 4, 6, 4}, {music(true, kNaN, 0), 2, 8, 0},
        {music(false, 0, kInf), 2, 8, 0}, {music(true, 3, 0), 2, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(musicFrameIndex(c.frame, c.rate, c.count), c.index)
            << c.frame.beats << " " << c.frame.clock << " " << c.rate;
}

TEST(LiveGlyph, StepsTwoFramesABeatAndAsksAtMost30TimesASecond) {
    KitHarness h;
    FakeMusic fake;
    fake.install(h.kit());
    fake.music.playing = true;
    const GlyphLoop loop = diagonalLoop();
    Recorder rec;
    std::vector<int> shown;
    const double start = h.now();
    for (int i = 0; i < 60; ++i) {
        // The beat is set for the time the coming frame will have, one frame later than now. At
        // two beats a second and two frames a beat, the glyph steps every 0.25 s.
        fake.music.beats = (h.now() + KitHarness::kFrame - start) * 2;  // 120 beats a minute
        h.frame([&] {
            LiveGlyph(loop, true).draw(rec.fresh(), {0, 0}, 12, 1);
            const GlyphPicture p = pictureOf(rec.marks, 12);
            // A picture matching no frame of the loop adds nothing to the list, so the count of 60
            // below also proves that each drawing was a proper frame.
            for (int k = 0; k < 8; ++k)
                if (loop[static_cast<std::size_t>(k)] == p) shown.push_back(k);
        });
    }
    ASSERT_EQ(shown.size(), 60u);
    // Sixty drawings with at most 30 asks means that the glyph reuses the last music it got
    // between asks. The lower bound catches one that asks too seldom.
    EXPECT_LE(fake.asks, 30);
    EXPECT_GE(fake.asks, 29);
    // Four steps in the second: frames 0 … 4, each held for a quarter second.
    EXPECT_EQ(std::set<int>(shown.begin(), shown.end()), (std::set<int>{0, 1, 2, 3}));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));

    // Not playing: four frames per unit of the clock.
    fake.music.playing = false;
    fake.music.clock = 1.3;
    // The 0.1 s gap is longer than the thirtieth of a second between asks, so the stopped music is
    // read in this frame: 1.3 × 4 = 5.2 shows frame 5.
    h.frame([&] { LiveGlyph(loop, true).draw(rec.fresh(), {0, 0}, 12, 1); }, 0.1);
    EXPECT_EQ(pictureOf(rec.marks, 12), loop[5]);
}

TEST(LiveGlyph, OffAndReduceMotionShowFrameZeroWithoutAsking) {
    KitHarness h;
    FakeMusic fake;
    fake.install(h.kit());
    fake.music.playing = true;
    // Following this beat would show frame 3, so frame 0 below proves that the music is left
    // alone.
    fake.music.beats = 1.5;
    const GlyphLoop loop = diagonalLoop();
    const Theme& theme = Theme::paper();
    Recorder rec;
    for (const bool reduce : {false, true}) {
        h.reduceMotion = reduce;
        h.frame([&] { LiveGlyph(loop, false).draw(rec.fresh(), {0, 0}, 12, 2); }, KitHarness::kFrame, theme);
        EXPECT_EQ(pictureOf(rec.marks, 12), loop[0]);
        ASSERT_FALSE(rec.marks.empty());
        // A glyph that is off is drawn in ink taken 66 percent of the way to the background.
        EXPECT_EQ(rec.marks[0].colour, theme.ink.movedTowards(theme.bg, 0.66));
    }
    // Reduce Motion is still set from the loop's last pass. Here the glyph is on, so it keeps full
    // ink but stays at frame 0.
    h.frame([&] { LiveGlyph(loop, true).draw(rec.fresh(), {0, 0}, 12, 2); }, KitHarness::kFrame, theme);
    EXPECT_EQ(pictureOf(rec.marks, 12), loop[0]);
    EXPECT_EQ(rec.marks[0].colour, theme.ink);
    EXPECT_EQ(fake.asks, 0);

    h.reduceMotion = false;
    // The source's own loop follows the same rule: 1.5 beats × 2 gives frame 3.
    h.frame([&] { LiveGlyph(SourceKind::aura, true).draw(rec.fresh(), {0, 0}, 12, 2); });
    EXPECT_EQ(pictureOf(rec.marks, 12), sourceLoops().at(SourceKind::aura)[3]);
}

TEST(KeyGlyphView, LoopingKeysStepWithTheBeatOverTheirOnPicture) {
    KitHarness h;
    FakeMusic fake;
    fake.install(h.kit());
    fake.music.playing = true;
    fake.music.beats = 1.25;
    // Two distinct colours let the moving picture and the one beneath it be read separately from
    // the same marks.
    const RGB colour{1, 0, 0}, dim{0, 0, 1};
    Recorder rec;
    // Record runs at two frames a beat and the others at four, so 1.25 beats gives 2 and 5.
    const struct {
        KeyGlyph::Kind kind;
        int index;  // floor(1.25 × rate)
    } cases[] = {{KeyGlyph::Kind::loop, 5},
                 {KeyGlyph::Kind::bypass, 5},
                 {KeyGlyph::Kind::export_, 5},
                 {KeyGlyph::Kind::record, 2}};
    ImGuiID id = 10;
    for (const auto& c : cases) {
        const KeyGlyph glyph{c.kind};
        h.frame([&] {
            // A new ID for each kind keeps it from picking up state left by the one before.
            KeyGlyphView{.glyph = glyph, .on = true, .colour = colour, .dimColour = dim}.draw(
                rec.fresh(), {0, 0}, 12, ++id);
        });
        // A loop may be shorter than the index, so the expected frame is wrapped by the loop's own
        // length.
        const GlyphLoop& frames = glyph.frames(true);
        EXPECT_EQ(pictureOf(rec.marks, 12, {0, 0}, colour),
                  frames[static_cast<std::size_t>(c.index) % frames.size()])
            << static_cast<int>(c.kind);
        EXPECT_EQ(pictureOf(rec.marks, 12, {0, 0}, dim), glyph.picture(true));
    }
    // Off: the still picture alone, never the music.
    const int asks = fake.asks;
    h.frame([&] {
        KeyGlyphView{.glyph = KeyGlyph{KeyGlyph::Kind::loop}, .on = false, .colour = colour}.draw(
            rec.fresh(), {0, 0}, 12, 99);
    });
    EXPECT_EQ(pictureOf(rec.marks, 12), KeyGlyph{KeyGlyph::Kind::loop}.picture(false));
    EXPECT_EQ(fake.asks, asks);
}

TEST(KeyGlyphView, FreezePlaysItsTurnOnOnceOverTheDimOffPicture) {
    KitHarness h;
    const Theme& theme = Theme::dusk();
    const RGB colour{1, 0, 0};
    const KeyGlyph freeze{KeyGlyph::Kind::freeze};
    const GlyphLoop& sequence = KeyGlyph::freezeOnFrames();
    Recorder rec;
    bool on = true;
    auto draw = [&] {
        KeyGlyphView{.glyph = freeze, .on = on, .colour = colour}.draw(rec.fresh(), {0, 0}, 12, 5);
    };
    // Reads the marks in the key's colour alone, which leaves out the dim picture underneath.
    auto top = [&] { return pictureOf(rec.marks, 12, {0, 0}, colour); };

    constexpr double step = 1.0 / 64;  // exact, and never on a step's time
    // The second run shows that turning the key off and on again replays the sequence from its
    // start.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        h.frame(draw, step, theme);
        const double start = h.now();
        std::vector<std::pair<double, GlyphPicture>> seen{{0, top()}};
        // Twelve frames of 1/64 s cover 0.1875 s, well past the last change at 0.11 s, so the
        // resting picture is seen as well.
        for (int i = 0; i < 12; ++i) {
            h.frame(draw, step, theme);
            seen.emplace_back(h.now() - start, top());
            EXPECT_EQ(pictureOf(rec.marks, 12, {0, 0}, theme.dimInk()), freeze.picture(false));
        }
        // The first frame shows the sequence's start (also on the second run), it rests on the last.
        EXPECT_EQ(seen.front().second, sequence[0]);
        EXPECT_EQ(seen.back().second, sequence[2]);
        // Runs of the same picture are folded into one entry, so the comparison fails on a
        // skipped, repeated or returning step.
        std::vector<GlyphPicture> order;
        for (const auto& [t, picture] : seen)
            if (order.empty() || order.back() != picture) order.push_back(picture);
        EXPECT_EQ(order, (std::vector<GlyphPicture>{sequence[0], sequence[1], sequence[2]}));
        // Steps 0.055 s apart: each shows from the first frame drawn after its time.
        for (const auto& [t, picture] : seen)
            EXPECT_EQ(picture, sequence[std::min<std::size_t>(2, static_cast<std::size_t>(t / 0.055))]) << t;
        // A frame drawn while off has to come between the runs; without it the view would see no
        // change to on.
        on = false;
        h.frame(draw, step, theme);
        EXPECT_EQ(top(), freeze.picture(false));
        EXPECT_EQ(pictureOf(rec.marks, 12, {0, 0}, theme.dimInk()), GlyphPicture{});
        on = true;
    }

    // Reduce Motion: the on picture at once over the same underlay.
    h.reduceMotion = true;
    // Drawn off first for the same reason: Reduce Motion must be tested on a real turn-on, not on
    // a key that was on already.
    on = false;
    h.frame(draw, 0.01, theme);
    on = true;
    h.frame(draw, 0.01, theme);
    EXPECT_EQ(top(), freeze.picture(true));
    EXPECT_EQ(pictureOf(rec.marks, 12, {0, 0}, theme.dimInk()), freeze.picture(false));
}

TEST(KeyGlyphView, BlackoutHasNoUnderlayAndAGoneViewStopsItsSequence) {
    KitHarness h;
    const RGB colour{1, 0, 0};
    const KeyGlyph blackout{KeyGlyph::Kind::blackout};
    Recorder rec;
    h.frame([] {}, 100);  // lets any step left by an earlier test run first
    // The queue is shared by the whole process, so the checks compare with this count and not with
    // zero.
    const std::size_t before = MainQueue::shared().pending();
    h.frame([&] {
        KeyGlyphView{.glyph = blackout, .on = true, .colour = colour}.draw(rec.fresh(), {0, 0}, 12, 6);
    });
    // Any mark in another colour would be an underlay.
    for (const Painter::Mark& m : rec.marks) EXPECT_EQ(m.colour, colour);
    EXPECT_EQ(pictureOf(rec.marks, 12), KeyGlyph::blackoutOnFrames()[0]);
    // Turning on leaves one step waiting in the queue.
    EXPECT_EQ(MainQueue::shared().pending(), before + 1);
    // Frames that don't draw the view: its waiting step must go, which brings the queue back to
    // the earlier count.
    h.frame([] {});
    h.frame([] {});
    EXPECT_EQ(MainQueue::shared().pending(), before);
}

// Three frames: frame k lights row k of the 7 × 7 grid.
DotIcon rowsIcon(int count) {
    DotIcon icon;
    for (int k = 0; k < count; ++k) {
        DotIcon::Frame f(7, 0);
        // Seven low bits light the full width of the row. The count can be at most 7, the number
        // of rows.
        f[static_cast<std::size_t>(k)] = 0x7F;
        icon.frames.push_back(f);
    }
    return icon;
}

// The icon frame the marks show: the row that is lit.
int iconFrame(const std::vector<Painter::Mark>& marks) {
    if (marks.empty()) return -1;
    // The first mark is enough, since a frame of these icons lights a single row. A row is a
    // seventh of the view's size high.
    return static_cast<int>(std::floor(marks[0].centre().y / (DotIconView::kSize / 7)));
}

TEST(DotIconView, PlayingLoopsAndStopsAtOnce) {
    KitHarness h;
    const DotIcon icon = rowsIcon(3);
    Recorder rec;
    bool playing = false;
    auto draw = [&] { DotIconView{.icon = &icon, .playing = playing}.draw(rec.fresh(), {0, 0}, 3); };
    h.frame(draw);
    EXPECT_EQ(iconFrame(rec.marks), 0);
    ASSERT_EQ(rec.marks.size(), 7u);
    // Dots are 0.72 of a cell across, and a cell is 16 / 7 points.
    EXPECT_NEAR(rec.marks[0].max.x - rec.marks[0].min.x, 16.0 / 7 * 0.72, 1e-4);

    // Starting to play shows frame 1 at once, without waiting a step on the resting frame. It
    // still holds after 0.16 s and has moved on by 0.171 s.
    playing = true;
    h.frame(draw);
    EXPECT_EQ(iconFrame(rec.marks), 1);
    h.frame(draw, 0.16);
    EXPECT_EQ(iconFrame(rec.marks), 1);
    h.frame(draw, 0.011);
    EXPECT_EQ(iconFrame(rec.marks), 2);
    h.frame(draw, 0.17);
    EXPECT_EQ(iconFrame(rec.marks), 0);  // round the loop
    h.frame(draw, 0.17);
    EXPECT_EQ(iconFrame(rec.marks), 1);
    // Stopping returns to frame 0 in the very next drawing and doesn't finish the loop. The check
    // half a second later shows that no step left over moves it again.
    playing = false;
    h.frame(draw, 0.01);
    EXPECT_EQ(iconFrame(rec.marks), 0);
    h.frame(draw, 0.5);
    EXPECT_EQ(iconFrame(rec.marks), 0);

    // Reduce Motion and a one-frame icon never move.
    const DotIcon single = rowsIcon(1);
    h.reduceMotion = true;
    playing = true;
    h.frame(draw, 0.01);
    EXPECT_EQ(iconFrame(rec.marks), 0);
    h.reduceMotion = false;
    // `once` changes on each pass, which would replay a longer icon; with a single frame there is
    // nothing to step to.
    for (int i = 0; i < 3; ++i) {
        h.frame(
            [&] {
                DotIconView{.icon = &single, .playing = true, .once = i}.draw(rec.fresh(), {0, 0}, 4);
            },
            0.2);
        EXPECT_EQ(iconFrame(rec.marks), 0);
    }
    // A missing icon is accepted and draws nothing.
    h.frame([&] { DotIconView{.icon = nullptr, .playing = true}.draw(rec.fresh(), {0, 0}, 5); });
    EXPECT_TRUE(rec.marks.empty());
}

TEST(DotIconView, OncePlaysTheFramesOnAppearingAndOnEachChange) {
    KitHarness h;
    const DotIcon icon = rowsIcon(4);
    Recorder rec;
    int once = 1;
    auto draw = [&] { DotIconView{.icon = &icon, .once = once}.draw(rec.fresh(), {0, 0}, 7); };
    h.frame([] {}, 100);  // lets any step left by an earlier test run first
    std::vector<int> shown;
    h.frame(draw);
    shown.push_back(iconFrame(rec.marks));
    for (int i = 0; i < 5; ++i) {
        // Slightly longer than one step, so each drawing moves on by one frame. After frame 3 the
        // icon returns to 0 and rests there.
        h.frame(draw, 0.121);
        shown.push_back(iconFrame(rec.marks));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 0, 0, 0}));

    // The new value itself is the trigger; the run starts again at frame 1, although the view was
    // drawn all along.
    once = 2;
    h.frame(draw, 0.01);
    EXPECT_EQ(iconFrame(rec.marks), 1);
    h.frame(draw, 0.121);
    EXPECT_EQ(iconFrame(rec.marks), 2);

    // The view goes away mid-run: its steps are dropped, and nothing of it runs later.
    const std::size_t waiting = MainQueue::shared().pending();
    // Guards the subtraction below: with nothing waiting, the unsigned count would wrap round.
    EXPECT_GE(waiting, 1u);
    // Shorter than a step, so the waiting step disappears because the view wasn't drawn, not
    // because its time came.
    h.frame([] {}, 0.01);
    EXPECT_EQ(MainQueue::shared().pending(), waiting - 1);
    h.frame(draw, 1);
    EXPECT_EQ(iconFrame(rec.marks), 1);  // comes back with `once` still set: plays again from the start
}

TEST(EffectGlyph, MenuImageIsMadeOnceAndLitWhereTheGlyphIs) {
    KitHarness h;  // the main thread
    const MenuImage* first = EffectGlyph::menuImage(EffectKind::bloom);
    ASSERT_NE(first, nullptr);
    // The same pointer again shows that the image is kept and not made anew for each menu.
    EXPECT_EQ(EffectGlyph::menuImage(EffectKind::bloom), first);
    const GlyphPicture picture = EffectGlyph::loop(EffectKind::bloom)[0];
    int opaque = 0, clear = 0;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 12; ++c) {
            // Dot centres that fall inside a pixel (not on a pixel corner) are fully covered.
            if (r % 3 == 1 || c % 3 == 1) continue;
            // Twelve cells share 32 pixels. Column 0 has its centre at 1.33, inside pixel 1, while
            // column 1 falls on 4.0, a pixel edge, which is why the cells above are skipped.
            const int x = static_cast<int>((c + 0.5) * 32 / 12), y = static_cast<int>((r + 0.5) * 32 / 12);
            if (picture[static_cast<std::size_t>(r)] >> (11 - c) & 1) {
                EXPECT_EQ(first->alpha(x, y), 255) << r << "," << c;
                ++opaque;
            } else {
                EXPECT_EQ(first->alpha(x, y), 0) << r << "," << c;
                ++clear;
            }
        }
    // Without both counts the loop could pass having checked only lit cells or only empty ones.
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);
}

}  // namespace
}  // namespace tessaron
