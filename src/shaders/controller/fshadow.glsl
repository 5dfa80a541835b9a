// The fragment stage of the shadow map: depth only, which the rasteriser writes; no colour.
void main() {}
