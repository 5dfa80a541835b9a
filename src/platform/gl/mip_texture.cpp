/*
 * Manages 2D textures with smaller levels and computes those levels on the CPU. halved() makes one
 * level from the one above it; nextLevel() offers it for bytes and floats, and generateMipmaps()
 * and uploadWithLevels() call that in a loop, each result being the input of the next step.
 * generateMipmaps() starts by reading level 0 back from the GPU, while uploadWithLevels() starts
 * from the caller's pixels. Work on a texture goes through the active unit, with a BindingKeeper
 * restoring what was bound there, but bind() leaves its unit and binding in place.
 */
#include "platform/gl/mip_texture.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/gl/gl_api.h"
#include "platform/gl/texture_format_gl.h"

namespace tessaron::gl {
namespace {

// Filling a texture binds it to the active unit; put back what was bound there.
class BindingKeeper {
public:
    // Both the query and the restoring bind act on whichever unit is active at that moment, so the
    // active unit must not change while a keeper is alive.
    BindingKeeper() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_previous); }
    ~BindingKeeper() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous)); }
    BindingKeeper(const BindingKeeper&) = delete;
    BindingKeeper& operator=(const BindingKeeper&) = delete;

private:
    GLint m_previous = 0;
};

// The level after a `width` × `height` level of 4 channels a pixel: each texel what linear filtering
// reads of the level above at its centre (edges clamped), 8-bit channels rounded to the nearest step.
template <typename Channel>
std::vector<Channel> halved(const Channel* rgba, int width, int height) {
    const int w = std::max(1, width / 2);
    const int h = std::max(1, height / 2);
    std::vector<Channel> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // Where each texel's centre falls in the level above, as its two nearest texels and the weight of the
    // second, edges clamped: what drawing the level above over this one with linear filtering reads.
    struct Tap {
        // Both indices lie in 0…from - 1, and weight is the share of second; first gets 1 -
        // weight.
        int first, second;
        float weight;
    };
    const auto taps = [](int from, int to) {
        std::vector<Tap> made(static_cast<std::size_t>(to));
        for (int i = 0; i < to; ++i) {
            // The 0.5 terms convert between texel indices and texel centres. From 4 to 2, texel 0
            // falls at 0.5: texels 0 and 1, half each. From 5 to 2, texel 0 falls at 0.75 (texels
            // 0 and 1, weight 0.75) and texel 1 at 3.25 (texels 3 and 4, weight 0.25).
            const double at = (i + 0.5) * from / to - 0.5;
            const int first = static_cast<int>(std::floor(at));
            const auto clampTo = [from](int k) { return std::clamp(k, 0, from - 1); };
            // The clamp matters for a side of 1: the centre falls at 0, and the second index, 1,
            // is brought back to 0.
            made[static_cast<std::size_t>(i)] = {clampTo(first), clampTo(first + 1),
                                                 static_cast<float>(at - first)};
        }
        return made;
    };
    // Positions depend on one axis at a time, so they are worked out once per column and once per
    // row rather than for each texel.
    const std::vector<Tap> across = taps(width, w), up = taps(height, h);
    const auto texel = [&](int x, int y, int c) {
        return static_cast<float>(rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x)) *
                                           4 +
                                       static_cast<std::size_t>(c)]);
    };
    if constexpr (std::is_same_v<Channel, std::uint8_t>) {
        // With both sides even, the weights are all one half, so integer arithmetic gives what the
        // general loop below would, without floats. A side of 1 counts as odd and takes the
        // general loop.
        if (width % 2 == 0 && height % 2 == 0) {
            // Each texel the mean of the four above it, rounded to the nearest step.
            const std::size_t row = static_cast<std::size_t>(width) * 4;
            for (int y = 0; y < h; ++y) {
                const Channel* a = rgba + static_cast<std::size_t>(2 * y) * row;
                const Channel* b = a + row;
                Channel* to = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
                for (std::size_t i = 0; i < static_cast<std::size_t>(w) * 4; ++i) {
                    // i counts output bytes: i / 4 is the output pixel, which begins 8 bytes
                    // further on in the source for each step, and i % 4 is the channel. For i = 6
                    // this is 8 + 2 = 10, and its right-hand neighbour is at 14.
                    const std::size_t at = (i / 4) * 8 + i % 4;
                    to[i] = static_cast<Channel>((a[at] + a[at + 4] + b[at] + b[at + 4] + 2) / 4);
                }
            }
            return out;
        }
    }
    for (int y = 0; y < h; ++y) {
        const Tap& v = up[static_cast<std::size_t>(y)];
        for (int x = 0; x < w; ++x) {
            const Tap& u = across[static_cast<std::size_t>(x)];
            Channel* to =
                out.data() +
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            // Two blends along x, then one along y. The weights lie between 0 and 1, so the value
            // never leaves the range of its four texels and the rounded byte fits.
            for (int c = 0; c < 4; ++c) {
                const float top =
                    texel(u.first, v.first, c) * (1 - u.weight) + texel(u.second, v.first, c) * u.weight;
                const float bottom =
                    texel(u.first, v.second, c) * (1 - u.weight) + texel(u.second, v.second, c) * u.weight;
                const float value = top * (1 - v.weight) + bottom * v.weight;
                if constexpr (std::is_same_v<Channel, std::uint8_t>)
                    to[c] = static_cast<Channel>(std::lround(value));
                else
                    to[c] = value;
            }
        }
    }
    return out;
}

}  // namespace

