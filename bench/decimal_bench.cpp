// Deep mode's decimals at the depth limits: each should take well under a second, however long
// the text (one pass over it) and however many zeros the arithmetic leaves (counted at once).
#include "deep/decimal.h"
#include "deep/location.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace fractal;

namespace {

std::string millionDigits() {
    std::string text = "-0.";
    for (int k = 0; k < 999991; ++k)
        text += static_cast<char>('1' + k % 9);
    return text;
}

void BM_ParseAMillionDigitCentre(benchmark::State& state) {
    const std::string text = millionDigits();
    for (auto _ : state)
        benchmark::DoNotOptimize(Decimal::parse(text));
}
BENCHMARK(BM_ParseAMillionDigitCentre)->Unit(benchmark::kMillisecond);

void BM_ParseTenMillionTrailingZeros(benchmark::State& state) {
    const std::string text = "0.3" + std::string(10000000, '0');
    for (auto _ : state)
        benchmark::DoNotOptimize(Decimal::parse(text));
}
BENCHMARK(BM_ParseTenMillionTrailingZeros)->Unit(benchmark::kMillisecond);

void BM_SumEndingInAMillionZeros(benchmark::State& state) {
    const Decimal a = Decimal::parse("0." + std::string(999999, '7') + "1");
    const Decimal b = Decimal::parse("0." + std::string(999999, '2') + "9");
    for (auto _ : state)
        benchmark::DoNotOptimize(a + b);
}
BENCHMARK(BM_SumEndingInAMillionZeros)->Unit(benchmark::kMillisecond);

void BM_PrintALocationNearTheLimit(benchmark::State& state) {
    const Location location{Decimal::parse("-0.75"), Decimal::parse("0.1"),
                            Decimal::parse("1.2345e999970"), 1000};
    for (auto _ : state)
        benchmark::DoNotOptimize(locationText(viewLocation(locationView(location, {8, 8}), 1000)));
}
BENCHMARK(BM_PrintALocationNearTheLimit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
