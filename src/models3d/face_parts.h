// The builders of a controller model's face parts: each turns one ControllerPart into the renderer's
// meshes (through addMesh, in a fixed order), from the part's place on the face, the profile's form and
// finish, and the values every builder shares. The model build walks the parts and calls the builder of
// each kind. Thread of the renderer's context; a renderer without a device records the meshes only.
#pragma once

#include "controllers/controller_profile.h"
#include "models3d/controller_renderer.h"
#include "models3d/mesh_primitives.h"

namespace tessaron {

// The values fixed once per build.
struct FaceParts {
    const ControllerProfile& profile;
    float caseHalfW = 0;
    ControllerRenderer::Float3 bodyColour{};
    bool darkBody = false;  // luma of the body ≤ 0.45
    bool own = false;       // the finish has an ink: the own controller's sunken, cut-out style

    explicit FaceParts(const ControllerProfile& forProfile);
};

// Where one part stands: its index in the profile, its centre and half size in model space.
struct PartPlace {
    int index = 0;
    float cx = 0, cy = 0, hw = 0, hh = 0;
    ControllerRenderer::Vec4 rect() const { return {cx, cy, hw, hh}; }
    models3d::Rect primitiveRect() const { return {cx, cy, hw, hh}; }
};

// The place of part `index` of `profile` in model space: x from the case's middle, y from its middle away
// from the player.
PartPlace placePart(const ControllerProfile& profile, int index);

double faceLuma(const RGB& colour);
ControllerRenderer::Float3 floats(const RGB& colour);

// A flat rectangle of half size (a, b) at (x, y), height z, facing up: texture (0, 0) at its far left.
models3d::Vertices flatQuad(float x, float y, float a, float b, float z);
// The soft gap and shadow under a part of half size (x, y) at (cx, cy) standing h high.
void addUnderShadow(ControllerRenderer& renderer, const PartPlace& place, float corner, float x, float y,
                    float h);

// Pads, round pads and buttons, milled keys among them.
void buildPad(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
              const PartPlace& place);
// A piano key, black or white.
void buildKey(ControllerRenderer& renderer, const ControllerPart& part, const PartPlace& place);

// Knobs (a crown, the own controller's dial, a stem knob or a plain knob), faders and joysticks.
void buildKnob(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
               const PartPlace& place);
void buildFader(ControllerRenderer& renderer, const FaceParts& values, const PartPlace& place);
void buildJoystick(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                   const PartPlace& place);

// The angle of LED hole i of n round the own controller's dial, in degrees from straight ahead (+y)
// towards +x: evenly from −135 to +135.
float dialHoleAngle(int i, int n);

// Screens (setting the renderer's screenMesh), speaker grilles and panels (engraved, or a glass window
// over a screen; other panels are only printed).
void buildScreen(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                 const PartPlace& place);
void buildGrille(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                 const PartPlace& place);
void buildPanel(ControllerRenderer& renderer, const FaceParts& values, const ControllerPart& part,
                const PartPlace& place);

}  // namespace tessaron
