// The mini player's devices: the titles, key glyphs and finishes they are shown with, the stored list as
// it loads (damaged elements, the older single set of settings, the chosen id) and every operation on
// the list, each checked against what a restart reads back.
#include <gtest/gtest.h>

#include <functional>

#include "app_model_fixture.h"
#include "kit/theme.h"
#include "kit/values/key_glyph.h"
#include "platform/core/json.h"
#include "platform/core/unreadable.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {
namespace {

// Sizes become text so that they fit the same string table as titles and ids.
std::string sizeOf(const gl::Image& image) {
    return std::to_string(image.width) + " × " + std::to_string(image.height);
}

// Prints the four channels of one pixel as numbers. std::to_string takes the bytes as integers, so
// a 9 reads "9" and not as a control character.
std::string pixelOf(const gl::Image& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

// Four bytes per pixel, the fourth channel included, hold the same value, so averaging any block
// of this image has to give that value back.
gl::Image filled(int width, int height, std::uint8_t value) {
    return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), value)};
}

// Sorts a key into three answers. No case expects "another", so a key that gains a glyph of a
// different kind fails its row instead of passing as "none".
std::string glyphOf(MiniKey key) {
    const std::optional<KeyGlyph> glyph = keyGlyph(key);
    if (!glyph) return "none";
    return glyph->kind == KeyGlyph::Kind::record ? "record" : "another";
}

