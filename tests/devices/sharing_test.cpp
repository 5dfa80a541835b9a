// Sharing through the model: a pad set shared as files (with and without its picture, with and without
// the control that asked), and pad-set and device files opened, checked by what the model holds, what a
// restart reads back, the settings pane opened and the messages shown.
#include "device_views/sharing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/app_model_fixture.h"
#include "chrome/menu_anchor.h"
#include "controllers/controller_profile.h"
#include "devices/share/share_files.h"
#include "kit_harness.h"
#include "testkit/files.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// Runs Sharing's open, share and readPadSetFile against a started model, with the input written as
// real files in the fixture's home folder. After a call the tests read the outcome back from the
// model's devices, pad book, settings pane and controller focus, and from the message texts an
// observer gathers in `messages`. That list grows until a test clears it, so a test clears it
// before the call it wants to judge. The still hook is reached through a static function and is
// shared state, so it is emptied before and after each test. A restart must be followed by
// start(), and by a new message watch if later checks read messages.
class SharingTest : public AppModelTest {
protected:
    SharingTest() {
        start();
        watchMessages();
        Sharing::hooks().still = nullptr;
    }
    // The observer appends instead of keeping the latest text, so a test can tell one message from
    // two and check their order.
    void watchMessages() {
        messageWatch = model->message.observe([this] {
            // Tests set the message to nullopt to take the last one away. That change carries no
            // text and is skipped, so the list holds only what would be shown.
            if (model->message.get()) messages.push_back(*model->message.get());
        });
    }
    // A new run, its messages watched as the first run's are.
    void restartWatched() {
        // Texts gathered before the restart stay in `messages`; a test that wants only the new
        // run's texts has to clear the list itself.
        restart();
        start();
        watchMessages();
    }
    // A test may install a hook that captures its own locals by reference. Emptying it here keeps
    // a later test from calling into variables that are gone.
    ~SharingTest() override { Sharing::hooks().still = nullptr; }

    // A file in the home folder with `text`.
    fs::path write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of the next
        // statement, before the path is handed out. Writing a name a second time replaces the
        // earlier text.
        const fs::path file = xdg.home() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    static std::string deviceFile(const std::string& name, const std::string& finish) {
        return R"({"version": 1, "device": {"name": ")" + name + R"(", "finish": ")" + finish +
               R"(", "layout": "stage", "face": "clock", "key": "record", "size": 1.5}})";
    }
    // The jobs are the same in each file made here, so two files with equal name and model
    // describe equal pad sets.
    static std::string padsFile(const std::string& name, const std::string& model) {
        return R"({"version": 1, "padSet": {"name": ")" + name + R"(", "model": ")" + model +
               R"(", "jobs": {"n36": {}}}})";
    }
    // Lists the sets in the book's order, which lets a test find new ones by looking past the old
    // count.
    std::vector<std::string> padSetNames() const {
        std::vector<std::string> names;
        for (const PadSet& s : model->padBook.get().sets) names.push_back(s.model + ": " + s.name);
        return names;
    }
    // Each share gets a folder of its own under this one, so a shared file's grandparent is this
    // path.
    fs::path shares() const { return *Sharing::shareFolder(); }

    std::vector<std::string> messages;
    Observable<std::optional<std::string>>::Token messageWatch{};
};

