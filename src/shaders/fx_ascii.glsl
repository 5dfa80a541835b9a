// ASCII: drawn in letters, light to heavy.
// params: x Size (6…32 px, a letter's height; letters are 0.6 of that wide), y Colour (how much of the
// picture's own colour the letters take over the ink), z Contrast (how far the picture's tones are
// spread over the ten letters), w Backdrop (how much of the picture shows, dimmed, behind the letters).
// colourA the paper, colourB the ink. texture1 is the glyph atlas: ten cells side by side, " .:-=+*#%@"
// from empty to densest, white on black, upright (v upwards); the input picture stands in when there is
// no atlas.
uniform sampler2D texture1;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

void main() {
    float height = 6.0 + 26.0 * clamp(u.params.x, 0.0, 1.0);
    vec2 cellSize = vec2(height * 0.6, height);
    float colourAmount = clamp(u.params.y, 0.0, 1.0);
    float contrast = mix(0.4, 3.0, clamp(u.params.z, 0.0, 1.0));
    float backdrop = clamp(u.params.w, 0.0, 1.0);

    vec2 pixel = vUv * u.size;
    vec2 cell = floor(pixel / cellSize);
    vec2 local = (pixel - cell * cellSize) / cellSize;
    vec2 centreUv = (cell + 0.5) * cellSize / u.size;
    vec2 q = 0.25 * cellSize / u.size;
    vec3 under = 0.25 * (texture(texture0, centreUv + vec2(-q.x, -q.y)).rgb + texture(texture0, centreUv + vec2(q.x, -q.y)).rgb +
                         texture(texture0, centreUv + vec2(-q.x, q.y)).rgb + texture(texture0, centreUv + vec2(q.x, q.y)).rgb);

    // Heavy letters go where the picture stands out from the paper: the light parts on dark paper,
    // the dark parts on light paper.
    vec3 paper = u.colourA.rgb;
    vec3 ink = u.colourB.rgb;
    bool lightPaper = luma(paper) > luma(ink);
    float tone = luma(under);
    if (lightPaper) tone = 1.0 - tone;
    tone = clamp((tone - 0.5) * contrast + 0.5, 0.0, 1.0);
    float glyph = min(floor(tone * 10.0), 9.0);

    // Menlo-like letters sit in the middle 60 % of a square atlas cell.
    vec2 atlasUv = vec2((glyph + 0.2 + 0.6 * local.x) / 10.0, local.y);
    float shape = texture(texture1, atlasUv).r;

    vec3 pictureInk = clamp(under / max(max(under.r, max(under.g, under.b)), 0.05), 0.0, 1.0);
    pictureInk = lightPaper ? pictureInk * 0.55 : mix(pictureInk, vec3(1.0), 0.15);
    vec3 letter = mix(ink, pictureInk, colourAmount);
    vec3 behind = mix(paper, under * (lightPaper ? 1.0 : 0.6) + paper * 0.2, backdrop);
    fragColor = vec4(mix(behind, letter, shape), 1.0);
}