// Every check is reduced to a pair of strings, so one table can hold unrelated functions and a
// failure names its row.
TEST(DeviceValues, TitlesGlyphsFinishesAndHalvedPictures) {
    const auto& finishes = Theme::finishes();
    // If the finish were missing, the search would give the end, and the place below would read
    // one more than the size, such as "11 of 10". The row then fails without the iterator being
    // read.
    const auto pool =
        std::find_if(finishes.begin(), finishes.end(), [](const Theme& t) { return t.id == "device.pool"; });
    // Both rows hold the same two pixels, (200,0,40,255) and (0,100,40,255). Halving averages the
    // four into one: 200 and 0 give 100, 0 and 100 give 50, and the equal channels stay 40 and
    // 255.
    gl::Image twoColours{2, 2, {200, 0, 40, 255, 0, 100, 40, 255, 200, 0, 40, 255, 0, 100, 40, 255}};
    struct Case {
        const char* what;
        std::string got;
        std::string expected;
    };
    // The halving rows fix the rounding: 3 × 5 becomes 1 × 2, so an odd side rounds down, while a
    // side of 1 or 0 still gives 1. An unknown finish id falls back to graphite under both
    // palettes tried, but a missing id depends on the palette: dusk under Dusk, graphite under
    // Night.
    const Case cases[] = {
        {"stage's title", std::string(title(MiniLayout::stage)), "Stage Only"},
        {"stage's raw name", std::string(enumName(MiniLayout::stage)), "stage"},
        {"player's title", std::string(title(MiniLayout::player)), "Player Only"},
        {"player's raw name", std::string(enumName(MiniLayout::player)), "player"},
        {"a face's title", std::string(title(MiniFace::spectrum)), "Spectrum"},
        {"a scene key's title", std::string(title(MiniKey::scene1)), "Scene 1"},
        {"no key's glyph", glyphOf(MiniKey::none), "none"},
        {"scene 1's glyph", glyphOf(MiniKey::scene1), "none"},
        {"scene 2's glyph", glyphOf(MiniKey::scene2), "none"},
        {"scene 3's glyph", glyphOf(MiniKey::scene3), "none"},
        {"scene 4's glyph", glyphOf(MiniKey::scene4), "none"},
        {"record's glyph", glyphOf(MiniKey::record), "record"},
        {"pool's place",
         std::to_string(pool - finishes.begin() + 1) + " of " + std::to_string(finishes.size()), "7 of 10"},
        {"pool in capitals", Theme::finish("DEVICE.POOL") ? "found" : "none", "none"},
        {"slate, falling back to Dusk", Theme::knownFinishID("slate", Theme::dusk()), "graphite"},
        {"slate, falling back to Paper", Theme::knownFinishID("slate", Theme::paper()), "graphite"},
        {"a known id", Theme::knownFinishID("device.sage", Theme::dusk()), "device.sage"},
        {"none under Dusk", Theme::knownFinishID(std::nullopt, Theme::dusk()), "dusk"},
        {"none under Night", Theme::knownFinishID(std::nullopt, Theme::night()), "graphite"},
        {"oxblood's description", std::string(Theme::finishDescription("device.oxblood")), "dark, flamenco"},
        {"paper's description", std::string(Theme::finishDescription("paper")),
         "warm paper, the app's light palette"},
        {"slate's description", std::string(Theme::finishDescription("slate")), ""},
        {"half of 1 × 1", sizeOf(halfSizeImage(filled(1, 1, 9))), "1 × 1"},
        {"its pixel", pixelOf(halfSizeImage(filled(1, 1, 9)), 0, 0), "9,9,9,9"},
        {"half of 3 × 5", sizeOf(halfSizeImage(filled(3, 5, 9))), "1 × 2"},
        {"half of 2 × 2 in two colours", pixelOf(halfSizeImage(twoColours), 0, 0), "100,50,40,255"},
        {"half of nothing", sizeOf(halfSizeImage(gl::Image{})), "1 × 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// A device as a test stores it.
MiniDevice made(std::string name, std::string finish, bool named = false,
                MiniLayout layout = MiniLayout::portrait) {
    // Face, key and size keep MiniDevice's own defaults. The random id keeps two devices with the
    // same name and finish apart, which the duplicate and rename cases rely on.
    MiniDevice d;
    d.id = Uuid::random();
    d.name = std::move(name);
    d.named = named;
    d.finish = std::move(finish);
    d.layout = layout;
    return d;
}

// Fills the settings store before the model is built over it, since the tests are about what the
// model makes of stored values. The start helpers return a reference to the fixture's current
// model, which the next restart() destroys.
class DevicesTest : public AppModelTest {
protected:
    // Stores the list and the chosen device (by place), then starts.
    AppModel& startWith(const std::vector<MiniDevice>& list, std::size_t chosen = 0) {
        nlohmann::json stored = nlohmann::json::array();
        for (const MiniDevice& d : list) stored.push_back(nlohmann::json(d.toJSON()));
        store().set(settings::miniDevices, stored);
        // The choice is stored as the device's id in text form, not as its place. at() throws for
        // a place outside the list, so a badly written case fails here.
        store().set(settings::miniDevice, list.at(chosen).id.text());
        return start();
    }
    AppModel& startWithText(const std::string& text) {
        // Takes raw JSON text, so a test can store elements that toJSON() would not write. The
        // text itself has to be valid JSON, or parse() throws. No choice is stored with it.
        store().set(settings::miniDevices, nlohmann::json::parse(text));
        return start();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const MiniDevice& d : model->devices.get()) out.push_back(d.name);
        return out;
    }
    // What the next run reads matches what this one holds.
    void expectSaved() {
        // Both values are copied out, because restart() destroys the model that holds them.
        const std::vector<MiniDevice> list = model->devices.get();
        const Uuid chosen = model->deviceID.get();
        restart();
        // A new model is running after this, so a reference the caller still holds to the earlier
        // one is dangling.
        AppModel& again = start();
        EXPECT_EQ(again.devices.get(), list);
        EXPECT_EQ(again.deviceID.get(), chosen);
    }
    std::size_t keptCopies() const {
        // With an error code, a folder that does not exist gives an empty iteration and a count of
        // 0 instead of an exception. That is the normal state when nothing was kept aside.
        std::error_code error;
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(unreadableFolder(), error)) {
            (void)entry;
            ++count;
        }
        return count;
    }
};

// Each row writes raw settings, starts a model and checks what it read. The rows cover elements
// that are dropped, elements that are repaired with defaults, the chosen id, and the single device
// built when no list can be used.
TEST_F(DevicesTest, StoredListsLoadLenientlyAndAnEmptyOneMigrates) {
    // One valid id shared by the stored text and the checks. In one row it belongs to device B, in
    // another it belongs to no device in the list.
    const Uuid second = Uuid::random();
    struct Case {
        const char* what;
        std::function<void(Defaults&)> stored;
        std::function<void(AppModel&)> check;
    };
    // Gives back a function that stores the text later, when the loop reaches the row. The text is
    // captured by value because the parameter is gone by then.
    auto list = [](std::string text) {
        return [text](Defaults& d) { d.set(settings::miniDevices, nlohmann::json::parse(text)); };
    };
    // The checks common to the rows without a usable list: exactly one device, chosen, with a name
    // derived from its finish and therefore not marked as named.
    auto migrated = [](std::string finish, std::string name) {
        return [finish, name](AppModel& m) {
            ASSERT_EQ(m.devices.get().size(), 1u);
            const MiniDevice& d = m.devices.get()[0];
            EXPECT_EQ(d.finish, finish);
            EXPECT_EQ(d.name, name);
            EXPECT_FALSE(d.named);
            EXPECT_EQ(m.deviceID.get(), d.id);
            EXPECT_EQ(m.miniFinish.get(), finish);
        };
    };
    const Case cases[] = {
        {"one without a name",
         list(R"([{"name":"A","finish":"paper"},{"finish":"device.sage"},{"name":"C","finish":"dusk"}])"),
         [](AppModel& m) {
             // An element without a name is dropped alone. Its neighbours stay, in their stored
             // order, so C moves up to place 1.
             ASSERT_EQ(m.devices.get().size(), 2u);
             EXPECT_EQ(m.devices.get()[0].name, "A");
             EXPECT_EQ(m.devices.get()[1].name, "C");
         }},
        {"only a name and a finish", list(R"([{"name":"Mine","finish":"device.sage"}])"),
         [](AppModel& m) {
             // A name and a finish are enough for an element to load. The other fields get
             // defaults, and a missing id is replaced by a fresh one that is not nil.
             ASSERT_EQ(m.devices.get().size(), 1u);
             const MiniDevice& d = m.devices.get()[0];
             EXPECT_FALSE(d.id.isNil());
             EXPECT_FALSE(d.named);
             EXPECT_EQ(d.layout, MiniLayout::portrait);
             EXPECT_EQ(d.face, MiniFace::meters);
             EXPECT_EQ(d.key, MiniKey::none);
             EXPECT_EQ(d.size, 1.0);
             EXPECT_EQ(m.miniFinish.get(), "device.sage");
         }},
        {"unknown raw names, a number for a layout, a bad id, a null flag",
         list(R"([{"name":"A","finish":"paper","layout":"round","face":"Tape","key":"scene5","named":null},
                  {"name":"B","finish":"paper","layout":3},
                  {"name":"C","finish":"paper","id":"not-an-id"},
                  {"name":"D","finish":"paper","named":"yes"},
                  {"name":"E","finish":null}])"),
         [](AppModel& m) {
             // Just the first of five survives. Unknown names of the right type and a null flag
             // fall back to defaults, but a number for a layout, text that is no id, text for a
             // flag and a null finish each drop their element.
             ASSERT_EQ(m.devices.get().size(), 1u);
             const MiniDevice& d = m.devices.get()[0];
             EXPECT_EQ(d.name, "A");
             EXPECT_EQ(d.layout, MiniLayout::portrait);
             EXPECT_EQ(d.face, MiniFace::meters);
             EXPECT_EQ(d.key, MiniKey::none);
             EXPECT_FALSE(d.named);
         }},
        {"a size past the limit", list(R"([{"name":"A","finish":"paper","size":5.0,"face":"clock"}])"),
         [](AppModel& m) {
             // The stored 5.0 comes down to 2.0 in the device itself, and the model's scale and
             // the scale shown agree with it.
             EXPECT_EQ(m.devices.get()[0].size, 2.0) << "clamped as it is read";
             EXPECT_EQ(m.miniScale, 2.0);
             EXPECT_EQ(m.miniScaleShown.get(), 2.0);
             EXPECT_EQ(m.miniFace.get(), MiniFace::clock);
         }},
        {"an unknown finish", list(R"([{"name":"W","finish":"walnut"}])"),
         [](AppModel& m) {
             // The unknown id is kept as stored, in the device and in the model. The fallback to
             // graphite happens in theme(), when the look is needed.
             EXPECT_EQ(m.devices.get()[0].finish, "walnut");
             EXPECT_EQ(m.devices.get()[0].theme(), Theme::graphite());
             EXPECT_EQ(m.miniFinish.get(), "walnut");
         }},
        {"the stored choice",
         [&](Defaults& d) {
             // The raw string is closed and reopened around the id so that it can be spliced into
             // the JSON. The first call builds the storing function and the trailing (d) runs it.
             list(R"([{"name":"A","finish":"paper"},{"name":"B","finish":"dusk","id":")" + second.text() +
                  R"("}])")(d);
             d.set(settings::miniDevice, second.text());
         },
         [&](AppModel& m) {
             EXPECT_EQ(m.deviceID.get(), second);
             EXPECT_EQ(m.miniFinish.get(), "dusk");
         }},
        {"a choice that is no device",
         [&](Defaults& d) {
             // Neither element carries the stored id, so the choice falls to the first device.
             list(R"([{"name":"A","finish":"paper"},{"name":"B","finish":"dusk"}])")(d);
             d.set(settings::miniDevice, second.text());
         },
         [](AppModel& m) { EXPECT_EQ(m.deviceID.get(), m.devices.get()[0].id); }},
        {"no choice", list(R"([{"name":"A","finish":"paper"},{"name":"B","finish":"dusk"}])"),
         [](AppModel& m) { EXPECT_EQ(m.deviceID.get(), m.devices.get()[0].id); }},
        {"an empty list", list("[]"), migrated("graphite", "Graphite")},
        {"no list", [](Defaults&) {}, migrated("graphite", "Graphite")},
        {"no list that reads", list(R"({"name":"A","finish":"paper"})"), migrated("graphite", "Graphite")},
        {"a stored finish outside the catalogue", [](Defaults& d) { d.set(settings::miniFinish, "slate"); },
         migrated("graphite", "Graphite")},
        {"a stored device finish with the older settings",
         [](Defaults& d) {
             // These are the older single settings, stored without a list. They should all end up
             // in the one migrated device.
             d.set(settings::miniFinish, "device.billiard");
             d.set(settings::miniLayout, "landscape");
             d.set(settings::miniKey, "record");
             d.set(settings::miniScale, 1.5);
         },
         [&](AppModel& m) {
             // Runs the common checks first, then the fields that row adds. The name Aeolian is
             // not stored anywhere; it follows from the finish.
             migrated("device.billiard", "Aeolian")(m);
             const MiniDevice& d = m.devices.get()[0];
             EXPECT_EQ(d.layout, MiniLayout::landscape);
             EXPECT_EQ(d.key, MiniKey::record);
             EXPECT_EQ(d.size, 1.5);
         }},
        {"no finish under Dusk",
         [](Defaults& d) {
             // Following the system is switched off so that the result rests on the stored theme
             // and not on the desktop the test runs on.
             d.set(settings::theme, "dusk");
             d.set(settings::themeFollowsSystem, false);
         },
         migrated("dusk", "Dusk")},
        {"no finish under Slate",
         [](Defaults& d) {
             // Unlike dusk above, this theme's id does not become the device's finish; the device
             // gets graphite.
             d.set(settings::theme, "slate");
             d.set(settings::themeFollowsSystem, false);
         },
         migrated("graphite", "Graphite")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings have to be in place before start(), because the model is built over the
        // store there.
        c.stored(store());
        c.check(start());
        // The model and the store are closed before their folders are deleted. Without the
        // removal, a row that stores nothing, such as "no list", would find the settings of the
        // row before it, and copies kept aside would pile up.
        restart();
        std::filesystem::remove_all(xdg.config());
        std::filesystem::remove_all(unreadableFolder());
    }
}