// The rows run in order on one model and build on each other: a row called "again" passes only
// because the row before it stored the item. Moving, removing or inserting rows can change the
// numbered names, such as "Dorian 2", and the total of pad sets checked at the end.
TEST_F(SharingTest, OpenedFilesJoinTheDevicesAndPadSets) {
    // One device "Dorian" on another finish, and a pad set "Drums" of the LPD8 chosen for it.
    const PadSet drums = model->newPadSet("LPD8 MK2");
    // This name is here to clash with the file named "drums" further down. The clash ignores case,
    // so that import has to become "drums 2".
    model->renamePadSet(drums.id, "Drums");
    // The clash with the first row's device file: both are called Dorian, so the import becomes
    // "Dorian 2".
    model->renameDevice(model->device().id, "Dorian");
    // Kept to show that an import adds to the lists without changing which device or which pad
    // sets are in use.
    const Uuid chosenDevice = model->deviceID.get();
    const std::map<std::string, Uuid> chosenSets = model->padBook.get().chosen;

    // One call of Sharing::open and all it should leave behind. The added names are those past the
    // old end of each list, and the messages are the complete list in order, so an extra message
    // fails a row as surely as a missing one.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // name, text
        std::vector<std::string> devicesAdded;
        // Written as "model: name", the form padSetNames() gives.
        std::vector<std::string> padSetsAdded;
        // No value means the settings stay closed, which is expected when no file of the row could
        // be taken.
        std::optional<SettingsSection> opened;
        // Empty for the rows that take two items at once: a single item is named in a message,
        // while several just open the pane. A file that can't be read still has its message beside
        // a good one.
        std::vector<std::string> messages;
        // The model of the pad set opened, and of the last one when there are two: LPD8 MK2 then
        // MPK Mini gives MPK Mini. Rows with devices alone leave it at no value.
        std::optional<std::string> focus = std::nullopt;
    };
    const std::string dorian = deviceFile("Dorian", "device.pool");
    // Five characters over the 40 that are kept. The copy in the model then differs from the file,
    // and opening the file again must still find it.
    const std::string longName(45, 'x');
    // Backslashes inside the raw strings reach the file as JSON escapes, so the control characters
    // appear only once the text is parsed. When a row brings both a pad set and a device, the
    // device decides the pane: mini, not controllers, though the focus still names the pad set's
    // model.
    const Case cases[] = {
        {"a device beside one of its name",
         {{"a.tessarondevice", dorian}},
         {"Dorian 2"},
         {},
         SettingsSection::mini,
         {"Dorian 2 is in your devices"}},
        {"the same file again: the copy stored under a number stands for it",
         {{"a.tessarondevice", dorian}},
         {},
         {},
         SettingsSection::mini,
         {"Dorian 2 is in your devices"}},
        {"paper kept",
         {{"b.tessarondevice", deviceFile("Paper one", "paper")}},
         {"Paper one"},
         {},
         SettingsSection::mini,
         {"Paper one is in your devices"}},
        {"the same file again: stored as read, so nothing added",
         {{"b.tessarondevice", deviceFile("Paper one", "paper")}},
         {},
         {},
         SettingsSection::mini,
         {"Paper one is in your devices"}},
        {"an unknown finish",
         {{"c.tessarondevice", deviceFile("Odd", "slate")}},
         {"Odd"},
         {},
         SettingsSection::mini,
         {"Odd is in your devices"}},
        {"an unknown finish again: the copy stored on graphite stands for it",
         {{"c.tessarondevice", deviceFile("Odd", "slate")}},
         {},
         {},
         SettingsSection::mini,
         {"Odd is in your devices"}},
        {"a long name, cut when stored",
         {{"d.tessarondevice", deviceFile(longName, "paper")}},
         {longName.substr(0, 40)},
         {},
         SettingsSection::mini,
         {longName.substr(0, 40) + " is in your devices"}},
        {"the long name again: the cut copy stands for it",
         {{"d.tessarondevice", deviceFile(longName, "paper")}},
         {},
         {},
         SettingsSection::mini,
         {longName.substr(0, 40) + " is in your devices"}},
        {"a name of several lines and control characters, kept as one line",
         {{"d2.tessarondevice", deviceFile(R"( Line1\nLine2\r\u0007X )", "paper")}},
         {"Line1Line2X"},
         {},
         SettingsSection::mini,
         {"Line1Line2X is in your devices"}},
        {"a blank name follows the finish",
         {{"d3.tessarondevice", deviceFile(R"( \n\t )", "device.lemon")}},
         {"Lydian"},
         {},
         SettingsSection::mini,
         {"Lydian is in your devices"}},
        {"the blank name again",
         {{"d3.tessarondevice", deviceFile(R"( \n\t )", "device.lemon")}},
         {},
         {},
         SettingsSection::mini,
         {"Lydian is in your devices"}},
        {"a pad set and a device",
         {{"e.tessaronpads", padsFile("Keys", "EP-133")},
          {"f.tessarondevice", deviceFile("Lemon", "device.lemon")}},
         {"Lemon"},
         {"EP-133: Keys"},
         SettingsSection::mini,
         {},
         "EP-133"},
        {"two pad sets",
         {{"g.tessaronpads", padsFile("One", "LPD8 MK2")}, {"h.tessaronpads", padsFile("Two", "MPK Mini")}},
         {},
         {"LPD8 MK2: One", "MPK Mini: Two"},
         SettingsSection::controllers,
         {},
         "MPK Mini"},
        {"a pad set equal to one there",
         {{"g.tessaronpads", padsFile("One", "LPD8 MK2")}},
         {},
         {},
         SettingsSection::controllers,
         {"One is in your pad sets"},
         "LPD8 MK2"},
        {"a pad set named as one there with other jobs",
         {{"i.tessaronpads", R"({"version": 1, "padSet": {"name": "drums", "model": "LPD8 MK2"}})"}},
         {},
         {"LPD8 MK2: drums 2"},
         SettingsSection::controllers,
         {"drums 2 is in your pad sets"},
         "LPD8 MK2"},
        {"the same pad set again: the numbered copy stands for it",
         {{"i.tessaronpads", R"({"version": 1, "padSet": {"name": "drums", "model": "LPD8 MK2"}})"}},
         {},
         {},
         SettingsSection::controllers,
         {"drums 2 is in your pad sets"},
         "LPD8 MK2"},
        {"a blank pad set name",
         {{"i2.tessaronpads", padsFile(R"(\t \n)", "MPK Mini")}},
         {},
         {"MPK Mini: My pad set"},
         SettingsSection::controllers,
         {"My pad set is in your pad sets"},
         "MPK Mini"},
        {"capitals",
         {{"J.TESSARONPADS", padsFile("Loud", "LPD8 MK2")}},
         {},
         {"LPD8 MK2: Loud"},
         SettingsSection::controllers,
         {"Loud is in your pad sets"},
         "LPD8 MK2"},
        {"version 7",
         {{"k.tessaronpads", R"({"version": 7, "padSet": {"name": "Seven", "model": "M"}})"}},
         {},
         {"M: Seven"},
         SettingsSection::controllers,
         {"Seven is in your pad sets"},
         "M"},
        {"version \"7\"",
         {{"l.tessaronpads", R"({"version": "7", "padSet": {"name": "Text", "model": "M"}})"}},
         {},
         {},
         std::nullopt,
         {"That pad set file couldn't be read."}},
        {"a broken file alone",
         {{"m.tessaronpads", "{\"version\": 1, \"padSet\": {"}},
         {},
         {},
         std::nullopt,
         {"That pad set file couldn't be read."}},
        {"a broken device file beside a good one",
         {{"n.tessarondevice", "[]"}, {"o.tessarondevice", deviceFile("Sage", "device.sage")}},
         {"Sage"},
         {},
         SettingsSection::mini,
         {"That device file couldn't be read.", "Sage is in your devices"}},
        {"other files are left alone",
         {{"p.tessaron", padsFile("No", "M")}, {"q.txt", "x"}},
         {},
         {},
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        std::vector<fs::path> files;
        // The order of the row is the order in which the files are opened, which decides the focus
        // and the order of the messages.
        for (const auto& [name, text] : c.files) files.push_back(write(name, text));
        const std::vector<MiniDevice> devicesBefore = model->devices.get();
        const std::vector<PadSet> setsBefore = model->padBook.get().sets;
        // Everything a row checks is put back first, so a pane or focus left by the row before
        // can't pass for this one's. The general section is one that no row expects, so a section
        // that was never set shows up.
        model->settingsOpen.set(false);
        model->settingsSection.set(SettingsSection::general);
        model->controllerFocus.set(std::nullopt);
        model->message.set(std::nullopt);
        messages.clear();

        Sharing::open(*model, files);

        std::vector<std::string> devicesAdded;
        // New devices are expected at the end, so whatever lies past the old count was added by
        // this call. With 3 devices before and 4 after, only index 3 is read.
        for (std::size_t i = devicesBefore.size(); i < model->devices.get().size(); ++i)
            devicesAdded.push_back(model->devices.get()[i].name);
        std::vector<std::string> setsAdded;
        const std::vector<std::string> sets = padSetNames();
        // This needs a list no shorter than before the call, or the range would start past its
        // end.
        setsAdded.assign(sets.begin() + static_cast<std::ptrdiff_t>(setsBefore.size()), sets.end());
        EXPECT_EQ(devicesAdded, c.devicesAdded) << c.what;
        EXPECT_EQ(setsAdded, c.padSetsAdded) << c.what;
        // Checked for each row, so a pane opened after a failed import is caught as well.
        EXPECT_EQ(model->settingsOpen.get(), c.opened.has_value()) << c.what;
        if (c.opened) {
            EXPECT_EQ(model->settingsSection.get(), *c.opened) << c.what;
        }
        EXPECT_EQ(messages, c.messages) << c.what;
        EXPECT_EQ(model->controllerFocus.get(), c.focus) << c.what;
        // Opening a device file puts the device in the list but doesn't switch to it; the same
        // holds for the chosen pad sets on the next line.
        EXPECT_EQ(model->deviceID.get(), chosenDevice) << c.what;
        EXPECT_EQ(model->padBook.get().chosen, chosenSets) << c.what;
    }

    // The imported items are stored as they stand: finishes and every field of a device.
    const std::vector<MiniDevice> devices = model->devices.get();
    // The devices were copied above, before the run ends, so the comparison sets what was in
    // memory against what the new run reads from the store. The messages aren't watched again, as
    // nothing below reads them.
    restart();
    start();
    EXPECT_EQ(model->devices.get(), devices);
    EXPECT_EQ(model->deviceID.get(), chosenDevice);
    // The name has to be in the list, as the found entry is read without a check for the end.
    auto byName = [&](const std::string& name) {
        return *std::find_if(devices.begin(), devices.end(),
                             [&](const MiniDevice& d) { return d.name == name; });
    };
    EXPECT_EQ(byName("Paper one").finish, "paper");
    // The file said "slate", which isn't a known finish, so the device was stored on graphite.
    EXPECT_EQ(byName("Odd").finish, "graphite");
    // The blank name left the device unnamed: "Lydian" is what it is called by its finish, not a
    // name someone gave it.
    EXPECT_FALSE(byName("Lydian").named);
    EXPECT_EQ(byName("Dorian 2").layout, MiniLayout::stage);
    EXPECT_EQ(byName("Dorian 2").key, MiniKey::record);
    EXPECT_EQ(byName("Dorian 2").size, 1.5);
    // A numbered copy is a device in its own right, with its own id, beside the one it was named
    // after.
    EXPECT_NE(byName("Dorian 2").id, byName("Dorian").id);
    // Drums from the start, then Keys, One, Two, drums 2, My pad set, Loud and Seven. Rows that
    // found their set already there add nothing to the count.
    EXPECT_EQ(padSetNames().size(), 8u);
}

