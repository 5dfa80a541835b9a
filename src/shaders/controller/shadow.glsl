// The soft shadow: sixteen comparisons of the shadow map over a fixed Poisson disc, four over a square
// in a quick frame (drawn small while the model turns, on screen for a moment).
uniform sampler2DShadow shadowMap;

const vec2 kDisc[16] = vec2[16](vec2(-0.94, -0.40), vec2(0.95, -0.77), vec2(-0.09, -0.93), vec2(0.34, 0.29),
                                vec2(-0.92, 0.46), vec2(-0.82, -0.88), vec2(0.54, -0.19), vec2(0.18, 0.94),
                                vec2(-0.40, 0.18), vec2(0.91, 0.42), vec2(-0.27, 0.65), vec2(0.44, -0.66),
                                vec2(-0.56, -0.29), vec2(0.70, 0.84), vec2(0.06, -0.33), vec2(-0.69, 0.92));
const vec2 kQuickDisc[4] = vec2[4](vec2(0.62, 0.21), vec2(-0.21, 0.62), vec2(-0.62, -0.21), vec2(0.21, -0.62));

// How much of the light reaches a world point: 1 lit, 0 in shadow; a point outside the map is lit.
float sunlit(vec3 point) {
    vec4 p = u.light * vec4(point, 1.0);
    vec3 c = p.xyz / p.w;
    // The shadow pass drew the map bottom row first, as GL draws, so its rows run up with c.y.
    vec2 st = vec2(0.5 * c.x + 0.5, 0.5 * c.y + 0.5);
    if (st.x < 0.0 || st.x > 1.0 || st.y < 0.0 || st.y > 1.0) return 1.0;
    float spread = abs(u.eye.w) > 1.5 ? 0.0065 : 0.0028;
    // The count comes from the uniforms, not a branch: a software rasteriser leaves a loop once no pixel
    // of the batch goes on, where it would run both sides of a branch.
    bool quick = u.eye.w < 0.0;
    int taps = quick ? 4 : 16;
    float lit = 0.0;
    for (int k = 0; k < taps; ++k) {
        vec2 at = quick ? kQuickDisc[k & 3] : kDisc[k];
        lit += texture(shadowMap, vec3(st + spread * at, c.z - 0.0012));
    }
    return lit / float(taps);
}
