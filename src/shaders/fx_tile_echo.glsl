// Tile Echo: the picture repeated in tiles that slide and zoom.
// params: x Columns (1…24), y Rows (1…12), z Shift (−1…1 across the slider: how far and which way
// every other row slides, and how fast it keeps sliding), w Zoom (each tile closes in on the middle of
// the picture, the more the further the tile lies from the card's point). phase runs one a second.

void main() {
    float columns = floor(1.0 + 23.0 * clamp(u.params.x, 0.0, 1.0));
    float rows = floor(1.0 + 11.0 * clamp(u.params.y, 0.0, 1.0));
    float shift = (clamp(u.params.z, 0.0, 1.0) - 0.5) * 2.0;
    float zoom = clamp(u.params.w, 0.0, 1.0);

    vec2 grid = vec2(columns, rows);
    vec2 t = vUv * grid;
    float row = floor(t.y);
    // Rows slide in turn one way and the other: a fixed stagger plus a steady glide.
    float side = mod(row, 2.0) < 0.5 ? 1.0 : -1.0;
    t.x += shift * (0.5 * row + side * 0.25 * u.phase);
    vec2 cell = floor(t);
    vec2 local = t - cell;

    // Tiles further from the point zoom in further, so the echo seems to fall away from it.
    vec2 pointUv = vec2(u.point.x, 1.0 - u.point.y);
    vec2 cellCentre = (cell + 0.5) / grid;
    float away = length((cellCentre - pointUv) * vec2(u.size.x / max(u.size.y, 1.0), 1.0));
    float scale = 1.0 - zoom * (0.45 + 0.5 * clamp(away, 0.0, 1.0));
    // Each tile keeps the picture's shape, cropping its middle to the tile's.
    float pictureAspect = u.size.x / max(u.size.y, 1.0);
    float tileAspect = pictureAspect * rows / columns;
    vec2 crop = vec2(min(1.0, tileAspect / pictureAspect), min(1.0, pictureAspect / tileAspect));
    vec2 uv = 0.5 + (local - 0.5) * crop * scale;
    fragColor = texture(texture0, uv);
}