// Each file is opened alone and must end in exactly one message, worded for its extension, with no
// pane opened and nothing added. The reader has to turn these away without hanging, reading
// without end or running out of stack.
TEST_F(SharingTest, HostileFilesImportNothing) {
    const fs::path folder = xdg.home();
    // A valid pad set followed by 2 MiB of spaces. JSON allows trailing blanks, so only the size
    // can be the reason to refuse it.
    std::ofstream(folder / "huge.tessaronpads") << padsFile("Huge", "M") << std::string(2 << 20, ' ');
    // A pipe that nobody writes to: a plain blocking open for reading would wait for ever, and the
    // test would hang instead of failing.
    ASSERT_EQ(::mkfifo((folder / "pads.tessaronpads").c_str(), 0600), 0);
    // The link leads to a device that gives zero bytes without end, so a reader that goes on until
    // the end of the file would never finish.
    fs::create_symlink("/dev/zero", folder / "zero.tessarondevice");
    // The brackets are balanced and the file is tiny, so neither broken syntax nor the size limit
    // accounts for the refusal. What is left is the depth of 300 arrays, or a padSet that is no
    // object.
    write("deep.tessaronpads",
          R"({"version": 1, "padSet": )" + std::string(300, '[') + std::string(300, ']') + "}");
    write("null.tessarondevice", R"({"version": 1, "device": null})");
    struct Case {
        const char* name;
        const char* message;
    };
    // The last name is never written, which makes it the case of a path with no file behind it.
    const Case cases[] = {
        {"huge.tessaronpads", "That pad set file couldn't be read."},
        {"pads.tessaronpads", "That pad set file couldn't be read."},
        {"zero.tessarondevice", "That device file couldn't be read."},
        {"deep.tessaronpads", "That pad set file couldn't be read."},
        {"null.tessarondevice", "That device file couldn't be read."},
        {"missing.tessarondevice", "That device file couldn't be read."},
    };
    // Taken once before the loop, so anything that any of the files left behind shows in the
    // comparisons after it.
    const std::vector<MiniDevice> devices = model->devices.get();
    const PadSetBook book = model->padBook.get();
    for (const Case& c : cases) {
        model->message.set(std::nullopt);
        messages.clear();
        Sharing::open(*model, {folder / c.name});
        // Compared as a whole list: a second message, or one for the wrong kind of file, fails
        // too.
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_FALSE(model->settingsOpen.get()) << c.name;
    }
    EXPECT_EQ(model->devices.get(), devices);
    EXPECT_EQ(model->padBook.get(), book);
}

