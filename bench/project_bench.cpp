// Speed of the number rules and of the project file (informative: ns per call).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <string>
#include <vector>

#include "project/numbers.h"
#include "project/project_file.h"

namespace {

// Each benchmark feeds fixed inputs to one number or project-file call and hands the result to
// DoNotOptimize, so the compiler cannot drop the work. Where a table of inputs is cycled, the
// reported time is an average over its mix, so changing an entry shifts the figure.
const long double kTypical[] = {149600000000.0L, -0.00000035L, 5.972e24L, 29780.0L, 1.2345L, 3600.0L};

void BM_RenderMasked(benchmark::State& state, const char* mask) {
    std::size_t i = 0;
    for (auto _ : state) {
        // The framework picks the iteration count, so the index must wrap: with six values, i = 6
        // reads entry 0 again.
        benchmark::DoNotOptimize(RenderMasked(kTypical[i++ % std::size(kTypical)], mask));
    }
}
BENCHMARK_CAPTURE(BM_RenderMasked, six, "0.000000e-##");
BENCHMARK_CAPTURE(BM_RenderMasked, four, "0.000e-##");
BENCHMARK_CAPTURE(BM_RenderMasked, fixed, "0.000");

// The slowest corner: the ends of the extended range.
void BM_RenderMaskedExtreme(benchmark::State& state) {
    // The L suffixes matter: as plain doubles, 1e-4000 would become 0 and 1e4000 infinity.
    const long double v[] = {LDBL_MAX, LDBL_TRUE_MIN, 1e-4000L, 1e4000L};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(RenderMasked(v[i++ % std::size(v)], "0.000000e-##"));
}
BENCHMARK(BM_RenderMaskedExtreme);

void BM_FormatNumber(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(FormatNumber(kTypical[i++ % std::size(kTypical)]));
}
BENCHMARK(BM_FormatNumber);

void BM_ReadNumber(benchmark::State& state) {
    const char* texts[] = {"1.496000e11", "-3.500000e-7", "5.972E+24", "29780", "&HFFFF", "12abc"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ReadNumber(texts[i++ % std::size(texts)]));
}
BENCHMARK(BM_ReadNumber);

void BM_ReadNumberExtreme(benchmark::State& state) {
    // The first text is LDBL_MAX cut to 15 digits, so it stays just within the 80-bit range.
    const char* texts[] = {"1.18973149535723E+4932", "3.6452E-4932", "1e-4000", "1e4000"};
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ReadNumber(texts[i++ % std::size(texts)]));
}
BENCHMARK(BM_ReadNumberExtreme);

ProjectValues Sample() {
    // Bodies are filled from index 1; fields not set here keep what ProjectValues starts with.
    ProjectValues v;
    v.dt = 3600;
    v.ViewerDistance = 4.5e11;
    v.Body[1].M = 1.989e30L;
    v.Body[1].RO = 1408;
    v.Body[2].X = 1.496e11L;
    v.Body[2].VY = 29780;
    v.Body[2].M = 5.972e24L;
    v.Body[2].RO = 5510;
    return v;
}

void BM_WriteProject(benchmark::State& state) {
    ProjectValues v = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(WriteProjectBytes(v));
}
BENCHMARK(BM_WriteProject);

void BM_ReadProject(benchmark::State& state) {
    // Written once before the loop, so only the reading is timed.
    std::string bytes = WriteProjectBytes(Sample());
    for (auto _ : state) benchmark::DoNotOptimize(ReadProjectBytes(bytes));
}
BENCHMARK(BM_ReadProject);

}  // namespace

BENCHMARK_MAIN();
