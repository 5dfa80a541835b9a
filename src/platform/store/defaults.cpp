// WAL with synchronous=FULL: a commit is in the log and fsynced before sqlite3_step returns, so a value
// whose set returned survives a killed process and a power cut alike. Everything is read into the cache
// at open, which is also the check that the file is a usable store. Moving a file aside is kept for what
// the file itself says is broken: a store that could not be opened for want of rights, descriptors or
// disk is a good store in a bad moment, and the next run must find it as it was.
#include "platform/store/defaults.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/json.h"
#include "platform/core/unreadable.h"

namespace tessaron {
namespace {

constexpr const char* kFileName = "defaults.sqlite3";

std::mutex g_standardLock;
std::unique_ptr<Defaults> g_standard;

bool allFinite(const nlohmann::json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& item : value) {
            if (!allFinite(item)) return false;
        }
    }
    return true;
}

// Result codes that mean the file itself is not a store we can use (rather than, say, a busy lock, a
// full disk or no descriptor left): such a file is moved aside.
bool meansBroken(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// What lies at the store's path. Only a plain file is ever opened: SQLite would block for good reading
// a named pipe, and a device is no store.
enum class PathKind { nothing, file, other, unknown };

PathKind kindOf(const std::filesystem::path& path, int& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? PathKind::file : PathKind::other;
    error = errno;
    if (errno != ENOENT) return PathKind::unknown;
    // A link that leads nowhere: SQLite would make its target, outside our folder.
    return ::lstat(path.c_str(), &st) == 0 ? PathKind::other : PathKind::nothing;
}

bool pathExists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string timeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// True when `file` has bytes that do not begin with SQLite's header. An empty file is a new database.
bool hasForeignHeader(const std::filesystem::path& file) {
    static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                   'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    char head[16];
    size_t n = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    return n > 0 && (n < sizeof head || std::memcmp(head, magic, sizeof head) != 0);
}

void log(const std::string& line) { std::fprintf(stderr, "Tessaron: %s\n", line.c_str()); }

}  // namespace

Defaults::Defaults(std::filesystem::path file) : m_file(std::move(file)) { open(); }

Defaults::~Defaults() { closeDatabase(); }

std::filesystem::path Defaults::standardPath() { return configFolder() / kFileName; }

Defaults& Defaults::standard() {
    std::lock_guard guard(g_standardLock);
    if (!g_standard) g_standard = std::make_unique<Defaults>(standardPath());
    return *g_standard;
}

void Defaults::closeStandard() {
    std::lock_guard guard(g_standardLock);
    g_standard.reset();
}

