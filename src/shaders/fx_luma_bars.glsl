// Luma Bars: the picture as a grid of lights, each lit as brightly as the picture under it.
// params: x Grid X (8…160 columns), y Grid Y (8…160 rows), z Spacing (the dark gap between lights),
// w Shape (Square, Circle, Bar; a Bar rises from the foot of its cell as high as the cell is bright).

int optionIndex(int n, float t) {
    return int(clamp(floor(float(n - 1) * t + 0.5), 0.0, float(n - 1)));
}

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

void main() {
    vec2 grid = floor(vec2(8.0) + 152.0 * clamp(u.params.xy, 0.0, 1.0));
    float spacing = clamp(u.params.z, 0.0, 1.0) * 0.85;
    int shape = optionIndex(3, u.params.w);

    vec2 cellPos = vUv * grid;
    vec2 cell = floor(cellPos);
    vec2 local = cellPos - cell - 0.5;  // -0.5…0.5 across the cell
    vec2 cellPixels = u.size / grid;

    // What lies under the light: the average of four taps inside the cell.
    vec2 centre = (cell + 0.5) / grid;
    vec2 q = 0.25 / grid;
    vec4 under = 0.25 * (texture(texture0, centre + vec2(-q.x, -q.y)) + texture(texture0, centre + vec2(q.x, -q.y)) +
                         texture(texture0, centre + vec2(-q.x, q.y)) + texture(texture0, centre + vec2(q.x, q.y)));
    float bright = luma(under.rgb);

    // Signed distance to the light's edge, in pixels (negative inside).
    float halfCell = 0.5 * (1.0 - spacing);
    vec2 p = local * cellPixels;
    vec2 halfPixels = halfCell * cellPixels;
    float dist;
    if (shape == 0) {
        vec2 d = abs(p) - halfPixels;
        dist = max(d.x, d.y);
    } else if (shape == 1) {
        float r = min(halfPixels.x, halfPixels.y);
        dist = length(p) - r;
    } else {
        // A bar standing on the cell's foot, as tall as the cell is bright.
        float top = -halfPixels.y + 2.0 * halfPixels.y * clamp(bright * 1.15, 0.04, 1.0);
        float dx = abs(p.x) - halfPixels.x;
        float dy = max(-halfPixels.y - p.y, p.y - top);
        dist = max(dx, dy);
    }
    float cover = clamp(0.5 - dist, 0.0, 1.0);

    // A light glows in its own colour; a faint halo spills into the gap.
    vec3 lamp = under.rgb * (0.45 + 0.9 * bright);
    float halo = exp(-max(dist, 0.0) / max(min(cellPixels.x, cellPixels.y) * 0.18, 0.5)) * 0.22 * bright;
    vec3 dark = under.rgb * 0.04;
    vec3 colour = dark + lamp * max(cover, halo);
    fragColor = vec4(clamp(colour, 0.0, 1.0) * under.a, under.a);
}
