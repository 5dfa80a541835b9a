// The settings store: small values kept under the keys of settings_keys.h, in an SQLite file
// ($XDG_CONFIG_HOME/tessaron/defaults.sqlite3) with one row per key holding the value as JSON. Every
// value is also kept in memory, so reads never touch the disk; every set is written through at once
// and is on disk when it returns. A file that SQLite reports as damaged or as no database is renamed
// aside (kept, never deleted) and a fresh one made; a store that merely cannot be opened (no rights, no
// descriptors left, something other than a plain file in its place) is left as it is. A stored value
// that cannot be read back (not JSON, nested too deep, longer than its key allows) is copied into the
// Unreadable folder and reads as absent. Failures never throw: a set that cannot be written is logged
// once and the value lives on in memory for this run.
//
// Made for the main thread; a serial queue may call it too (a mutex guards the cache and statements).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>  // the values are nlohmann::json; users that make or read them include json.h

#include "platform/store/settings_keys.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tessaron {

enum class StoreFailure {
    none,
    open,     // the file could not be opened or made (also after moving a broken one aside); untouched
    corrupt,  // the file was damaged or no database; it was moved aside
    read,     // loading the stored values failed
    write,    // a set or remove could not be written
    value     // the value cannot be stored (a number that is not finite, a text too long for its key)
};

// The outcome of a store operation: `code` is SQLite's result code when SQLite failed, else 0.
struct StoreResult {
    StoreFailure failure = StoreFailure::none;
    int code = 0;
    bool ok() const { return failure == StoreFailure::none; }
};

// A stored value that could not be read back at open.
struct UnreadableValue {
    std::string key;               // its key's name
    std::filesystem::path keptAt;  // the copy of its stored text; empty when no copy could be kept
};

class Defaults {
public:
    // Opens the store at `file`, making its folder, and makes the file only where nothing is. Only a
    // plain file (or a link to one) is opened: anything else in its place is left alone and the store
    // lives in memory. A file that SQLite finds damaged or not a database (or a database without our
    // table's shape) is moved aside to "<file>.broken-<date>-<time>" with its -wal and -shm files and a
    // fresh one made; on every other failure the file is left untouched and the values live in memory
    // only. openResult() says which.
    explicit Defaults(std::filesystem::path file);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // $XDG_CONFIG_HOME/tessaron/defaults.sqlite3. Any thread.
    static std::filesystem::path standardPath();
    // The application's store at standardPath(), opened at first use.
    static Defaults& standard();
    // Closes the application's store; the next standard() opens it again from disk, as a new run
    // would. At exit, and in tests to simulate a restart. No reference from standard() may outlive it.
    static void closeStandard();

    const std::filesystem::path& file() const { return m_file; }
    // How opening went: none, or the failure that left the store in memory, or corrupt when a broken
    // file was moved aside (the fresh store then works).
    StoreResult openResult() const { return m_openResult; }
    // Where a broken store was moved, when one was.
    const std::filesystem::path& movedAside() const { return m_movedAside; }
    // The stored values that could not be read at open, in key order; each reads as absent until it is
    // set again. Then the values of which a reader could not decode everything (see keepUnreadable).
    const std::vector<UnreadableValue>& unreadable() const { return m_unreadable; }
    // Called, on the thread that wrote, when a write to a store that opened fails after writes that
    // did not (the log says so then too), or at once when writes already fail as it is given; a store
    // that never opened says so at the start instead.
    void onWriteFailing(std::function<void()> tell);
    // Called, on the thread that wrote, with the key's name each time a set is refused because the
    // value's text is longer than its key allows (what was stored before stays): a value that outgrew
    // its cap is never dropped unsaid.
    void onValueRefused(std::function<void(std::string_view key)> tell);
    // Keeps the stored value of `key` aside (as an unreadable row is kept) when its reader had to drop
    // some of it (an entry of a newer kind, a damaged record): what the next save writes over is not
    // lost. Listed in unreadable() once per key; a repeated call only finds the same copy. Main thread.
    void keepUnreadable(std::string_view key, const nlohmann::json& stored);

    // The stored value, or the key's fallback when nothing or a value of another type is stored.
    bool get(const BoolKey& key) const;
    std::int64_t get(const IntKey& key) const;
    double get(const DoubleKey& key) const;
    std::string get(const StringKey& key) const;
    std::vector<std::string> get(const StringListKey& key) const;

    // The stored value, or none when nothing or a value of another type is stored. An integer reads as
    // a double; a whole double in range reads as an integer; a list reads only when every item is text.
    std::optional<bool> find(const BoolKey& key) const;
    std::optional<std::int64_t> find(const IntKey& key) const;
    std::optional<double> find(const DoubleKey& key) const;
    std::optional<std::string> find(const StringKey& key) const;
    std::optional<std::vector<std::string>> find(const StringListKey& key) const;
    std::optional<nlohmann::json> find(const JsonKey& key) const;

    // Stores the value and writes it through at once (on disk when this returns ok). A double that is
    // not finite is refused (failure value, nothing changes). On a write failure the value is kept in
    // memory for this run, the failure is logged once and returned.
    StoreResult set(const BoolKey& key, bool value);
    StoreResult set(const BoolKey& key, const char* value) = delete;  // a text would silently turn true
    StoreResult set(const IntKey& key, std::int64_t value);
    StoreResult set(const DoubleKey& key, double value);
    StoreResult set(const StringKey& key, std::string_view value);
    StoreResult set(const StringListKey& key, const std::vector<std::string>& value);
    // A value whose text is longer than the key's maxBytes, or a JSON document holding a non-finite
    // number, is refused (failure value).
    StoreResult set(const JsonKey& key, const nlohmann::json& value);

    template <class Key>
    StoreResult remove(const Key& key) {
        return removeNamed(key.name);
    }
    template <class Key>
    bool contains(const Key& key) const {
        return containsNamed(key.name);
    }

private:
    void open();
    StoreResult tryOpen(bool& broken);
    void readRow(const char* key, std::string_view text);
    void moveAside();
    void closeDatabase();
    std::optional<nlohmann::json> lookup(std::string_view name) const;
    StoreResult store(std::string_view name, nlohmann::json value, std::size_t maxBytes = 0);
    StoreResult removeNamed(std::string_view name);
    bool containsNamed(std::string_view name) const;
    void noteWrite(StoreResult result);

    std::filesystem::path m_file;
    StoreResult m_openResult;
    std::filesystem::path m_movedAside;
    std::vector<UnreadableValue> m_unreadable;

    mutable std::mutex m_lock;  // guards everything below; held only for cache and statement use
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    std::map<std::string, nlohmann::json, std::less<>> m_cache;
    bool m_writeFailing = false;  // a failure was logged; the next success re-arms the log
    std::function<void()> m_onWriteFailing;
    std::function<void(std::string_view)> m_onValueRefused;
};

}  // namespace tessaron
