// The effect card in its list, drawn on the kit's harness from a real model: the coming-back and
// leaving steps on the fake clock, the lifted, moved, copied and sample looks, the header's clicks,
// hover and words, the trailing slot, the drag handed to a recording engine, and the clip of the card's
// content read back in pixels.
#include "cards/effect_card.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "card_rig.h"
#include "cards/animate_card.h"
#include "cards/discover_hooks.h"
#include "kit/colour.h"
#include "kit/panel_keys.h"
#include "model/effect_kind.h"

namespace tessaron {
namespace {

using testkit::CardRig;
using testkit::headerMiddle;
using Trail = EffectCard::Trail;

// Points of the first card's header.
const ImVec2 kPicture{CardRig::kLeft + EffectCard::kKey / 2, headerMiddle(0)};
const ImVec2 kName{CardRig::kLeft + 80, headerMiddle(0)};    // on the name group
const ImVec2 kEmpty{CardRig::kLeft + 220, headerMiddle(0)};  // on no piece
// Below the first two folded cards but still inside the rig's display, 200 points high, so the
// pointer leaves the headers without leaving the window.
const ImVec2 kOutside{CardRig::kLeft + 240, 190};

// Discover's hooks as a test sets them, put back afterwards.
struct DiscoverScope {
    explicit DiscoverScope(std::optional<Uuid> note, std::optional<std::string> hint = std::nullopt) {
        DiscoverHooks& hooks = DiscoverHooks::shared();
        // Both hooks capture by value, because they are called long after the constructor's
        // arguments have gone.
        hooks.noteCard = [note] { return note; };
        hooks.hint = [hint](std::string_view) { return hint; };
    }
    // Resets all the hooks, not only the two set here, so a `place` hook that a test installed by
    // itself goes as well.
    ~DiscoverScope() { DiscoverHooks::shared() = {}; }
};

// [SECTION] Steps

TEST(EffectCardSteps, AReturnedCardComesBackInSixStepsOf40ms) {
    CardRig rig;
    auto make = [&] {
        EffectCard c = rig.card(0);
        // Set again on every frame, as the card is made afresh each time; the steps must count
        // down all the same and not start over.
        c.arrival = AppModel::Arrival::returned;
        return std::vector{c};
    };
    rig.frame(make, 0.04);
    // look() reads in a frame of zero seconds, so looking does not move the steps on.
    EXPECT_EQ(rig.look(0).leaving, 6);
    ASSERT_TRUE(rig.text("Glow"));
    EXPECT_DOUBLE_EQ(rig.text("Glow")->opacity, 0);
    rig.frame(make, 0.04);
    EXPECT_EQ(rig.look(0).leaving, 5);
    // Opacity is (6 - leaving) / 6: nothing at step 6, one sixth at step 5, full at 0.
    EXPECT_NEAR(rig.text("Glow")->opacity, 1.0 / 6, 1e-9);
    rig.frames(make, 4, 0.04);
    // Four more frames of 40 ms take the count from 5 to 1.
    EXPECT_EQ(rig.look(0).leaving, 1);
    rig.frame(make, 0.04);  // 240 ms
    EXPECT_EQ(rig.look(0).leaving, 0);
    EXPECT_DOUBLE_EQ(rig.text("Glow")->opacity, 1);
}

TEST(EffectCardSteps, TwoQuickRemovalsRemoveOnce240msAfterTheFirst) {
    CardRig rig;
    auto make = [&] { return std::vector{rig.card(0)}; };
    rig.frame(make, 0.04);
    const Uuid gone = rig.id(0);
    // Outside show() a card does not know which view it is drawn in, so the view's id is filled in
    // here; the leaving steps belong to that view.
    const EffectCard shown = [&] {
        EffectCard c = rig.card(0);
        c.view = rig.views[0];
        return c;
    }();
    // Draws first and asks afterwards in the same frame, as a menu item run while the card is on
    // screen would.
    auto remove = [&] {
        rig.h.frame(
            [&] {
                rig.drawCards(make());
                // `gone` is fixed beforehand because rig.card(0) means another card once the first
                // has been removed.
                shown.removeWithLeaving([&] { rig.model->removeCard(gone); });
            },
            0.04);
    };
    remove();
    // The first step is taken at once, at 0 ms. From there 40 ms gives 2, 160 ms gives 5, 200 ms
    // gives 6, and the removal itself comes at 240 ms.
    EXPECT_EQ(rig.look(0).leaving, 1);
    remove();  // 40 ms later: already leaving, nothing more
    // The second request neither restarts the count nor skips a step.
    EXPECT_EQ(rig.look(0).leaving, 2);
    rig.frames(make, 3, 0.04);  // 160 ms
    EXPECT_EQ(rig.look(0).leaving, 5);
    // The model keeps the card for as long as it is still fading.
    EXPECT_EQ(rig.model->stack.get().layers.size(), 3u);
    rig.frame(make, 0.04);  // 200 ms
    EXPECT_EQ(rig.look(0).leaving, 6);
    rig.frame(make, 0.04);  // 240 ms
    EXPECT_EQ(rig.model->stack.get().layers.size(), 2u);
    // Goes past 280 ms, when a removal timed from the second request would fall due. The count of
    // cards and the single undo step show that none ran.
    rig.frames(make, 3, 0.04);
    EXPECT_EQ(rig.model->stack.get().layers.size(), 2u);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Remove Glow"});
    EXPECT_EQ(CardAnimation::shared().spring.response, CardAnimation::kSlower.response);
}

TEST(EffectCardSteps, ReduceMotionShowsAndRemovesAtOnce) {
    CardRig rig;
    rig.h.reduceMotion = true;
    auto make = [&] {
        EffectCard c = rig.card(0);
        c.arrival = AppModel::Arrival::returned;
        return std::vector{c};
    };
    rig.frame(make);
    // With reduced motion a returned card is fully there on its first frame, with no steps to
    // count.
    EXPECT_EQ(rig.look(0).leaving, 0);
    const Uuid gone = rig.id(0);
    rig.h.frame([&] {
        rig.drawCards(make());
        EffectCard c = rig.card(0);
        c.view = rig.views[0];
        c.removeWithLeaving([&] { rig.model->removeCard(gone); });
    });
    // Removed by the end of the frame that asked for it, without the clock moving on.
    EXPECT_EQ(rig.model->stack.get().layers.size(), 2u);
}

TEST(EffectCardSteps, ACardNoLongerDrawnMidLeaveIsStillRemoved) {
    CardRig rig;
    auto make = [&] { return std::vector{rig.card(0)}; };
    rig.frame(make);
    const Uuid gone = rig.id(0);
    rig.h.frame([&] {
        rig.drawCards(make());
        EffectCard c = rig.card(0);
        c.view = rig.views[0];
        c.removeWithLeaving([&] { rig.model->removeCard(gone); });
    });
    // One step into leaving, well short of the 240 ms after which the card would go by itself.
    rig.frame(make, 0.04);
    rig.h.frame([] {});  // the card is not drawn: its view goes
    rig.h.frame([] {});  // the next drain runs the removal
    EXPECT_EQ(rig.model->stack.get().layers.size(), 2u);
    // A whole second later there is still one undo step, so the removal, having been run early, is
    // not run again on its time.
    rig.h.frame([] {}, 1);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Remove Glow"});
}

// [SECTION] Looks

TEST(EffectCardLooks, GhostsMovedCopiedAndSampleCards) {
    // The first fields set up the card and the last four are what is expected of it.
    struct Case {
        const char* what;
        bool ghost, sample;
        std::optional<bool> dragCopying;  // none: no drag
        bool lifted, body, rule, soloed;
    };
    // A card being moved looks like a ghost, since it leaves a gap in the list. A card being
    // copied stays put and so looks as it does at rest.
    const Case cases[] = {
        {"at rest", false, false, std::nullopt, false, true, true, true},
        {"ghost", true, false, std::nullopt, true, false, false, true},
        {"moved", false, false, false, true, false, false, true},
        {"copied", false, false, true, false, true, true, true},
        {"sample", false, true, std::nullopt, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardRig rig;
        // Open and soloed in every case, so a missing body or solo comes from the look being
        // tested and not from the model.
        rig.model->expandedLayers.set({rig.id(0)});
        rig.model->soloLayer.set(rig.id(0));
        if (c.dragCopying) {
            rig.reorder.draggingID.set(rig.id(0));
            rig.reorder.copying.set(*c.dragCopying);
        }
        int bodies = 0;
        auto make = [&] {
            EffectCard card = rig.card(0);
            card.ghost = c.ghost;
            card.sample = c.sample;
            card.body = [&](const EffectCard&) {
                // Counts the frames in which the card asked for its body, which tells a body left
                // out from one drawn at no height.
                ++bodies;
                ImGui::Dummy({100, 40});
            };
            return std::vector{card};
        };
        // Long enough for the opening and lifting to settle, which the tolerances below rely on.
        rig.frames(make, 30);
        EffectCard card = make()[0];
        EXPECT_EQ(card.isLifted(), c.lifted);
        EXPECT_EQ(card.isSoloed(), c.soloed);
        EXPECT_EQ(bodies > 0, c.body);
        // The 40 points of the dummy plus the margin under the body, or nothing when the body is
        // left out.
        EXPECT_NEAR(rig.look(0).body, c.body ? 40 + EffectCard::kBodyBottom : 0, 0.5);
        EXPECT_NEAR(rig.look(0).lifted, c.lifted ? 1 : 0, 0.01);
        // The rule is a rectangle one point high along the card's top, here from y = 10 to 11.
        const bool rule = std::any_of(rig.marks.begin(), rig.marks.end(), [](const Painter::Mark& m) {
            return m.kind == Painter::Mark::Kind::rect && m.min.y == CardRig::kTop &&
                   m.max.y == CardRig::kTop + 1;
        });
        EXPECT_EQ(rule, c.rule);
        // Ghosts and samples give no anchor, as they stand for a card instead of being the one in
        // the list; dragging does not take the anchor away.
        EXPECT_EQ(card.discoverAnchor().has_value(), !c.ghost && !c.sample);
    }
}

TEST(EffectCardLooks, TheEffectsAnchorGoesToTheFirstCardUntilANoteCardIsSet) {
    CardRig rig;
    std::vector<std::pair<std::string, float>> placed;
    // Set before the scope below, whose end clears all the hooks; that is why the same hook is
    // installed again for the second half.
    DiscoverHooks::shared().place = [&](const std::string& anchor, ImVec2 min, ImVec2) {
        placed.emplace_back(anchor, min.y);
    };
    auto make = [&] { return std::vector{rig.card(0), rig.card(1)}; };
    {
        DiscoverScope none(std::nullopt);
        rig.frame(make);
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].first, "effects");
        // The anchored area starts under the one-point rule, at 10 + 1.
        EXPECT_FLOAT_EQ(placed[0].second, CardRig::kTop + 1);
    }
    placed.clear();
    DiscoverScope note(rig.id(1));
    // Installed after `note`, which is declared later than `placed` and so destroyed first; the
    // hook is gone before the vector it refers to.
    DiscoverHooks::shared().place = [&](const std::string& anchor, ImVec2 min, ImVec2) {
        placed.emplace_back(anchor, min.y);
    };
    rig.frame(make);
    // One call for two cards drawn: the first card gives the anchor up when the note belongs to
    // another. The second card's area starts at 10 + 60 + 1 = 71.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_FLOAT_EQ(placed[0].second, CardRig::kTop + CardRig::kPitch + 1);
}

TEST(EffectCardLooks, ContentBelowTheCardIsCutAndSixPointsPastItsSidesShows) {
    // Wider than the usual rig, which ends flush with the card's right side.
    CardRig rig({CardRig::kLeft + CardRig::kWidth + 20, 200});
    rig.model->expandedLayers.set({rig.id(0)});
    // Plain red, so that a sampled pixel tells this paint from the card's own colours.
    const RGB mark{1, 0, 0};
    auto make = [&] {
        EffectCard card = rig.card(0);
        card.body = [&](const EffectCard&) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            Painter painter = Painter::window();
            // Reaching 5 points past the left side, and 8 past it.
            painter.rect({CardRig::kLeft - 5, at.y}, {CardRig::kLeft - 1, at.y + 10}, mark);
            // Spans x = 1 to 3. The card starts at 10 and lets 6 points past its side show, so all
            // of this lies beyond the limit at 4, while the strip above, from 5 to 9, lies within
            // it.
            painter.rect({CardRig::kLeft - 9, at.y + 12}, {CardRig::kLeft - 7, at.y + 20}, mark);
            // Only this dummy gives the body its height of 30; paint does not count, so what is
            // drawn 60 points down falls outside the card.
            ImGui::Dummy({100, 30});
            // Drawn past the end of the body: below the card.
            painter.rect({at.x, at.y + 60}, {at.x + 40, at.y + 80}, mark);
        };
        return std::vector{card};
    };
    // The card has to be fully open before the picture is taken, or the strips could be cut by the
    // opening and not by the sides.
    rig.frames(make, 40);
    const gl::Image picture = rig.h.render([&] { rig.drawCards(make()); });
    // The body starts below the rule and the header. The samples are taken at 5, 16 and 70 points
    // from here, inside the strips at 0 to 10, 12 to 20 and 60 to 80.
    const float bodyTop = CardRig::kTop + 1 + EffectCard::kHeader;
    const auto at = [&](float x, float y) {
        return testkit::colourAt(picture, static_cast<int>(x), static_cast<int>(y));
    };
    EXPECT_EQ(at(CardRig::kLeft - 3, bodyTop + 5), testkit::bytesOf(mark));
    EXPECT_NE(at(CardRig::kLeft - 8, bodyTop + 16), testkit::bytesOf(mark));
    EXPECT_NE(at(CardRig::kLeft + EffectCard::kBodyLeading + 20, bodyTop + 70), testkit::bytesOf(mark));
}

