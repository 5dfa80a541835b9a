// The part lights of a frame on a fake host clock: the watch's lights and group strikes, the press
// travel, the power run's flashes and sweeps, the beat pulse and when the model stops stirring.
#include <gtest/gtest.h>

#include <cmath>

#include "models3d/controller_renderer.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"

namespace tessaron {
namespace {

using Kind = ControllerPart::Kind::Case;

// The part gets no index of its own: its place in `profile.parts` is the number that `glow`,
// `travel` and `active` use, so the push order in the profiles below matters.
ControllerPart controllerPartStatePart(Kind kind, double x, double y, std::optional<MIDIControlKey> key) {
    ControllerPart p(kind, {x, y, 10, 10});
    p.key = key;
    return p;
}

// Eight pads in two rows (notes 36…43, parts 0…7), two knobs (CC 70 and 71, parts 8 and 9) and a tap
// button (CC 80, part 10).
ControllerProfile padsAndKnobs() {
    ControllerProfile p;
    p.size = {200, 100};
    for (int i = 0; i < 8; ++i) {
        // Columns come from i % 4 and rows from i / 4, so pad 5 sits at x 30, y 30 and answers
        // note 41.
        p.parts.push_back(controllerPartStatePart(Kind::pad, 10 + (i % 4) * 20, 10 + (i / 4) * 20,
                                                  MIDIControlKey::note(static_cast<std::uint8_t>(36 + i))));
    }
    p.parts.push_back(controllerPartStatePart(Kind::knob, 120, 10, MIDIControlKey::cc(70)));
    p.parts.push_back(controllerPartStatePart(Kind::knob, 140, 10, MIDIControlKey::cc(71)));
    ControllerPart tap = controllerPartStatePart(Kind::button, 160, 10, MIDIControlKey::cc(80));
    tap.role = ControllerJob(ControllerJob::Kind::tap);
    p.parts.push_back(tap);
    return p;
}

// Four pads (notes 36…39) in groups of four, selected by three keyless buttons (parts 4, 5, 6).
ControllerProfile grouped() {
    ControllerProfile p;
    p.size = {200, 100};
    for (int i = 0; i < 4; ++i) {
        p.parts.push_back(controllerPartStatePart(Kind::pad, 10 + i * 20, 10,
                                                  MIDIControlKey::note(static_cast<std::uint8_t>(36 + i))));
    }
    for (int i = 0; i < 3; ++i)
        p.parts.push_back(controllerPartStatePart(Kind::button, 10 + i * 20, 40, std::nullopt));
    // Base note 36, four notes to a group, then the selector part of each group. Note 44 gives (44
    // - 36) / 4 = 2, hence part 6.
    p.groups = ControllerProfile::Groups{36, 4, {4, 5, 6}};
    return p;
}

class PartState : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads `m_now` at each call, so a test moves time by assigning the field and
        // needs no sleeping.
        setHostClockForTesting([this] { return m_now; });
        m_renderer = ControllerRenderer::withoutDevice();
        m_renderer->profile = padsAndKnobs();
    }
    void TearDown() override {
        // Work still queued runs here, while the renderer, the watch and the fake clock exist.
        MainQueue::shared().drain();
        // The installed clock captures `this`, so it has to go before the fixture is destroyed.
        setHostClockForTesting({});
    }
    // The renderer gets a weak handle while the fixture keeps the watch. The controller's id must
    // equal the one the tests pass to `turn`, `press` and `struck`, or their input would belong to
    // another controller.
    void watchOwnController() {
        m_renderer->watch = m_watch.weak();
        m_renderer->controller = MIDIController{ControllerWatch::ownController, "Own", ""};
    }
    ControllerRenderer::PartState frame(bool live = true) { return m_renderer->partState(m_now, live); }
    // Live frames 0.05 s apart until travel has settled.
    void settle() {
        // Moves the fake clock on by 10 s, so tests that need a fixed start time must read it
        // afterwards.
        for (int i = 0; i < 200; ++i) {
            m_now += 0.05;
            frame();
        }
    }

    double m_now = 100;
    // The factory hands back a null transport: the tests feed the watch directly and no MIDI
    // device is involved.
    ControllerWatch m_watch{[](std::function<void()>) { return std::unique_ptr<MidiTransport>(); }};
    std::shared_ptr<ControllerRenderer> m_renderer;
};

// -1 means the part has no entry at all, which differs from an entry of 0, a part held dark by a
// power run.
double glowOf(const ControllerRenderer::PartState& s, int controllerPartStatePart) {
    const auto it = s.glow.find(controllerPartStatePart);
    return it == s.glow.end() ? -1 : it->second;
}

TEST_F(PartState, WithoutAWatchOnlyActivePartsGlow) {
    m_renderer->active = {2};
    const auto s = frame();
    EXPECT_EQ(s.glow, (std::map<int, double>{{2, 0.42}}));
    EXPECT_TRUE(s.values.empty());
    EXPECT_TRUE(s.flashing.empty());
    EXPECT_TRUE(s.looks.empty());
    // Live travel approaches its target over several frames, so one frame would not reach full
    // press.
    settle();
    EXPECT_FLOAT_EQ(m_renderer->travel.at(2), 1.0f);  // 0.42 is past full press
}

