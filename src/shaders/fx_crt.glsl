// CRT: a tube telly, with its bulging glass, scanlines and colour split.
// params: x Bulge (the curve of the glass), y Split (red and blue pulled apart toward the edges),
// z Scanlines (dark lines between the rows and the phosphor mask), w Frame (the rounded dark bezel
// and the tube's darker corners). time drives the faint roll of the picture's hum.

void main() {
    float bulge = clamp(u.params.x, 0.0, 1.0);
    float split = clamp(u.params.y, 0.0, 1.0);
    float lines = clamp(u.params.z, 0.0, 1.0);
    float frame = clamp(u.params.w, 0.0, 1.0);
    float aspect = u.size.x / max(u.size.y, 1.0);

    // Barrel distortion: the middle of the glass comes forward.
    vec2 c = vUv * 2.0 - 1.0;
    vec2 ca = c * vec2(aspect, 1.0) / max(aspect, 1.0);
    float r2 = dot(ca, ca);
    float k = 0.28 * bulge;
    vec2 bent = c * (1.0 + k * r2 + 0.5 * k * r2 * r2) / (1.0 + 1.25 * k);
    // With a frame, the glass sits inside a bezel.
    bent *= 1.0 + 0.1 * frame;
    vec2 uv = bent * 0.5 + 0.5;

    // Colour split: the guns miss a little, more toward the edges.
    vec2 pull = (uv - 0.5) * split * 0.025 + vec2(split * 1.5 / u.size.x, 0.0);
    float r = texture(texture0, uv + pull).r;
    vec4 gSample = texture(texture0, uv);
    float b = texture(texture0, uv - pull).b;
    vec3 colour = vec3(r, gSample.g, b);

    // Scanlines in the picture's own rows (one every 3 px of the stage), brighter rows bleed wider.
    float rowPitch = max(3.0, u.size.y / 360.0);
    float row = uv.y * u.size.y / rowPitch;
    float lum = dot(colour, vec3(0.2126, 0.7152, 0.0722));
    float beam = 0.5 + 0.5 * cos(6.2831853 * row);
    float width = mix(0.35, 0.9, lum);
    float scan = mix(1.0, pow(beam, 1.0 / max(width, 0.05) - 0.6), lines);
    // The phosphor mask: columns of red, green and blue.
    float column = mod(floor(vUv.x * u.size.x), 3.0);
    vec3 mask = column < 0.5 ? vec3(1.0, 0.72, 0.72) : (column < 1.5 ? vec3(0.72, 1.0, 0.72) : vec3(0.72, 0.72, 1.0));
    colour *= mix(vec3(1.0), mask, 0.55 * lines) * scan;
    colour *= 1.0 + 0.45 * lines;  // the tube is driven harder to make up for the dark lines
    // A faint hum bar rolling up the screen.
    colour *= 1.0 - 0.04 * lines * (0.5 + 0.5 * sin(uv.y * 6.0 - u.time * 1.7));

    // The bezel: the glass is a rounded rectangle, darker toward its corners; beyond it, dark plastic.
    float cornerRadius = 0.015 + 0.2 * frame;
    vec2 outer = max(abs(bent) - (1.0 - cornerRadius), 0.0);
    float d = length(outer) - cornerRadius;
    float pixelSize = 2.0 / max(u.size.y, 1.0);
    float show = clamp(0.5 - d / pixelSize, 0.0, 1.0);
    colour *= 1.0 - frame * 0.6 * pow(clamp(r2 * 0.5, 0.0, 1.0), 1.5);
    vec3 bezel = mix(vec3(0.0), vec3(0.035, 0.035, 0.04), frame) * (1.0 - 0.5 * clamp(d * 6.0, 0.0, 1.0));
    colour = mix(bezel, colour, show);
    fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
