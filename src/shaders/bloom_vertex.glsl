#version 330 core
// The vertex stage of the poppies ("grown_bloom"): one instance per shape record, drawn as a quad of six
// vertices (two triangles) that covers the shape and how far its drawing reaches beyond its points.
//
// Records are 84 floats, 21 RGBA32F texels of the buffer texture at unit 1, back to back; the box is
// texel 20 (min x, min y, max x, max y) in stage units: origin at the stage's centre, one unit the stage
// height, x to the right and y upwards, so the stage spans ± aspect ÷ 2 across and ± 0.5 up and down.
// The box is the shape's points widened by its reach. Most shapes are long and slanted (stems, fronds,
// petals), so the quad is the box of the same points turned along the shape, from its first point to
// the point farthest from it, widened alike: it holds everything the box held that the shape can draw
// on, over far fewer pixels. Petals and the bud's cap draw nothing beyond their outline but its edge, so
// theirs is widened by two pixels only. Ellipses (receptacle, floor) keep the record's box.
//
// Out: vStage, the point in stage units; vUv, the point on the picture (0…1, origin bottom-left);
// vRecord, the instance, flat, for the fragment stage to read its record.
layout(std140) uniform Buffer0 {
    vec2 size; float time; float phase; vec4 params; vec4 levels;
    vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;
} u;
uniform samplerBuffer texture1;
out vec2 vStage;
out vec2 vUv;
flat out int vRecord;

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

vec2 pointOf(int record, int i) {
    vec4 t = texelFetch(texture1, record * 21 + i / 2);
    return (i % 2) == 0 ? t.xy : t.zw;
}

void main() {
    int record = gl_InstanceID;
    vec4 box = texelFetch(texture1, record * 21 + 20);
    vec4 head = texelFetch(texture1, record * 21 + 14);  // kind, alpha, tint, u
    int kind = int(head.x + 0.5);
    int used = int(texelFetch(texture1, record * 21 + 19).x + 0.5);
    vec2 corner = kCorners[gl_VertexID];
    vec2 p = mix(box.xy, box.zw, corner);
    if (kind != 1 && kind != 5 && used > 1) {
        vec2 first = pointOf(record, 0);
        vec2 far = first;
        float farthest = 0.0;
        vec2 low = first, high = first;
        for (int i = 1; i < 28; ++i) {
            if (i >= used) break;
            vec2 q = pointOf(record, i);
            low = min(low, q);
            high = max(high, q);
            float d = dot(q - first, q - first);
            if (d > farthest) {
                farthest = d;
                far = q;
            }
        }
        // How far the record's box reaches beyond the points.
        float widen = max(max(low.x - box.x, low.y - box.y), max(box.z - high.x, box.w - high.y));
        if (kind == 2 || kind == 3) widen = 2.0 / max(u.size.y, 1.0);
        vec2 along = farthest > 0.0 ? (far - first) / sqrt(farthest) : vec2(1.0, 0.0);
        vec2 across = vec2(-along.y, along.x);
        vec2 lo = vec2(0.0), hi = vec2(0.0);
        for (int i = 1; i < 28; ++i) {
            if (i >= used) break;
            vec2 q = pointOf(record, i) - first;
            vec2 t = vec2(dot(q, along), dot(q, across));
            lo = min(lo, t);
            hi = max(hi, t);
        }
        vec2 t = mix(lo - widen, hi + widen, corner);
        p = first + along * t.x + across * t.y;
    }
    float aspect = u.size.y > 0.0 ? u.size.x / u.size.y : 1.0;
    vec2 clip = vec2(p.x * 2.0 / aspect, p.y * 2.0);
    vStage = p;
    vUv = clip * 0.5 + 0.5;
    vRecord = record;
    gl_Position = vec4(clip, 0.0, 1.0);
}
