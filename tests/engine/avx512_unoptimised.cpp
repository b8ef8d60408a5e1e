// Compiled without optimisation, as a Debug build compiles the kernels: there the intrinsics are
// macros whose immediate must be a constant the compiler sees. Building this is the test.
#include "engine/avx512_unit.h"

namespace fractal {

template <Order... kOrders> void compareInEveryOrder(Avx512Unit::Real a, Avx512Unit::Bits b) {
    (Avx512Unit::compare<kOrders>(a, a), ...);
    (Avx512Unit::compare<kOrders>(b, b), ...);
}

template void
    compareInEveryOrder<Order::Less, Order::LessEqual, Order::Greater, Order::GreaterEqual,
                        Order::Equal, Order::NotEqual>(Avx512Unit::Real, Avx512Unit::Bits);

} // namespace fractal
