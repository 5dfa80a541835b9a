// What the cards ask of Discover, the notes that point out features not yet seen: the hint waiting at a
// place ("effects": the card list), the card a note points at, and where a place is on screen. Until
// Discover is built the hooks answer nothing and take nothing; main.cpp points them at Discover then.
// Main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/uuid.h"

namespace tessaron {

struct DiscoverHooks {
    // The hint text of the first unseen feature placed at `anchor` that has one.
    std::function<std::optional<std::string>(std::string_view anchor)> hint;
    // The card the note on show points at.
    std::function<std::optional<Uuid>()> noteCard;
    // The view marked as `anchor`'s place was drawn at min…max (points) this frame.
    std::function<void(const std::string& anchor, ImVec2 min, ImVec2 max)> place;

    static DiscoverHooks& shared();

    std::optional<std::string> hintAt(std::string_view anchor) const {
        return hint ? hint(anchor) : std::nullopt;
    }
    std::optional<Uuid> note() const { return noteCard ? noteCard() : std::nullopt; }
};

// Marks the last drawn item as the place of `anchor`; no anchor marks nothing.
struct DiscoverAnchor {
    std::optional<std::string> anchor;

    void mark() const {
        const DiscoverHooks& hooks = DiscoverHooks::shared();
        if (anchor && hooks.place) hooks.place(*anchor, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    }
};

}  // namespace tessaron
