// The scene book: the user's saved scenes, stored per layer on shelves of eight slots ("base", "mix",
// or a media layer's id text), each with the slot in use, plus per song the markers that recall a
// scene as playback passes them. Every slot holds a whole stack; recalling picks one layer out of it.
// A plain value held by the application core and used on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/stack.h"
#include "model/stored.h"
#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

class Defaults;
struct StoreResult;

// One filled slot: the whole stack as it was when the slot was written.
struct SavedScene {
    Stack stack;

    static std::optional<SavedScene> fromJSON(const Json& json);  // {"stack": …}, required
    Json toJSON() const;
    friend bool operator==(const SavedScene&, const SavedScene&) = default;
};

using SceneSlots = std::vector<std::optional<SavedScene>>;

struct SceneShelf {
    static constexpr int slotCount = 8;

    SceneSlots scenes = SceneSlots(slotCount);  // slot n − 1 is scene n; empty slots are none
    std::optional<std::int64_t> current;        // the slot in use (last saved into or recalled)

    // "scenes" is required (null for an empty slot); "current" may be absent.
    static std::optional<SceneShelf> fromJSON(const Json& json);
    Json toJSON() const;
    friend bool operator==(const SceneShelf&, const SceneShelf&) = default;
};

struct Marker {
    Uuid id;
    double time = 0;                   // seconds from the start of the song
    std::int64_t scene = 0;            // the slot index it recalls
    std::optional<std::string> layer;  // the shelf's key; none means "base"

    static std::optional<Marker> fromJSON(const Json& json);  // id, time, scene required
    Json toJSON() const;
    friend bool operator==(const Marker&, const Marker&) = default;
};

struct SceneBook {
    std::map<std::string, SceneShelf> shelves;           // by layer key
    std::map<std::string, std::vector<Marker>> markers;  // by song file path, each in time order
    std::string scope = "base";                          // the shelf the scene keys address; never saved

    // The slots of the shelf under `scope` (eight empty slots when there is none).
    SceneSlots scenes() const;
    // Replaces the slots of the shelf under `scope`, keeping its current slot; makes the shelf first
    // (eight empty slots, no current) when there is none.
    void setScenes(SceneSlots slots);
    // The current slot of the shelf under `scope`; none when there is no such shelf.
    std::optional<std::int64_t> current() const;
    // Sets it, making the shelf first when there is none.
    void setCurrent(std::optional<std::int64_t> slot);

    // Whether every saved scene keeps within a stack's bounds (Stack::withinBounds).
    bool withinBounds() const;

    // Writes the whole stack into the current slot of every shelf whose current slot lies within its
    // slots. Makes no shelf.
    void storeInCurrentScenes(const Stack& stack);

    // Decodes a book, including the older single-shelf form {"scenes": […], "current": n} (read as the
    // "base" shelf only when "shelves" holds none). Any bad part fails the whole book. Not normalised.
    static std::optional<SceneBook> fromJSON(const Json& json);
    // {"shelves": {…}, "markers": {…}}, both always.
    Json toJSON() const;

    // Brings a book read from storage into shape: every shelf fitted to eight slots, every stack
    // upgraded, current slots kept only when they name a filled slot, scope "base".
    void normalise();

    // The stored book, normalised. Nothing stored: no value, not unreadable (the caller starts an empty
    // book). Stored but unreadable: no value, `unreadable`, and the data kept aside first. Main thread.
    static Loaded<SceneBook> load(Defaults& defaults);
    // Writes the book under its key; a book that cannot be encoded leaves the stored one as it was.
    StoreResult save(Defaults& defaults) const;
};

}  // namespace tessaron