// A migrated device reaches the store only with the first change; until then every start makes it anew.
TEST_F(DevicesTest, MigratedDeviceIsStoredAtTheFirstChange) {
    const Uuid first = start().deviceID.get();
    EXPECT_FALSE(store().contains(settings::miniDevices));
    restart();
    AppModel& m = start();
    // The id is made anew at each migration, so a different id shows that the first start left
    // nothing behind to read.
    EXPECT_NE(m.deviceID.get(), first);
    // A single setter is enough to store the list, and from then on the id stays the same, which
    // expectSaved() checks across a restart.
    m.setMiniFace(MiniFace::tape);
    EXPECT_TRUE(store().contains(settings::miniDevices));
    EXPECT_EQ(m.device().face, MiniFace::tape);
    expectSaved();
}

// What did not read is copied aside before a save can write over it, once however often it is read.
TEST_F(DevicesTest, ListReadInPartIsKeptAsideOnce) {
    // A loads and B is dropped for its numeric layout, so the list reads in part and a later save
    // would lose B.
    const std::string text = R"([{"name":"A","finish":"paper"},{"name":"B","finish":"paper","layout":3}])";
    startWithText(text);
    // The second start reads the same damaged text again. The count of 1 below shows that it did
    // not make a second copy.
    restart();
    AppModel& m = start();
    // This has to stop the test on failure: the next line reads the first entry of the folder,
    // which is undefined if there is none.
    ASSERT_EQ(keptCopies(), 1u);
    const auto kept = std::filesystem::directory_iterator(unreadableFolder())->path();
    // The copy holds the whole stored list, not just the element that failed. Comparing parsed
    // values leaves spacing and key order out of the check.
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(kept)), nlohmann::json::parse(text));
    // Keeping the copy happens silently; the user is shown no message.
    EXPECT_FALSE(m.message.get());

    // Renaming saves the list, now without B, over the damaged text. The next start reads a list
    // that is whole and has nothing to put aside.
    m.renameDevice(m.deviceID.get(), "Saved");
    restart();
    start();
    EXPECT_EQ(keptCopies(), 1u);
}

