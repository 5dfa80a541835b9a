// A poster asks for its picture once per file, at one fixed size, so rebuilding the row (every toggle
// does) makes no picture twice; the answer lands in the poster's view state and is dropped when the
// poster has gone. Only the poster under the pointer plays.
#include "export_sheet/export_video_tiles.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "export/export_record.h"
#include "export_sheet/export_file_facts.h"
#include "export_sheet/export_players.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/selection_controls.h"
#include "kit/spring.h"
#include "kit/values/file_size_text.h"

namespace tessaron {

namespace {

// Draws a row of finished videos as selectable tiles, each a poster with a two-line label, under a
// header that picks all or none. The set of left-out videos is the shared state: the header and
// the tiles write it, and counts, ticks and dimming are worked out from it on each draw. One
// height is found for the whole row first, and each tile's width follows from its video's aspect.
// A poster requests its picture on its first draw and uploads the answer on a later one.
constexpr float kExportVideoTilesGap = 14;  // points between tiles
constexpr float kTilePadding = 6;           // points around a tile's picture
constexpr float kHeaderGap = 12;            // points between the header and the tiles
constexpr float kLabelGap = 8;              // points between a tile and its label

struct PosterState {
    struct Answer {
        Thumbnails::Image image;
        // Tells an answer without an image from no answer yet.
        bool came = false;
    };
    // Null until the first draw, so it also marks whether the picture was requested. The state is
    // the lasting owner; the callback holds only a weak reference.
    std::shared_ptr<Answer> answer;
    ExportFrameTexture picture;
    bool shown = false;  // the answer is on the card
    Animated live;       // 0…1: the live layer's presence
};

}  // namespace

double videoAspect(const FinishedVideo& video) {
    // A height of 0 divides by 1 instead; 1080 by 1920 gives 0.5625.
    return static_cast<double>(video.width) / std::max(video.height, 1);
}

double exportTileHeight(const std::vector<FinishedVideo>& videos, ImVec2 room) {
    double sum = 0;
    for (const FinishedVideo& video : videos) sum += videoAspect(video);
    if (videos.empty() || !(sum > 0.1)) sum = 0.1;
    const double n = static_cast<double>(videos.size());
    // Three 16:9 videos in 780 by 380: the widths left are 780 − 28 − 36 = 716, over a sum of 5.33
    // gives about 134, below the 284 the height allows.
    double h =
        std::min((room.x - kExportVideoTilesGap * (n - 1) - 2 * kTilePadding * n) / sum, room.y - 96.0);
    // Written as a negated test because a comparison with NaN is false. With many videos this
    // floor can make the row wider than the room; the clip in the row's show cuts it there.
    if (!(h >= 60)) h = 60;  // also a result that is no number
    return h;
}

std::string exportTileHelp(const FinishedVideo& video, bool ticked) {
    const std::string shape(title(video.format));
    return ticked ? "Leave the " + shape + " video out" : "Take the " + shape + " video too";
}

void ExportVideoPoster::show(const char* id, ImVec2 min, ImVec2 max, double opacity) const {
    KitContext& kit = KitContext::current();
    const Theme theme = kit.theme();  // a copy: the views below push themes of their own
    ImGui::PushID(id);
    PosterState& state = kit.state<PosterState>(ImGui::GetID(video.url.c_str()));
    if (!state.answer) {
        state.answer = std::make_shared<PosterState::Answer>();
        // A strong reference here would keep the answer alive after the poster's state has gone.
        std::weak_ptr<PosterState::Answer> weak = state.answer;
        const std::filesystem::path file = ExportRecord::firstFrame(video.url);
        // Only stores the image; the texture is filled by a later draw.
        auto done = [weak](Thumbnails::Image image) {
            if (auto answer = weak.lock()) {
                answer->image = std::move(image);
                answer->came = true;
            }
        };
        if (pictures) {
            pictures(file, kPicture, kPicture, std::move(done));
        } else {
            Thumbnails::shared().thumbnail(file, kPicture, kPicture, std::move(done));
        }
    }
    // Runs once per poster. An empty answer also sets the flag, so the stage colour stays and the
    // picture isn't requested again.
    if (state.answer->came && !state.shown) {
        if (state.answer->image) state.picture.put(*state.answer->image);
        state.shown = true;
    }

    Painter painter = Painter::window();
    painter.rect(min, max, theme.stage, opacity);
    if (state.picture.has()) state.picture.draw(min, max, true, opacity);

    // The live layer: in while the pointer rests on the poster, out with a fade.
    const bool hovering = ImGui::IsMouseHoveringRect(min, max) && ImGui::IsWindowHovered();
    // Retargets only when the pointer enters or leaves, so the spring isn't started afresh on each
    // frame.
    if (state.live.target() != (hovering ? 1.0 : 0.0)) {
        if (kit.reduceMotion()) {
            state.live.jump(hovering ? 1 : 0);
        } else {
            state.live.animate(hovering ? 1 : 0, Animation::tapSpring);
        }
    }
    state.live.step(kit.deltaTime());
    // Keeps a spring value outside 0…1 out of the opacity.
    const double live = std::clamp(state.live.value(), 0.0, 1.0);
    // Hovering counts by itself so the layer is shown from the first frame, while its presence is
    // still near 0; after the pointer leaves, it is drawn until the fade falls to 0.01.
    if (live > 0.01 || hovering) {
        if (isMovie(video.kind)) {
            SilentLoop{video.url}.show("live", min, max, live * opacity);
        } else if (video.kind == VideoKind::gif) {
            ExportPicture{video.url, true}.show("live", min, max, live * opacity);
        }
    }
    ImGui::PopID();
}

std::string ExportVideoLabel::details() const {
    std::string text = std::to_string(video.width) + " \u00d7 " + std::to_string(video.height);
    // Tests whether the size is known, not whether it is nonzero, so an empty file still gets its
    // size text.
    if (bytes) text += "  \u00b7  " + fileSizeText(*bytes);
    return text;
}

void ExportVideoLabel::show() const {
    const Theme& theme = KitContext::current().theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const FontFace name = Font::ui13(), small = Font::ui10_5();
    const std::string shape(title(video.format));
    const std::string line = details();
    Painter painter = Painter::window();
    painter.text(name, at, shape, on ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38));
    painter.text(small, {at.x, at.y + name.size + 1}, line, theme.ink.movedTowards(theme.bg, 0.66));
    // The painter only draws, so this gives ImGui the label's extent: the wider line by both
    // heights and the point between.
    ImGui::Dummy({std::max(name.measure(shape).x, small.measure(line).x), name.size + 1 + small.size});
}

