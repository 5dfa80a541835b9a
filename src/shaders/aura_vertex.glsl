#version 330 core
// The vertex stage of the aura source: fx_vertex's full-screen triangle, and the six clouds' centres,
// colours and sizes. Those are the same for every pixel of a frame, so they are worked out here, three times
// a frame, rather than once per pixel; src_aura reads them as flat inputs.
layout(std140) uniform Buffer0 {
    vec2 size; float time; float phase; vec4 params; vec4 levels;
    vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;
} u;
out vec2 vUv;
flat out vec2 vCentre[6];  // in stage heights, x from the left edge, y from the bottom
flat out vec3 vColour[6];
flat out float vReach[6];  // 1 ÷ the cloud's radius squared (stage heights)

vec3 hueColour(float h, float saturation, float value) {
    vec3 k = clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    return value * mix(vec3(1.0), k, saturation);
}

void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);

    float aspect = u.size.y > 0.0 ? u.size.x / u.size.y : 1.0;
    float t = u.time;
    float low = u.levels.x, mid = u.levels.y;
    // The scale (0…1: how large the colour clouds are) sets the first cloud's radius; each next is larger.
    float radius = mix(0.12, 0.7, clamp(u.params.y, 0.0, 1.0));
    for (int i = 0; i < 6; ++i) {
        float r = radius * (0.8 + 0.1 * float(i));
        vReach[i] = 1.0 / (r * r);
        float seed = float(i);
        // Each cloud wanders on its own slow orbit.
        float orbit = seed + 1.0;
        vCentre[i] = vec2((0.5 + 0.38 * sin(t * (0.11 + 0.03 * orbit) + orbit * 2.1)) * aspect,
                          0.5 + 0.34 * cos(t * (0.09 + 0.02 * orbit) + orbit * 3.7));
        // Neighbouring hues: each cloud leans a little off the main hue, further with the mids.
        float h = u.params.x + (fract(seed * 0.618) - 0.5) * (0.12 + 0.1 * mid);
        vColour[i] = hueColour(h, 0.55 + 0.1 * sin(seed), 0.55 + 0.35 * low);
    }
}
