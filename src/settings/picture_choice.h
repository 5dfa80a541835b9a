// A setting chosen by clicking a small picture: a key-like tile carrying the picture, a caption under
// it (the name, and an optional detail after it, fainter) and a short underline. The chosen tile is
// pressed in with its caption in ink and its underline drawn; the change runs on the tap spring. A
// click on another tile gives an alignment tick and runs its action; the chosen tile takes no click.
// Keeps no value of its own: the owner passes `chosen` from the model each frame. Main thread, inside
// an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

namespace tessaron {

class Painter;

struct PictureChoice {
    static constexpr float kRadius = 8;            // points: the tile's corners
    static constexpr double kFaceSize = 60;        // the tile's shadow scale
    static constexpr float kSpacing = 7;           // points between the tile, the caption and the underline
    static constexpr float kCaptionSpacing = 4;    // points between the name and the detail
    inline static const ImVec2 kUnderline{22, 1};  // points

    std::string name;                                  // drawn as it stands
    std::optional<std::string> detail = std::nullopt;  // after the name, in ink 66 % towards bg
    bool chosen = false;
    float width = 0;                         // points: the tile
    float height = 0;                        // points
    std::function<void()> action = nullptr;  // run when an unchosen tile is clicked
    // Draws the picture centred on the point it is given.
    std::function<void(Painter&, ImVec2 centre)> picture = nullptr;

    // The whole: the tile, the caption and the underline, centred in a column as wide as the widest.
    ImVec2 size() const;
    // Draws it at the cursor, all of size() taking the click.
    void show(const char* id) const;

    // How far tile `id` (in the current ID scope) has gone towards chosen, for tests: 0 … 1 on the spring.
    static double chosenness(const char* id);
};

// A picture with size() and draw(painter, topLeft) as PictureChoice::picture, drawn centred.
template <class Picture>
std::function<void(Painter&, ImVec2)> centredPicture(Picture picture) {
    return [picture](Painter& painter, ImVec2 centre) {
        const ImVec2 size = picture.size();
        picture.draw(painter, {centre.x - size.x / 2, centre.y - size.y / 2});
    };
}

}  // namespace tessaron