void Defaults::closeDatabase() {
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    m_upsert = m_delete = nullptr;
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

void Defaults::open() {
    if (m_file.has_parent_path()) {
        FileResult made = makeFolders(m_file.parent_path(), 0700);
        if (!made.ok()) {
            m_openResult = {StoreFailure::open, SQLITE_CANTOPEN};
            log("could not make the settings folder " + m_file.parent_path().string() + " (" +
                describe(made) + "); settings are kept for this run only.");
            return;
        }
    }
    int statError = 0;
    PathKind kind = kindOf(m_file, statError);
    if (kind == PathKind::other || kind == PathKind::unknown) {
        m_openResult = {StoreFailure::open, SQLITE_CANTOPEN};
        log("the settings store " + m_file.string() +
            (kind == PathKind::other
                 ? std::string(" is not a plain file")
                 : " could not be looked at (" + std::string(std::strerror(statError)) + ")") +
            "; it was left as it is and settings are kept for this run only.");
        return;
    }
    // A file that is not SQLite at all is moved aside before SQLite sees it: SQLite would delete a log
    // beside it on closing, and the log is part of what we keep.
    bool broken = false;
    StoreResult first = kind == PathKind::file && hasForeignHeader(m_file)
                            ? StoreResult{StoreFailure::open, SQLITE_NOTADB}
                            : tryOpen(broken);
    if (first.ok()) return;
    broken = broken || meansBroken(first.code);
    if (!broken || !pathExists(m_file)) {
        m_openResult = first;
        log("could not open the settings store " + m_file.string() + " (SQLite " +
            std::to_string(first.code) + "); it was left as it is and settings are kept for this run only.");
        return;
    }
    moveAside();
    if (m_movedAside.empty()) {
        m_openResult = {StoreFailure::open, first.code};
        log("the settings store " + m_file.string() + " is unreadable (SQLite " + std::to_string(first.code) +
            ") and could not be moved aside; settings are kept for this run only.");
        return;
    }
    log("the settings store " + m_file.string() + " was unreadable (SQLite " + std::to_string(first.code) +
        "); it was kept as " + m_movedAside.string() + " and a fresh one made.");
    bool ignored = false;
    StoreResult second = tryOpen(ignored);
    m_openResult = second.ok() ? StoreResult{StoreFailure::corrupt, first.code} : second;
    if (!second.ok()) {
        log("could not make a fresh settings store (SQLite " + std::to_string(second.code) +
            "); settings are kept for this run only.");
    }
}

StoreResult Defaults::tryOpen(bool& broken) {
    std::lock_guard guard(m_lock);
    m_cache.clear();
    m_unreadable.clear();
    int rc = sqlite3_open_v2(m_file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        closeDatabase();
        m_cache.clear();
        return StoreResult{StoreFailure::open, code};
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 2000);

    // Read before changing anything, so that a file moved aside is exactly what was found. The first
    // read is also where SQLite finds out that a file is not a database at all.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(m_db,
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'defaults'",
                            -1, &probe, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(probe);
    bool hasTable = rc == SQLITE_ROW && sqlite3_column_int(probe, 0) > 0;
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW) return fail(rc);

    if (hasTable) {
        sqlite3_stmt* select = nullptr;
        rc = sqlite3_prepare_v2(m_db, "SELECT key, value FROM defaults ORDER BY key", -1, &select, nullptr);
        if (rc != SQLITE_OK) {
            // The table is there but has not our columns: a database, but not our store.
            broken = (rc & 0xff) == SQLITE_ERROR;
            return fail(rc);
        }
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            auto key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            if (!key || !text) continue;
            readRow(key, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 1))));
        }
        sqlite3_finalize(select);
        if (rc != SQLITE_DONE) return fail(rc);
    }

    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY, value TEXT)"}) {
        rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }

    rc = sqlite3_prepare_v3(m_db, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1,
                            SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_prepare_v3(m_db, "DELETE FROM defaults WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                            &m_delete, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    return {};
}

// A row that cannot be read is copied aside before anything can set its key again, and reads as absent.
void Defaults::readRow(const char* key, std::string_view text) {
    const SettingsKeyInfo* info = settings::findKey(key);
    const bool fits = !info || info->maxBytes == 0 || text.size() <= info->maxBytes;
    // Checked before parsing: a value that nests too deep would be built, and later copied, one level of
    // recursion at a time.
    if (fits && jsonDepthWithin(text)) {
        auto value = nlohmann::json::parse(text, nullptr, false);
        if (!value.is_discarded()) {
            m_cache[key] = std::move(value);
            return;
        }
    }
    UnreadableValue kept{key, keepUnreadableText(key, text)};
    log("the stored value of " + kept.key + " could not be read; " +
        (kept.keptAt.empty() ? std::string("no copy of it could be kept")
                             : "a copy is kept as " + kept.keptAt.string()) +
        ".");
    m_unreadable.push_back(std::move(kept));
}

void Defaults::keepUnreadable(std::string_view key, const nlohmann::json& stored) {
    const std::string text = stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    UnreadableValue kept{std::string(key), keepUnreadableText(key, text)};
    for (const UnreadableValue& listed : m_unreadable)
        if (listed.key == kept.key) return;
    log("part of the stored value of " + kept.key + " could not be read; " +
        (kept.keptAt.empty() ? std::string("no copy of it could be kept")
                             : "a copy is kept as " + kept.keptAt.string()) +
        ".");
    m_unreadable.push_back(std::move(kept));
}

void Defaults::moveAside() {
    std::string base = m_file.string() + ".broken-" + timeStamp();
    std::filesystem::path target = base;
    for (int n = 2; pathExists(target) || pathExists(target.string() + "-wal"); ++n)
        target = base + "-" + std::to_string(n);
    if (!moveWithoutReplacing(m_file, target).ok()) return;
    m_movedAside = target;
    // The log and index belong to the broken file; left in place they would be read into the fresh one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::filesystem::path side = m_file.string() + suffix;
        if (pathExists(side)) moveWithoutReplacing(side, target.string() + suffix);
    }
}

std::optional<nlohmann::json> Defaults::lookup(std::string_view name) const {
    std::lock_guard guard(m_lock);
    auto it = m_cache.find(name);
    if (it == m_cache.end()) return std::nullopt;
    return it->second;
}

bool Defaults::containsNamed(std::string_view name) const {
    std::lock_guard guard(m_lock);
    return m_cache.find(name) != m_cache.end();
}

void Defaults::onWriteFailing(std::function<void()> tell) {
    bool failing = false;
    {
        std::lock_guard guard(m_lock);
        m_onWriteFailing = tell;
        failing = m_writeFailing && m_openResult.failure != StoreFailure::open;
    }
    // Writes that already fail (a store made read-only, a full disk, found by the start's own writes)
    // are told at once: no later failure would tell them.
    if (failing && tell) tell();
}

void Defaults::onValueRefused(std::function<void(std::string_view key)> tell) {
    std::lock_guard guard(m_lock);
    m_onValueRefused = std::move(tell);
}

