#version 330 core
// The shared head of the stage's fragment shaders: the pipeline cache puts it before every fx_, src_ and grown_
// file that has no "#version" line of its own. Buffer0 is StageUniforms (stage/stage_uniforms.h), the
// same 112 bytes in std140; texture0 is the picture a pass reads. A shader that samples more declares
// its own texture1 and texture2 (a sampler2D, or the slit-scan's sampler2DArray).
layout(std140) uniform Buffer0 {
    vec2 size; float time; float phase; vec4 params; vec4 levels;
    vec4 colourA; vec4 colourB; vec4 colourC; vec2 point; vec2 extra;
} u;
uniform sampler2D texture0;
in vec2 vUv;
out vec4 fragColor;
