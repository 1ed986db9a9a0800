#include <benchmark/benchmark.h>

#include "BenchSupport.h"

// Objects of the library that benchmarks keep between runs are released
// here, while the library is fully alive, rather than during static
// destruction, whose order against the library's own statics is not fixed.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    zu::bench::RunCleanups();
    benchmark::Shutdown();
    return 0;
}
