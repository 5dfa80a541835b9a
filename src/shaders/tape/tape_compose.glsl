#version 330 core
// The tape's picture from two pre-rendered frames of its case (A, B; each a black, a white and a uv pass
// with straight alpha, rows from the top) and its own art (the J-card and the label, premultiplied):
// each frame lays the card its uv pass names over what lies under the card, by how much of the card
// reaches the picture, and `blend` mixes B into A. Premultiplied out, the picture's top at the top.
uniform sampler2D blackA;
uniform sampler2D whiteA;
uniform sampler2D uvA;
uniform sampler2D blackB;
uniform sampler2D whiteB;
uniform sampler2D uvB;
uniform sampler2D jcard;
uniform sampler2D label;
uniform float blend;
in vec2 vUv;
out vec4 fragColor;

vec4 premultiplied(vec4 c) { return vec4(c.rgb * c.a, c.a); }

vec4 frameAt(sampler2D black, sampler2D white, sampler2D uv, vec2 at) {
    vec4 under = premultiplied(texture(black, at));
    ivec2 size = textureSize(uv, 0);
    // Which card and where on it from the nearest pixel (neighbours on two cards do not mix), how much
    // of it shows filtered.
    vec4 place = texelFetch(uv, clamp(ivec2(at * vec2(size)), ivec2(0), size - 1), 0);
    float share = texture(uv, at).a;
    if (place.b < 0.25 || share <= 0.0) return under;
    vec4 art = place.b < 0.75 ? texture(jcard, place.rg) : texture(label, place.rg);
    vec4 rest = premultiplied(texture(white, at)) - vec4(share);
    return share * art + (1.0 - art.a) * under + art.a * rest;
}

void main() {
    vec2 at = vec2(vUv.x, 1.0 - vUv.y);
    vec4 a = frameAt(blackA, whiteA, uvA, at);
    vec4 b = blend > 0.0 ? frameAt(blackB, whiteB, uvB, at) : a;
    vec4 c = clamp(mix(a, b, blend), 0.0, 1.0);
    fragColor = vec4(min(c.rgb, vec3(c.a)), c.a);
}
