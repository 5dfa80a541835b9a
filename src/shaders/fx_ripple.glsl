// Ripple: rings spread from the card's point on every hit.
// The renderer hands the six newest stones in colourA, colourB and colourC as (age, strength) pairs,
// oldest first; a pair without a stone is (−1, 0).
// params: x Size (the rings' wavelength and width), y Speed (how fast the rings run out), z Depth
// (how strongly they bend the picture and catch the light), w Life (how long a ring lasts, 0.6…4 s).

const float TAU = 6.28318530718;

void main() {
    float wave = mix(0.025, 0.16, clamp(u.params.x, 0.0, 1.0));
    float speed = mix(0.12, 1.1, clamp(u.params.y, 0.0, 1.0));
    float depth = clamp(u.params.z, 0.0, 1.0);
    float life = clamp(u.params.w, 0.0, 1.0) * 3.4 + 0.6;
    float aspect = u.size.x / max(u.size.y, 1.0);

    vec2 centre = vec2(u.point.x, 1.0 - u.point.y);
    vec2 d = (vUv - centre) * vec2(aspect, 1.0);
    float r = length(d);
    vec2 dir = r > 1e-5 ? d / r : vec2(0.0);

    vec2 stones[6] = vec2[6](u.colourA.xy, u.colourA.zw, u.colourB.xy, u.colourB.zw, u.colourC.xy, u.colourC.zw);
    float push = 0.0;
    float slope = 0.0;
    for (int i = 0; i < 6; ++i) {
        float age = stones[i].x;
        float strength = stones[i].y;
        if (age < 0.0 || strength <= 0.0) continue;
        float front = age * speed;
        float x = (r - front) / wave;
        // A short train of waves behind the front, fading with age and as it widens.
        float envelope = exp(-x * x * 0.35) * step(x, 1.5);
        float fade = exp(-age / life) / (1.0 + 2.0 * front);
        float amp = strength * fade * envelope;
        push += sin(x * TAU * 0.5) * amp;
        slope += cos(x * TAU * 0.5) * amp;
    }
    vec2 uv = vUv - dir * push * depth * wave * 0.45 / vec2(aspect, 1.0);
    vec4 picture = texture(texture0, clamp(uv, vec2(0.0), vec2(1.0)));
    // The crests catch the light and the troughs shade, so the rings read even on flat colour.
    float light = slope * depth * 0.35;
    vec3 colour = picture.rgb + vec3(max(light, 0.0)) * picture.a - picture.rgb * max(-light, 0.0) * 0.8;
    fragColor = vec4(clamp(colour, 0.0, picture.a), picture.a);
}
