// Fuzz targets for the readers of stored and outside JSON: each takes any bytes and must never crash,
// hang, leak or read out of bounds, whatever the bytes hold. One source, built once per reader with
// TESSARON_FUZZ_READER naming it: template, stack, scene_book, presets or store (a value as the settings
// store holds it, read back through the store and the model's loaders).
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/effect_preset.h"
#include "model/scene_book.h"
#include "model/stack.h"
#include "model/template.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace {

using namespace tessaron;

// Writing out what was read is part of reading it back: values that decode must also encode.
[[maybe_unused]] void writeBack(const Json& json) { (void)jsonText(json, JsonStyle::prettySorted); }

[[maybe_unused]] void readTemplate(std::string_view text) {
    std::optional<Json> json = parseJson(text);
    if (!json) return;
    std::optional<Template> t = Template::fromJSON(*json);
    if (!t) return;
    t->upgrade();
    Template::FreshStacks fresh = Template::freshStacks(*t);
    (void)Template::remapShelves(*t, fresh.stack);
    (void)Template::effectsLine(*t);
    (void)Template::sceneCount(*t);
    writeBack(t->toJSON());
}

[[maybe_unused]] void readStack(std::string_view text) {
    std::optional<Json> json = parseJson(text);
    if (!json) return;
    if (std::optional<Stack> stack = Stack::decodeStored(*json)) writeBack(stack->toJSON());
}

[[maybe_unused]] void readSceneBook(std::string_view text) {
    std::optional<Json> json = parseJson(text);
    if (!json) return;
    std::optional<SceneBook> book = SceneBook::fromJSON(*json);
    if (!book) return;
    book->normalise();
    writeBack(book->toJSON());
}

[[maybe_unused]] void readPresets(std::string_view text) {
    std::optional<Json> json = parseJson(text);
    if (!json) return;
    for (const EffectPreset& preset : readEffectPresetList(*json)) writeBack(preset.toJSON());
}

// A private store in memory-backed storage, made once: each input is written under several keys, past
// every check of the store's own set, and read back by a fresh store as a new run would.
[[maybe_unused]] std::filesystem::path g_store;

[[maybe_unused]] void makeStore() {
    std::string folder =
        (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
        "/tessaron-fuzz-XXXXXX";
    if (!::mkdtemp(folder.data())) ::abort();
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);  // copies of unreadable values go here
    g_store = std::filesystem::path(folder) / "defaults.sqlite3";
    Defaults store(g_store);
    if (!store.set(settings::theme, "dusk").ok()) ::abort();
}

[[maybe_unused]] void readStoreValue(std::string_view text) {
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(g_store.c_str(), &db) != SQLITE_OK) ::abort();
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1, &put,
                           nullptr);
        for (std::string_view key :
             {settings::stack.name, settings::scenes.name, settings::presets.name, settings::tempo.name,
              settings::playlist.name, settings::glideBeats.name}) {
            sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(put, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            if (sqlite3_step(put) != SQLITE_DONE) ::abort();
            sqlite3_reset(put);
        }
        sqlite3_finalize(put);
        sqlite3_close(db);
    }
    Defaults store(g_store);
    Loaded<Stack> stack = Stack::load(store);
    Loaded<SceneBook> book = SceneBook::load(store);
    (void)EffectPreset::loadMine(store);
    (void)store.find(settings::tempo);
    (void)store.get(settings::playlist);
    (void)store.get(settings::glideBeats);
    if (stack.value) (void)stack.value->save(store);
    if (book.value) (void)book.value->save(store);
    // Copies of unreadable values would pile up, one per distinct input.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(::getenv("XDG_DATA_HOME")) / "tessaron", ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#if TESSARON_FUZZ_READER_store
    makeStore();
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
#if TESSARON_FUZZ_READER_template
    readTemplate(text);
#elif TESSARON_FUZZ_READER_stack
    readStack(text);
#elif TESSARON_FUZZ_READER_scene_book
    readSceneBook(text);
#elif TESSARON_FUZZ_READER_presets
    readPresets(text);
#elif TESSARON_FUZZ_READER_store
    readStoreValue(text);
#else
#error "TESSARON_FUZZ_READER_<reader> names the reader to fuzz"
#endif
    return 0;
}
