// Image memory: allocating a 4096 x 4096 image of four float channels, and
// sharing one image's pixels with another. Ours are image buffers made by the
// shared library's creation function, used through IImageBuffer.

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
void AllocateOurs(benchmark::State& state) {
    auto image = CreateLibraryObject<abi::IImageBuffer>();
    if (Missing(state, image, "ImageBuffer")) return;
    for (auto _ : state) {
        if (Failed(state, image->Allocate(kWidth, kHeight, kChannels, common::TYPE_FLOAT),
                   "Allocate"))
            return;
        benchmark::ClobberMemory();
    }
    bool allocated = false;
    std::int64_t size = 0;
    if (image->IsAllocated(&allocated) != common::STATUS_OK || !allocated ||
        image->GetDataSize(&size) != common::STATUS_OK ||
        size != static_cast<std::int64_t>(kComponents * sizeof(float)))
        state.SkipWithError("the image has not the pixels it was given");
}
BENCHMARK(AllocateOurs)->Name("ImageAllocate/ours")->Unit(benchmark::kMicrosecond);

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
void ShareOurs(benchmark::State& state) {
    auto first = CreateLibraryObject<abi::IImageBuffer>();
    auto second = CreateLibraryObject<abi::IImageBuffer>();
    auto target = CreateLibraryObject<abi::IImageBuffer>();
    if (Missing(state, first, "ImageBuffer")) return;
    if (Failed(state, first->Allocate(64, 64, kChannels, common::TYPE_FLOAT), "Allocate") ||
        Failed(state, second->Allocate(64, 64, kChannels, common::TYPE_FLOAT), "Allocate"))
        return;
    abi::IImageBuffer* targetBuffer = target.Get();
    for (auto _ : state) {
        if (first->ShareData(targetBuffer) != common::STATUS_OK ||
            second->ShareData(targetBuffer) != common::STATUS_OK) {
            state.SkipWithError("ShareData failed");
            return;
        }
    }
    std::int32_t owners = 0;
    if (second->GetShareCount(&owners) != common::STATUS_OK || owners != 2)
        state.SkipWithError("the target does not share the pixels");
}
BENCHMARK(ShareOurs)->Name("ImageShareData/ours");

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
