// The Pictures and Video panes in the settings window: what each key stores, the chosen key taking no
// click, "Add…" closing the settings before the chooser opens, the refusals while recording, and where
// the rules fall.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/store/settings_keys.h"
#include "settings_rig.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;
using testkit::SettingsRig;

// The full-width rules of the pane column, top to bottom: their y.
std::vector<float> settingsPictureVideoRulesOf(SettingsRig& r, const std::vector<Mark>& marks) {
    const Theme& theme = r.model->theme();
    const SettingsView::Box column = *r.view->drawn().column;
    std::vector<float> out;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::rect && m.colour == theme.ink.movedTowards(theme.bg, 0.84) &&
            m.max.y - m.min.y == 1 && m.min.x == column.min.x && m.max.x - m.min.x == column.width())
            out.push_back(m.min.y);
    return out;
}

// The text `title` drawn in the pane column (the sidebar may carry the same word).
Mark inPane(SettingsRig& r, const std::string& title) {
    const std::vector<Mark> marks = r.marks();
    const SettingsView::Box column = *r.view->drawn().column;
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == title && m.min.x >= column.min.x) return m;
    ADD_FAILURE() << "no \"" << title << "\" in the pane";
    return {};
}
void clickKey(SettingsRig& r, const std::string& title) { r.click(inPane(r, title).centre()); }
// Whether the key titled `title` is drawn as the chosen one (its title in ink).
bool chosen(SettingsRig& r, const std::string& title) {
    r.settle();
    return inPane(r, title).colour == r.model->theme().ink;
}

TEST(PictureSettings, KeysStoreTheirRawNamesAndTheChosenKeyDoesNothing) {
    struct Case {
        const char* key;
        std::string stored;
        const StringKey* defaultsKey;
    };
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::pictures);
    r.model->autoBlock = 5;
    for (const Case& c :
         {Case{"8 bars", "bar8", &settings::picturesAuto}, Case{"Off", "off", &settings::picturesAuto},
          Case{"Hits", "hits", &settings::picturesAuto}, Case{"Double", "double", &settings::videoPace},
          Case{"Own speed", "own", &settings::videoPace}}) {
        SCOPED_TRACE(c.key);
        r.h.haptics.performed.clear();
        clickKey(r, c.key);
        EXPECT_EQ(Defaults::standard().find(*c.defaultsKey), c.stored);
        EXPECT_EQ(r.h.haptics.performed, std::vector<Pattern>{Pattern::alignment});
        EXPECT_TRUE(chosen(r, c.key));
    }
    EXPECT_EQ(r.model->pictureAuto.get(), PictureAuto::hits);
    EXPECT_EQ(r.model->autoBlock, std::nullopt);  // the count starts afresh

    // The chosen keys take no click: no tick, no change.
    r.h.haptics.performed.clear();
    r.model->pictureAuto.set(PictureAuto::bar2);
    clickKey(r, "2");
    clickKey(r, "Own speed");
    EXPECT_TRUE(r.h.haptics.performed.empty());
    EXPECT_EQ(Defaults::standard().find(settings::picturesAuto), "hits");
}

TEST(PictureSettings, AddClosesTheSettingsBeforeTheChooserAndACancelLeavesThemClosed) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::pictures);
    std::vector<bool> openWhenAsked;
    r.model->mediaPanel = [&](const OpenPanelRequest&,
                              std::function<void(std::vector<AppModel::Path>)> done) {
        openWhenAsked.push_back(r.model->settingsOpen.get());
        done({});  // cancelled
    };
    clickKey(r, "Add\u2026");
    EXPECT_EQ(openWhenAsked, std::vector<bool>{false});
    EXPECT_FALSE(r.model->settingsOpen.get());
    EXPECT_TRUE(r.model->pictures.get().empty());
}

TEST(SettingsPanes, OnlyTheLastRowOfAPaneHasNoRule) {
    struct Case {
        SettingsSection section;
        std::vector<const char*> rows;  // every row's title, top to bottom
    };
    for (const Case& c :
         {Case{SettingsSection::pictures, {"Change the picture", "Videos play at", "Add pictures"}},
          Case{SettingsSection::video, {"For", "Size", "Rate", "Sound"}}}) {
        SCOPED_TRACE(std::string(enumName(c.section)));
        SettingsRig r;
        r.model->settingsSection.set(c.section);
        r.frame();
        const std::vector<Mark> marks = r.marks();
        const std::vector<float> rules = settingsPictureVideoRulesOf(r, marks);
        ASSERT_EQ(rules.size(), c.rows.size() - 1);
        // A rule between each two rows, none under the last.
        for (std::size_t i = 0; i + 1 < c.rows.size(); ++i) {
            EXPECT_GT(rules[i], SettingsRig::text(marks, c.rows[i]).max.y);
            EXPECT_LT(rules[i], SettingsRig::text(marks, c.rows[i + 1]).min.y);
        }
    }
}

TEST(VideoSettings, ShapesMoveTheStageAndRecordingRefusesWhatItUses) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::video);
    r.model->setStageShape(StageShape::wide);

    clickKey(r, "Reel");
    EXPECT_EQ(r.model->videoFormat.get(), VideoFormat::reel);
    EXPECT_EQ(r.model->stageShape.get(), StageShape::tall);
    EXPECT_EQ(Defaults::standard().find(settings::videoFormat), "reel");
    clickKey(r, "Stage");
    EXPECT_EQ(r.model->videoFormat.get(), VideoFormat::stage);
    EXPECT_EQ(r.model->stageShape.get(), StageShape::tall);  // only the format changed

    r.model->recording.set(true);
    r.model->message.set(std::nullopt);
    clickKey(r, "4K");
    clickKey(r, "30");
    EXPECT_EQ(r.model->videoQuality.get(), VideoQuality::hd);
    EXPECT_EQ(r.model->videoFPS.get(), 60);
    EXPECT_EQ(r.model->message.get(), std::nullopt);  // silently
    EXPECT_TRUE(chosen(r, "1080p"));
    EXPECT_TRUE(chosen(r, "60"));
    clickKey(r, "Square");
    EXPECT_EQ(r.model->message.get(), "Stop recording to change the format.");
    EXPECT_TRUE(chosen(r, "Stage"));
    EXPECT_FALSE(chosen(r, "Square"));

    r.model->recording.set(false);
    clickKey(r, "4K");
    clickKey(r, "30");
    EXPECT_EQ(r.model->videoQuality.get(), VideoQuality::uhd);
    EXPECT_EQ(Defaults::standard().find(settings::videoQuality), "uhd");
    EXPECT_EQ(Defaults::standard().find(settings::videoFPS), 30);
}

TEST(VideoSettings, SilentIsStoredAndReadBackAtStart) {
    SettingsRig r;
    r.model->settingsSection.set(SettingsSection::video);
    clickKey(r, "Silent");
    EXPECT_FALSE(r.model->exportSound.get());
    EXPECT_EQ(Defaults::standard().find(settings::exportSound), false);
    EXPECT_TRUE(chosen(r, "Silent"));

    // The next start reads it back.
    AppModel again(Defaults::standard());
    EXPECT_FALSE(again.exportSound.get());
}

}  // namespace
}  // namespace tessaron