TEST_F(PartState, TheWatchGivesValuesAndGroupStrikesLightTheirSelector) {
    watchOwnController();
    m_watch.turn(ControllerWatch::ownController, 70, 0.25, true);
    m_watch.press(ControllerWatch::ownController, 37, true, 1);
    auto s = frame();
    EXPECT_EQ(s.values, (std::map<int, double>{{8, 0.25}}));
    EXPECT_GE(glowOf(s, 1), 0.4);  // held

    m_renderer->profile = grouped();
    // A strike 0.45 s old on note 44: the first pad's note folded into group 2.
    m_watch.struck.set({{ControllerWatch::ownController, {{MIDIControlKey::note(44), {m_now - 0.45, 0.3}}}}});
    s = frame();
    EXPECT_NEAR(glowOf(s, 6), 0.25, 1e-12);
    EXPECT_EQ(glowOf(s, 4), -1);
    EXPECT_EQ(glowOf(s, 5), -1);
    // Too old or on a key no part answers: nothing.
    m_watch.struck.set(
        {{ControllerWatch::ownController,
          {{MIDIControlKey::note(44), {m_now - 0.95, 1}}, {MIDIControlKey::note(90), {m_now, 1}}}}});
    // 0.95 s is past the 0.9 s fade. Note 90 is fresh, but folds into group 13 and there are three
    // selectors.
    s = frame();
    EXPECT_EQ(glowOf(s, 6), -1);
}

TEST_F(PartState, TravelFollowsTheGlow) {
    m_renderer->profile = grouped();
    watchOwnController();
    struct Case {
        const char* name;
        double glow;  // of the selector, by a group strike's age
        bool live;
        double pause;  // since the last frame
        float before;  // travel before
        float after;
    };
    // Inverse of the strike fade, giving the age at which a strike glows by g. For 0.35 that is
    // about 0.37 s.
    const auto ageFor = [](double g) { return 0.9 * (1 - std::sqrt(g)); };
    // A live step counts at most 0.05 s, however long the pause. With the press constant of 0.035
    // s it covers about 0.76 of the way.
    const float oneStepIn = static_cast<float>(1 - std::exp(-0.05 / 0.035));
    // The target is glow / 0.35, capped at 1, so 0.175 asks for half travel. A still jumps
    // straight there, whatever the pause; a live frame eases, with 0.035 s going in and a slower
    // 0.09 s coming out, which leaves about 0.80 after 0.02 s. An `after` of -1 means the entry
    // must be gone.
    for (const Case c : {Case{"0.35 still: full", 0.35, false, 0.01, 0, 1},
                         Case{"0.175 still: half", 0.175, false, 0.01, 0, 0.5f},
                         Case{"long pause: one clamped step", 0.35, true, 30, 0, oneStepIn},
                         Case{"letting go", 0, true, 0.02, 1, static_cast<float>(std::exp(-0.02 / 0.09))},
                         Case{"run out: dropped", 0, false, 0.02, 0.5f, -1}}) {
        SCOPED_TRACE(c.name);
        m_renderer->travelled = m_now - c.pause;
        m_renderer->travel = {{6, c.before}};
        // The press point shares the life of the travel entry: kept while the part is still moving
        // out, erased with it.
        m_renderer->pressedAt = {{6, {0, 0}}};
        std::map<MIDIControlKey, ControllerWatch::Strike> strikes;
        // A glow of 0 leaves the strike map empty, so the selector has nothing to follow but its
        // release.
        if (c.glow > 0) strikes[MIDIControlKey::note(44)] = {m_now - ageFor(c.glow), 1};
        m_watch.struck.set({{ControllerWatch::ownController, strikes}});
        m_renderer->stirring = false;
        frame(c.live);
        if (c.after < 0) {
            EXPECT_FALSE(m_renderer->travel.contains(6));
            EXPECT_FALSE(m_renderer->pressedAt.contains(6));
        } else {
            EXPECT_NEAR(m_renderer->travel.at(6), c.after, 1e-5);
            EXPECT_TRUE(m_renderer->pressedAt.contains(6));
        }
        // Stills record their time too, so the next live frame measures its step from them.
        EXPECT_EQ(m_renderer->travelled, m_now);
        if (!c.live) {
            EXPECT_FALSE(m_renderer->stirring);  // a still leaves it alone
        }
    }
}