// [SECTION] Header

TEST(EffectCardHeader, PictureClicksSwitchAndSolo) {
    CardRig rig;
    auto make = [&] { return std::vector{rig.card(0), rig.card(1)}; };
    rig.frame(make);
    rig.click(make, kPicture);
    EXPECT_FALSE(rig.layer(0).enabled);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Change Glow"});
    rig.click(make, kPicture);  // within a second: one step
    EXPECT_TRUE(rig.layer(0).enabled);
    // Two clicks on the switch close together share one undo step, though the value went off and
    // on again.
    EXPECT_EQ(rig.undoLabels().size(), 1u);
    // Undo steps are merged but taps are not: there is one for each click.
    EXPECT_EQ(rig.h.haptics.performed.size(), 2u);

    // Alt-click, and Ctrl+Shift-click, for solo: on the soloed card it ends, on another it moves there.
    const ImVec2 second{kPicture.x, headerMiddle(1)};
    rig.click(make, kPicture, false, false, true);
    EXPECT_EQ(rig.model->soloLayer.get(), rig.id(0));
    // Moves the solo straight from the first card to the second, with no state in between where
    // nothing is soloed left for the user to clear.
    rig.click(make, second, true, true, false);
    EXPECT_EQ(rig.model->soloLayer.get(), rig.id(1));
    rig.click(make, second, false, false, true);
    EXPECT_EQ(rig.model->soloLayer.get(), std::nullopt);
}