// Share files near their 1 MiB limit: the book keeps what the import takes across a restart, an import
// past the store's room is refused by name, and a change that outgrows the store says so.
TEST_F(SharingTest, LargePadSetsAreKeptOrRefusedByName) {
    // A set of `entries` parts with long names told to do nothing: 105 bytes each, about 810 KB for 7,700.
    auto bigFile = [&](const std::string& name, int entries) {
        // With a seven-digit number added, a key has 99 characters; quotes, colon, braces and
        // comma bring it to 105 bytes. Starting the numbers at 1000000 keeps their length the
        // same, so size follows from the count alone: 7,700 parts make 808,500 bytes.
        const std::string part(92, 'p');
        std::string jobs;
        for (int i = 0; i < entries; ++i)
            jobs += (i ? ",\"" : "\"") + part + std::to_string(1000000 + i) + "\":{}";
        return write(name + ".tessaronpads", R"({"version": 1, "padSet": {"name": ")" + name +
                                                 R"(", "model": "LPD8 MK2", "jobs": {)" + jobs + "}}}");
    };
    const fs::path first = bigFile("Big one", 7700);
    const fs::path second = bigFile("Big two", 7701);
    // Guards for the sizes the rest depends on. The files must be large enough to fill the store
    // within a few imports, yet under 1 MiB, or they would be refused as files and the store's
    // room would never be tested.
    ASSERT_GT(fs::file_size(first), 800000u);
    ASSERT_LT(fs::file_size(second), 1u << 20);
    // All three go in one call, so the small one has to be taken after about 1.6 MB of others.
    Sharing::open(*model, {first, second, write("small.tessaronpads", padsFile("Small", "LPD8 MK2"))});
    const std::vector<std::string> opened{"LPD8 MK2: Big one", "LPD8 MK2: Big two", "LPD8 MK2: Small"};
    EXPECT_EQ(padSetNames(), opened);
    restartWatched();
    EXPECT_EQ(padSetNames(), opened) << "all three are there after a restart";

    // More of them until the store has no room: the one refused is named, and nothing of it is kept.
    std::vector<std::string> kept = opened;
    std::optional<std::string> refused;
    // At most nine more imports, n from 3 to 11. With the first two that comes to about 8.9 MB of
    // share files, so the store has to run out before then. The part count changes with n, so the
    // sets differ in content and not just in name.
    for (int n = 3; n < 12 && !refused; ++n) {
        const std::string name = "Big " + std::to_string(n);
        messages.clear();
        Sharing::open(*model, {bigFile(name, 7700 + n)});
        // A count that hasn't grown means the import was refused. `kept` gains an entry with each
        // import that was taken, so its size is the count from before this call.
        if (padSetNames().size() == kept.size()) {
            refused = name;
            // The refusal is the only message; the set must not also be announced as being in the
            // pad sets.
            EXPECT_EQ(messages, std::vector<std::string>{"Couldn't keep " + name +
                                                         ": your pad sets have no room left for it."});
        } else {
            kept.push_back("LPD8 MK2: " + name);
        }
    }
    ASSERT_TRUE(refused) << "the store's room ends somewhere";
    EXPECT_EQ(padSetNames(), kept);

    // A copy that would outgrow the store is kept for this run only, and the window says so.
    messages.clear();
    // The first set is one of the large ones, about the size of the set just refused. Unlike an
    // import, the copy isn't turned down beforehand: it is made in the model, and the message
    // tells that it couldn't be saved.
    model->duplicatePadSet(model->padBook.get().sets.front().id, "LPD8 MK2");
    // The main queue is emptied before the messages are read, so work left there by the change has
    // run by then.
    MainQueue::shared().drain();
    // Has to stop the test when it fails, since back() on an empty list is undefined.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "Couldn't save your pad sets, so this change lasts only until Tessaron quits.");
    restartWatched();
    // The copy is missing from `kept`, so equality shows both that it is gone and that the failed
    // save did no harm to the sets stored earlier.
    EXPECT_EQ(padSetNames(), kept) << "what was said to be kept is there after a restart";
}

