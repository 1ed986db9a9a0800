#include "platform/UuidGenerator.h"

#include <random>

namespace zu::common {
namespace {

std::uint32_t ReadRandomDevice() {
    std::random_device device;
    return device();
}

}  // namespace

inline namespace v1_5d {

ZU_COMMON_EXPORT void GenerateUuidV6(Uuid& out) noexcept {
    using abi::impl_1_5d::UuidGenerator;
    // Null for the rest of the process when creation failed.
    static const std::unique_ptr<UuidGenerator> generator =
        UuidGenerator::Create(&abi::impl_1_5d::GetUuidTimestamp, &ReadRandomDevice);
    if (!generator) {
        out = Uuid{};
        return;
    }
    generator->Generate(out);
}

}  // namespace v1_5d
}  // namespace zu::common
