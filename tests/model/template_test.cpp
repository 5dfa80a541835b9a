#include "model/template.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "platform/core/json.h"
#include "platform/core/trash.h"
#include "testkit/temp_xdg.h"

namespace tessaron {

namespace {

namespace fs = std::filesystem;

Template userTemplate(std::string id, std::string name) {
    Template t;
    t.id = std::move(id);
    t.name = std::move(name);
    t.kind = "Yours";
    t.palette = "dusk";
    t.stack = Stack::starter();
    t.scenes = {t.stack};
    t.mine = true;
    return t;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string text(const Template& t) { return *jsonText(t.toJSON(), JsonStyle::prettySorted); }

std::vector<std::string> names(const std::vector<Template>& list) {
    std::vector<std::string> out;
    for (const Template& t : list) out.push_back(t.name);
    return out;
}

}  // namespace

TEST(Template, JsonFormAndRequiredKeys) {
    Template t = userTemplate(Uuid::random().text(), "Mine");
    t.shelves = TemplateShelves{{"base", {Stack::starter(), std::nullopt}}, {"mix", {}}};
    Json j = t.toJSON();
    std::optional<Template> back = Template::fromJSON(*parseJson(text(t)));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
    EXPECT_TRUE(j["shelves"]["base"][1].is_null());
    // Pretty-printed with sorted keys.
    std::string pretty = text(t);
    EXPECT_LT(pretty.find("\"blurb\""), pretty.find("\"id\""));
    EXPECT_NE(pretty.find("\n  \""), std::string::npos);

    Template noShelves = userTemplate("x", "No shelves");
    EXPECT_FALSE(noShelves.toJSON().contains("shelves"));
    EXPECT_FALSE(Template::fromJSON(noShelves.toJSON())->shelves);
    for (const char* key : {"id", "name", "kind", "blurb", "palette", "stack", "scenes", "mine"}) {
        Json missing = noShelves.toJSON();
        missing.erase(key);
        EXPECT_FALSE(Template::fromJSON(missing)) << key;
    }
    Json wrong = noShelves.toJSON();
    wrong["shelves"] = Json::array();
    EXPECT_FALSE(Template::fromJSON(wrong));

    // A file made by hand: its name and blurb read as one line each.
    Json lines = noShelves.toJSON();
    lines["name"] = "Two\nlines";
    lines["blurb"] = "A\r\nblurb\t";
    const std::optional<Template> read = Template::fromJSON(lines);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Two lines");
    EXPECT_EQ(read->blurb, "A blurb ");
}

TEST(TemplateFiles, ListsNewestFirstAndSkipsWhatCannotBeRead) {
    testkit::TempXdg xdg;
    fs::path dir = Template::folder();
    EXPECT_EQ(dir, xdg.data() / "tessaron" / "Templates");
    ASSERT_TRUE(fs::is_directory(dir));
    auto now = fs::file_time_type::clock::now();
    Template a = userTemplate(Uuid::random().text(), "A"), b = userTemplate(Uuid::random().text(), "B"),
             c = userTemplate(Uuid::random().text(), "C");
    writeText(dir / (a.id + ".tessaron"), text(a));
    writeText(dir / (b.id + ".tessaron"), text(b));
    writeText(dir / (c.id + ".TESSARON"), text(c));
    fs::last_write_time(dir / (a.id + ".tessaron"), now - std::chrono::hours(24));
    fs::last_write_time(dir / (b.id + ".tessaron"), now);

    Template notMine = userTemplate(Uuid::random().text(), "Not mine");
    notMine.mine = false;
    writeText(dir / "other-name.tessaron", text(notMine));
    fs::last_write_time(dir / "other-name.tessaron", now - std::chrono::hours(48));
    Json noScenes = a.toJSON();
    noScenes.erase("scenes");
    writeText(dir / "no-scenes.tessaron", noScenes.dump());
    Json noMine = a.toJSON();
    noMine.erase("mine");
    writeText(dir / "no-mine.tessaron", noMine.dump());
    writeText(dir / "broken.tessaron", "{\"id\":");
    writeText(dir / "huge-number.tessaron", "{\"id\": 1e400}");
    fs::create_directory(dir / "folder.tessaron");
    fs::create_directory(dir / "sub");
    writeText(dir / "sub" / "inner.tessaron", text(c));

    std::vector<Template> mine = Template::loadMine();
    EXPECT_EQ(names(mine), (std::vector<std::string>{"B", "A", "Not mine"}));
    for (const Template& t : mine) EXPECT_TRUE(t.mine);
    EXPECT_EQ(mine[2].file, dir / "other-name.tessaron");  // the listed file, not one named after the id
}

TEST(TemplateFiles, ListingUpgradesEveryStackItCarries) {
    testkit::TempXdg xdg;
    Template t = userTemplate(Uuid::random().text(), "Old");
    Json j = t.toJSON();
    Json oldStack = *parseJson(R"({"source":{"kind":"bloom"},"layers":[]})");
    j["stack"] = oldStack;
    j["scenes"] = Json::array({oldStack});
    j["shelves"] = {{"base", Json::array({oldStack, nullptr})}};
    writeText(Template::folder() / (t.id + ".tessaron"), j.dump());
    std::vector<Template> mine = Template::loadMine();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].stack.layers.size(), 1u);
    EXPECT_EQ(mine[0].scenes[0].layers.size(), 1u);
    ASSERT_TRUE(mine[0].shelves);
    EXPECT_EQ((*mine[0].shelves)["base"][0]->layers.size(), 1u);
    EXPECT_FALSE((*mine[0].shelves)["base"][0]->source.legacyBloom);
}

