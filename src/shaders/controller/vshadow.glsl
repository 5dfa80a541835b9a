// The vertex stage of the shadow map: u.mvp holds the light's view-projection times the mesh's model
// transform.
layout(location = 0) in vec3 inPosition;

void main() { gl_Position = glClip(u.mvp * vec4(inPosition, 1.0)); }
