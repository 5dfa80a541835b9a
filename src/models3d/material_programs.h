// The programs a kit makes for one material each, beside its program for all: a shader whose material
// number is fixed folds every other material's steps away, where a software rasteriser would run them
// all for every pixel. Kept by material once tried, none where the build failed.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/gl/program.h"

namespace tessaron::models3d {

class MaterialPrograms {
public:
    // The program made for `material`, or `forAll` when none was made. Thread of the programs' context.
    const gl::Program& programFor(int material, const gl::Program& forAll) const {
        const std::lock_guard hold(m_lock);
        const auto made = m_programs.find(material);
        return made != m_programs.end() && made->second ? *made->second : forAll;
    }
    // Whether a program for `material` was tried yet (made, or failed).
    bool tried(int material) const {
        const std::lock_guard hold(m_lock);
        return m_programs.count(material) > 0;
    }
    // Makes the program for `material` with `build` now, unless one was tried; a build that gives none
    // is kept as failed. Thread of the programs' context.
    template <typename Build>
    void make(int material, const Build& build) {
        if (tried(material)) return;
        std::optional<gl::Program> program = build();
        const std::lock_guard hold(m_lock);
        m_programs[material] = program ? std::make_shared<const gl::Program>(std::move(*program)) : nullptr;
    }

private:
    mutable std::mutex m_lock;
    std::map<int, std::shared_ptr<const gl::Program>> m_programs;
};

}  // namespace tessaron::models3d
