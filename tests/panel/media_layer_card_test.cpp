// The media layer card on a real model: its header (number, key, the buttons that show under the
// pointer), opening together with the other layer cards, the rows of each kind and what they change
// (with the undo steps), the file chooser for a picture, the clip controls of a video, and the note on
// Tessaron's own exports; generated files stand in for the user's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "cards/source_card.h"
#include "kit/panel_keys.h"
#include "kit/tab_path.h"
#include "layer_card_rig.h"
#include "panel/media_layer_card.h"
#include "platform/core/json.h"
#include "platform/store/settings_keys.h"
#include "testkit/media_files.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
namespace fs = std::filesystem;

struct CardRig : testkit::LayerCardRig {
    std::size_t shown = 0;  // which media layer the card shows
    CardRig() {
        card = [this] {
            const auto& upper = model->stack.get().upper;
            if (shown >= upper.size()) return;
            MediaLayerCard{
                .model = model.get(), .layer = upper[shown], .number = static_cast<std::int64_t>(shown) + 2}
                .show("card");
        };
    }
    void source(const std::function<void(SourceSettings&)>& change, std::size_t count = 1) {
        std::vector<MediaLayer> upper;
        for (std::size_t i = 0; i < count; ++i) {
            SourceSettings s;
            if (i == shown) change(s);
            upper.emplace_back(s);
        }
        layers(std::move(upper));
    }
    void open() { model->defaults().set(settings::layerCardOpen, true); }
    float headerMiddle() const { return kTop + 1 + MediaLayerCard::kHeader / 2; }
    // The pointer over the header's middle, long enough for the buttons to show.
    void hover() {
        h.pointer({kLeft + kWidth / 2, headerMiddle()});
        draw(30);
    }
    bool exportChecked() {
        bool own = false;
        h.frame(
            [&] {
                ImGui::BeginChild("panel", {kWidth, 700});
                own = MediaLayerCard::isExport("card");
                ImGui::EndChild();
            },
            0);
        return own;
    }
    fs::path file(const std::string& name) const { return xdg.home() / name; }
    // The note's first line.
    const Mark* note() const {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text.rfind("An Tessaron export:", 0) == 0) return &m;
        return nullptr;
    }
    bool showsNote() const { return note() != nullptr; }
};

TEST(MediaLayerCard, HeaderNumbersAndButtons) {
    CardRig rig;
    rig.shown = 1;
    rig.source([](SourceSettings& s) { s.kind = SourceKind::aura; }, 3);
    rig.draw(3);
    EXPECT_TRUE(rig.shows("Layer 3"));
    EXPECT_TRUE(rig.shows("Aura"));  // the title while the pointer is away
    EXPECT_FALSE(rig.shows("\u00d7"));
    rig.hover();
    const Theme& theme = Theme::dusk();
    EXPECT_EQ(rig.text("\u2193")->colour, GlyphButton::colour(theme, false, false));
    EXPECT_EQ(rig.text("\u2191")->colour, GlyphButton::colour(theme, false, false));
    EXPECT_FALSE(rig.shows("Aura"));

    // The bottom layer's ↓ and the top layer's ↑ are dim; with one layer both are.
    for (std::size_t count : {1u, 3u}) {
        for (std::size_t at : {std::size_t{0}, count - 1}) {
            rig.shown = at;
            rig.source([](SourceSettings&) {}, count);
            rig.hover();
            EXPECT_EQ(rig.text("\u2193")->colour == GlyphButton::colour(theme, false, true), at == 0);
            EXPECT_EQ(rig.text("\u2191")->colour == GlyphButton::colour(theme, false, true), at == count - 1);
        }
    }
    // A dim ↓ still clicks and changes nothing; × removes the layer.
    rig.shown = 0;
    rig.source([](SourceSettings&) {}, 2);
    rig.hover();
    rig.click(rig.text("\u2193")->centre());
    EXPECT_TRUE(rig.log.empty());
    rig.hover();
    rig.click(rig.text("\u00d7")->centre());
    EXPECT_EQ(rig.log, std::vector<std::string>{"Remove Layer @0.34"});
    EXPECT_EQ(rig.model->stack.get().upper.size(), 1u);
}