TEST(EffectCardHeader, ClicksOpenFoldAndCtrlClicksPick) {
    CardRig rig;
    auto make = [&] { return std::vector{rig.card(0)}; };
    rig.frame(make);
    rig.click(make, kEmpty);
    EXPECT_EQ(rig.model->expandedLayers.get().count(rig.id(0)), 1u);
    EXPECT_EQ(CardAnimation::shared().spring.response, CardAnimation::kSlower.response);
    // The name is a piece of its own, yet a click on it folds the card just as a click on the
    // empty header opens it.
    rig.click(make, kName);
    EXPECT_EQ(rig.model->expandedLayers.get().count(rig.id(0)), 0u);

    rig.click(make, kEmpty, true);
    EXPECT_EQ(rig.model->selectedCards.get(), std::set<Uuid>{rig.id(0)});
    // Picking has its own tap, different from the one a switch gives.
    EXPECT_EQ(rig.h.haptics.performed.back(), Haptics::Pattern::alignment);

    // A card of another list than the one shown does not stay picked.
    rig.model->selectedCards.set({});
    rig.model->stack.modify([](Stack& s) { s.finish.push_back(EffectLayer(EffectKind::crt)); });
    auto mix = [&] {
        // From the mix list, while the rig keeps the base list as the one shown.
        return std::vector{EffectCard{.model = rig.model.get(), .layer = rig.model->stack.get().finish[0]}};
    };
    rig.frame(mix);
    rig.click(mix, kEmpty, true);
    EXPECT_TRUE(rig.model->selectedCards.get().empty());
}

