#version 330 core
// The trading card from its layers, back to front: the art (with the second view's picture in its
// rectangle for the pair shot), when `fades` is on the two blurred levels each over its mask of stops,
// then the overlay of veil and texts (straight alpha). Everything outside the card's rounded rectangle is clear. The art
// and blur levels are in GL order (first row at the bottom), the overlay's rows from the top; the card
// comes out with straight alpha in GL order.
uniform sampler2D art;
uniform sampler2D art2;
uniform sampler2D blurA;
uniform sampler2D blurB;
uniform sampler2D overlay;
uniform int hasArt;      // 0: no picture yet, the card shows its ground
uniform vec3 ground;
uniform int hasArt2;
uniform vec4 art2Rect;    // x, y from the card's top-left, width, height; all 0…1 of the card
uniform int fades;
uniform int stopCount;
uniform vec2 stopsA[21];  // location from the top, amount
uniform vec2 stopsB[21];
uniform vec2 size;        // the card in pixels
uniform float corner;     // the corners' radius in pixels
in vec2 vUv;
out vec4 fragColor;

float amountAt(vec2 stops[21], float y) {
    if (stopCount == 0) return 0.0;
    if (y <= stops[0].x) return stops[0].y;
    for (int i = 1; i < stopCount; ++i) {
        if (y <= stops[i].x) {
            float span = stops[i].x - stops[i - 1].x;
            if (span <= 0.0) return stops[i].y;
            return mix(stops[i - 1].y, stops[i].y, (y - stops[i - 1].x) / span);
        }
    }
    return stops[stopCount - 1].y;
}

void main() {
    float top = 1.0 - vUv.y;  // 0 at the card's top edge
    vec3 colour = hasArt != 0 ? texture(art, vUv).rgb : ground;
    if (hasArt2 != 0) {
        vec2 local = (vec2(vUv.x, top) - art2Rect.xy) / max(art2Rect.zw, vec2(1e-6));
        if (all(greaterThanEqual(local, vec2(0.0))) && all(lessThanEqual(local, vec2(1.0)))) {
            vec4 second = texture(art2, vec2(local.x, 1.0 - local.y));
            colour = mix(colour, second.rgb, second.a);
        }
    }
    if (fades != 0 && hasArt != 0) {
        colour = mix(colour, texture(blurA, vUv).rgb, clamp(amountAt(stopsA, top), 0.0, 1.0));
        colour = mix(colour, texture(blurB, vUv).rgb, clamp(amountAt(stopsB, top), 0.0, 1.0));
    }
    vec4 over = texture(overlay, vec2(vUv.x, top));
    colour = mix(colour, over.rgb, over.a);

    // The rounded rectangle's coverage, antialiased over one pixel.
    vec2 p = vec2(vUv.x, top) * size;
    vec2 halfSize = size * 0.5;
    vec2 q = abs(p - halfSize) - (halfSize - vec2(corner));
    float outside = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - corner;
    float coverage = clamp(0.5 - outside, 0.0, 1.0);
    fragColor = vec4(colour, coverage);
}
