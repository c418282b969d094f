// Sets of enumerations: bit n stands for the member with ordinal n.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "platform/core/Exception.h"

namespace platform {

/// The smallest unsigned integer that holds Bits bits (8, 16, 32 or 64): a
/// set's stored form, as the bit layouts the library names need.
template <unsigned Bits>
using SetStorage = std::conditional_t<(Bits <= 8), uint8_t,
                   std::conditional_t<(Bits <= 16), uint16_t,
                   std::conditional_t<(Bits <= 32), uint32_t, uint64_t>>>;

/// A set of members of the enumeration E, at most Bits of them (ordinals 0
/// to Bits - 1): bit n stands for the member of ordinal n. A value type,
/// written as a braced list: `TComponentState{csLoading, csReading}`.
/// Including or testing a member whose ordinal is not below Bits raises
/// EAssertionFailed.
template <class E, unsigned Bits = 32>
class Set {
    static_assert(std::is_enum_v<E>, "Set<> holds members of an enumeration");
    static_assert(Bits >= 1 && Bits <= 64, "Set<> holds at most 64 members");

public:
    /// The stored form: bit n for ordinal n.
    using Storage = SetStorage<Bits>;

    /// The empty set.
    constexpr Set() = default;
    /// The set of the members listed.
    constexpr Set(std::initializer_list<E> Members) {
        for (E M : Members) Include(M);
    }

    /// The set whose bits are B; bits beyond the width are dropped.
    static constexpr Set FromBits(uint64_t B) {
        Set S;
        S.FBits = static_cast<Storage>(B);
        return S;
    }
    /// The bits, as published properties and form files store a set.
    constexpr uint64_t ToBits() const { return FBits; }

    /// M is a member.
    constexpr bool Contains(E M) const { return (FBits & Mask(M)) != 0; }
    /// Adds M, and returns this set to chain more.
    constexpr Set& Include(E M) { FBits = Storage(FBits | Mask(M)); return *this; }
    /// Takes M out, and returns this set to chain more.
    constexpr Set& Exclude(E M) { FBits = Storage(FBits & ~Mask(M)); return *this; }
    /// No member at all.
    constexpr bool Empty() const { return FBits == 0; }

    /// Union.
    constexpr Set operator+(Set O) const { return FromBits(FBits | O.FBits); }
    /// Difference: the members of this set that O lacks.
    constexpr Set operator-(Set O) const { return FromBits(FBits & ~O.FBits); }
    /// Intersection.
    constexpr Set operator*(Set O) const { return FromBits(FBits & O.FBits); }
    /// The same members.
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
