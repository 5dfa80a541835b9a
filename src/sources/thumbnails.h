// Small pictures of picture and video files for the views that list them (the picture list, the media
// layers' cards, the export sheet's poster, the saved videos): one cache for the whole run, each file
// decoded once off the main thread and kept until the run ends. Views make their textures from the
// pixels and keep them by item, asking again only when an item first shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/serial_queue.h"
#include "platform/media/picture_orientation.h"

namespace tessaron {

class Thumbnails {
public:
    // A thumbnail: premultiplied RGBA, top row first, at most the asked size × scale in pixels with the
    // file's aspect kept (never larger than the picture itself).
    using Image = std::shared_ptr<const RgbaImage>;
    using Done = std::function<void(Image)>;

    // The one cache of the application, made on first use. Main thread.
    static Thumbnails& shared();

    Thumbnails();
    // Waits for a decode under way; answers it would have given are dropped.
    ~Thumbnails();
    Thumbnails(const Thumbnails&) = delete;
    Thumbnails& operator=(const Thumbnails&) = delete;

    // The thumbnail of the file at `width` × `height` points. A file made before answers at once with its
    // image, whatever size was asked then (the first size asked wins). Otherwise the file is decoded on a
    // worker (a picture, or a video's first frame) and `done` runs on the main queue with the image, or
    // null when the file cannot be read; a failure is not kept, so the next request tries again. Files
    // are keyed by their path exactly as given: one file under two spellings is made twice. Main thread.
    void thumbnail(const std::filesystem::path& file, double width, double height, Done done);

    // Pixels per point of the window; 2 until the window sets it. Main thread.
    double scale() const { return m_scale; }
    // Values that are not finite or not above 0 are ignored. Main thread.
    void setScale(double scale);

    // Decodes a file to fit `maxWidth` × `maxHeight` pixels, aspect kept. Null when it cannot be read.
    // Blocks; any thread.
    static Image decode(const std::filesystem::path& file, int maxWidth, int maxHeight);

private:
    double m_scale = 2.0;
    std::map<std::string, Image> m_made;                      // by path as asked; never pruned
    std::shared_ptr<void> m_life = std::make_shared<int>(0);  // expires with the cache
    SerialQueue m_worker{"tessaron.thumbs"};                  // last: it stops before the rest goes
};

}  // namespace tessaron
