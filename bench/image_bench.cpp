// Image memory: allocating a 4096 x 4096 image of four float channels, and
// sharing one image's pixels with another.

#include <array>
#include <memory>
#include <vector>

#include "BenchSupport.h"

namespace zu::bench {
namespace {

constexpr std::int64_t kWidth = 4096;
constexpr std::int64_t kHeight = 4096;
constexpr std::int32_t kChannels = 4;
constexpr std::size_t kComponents = static_cast<std::size_t>(kWidth * kHeight * kChannels);

// Each iteration lets go of the previous pixels and obtains new ones.
void AllocateVector(benchmark::State& state) {
    std::vector<float> pixels;
    for (auto _ : state) {
        pixels = std::vector<float>(kComponents);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(AllocateVector)->Name("ImageAllocate/std_vector")->Unit(benchmark::kMicrosecond);

// Each iteration points the target at one record and then at the other, so
// that every assignment takes one owner and lets go of another.
void ShareSharedPtr(benchmark::State& state) {
    const auto first = std::make_shared<std::array<std::int64_t, 8>>();
    const auto second = std::make_shared<std::array<std::int64_t, 8>>();
    std::shared_ptr<std::array<std::int64_t, 8>> target;
    for (auto _ : state) {
        target = first;
        benchmark::DoNotOptimize(target);
        target = second;
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(ShareSharedPtr)->Name("ImageShareData/shared_ptr");

}  // namespace
}  // namespace zu::bench
