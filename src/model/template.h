// Templates: whole looks to start from — a stack, a palette (a theme id), a few scenes, a name, a blurb
// and a kind to sort by. Nine are built in; the user's are ".tessaron" files (pretty-printed JSON with
// sorted keys, written atomically) in $XDG_DATA_HOME/tessaron/Templates. Also the preparation of a
// template for use: fresh ids for its stack and scenes, and its per-layer scenes re-keyed to them.
// Main thread; file operations are synchronous.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/stack.h"
#include "platform/core/file_io.h"
#include "platform/core/guarded_file.h"
#include "platform/core/json_fwd.h"

namespace tessaron {

// Per-layer scenes of a template: layer key → slots, an empty slot being none.
using TemplateShelves = std::map<std::string, std::vector<std::optional<Stack>>>;

struct Template {
    std::string id;       // identity; built-in ids are short ("print"), the user's are UUID text
    std::string name;     // shown on the tile
    std::string kind;     // the group it is listed under; "Yours" for every template of the user's
    std::string blurb;    // one line under the name; empty for the user's
    std::string palette;  // the id of the colour theme that goes with the look ("paper", "graphite", …)
    Stack stack;
    std::vector<Stack> scenes;               // older single-shelf scenes, in slot order
    std::optional<TemplateShelves> shelves;  // per-layer scenes, when the template has them
    bool mine = false;                       // the user's (read from the folder) or built in

    // The file the template was listed from or written to; empty for built-in templates. Trashing and
    // "show in folder" use this, never a path made from the stored id. Not stored, not compared.
    std::filesystem::path file;

    // Every key but "shelves" is required.
    static std::optional<Template> fromJSON(const Json& json);
    Json toJSON() const;
    friend bool operator==(const Template& a, const Template& b);

    // Brings every stack it carries up to date (stack, scenes and every filled shelf slot).
    void upgrade();

    // --- Files ---

    // The largest template file read; anything bigger is refused unread. Real templates are a few
    // kilobytes; this is far beyond any, yet small enough that reading one never stalls the app.
    static constexpr std::uintmax_t maxFileBytes = guardedByteLimit(GuardedKind::templateFile);

    // $XDG_DATA_HOME/tessaron/Templates, made (with its parents) when missing; failures are ignored.
    static std::filesystem::path folder();

    // The user's templates, newest file first: every "*.tessaron" file directly in the folder
    // (extension compared case-sensitively) that reads, each upgraded, marked as the user's and
    // remembering its file. Files that cannot be read are skipped without hiding the others.
    static std::vector<Template> loadMine();

    struct ImportResult {
        std::vector<Template> imported;  // read and written, in the order of the files given
        int unreadable = 0;              // files that could not be read as templates
        int unsaved = 0;                 // templates that were read but could not be written
    };
    // Reads each file as a template, makes it the user's ("Yours") and writes it into the folder. Its
    // id is kept only when it is UUID text that no existing template, built-in template, file in the
    // folder or earlier file of this import uses; otherwise it gets a fresh UUID. A template the user
    // already has the same of (all but its id) is not written again: that one is answered instead.
    static ImportResult importFiles(const std::vector<std::filesystem::path>& files);

    // Writes the template's file (its id + ".tessaron") into the folder, replacing a file of the same id.
    // An id that is not a plain file name fails (open, EINVAL); a template that cannot be encoded fails
    // (write, EILSEQ), and one whose file would be larger than maxFileBytes (write, EFBIG).
    static FileResult write(const Template& t);
    // Moves the template's listed file to the Trash when it lies in the template folder; failures are
    // ignored.
    static void trash(const Template& t);
    // Removes what writes killed midway left in the folder: plain files named as write()'s temporary
    // files (".<id>.tessaron.tmp-XXXXXX"); nothing else is touched, links and folders included. Only
    // safe while no other Tessaron may be writing. Gives how many went. At start-up.
    static int removeLeftovers();

    // --- Use ---

    struct FreshStacks {
        Stack stack;
        std::vector<Stack> scenes;
    };
    // The stack and scenes with fresh card and media layer ids, one id map shared by all of them (so a
    // card in the stack and in two scenes gets one new id everywhere). Groups keep their ids. Upgraded.
    static FreshStacks freshStacks(const Template& t);
    // The template's shelves re-keyed and re-identified to match `fresh` (the stack freshStacks gave);
    // shelves of media layers the stack does not have are dropped. None without shelves.
    static std::optional<TemplateShelves> remapShelves(const Template& t, const Stack& fresh);

    // "Halftone · Riso · Grain", with " +2" when two more cards follow; empty for no cards.
    static std::string effectsLine(const Template& t);
    // Filled shelf slots over all shelves, or the number of scenes when there are no shelves.
    static int sceneCount(const Template& t);

    // --- Built in ---

    // The nine built-in templates, made once on first use (thread-safe) and the same list afterwards.
    static const std::vector<Template>& builtIn();
    // The four scenes of a built-in template: the stack, louder, varied, and with only its first card on.
    static std::vector<Stack> scenesFrom(const Stack& stack);
    // "Two Worlds": a halftone over the user's picture, an aura layer screened over it, grain on top.
    static Stack twoWorldsStack();
};

// The messages the application core shows after an import.
inline constexpr std::string_view kTemplateUnreadableMessage = "That template file couldn't be read.";
inline constexpr std::string_view kTemplateUnsavedMessage =
    "That template was read, but it couldn't be saved to your templates.";

}  // namespace tessaron