void ExportVideoTiles::show(const char* id) const {
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushClipRect(origin, {origin.x + room.x, origin.y + room.y}, true);
    long long ticked = 0;
    // Counts from the videos, so a left-out path that isn't in this row changes nothing.
    for (const FinishedVideo& video : videos) ticked += leftOut.count(video.url) == 0;
    SelectAllHeader{.title = "Videos",
                    .count = ticked,
                    .total = static_cast<long long>(videos.size()),
                    .action =
                        [this](bool all) {
                            // Clearing first serves both choices, and also drops paths of videos
                            // no longer in the row.
                            leftOut.clear();
                            if (!all)
                                for (const FinishedVideo& video : videos) leftOut.insert(video.url);
                        }}
        .show("header", room.x);

    const float h = static_cast<float>(exportTileHeight(videos, room));
    float x = origin.x;
    const float y = origin.y + SelectAllHeader::kHeight + kHeaderGap;
    for (const FinishedVideo& video : videos) {
        // Keeps the ImGui ids of the tiles apart, since each uses the same inner names.
        ImGui::PushID(video.url.c_str());
        const bool on = leftOut.count(video.url) == 0;
        const ImVec2 picture{static_cast<float>(videoAspect(video)) * h, h};
        ImGui::SetCursorScreenPos({x, y});
        SelectionTile{.selected = on,
                      .mode = SelectionMode::multiple,
                      .cornerRadius = 10,
                      .padding = {kTilePadding, kTilePadding, kTilePadding, kTilePadding},
                      .indicatorOverPicture = true,
                      .help = exportTileHelp(video, on),
                      .action =
                          [this, url = video.url, on] {
                              // Acts on the tick as it was drawn, with its own copy of the path.
                              if (on) {
                                  leftOut.insert(url);
                              } else {
                                  leftOut.erase(url);
                              }
                          }}
            .show("tile", picture, [&](ImVec2 at) {
                ExportVideoPoster{video, pictures}.show("poster", at, {at.x + picture.x, at.y + picture.y},
                                                        on ? 1 : 0.5);
            });
        // Must be read right after the tile, while that is still ImGui's last item.
        const float tileBottom = ImGui::GetItemRectMax().y;
        ImGui::SetCursorScreenPos({x + 4, tileBottom + kLabelGap});
        std::optional<std::int64_t> bytes;
        if (facts) {
            // Asked on each draw; until the facts are found the label shows only the pixel size.
            facts->ask(video);
            if (const auto* known = facts->find(video.url)) bytes = known->bytes;
        }
        ExportVideoLabel{video, on, bytes}.show();
        // Padding on both sides plus the gap, the same sums exportTileHeight subtracts; a picture
        // 284 wide moves the next tile by 284 + 12 + 14 = 310. Change both together.
        x += picture.x + 2 * kTilePadding + kExportVideoTilesGap;
        ImGui::PopID();
    }
    ImGui::PopClipRect();
    // Back to the start, so the row ends as one item of the room's size wherever the tiles ended.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(room);
    ImGui::PopID();
}

}  // namespace tessaron
