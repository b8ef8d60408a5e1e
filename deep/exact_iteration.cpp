#include "deep/exact_iteration.h"

namespace fractal {

namespace {

constexpr std::int64_t kStepsBetweenStopChecks = 1024;

// x = X / D and y = Y / D over a common denominator D > 0.
void commonDenominator(const mpq_class& x, const mpq_class& y, mpz_class& numeratorX,
                       mpz_class& numeratorY, mpz_class& denominator) {
    mpz_lcm(denominator.get_mpz_t(), x.get_den_mpz_t(), y.get_den_mpz_t());
    numeratorX = x.get_num() * (denominator / x.get_den());
    numeratorY = y.get_num() * (denominator / y.get_den());
}

} // namespace

ExactIteration::ExactIteration(const DeepInputs& in) : type_(in.type), maxIter_(in.maxIter) {
    if (type_ != kMandelbrot) {
        commonDenominator(in.jx.rational(), in.jy.rational(), a_, b_, e_);
        modulus_ = a_ * a_ + b_ * b_;
    }
}

bool ExactIteration::tooLarge() const {
    for (const mpz_class* n : {&x_, &y_, &d_})
        if (mpz_sizeinbase(n->get_mpz_t(), 2) > kMostBits)
            return true;
    return false;
}

// z^2 + c = ((X^2 - Y^2) E + A D^2 + i (2 X Y E + B D^2)) / (D^2 E).
void ExactIteration::step() {
    const mpz_class dd = d_ * d_;
    const mpz_class x = (x_ * x_ - y_ * y_) * e_ + a_ * dd;
    y_ = 2 * x_ * y_ * e_ + b_ * dd;
    x_ = x;
    d_ = dd * e_;
}

// Mandelbrot: |z|^2 > 4, that is X^2 + Y^2 > 4 D^2.
bool ExactIteration::escapedAfterStep() const {
    return x_ * x_ + y_ * y_ > 4 * d_ * d_;
}

// Julia: |z' - c|^2 = |z|^4 > 4 + |c|, in integers: with N = (X^2 + Y^2)^2 - 4 D^4 this is
// N / D^4 > sqrt(A^2 + B^2) / E, that is N > 0 and N^2 E^2 > D^8 (A^2 + B^2).
bool ExactIteration::escapesAtStep() const {
    const mpz_class squares = x_ * x_ + y_ * y_;
    const mpz_class d4 = (d_ * d_) * (d_ * d_);
    const mpz_class n = squares * squares - 4 * d4;
    if (n <= 0)
        return false;
    return (n * e_) * (n * e_) > d4 * d4 * modulus_;
}

std::optional<std::int64_t> ExactIteration::count(const mpq_class& x, const mpq_class& y,
                                                  std::stop_token stop) {
    if (type_ == kMandelbrot) {
        commonDenominator(x, y, a_, b_, e_);
        x_ = 0;
        y_ = 0;
        d_ = 1;
    } else {
        commonDenominator(x, y, x_, y_, d_);
    }
    std::int64_t count = 0;
    for (; count <= maxIter_; ++count) {
        if (tooLarge() || (count % kStepsBetweenStopChecks == kStepsBetweenStopChecks - 1 &&
                           stop.stop_requested()))
            return std::nullopt;
        if (type_ == kMandelbrot) {
            step();
            if (escapedAfterStep())
                return count;
        } else {
            if (escapesAtStep())
                return count;
            step();
        }
    }
    return count;
}

} // namespace fractal
