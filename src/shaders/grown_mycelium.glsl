// The beads of the mycelium, colony, flock and frost, one per instance (see bead_vertex), drawn
// premultiplied over a target cleared to transparent as soft discs with a halo: the bead's own glow
// (hit flashes, glints) and the card's Glow (params w) widen and brighten the halo towards the live
// colour. Styles: 0 a bead in the ink colour; 1 a spore, smaller-cored and lit in the live colour;
// 2 a bead of a root, a denser, darker disc. Opacity fades a bead; a bead moved away from its rest
// position (scatter, shiver, lean) is stretched a little along its way.
//
// What the beads are made of (extra x) is drawn here, in this pass, for all four cases, from the
// picture under the card (texture 0); the "fx_layer" pass that follows only lays the result on by its
// alpha, the card's mix, blend and region:
//   0 ink      the theme's ink (colourB) glowing towards its live colour (colourC);
//   1 picture  coloured from the picture they grow on, brightened by the glow;
//   2 window   the picture shows through them, clear and a little brighter, with an inked rim;
//   3 glass    the picture bent through each disc like a lens, with a soft highlight.
// The same program drawn with the union blending gathers the beads into the grown matte.
//
// params: x beads, w Glow. colourA the stage colour.
// The shared prelude declares the uniform block, texture0, vUv and fragColor.
uniform samplerBuffer texture1;
in vec2 vStage;
flat in int vRecord;

void main() {
    vec4 bead = texelFetch(texture1, vRecord * 2);
    vec4 more = texelFetch(texture1, vRecord * 2 + 1);  // style, opacity, rest x, rest y
    float radius = max(bead.z, 1e-5);
    int style = int(more.x + 0.5);
    float pixel = 1.0 / max(u.size.y, 1.0);

    // Stretched along the way the bead was moved from rest.
    vec2 moved = bead.xy - more.zw;
    float stretch = clamp(length(moved) / (6.0 * radius), 0.0, 0.6);
    vec2 along = length(moved) > 1e-6 ? normalize(moved) : vec2(1.0, 0.0);
    vec2 d = vStage - bead.xy;
    vec2 local = vec2(dot(d, along) / (1.0 + stretch), dot(d, vec2(-along.y, along.x)));
    float dist = length(local);

    float core = clamp(0.5 - (dist - radius) / pixel, 0.0, 1.0);
    if (style == 0) core *= 0.75 + 0.25 * (1.0 - smoothstep(0.0, radius, dist));  // a soft, rounded bead
    float glow = clamp(bead.w + clamp(u.params.w, 0.0, 1.0) * 0.5, 0.0, 1.5);
    float halo = glow * exp(-max(dist - radius, 0.0) / (radius * (0.5 + glow))) * 0.6;
    if (style == 1) halo *= 1.5;
    float opacity = clamp(more.y, 0.0, 1.0);
    float alpha = clamp(core + halo * (1.0 - core), 0.0, 1.0) * opacity;
    if (alpha <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }

    vec3 ink = u.colourB.rgb;
    vec3 live = u.colourC.rgb;
    vec3 colour = ink;
    if (style == 1) colour = mix(live, vec3(1.0), 0.25);
    if (style == 2) colour = mix(ink, u.colourA.rgb, 0.3);
    float lit = clamp(bead.w + halo * (1.0 - core), 0.0, 1.0);  // how much the glow shows here
    colour = mix(colour, live, 0.7 * lit);
    colour += 0.25 * bead.w * core;

    int made = int(u.extra.x + 0.5);
    if (made == 1) {
        colour = texture(texture0, vUv).rgb * (0.85 + 0.6 * lit);
    } else if (made == 2) {
        float rim = smoothstep(radius - 1.5 * pixel, radius, dist);
        colour = mix(texture(texture0, vUv).rgb * 1.12 + 0.03, ink, rim * core);
    } else if (made == 3) {
        vec2 lens = -local / radius * 0.02 * core;
        colour = texture(texture0, clamp(vUv + lens, 0.0, 1.0)).rgb * 0.94 +
                 vec3(0.2) * (1.0 - smoothstep(0.0, 0.6, dist / radius)) * core;
    }
    fragColor = vec4(clamp(colour, 0.0, 1.0) * alpha, alpha);
}