TEST(MediaLayerCard, TheKeyAndOpeningTogether) {
    CardRig rig;
    rig.source([](SourceSettings&) {});
    rig.draw(3);
    // The key shows the layer's thumbnail at the cards' 24 × 18.
    EXPECT_EQ(rig.thumbs({24, 18}), 1);
    rig.click({testkit::LayerCardRig::kLeft + MediaLayerCard::kKey / 2, rig.headerMiddle()});
    EXPECT_FALSE(rig.layer(0).enabled);
    EXPECT_EQ(rig.log, std::vector<std::string>{"Turn Layer Off @0.22"});
    rig.draw(3);
    EXPECT_EQ(rig.text("Layer 2")->colour, Theme::dusk().ink.movedTowards(Theme::dusk().bg, 0.66));
    EXPECT_FALSE(SourceCard{rig.model.get()}.isOpen());

    // A click elsewhere on the header opens this card, the source card and every other layer card.
    rig.click({testkit::LayerCardRig::kLeft + 200, rig.headerMiddle()});
    EXPECT_TRUE(SourceCard{rig.model.get()}.isOpen());
    rig.draw(3);
    EXPECT_TRUE(rig.shows("Kind"));
}

TEST(MediaLayerCard, RowsByKind) {
    CardRig rig;
    rig.open();
    const fs::path still = rig.file("still.png");
    const fs::path video = rig.file("video.mp4");
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i color=red:s=32x18 -frames:v 1 " + testkit::shellQuoted(still)));
    ASSERT_TRUE(testkit::makeCounterClip(video, 1, 30));
    struct Case {
        SourceKind kind;
        std::optional<fs::path> file;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases{
        {SourceKind::ground, std::nullopt, {"Kind"}, {"Hue", "Scale", "Media", "Fit", "Look"}},
        {SourceKind::aura, std::nullopt, {"Kind", "Hue", "Scale"}, {"Media", "Fit"}},
        {SourceKind::picture, still, {"Kind", "Media", "Change", "Fit", "Fill"}, {"Loop", "Hue"}},
        {SourceKind::picture, video, {"Kind", "Media", "Fit", "Loop", "Plays", "Pace"}, {"Hue"}},
        {SourceKind::space, std::nullopt, {"Kind", "Look", "Style", "Speed", "Colour"}, {"Hue", "Fit"}},
    };
    for (const Case& c : cases) {
        rig.source([&](SourceSettings& s) {
            s.kind = c.kind;
            if (c.file) s.mediaPath = c.file->string();
        });
        rig.draw(30);
        for (const std::string& t : c.shown) EXPECT_TRUE(rig.shows(t)) << title(c.kind) << ": " << t;
        for (const std::string& t : c.absent) EXPECT_FALSE(rig.shows(t)) << title(c.kind) << ": " << t;
    }
    // A space layer selects no Kind tab.
    bool chosen = true;
    rig.h.frame(
        [&] {
            ImGui::BeginChild("panel", {testkit::LayerCardRig::kWidth, 700});
            ImGui::PushID("card");
            ImGui::PushID("kind");
            chosen = TabRow::underline("tabs").has_value();
            ImGui::PopID();
            ImGui::PopID();
            ImGui::EndChild();
        },
        0);
    EXPECT_FALSE(chosen);
}

TEST(MediaLayerCard, PictureAsksForAFileOnlyWithoutOne) {
    CardRig rig;
    rig.open();
    rig.source([](SourceSettings& s) { s.kind = SourceKind::ground; });
    rig.draw(3);
    rig.click(rig.text("Picture")->centre());
    EXPECT_EQ(rig.panels, std::vector<std::string>{"Use"});
    rig.answer({});  // cancelled
    rig.draw(3);
    EXPECT_TRUE(rig.log.empty());
    EXPECT_EQ(rig.layer(0).source.kind, SourceKind::ground);

    const fs::path still = rig.file("still.png");
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i color=red:s=32x18 -frames:v 1 " + testkit::shellQuoted(still)));
    rig.click(rig.text("Picture")->centre());
    rig.answer({still});
    EXPECT_EQ(rig.log, std::vector<std::string>{"Change Layer Media"});
    EXPECT_EQ(rig.layer(0).source.kind, SourceKind::picture);
    EXPECT_EQ(rig.layer(0).source.mediaPath, still.string());

    // Aura and back keeps the file: no chooser, two "Change Layer" edits of the kind alone.
    rig.log.clear();
    rig.model->undoSteps.set({});
    rig.draw(70);  // past the folding of one layer's edits into one step
    rig.click(rig.text("Aura")->centre());
    rig.draw(70);
    rig.click(rig.text("Picture")->centre());
    EXPECT_EQ(rig.panels.size(), 2u);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"Change Layer @0.22", "Change Layer @0.22"}));
    EXPECT_EQ(rig.layer(0).source.kind, SourceKind::picture);
    EXPECT_EQ(rig.layer(0).source.mediaPath, still.string());
    // The kind already chosen does nothing.
    rig.draw(3);
    rig.click(rig.texts("Picture").back()->centre());
    EXPECT_EQ(rig.log.size(), 2u);
}

