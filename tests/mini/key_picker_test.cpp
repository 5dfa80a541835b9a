// The third key's picker: its twelve keys and their caps, which one is pressed in, what a choice stores
// and that it closes the panel, the still caps while the key's job is on, and the finish the keys wear.
#include <gtest/gtest.h>

#include <cfloat>
#include <set>
#include <tuple>

#include "kit/key_face.h"
#include "mini/key_picker.h"
#include "mini_fixture.h"
#include "platform/store/settings_keys.h"

namespace tessaron {
namespace {

using Mark = Painter::Mark;
using Pattern = Haptics::Pattern;

const ImVec2 kKeyPickerAway{-FLT_MAX, -FLT_MAX};
const RGB kBody{0.2, 0.2, 0.2};
const RGB kPanel{0.9, 0.9, 0.9};

class KeyPickerTest : public testkit::MiniFixture {
protected:
    KeyPickerTest() : MiniFixture({480, 120}) {
        model->followsSystem.set(false);
        model->themeID.set("dusk");
        model->setMiniFinish(std::nullopt);  // the app's palette
        h.pointer(kKeyPickerAway);
    }

    std::function<void()> draw() {
        return [this] {
            keyIds.clear();
            ImGui::PushID("picker");
            for (const MiniKey key : MiniKeyPicker::keys())
                keyIds.push_back(ImGui::GetID(std::string(enumName(key)).c_str()));
            ImGui::PopID();
            if (!open) return;
            ImGui::SetCursorScreenPos({10, 10});
            MiniKeyPicker{.open = &open, .body = kBody, .panel = kPanel}.show(*model, "picker");
        };
    }
    std::vector<Mark> settled(const std::function<void()>& d) {
        h.frame(d, 1.0);
        return recorded(d);
    }
    // The centre of key `i`, from the dash on the first key.
    static ImVec2 keyCentre(const std::vector<Mark>& marks, std::size_t i) {
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::text && m.text == "–")
                return {
                    m.centre().x + static_cast<float>(i) * (MiniKeyPicker::kKey + MiniKeyPicker::kKeySpacing),
                    m.centre().y};
        ADD_FAILURE() << "no dash";
        return kKeyPickerAway;
    }
    void click(ImVec2 at, const std::function<void()>& d) {
        h.pointer(at);
        h.frame(d);
        h.pointer(at, true);
        h.frame(d);
        h.pointer(at, false);
        h.frame(d);
        h.pointer(kKeyPickerAway);
        h.frame(d);
    }
    // The keys pressed in, by index.
    std::vector<std::size_t> sunk(const std::function<void()>& d) {
        std::vector<std::size_t> out;
        h.frame([&] {
            d();
            for (std::size_t i = 0; i < keyIds.size(); ++i)
                if (KeyStyle::look(keyIds[i]).offset > 0.9) out.push_back(i);
        });
        return out;
    }
    // The colours of the glyph caps' dots (circles under 2 points) and of the digits.
    static std::set<std::tuple<double, double, double>> dotColours(const std::vector<Mark>& marks) {
        std::set<std::tuple<double, double, double>> out;
        for (const Mark& m : marks)
            if (m.kind == Mark::Kind::circle && m.max.x - m.min.x < 2)
                out.insert({m.colour.r, m.colour.g, m.colour.b});
        return out;
    }
    static std::tuple<double, double, double> rgb(const RGB& c) { return {c.r, c.g, c.b}; }

    bool open = true;
    std::vector<ImGuiID> keyIds;
};

TEST_F(KeyPickerTest, TwelveKeysFromNoneToSceneFourWithTheirCaps) {
    const auto& keys = MiniKeyPicker::keys();
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(title(keys.front()), "None");
    EXPECT_EQ(title(keys.back()), "Scene 4");
    const auto d = draw();
    const auto marks = settled(d);
    std::vector<std::string> texts = testkit::textsOf(marks);
    EXPECT_EQ(texts, (std::vector<std::string>{"The third key", "–", "1", "2", "3", "4"}));
    // The digits sit on the last four keys, the dash on the first.
    for (const Mark& m : marks)
        if (m.kind == Mark::Kind::text && m.text == "4") {
            EXPECT_NEAR(m.centre().x, keyCentre(marks, 11).x, 0.5);
        }
    // The glyph caps: dots in the finish's dim ink, none lit.
    EXPECT_EQ(dotColours(marks), (std::set{rgb(Theme::dusk().dimInk())}));
}

TEST_F(KeyPickerTest, TheChosenJobIsPressedInAndAChoiceStoresItAndCloses) {
    model->setMiniKey(MiniKey::record);
    const auto d = draw();
    const auto marks = settled(d);
    EXPECT_EQ(sunk(d), std::vector<std::size_t>{6});

    click(keyCentre(marks, 3), d);  // Freeze
    EXPECT_EQ(model->miniKey.get(), MiniKey::freeze);
    EXPECT_EQ(Defaults::standard().find(settings::miniKey), std::optional<std::string>("freeze"));
    EXPECT_EQ(model->device().key, MiniKey::freeze);
    EXPECT_FALSE(open);
    EXPECT_EQ(h.haptics.performed, std::vector<Pattern>{Pattern::alignment});

    // The pressed key: a tick, nothing changed, and the panel closes.
    open = true;
    settled(d);
    const std::uint64_t before = model->miniKey.version();
    click(keyCentre(marks, 3), d);
    EXPECT_EQ(model->miniKey.get(), MiniKey::freeze);
    EXPECT_EQ(model->miniKey.version(), before);
    EXPECT_FALSE(open);
    EXPECT_EQ(h.haptics.performed, (std::vector<Pattern>{Pattern::alignment, Pattern::alignment}));
}

TEST_F(KeyPickerTest, NothingLightsWhileTheJobIsOnAndTheKeysWearTheMiniFinish) {
    model->setMiniKey(MiniKey::freeze);
    model->frozen.set(true);
    ASSERT_TRUE(model->miniKeyLit());
    const auto d = draw();
    auto marks = settled(d);
    EXPECT_EQ(dotColours(marks), (std::set{rgb(Theme::dusk().dimInk())}));

    model->setMiniFinish(std::string("device.lemon"));
    marks = settled(d);
    const Theme lydian = *Theme::finish(std::string("device.lemon"));
    EXPECT_EQ(dotColours(marks), (std::set{rgb(lydian.dimInk())}));
    for (const Mark& m : marks) {
        if (m.kind != Mark::Kind::text) continue;
        if (m.text == "The third key") {
            EXPECT_EQ(m.colour, kBody);
        }
        if (m.text == "2") {
            EXPECT_EQ(m.colour, lydian.ink.movedTowards(lydian.bg, 0.38));
        }
        if (m.text == "–") {
            EXPECT_EQ(m.colour, lydian.ink.movedTowards(lydian.bg, 0.66));
        }
    }
}

}  // namespace
}  // namespace tessaron
