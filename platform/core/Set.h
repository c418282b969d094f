// Sets of enumerations: bit n stands for the member with ordinal n.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "platform/core/Exception.h"

namespace platform {

template <unsigned Bits>
using SetStorage = std::conditional_t<(Bits <= 8), uint8_t,
                   std::conditional_t<(Bits <= 16), uint16_t,
                   std::conditional_t<(Bits <= 32), uint32_t, uint64_t>>>;

template <class E, unsigned Bits = 32>
class Set {
    static_assert(std::is_enum_v<E>, "Set<> holds members of an enumeration");
    static_assert(Bits >= 1 && Bits <= 64, "Set<> holds at most 64 members");

public:
    using Storage = SetStorage<Bits>;

    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> Members) {
        for (E M : Members) Include(M);
    }

    static constexpr Set FromBits(uint64_t B) {
        Set S;
        S.FBits = static_cast<Storage>(B);
        return S;
    }
    constexpr uint64_t ToBits() const { return FBits; }

    constexpr bool Contains(E M) const { return (FBits & Mask(M)) != 0; }
    constexpr Set& Include(E M) { FBits = Storage(FBits | Mask(M)); return *this; }
    constexpr Set& Exclude(E M) { FBits = Storage(FBits & ~Mask(M)); return *this; }
    constexpr bool Empty() const { return FBits == 0; }

    constexpr Set operator+(Set O) const { return FromBits(FBits | O.FBits); }
    constexpr Set operator-(Set O) const { return FromBits(FBits & ~O.FBits); }
    constexpr Set operator*(Set O) const { return FromBits(FBits & O.FBits); }
    constexpr bool operator==(const Set&) const = default;
    /// A subset test, as the platform's "<=" on sets.
    constexpr bool operator<=(Set O) const { return (FBits & ~O.FBits) == 0; }

private:
    static constexpr Storage Mask(E M) {
        auto Ord = static_cast<unsigned>(M);
        VELT_ASSERT(Ord < Bits);
        return Storage(Storage(1) << Ord);
    }
    Storage FBits = 0;
};

} // namespace platform
