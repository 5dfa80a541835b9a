// Layer names: the base named by its source (the loaded picture's file once it is open), media layers
// numbered on from 2 with what they show, and the mix.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_model_fixture.h"
#include "platform/gl/offscreen_context.h"
#include "stage/media_source.h"

namespace tessaron {
namespace {

SourceSettings source(SourceKind kind, std::optional<std::string> path = std::nullopt) {
    SourceSettings s;
    s.kind = kind;
    s.mediaPath = std::move(path);
    return s;
}

TEST_F(AppModelTest, LayersAreNamedByPlaceAndWhatTheyShow) {
    start();
    const MediaLayer ground(source(SourceKind::ground)), dawn(source(SourceKind::picture, "/clips/Dawn.mov"));
    model->stack.modify([&](Stack& s) {
        s.source = source(SourceKind::aura);
        s.upper = {ground, dawn};
    });
    struct Case {
        LayerRef layer;
        SourceKind base;
        std::string name;
    };
    const Case cases[] = {
        {LayerRef::base(), SourceKind::aura, "Layer 1 \u00B7 Aura"},
        {LayerRef::base(), SourceKind::space, "Layer 1 \u00B7 3D"},
        {LayerRef::base(), SourceKind::ground, "Layer 1 \u00B7 Ground"},
        {LayerRef::upper(dawn.id), SourceKind::aura, "Layer 3 \u00B7 Dawn"},
        {LayerRef::upper(ground.id), SourceKind::aura, "Layer 2 \u00B7 Ground"},
        {LayerRef::upper(Uuid::random()), SourceKind::aura, "Layer"},
        {LayerRef::all(), SourceKind::aura, "Mix"},
    };
    for (const Case& c : cases) {
        model->stack.modify([&](Stack& s) { s.source.kind = c.base; });
        EXPECT_EQ(model->layerName(c.layer), c.name);
    }
}

// The base picture is named by its file only once that file is open, with a real GL context so that
// the application's own opener makes the source.
TEST_F(AppModelTest, ABasePictureIsNamedByItsLoadedFile) {
    gl::ContextError error;
    std::unique_ptr<gl::OffscreenContext> context = gl::OffscreenContext::create(&error);
    ASSERT_TRUE(context) << error.message();
    const std::string sunset = (xdg.home() / "sunset.jpg").string();
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i color=c=orange:s=16x16 -frames:v 1 '" + sunset + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    start();
    model->stack.modify([&](Stack& s) { s.source = source(SourceKind::picture, sunset); });
    EXPECT_EQ(model->layerName(LayerRef::base()), "Layer 1 \u00B7 Picture");
    model->syncMediaSource(model->stack.get().source);
    ASSERT_TRUE(model->media.get());
    EXPECT_EQ(model->baseSourceTitle(), "sunset");
    EXPECT_EQ(model->layerName(LayerRef::base()), "Layer 1 \u00B7 sunset");
    model.reset();
    context.reset();
}

}  // namespace
}  // namespace tessaron