TEST(MediaLayerCard, AuraAndPictureValues) {
    EXPECT_EQ(MediaLayerCard::hueText(0.5), "180\u00b0");
    EXPECT_EQ(MediaLayerCard::hueText(0.9999), "359\u00b0");
    EXPECT_EQ(MediaLayerCard::hueText(1), "360\u00b0");
    EXPECT_EQ(MediaLayerCard::scaleText(0.4), "40%");
    EXPECT_EQ(MediaLayerCard::scaleText(0.29), "29%");
    EXPECT_EQ(MediaLayerCard::pace("double"), VideoPace::double_);
    EXPECT_EQ(MediaLayerCard::pace("wobbly"), VideoPace::own);

    CardRig rig;
    rig.open();
    rig.source([](SourceSettings& s) {
        s.kind = SourceKind::aura;
        s.hue = 0.25;
    });
    rig.draw(30);
    rig.typeInto(rig.text("90\u00b0")->centre(), "540");
    EXPECT_DOUBLE_EQ(rig.layer(0).source.hue, 1);
    rig.draw(30);
    EXPECT_TRUE(rig.shows("360\u00b0"));

    rig.source([](SourceSettings& s) {
        s.kind = SourceKind::picture;
        s.mediaPath = "/nowhere/still.png";
        s.fit = 0.5;
    });
    rig.draw(30);
    EXPECT_EQ(rig.texts("Fit").size(), 2u);  // the label and the tab
    const Mark* fit = rig.texts("Fit").back();
    rig.click(fit->centre());
    EXPECT_DOUBLE_EQ(rig.layer(0).source.fit, 1);
    EXPECT_EQ(rig.log, std::vector<std::string>{"Change Layer"});
}

TEST(MediaLayerCard, FreeOnAnUnreadableVideoKeepsTheStackWritable) {
    CardRig rig;
    rig.open();
    const fs::path broken = rig.file("broken.mp4");
    testkit::writeText(broken, "not a video");
    rig.source([&](SourceSettings& s) {
        s.kind = SourceKind::picture;
        s.mediaPath = broken.string();
    });
    rig.model->stack.modify([](Stack& s) {
        s.upper[0].clip.bars = 4;
        s.upper[0].clip.end = 0.8;
    });
    for (int i = 0; i < 2000 && !rig.shows("0.0 s"); ++i) rig.draw();
    ASSERT_TRUE(rig.shows("0.0 s"));
    rig.click(rig.text("Free")->centre());
    EXPECT_EQ(rig.layer(0).clip.bars, 0);
    EXPECT_DOUBLE_EQ(rig.layer(0).clip.end, 0.8);
    EXPECT_EQ(rig.log, std::vector<std::string>{"Change Video Loop"});
    EXPECT_EQ(rig.model->stack.get().toJSON().dump().find("null"), std::string::npos);
}

