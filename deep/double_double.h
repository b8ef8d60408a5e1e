#pragma once

#include <cmath>

namespace fractal {

// An unevaluated sum hi + lo of two doubles, about 106 bits, from the error-free sum and Dekker's
// product (no fused multiply-add, so the same bits on every processor). Each operation errs by
// a few 2^-106 of its operands' magnitudes.
struct DoubleDouble {
    double hi = 0;
    double lo = 0;

    DoubleDouble() = default;
    DoubleDouble(double value) : hi(value) {}
    DoubleDouble(double high, double low) : hi(high), lo(low) {}

    double toDouble() const { return hi + lo; }

    friend DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
        const DoubleDouble sum = twoSum(a.hi, b.hi);
        return quickTwoSum(sum.hi, sum.lo + (a.lo + b.lo));
    }
    friend DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
    friend DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }
    friend DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
        const DoubleDouble product = twoProduct(a.hi, b.hi);
        return quickTwoSum(product.hi, product.lo + (a.hi * b.lo + a.lo * b.hi));
    }
    friend bool operator<(DoubleDouble a, DoubleDouble b) {
        return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo);
    }
    friend bool operator>(DoubleDouble a, DoubleDouble b) { return b < a; }
    friend DoubleDouble abs(DoubleDouble a) { return a.hi < 0 ? -a : a; }

  private:
    static DoubleDouble twoSum(double a, double b) {
        const double s = a + b;
        const double v = s - a;
        return {s, (a - (s - v)) + (b - v)};
    }
    static DoubleDouble quickTwoSum(double a, double b) {
        const double s = a + b;
        return {s, b - (s - a)};
    }
    static DoubleDouble split(double a) {
        const double c = 134217729.0 * a; // 2^27 + 1
        const double high = c - (c - a);
        return {high, a - high};
    }
    static DoubleDouble twoProduct(double a, double b) {
        const double p = a * b;
        const DoubleDouble x = split(a), y = split(b);
        return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
    }
};

} // namespace fractal
