// Identifiers of cards, media layers, groups, markers, templates and presets: 128-bit UUIDs, written as
// 36 characters of upper-case hexadecimal in groups of 8-4-4-4-12 and read in either letter case.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaron {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero bits). Records never hold it once made; it marks "not set yet".
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : m_bytes(bytes) {}

    // A fresh random (version 4) identifier from the system's random source. Any thread.
    static Uuid random();

    // An identifier that is always the same for the same name (version 8, built from a 128-bit hash of
    // the name): for records that must keep one identity across reads when the stored data has none.
    static Uuid derived(std::string_view name);

    // Reads the 36-character text form (8-4-4-4-12 hexadecimal digits, either case). Anything else,
    // including surrounding spaces or braces, gives none.
    static std::optional<Uuid> parse(std::string_view text);

    // The 36-character text form in upper case, e.g. "3F2504E0-4F89-41D3-9A0C-0305E82C3301".
    std::string text() const;

    bool isNil() const { return *this == Uuid(); }
    const Bytes& bytes() const { return m_bytes; }

    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes m_bytes{};
};

struct UuidHash {
    std::size_t operator()(const Uuid& id) const noexcept;
};

}  // namespace tessaron

template <>
struct std::hash<tessaron::Uuid> {
    std::size_t operator()(const tessaron::Uuid& id) const noexcept { return tessaron::UuidHash()(id); }
};