// Each row stores a list, runs its operations and checks the model. The loop then checks, for
// every row, that a restart reads back the same list and choice. The run function also gets the
// list as it was stored, so it can name devices by id after the model's own list has shifted.
TEST_F(DevicesTest, OperationsChangeTheListAsTheySayAndSaveIt) {
    struct Case {
        const char* what;
        std::vector<MiniDevice> list;
        std::size_t chosen;
        std::function<void(AppModel&, const std::vector<MiniDevice>&)> run;
    };
    // Layout, face, key and size all differ from the defaults, so a copied value can be told from
    // one that was merely left alone.
    MiniDevice lemon = made("Lydian", "device.lemon", false, MiniLayout::landscape);
    lemon.face = MiniFace::clock;
    lemon.key = MiniKey::record;
    lemon.size = 1.5;
    std::vector<MiniDevice> allTen;
    // One device per finish in catalogue order, which puts device.pool at place 6, the place the
    // "every finish worn" row chooses.
    for (const Theme& t : Theme::finishes()) allTen.push_back(made(t.name, t.id));
    const auto four = std::vector<MiniDevice>{made("A", "paper"), made("B", "dusk"), made("C", "device.sage"),
                                              made("D", "device.pool")};
    const Case cases[] = {
        {"add beside lemon and signal",
         {lemon, made("Ionian", "device.signal")},
         0,
         [](AppModel& m, const auto&) {
             // The new device goes to the end and becomes the chosen one. It takes layout, face,
             // key and size from the device chosen before, but a finish that neither of the two
             // wears, and its name follows that finish.
             m.addDevice();
             ASSERT_EQ(m.devices.get().size(), 3u);
             const MiniDevice& added = m.devices.get()[2];
             EXPECT_EQ(added.finish, "device.sage");
             EXPECT_EQ(added.name, "Mixolydian");
             EXPECT_FALSE(added.named);
             EXPECT_EQ(added.layout, MiniLayout::landscape);
             EXPECT_EQ(added.face, MiniFace::clock);
             EXPECT_EQ(added.key, MiniKey::record);
             EXPECT_EQ(added.size, 1.5);
             EXPECT_EQ(m.deviceID.get(), added.id);
             EXPECT_EQ(m.miniFinish.get(), "device.sage");
         }},
        {"add with every finish worn", allTen, 6,
         [](AppModel& m, const auto&) {
             // With no finish free, the new device repeats the chosen one's, device.pool. The name
             // Dorian is already taken by that device, so the new one is numbered 2.
             m.addDevice();
             EXPECT_EQ(m.devices.get().back().finish, "device.pool");
             EXPECT_EQ(m.devices.get().back().name, "Dorian 2");
             EXPECT_EQ(m.deviceID.get(), m.devices.get().back().id);
         }},
        {"duplicate beside a second",
         {made("Dorian", "device.pool"), made("Dorian 2", "device.pool")},
         1,
         [](AppModel& m, const auto& list) {
             // The device copied is not the chosen one. The copy lands directly after its
             // original, pushing "Dorian 2" to place 2, and takes the first free number, 3.
             m.duplicateDevice(list[0].id);
             EXPECT_EQ(m.devices.get().size(), 3u);
             EXPECT_EQ(m.devices.get()[1].name, "Dorian 3");
             EXPECT_FALSE(m.devices.get()[1].named);
             EXPECT_EQ(m.deviceID.get(), m.devices.get()[1].id);
         }},
        {"rename with blanks around",
         {made("Dorian", "device.pool")},
         0,
         [](AppModel& m, const auto& list) {
             // Blanks and line ends are trimmed from both ends, and a name given by hand marks the
             // device as named.
             m.renameDevice(list[0].id, "  Blue \n");
             EXPECT_EQ(m.devices.get()[0].name, "Blue");
             EXPECT_TRUE(m.devices.get()[0].named);
         }},
        {"rename past forty characters",
         {made("Dorian", "device.pool")},
         0,
         [](AppModel& m, const auto& list) {
             // A flag is two code points and an accented e written as two; each counts once.
             const std::string flag = "\U0001F1EB\U0001F1F7", accented = "e\u0301";
             // The text has 1 + 1 + 48 = 50 characters as a reader counts them, and 40 are kept:
             // the flag, the accented e and 38 x. Counting bytes or code points would cut earlier,
             // or could split the flag in two.
             m.renameDevice(list[0].id, flag + accented + std::string(48, 'x'));
             EXPECT_EQ(m.devices.get()[0].name, flag + accented + std::string(38, 'x'));
         }},
        {"rename to blanks",
         {made("Dorian", "device.pool", true), made("Mine", "device.pool", true)},
         1,
         [](AppModel& m, const auto& list) {
             // A blank name hands the device back to automatic naming. Its finish gives Dorian,
             // which the first device holds, so it becomes "Dorian 2" and is no longer marked as
             // named.
             m.renameDevice(list[1].id, " \t ");
             EXPECT_EQ(m.devices.get()[1].name, "Dorian 2");
             EXPECT_FALSE(m.devices.get()[1].named);
             m.renameDevice(list[0].id, "");
             EXPECT_EQ(m.devices.get()[0].name, "Dorian");  // its own name is no clash
         }},
        {"rename to another's name",
         {made("Dorian", "device.pool", true), made("Mine", "device.pool", true)},
         0,
         [](AppModel& m, const auto& list) {
             // Numbering applies to automatic names. A name given by hand is taken as it is, even
             // if another device has it.
             m.renameDevice(list[1].id, "Dorian");
             EXPECT_EQ(m.devices.get()[0].name, "Dorian");
             EXPECT_EQ(m.devices.get()[1].name, "Dorian");
         }},
        {"remove the chosen third of four", four, 2,
         [](AppModel& m, const auto& list) {
             // The device that follows moves into the gap and becomes the chosen one, here D with
             // its pool finish.
             m.removeDevice(list[2].id);
             EXPECT_EQ(m.devices.get().size(), 3u);
             EXPECT_EQ(m.deviceID.get(), list[3].id);
             EXPECT_EQ(m.miniFinish.get(), "device.pool");
         }},
        {"remove the chosen last", four, 3,
         [](AppModel& m, const auto& list) {
             // Nothing follows the last device, so the choice goes to the one before it.
             m.removeDevice(list[3].id);
             EXPECT_EQ(m.deviceID.get(), list[2].id);
         }},
        {"remove another", four, 1,
         [](AppModel& m, const auto& list) {
             // The choice is held by id. Removing A moves B from place 1 to place 0, and B stays
             // chosen.
             m.removeDevice(list[3].id);
             m.removeDevice(list[0].id);
             EXPECT_EQ(m.deviceID.get(), list[1].id);
             EXPECT_EQ(m.devices.get().size(), 2u);
         }},
        {"remove the last one left",
         {made("Dorian", "device.pool")},
         0,
         [](AppModel& m, const auto& list) {
             // The list is not allowed to become empty: removing the single device left is
             // ignored.
             m.removeDevice(list[0].id);
             EXPECT_EQ(m.devices.get(), list);
         }},
        {"ids that are no device", four, 0,
         [](AppModel& m, const auto& list) {
             // An id that matches no device makes all four operations do nothing, including the
             // choice.
             const Uuid stranger = Uuid::random();
             m.chooseDevice(stranger);
             m.duplicateDevice(stranger);
             m.removeDevice(stranger);
             m.renameDevice(stranger, "X");
             EXPECT_EQ(m.devices.get(), list);
             EXPECT_EQ(m.deviceID.get(), list[0].id);
         }},
        {"choose another",
         {made("A", "paper"), lemon},
         0,
         [](AppModel& m, const auto& list) {
             // Choosing copies the device's finish, layout, face, key and size into the model's
             // current values.
             m.chooseDevice(list[1].id);
             EXPECT_EQ(m.deviceID.get(), list[1].id);
             EXPECT_EQ(m.miniFinish.get(), "device.lemon");
             EXPECT_EQ(m.miniLayout.get(), MiniLayout::landscape);
             EXPECT_EQ(m.miniFace.get(), MiniFace::clock);
             EXPECT_EQ(m.miniKey.get(), MiniKey::record);
             EXPECT_EQ(m.miniScale, 1.5);
             EXPECT_EQ(m.devices.get(), list);  // applying writes nothing back
         }},
        {"choose the chosen, or change nothing",
         {lemon, made("B", "dusk")},
         0,
         [this](AppModel& m, const auto& list) {
             // The keys are removed behind the model's back, so that a write of any kind would
             // make them reappear. Everything below sets a value the chosen device already has,
             // and the keys have to stay away.
             store().remove(settings::miniDevices);
             store().remove(settings::miniDevice);
             store().remove(settings::miniFace);
             m.chooseDevice(list[0].id);
             EXPECT_FALSE(store().contains(settings::miniFace));
             m.setMiniFace(MiniFace::clock);
             m.setMiniFinish("device.lemon");
             m.setMiniScale(1.5);
             EXPECT_FALSE(store().contains(settings::miniDevices));
             EXPECT_FALSE(store().contains(settings::miniDevice));
             m.saveMiniDevices();  // for the restart's check
         }},
        {"a new finish renames an unnamed device",
         {made("Lydian", "device.lemon"), made("Mine", "device.lemon", true)},
         0,
         [](AppModel& m, const auto& list) {
             // An automatic name follows the finish, so Lydian becomes Locrian. The setters act on
             // the chosen device, hence the switch to the second one, whose name was given by hand
             // and stays.
             m.setMiniFinish("device.silver");
             EXPECT_EQ(m.devices.get()[0].name, "Locrian");
             EXPECT_EQ(m.devices.get()[0].finish, "device.silver");
             m.chooseDevice(list[1].id);
             m.setMiniFinish("device.silver");
             EXPECT_EQ(m.devices.get()[1].name, "Mine");
             EXPECT_EQ(m.devices.get()[1].finish, "device.silver");
         }},
        {"a new finish whose name is taken",
         {made("Lydian", "device.lemon"), made("Locrian", "device.pool", true)},
         0,
         [](AppModel& m, const auto&) {
             // The finish asks for the name Locrian, which the second device holds, so the number
             // 2 is added.
             m.setMiniFinish("device.silver");
             EXPECT_EQ(m.devices.get()[0].name, "Locrian 2");
         }},
        {"following the palette",
         {made("Lydian", "device.lemon")},
         0,
         [](AppModel& m, const auto&) {
             // Clearing the model's finish leaves the device's own finish and name as they were,
             // even though the layout change after it does reach the device.
             m.setMiniFinish(std::nullopt);
             m.setMiniLayout(MiniLayout::player);
             EXPECT_EQ(m.devices.get()[0].finish, "device.lemon");
             EXPECT_EQ(m.devices.get()[0].name, "Lydian");
             EXPECT_EQ(m.devices.get()[0].layout, MiniLayout::player);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run(startWith(c.list, c.chosen), c.list);
        // The flag must be down again once the operations have returned, whichever of them ran.
        EXPECT_FALSE(model->applyingDevice);
        // This replaces the running model, so it comes after the last use of the one the row
        // worked on. The restart below then closes the replacement before its settings are
        // deleted.
        expectSaved();
        restart();
        std::filesystem::remove_all(xdg.config());
    }
}

TEST(DeviceValues, SummariesAndLooks) {
    MiniDevice silver = made("Mine", "device.silver", true, MiniLayout::stage);
    MiniDevice unknown = made("W", "walnut");
    MiniDevice lemon = made("Lydian", "device.lemon", false, MiniLayout::player);
    lemon.face = MiniFace::clock;
    // A summary shows the finish's name and not the device's own, so "Mine" does not appear. The
    // stage layout leaves the face out, and an unknown finish is described as graphite.
    EXPECT_EQ(silver.summary(), "Locrian · Stage Only");
    EXPECT_EQ(unknown.summary(), "Graphite · Portrait · Meters");
    EXPECT_EQ(lemon.summary(), "Lydian · Player Only · Clock");

    // The twin differs in id and in the named flag, which do not count as looks. The size does:
    // 1.25 against the default ends the match.
    MiniDevice twin = silver;
    twin.id = Uuid::random();
    twin.named = false;
    EXPECT_TRUE(silver.sameLook(twin));
    twin.size = 1.25;
    EXPECT_FALSE(silver.sameLook(twin));
}

}  // namespace
}  // namespace tessaron