TEST(TemplateFiles, ImportKeepsOnlySafeFreeIds) {
    testkit::TempXdg xdg;
    fs::path in = xdg.root() / "incoming";
    fs::create_directories(in);
    const std::string freeId = Uuid::random().text();
    Template existing = userTemplate(Uuid::random().text(), "Existing");
    ASSERT_TRUE(Template::write(existing).ok());

    struct Case {
        std::string id;
        bool keeps;
    };
    const Case cases[] = {
        {"print", false},                          // a built-in id
        {"../../x", false},                        // would leave the folder
        {"a/b", false},                            // would make a subfolder
        {"..", false},      {existing.id, false},  // taken
        {freeId, true},
    };
    for (const Case& c : cases) {
        Template t = userTemplate(c.id, "Imported " + c.id);
        t.kind = "Print";
        t.mine = false;
        fs::path file = in / "t.json";
        writeText(file, text(t));
        Template::ImportResult r = Template::importFiles({file});
        ASSERT_EQ(r.imported.size(), 1u) << c.id;
        const Template& got = r.imported[0];
        EXPECT_EQ(got.id == c.id, c.keeps) << c.id;
        EXPECT_TRUE(Uuid::parse(got.id)) << c.id;
        EXPECT_EQ(got.kind, "Yours");
        EXPECT_TRUE(got.mine);
        EXPECT_EQ(got.file, Template::folder() / (got.id + ".tessaron"));
        EXPECT_TRUE(fs::exists(got.file));
    }
    EXPECT_FALSE(fs::exists(xdg.data() / "x.tessaron"));
    EXPECT_FALSE(fs::exists(Template::folder() / "a"));
    // The existing template was not overwritten.
    std::vector<Template> mine = Template::loadMine();
    EXPECT_EQ(std::count_if(mine.begin(), mine.end(), [](const Template& t) { return t.name == "Existing"; }),
              1);
    EXPECT_EQ(mine.size(), 1 + std::size(cases));
}

