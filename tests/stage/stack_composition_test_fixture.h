// A small offscreen stage for the composition's tests: an EGL context, a pass encoder, the shader
// library's programs, three frame targets and a snapshot, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/pipeline_cache.h"

namespace tessaron::testing {

using Rgba = std::array<int, 4>;

class GlStage {
public:
    // Makes and makes current a context; `ok()` says whether it worked.
    explicit GlStage(int width = 8, int height = 8) {
        gl::ContextError error;
        context = gl::OffscreenContext::create(&error);
        if (!context) {
            failure = error.message();
            return;
        }
        encoder = std::make_unique<gl::PassEncoder>();
        cache = std::make_unique<PipelineCache>(true, PipelineCache::Library::standard());
        for (int i = 0; i < 3; ++i) targets.push_back(gl::RenderTarget::make(width, height));
        snapshot = gl::RenderTarget::make(width, height);
    }
    ~GlStage() {
        // GL objects go before their context.
        targets.clear();
        snapshot.reset();
        cache.reset();
        encoder.reset();
    }

    bool ok() const { return context != nullptr; }
    const gl::Program* pipeline(std::string_view name) { return cache->pipeline(name); }
    auto lookup() {
        return [this](std::string_view name) { return cache->pipeline(name); };
    }

    std::unique_ptr<gl::OffscreenContext> context;
    std::string failure;
    std::unique_ptr<gl::PassEncoder> encoder;
    std::unique_ptr<PipelineCache> cache;
    std::vector<std::unique_ptr<gl::RenderTarget>> targets;
    std::unique_ptr<gl::RenderTarget> snapshot;
};

// The pixel (x, y), y from the top, of what a framebuffer holds.
inline Rgba pixelAt(const gl::Framebuffer& framebuffer, int x, int y) {
    const gl::Image image = framebuffer.read();
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline Rgba centreOf(const gl::Framebuffer& framebuffer) {
    return pixelAt(framebuffer, framebuffer.width() / 2, framebuffer.height() / 2);
}

inline int byte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// A texture of one flat premultiplied colour.
inline gl::Texture flatTexture(int width, int height, const std::array<double, 4>& rgba) {
    gl::Texture texture(width, height, gl::TextureFormat::rgba8);
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        for (double c : rgba) pixels.push_back(static_cast<std::uint8_t>(byte(c)));
    texture.upload(pixels.data());
    return texture;
}

// Whether two colours agree within `tolerance` steps of 255 in every channel.
inline ::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tolerance = 2) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << ") want ("
                   << want[0] << ", " << want[1] << ", " << want[2] << ", " << want[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tessaron::testing
