// Gradient Map: the picture's brightness recoloured along a gradient of three colours, dark to light
// (colourA, colourB, colourC: the palette the renderer picks from the card's stored Palette choice).
// params: x Mix (how much of the recoloured picture shows over the original), y Contrast (how far the
// tones are spread before mapping), z Posterize (1…8: 1 is a smooth gradient, more cuts it into that
// many bands), w Palette (read by the renderer, not here).

void main() {
    vec4 picture = texture(texture0, vUv);
    float amount = clamp(u.params.x, 0.0, 1.0);
    float contrast = mix(0.35, 2.8, clamp(u.params.y, 0.0, 1.0));
    float bands = floor(1.0 + 7.0 * clamp(u.params.z, 0.0, 1.0));

    vec3 straight = picture.a > 0.0 ? picture.rgb / picture.a : vec3(0.0);
    float t = dot(straight, vec3(0.2126, 0.7152, 0.0722));
    t = clamp((t - 0.5) * contrast + 0.5, 0.0, 1.0);
    if (bands > 1.5) t = min(floor(t * bands), bands - 1.0) / (bands - 1.0);
    vec3 mapped = t < 0.5 ? mix(u.colourA.rgb, u.colourB.rgb, t * 2.0) : mix(u.colourB.rgb, u.colourC.rgb, t * 2.0 - 1.0);
    vec3 colour = mix(picture.rgb, mapped * picture.a, amount);
    fragColor = vec4(colour, picture.a);
}