TEST(EffectCardHeader, ARightClickShowsTheActionsMenu) {
    CardRig rig;
    auto make = [&] { return std::vector{rig.card(0)}; };
    bool open = false;
    // The popup is asked about inside the frame and under the card's own id, because ImGui hashes
    // "menu" with the ids pushed before it. Without the PushID the question would be about another
    // popup and stay false.
    auto frame = [&] {
        rig.h.frame([&] {
            rig.drawCards(make());
            ImGui::PushID("card0");
            open = ImGui::IsPopupOpen("menu");
            ImGui::PopID();
        });
    };
    rig.h.pointer(kEmpty);
    frame();
    // A second frame, so that ImGui has the window under the pointer before the button goes down.
    frame();
    EXPECT_FALSE(open);
    // Set straight on ImGui's input for one frame and cleared for the next, which makes one whole
    // right click.
    ImGui::GetIO().MouseDown[1] = true;
    frame();
    ImGui::GetIO().MouseDown[1] = false;
    frame();
    EXPECT_TRUE(open);
    EXPECT_TRUE(rig.model->expandedLayers.get().empty());  // no click of the header
}

// The actions menu is opaque: ink painted under everything does not show through its bottom margin.
TEST(EffectCardHeader, TheActionsMenuIsOpaque) {
    // Taller than the usual rig, to give the menu room below the header.
    CardRig rig({CardRig::kLeft + CardRig::kWidth, 500});
    const Theme theme = Theme::dusk();
    auto draw = [&] {
        // Fills the window with ink before the cards are drawn, so a menu with any transparency
        // would let it show.
        ImGui::GetWindowDrawList()->AddRectFilled({0, 0}, {2000, 2000}, toImColour(theme.ink));
        rig.drawCards({rig.card(0)});
    };
    rig.h.pointer(kEmpty);
    rig.h.frame(draw);
    rig.h.frame(draw);
    ImGui::GetIO().MouseDown[1] = true;
    rig.h.frame(draw);
    ImGui::GetIO().MouseDown[1] = false;
    rig.h.frame(draw);
    const gl::Image picture = rig.h.render(draw);
    // The menu's window is reached through ImGui's internal context, which keeps the stack of open
    // popups.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_FALSE(g.OpenPopupStack.empty());
    const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
    ASSERT_NE(menu, nullptr);
    const int x = static_cast<int>(menu->Pos.x + menu->Size.x / 2);
    // Three points above the bottom edge lies in the margin, where no item's text or highlight can
    // be taken for the background.
    const int y = static_cast<int>(menu->Pos.y + menu->Size.y - 3);
    EXPECT_TRUE(testkit::near(testkit::colourAt(picture, x, y), testkit::bytesOf(theme.bg)))
        << "at " << x << ", " << y;
}

