// Every piece of the device: clip position, world position and normal, uv and the local position.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vLocal;

void main() {
    vec4 p = vec4(inPosition, 1.0);
    gl_Position = glClip(u.mvp * p);
    vWorld = (u.model * p).xyz;
    vNormal = (u.model * vec4(inNormal, 0.0)).xyz;
    vUv = inUv;
    vLocal = inPosition;
}
