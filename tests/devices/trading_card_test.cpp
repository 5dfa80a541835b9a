// The trading card's plain parts: its texts and facts, its studio, the fade's bands and blur stops, the
// card's scale on the sheet, the framed cameras of the shots, the camera controls' maps, the position
// pad, and the sheet's rules for shots, the user's camera and Fade.
#include <gtest/gtest.h>

#include <cmath>

#include "devices/card_camera.h"
#include "devices/trading_card.h"
#include "kit/theme.h"

namespace tessaron {
namespace {

// Checks the values behind the trading card as plain functions, with no window or drawing. Devices
// built by one helper go through the texts, and finishes through the studio colours. The geometry
// of a portrait device goes through the framed cameras, whose results the controls then edit and
// the sheet keeps as the user's own. Many expected numbers are worked out here from the same
// proportions, on a card of 1080 × 1512, so a changed proportion has to be changed in both places.
MiniDevice cardDevice(std::string name, std::string finish, MiniLayout layout = MiniLayout::portrait,
                      MiniKey key = MiniKey::none) {
    MiniDevice device;
    device.name = std::move(name);
    device.finish = std::move(finish);
    device.layout = layout;
    device.face = MiniFace::spectrum;
    device.key = key;
    return device;
}

TEST(TradingCardTexts, NumberNamesAndFinishLine) {
    struct Case {
        MiniDevice device;
        // No value means the name isn't being edited. An empty text is different: the field is
        // open and blank, and the card then shows the finish's name.
        std::optional<std::string> naming;
        std::string shown, number, finishLine;
    };
    const std::vector<Case> cases{
        {cardDevice("Paper", "paper"), std::nullopt, "Paper", "01 / 10",
         "Warm paper, the app's light palette"},
        // An unknown finish counts as Graphite, the catalogue's second.
        {cardDevice("Mine", "device.gone"), std::nullopt, "Mine", "02 / 10",
         "Graphite \u00B7 near black, the app's dark palette"},
        {cardDevice("Blue", "device.pool"), std::nullopt, "Blue", "07 / 10", "Dorian \u00B7 cool and jazzy"},
        {cardDevice("Dorian", "device.pool"), std::nullopt, "Dorian", "07 / 10", "Cool and jazzy"},
        // While renaming: the field's text, and a blank field counts as the finish's name.
        {cardDevice("Blue", "device.pool"), std::string("Sea"), "Sea", "07 / 10",
         "Dorian \u00B7 cool and jazzy"},
        {cardDevice("Blue", "device.pool"), std::string(""), "Dorian", "07 / 10", "Cool and jazzy"},
        {cardDevice("Blue", "device.pool"), std::string("   "), "Dorian", "07 / 10", "Cool and jazzy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.finish + " " + c.device.name);
        // The shown name is passed on to finishLine, so the line follows the rename field as it is
        // typed. When it equals the finish's name, that name is left out and the rest starts with
        // a capital: "Dorian · cool and jazzy" becomes "Cool and jazzy".
        const std::string shown = CardTexts::displayName(c.device, c.naming);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(CardTexts::cardNumber(c.device), c.number);
        EXPECT_EQ(CardTexts::finishLine(c.device, shown), c.finishLine);
    }
}

TEST(TradingCardTexts, FactsAndFinishKind) {
    // The helper gives each device the spectrum face, yet a stage-only device reads "None" and its
    // facts line has two parts instead of three: the face is left out when there is none to show.
    const MiniDevice stage = cardDevice("S", "device.pool", MiniLayout::stage, MiniKey::freeze);
    EXPECT_EQ(CardTexts::readout(stage), "None");
    EXPECT_EQ(CardTexts::factsLine(stage), "Stage Only \u00B7 Freeze");
    const MiniDevice portrait = cardDevice("P", "device.pool");
    EXPECT_EQ(CardTexts::key(portrait), "None");
    EXPECT_EQ(CardTexts::shape(portrait), "Portrait");
    EXPECT_EQ(CardTexts::factsLine(portrait), "Portrait \u00B7 Spectrum \u00B7 None");

    Theme matte = Theme::graphite();
    // The flag alone turns "anodised" into "matte paint", so it is looked at before the finish's
    // other traits.
    matte.matte = true;
    EXPECT_EQ(CardTexts::finishKind(matte), "matte paint");
    EXPECT_EQ(CardTexts::finishKind(Theme::paper()), "painted");
    EXPECT_EQ(CardTexts::finishKind(Theme::graphite()), "anodised");
    EXPECT_EQ(capitalised(CardTexts::finishKind(Theme::graphite())), "Anodised");
}

TEST(TradingCardStudio, SpecAndColourOnLightAndDarkFinishes) {
    // A coloured finish is passed in on purpose: the spec style must still give its own light grey
    // backdrop, dark title and the paper theme for the chrome.
    const DeviceStudio spec = cardStudio(CardStyle::spec, *Theme::finish("device.billiard"));
    EXPECT_FALSE(spec.dark);
    EXPECT_EQ(spec.backdrop, (std::array<float, 3>{0.96f, 0.96f, 0.97f}));
    EXPECT_FLOAT_EQ(spec.shadow, 0.16f);
    EXPECT_EQ(spec.title.rgb, (RGB{0.12, 0.12, 0.12}));
    EXPECT_EQ(spec.chrome, Theme::paper());
    EXPECT_EQ(spec.outline.opacity, 0);

    // Goes through the whole catalogue, so a finish added later is held to the same rules without
    // a new row.
    for (const Theme& finish : Theme::finishes()) {
        SCOPED_TRACE(finish.id);
        const DeviceStudio colour = cardStudio(CardStyle::colour, finish);
        EXPECT_EQ(colour.dark, !finish.isLight);
        // Dark finishes need the stronger shadow to be seen at all: 0.5 against 0.22.
        EXPECT_FLOAT_EQ(colour.shadow, finish.isLight ? 0.22f : 0.5f);
        EXPECT_FLOAT_EQ(colour.backdrop[0], static_cast<float>(finish.bg.r));
        EXPECT_EQ(colour.body, (RGBA{finish.ink, 0.66}));
        EXPECT_EQ(colour.faint, (RGBA{finish.ink, 0.5}));
        EXPECT_EQ(colour.chrome, finish);
    }
}

TEST(TradingCardFade, BandsAndTwentyOneStops) {
    // The full card's height, which goes with a scale k of 1.
    const double h = 1512;
    // Without a name mark the fade ends at max(0.2 H + 40k, 0.7 H − 12k).
    for (const double k : {1.0, 0.5, 0.01}) {
        // Both terms grow with k, so the same one wins at each scale: at k = 1 they are 342.4 and
        // 1046.4, at k = 0.5 they are 171.2 and 523.2.
        const CardFade fade = cardFade(h * k, k, std::nullopt);
        EXPECT_DOUBLE_EQ(fade.c, std::max(0.2 * h * k + 40 * k, 0.7 * h * k - 12 * k));
        EXPECT_GE(fade.b, fade.a);
    }
    // A name high on the card: the lower fade still starts 40k under a.
    const CardFade high = cardFade(h, 1, 100);
    // With the name mark at 100, c is held at its lowest value, 0.2 × 1512 + 40 = 342.4, and b
    // falls together with a.
    EXPECT_DOUBLE_EQ(high.c, 0.2 * h + 40);
    EXPECT_DOUBLE_EQ(high.b, high.a);

    const CardFade fade = cardFade(h, 1, 1100);
    // q is the exponent of the blur's curve: a stop at 0.53 stays 0.53 with q = 1 and drops to
    // about 0.25 with q = 2.2.
    for (const double q : {1.0, 2.2}) {
        SCOPED_TRACE(q);
        const std::vector<BlurStop> stops = fadeStops(h, fade, q);
        // Has to stop the test, as the lines below index up to 20. Stops 0 to 9 go from full blur
        // to clear, 10 to 19 climb back to full at c, and 20 holds it to the bottom edge.
        ASSERT_EQ(stops.size(), 21u);
        EXPECT_DOUBLE_EQ(stops[0].location, 0);
        EXPECT_DOUBLE_EQ(stops[0].amount, 1);
        EXPECT_DOUBLE_EQ(stops[9].location, 1.3 * fade.a / h);
        EXPECT_DOUBLE_EQ(stops[9].amount, 0);
        EXPECT_DOUBLE_EQ(stops[4].amount, std::pow(1 - 0.47, q));
        // The larger of the two keeps stop 10 from landing above stop 9 when the upper and lower
        // fades come close together.
        EXPECT_DOUBLE_EQ(stops[10].location, std::max(1.3 * fade.a / h, (fade.b - 0.06 * h) / h));
        EXPECT_DOUBLE_EQ(stops[19].location, fade.c / h);
        EXPECT_DOUBLE_EQ(stops[19].amount, 1);
        EXPECT_EQ(stops[20], (BlurStop{1, 1}));
        // Locations may repeat but must not go back, since the stops describe the card from top to
        // bottom.
        for (std::size_t i = 1; i < stops.size(); ++i) EXPECT_GE(stops[i].location, stops[i - 1].location);
        // Clear in the middle band, full at the top edge and under c.
        EXPECT_DOUBLE_EQ(blurAmountAt(stops, (stops[9].location + stops[10].location) / 2), 0);
        EXPECT_DOUBLE_EQ(blurAmountAt(stops, 0.95), 1);
    }
}

TEST(TradingCardSheet, ScaleAndShadow) {
    const std::optional<double> k = cardScale(800, 900);
    ASSERT_TRUE(k);
    // The tighter side decides. Taking 64 of padding from each leaves 736 / 1080 = 0.68 across and
    // 836 / 1512 = 0.55 down, so the height sets the scale.
    EXPECT_DOUBLE_EQ(*k, 836.0 / 1512);
    const CardShadow light = cardShadow(*k, false), dark = cardShadow(*k, true);
    EXPECT_NEAR(light.radius, 24.3, 0.05);
    EXPECT_NEAR(light.offset, 11.1, 0.05);
    EXPECT_DOUBLE_EQ(light.opacity, 0.14);
    EXPECT_DOUBLE_EQ(dark.opacity, 0.5);
    // A side no larger than its padding has no card.
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{{64, 900}, {800, 60}, {0, 0}, {-5, 400}})
        EXPECT_FALSE(cardScale(w, h)) << w << " × " << h;
}

// ---- Cameras ----------------------------------------------------------------------------------------

const DeviceGeometry& cardGeometry() {
    // Built on the first call and then reused by the tests that need it. It is const, so one test
    // can't change it for another.
    static const DeviceGeometry geometry(MiniLayout::portrait, StageShape::window);
    return geometry;
}

TEST(CardCameras, FramedShotsAndBoth) {
    const DeviceGeometry& g = cardGeometry();
    const CardSize card{1080, 1512};
    const CardRect place{64, 110, 952, 900};
    // The span before it is fitted to the card: the largest of a fixed minimum, one from the
    // device's height, and one from its width over the place's proportions, 952 / 900. The largest
    // wins so that the device fits both ways.
    const double s = std::max({470.4, 1.43 * g.size.height, 1.3 * g.size.width / (952.0 / 900)});

    const CardCamera front = framedCamera(g, CardShot::front, card, place);
    EXPECT_FLOAT_EQ(front.yaw, 0);
    EXPECT_FLOAT_EQ(front.pitch, 2);
    // The camera covers the whole card while the device should fit the place, so the span grows by
    // 1512 / 900 = 1.68.
    EXPECT_FLOAT_EQ(front.span, static_cast<float>(s * 1512 / 900));
    EXPECT_FLOAT_EQ(front.aim[1], static_cast<float>(-0.05 * g.size.height / 2 - 18.4));
    // The place's centre is 64 + 952 / 2 = 540, the middle of a card 1080 wide, so there is no
    // sideways shift.
    EXPECT_FLOAT_EQ(front.shift[0], 0);
    // The place's centre lies at 110 + 450 = 560, above the card's middle at 756. In halves of the
    // card's height that is a shift of about 0.26, positive for up.
    EXPECT_FLOAT_EQ(front.shift[1], static_cast<float>(-(560.0 - 756) / 756));
    EXPECT_FLOAT_EQ(framedCamera(g, CardShot::back, card, place).yaw, 180);

    const CardCamera crown = framedCamera(g, CardShot::crown, card, place);
    // The crown is a close-up with fixed span and shift, so empty sizes must give the same camera.
    EXPECT_EQ(crown, framedCamera(g, CardShot::crown, {}, {}));
    EXPECT_FLOAT_EQ(crown.yaw, 270);
    EXPECT_FLOAT_EQ(crown.span, 150);
    EXPECT_FLOAT_EQ(crown.aim[0], g.wheel[0] + 4);
    EXPECT_EQ(crown.shift, (std::array<float, 2>{0.36f, 0.3f}));

    // Before the first layout: a span of 0 and a centred shift.
    const CardCamera unlaid = framedCamera(g, CardShot::front, {}, {});
    EXPECT_FLOAT_EQ(unlaid.span, 0);
    EXPECT_FLOAT_EQ(unlaid.shift[0], 0);

    const std::vector<CardCamera> pair = shotCameras(CardShot::pair, std::nullopt, g, card, place);
    ASSERT_EQ(pair.size(), 2u);
    // The place is split down the middle: each half is 476 wide, and the second starts at 64 + 476
    // = 540. Their centres, 302 and 778, lie on either side of the card's middle, which gives the
    // shifts their signs.
    EXPECT_EQ(pair[0], framedCamera(g, CardShot::front, card, {64, 110, 476, 900}));
    EXPECT_EQ(pair[1], framedCamera(g, CardShot::back, card, {540, 110, 476, 900}));
    EXPECT_LT(pair[0].shift[0], 0);
    EXPECT_GT(pair[1].shift[0], 0);
    // No card size is passed here, and the camera comes out centred, unlike the back camera of the
    // pair above.
    const CardCamera back = pairBackCamera(g, place);
    EXPECT_EQ(back.shift, (std::array<float, 2>{0, 0}));
    EXPECT_FLOAT_EQ(back.yaw, 180);

    CardCamera mine = front;
    mine.yaw = 33;
    EXPECT_EQ(shotCameras(CardShot::yours, mine, g, card, place), std::vector<CardCamera>{mine});
    // With no camera of the user's to show, this shot falls back to the front framing.
    EXPECT_EQ(shotCameras(CardShot::yours, std::nullopt, g, card, place), std::vector<CardCamera>{front});
}

TEST(CardCameras, ControlMaps) {
    namespace cc = card_controls;
    // `f` stands for the shot's framing, which resets and zoom are measured from, and `c` for the
    // camera being edited.
    CardCamera f;
    f.span = 1000;
    f.pitch = 2;
    CardCamera c = f;

    struct Turn {
        float yaw;
        double value;
    };
    // The yaw may lie outside one turn and is wrapped before it is mapped: -90 counts as 270 and
    // gives 0.75, 450 counts as 90 and gives 0.25.
    for (const Turn t : {Turn{-90, 0.75}, Turn{0, 0}, Turn{450, 0.25}, Turn{180, 0.5}}) {
        c.yaw = t.yaw;
        EXPECT_DOUBLE_EQ(cc::turnValue(c), t.value) << t.yaw;
    }
    // The top of the control gives 360 and not 0, so the yaw doesn't jump back by a whole turn at
    // the end.
    EXPECT_FLOAT_EQ(cc::turned(c, 1).yaw, 360);

    EXPECT_FLOAT_EQ(cc::tilted(c, 0).pitch, -40);
    EXPECT_FLOAT_EQ(cc::tilted(c, 1).pitch, 70);
    c.pitch = 60;
    EXPECT_FLOAT_EQ(cc::tiltReset(c).pitch, 2);
    EXPECT_DOUBLE_EQ(cc::tiltValue(cc::tiltReset(c)), cc::tiltDetent());

    // Zoom is relative to the framing's span, from twice the span at 0 to a sixth of it at 1. That
    // is a factor of 12 on a logarithmic scale, so the framing itself lies at ln 2 / ln 12, about
    // 0.28.
    EXPECT_FLOAT_EQ(cc::zoomed(c, f, 0).span, 2000);
    EXPECT_NEAR(cc::zoomed(c, f, 1).span, 1000.0 / 6, 1e-3);
    EXPECT_NEAR(cc::zoomed(c, f, cc::zoomDetent()).span, 1000, 1e-2);
    EXPECT_FLOAT_EQ(static_cast<float>(cc::zoomDetent()), static_cast<float>(std::log(2.0) / std::log(12.0)));
    // The smallest and largest spans an edit allows lie outside this framing's range of about 167
    // to 2000, and 0 is the span before the first layout. The value must stay between 0 and 1 for
    // all of them.
    for (const float span : {40.0f, 4000.0f, 0.0f}) {
        c.span = span;
        const double v = cc::zoomValue(c, f);
        EXPECT_GE(v, 0) << span;
        EXPECT_LE(v, 1) << span;
    }
    // An edit brings a camera made out of limits back into range; yaw, aim and shift as they were.
    CardCamera wild = f;
    wild.pitch = 99, wild.span = 9000, wild.shift = {3, -2}, wild.yaw = -20;
    const CardCamera turned = cc::turned(wild, 0.5);
    EXPECT_FLOAT_EQ(turned.pitch, 70);
    EXPECT_FLOAT_EQ(turned.span, 4000);
    EXPECT_EQ(turned.shift, wild.shift);
    f.yaw = 180;
    // The reset takes the yaw from the framing and not 0, so a device seen from behind stays seen
    // from behind.
    EXPECT_FLOAT_EQ(cc::turnReset(wild, f).yaw, 180);
    EXPECT_FLOAT_EQ(cc::zoomReset(wild, f).span, 1000);
}

TEST(CardCameras, PositionPad) {
    CardCamera c;
    // Both lie outside the limits on purpose: a move on the pad must also bring the span up to 40
    // and the pitch down to 70.
    c.span = 20, c.pitch = 80;
    struct Case {
        card_pad::Point at;
        std::array<float, 2> shift;
    };
    // The pad is 86 × 120.4 and its centre means no shift. The vertical axis is turned round: the
    // pad's top edge, y = 0, is a shift of +1.
    const std::vector<Case> cases{
        {{0, 0}, {-1, 1}},
        {{43, 60.2}, {0, 0}},
        {{86, 120.4}, {1, -1}},
        {{300, -40}, {1, 1}},  // past the edges: clamped
    };
    for (const Case& k : cases) {
        const CardCamera moved = card_pad::moved(c, k.at);
        EXPECT_NEAR(moved.shift[0], k.shift[0], 1e-6) << k.at.x;
        EXPECT_NEAR(moved.shift[1], k.shift[1], 1e-6) << k.at.y;
        EXPECT_FLOAT_EQ(moved.span, 40);
        EXPECT_FLOAT_EQ(moved.pitch, 70);
    }
    CardCamera crown;
    crown.shift = {0.36f, 0.3f};
    const card_pad::Point dot = card_pad::dot(crown);
    // The way back from shift to pad: (0.36 + 1) / 2 = 0.68 of the width, and (1 - 0.3) / 2 = 0.35
    // of the height.
    EXPECT_NEAR(dot.x, 0.68 * 86, 1e-4);
    EXPECT_NEAR(dot.y, 0.35 * 120.4, 1e-4);
    crown.shift = {2.5f, -3};
    // A shift beyond the range still gives a dot on the pad, here in its lower right corner.
    EXPECT_EQ(card_pad::dot(crown), (card_pad::Point{86, 120.4}));
}

TEST(CardSheetRules, OpeningShotsYoursAndFade) {
    struct Open {
        CardShot stored;
        CardShot shot;
        bool fade;
    };
    // A stored "yours" opens as Front, since the sheet is opened without a camera of the user's.
    // Crown is the one shot here that opens with Fade on.
    for (const Open o :
         {Open{CardShot::front, CardShot::front, false}, Open{CardShot::crown, CardShot::crown, true},
          Open{CardShot::yours, CardShot::front, false}, Open{CardShot::pair, CardShot::pair, false}}) {
        const CardSheet sheet = CardSheet::opened(CardStyle::colour, o.stored, "Blue");
        EXPECT_EQ(sheet.shot, o.shot);
        EXPECT_EQ(sheet.fade, o.fade);
        EXPECT_EQ(sheet.style, CardStyle::colour);
        EXPECT_EQ(sheet.name, "Blue");
    }

    const DeviceGeometry& g = cardGeometry();
    CardSheet sheet = CardSheet::opened(CardStyle::spec, CardShot::back, "Blue");
    // Set by hand in place of a layout; with empty sizes the framed span would be 0.
    sheet.cardSize = {1080, 1512};
    sheet.place = {64, 110, 952, 900};
    EXPECT_FALSE(sheet.chooseShot(CardShot::back));  // the chosen key: no change
    EXPECT_TRUE(sheet.chooseShot(CardShot::crown));
    // Choosing another shot sets Fade to what that shot opens with: on for Crown, off again for
    // Back.
    EXPECT_TRUE(sheet.fade);
    EXPECT_TRUE(sheet.chooseShot(CardShot::back));
    EXPECT_FALSE(sheet.fade);

    // Turning Fade on by hand survives an edit (Yours), not another shot.
    sheet.fade = true;
    const CardCamera turned = card_controls::turnReset(sheet.currentCamera(g), sheet.framing(g));
    EXPECT_FLOAT_EQ(turned.yaw, 180);
    // Stores the edited camera and moves to Yours in one step, leaving Fade alone. Going through
    // chooseShot would lose what was set by hand.
    sheet.useYours(turned);
    EXPECT_EQ(sheet.shot, CardShot::yours);
    EXPECT_TRUE(sheet.fade);
    // Back after Yours keeps the camera; Yours brings it back.
    sheet.chooseShot(CardShot::back);
    EXPECT_EQ(sheet.yours, turned);
    sheet.chooseShot(CardShot::yours);
    EXPECT_EQ(sheet.currentCamera(g), turned);
    // Reset on Yours: Front, Fade off, the camera forgotten.
    sheet.fade = true;
    // The one step here that drops the user's camera; choosing another shot keeps it for a later
    // return to Yours.
    sheet.backToFraming();
    EXPECT_EQ(sheet.shot, CardShot::front);
    EXPECT_FALSE(sheet.fade);
    EXPECT_FALSE(sheet.yours);

    // On Both the edits start from the front camera's left half.
    sheet.chooseShot(CardShot::pair);
    const CardCamera leftFront = sheet.currentCamera(g);
    // Two cameras are drawn on this shot, and the controls act on the first.
    EXPECT_EQ(leftFront, sheet.cameras(g)[0]);
    const CardCamera reset = card_controls::turnReset(leftFront, sheet.framing(g));
    EXPECT_FLOAT_EQ(reset.yaw, 0);
    // Only the yaw is reset. The shift into the left half has to stay, or the device would jump to
    // the middle of the card.
    EXPECT_EQ(reset.shift, leftFront.shift);
    EXPECT_FLOAT_EQ(reset.span, leftFront.span);
    // On Crown the Turn reset gives 270.
    sheet.chooseShot(CardShot::crown);
    EXPECT_FLOAT_EQ(card_controls::turnReset(sheet.currentCamera(g), sheet.framing(g)).yaw, 270);
}

}  // namespace
}  // namespace tessaron