TEST(EffectCardHeader, HoverSetsTheHoveredCardExceptOnAGhost) {
    CardRig rig;
    bool ghost = false;
    auto make = [&] {
        EffectCard a = rig.card(0), b = rig.card(1);
        a.ghost = ghost;
        // `ghost` is read through the reference at each frame, so changing it later turns the
        // first card into a ghost without a new rig.
        return std::vector{a, b};
    };
    const ImVec2 second{kEmpty.x, headerMiddle(1)};
    rig.h.pointer(kEmpty);
    rig.frames(make, 2);  // ImGui knows the window under the pointer from the second frame
    EXPECT_EQ(rig.model->hoveredCard.get(), rig.id(0));
    EXPECT_TRUE(rig.look(0).hovering);
    // Another card entered before this one is left: the other stays.
    rig.model->hoveredCard.set(rig.id(2));
    rig.h.pointer(kOutside);
    rig.frame(make);
    // On being left, a card clears `hoveredCard` only if it still names that card. Clearing it
    // regardless would wipe out a neighbour entered a moment earlier.
    EXPECT_EQ(rig.model->hoveredCard.get(), rig.id(2));
    rig.h.pointer(second);
    rig.frame(make);
    rig.h.pointer(kOutside);
    rig.frame(make);
    // The second card had taken over the value on being entered, so this time leaving it does
    // clear it.
    EXPECT_EQ(rig.model->hoveredCard.get(), std::nullopt);

    ghost = true;
    rig.h.pointer(kEmpty);
    rig.frame(make);
    // The ghost's own look still knows the pointer is there; only the model is not told.
    EXPECT_TRUE(rig.look(0).hovering);
    EXPECT_EQ(rig.model->hoveredCard.get(), std::nullopt);
}

