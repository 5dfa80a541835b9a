// A sampler object: how the texture bound at a unit is filtered and wrapped, whatever the texture's own
// settings. The GL object belongs to the context current when it was made.
#pragma once

namespace tessaron::gl {

struct SamplerSettings {
    bool repeat = false;   // repeat past the edges (tiles), else clamp to the edge
    bool mipmaps = true;   // blend between levels (linear), else read level 0 only
    bool compare = false;  // a depth comparison sampler: less-or-equal against the reference, 1 = passes
};

class Sampler {
public:
    // Linear filtering within a level, as `settings` says otherwise. Thread of the current context.
    explicit Sampler(const SamplerSettings& settings);
    Sampler(Sampler&& other) noexcept;
    Sampler& operator=(Sampler&& other) noexcept;
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // Uses this sampler for texture unit `unit` (0…15).
    void bind(int unit) const;
    // Leaves unit `unit` to its texture's own settings.
    static void unbind(int unit);

    unsigned id() const { return m_id; }

private:
    unsigned m_id = 0;
};

}  // namespace tessaron::gl
