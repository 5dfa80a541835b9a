// The studio the controller models are lit by, drawn rather than photographed: a dark room with pale
// walls and three lights (a broad softbox above and right of the front, a tall strip on the left and a
// box at the right side) whose brightest channel lies between 1.8 and 9, so that the shader tells them
// from the walls. The picture is a longitude–latitude map in linear light: the top row looks straight
// up, the centre column looks into the scene (−z), and the left and right edges meet behind it.
#pragma once

#include <vector>

namespace tessaron::tools {

// Linear-light RGB, 3 floats a pixel, row by row from the top-left.
struct FloatPicture {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;
};

// The light arriving from direction (x, y, z) (need not be unit length; y up, −z into the scene).
// Pure.
void studioLight(float x, float y, float z, float out[3]);

// The studio as a `width` × `height` map (width twice height for a whole sphere), each pixel the light
// from the direction through its centre. Pure.
FloatPicture studioPicture(int width, int height);

}  // namespace tessaron::tools
