// The device's trading card as a view: exactly 1080k × 1512k points, composed in GL from its art (one or
// two device views live on the sharing sheet, or a still), the two blur levels and the veil when it
// fades, and the face of texts drawn by Cairo and Pango, all inside the card's rounded corners. While the
// user renames the device the name line is a text field over its box, hinted with the finish's name.
// The face is drawn again only when what it shows changes. When the application has a room thread the
// card is composed there (its programs' first draws cost seconds on a software driver) and the window
// shows the newest card composed, nothing before the first; and the face is laid out and painted on the
// card faces' worker (tens of milliseconds of Pango and Cairo): until a card's first face comes back the
// card only keeps its place, with no name field and no art asked for, and while a changed face is painted
// the card goes on with the one before. Main thread, inside a kit frame with the window's context current.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device_views/card_face.h"
#include "devices/trading_card.h"

namespace tessaron {

class CardComposer;
class RoomPicture;

// The art handed to the card: the pictures (GL textures, first row at the bottom) covering the whole card,
// and on the pair shot a second one over `secondRect` (card points at scale k).
struct CardArt {
    unsigned texture = 0;
    unsigned second = 0;
    CardRect secondRect;
    // The same pictures as the room thread draws them, where the views draw there: a card composed on
    // the room reads these, in the room's context.
    std::shared_ptr<RoomPicture> picture;
    std::shared_ptr<RoomPicture> secondPicture;
};

struct DeviceTradingCard {
    MiniDevice device;
    CardStyle style = CardStyle::spec;
    double k = 1;
    std::string* naming = nullptr;  // the name field's text, while the line is a field
    std::function<void()> onNamed;  // Return in the field
    bool fades = false;
    bool liveArt = true;  // the art is live device views (else a still)
    // Draws or fetches the art for the art area `place` of a card of `card` size (both in points at
    // scale k), called with the cursor at the card's top-left corner; its items may take the pointer.
    std::function<CardArt(CardRect place, CardSize card)> art;

    // The card's size in points.
    ImVec2 size() const;
    // Draws the card at the cursor under `id`.
    void show(const char* id) const;

    // What the card last drew under `id` (in the current ID scope), for tests: the face's marks at scale
    // 1, and the painter's record of its texts and shapes. With a room thread, those of the newest face
    // that came back from the worker (none before the first).
    struct Drawn {
        CardMarks marks;
        std::vector<std::string> texts;  // every text drawn, in order
        bool veil = false;
        double ruleHeight = 0, frameLine = 0;  // card points at scale 1
        int faceDraws = 0;                     // how often the face was drawn
    };
    static Drawn drawn(const char* id);
};

// Waits until the card faces' worker has painted every face asked of it so far; each card takes its face
// in at its next frame. For tests. Main thread.
void waitForCardFaces();

// The composer of card `id`'s last frame (for the card picture's still art, which composes with it too).
CardComposer* cardComposer(const char* id);

}  // namespace tessaron
