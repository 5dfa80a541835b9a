#version 330 core
// The vertex stage of the bead-drawn grown effects ("grown_mycelium": mycelium, colony, flock, frost):
// one instance per bead, drawn as a quad of six vertices (two triangles) round the bead's disc and its
// glow.
//
// Beads are 8 floats, two RGBA32F texels of the buffer texture at unit 1, back to back: (x, y, radius,
// glow) and (style, opacity, rest x, rest y), in stage units: origin at the stage's centre, one unit the
// stage height, x to the right and y upwards.
//
// Out: vStage, the point in stage units; vUv, the point on the picture (0…1, origin bottom-left);
// vRecord, the instance, flat, for the fragment stage to read its bead.
layout(std140) uniform Buffer0 {
    vec2 size; float time; float phase; vec4 params; vec4 levels;
    vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;
} u;
uniform samplerBuffer texture1;
out vec2 vStage;
out vec2 vUv;
flat out int vRecord;

const vec2 kCorners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                 vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));

void main() {
    vec4 bead = texelFetch(texture1, gl_InstanceID * 2);
    float pixel = 1.0 / max(u.size.y, 1.0);
    // The disc, its halo (up to three radii when it glows) and a pixel for the soft edge.
    float glow = clamp(bead.w + clamp(u.params.w, 0.0, 1.0) * 0.5, 0.0, 1.5);
    float reach = max(bead.z, 0.0) * (1.0 + 2.0 * glow) + 2.0 * pixel;
    vec2 p = bead.xy + kCorners[gl_VertexID] * reach;
    float aspect = u.size.y > 0.0 ? u.size.x / u.size.y : 1.0;
    vec2 clip = vec2(p.x * 2.0 / aspect, p.y * 2.0);
    vStage = p;
    vUv = clip * 0.5 + 0.5;
    vRecord = gl_InstanceID;
    gl_Position = vec4(clip, 0.0, 1.0);
}
