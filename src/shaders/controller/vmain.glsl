// The vertex stage of every visible mesh. A vertex is the record V (models3d CV): position, normal and
// texture coordinates, read from the mesh's buffer as attributes 0, 1 and 2.
layout(location = 0) in vec3 inPosition;  // mesh coordinates, mm
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;

out vec3 oWorld;   // world position
out vec3 oNormal;  // world normal, not normalised
out vec2 oUv;
out vec3 oLocal;   // the vertex's own position in mesh coordinates

void main() {
    vec4 p = vec4(inPosition, 1.0);
    gl_Position = glClip(u.mvp * p);
    oWorld = (u.model * p).xyz;
    oNormal = (u.model * vec4(inNormal, 0.0)).xyz;
    oUv = inUv;
    oLocal = p.xyz;
}
