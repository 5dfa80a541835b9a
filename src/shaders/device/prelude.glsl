#version 330 core
// The device shader's shared records: the uniform block U, one per draw (384 bytes, std140, the layout of
// devices/render/device_shader.h), the textures and the clip-depth convention. Every stage of the device
// programs starts with this file. Lengths are points of the device's local space.
layout(std140) uniform U {
    mat4 mvp;        // projection x view x model of the part
    mat4 model;      // the part's model matrix, local to world
    vec4 eye;        // camera position in world; w 1
    vec4 base;       // the part's display colour; rgb used
    vec4 accent;     // a second value, per material
    vec4 params;     // x material, y 1 when the middle key place is empty, z 1 - y, w the finish sweep
    vec4 screen0;    // screen openings: centre xy, half extents zw; (0, 9999, 0, 0) when absent
    vec4 screen1;
    vec4 extra;      // x grain strength, w the case's metalness
    vec4 dims;       // xy the case's half extents, z the back mark's centre height, w its dot pitch
    vec4 keys0;      // x of key places 1, 2, 4, 5
    vec4 keys1;      // x the middle place's x, y the key row, z 1 with keys, w the collars' steel grey
    vec4 grille;     // speaker grille: centre xy, half extents zw
    vec4 grilleOpt;  // x 1 on the back, y 1 when there is a grille
    vec4 wheel;      // x the side the crown stands on, y its axis, z its radius
    vec4 wheelOpt;   // x 1 scoop cut, y scoop radius, z finger slots, w 1 when the roller rests
    vec4 crownA;     // how far out, edge round, cap radius, where the slots begin
    vec4 crownB;     // scoop depth, slot width, case half thickness, w 1 on a painted finish
} u;

uniform sampler2D tex;    // the part's own picture (unit 0)
uniform sampler2D envT;   // the studio, whole mip chain (unit 1; the bake's unit 0)
uniform sampler2D bnT;    // bead-blast normal and roughness (2, 3)
uniform sampler2D brT;
uniform sampler2D gcT;    // galvanized colour, normal, roughness (4, 5, 6)
uniform sampler2D gnT;
uniform sampler2D grT;
uniform sampler2D pnT;    // moulded plastic normal and roughness (9, 10)
uniform sampler2D prT;
uniform sampler2D prefT;  // the prefiltered studio, 6 levels (11)

const float kPi = 3.14159265;
const float kTau = 6.2831853;

// The matrices' clip depth runs 0 to 1; GL clips z to -w...w, so the vertex stage stretches it.
vec4 glClip(vec4 p) { return vec4(p.xy, 2.0 * p.z - p.w, p.w); }
