// Widens the grown matte along one direction: each pixel takes the strongest matte value within the
// radius, fading a little toward the radius's end so the widened edge stays soft. Run once along x and
// once along y to widen it both ways.
//
// size: the matte's width and height in pixels; params: x the radius in pixels, (y, z) the direction,
// (1, 0) along x or (0, 1) along y.

const int kTaps = 24;  // each side of the pixel

void main() {
    float radius = max(u.params.x, 0.0);
    vec2 step = u.params.yz / max(u.size, vec2(1.0)) * (radius / float(kTaps));
    vec4 widest = texture(texture0, vUv);
    for (int i = 1; i <= kTaps; ++i) {
        float t = float(i) / float(kTaps);
        float keep = 1.0 - 0.5 * t * t;
        widest = max(widest, texture(texture0, vUv + step * float(i)) * keep);
        widest = max(widest, texture(texture0, vUv - step * float(i)) * keep);
    }
    fragColor = widest;
}
