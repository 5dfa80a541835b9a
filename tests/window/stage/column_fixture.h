// The stage column's views on the kit's harness with a model of their own: a temporary XDG tree and
// settings store, and a song player whose playing the test sets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "kit_harness.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron::testkit {

class ColumnFixture : public ::testing::Test {
protected:
    class Player final : public SongPlayerPort {
    public:
        bool isPlaying() const override { return playing; }
        bool playing = false;
    };

    explicit ColumnFixture(ImVec2 display = {1000, 400}) : h(display) {
        AppServices s;
        s.makePlayer = [this] {
            auto p = std::make_unique<Player>();
            player = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        model = std::make_unique<AppModel>(Defaults::standard(), std::move(s));
    }
    ~ColumnFixture() override {
        model.reset();
        Defaults::closeStandard();
    }

    AppModel& m() { return *model; }
    // A saved scene in slot `slot` of the shelf under the book's scope; a picture scene of `picture`
    // when given.
    void saveSlot(int slot, std::optional<std::string> picture = std::nullopt) {
        SceneBook book = m().book.get();
        SceneShelf& shelf = book.shelves[book.scope];
        SavedScene scene{m().stack.get()};
        if (picture) {
            scene.stack.source.kind = SourceKind::picture;
            scene.stack.source.mediaPath = *picture;
        }
        shelf.scenes[static_cast<std::size_t>(slot)] = scene;
        m().book.set(book);
    }
    void setCurrent(std::optional<std::int64_t> slot) {
        SceneBook book = m().book.get();
        book.shelves[book.scope].current = slot;
        m().book.set(book);
    }
    std::string touch(const std::string& name) {
        const std::filesystem::path file = xdg.home() / name;
        std::ofstream(file) << "x";
        return file.string();
    }

    TempXdg xdg;  // first made, last gone: the store lives inside it
    KitHarness h;
    std::unique_ptr<AppModel> model;
    Player* player = nullptr;
};

}  // namespace tessaron::testkit
