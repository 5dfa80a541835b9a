// The picture source: a still picture or the current video frame (texture 0, premultiplied, rows in GL
// order) placed on the stage colour. size: the stage in pixels; point: the picture in pixels; extra x the
// fit (0.5 or less fills the stage with the picture, above 0.5 shows the whole picture); params: x the
// zoom (below 1 counts as 1), y and z the pan across and down (−1…1, held).
//
// Placing, per axis: the extent (ex, ey) is the stage's size in picture widths and heights at zoom 1:
// (S / P, 1) when (fit ≤ 0.5) is the same truth as (S < P), else (1, P / S), with S and P the stage's and
// the picture's width ÷ height. The window shown is size = extent / zoom wide, moved by
// offset = pan × max((1 − size) / 2, 0); a stage position q (0…1 from the left or the top) shows the
// picture at size × (q − 0.5) + offset + 0.5. Where that falls outside the picture the stage colour
// (colourA) shows.

void main() {
    float stageAspect = u.size.x / max(u.size.y, 1.0);
    float pictureAspect = u.point.x / max(u.point.y, 1.0);
    bool fills = u.extra.x <= 0.5;
    vec2 extent = (fills == (stageAspect < pictureAspect)) ? vec2(stageAspect / pictureAspect, 1.0)
                                                          : vec2(1.0, pictureAspect / stageAspect);
    float zoom = max(u.params.x, 1.0);
    vec2 windowSize = extent / zoom;
    vec2 room = max((1.0 - windowSize) * 0.5, 0.0);
    vec2 pan = clamp(u.params.yz, -1.0, 1.0);
    vec2 offset = pan * room;
    // Stage position measured from the top-left, as the pan and the points are.
    vec2 q = vec2(vUv.x, 1.0 - vUv.y);
    vec2 picture = windowSize * (q - 0.5) + offset + 0.5;
    vec4 stage = vec4(u.colourA.rgb, 1.0);
    if (any(lessThan(picture, vec2(0.0))) || any(greaterThan(picture, vec2(1.0)))) {
        fragColor = stage;
        return;
    }
    vec4 c = texture(texture0, vec2(picture.x, 1.0 - picture.y));
    fragColor = vec4(c.rgb + stage.rgb * (1.0 - c.a), 1.0);
}