void Defaults::noteWrite(StoreResult result) {
    bool report = false;
    std::function<void()> tell;
    {
        std::lock_guard guard(m_lock);
        if (result.ok()) {
            m_writeFailing = false;
        } else if (!m_writeFailing) {
            m_writeFailing = true;
            report = true;
            if (m_openResult.failure != StoreFailure::open) tell = m_onWriteFailing;
        }
    }
    if (report) {
        log("could not save a setting to " + m_file.string() + " (SQLite " + std::to_string(result.code) +
            "); it is kept for this run only.");
    }
    if (tell) tell();
}

StoreResult Defaults::store(std::string_view name, nlohmann::json value, std::size_t maxBytes) {
    if (!allFinite(value)) return {StoreFailure::value, 0};
    // Text that is not UTF-8 (a rare file name) is written with U+FFFD in its place rather than failing
    // the whole value; the cache keeps the original for this run.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A value the next run would refuse to read is not stored: what was stored before stays.
    if (maxBytes > 0 && text.size() > maxBytes) {
        std::function<void(std::string_view)> tell;
        {
            std::lock_guard guard(m_lock);
            tell = m_onValueRefused;
        }
        log("could not save " + std::string(name) + ": its value (" + std::to_string(text.size()) +
            " bytes) is longer than the " + std::to_string(maxBytes) + " bytes it may hold.");
        if (tell) tell(name);
        return {StoreFailure::value, 0};
    }
    StoreResult result;
    {
        std::lock_guard guard(m_lock);
        m_cache.insert_or_assign(std::string(name), std::move(value));
        if (!m_upsert) {
            result = {StoreFailure::write, m_openResult.code != 0 ? m_openResult.code : SQLITE_CANTOPEN};
        } else {
            sqlite3_bind_text(m_upsert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            int rc = sqlite3_step(m_upsert);
            sqlite3_reset(m_upsert);
            sqlite3_clear_bindings(m_upsert);
            if (rc != SQLITE_DONE) result = {StoreFailure::write, rc};
        }
    }
    noteWrite(result);
    return result;
}

StoreResult Defaults::removeNamed(std::string_view name) {
    StoreResult result;
    {
        std::lock_guard guard(m_lock);
        auto it = m_cache.find(name);
        if (it != m_cache.end()) m_cache.erase(it);
        if (!m_delete) {
            result = {StoreFailure::write, m_openResult.code != 0 ? m_openResult.code : SQLITE_CANTOPEN};
        } else {
            sqlite3_bind_text(m_delete, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            int rc = sqlite3_step(m_delete);
            sqlite3_reset(m_delete);
            sqlite3_clear_bindings(m_delete);
            if (rc != SQLITE_DONE) result = {StoreFailure::write, rc};
        }
    }
    noteWrite(result);
    return result;
}

// Typed reads.

std::optional<bool> Defaults::find(const BoolKey& key) const {
    auto value = lookup(key.name);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> Defaults::find(const IntKey& key) const {
    auto value = lookup(key.name);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        double d = value->get<double>();
        // 2^63 is exactly representable; anything from there up does not fit.
        if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

std::optional<double> Defaults::find(const DoubleKey& key) const {
    auto value = lookup(key.name);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<std::string> Defaults::find(const StringKey& key) const {
    auto value = lookup(key.name);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> Defaults::find(const StringListKey& key) const {
    auto value = lookup(key.name);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> list;
    list.reserve(value->size());
    for (const auto& item : *value) {
        if (!item.is_string()) return std::nullopt;
        list.push_back(item.get<std::string>());
    }
    return list;
}

std::optional<nlohmann::json> Defaults::find(const JsonKey& key) const { return lookup(key.name); }

bool Defaults::get(const BoolKey& key) const { return find(key).value_or(key.fallback); }
std::int64_t Defaults::get(const IntKey& key) const { return find(key).value_or(key.fallback); }
double Defaults::get(const DoubleKey& key) const { return find(key).value_or(key.fallback); }
std::string Defaults::get(const StringKey& key) const {
    auto value = find(key);
    return value ? *value : std::string(key.fallback);
}
std::vector<std::string> Defaults::get(const StringListKey& key) const {
    return find(key).value_or(std::vector<std::string>{});
}

// Typed writes.

StoreResult Defaults::set(const BoolKey& key, bool value) { return store(key.name, value, key.maxBytes); }
StoreResult Defaults::set(const IntKey& key, std::int64_t value) {
    return store(key.name, value, key.maxBytes);
}
StoreResult Defaults::set(const DoubleKey& key, double value) { return store(key.name, value, key.maxBytes); }
StoreResult Defaults::set(const StringKey& key, std::string_view value) {
    return store(key.name, std::string(value), key.maxBytes);
}
StoreResult Defaults::set(const StringListKey& key, const std::vector<std::string>& value) {
    return store(key.name, nlohmann::json(value), key.maxBytes);
}
StoreResult Defaults::set(const JsonKey& key, const nlohmann::json& value) {
    return store(key.name, value, key.maxBytes);
}

}  // namespace tessaron
