// The source pass: the first pass of every chain, drawing a background source into one target. A source
// is a plain ground of the stage colour, an aura of one hue, a picture or video frame placed in the
// frame, or a space scene driven by a scrolling history of the music's spectrum. For space sources the
// pass keeps, per source id, the spectrum history (SpaceHistory) and the music-driven clock.
//
// One SourcePass belongs to one renderer and is used on the thread of that renderer's GL context.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "kit/theme.h"
#include "model/source_settings.h"
#include "platform/core/uuid.h"
#include "stage/live_engine.h"
#include "stage/stage_uniforms.h"

namespace tessaron {

namespace gl {
class Framebuffer;
class PassEncoder;
class Program;
class Texture;
}  // namespace gl

class SourcePass {
public:
    static constexpr int kHistoryRows = 96;
    static constexpr int kHistoryBands = 8;
    static constexpr double kRowsPerUnit = 16;  // history rows per unit of space time

    // The scrolling spectrum of one space source: a ring of 96 rows of eight bands in a single-channel
    // float texture 8 × 96 (R32F), newest row at `head`.
    class SpaceHistory {
    public:
        SpaceHistory(const SpaceHistory&) = delete;
        SpaceHistory& operator=(const SpaceHistory&) = delete;
        ~SpaceHistory();

        unsigned textureId() const { return m_texture; }  // the GL name
        int head = 0;                                     // the row written last, 0…95
        std::optional<double> lastTime;                   // the space time of the last update
        std::array<float, kHistoryBands> bands{};         // the smoothed spectrum, 0…1 each
        long rowWrites = 0;                               // rows written so far (for tests and diagnostics)

    private:
        friend class SourcePass;
        SpaceHistory() = default;
        static std::unique_ptr<SpaceHistory> make();
        void writeRow(int row);
        unsigned m_texture = 0;
    };

    // The accumulated space time of a free-running source whose speed follows the music, and the frame
    // clock at which it was last advanced (seconds).
    struct ObjectClock {
        double time = 0;
        double last = 0;
    };

    using PipelineLookup = std::function<const gl::Program*(std::string_view name)>;

    // `hasDevice`: a GL context is current (histories can be made); `pipeline` gives the programs
    // "src_aura", "src_media" and "src_space"; `encoder` draws the passes (null: nothing is drawn).
    SourcePass(bool hasDevice, PipelineLookup pipeline, gl::PassEncoder* encoder);
    ~SourcePass();
    SourcePass(const SourcePass&) = delete;
    SourcePass& operator=(const SourcePass&) = delete;

    // Draws `source` as a source of `kind` into `target`, starting from the base uniform block `block`
    // (copied; the fields of the kind replaced). `picture` is the picture's texture for kind picture;
    // `id` keys the space history and clock. False only when nothing the chain can build on was drawn:
    // a picture without a texture, or a space source whose history cannot be made; true otherwise, also
    // when the program cannot be had (the target then keeps what it held).
    bool renderSource(const SourceSettings& source, SourceKind kind, const gl::Texture* picture,
                      const StageUniforms& block, const LiveEngine::Frame& frame, const Uuid& id,
                      const gl::Framebuffer& target, const Theme& theme);

    // The history of source `id` brought to space time `t` with `spectrum`; none without a device or
    // when its texture cannot be made.
    SpaceHistory* updateSpaceHistory(double t, const Uuid& id, std::span<const double> spectrum);

    // Fills `target` with (r, g, b, 1).
    static void clearTarget(const gl::Framebuffer& target, double r, double g, double b);

    // The speed factor of a space source: 0.25 for a negative speed, else min(speed, 1) × 1.5 + 0.25.
    static double speedFactor(double speed);
    // The space time of a source on `frame`; advances the source's music-driven clock (by `id`) when it
    // runs free with speedReacts on.
    double spaceTime(const SourceSettings& source, const LiveEngine::Frame& frame, const Uuid& id);

    // Keeps only the histories and clocks of the sources in `ids`, so that sources that left the stack
    // (replaced, undone, or a template applied with as many layers) leave nothing behind.
    void keepOnly(const std::set<Uuid>& ids);

    const std::map<Uuid, std::unique_ptr<SpaceHistory>>& spaceHistories() const { return m_histories; }
    const std::map<Uuid, ObjectClock>& objectClocks() const { return m_clocks; }

private:
    bool m_hasDevice = false;
    PipelineLookup m_pipeline;
    gl::PassEncoder* m_encoder = nullptr;
    std::map<Uuid, std::unique_ptr<SpaceHistory>> m_histories;
    std::map<Uuid, ObjectClock> m_clocks;
};

}  // namespace tessaron