// Shares one set without and then with a picture. The name holds a colon and a slash, which are
// treated differently: both become dashes in the file name, but only the slash does in the name
// stored inside the file.
TEST_F(SharingTest, APadSetIsSharedAsItsFileWithItsPicture) {
    const PadSet set = model->newPadSet("EP-133");
    model->renamePadSet(set.id, "Live: set 1/2");
    const ControllerProfile profile = ControllerProfile::ep133();
    const SharePicture::Colours colours{RGB::bytes(20, 40, 60), RGB::bytes(250, 250, 250),
                                        RGB::bytes(200, 200, 200), RGB::bytes(120, 120, 120)};

    EXPECT_TRUE(Sharing::share(*model, Uuid::random(), profile, nullptr, colours).empty())
        << "an unknown pad set writes nothing";
    // Has to come before the first share that succeeds, as that one creates the folder.
    EXPECT_FALSE(fs::exists(shares()));

    // Without a still the file goes alone.
    std::vector<fs::path> files = Sharing::share(*model, set.id, profile, nullptr, colours);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename(), "Live- set 1-2.tessaronpads");
    const std::string text = testkit::readWhole(files[0]);
    // Finding the text at position 0 makes this a check of how the file begins. Together with the
    // next line it fixes the layout: two-space indents, padSet ahead of version, and no line break
    // at the end.
    EXPECT_EQ(text.rfind("{\n  \"padSet\"", 0), 0u);
    EXPECT_TRUE(text.ends_with("\"version\": 1\n}"));
    // The new set was added last, so back() is the one that was shared. Apart from the slash in
    // its name, it must equal what is read from the file.
    PadSet asRead = model->padBook.get().sets.back();
    asRead.name = "Live: set 1-2";  // a slash in a shared name reads as a dash
    EXPECT_EQ(Sharing::readPadSetFile(text), asRead);

    // With one, the picture comes first; the still is drawn from the profile with the set's jobs.
    std::optional<std::string> drawnFor;
    // The hook keeps a reference to `drawnFor`, a local of this test; the fixture's destructor
    // empties the hook afterwards.
    Sharing::hooks().still = [&](const ControllerProfile& withJobs) {
        drawnFor = withJobs.model;
        // Four bytes a pixel, all at 255.
        return gl::Image{Sharing::kStillWidth, Sharing::kStillHeight,
                         std::vector<std::uint8_t>(Sharing::kStillWidth * Sharing::kStillHeight * 4, 255)};
    };
    files = Sharing::share(*model, set.id, profile, nullptr, colours);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(drawnFor, profile.model);
    EXPECT_EQ(files[0].filename(), "Live- set 1-2.png");
    EXPECT_EQ(files[1].filename(), "Live- set 1-2.tessaronpads");
    // Sharing the same set again goes to another folder, so files handed out earlier aren't
    // overwritten.
    EXPECT_NE(files[0].parent_path(),
              Sharing::share(*model, set.id, profile, nullptr, colours)[0].parent_path());
    EXPECT_FALSE(menuIsOpen()) << "no control asked: no menu";
    // The PNG's header gives its size: 1080 × 1080.
    const std::string png = testkit::readWhole(files[0]);
    // The size fields lie at bytes 16 to 23, after the 8-byte signature and the length and type of
    // the first chunk, so more than 24 bytes make both reads valid.
    ASSERT_GT(png.size(), 24u);
    // PNG stores numbers with the highest byte first. Each char passes through uint8_t because a
    // signed char of 0x80 or more would otherwise spread its sign over the upper bits.
    auto word = [&](std::size_t at) {
        return (std::uint32_t(std::uint8_t(png[at])) << 24) |
               (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
               (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
    };
    EXPECT_EQ(word(16), 1080u);
    EXPECT_EQ(word(20), 1080u);
}

TEST_F(SharingTest, AHostileNameImportedAndSharedAgainStaysInItsFolder) {
    const std::string name = "../x/..\\u0000y";
    Sharing::open(*model, {write("evil.tessaronpads", R"({"version": 1, "padSet": {"name": ")" + name +
                                                          R"(", "model": "EP-133"}})")});
    // The NUL goes with the other control characters and each slash becomes a dash.
    ASSERT_EQ(messages, std::vector<std::string>{"..-x-..y is in your pad sets"});
    const PadSet imported = model->padBook.get().sets.back();
    // A tiny still of 2 × 2 pixels, 16 bytes, is enough: only the names and places of the two
    // files matter here.
    Sharing::hooks().still = [](const ControllerProfile&) {
        return gl::Image{2, 2, std::vector<std::uint8_t>(16)};
    };
    const std::vector<fs::path> files =
        Sharing::share(*model, imported.id, ControllerProfile::ep133(), nullptr, SharePicture::Colours{});
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& file : files) {
        // The path must be exactly one folder below the share folder. A slash left in the name
        // would add a level and make this fail.
        EXPECT_EQ(file.parent_path().parent_path(), shares()) << file;
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    EXPECT_EQ(files[0].filename(), "..-x-..y.png");
    EXPECT_EQ(files[1].filename(), "..-x-..y.tessaronpads");
    // What is shared again reads back as the same set.
    const std::optional<PadSet> again = Sharing::readPadSetFile(testkit::readWhole(files[1]));
    // Stops the test before the next line reads a set that isn't there.
    ASSERT_TRUE(again);
    EXPECT_TRUE(Sharing::sameContent(*again, imported));
}