TEST(EffectCardHeader, PreviewShowsOnlyFoldedUnhoveredAndNotLifted) {
    struct Case {
        const char* what;
        bool open, hovered, lifted, on;
        // Whether a preview is expected, and at what opacity; a card that is off keeps its preview
        // but faded to 0.35.
        bool shown;
        double opacity;
    };
    const Case cases[] = {
        {"folded", false, false, false, true, true, 1}, {"off", false, false, false, false, true, 0.35},
        {"open", true, false, false, true, false, 0},   {"hovered", false, true, false, true, false, 0},
        {"lifted", false, false, true, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardRig rig;
        if (c.open) rig.model->expandedLayers.set({rig.id(0)});
        if (!c.on) rig.model->setCardEnabled(rig.id(0), false);
        // A drag that is not a copy is enough to make the card count as lifted.
        if (c.lifted) rig.reorder.draggingID.set(rig.id(0));
        rig.h.pointer(c.hovered ? kEmpty : kOutside);
        auto make = [&] { return std::vector{rig.card(0)}; };
        rig.frames(make, 30);
        // Without a texture the preview is a black 40 × 22 rectangle.
        const Painter::Mark* preview = nullptr;
        for (const Painter::Mark& m : rig.marks)
            if (m.kind == Painter::Mark::Kind::rect && m.max.x - m.min.x == 40 && m.max.y - m.min.y == 22)
                preview = &m;
        // Fatal, so the opacity is compared only in a case where presence came out as expected.
        ASSERT_EQ(preview != nullptr, c.shown);
        if (preview) {
            EXPECT_NEAR(preview->opacity, c.opacity, 0.01);
        }
    }
}

TEST(EffectCardHeader, BadgesAndTheNamesInk) {
    CardRig rig;
    const Uuid id = rig.id(0);
    rig.model->mappings.set(
        {{Uuid::random(), ControlMapping::Trigger::ofKey("a"), ControlMapping::Action::cardOn(id)},
         {Uuid::random(), ControlMapping::Trigger::note(0, 36), ControlMapping::Action::cardSetting(id, 0)},
         {Uuid::random(), ControlMapping::Trigger::control(0, 70),
          ControlMapping::Action::cardSetting(id, 1)},
         {Uuid::random(), ControlMapping::Trigger::note(0, 40), ControlMapping::Action::cardOn(rig.id(1))}});
    const EffectCard glow = rig.card(0);
    // All the links of this card in the order of the mappings, whichever of its settings they
    // drive. Note 40 belongs to the second card and must not turn up.
    EXPECT_EQ(glow.linkBadge(), "A · Note 36 · Knob 70");
    const std::string help = glow.linkHelp();
    // One line for each link, so three links have two line breaks.
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 2);
    EXPECT_EQ(help.substr(0, help.find('\n')), "A: Glow on and off");
    EffectCard sample = glow;
    sample.sample = true;
    // A sample shows no links even though its layer has the id they point to.
    EXPECT_EQ(sample.linkBadge(), "");
    EXPECT_EQ(rig.card(2).linkBadge(), "");

    // Heavy on Glow, not on Grain.
    auto make = [&] { return std::vector{rig.card(0), rig.card(1)}; };
    rig.frame(make);
    int heavy = 0;
    for (const Painter::Mark& m : rig.marks)
        heavy += m.kind == Painter::Mark::Kind::text && m.text == "Heavy";
    EXPECT_EQ(heavy, 1);
    ASSERT_TRUE(rig.text("Heavy"));
    // Places the word in the first card: its bottom lies more than 20 points above the middle of
    // the second header.
    EXPECT_LT(rig.text("Heavy")->max.y, headerMiddle(1) - 20);
    ASSERT_TRUE(rig.text("A · Note 36 · Knob 70"));

    // Silenced by a solo elsewhere: dim ink; a sample that is on: ink.
    const Theme& theme = Theme::dusk();
    const RGB dim = theme.ink.movedTowards(theme.bg, 0.66);
    // The solo sits on the second card, so the first is silent although it is still switched on.
    rig.model->soloLayer.set(rig.id(1));
    rig.frame(make);
    EXPECT_EQ(rig.text("Glow")->colour, dim);
    EXPECT_EQ(rig.text("Grain")->colour, theme.ink);
    auto samples = [&] {
        EffectCard c = rig.card(0);
        c.sample = true;
        return std::vector{c};
    };
    rig.frame(samples);
    // The solo is still set, yet the sample stays in ink because solo does not concern it.
    EXPECT_EQ(rig.text("Glow")->colour, theme.ink);
}

// [SECTION] Trailing slot