TEST(MediaLayerCard, TheNoteOnTessaronsOwnExports) {
    CardRig rig;
    rig.open();
    const fs::path stamped = rig.file("Dawn 3-14-2025, 9.41.mp4");
    const fs::path plain = rig.file("Dawn.mp4");
    for (const fs::path& p : {stamped, plain})
        ASSERT_TRUE(testkit::makeCounterClip(p, 1, 30, "-metadata comment='Tessaron 1.0'"));
    auto settle = [&] {
        for (int i = 0; i < 500; ++i) rig.draw();
    };

    rig.source([&](SourceSettings& s) {
        s.kind = SourceKind::picture;
        s.mediaPath = plain.string();
    });
    settle();
    EXPECT_FALSE(rig.showsNote());

    rig.source([&](SourceSettings& s) {
        s.kind = SourceKind::picture;
        s.mediaPath = stamped.string();
    });
    for (int i = 0; i < 2000 && !rig.exportChecked(); ++i) rig.draw();
    rig.draw();
    EXPECT_TRUE(rig.showsNote());

    // Aura hides it; back on the picture it shows again without a new check (the file is gone now).
    const Uuid id = rig.layer(0).id;
    rig.model->setMediaSource(id, SourceKind::aura);
    rig.draw(3);
    const Mark* going = rig.note();
    ASSERT_NE(going, nullptr);  // fading out with the picture's rows
    EXPECT_LT(going->opacity, 1);
    rig.draw(30);
    EXPECT_FALSE(rig.showsNote());
    fs::remove(stamped);
    rig.model->setMediaSource(id, SourceKind::picture);
    rig.draw(3);
    EXPECT_TRUE(rig.showsNote());
}

// Folding fades the rows out in their place, taking no clicks; a new kind's rows cross-fade with the old
// kind's; under Reduce Motion both happen at once.
TEST(MediaLayerCard, RowsFadeOutAsTheCardFoldsAndCrossFadeOnAKindChange) {
    for (const bool reduced : {false, true}) {
        CardRig rig;
        rig.h.reduceMotion = reduced;
        rig.open();
        rig.source([](SourceSettings& s) { s.kind = SourceKind::aura; });
        rig.draw(30);
        const Uuid id = rig.layer(0).id;

        rig.model->setMediaSource(id, SourceKind::ground);
        rig.draw(2);
        EXPECT_EQ(rig.shows("Hue"), !reduced) << reduced;
        if (!reduced) {
            EXPECT_LT(rig.text("Hue")->opacity, 1);
        }
        EXPECT_GT(rig.text("Kind")->opacity, 0.99) << reduced;
        rig.draw(30);
        EXPECT_FALSE(rig.shows("Hue")) << reduced;

        const ImVec2 aura = rig.text("Aura")->centre();
        rig.log.clear();
        rig.click({testkit::LayerCardRig::kLeft + 200, rig.headerMiddle()});
        rig.draw();
        EXPECT_FALSE(rig.model->defaults().get(settings::layerCardOpen));
        EXPECT_EQ(rig.shows("Kind"), !reduced) << reduced;
        rig.click(aura);
        EXPECT_EQ(rig.layer(0).source.kind, SourceKind::ground) << reduced;
        EXPECT_TRUE(rig.log.empty()) << reduced;
        if (!reduced) {
            EXPECT_LT(rig.text("Kind")->opacity, 0.9);
        }
        rig.draw(30);
        EXPECT_FALSE(rig.shows("Kind")) << reduced;
    }
}

}  // namespace
}  // namespace tessaron
