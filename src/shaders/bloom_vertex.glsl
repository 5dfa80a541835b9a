#version 330 core
// The vertex stage of the poppies ("grown_bloom"): one instance per shape record, drawn as a quad of six
// vertices (two triangles) over the record's box, so the quad covers the shape and how far its drawing
// reaches beyond its points.
//
// Records are 84 floats, 21 RGBA32F texels of the buffer texture at unit 1, back to back; the box is
// texel 20 (min x, min y, max x, max y) in stage units: origin at the stage's centre, one unit the stage
// height, x to the right and y upwards, so the stage spans ± aspect ÷ 2 across and ± 0.5 up and down.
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

void main() {
    vec4 box = texelFetch(texture1, gl_InstanceID * 21 + 20);
    vec2 p = mix(box.xy, box.zw, kCorners[gl_VertexID]);
    float aspect = u.size.y > 0.0 ? u.size.x / u.size.y : 1.0;
    vec2 clip = vec2(p.x * 2.0 / aspect, p.y * 2.0);
    vStage = p;
    vUv = clip * 0.5 + 0.5;
    vRecord = gl_InstanceID;
    gl_Position = vec4(clip, 0.0, 1.0);
}