TEST(EffectCardTrail, WhatTheSlotShows) {
    CardRig rig;
    // Changes a copy of the card, so each case starts from the model and leaves it untouched.
    auto with = [&](std::size_t i, auto change) {
        EffectCard c = rig.card(i);
        change(c);
        return c;
    };
    // Turns off everything in the layer that can move with the music. The list of per-setting
    // flags keeps its length, so it still matches the settings.
    auto still = [](EffectCard& c) {
        c.layer.reacts.assign(c.layer.reacts.size(), false);
        c.layer.mixReacts = c.layer.spreadReacts = c.layer.blendSteps = c.layer.speedReacts = false;
    };
    rig.model->stack.modify([&](Stack& s) {
        EffectCard c{.layer = s.layers[1]};
        still(c);
        s.layers[1] = c.layer;
    });
    EffectCard grain = rig.card(1);  // nothing reacting
    // Nothing reacts and the pointer is elsewhere, so the slot is empty; hovering alone brings the
    // buttons.
    EXPECT_EQ(grain.trail(false), Trail::none);
    EXPECT_EQ(grain.trail(true), Trail::buttons);
    EffectCard poppies = with(1, [](EffectCard& c) { c.layer = EffectLayer(EffectKind::poppies); });
    EXPECT_EQ(poppies.trail(false), Trail::pulse);  // grown: always moves
    EffectCard off = poppies;
    off.layer.enabled = false;
    EXPECT_EQ(off.trail(false), Trail::none);
    // Uses the id of the replaced layer, not that of the model's card, because this card is asked
    // about its own layer.
    rig.model->expandedLayers.set({poppies.layer.id});
    // The pulse is for folded cards; an open one leaves the slot empty.
    EXPECT_EQ(poppies.trail(false), Trail::none);
    poppies.sample = true;
    // A sample ignores that its id is among the open cards, so the pulse comes back.
    EXPECT_EQ(poppies.trail(false), Trail::pulse);

    // Soloed and not hovered: the lit Solo, even when it moves with the music.
    EffectCard reacting = with(0, [](EffectCard& c) { c.layer.mixReacts = true; });
    rig.model->soloLayer.set(rig.id(0));
    // Solo wins over the pulse, so a soloed card always says so when it is not hovered.
    EXPECT_EQ(reacting.trail(false), Trail::solo);

    // Dragged: the hint when Discover has one, else the buttons; a copy only while hovered; a ghost
    // never shows the hint.
    DiscoverScope hint(std::nullopt, "Hold still over a card to group");
    rig.reorder.draggingID.set(rig.id(1));
    EXPECT_EQ(rig.card(1).trail(false), Trail::hint);
    // Without the hint a ghost falls back to the buttons, even with no pointer on it.
    EXPECT_EQ(with(1, [](EffectCard& c) { c.ghost = true; }).trail(false), Trail::buttons);
    rig.reorder.copying.set(true);
    // During a copy the original is treated as a card at rest, so it needs the pointer to show
    // anything.
    EXPECT_EQ(rig.card(1).trail(false), Trail::none);
    EXPECT_EQ(rig.card(1).trail(true), Trail::buttons);
}

TEST(EffectCardTrail, ArrowsDimAtTheEndsAndADimmedArrowStillMoves) {
    const struct {
        std::int64_t index, count;
        bool upDim, downDim;
    } cases[] = {{0, 3, true, false}, {1, 3, false, false}, {2, 3, false, true}, {0, 1, true, true}};
    const Theme& theme = Theme::dusk();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        CardRig rig;
        auto make = [&] {
            EffectCard card = rig.card(0);
            card.index = c.index;
            // Index and count are set by hand, because the arrows take their look from these
            // fields and not from the model. A single card is first and last at once, so both its
            // arrows are dim.
            card.count = c.count;
            return std::vector{card};
        };
        rig.h.pointer(kEmpty);
        // The arrows are painted only while the header is hovered, and need time to come in fully.
        rig.frames(make, 30);
        ASSERT_TRUE(rig.text("↑") && rig.text("↓"));
        EXPECT_EQ(rig.text("↑")->colour, GlyphButton::colour(theme, false, c.upDim));
        EXPECT_EQ(rig.text("↓")->colour, GlyphButton::colour(theme, false, c.downDim));
    }

    CardRig rig;
    auto make = [&] { return std::vector{rig.card(0)}; };
    rig.h.pointer(kEmpty);
    rig.frames(make, 30);
    const Uuid first = rig.id(0);
    // Counts the animations started, the one trace a click on the dimmed arrow leaves: the order
    // stays the same and there is no undo step.
    const std::uint64_t before = CardAnimation::shared().changes;
    // The centre is worked out before click() draws its first frame, which clears the marks this
    // pointer reaches into.
    rig.click(make, rig.text("↑")->centre());
    EXPECT_EQ(CardAnimation::shared().changes, before + 1);
    EXPECT_EQ(CardAnimation::shared().spring.response, CardAnimation::kSlower.response);
    EXPECT_EQ(rig.id(0), first);
    EXPECT_TRUE(rig.undoLabels().empty());
    rig.click(make, rig.text("↓")->centre());
    // The card went from place 0 to place 1, and only this real move is named in the undo list.
    EXPECT_EQ(rig.id(1), first);
    EXPECT_EQ(rig.undoLabels(), std::vector<std::string>{"Move Glow"});
}

