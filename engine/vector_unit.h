#pragma once

// The lane type the step in double arithmetic is written against. A unit U describes one vector
// register of doubles and what the instruction set alone can do with it:
//   kWidth                        lanes in a register
//   Real, Bits, Mask              the register as doubles, as their 64-bit patterns, and the
//                                 result of a comparison, which & and | combine
//   Words                         the 64-bit patterns unsigned, for arithmetic that wraps
//   productError(a, b, p)         a * b - p exactly, for p = a * b rounded
//   mulAdd(a, b, c)               a * b + c, fused where the unit has it: for bounds only, whose
//                                 margin covers either rounding
//   laneBits(mask)                lane k's truth in bit k
//   compare<Order>(a, b)          of two Real or two Bits, lane by lane
//   select(mask, then, otherwise), splat(double), splatBits(int64)
//   run(work)                     work(U{}) compiled for the unit's instruction set, every call
//                                 in it inlined: the one way into the unit's code
// Everything else is plain arithmetic on Real and Bits, GCC's vector extensions where the unit is
// a register, so one body serves every width. Where a comparison gives a register of all-ones
// lanes, the register type's own operators compare, choose and splat (OperatorLanes).
#include <bit>
#include <cstdint>
#include <type_traits>

namespace fractal {

// How two values compare: IEEE's order for doubles, where a NaN is unordered and only NotEqual
// holds; signed for bits.
enum class Order { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

template <typename Real, typename Bits> struct OperatorLanes {
    // x - (+0) is x for every x, a zero's sign included.
    static Real splat(double value) { return value - Real{}; }
    static Bits splatBits(std::int64_t value) { return value + Bits{}; }

    template <Order kOrder, typename T> static auto compare(T a, T b) {
        if constexpr (kOrder == Order::Less)
            return a < b;
        else if constexpr (kOrder == Order::LessEqual)
            return a <= b;
        else if constexpr (kOrder == Order::Greater)
            return a > b;
        else if constexpr (kOrder == Order::GreaterEqual)
            return a >= b;
        else if constexpr (kOrder == Order::Equal)
            return a == b;
        else
            return a != b;
    }

    template <typename M> static Real select(M where, Real then, Real otherwise) {
        return where ? then : otherwise;
    }
};

// A register of kBytes as GCC's vector extensions see it.
template <int kBytes> struct Registers {
    static constexpr int kWidth = kBytes / sizeof(double);
    typedef double Real __attribute__((vector_size(kBytes)));
    typedef std::int64_t Bits __attribute__((vector_size(kBytes)));
    typedef std::uint64_t Words __attribute__((vector_size(kBytes)));
};

// A register whose comparisons give all-ones lanes, handled by its operators.
template <int kBytes>
struct RegisterLanes
    : Registers<kBytes>,
      OperatorLanes<typename Registers<kBytes>::Real, typename Registers<kBytes>::Bits> {
    using Mask = typename Registers<kBytes>::Bits;
};

// One double at a time: the portable arithmetic's first look, and the model of every unit.
struct ScalarUnit : OperatorLanes<double, std::int64_t> {
    static constexpr int kWidth = 1;
    using Real = double;
    using Bits = std::int64_t;
    using Words = std::uint64_t;
    using Mask = bool;

    // Dekker's product, which needs no fused multiply-add: exact while no part leaves the normal
    // range; below it the error may lose bits under 2^-1074, and past 2^996 it is NaN.
    static double productError(double a, double b, double p) {
        const auto split = [](double v, double& high, double& low) {
            const double scaled = 134217729.0 * v; // 2^27 + 1
            high = scaled - (scaled - v);
            low = v - high;
        };
        double aHigh, aLow, bHigh, bLow;
        split(a, aHigh, aLow);
        split(b, bHigh, bLow);
        return ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
    }

    static double mulAdd(double a, double b, double c) { return a * b + c; }

    static unsigned laneBits(bool mask) { return mask; }

    template <typename Work> static auto run(Work work) { return work(ScalarUnit{}); }
};

template <typename U> using Real = typename U::Real;
template <typename U> using Bits = typename U::Bits;
template <typename U> using Mask = typename U::Mask;

// Lane k's truth in bit k, lane by lane, for units without an instruction that gathers them.
template <typename M> unsigned gatherLaneBits(M mask, int width) {
    unsigned bits = 0;
    for (int k = 0; k < width; ++k)
        bits |= static_cast<unsigned>(mask[k] != 0) << k;
    return bits;
}

template <typename U, Order kOrder, typename T> Mask<U> compare(T a, T b) {
    return U::template compare<kOrder>(a, b);
}

template <typename U> Real<U> splat(double value) {
    return U::splat(value);
}

template <typename U> Bits<U> splatBits(std::int64_t value) {
    return U::splatBits(value);
}

// Registers from and to arrays aligned to the register. Through the register's own type, which
// GCC lets alias its lanes' type: a copy through memcpy may alias anything, so every value kept
// in memory nearby would be read again after each store.
template <typename U> Real<U> load(const double* from) {
    return *reinterpret_cast<const Real<U>*>(from);
}

template <typename U, typename Word> Bits<U> loadBits(const Word* from) {
    static_assert(sizeof(Word) == 8 && std::is_integral_v<Word>);
    return *reinterpret_cast<const Bits<U>*>(from);
}

template <typename U> void store(double* to, Real<U> value) {
    *reinterpret_cast<Real<U>*>(to) = value;
}

template <typename U, typename Word> void storeBits(Word* to, Bits<U> value) {
    static_assert(sizeof(Word) == 8 && std::is_integral_v<Word>);
    *reinterpret_cast<Bits<U>*>(to) = value;
}

// 0, 1, 2, ... in the lanes.
template <typename U> Bits<U> laneIndices() {
    Bits<U> indices{};
    for (int k = 0; k < U::kWidth; ++k)
        indices[k] = k;
    return indices;
}

// a + b on the bits, wrapping around as the integer unit does.
template <typename U> Bits<U> wrappingAdd(Bits<U> a, std::int64_t b) {
    using Words = typename U::Words;
    return std::bit_cast<Bits<U>>(std::bit_cast<Words>(a) + static_cast<std::uint64_t>(b));
}

template <typename U> Bits<U> bitsOf(Real<U> value) {
    return std::bit_cast<Bits<U>>(value);
}

template <typename U> Real<U> fromBits(Bits<U> bits) {
    return std::bit_cast<Real<U>>(bits);
}

inline constexpr std::int64_t kSignBit = INT64_MIN;

template <typename U> Bits<U> signOf(Real<U> value) {
    return bitsOf<U>(value) & kSignBit;
}

template <typename U> Bits<U> magnitudeBits(Real<U> value) {
    return bitsOf<U>(value) & INT64_MAX;
}

template <typename U> Real<U> magnitude(Real<U> value) {
    return fromBits<U>(magnitudeBits<U>(value));
}

// Lanes where a value is a zero of either sign.
template <typename U> Mask<U> isZero(Real<U> value) {
    return compare<U, Order::Equal>(value, Real<U>{});
}

template <typename U> Mask<U> isNonZero(Real<U> value) {
    return compare<U, Order::NotEqual>(value, Real<U>{});
}

template <typename U> bool any(Mask<U> mask) {
    return U::laneBits(mask) != 0;
}

} // namespace fractal
