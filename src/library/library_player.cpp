#include "library/library_player.h"

#include <algorithm>
#include <cmath>

#include "export_sheet/movie_loop.h"

namespace tessaron {

LibraryPlayer::LibraryPlayer() = default;
LibraryPlayer::~LibraryPlayer() = default;

void LibraryPlayer::load(const std::optional<std::filesystem::path>& url, int maxSide) {
    if (url == m_url) return;
    stop();
    m_url = url;
    if (!url) return;
    m_loop = std::make_unique<MovieLoop>(*url, std::max(maxSide, 1), true);
    m_playing = true;
}

void LibraryPlayer::stop() {
    m_loop.reset();  // its threads stop; a length or wrap still on its way is dropped
    m_url.reset();
    m_playing = false;
}

void LibraryPlayer::toggle() {
    if (!m_loop) return;
    m_playing = !m_playing;
    m_loop->setPaused(!m_playing);
}

void LibraryPlayer::seek(double fraction) {
    const double total = length();
    if (!m_loop || !(total > 0)) return;
    m_loop->seek(total * fraction);
}

double LibraryPlayer::time() const {
    if (!m_loop) return 0;
    // Never past the length: a file that did not open has none, and its clock stays at 0.
    const double t = m_loop->time();
    return std::isfinite(t) && t > 0 ? std::min(t, length()) : 0;
}

double LibraryPlayer::length() const {
    if (!m_loop) return 0;
    return std::isfinite(m_loop->duration) && m_loop->duration > 0 ? m_loop->duration : 0;
}

double LibraryPlayer::progress(double time, double length) {
    return length > 0 ? std::min(time / length, 1.0) : 0;
}

double LibraryPlayer::progress() const { return progress(time(), length()); }

const ExportFrameTexture* LibraryPlayer::frame() {
    if (!m_loop) return nullptr;
    m_loop->step();
    return m_loop->frame().has() ? &m_loop->frame() : nullptr;
}

}  // namespace tessaron
