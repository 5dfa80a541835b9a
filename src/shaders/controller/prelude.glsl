#version 330 core
// The controller shader's shared records: the uniform block U, one per mesh per pass (720 bytes,
// std140; every member 16-byte aligned, the layout of models3d/controller_shader_records.h), and the
// clip-depth convention. Every stage of the controller programs starts with this file.
layout(std140) uniform U {
    mat4 mvp;         // mesh coordinates to clip space (the shadow pass: to the light's clip space)
    mat4 model;       // mesh coordinates to world
    vec4 eye;         // xyz camera position in world; w above 1.5 in size marks live mode, below 0 a quick frame
    vec4 base;        // rgb the mesh's display colour; w the material number
    vec4 emit;        // rgb the part's job colour; w how lit the part is
    vec4 rect;        // the part's shape: xy centre, zw half extents (a round part: z its radius)
    vec4 params;      // per material; y the columns of a dot picture, w usually a corner radius
    uvec4 g0;         // rows 0-3 of a dot picture, one row a word
    uvec4 g1;         // rows 4-7
    uvec4 g2;         // rows 8-11
    vec4 extra;       // x roughness, y metalness, z mesh texture shown, w the mesh's corner radius
    vec4 surface;     // scanned grain: x tile size in mm, y strength, zw roughness at scan 0 and 1
    vec4 sheen;       // x specular level with the scan, y grazing sheen, z key dome, w backlight
    mat4 light;       // world to the shadow light's clip space
    vec4 ink;         // rgb the own controller's ink; w above 0.5 marks the own controller
    vec4 hole;        // the song keys' well, or the back's half extents
    vec4 glyph;       // rgb the dot picture's light, w above 0.5 to use it
    vec4 room;        // x strength of the softboxes, y how picked a dial is, z depth of the keys' well
    vec4 boxes[6];    // three softboxes: (centre, brightness), (facing, fall)
    vec4 led;         // the colour an LED shows in the finish's own colour
    vec4 dials0;      // centres of dial openings 1 and 2
    vec4 dials1;      // centres of dial openings 3 and 4
    vec4 dialSpec;    // counterbore radius, ring radius, holes, hole radius
    vec4 cutScreen;   // screen pocket: xy centre, zw half extents
    vec4 padGrid;     // first pad aperture: xy centre, z column pitch, w half size
    vec4 padGrid2;    // x columns, y rows, z row pitch
    vec4 cutSpec;     // corner radii of pocket and apertures, y of the back edge, x of the right end
    vec4 port0;       // ports through the back edge: xy centre in (x, z), zw half extents
    vec4 port1;
    vec4 port2;
    vec4 power;       // the power switch cut in the right end
} u;

// Clip depth runs 0 to 1 in the model's matrices; GL clips z to -w…w, so the vertex stages stretch it.
// Window depth then equals the matrices' own 0…1 depth, which the shadow comparison relies on.
vec4 glClip(vec4 p) { return vec4(p.xy, 2.0 * p.z - p.w, p.w); }

// The Tessaron mark: a 7 x 7 grid of dots, cells row * 7 + column read from the front (row 0 at the top).
// These fifteen cells hold a large dot (three bars of 3, 5 and 7 stepping down to the left); row 0
// column 6 is left for the orange dot; every other cell holds a small one.
const int kBackLarge[15] = int[15](18, 19, 20, 30, 31, 32, 33, 34, 42, 43, 44, 45, 46, 47, 48);
const int kMarkLiveCell = 6;
