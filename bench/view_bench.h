// What the benchmarks of views share: a fresh home for the run, an offscreen GL context current on this
// thread (on a display apart, as a window's is), ImGui with the app's fonts and its OpenGL back end, a kit
// context, and an application model on a settings store of its own; frames of views begun and ended as the
// window does; and all of it taken down in order, the home removed. Header-only, for benchmarks that link the
// views (tessaron_views).
#pragma once

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "bench_kit.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/theme.h"
#include "platform/core/main_queue.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen_context.h"
#include "platform/store/defaults.h"

namespace tessaron::bench {

class ViewBench {
public:
    // Everything made, the main queue adopted by this thread, HOME under /tmp named after `name`, ImGui's
    // display `display` points at `scale` pixels a point. Null, after saying why on stderr, when the home
    // or the GL context cannot be made.
    static std::unique_ptr<ViewBench> open(const std::string& name, ImVec2 display, float scale) {
        MainQueue::adoptMainThread();
        std::unique_ptr<ViewBench> bench(new ViewBench());
        bench->folder = freshHome(name);
        if (bench->folder.empty()) {
            std::fprintf(stderr, "no home for the run\n");
            return nullptr;
        }
        gl::ContextError error;
        // The window's stand-in on a display of its own, as the window's is: the driver rasterises the
        // work of the room's and the stills' contexts, made by create(), apart from its frames.
        bench->context = gl::OffscreenContext::createApart(&error);
        if (!bench->context) {
            std::fprintf(stderr, "%s\n", error.message().c_str());
            return nullptr;
        }
        ImGui::CreateContext();
        bench->m_imgui = true;
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = display;
        io.DisplayFramebufferScale = {scale, scale};
        loadFonts(*io.Fonts);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        bench->kit = std::make_unique<KitContext>();
        bench->store = std::make_unique<Defaults>(std::filesystem::path(bench->folder) / "settings.sqlite");
        bench->model = std::make_unique<AppModel>(*bench->store, AppServices{});
        return bench;
    }

    // Takes down what the benchmark made over the model first (views, renderers), then the model, the
    // queue's waiting tasks, the kit, ImGui and the home.
    ~ViewBench() {
        model.reset();
        MainQueue::shared().drain();
        kit.reset();
        if (m_imgui) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui::DestroyContext();
        }
        store.reset();
        context.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
    ViewBench(const ViewBench&) = delete;
    ViewBench& operator=(const ViewBench&) = delete;

    // One frame of views, as the window's loop makes it: the main queue drained, then ImGui's and the
    // kit's frames begun in dusk at 60 Hz. Input for the frame goes into ImGui's io before.
    void beginFrame() {
        MainQueue::shared().drain();
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        kit->beginFrame(Theme::dusk(), false);
    }
    // Ends the frame: the kit's, then ImGui's draw lists made.
    void endFrame() {
        kit->endFrame();
        ImGui::Render();
    }
    // Draws the ended frame into `target` (over its whole size) on black and waits for the GPU.
    static void renderInto(const gl::Framebuffer& target) {
        target.bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
    }

    std::string folder;
    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<KitContext> kit;
    std::unique_ptr<Defaults> store;
    std::unique_ptr<AppModel> model;

private:
    ViewBench() = default;
    bool m_imgui = false;
};

}  // namespace tessaron::bench