TEST_F(PartState, PowerOnFlashesInSweepOrder) {
    const auto order = m_renderer->profile->sweepOrder();
    ASSERT_EQ(order.size(), 8u);
    // The last part in the order is also active, so the loop compares a plain part with one that
    // has a glow of its own to return to.
    const int lit = order[7];
    m_renderer->active = {lit};
    m_renderer->boot(std::nullopt, false);
    const double start = m_now;
    for (const std::size_t k : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(k);
        const int p = order[k];
        // Eight turns share 0.75 s after a 0.12 s lead: part 0 of the order starts at 0.12 s, part
        // 7 at about 0.776 s.
        const double first = 0.12 + static_cast<double>(k) * 0.75 / 8;
        m_now = start + first - 0.01;
        EXPECT_EQ(glowOf(frame(), p), 0);  // held dark
        const double steps[] = {1.0, 1.0, 0.55, 0.25};
        // Each step lasts 0.07 s and is sampled 0.03 s in, clear of its edges. The active part
        // takes the larger of step and 0.42, so its last step reads 0.42 and not 0.25.
        for (int step = 0; step < 4; ++step) {
            m_now = start + first + step * 0.07 + 0.03;
            const auto s = frame();
            EXPECT_DOUBLE_EQ(glowOf(s, p), p == lit ? std::max(steps[step], 0.42) : steps[step]);
            EXPECT_EQ(s.flashing.contains(p), p != lit);  // an active part is not flashing
        }
        // Four steps end at 0.28 s, so by 0.3 s the run has let go of the part.
        m_now = start + first + 0.3;
        const auto s = frame();
        EXPECT_FALSE(s.flashing.contains(p));
        EXPECT_EQ(glowOf(s, p), p == lit ? 0.42 : -1);
    }
    // The knobs sweep up to full and settle back to their value (0.5 when unknown).
    for (const auto& [t, v] : std::vector<std::pair<double, double>>{
             {0.1, 0}, {0.4, 10.0 / 24}, {0.7, 1}, {1.0, 18.0 / 24}, {1.3, 0.5}}) {
        // The clock jumps back here, from about 1.08 s to 0.1 s. That works because the values
        // follow from the time since the start, in steps of 1/24, and not from the previous frame.
        m_now = start + t;
        EXPECT_EQ(frame().values, (std::map<int, double>{{8, v}, {9, v}})) << t;
    }
}

// The run goes through the sweep order backwards. The active first part keeps its 0.42 until its
// turn, flashes, then stays at 0 in spite of being active. The knobs fall from 0.5 (12/24) to 0
// and keep their entries, as `at` would throw without them.
TEST_F(PartState, PowerOffDarkensFromTheEnd) {
    const auto order = m_renderer->profile->sweepOrder();
    const int last = order.back(), first = order.front();
    m_renderer->active = {first};
    m_renderer->powerOff();
    const double start = m_now;
    struct Case {
        double t;
        double last, first, knobs;
    };
    for (const Case c : {Case{0.01, 1.0, 0.42, 11.0 / 24}, Case{0.16, 0.25, 0.42, 5.0 / 24},
                         Case{0.21, 0, 0.42, 3.0 / 24}, Case{0.3, 0, 1.0, 0}, Case{0.5, 0, 0, 0}}) {
        SCOPED_TRACE(c.t);
        m_now = start + c.t;
        const auto s = frame();
        EXPECT_DOUBLE_EQ(glowOf(s, last), c.last);
        EXPECT_DOUBLE_EQ(glowOf(s, first), c.first);
        EXPECT_NEAR(s.values.at(8), c.knobs, 1e-12);
    }
}

TEST_F(PartState, TheBeatPulsesActivePartsAndBlinksTheTap) {
    m_renderer->active = {0};
    struct Case {
        std::optional<double> beat;
        double active, tap;
    };
    // The pulse decays within the beat. Beat 8 adds the full 0.32, giving 0.74; halfway through
    // beat 9 the pulse is weighted by 0.6 and adds about 0.016. The tap decays faster and has no
    // such weight. NaN counts as no beat, so the tap gets no entry.
    for (const Case c :
         {Case{8.0, 0.42 + 0.32, 0.42}, Case{9.5, 0.42 + std::exp(-2.5) * 0.6 * 0.32, std::exp(-4.5) * 0.42},
          Case{std::nullopt, 0.42, -1}, Case{std::nan(""), 0.42, -1}}) {
        SCOPED_TRACE(c.beat.value_or(-1));
        // Captures the loop's case by reference, so it must not be called after this iteration;
        // `beats` is replaced before the next frame.
        m_renderer->beats = [&] { return c.beat; };
        const auto s = frame();
        EXPECT_DOUBLE_EQ(glowOf(s, 0), c.active);
        EXPECT_DOUBLE_EQ(glowOf(s, 10), c.tap);
    }
    // With a beat something always stirs; without one the model comes to rest once travel has settled,
    // unless a look is mid-fill.
    m_renderer->beats = [] { return std::optional<double>(4.25); };
    settle();
    EXPECT_TRUE(m_renderer->stirring);
    m_renderer->beats = {};
    settle();
    EXPECT_FALSE(m_renderer->stirring);
    // Travel is at rest and no beat is set, so the half-filled look is the one thing left that can
    // set `stirring`.
    m_renderer->padLooks = [] { return std::map<int, PadLook>{{3, PadLook{.fill = 0.5}}}; };
    frame();
    EXPECT_TRUE(m_renderer->stirring);
}

}  // namespace
}  // namespace tessaron