// Follows the longer side, as the shorter one reaches 1 sooner and stays there. For 300 × 200 the
// sides are 300, 150, 75, 37, 18, 9, 4, 2, 1, which makes 9 levels.
int MipTexture::fullChain(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

MipTexture::MipTexture(int width, int height, TextureFormat format, int levels)
    : m_width(width), m_height(height), m_format(format) {
    assert(width >= 1 && height >= 1 && "a texture needs at least one pixel");
    const int whole = fullChain(width, height);
    // A negative count also means the whole chain, and a count too high is cut down: 10 levels
    // asked for 64 × 64 give 7.
    m_levels = levels <= 0 ? whole : std::min(levels, whole);
    const BindingKeeper keep;
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D, m_id);
    const GLint internal = internalFormatOf(format);
    const GLenum type = pixelTypeOf(format);
    // The null pointer reserves storage without filling it. The parameters hide the methods of the
    // same name, hence this->.
    for (int level = 0; level < m_levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, internal, this->width(level), this->height(level), 0, GL_RGBA,
                     type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000; a chain cut short would then count as incomplete and
    // could not be sampled with a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, m_levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// The source is left with id 0, so only one object ever deletes the texture.
MipTexture::MipTexture(MipTexture&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)),
      m_width(other.m_width),
      m_height(other.m_height),
      m_levels(other.m_levels),
      m_format(other.m_format) {}

MipTexture& MipTexture::operator=(MipTexture&& other) noexcept {
    if (this != &other) {
        if (m_id) glDeleteTextures(1, &m_id);
        m_id = std::exchange(other.m_id, 0);
        m_width = other.m_width;
        m_height = other.m_height;
        m_levels = other.m_levels;
        m_format = other.m_format;
    }
    return *this;
}

MipTexture::~MipTexture() {
    if (m_id) glDeleteTextures(1, &m_id);
}

// Shifting gives the same sizes as halving step by step: 5 becomes 2, then 1, and the shift to 0
// is raised to 1. This is why a level made by nextLevel() fits the storage it is uploaded to.
int MipTexture::width(int level) const { return std::max(1, m_width >> level); }
int MipTexture::height(int level) const { return std::max(1, m_height >> level); }

// The caller's buffer must hold width(level) × height(level) × 4 values; nothing here can check
// its length.
void MipTexture::upload(int level, const std::uint8_t* rgba) {
    assert(level >= 0 && level < m_levels && "level outside the chain");
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width(level), height(level), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void MipTexture::upload(int level, const float* rgba) {
    assert(level >= 0 && level < m_levels && "level outside the chain");
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL converts the floats to the texture's own format while storing them.
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width(level), height(level), GL_RGBA, GL_FLOAT, rgba);
}

std::vector<std::uint8_t> MipTexture::nextLevel(const std::uint8_t* rgba, int width, int height) {
    return halved(rgba, width, height);
}

std::vector<float> MipTexture::nextLevel(const float* rgba, int width, int height) {
    return halved(rgba, width, height);
}

void MipTexture::generateMipmaps() {
    // A single level has nothing below it to fill, and returning here also spares the wait for the
    // GPU.
    if (m_levels < 2) return;
    // Made here rather than by the driver: a software driver draws the levels holding a lock that every
    // context sharing the texture takes for each draw, so another thread's window would wait for the
    // whole chain (and the filter programs it compiles for a texture of a new size) to be drawn. The
    // drawing into level 0 is waited for first, outside that lock: reading the level back inside it would
    // hold it for as long.
    glFinish();
    // Bytes keep an 8-bit chain in its own steps; the other branch works in floats, so values
    // above 1 and fine fractions carry through to the smaller levels.
    if (m_format == TextureFormat::rgba8) {
        std::vector<std::uint8_t> level = readBytes(0);
        for (int l = 1; l < m_levels; ++l) {
            // The sizes passed are those of level l - 1, which the vector still holds; nextLevel()
            // has finished reading it before the assignment replaces it. An 8 × 2 texture goes
            // through 4 × 1, 2 × 1 and 1 × 1.
            level = nextLevel(level.data(), width(l - 1), height(l - 1));
            upload(l, level.data());
        }
    } else {
        std::vector<float> level = readFloats(0);
        for (int l = 1; l < m_levels; ++l) {
            level = nextLevel(level.data(), width(l - 1), height(l - 1));
            upload(l, level.data());
        }
    }
}

std::vector<float> MipTexture::readFloats(int level) const {
    assert(level >= 0 && level < m_levels && "level outside the chain");
    std::vector<float> pixels(static_cast<std::size_t>(width(level)) *
                              static_cast<std::size_t>(height(level)) * 4);
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // GL writes the entire level and is told no buffer length, so the vector is sized from the
    // same level beforehand.
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<std::uint8_t> MipTexture::readBytes(int level) const {
    assert(level >= 0 && level < m_levels && "level outside the chain");
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width(level)) *
                                     static_cast<std::size_t>(height(level)) * 4);
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The chosen unit stays active afterwards, so later calls that work on the active unit act on this
// one.
void MipTexture::bind(int unit) const {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, m_id);
}

void uploadWithLevels(Texture& texture, const std::uint8_t* rgba) {
    // The levels below are created as GL_RGBA8, and GL treats a chain as complete only if its
    // levels share one format.
    assert(texture.format() == TextureFormat::rgba8 && "levels are made for 8-bit textures");
    texture.upload(rgba);
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, texture.id());
    GLint given = 0;  // 0 until the smaller levels have storage
    // Level 1 speaks for the whole chain, because the loop below creates the smaller levels
    // together. On later calls their storage is overwritten in place.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &given);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    std::vector<std::uint8_t> level;
    int width = texture.width(), height = texture.height();
    for (int l = 1; width > 1 || height > 1; ++l) {
        // The first step reads the caller's pixels, later ones the level just made. Width and
        // height still describe that source here and are halved only afterwards. A 1 × 1 texture
        // never enters the loop.
        level = MipTexture::nextLevel(l == 1 ? rgba : level.data(), width, height);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        if (given == 0) {
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        }
    }
}

}  // namespace tessaron::gl