TEST(TemplateFiles, ImportOfABatchNeverOverwritesWithinIt) {
    testkit::TempXdg xdg;
    fs::path in = xdg.root() / "incoming";
    fs::create_directories(in);
    const std::string id = Uuid::random().text();
    writeText(in / "one.tessaron", text(userTemplate(id, "One")));
    writeText(in / "two.tessaron", text(userTemplate(id, "Two")));
    writeText(in / "bad.tessaron", "not json");
    // Far larger than any template the app writes: trailing spaces would still parse, so it must be the
    // size that refuses it.
    {
        std::ofstream big(in / "big.tessaron", std::ios::binary);
        big << text(userTemplate(Uuid::random().text(), "Big"));
        const std::string spaces(1 << 20, ' ');
        for (std::uintmax_t n = 0; n <= Template::maxFileBytes; n += spaces.size()) big << spaces;
    }
    Template::ImportResult r = Template::importFiles(
        {in / "one.tessaron", in / "bad.tessaron", in / "two.tessaron", in / "big.tessaron"});
    EXPECT_EQ(names(r.imported), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(r.imported[0].id, id);
    EXPECT_NE(r.imported[1].id, id);
    EXPECT_EQ(r.unreadable, 2);
    EXPECT_EQ(r.unsaved, 0);
    EXPECT_EQ(Template::loadMine().size(), 2u);
}

// A file imported again adds nothing: the template already under Yours is answered, whatever id it got.
// One that differs in anything but its id is added.
TEST(TemplateFiles, ImportingATemplateAgainAddsNothing) {
    testkit::TempXdg xdg;
    fs::path in = xdg.root() / "incoming";
    fs::create_directories(in);
    writeText(in / "plain.tessaron", text(userTemplate("not a uuid", "Plain")));
    writeText(in / "other.tessaron", text(userTemplate("not a uuid", "Plain, renamed")));
    const Template::ImportResult first = Template::importFiles({in / "plain.tessaron"});
    ASSERT_EQ(first.imported.size(), 1u);
    for (int again = 0; again < 2; ++again) {
        const Template::ImportResult r =
            Template::importFiles({in / "plain.tessaron", in / "plain.tessaron"});
        ASSERT_EQ(r.imported.size(), 2u);
        EXPECT_EQ(r.imported[0].id, first.imported[0].id);
        EXPECT_EQ(r.imported[1].id, first.imported[0].id);
        EXPECT_EQ(r.imported[0].file, first.imported[0].file);
    }
    EXPECT_EQ(names(Template::loadMine()), std::vector<std::string>{"Plain"});
    const Template::ImportResult other = Template::importFiles({in / "other.tessaron"});
    ASSERT_EQ(other.imported.size(), 1u);
    EXPECT_NE(other.imported[0].id, first.imported[0].id);
    EXPECT_EQ(Template::loadMine().size(), 2u);
}

TEST(TemplateFiles, ImportThatCannotBeWrittenIsReportedApart) {
    testkit::TempXdg xdg;
    fs::path in = xdg.root() / "t.tessaron";
    writeText(in, text(userTemplate(Uuid::random().text(), "One")));
    // The templates folder is a file: nothing can be written there.
    fs::create_directories(xdg.data() / "tessaron");
    writeText(xdg.data() / "tessaron" / "Templates", "");
    Template::ImportResult r = Template::importFiles({in});
    EXPECT_TRUE(r.imported.empty());
    EXPECT_EQ(r.unreadable, 0);
    EXPECT_EQ(r.unsaved, 1);
    EXPECT_NE(kTemplateUnsavedMessage, kTemplateUnreadableMessage);
}

TEST(TemplateFiles, WriteRefusesUnsafeIdsAndTrashMovesTheListedFile) {
    testkit::TempXdg xdg;
    for (const char* id : {"", ".", "..", "../x", "a/b"})
        EXPECT_FALSE(Template::write(userTemplate(id, "x")).ok()) << id;
    EXPECT_TRUE(fs::is_empty(Template::folder()));

    // A file whose stored id differs from its name: the listed file goes to the Trash.
    Template t = userTemplate(Uuid::random().text(), "Listed");
    writeText(Template::folder() / "listed.tessaron", text(t));
    Template decoy = userTemplate(t.id, "Decoy");
    ASSERT_TRUE(Template::write(decoy).ok());
    std::vector<Template> mine = Template::loadMine();
    auto listed =
        std::find_if(mine.begin(), mine.end(), [](const Template& m) { return m.name == "Listed"; });
    ASSERT_NE(listed, mine.end());
    Template::trash(*listed);
    EXPECT_FALSE(fs::exists(Template::folder() / "listed.tessaron"));
    EXPECT_TRUE(fs::exists(Template::folder() / (t.id + ".tessaron")));
    EXPECT_TRUE(fs::exists(trashFolder() / "files" / "listed.tessaron"));

    // Nothing outside the folder is ever trashed, and a template never listed has no file.
    fs::path outside = xdg.data() / "keep.tessaron";
    writeText(outside, "x");
    Template stray = t;
    stray.file = outside;
    Template::trash(stray);
    EXPECT_TRUE(fs::exists(outside));
    Template::trash(Template::builtIn()[0]);
}

// Huge and deeply nested files are refused unread (or unbuilt) by the listing and the import alike,
// while a template of exactly the largest size still reads. (The import of a huge file is above.)
TEST(TemplateFiles, OversizedAndDeeplyNestedFilesAreRefused) {
    testkit::TempXdg xdg;
    const fs::path dir = Template::folder();
    const fs::path in = xdg.root() / "incoming";
    fs::create_directories(in);
    // Valid templates, padded with spaces: only their size is wrong.
    auto padded = [](const Template& t, std::uintmax_t size) {
        std::string body = text(t);
        return body + std::string(size - body.size(), ' ');
    };
    Template fits = userTemplate(Uuid::random().text(), "Fits");
    Template tooBig = userTemplate(Uuid::random().text(), "Too big");
    writeText(dir / (fits.id + ".tessaron"), padded(fits, Template::maxFileBytes));
    writeText(dir / (tooBig.id + ".tessaron"), padded(tooBig, Template::maxFileBytes + 1));
    Json deep = userTemplate(Uuid::random().text(), "Deep").toJSON();
    std::string nesting = std::string(70000, '[') + std::string(70000, ']');
    std::string deepText = deep.dump();
    deepText.insert(deepText.size() - 1, ", \"zz\": " + nesting);
    writeText(dir / "deep.tessaron", deepText);

    EXPECT_EQ(names(Template::loadMine()), std::vector<std::string>{"Fits"});

    writeText(in / "deep.tessaron", deepText);
    Template::ImportResult r = Template::importFiles({in / "deep.tessaron"});
    EXPECT_TRUE(r.imported.empty());
    EXPECT_EQ(r.unreadable, 1);

    // A file that fits as it comes but not in the indented form it would be kept in is not kept (it
    // would never be listed), and is counted as unsaved; nor is such a template saved.
    Template near = userTemplate(Uuid::random().text(), "Near");
    const std::size_t compact = near.toJSON().dump().size();
    near.blurb = std::string(Template::maxFileBytes - compact - 16, 'b');
    writeText(in / "near.tessaron", near.toJSON().dump());
    r = Template::importFiles({in / "near.tessaron"});
    EXPECT_TRUE(r.imported.empty());
    EXPECT_EQ(r.unsaved, 1);
    EXPECT_FALSE(Template::write(near).ok());
    EXPECT_EQ(names(Template::loadMine()), std::vector<std::string>{"Fits"});
}

// Writes killed midway leave hidden temporaries; start-up removes exactly those, never a template,
// a link, a folder or a file that merely looks alike.
TEST(TemplateFiles, RemoveLeftoversTakesOnlyTemporariesOfWrites) {
    testkit::TempXdg xdg;
    EXPECT_EQ(Template::removeLeftovers(), 0);  // no folder yet: nothing to do, nothing made
    const fs::path dir = Template::folder();
    Template t = userTemplate(Uuid::random().text(), "Kept");
    ASSERT_TRUE(Template::write(t).ok());
    const std::vector<std::string> leftovers = {"." + t.id + ".tessaron.tmp-a1B2c3",
                                                ".other.tessaron.tmp-ZZZZZZ"};
    for (const std::string& name : leftovers) writeText(dir / name, "{\"id\": \"half");
    const std::vector<std::string> kept = {t.id + ".tessaron", ".hidden.tessaron", "x.tessaron.tmp-abcdef",
                                           ".x.tessaron.tmp-abc", ".x.tessaron.move-abcdef"};
    for (const std::string& name : kept)
        if (!fs::exists(dir / name)) writeText(dir / name, "x");
    const fs::path outside = xdg.root() / "outside";
    writeText(outside, "keep me");
    fs::create_symlink(outside, dir / ".link.tessaron.tmp-LLLLLL");
    fs::create_directory(dir / ".dir.tessaron.tmp-DDDDDD");

    EXPECT_EQ(Template::removeLeftovers(), 2);
    for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_symlink(dir / ".link.tessaron.tmp-LLLLLL"));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::is_directory(dir / ".dir.tessaron.tmp-DDDDDD"));
    EXPECT_EQ(names(Template::loadMine()), std::vector<std::string>{"Kept"});
}