TEST(EffectCardTrail, TheLitSoloEndsTheSolo) {
    CardRig rig;
    rig.model->soloLayer.set(rig.id(0));
    auto make = [&] { return std::vector{rig.card(0)}; };
    rig.h.pointer(kOutside);
    rig.frames(make, 10);
    const Painter::Mark* solo = rig.text("Solo");
    ASSERT_TRUE(solo);
    EXPECT_EQ(solo->colour, Theme::dusk().ink);
    EXPECT_FALSE(rig.text("Low"));
    // Under the pointer the header shows its buttons; the Solo among them is lit too.
    rig.h.pointer(kEmpty);
    rig.frames(make, 10);
    // Looked up again, since the earlier pointer went with the marks of its frame.
    solo = rig.text("Solo");
    ASSERT_TRUE(solo);
    EXPECT_EQ(solo->colour, Theme::dusk().ink);
    rig.click(make, solo->centre());
    EXPECT_EQ(rig.model->soloLayer.get(), std::nullopt);
}

// [SECTION] Drag

TEST(EffectCardDrag, AThreePointPressIsAClick) {
    CardRig rig;
    auto make = [&] { return std::vector{rig.card(0)}; };
    rig.h.pointer(kName);
    rig.frame(make);
    rig.h.pointer(kName, true);
    rig.frame(make);
    // One point short of where a drag begins, so the engine hears nothing and the release counts
    // as a click that opens the card.
    rig.h.pointer({kName.x, kName.y + 3}, true);
    rig.frame(make);
    rig.h.pointer({kName.x, kName.y + 3}, false);
    rig.frame(make);
    EXPECT_TRUE(rig.reorder.calls.empty());
    EXPECT_EQ(rig.model->expandedLayers.get().count(rig.id(0)), 1u);
}

TEST(EffectCardDrag, FromFourPointsTheEngineHearsTheDrag) {
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt);
        CardRig rig;
        auto make = [&] { return std::vector{rig.card(1)}; };
        rig.h.pointer(kName);
        rig.frame(make);
        rig.h.pointer(kName, true);
        rig.frame(make);
        // Alt goes down after the press and before any movement, which shows that the copy is
        // decided when the drag begins and not when the button goes down.
        rig.h.holdModifiers(false, false, alt);
        // The first 4 both begins the drag and reports a movement. The second is the same place
        // and reports nothing. The -2 is back within the threshold but still reported, as the drag
        // is already under way.
        for (const float dy : {4.0f, 4.0f, 10.0f, -2.0f}) {
            rig.h.pointer({kName.x, kName.y + dy}, true);
            rig.frame(make);
        }
        rig.h.holdModifiers(false, false, false);  // read once, when the drag began
        rig.h.pointer({kName.x, kName.y - 2}, false);
        rig.frame(make);
        rig.frame(make);
        const auto& calls = rig.reorder.calls;
        // One beginning, movements of 4, 10 and -2, and one end. The extra frame after the release
        // adds no second end.
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[0].what, "began");
        EXPECT_EQ(calls[0].id, rig.id(1));
        // The engine gets the whole list in order, although only the middle card was drawn.
        EXPECT_EQ(calls[0].cards, (std::vector<Uuid>{rig.id(0), rig.id(1), rig.id(2)}));
        EXPECT_EQ(calls[0].copy, alt);
        EXPECT_EQ(calls[1].what, "moved");
        EXPECT_EQ(calls[1].dy, 4);
        EXPECT_EQ(calls[2].dy, 10);
        EXPECT_EQ(calls[3].dy, -2);
        EXPECT_EQ(calls[4].what, "ended");
        // The release that ends a drag is not also taken as a click, so the card stays folded.
        EXPECT_TRUE(rig.model->expandedLayers.get().empty());
    }
}

TEST(EffectCardDrag, DuringAnotherDragOnlyMovementIsReported) {
    CardRig rig;
    // Set directly on the engine, so the other drag is under way without a "began" among the
    // recorded calls.
    rig.reorder.draggingID.set(rig.id(2));
    auto make = [&] { return std::vector{rig.card(0)}; };
    rig.h.pointer(kName);
    rig.frame(make);
    rig.h.pointer(kName, true);
    rig.frame(make);
    rig.h.pointer({kName.x, kName.y + 8}, true);
    rig.frame(make);
    rig.h.pointer({kName.x, kName.y + 8}, false);
    rig.frame(make);
    EXPECT_EQ(rig.reorder.count("moved"), 1);
    // This card did not begin the drag and so may not end it; otherwise its release would drop a
    // card that someone else is still holding.
    EXPECT_EQ(rig.reorder.count("began") + rig.reorder.count("ended"), 0);
}

}  // namespace
}  // namespace tessaron
