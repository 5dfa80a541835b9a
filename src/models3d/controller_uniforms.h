// The per-mesh uniform block of the controller's main pass: where the application's state turns into
// the model's look (which colour a part lights in and how brightly, its dot picture and ink, where a
// dial's pointer stands, which cut-outs the case's face has, which scanned surface a mesh wears).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "models3d/controller_renderer.h"
#include "models3d/controller_shader_records.h"

namespace tessaron {

// The relative luminance of an sRGB display colour (components 0…1).
double relativeLuminance(const RGB& colour);
// True when `b` weighted by `wb` contrasts more strongly with `against` than `a` weighted by `wa`.
bool betterContrast(const RGB& a, double wa, const RGB& b, double wb, const RGB& against);

// Packs a dot picture into `u`: rows as words in g0, g1, g2 (the first twelve rows; column j of a row
// `cols` wide sets bit cols − 1 − j, so past 32 the leftmost columns drop), params.y the columns and
// params.z the rows.
void packDots(const ControllerJob::DotRows& rows, models3d::U& u);

// Everything a mesh's block depends on beyond the mesh and the renderer: the frame's camera, part
// lights, softboxes and power run.
struct MeshFrame {
    ControllerRenderer::CameraFrame camera;
    const std::map<int, double>* values = nullptr;
    const std::map<int, double>* glow = nullptr;
    const std::set<int>* flashing = nullptr;
    const std::map<int, PadLook>* looks = nullptr;
    std::vector<models3d::Vec4> boxes;  // six entries, else no softboxes
    std::optional<ControllerRenderer::ScreenPower> screenPower;
    models3d::Vec4 eye{};
    models3d::Mat4 light;
    float facing = 1;  // 1 face on, 0 edge on, below 0 turned away
    float swell = 0;
};

// The block for drawing `mesh` of `renderer`'s model built from `profile`. Its matrices keep clip depth
// 0…1 (the shader's vertex stages stretch it to GL's). Pure.
models3d::U fillUniforms(const ControllerRenderer& renderer, const ControllerRenderer::Mesh& mesh,
                         const ControllerProfile& profile, const MeshFrame& frame);

}  // namespace tessaron