// The child of the kill test tells its parent each time a save has written its temporary file, and on
// some runs stays there until it is killed.
int g_savesFd = -1;
bool g_parkInSave = false;

void noteSave(AtomicWriteStep step) {
    if (step != AtomicWriteStep::tempWritten) return;
    char written = 1;
    if (write(g_savesFd, &written, 1) != 1) _exit(4);
    while (g_parkInSave) pause();
}

// A child saves templates without pause and is killed with SIGKILL while a save is under way, a hundred
// times: mostly a moment after its temporary file was written (before or after the rename, as it falls),
// every fourth time right there. After each kill the template file is either absent or a whole
// template, and the next start-up's clean-up leaves no temporary behind.
TEST(TemplateFiles, KilledSavesLeaveNothingAfterTheNextStart) {
    testkit::TempXdg xdg;
    const fs::path dir = Template::folder();
    Template t = userTemplate(Uuid::random().text(), "Saved");
    const fs::path file = dir / (t.id + ".tessaron");
    std::mt19937 random(23);
    int leftBehind = 0;
    for (int kill = 0; kill < 100; ++kill) {
        const bool park = kill % 4 == 0;
        int saves[2];
        ASSERT_EQ(pipe(saves), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(saves[0]);
            g_savesFd = saves[1];
            g_parkInSave = park;
            setAtomicWriteHookForTesting(noteSave);
            for (int n = 0;; ++n) {
                t.name = "Saved " + std::to_string(n);
                if (!Template::write(t).ok()) _exit(2);
            }
        }
        close(saves[1]);
        char written = 0;
        ASSERT_EQ(read(saves[0], &written, 1), 1);
        if (!park) std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        close(saves[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);

        if (fs::exists(file)) {
            std::string bytes;
            ASSERT_TRUE(readFile(file, bytes).ok());
            std::optional<Json> json = parseJson(bytes);
            ASSERT_TRUE(json && Template::fromJSON(*json)) << "a half-written template after kill " << kill;
        }
        leftBehind += Template::removeLeftovers();
        for (const auto& entry : fs::directory_iterator(dir))
            ASSERT_EQ(entry.path(), file) << "left after kill " << kill;
    }
    EXPECT_GE(leftBehind, 25) << "every save parked in its write leaves its temporary";
}

// A shared template names its pictures relative to its own file: they are found beside it, one whose path
// leads out of its folder is left out (the look keeps the user's own picture), an absolute one (the user's
// own saved template) is kept, and media layers and scenes are treated alike.
TEST(TemplateFiles, RelativePicturePathsStayInTheTemplatesFolder) {
    testkit::TempXdg xdg;
    const fs::path in = xdg.root() / "shared" / "pack";
    fs::create_directories(in / "art");
    struct Case {
        std::string stored;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"cover.png", (in / "cover.png").string()},
        {"art/../art/./wall.jpg", (in / "art" / "wall.jpg").string()},
        {"../secret.png", std::nullopt},
        {"art/../../../home/secret.png", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"/home/me/Pictures/own.png", "/home/me/Pictures/own.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Template t = userTemplate(Uuid::random().text(), "Pictures");
        t.stack.source.kind = SourceKind::picture;
        t.stack.source.mediaPath = c.stored;
        SourceSettings layerSource;
        layerSource.kind = SourceKind::picture;
        layerSource.mediaPath = c.stored;
        t.stack.upper.push_back(MediaLayer(layerSource));
        t.scenes = {t.stack};
        const fs::path file = in / "look.tessaron";
        writeText(file, text(t));
        Template::ImportResult r = Template::importFiles({file});
        ASSERT_EQ(r.imported.size(), 1u);
        const Template& got = r.imported[0];
        EXPECT_EQ(got.stack.source.mediaPath, c.read);
        EXPECT_EQ(got.stack.upper.at(0).source.mediaPath, c.read);
        EXPECT_EQ(got.scenes.at(0).source.mediaPath, c.read);
        // Written into the templates folder, the path stays where it was found.
        std::vector<Template> mine = Template::loadMine();
        const auto again =
            std::find_if(mine.begin(), mine.end(), [&](const Template& m) { return m.id == got.id; });
        ASSERT_NE(again, mine.end());
        EXPECT_EQ(again->stack.source.mediaPath, c.read);
    }
}

// A template whose look holds more cards than a list may, or more than a whole look may (each list within
// its own bound), is not read: applied, it would stall the stage.
TEST(TemplateFiles, ALookBeyondItsBoundsIsNotRead) {
    testkit::TempXdg xdg;
    struct Case {
        const char* what;
        std::size_t finish, upper;  // cards in the finish and in one picture layer, none elsewhere
    };
    const Case cases[] = {
        {"a list past its bound", Stack::maxCardsPerList + 1, 0},
        {"a look past its bound", Stack::maxCards / 2, Stack::maxCards - Stack::maxCards / 2 + 1},
    };
    for (const Case& c : cases) {
        Template t = userTemplate(Uuid::random().text(), "Crowded");
        t.stack.layers.clear();
        for (std::size_t i = 0; i < c.finish; ++i) t.stack.finish.push_back(EffectLayer(EffectKind::grain));
        if (c.upper) {
            t.stack.upper = {MediaLayer(SourceSettings{})};
            for (std::size_t i = 0; i < c.upper; ++i)
                t.stack.upper[0].cards.push_back(EffectLayer(EffectKind::crt));
        }
        ASSERT_FALSE(t.stack.withinBounds()) << c.what;
        const fs::path file = xdg.root() / "crowded.tessaron";
        writeText(file, text(t));
        const Template::ImportResult r = Template::importFiles({file});
        EXPECT_TRUE(r.imported.empty()) << c.what;
        EXPECT_EQ(r.unreadable, 1) << c.what;
        // One card fewer is read.
        (c.upper ? t.stack.upper[0].cards : t.stack.finish).pop_back();
        writeText(file, text(t));
        EXPECT_EQ(Template::importFiles({file}).imported.size(), 1u) << c.what;
    }
}

TEST(Template, FreshStacksShareOneIdMap) {
    Template t = userTemplate("x", "x");
    Uuid g = Uuid::random();
    t.stack.layers[0].group = t.stack.layers[1].group = g;
    t.stack.groups = {CardGroup{g, "G", true, 1, false}};
    t.stack.upper = {MediaLayer(SourceSettings{})};
    t.stack.upper[0].cards = {EffectLayer(EffectKind::ripple)};
    t.scenes = {t.stack, t.stack};
    t.scenes[1].layers.push_back(EffectLayer(EffectKind::crt));
    Template::FreshStacks f = Template::freshStacks(t);
    ASSERT_EQ(f.scenes.size(), 2u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(f.stack.layers[i].id, t.stack.layers[i].id);
        EXPECT_EQ(f.scenes[0].layers[i].id, f.stack.layers[i].id);
        EXPECT_EQ(f.scenes[1].layers[i].id, f.stack.layers[i].id);
    }
    EXPECT_NE(f.stack.upper[0].id, t.stack.upper[0].id);
    EXPECT_EQ(f.scenes[1].upper[0].id, f.stack.upper[0].id);
    EXPECT_EQ(f.scenes[1].upper[0].cards[0].id, f.stack.upper[0].cards[0].id);
    EXPECT_NE(f.scenes[1].layers[3].id, t.scenes[1].layers[3].id);
    EXPECT_EQ(f.stack.layers[0].group, g);
    EXPECT_EQ(f.stack.groups[0].id, g);
    EXPECT_EQ(f.stack.layers[0].values, t.stack.layers[0].values);
}

TEST(Template, RemapShelvesReKeysToTheFreshStack) {
    Template t = userTemplate("x", "x");
    t.stack.upper = {MediaLayer(SourceSettings{})};
    t.stack.upper[0].cards = {EffectLayer(EffectKind::ripple)};
    EXPECT_FALSE(Template::remapShelves(t, t.stack));
    Stack scene = t.stack;
    EffectLayer stranger(EffectKind::crt);
    scene.finish = {stranger};
    std::string lower = t.stack.upper[0].id.text();
    for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
    t.shelves = TemplateShelves{{"base", {scene, std::nullopt}},
                                {"mix", {scene}},
                                {lower, {scene}},
                                {Uuid::random().text(), {scene}}};
    Template::FreshStacks f = Template::freshStacks(t);
    std::optional<TemplateShelves> shelves = Template::remapShelves(t, f.stack);
    ASSERT_TRUE(shelves);
    const std::string mediaKey = f.stack.upper[0].id.text();
    ASSERT_EQ(shelves->size(), 3u);
    ASSERT_TRUE(shelves->count("base") && shelves->count("mix") && shelves->count(mediaKey));
    const Stack& s = *(*shelves)["base"][0];
    EXPECT_FALSE((*shelves)["base"][1]);
    EXPECT_EQ(s.layers[0].id, f.stack.layers[0].id);
    EXPECT_EQ(s.upper[0].id, f.stack.upper[0].id);
    EXPECT_EQ(s.upper[0].cards[0].id, f.stack.upper[0].cards[0].id);
    EXPECT_NE(s.finish[0].id, stranger.id);  // in neither the stack nor the map: a new random id
    EXPECT_NE((*shelves)["mix"][0]->finish[0].id, s.finish[0].id);
}

TEST(Template, EffectsLineAndSceneCount) {
    Template t;
    EXPECT_EQ(Template::effectsLine(t), "");
    t.stack.layers = {EffectLayer(EffectKind::halftone), EffectLayer(EffectKind::riso),
                      EffectLayer(EffectKind::grain)};
    EXPECT_EQ(Template::effectsLine(t), "Halftone \u00B7 Riso \u00B7 Grain");
    t.stack.finish = {EffectLayer(EffectKind::bloom)};
    EXPECT_EQ(Template::effectsLine(t), "Halftone \u00B7 Riso \u00B7 Grain +1");
    t.stack.layers = {EffectLayer(EffectKind::mirror), EffectLayer(EffectKind::stutter)};
    t.stack.finish = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::flow),
                      EffectLayer(EffectKind::crt)};
    EXPECT_EQ(Template::effectsLine(t), "Mirror \u00B7 Stutter \u00B7 Glow +2");

    t.scenes = std::vector<Stack>(10);
    EXPECT_EQ(Template::sceneCount(t), 10);
    t.shelves =
        TemplateShelves{{"base", {Stack{}, std::nullopt, Stack{}}}, {"mix", {Stack{}, Stack{}, Stack{}}}};
    EXPECT_EQ(Template::sceneCount(t), 5);
}

}  // namespace tessaron
