// Helpers of the writer tests: a GL context to draw writer frames in, a frame drawn so that its
// orientation and its number can be read back, a tone as sound blocks, and ffprobe and ffmpeg to read
// the outputs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "export/export_sink.h"
#include "platform/core/json.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "testkit/temp_xdg.h"

namespace tessaron {

// The standard output of a shell command (its errors dropped).
inline std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// ffprobe's view of a file: its format and streams, with frames counted.
inline Json probe(const std::filesystem::path& file) {
    return parseJson(run("ffprobe -v error -of json -show_format -show_streams -count_frames '" +
                         file.string() + "'"))
        .value_or(Json());
}

// The first stream of a type ("video", "audio") in a probe; null when there is none.
inline const Json* stream(const Json& probed, const char* type) {
    for (const Json& s : probed["streams"])
        if (s["codec_type"] == type) return &s;
    return nullptr;
}

// A 440 Hz tone of `frames` samples from sample `start`.
inline SoundBlock tone(std::int64_t start, int frames) {
    SoundBlock b;
    b.start = start;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * (start + i) / 48000.0));
        b.samples.push_back(v);
        b.samples.push_back(v);
    }
    return b;
}

class ExportWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(m_context) << error.message();
    }
    void TearDown() override {
        MainQueue::shared().drain();
        m_context.reset();
    }

    // Draws frame `index`: the top half red, the bottom half blue, and the left quarter the grey
    // 20 + 3 × index (of 255); then reads it back.
    static void draw(const SinkFrame& frame, int index) {
        ASSERT_TRUE(frame);
        frame->target().framebuffer().bind();
        glEnable(GL_SCISSOR_TEST);
        const int w = frame->width(), h = frame->height();
        auto fill = [](int x, int y, int fw, int fh, float r, float g, float b) {
            glScissor(x, y, fw, fh);
            glClearColor(r, g, b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        };
        fill(0, h / 2, w, h - h / 2, 1, 0, 0);  // GL's y runs upwards: this is the top half
        fill(0, 0, w, h / 2, 0, 0, 1);
        const float grey = static_cast<float>(20 + 3 * index) / 255.0f;
        fill(0, 0, w / 4, h, grey, grey, grey);
        glDisable(GL_SCISSOR_TEST);
        frame->beginReadback();
        ASSERT_TRUE(frame->endReadback());
    }

    // Finishes `sink` and waits for its completion, which must come on the main queue.
    static std::optional<std::filesystem::path> finishAndWait(ExportSink& sink) {
        bool called = false;
        std::optional<std::filesystem::path> result;
        sink.finish([&](std::optional<std::filesystem::path> url) {
            EXPECT_TRUE(MainQueue::isMainThread());
            called = true;
            result = std::move(url);
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!called && std::chrono::steady_clock::now() < until) {
            MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(called);
        return result;
    }

    testkit::TempXdg xdg;
    std::unique_ptr<gl::OffscreenContext> m_context;
};

}  // namespace tessaron