// The share menu opens under the control that asked, once that control has been drawn.
TEST_F(SharingTest, TheShareMenuOpensUnderTheControl) {
    // No still hook is installed here, so the share gives the pad file alone.
    const PadSet set = model->newPadSet("EP-133");
    testkit::KitHarness kit({400, 300});
    MenuAnchor anchor;
    std::vector<fs::path> files;
    // The anchor is shown straight after the button it belongs to, and the share is asked for
    // within the frame, as a click on the control would do it.
    const auto drawKey = [&](bool share) {
        ImGui::Button("Share");
        MenuAnchorView{anchor}.show();
        if (share)
            files =
                Sharing::share(*model, set.id, ControllerProfile::ep133(), &anchor, SharePicture::Colours{});
    };
    // Three frames in this order: the first draws the control so the anchor has a place, the
    // second asks for the share, and the third gives the menu a frame to appear under it.
    kit.frame([&] { drawKey(false); });
    kit.frame([&] { drawKey(true); });
    kit.frame([&] { drawKey(false); });
    ASSERT_EQ(files.size(), 1u);
    const std::optional<MenuShown> menu = menuShown();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->titles, (std::vector<std::string>{"Show in Folder", "Copy Paths"}));
    // The menu is reached through free functions and doesn't belong to the fixture, so it is
    // closed here, with one more frame drawn afterwards.
    closeMenu();
    kit.frame([&] { drawKey(false); });
}

}  // namespace
}  // namespace tessaron
