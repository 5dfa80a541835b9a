// The shape tiles: their help, pictures and third lines, clicks that keep one shape, and the hover kept
// by the tile the pointer went to.
#include <gtest/gtest.h>

#include "app/app_model.h"
#include "export_sheet/export_shape_tiles.h"
#include "sheet_fixture.h"

namespace tessaron {
namespace {

using F = VideoFormat;

TEST(ExportShapeTiles, HelpPictureAndThirdLine) {
    EXPECT_EQ(ExportShapeTiles::help(F::wide, {F::wide}), "One shape has to stay");
    EXPECT_EQ(ExportShapeTiles::help(F::reel, {F::wide}), "Make a Reel video too");
    EXPECT_EQ(ExportShapeTiles::help(F::wide, {F::wide, F::reel}), "Don't make a Wide video");

    const std::map<F, PixelSize> sizes{
        {F::reel, {1080, 1920}}, {F::square, {1080, 1080}}, {F::post, {1536, 0}}};
    const struct {
        F shape;
        ImVec2 box;
        const char* third;
    } cases[] = {
        {F::stage, {40, 22.5f}, "16\u00d79"},  // missing from the sizes: 16:9
        {F::reel, {22.5f, 40}, "9:16"},       {F::square, {40, 40}, "1:1"},
        {F::post, {40, 40.0f / 1536}, "4:5"},  // a height of 0 counts as 1
        {F::wide, {40, 22.5f}, "16:9"},
    };
    for (const auto& c : cases) {
        const ImVec2 box = ExportShapeTiles::pictureBox(c.shape, sizes);
        EXPECT_NEAR(box.x, c.box.x, 1e-3) << c.third;
        EXPECT_NEAR(box.y, c.box.y, 1e-3) << c.third;
        EXPECT_EQ(ExportShapeTiles::thirdLine(c.shape, sizes), c.third);
    }
    EXPECT_EQ(ExportShapeTiles::thirdLine(F::stage, {{F::stage, {3840, 2160}}}), "3840\u00d72160");
}

class ExportShapeTilesView : public testkit::SheetFixture {
protected:
    void frame() {
        h.frame([&] {
            ImGui::SetCursorScreenPos({10, 10});
            ExportShapeTiles{*model, {}}.show("shapes");
        });
    }
    // A click on the tile of `shape` (the row's tiles are 78 points wide, 8 apart).
    void click(F shape) {
        const ImVec2 at{10 + 39 + 86 * static_cast<float>(shape), 60};
        h.pointer(at, true);
        frame();
        h.pointer(at, false);
        frame();
        h.pointer({900, 600});
        frame();
    }
};

TEST_F(ExportShapeTilesView, ClicksKeepOneShapeAndAppendInOrder) {
    model->setVideoFormat(F::reel);
    frame();
    click(F::reel);  // the only shape: nothing changes
    EXPECT_TRUE(model->exportShapes.get().empty());
    EXPECT_EQ(ExportShapeTiles::chosen(*model), std::vector<F>{F::reel});
    click(F::square);
    EXPECT_EQ(model->exportShapes.get(), (std::vector<F>{F::reel, F::square}));
    EXPECT_EQ(model->exportFocus.get(), F::square);
    click(F::stage);
    EXPECT_EQ(model->exportShapes.get(), (std::vector<F>{F::reel, F::square, F::stage}));
}

TEST_F(ExportShapeTilesView, HoverStaysWithTheTileThePointerWentTo) {
    // Leave then enter, and enter then leave: the second shape holds the hover either way.
    ExportShapeTiles::pointerEntered(*model, F::reel);
    ExportShapeTiles::pointerLeft(*model, F::reel);
    ExportShapeTiles::pointerEntered(*model, F::post);
    EXPECT_EQ(model->exportHover.get(), F::post);
    ExportShapeTiles::pointerEntered(*model, F::square);
    ExportShapeTiles::pointerLeft(*model, F::post);
    EXPECT_EQ(model->exportHover.get(), F::square);
    ExportShapeTiles::pointerLeft(*model, F::square);
    EXPECT_EQ(model->exportHover.get(), std::nullopt);
    // The pointer itself over the tiles.
    frame();
    h.pointer({10 + 39 + 86 * 2, 60});
    frame();
    EXPECT_EQ(model->exportHover.get(), F::post);
    h.pointer({900, 600});
    frame();
    EXPECT_EQ(model->exportHover.get(), std::nullopt);
}

}  // namespace
}  // namespace tessaron
