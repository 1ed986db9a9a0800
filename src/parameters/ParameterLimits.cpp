/*
 * Reads variants as numbers or text so that values of different types can be compared. A value's
 * type code picks a reader from a table built at compile time, and each number is widened to long
 * double. A null value, a failing call or a type without a reader gives an empty result.
 */
#include "parameters/ParameterLimits.h"

#include <array>
#include <string_view>

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
namespace {

using NumberReader = bool (*)(IVariant*, long double&) noexcept;

template <class T, Status (IVariant::*Get)(T*) noexcept>
bool ReadNumber(IVariant* value, long double& number) noexcept {
    T held{};
    if ((value->*Get)(&held) != STATUS_OK) return false;
    number = static_cast<long double>(held);
    return true;
}

// The reader of each scalar code, by code; null for bool and the others.
constexpr std::array<NumberReader, TYPE_BYTE + 1> kNumberReaders = [] {
    std::array<NumberReader, TYPE_BYTE + 1> readers{};
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    readers[Code] = &ReadNumber<Element, &IVariant::Get##Name>;
#include "zu/common/api/DataTypes.def"
    // Must follow the include, so that it overrides a reader set there; bool then does not count
    // as a number.
    readers[TYPE_BOOL] = nullptr;
    return readers;
}();

std::optional<std::int64_t> CodeOf(IVariant* value) noexcept {
    std::int64_t code = TYPE_VOID;
    if (value == nullptr || value->GetType(&code) != STATUS_OK) return std::nullopt;
    return code;
}

std::optional<std::string_view> TextOf(IVariant* value) noexcept {
    const char* text = nullptr;
    std::uint64_t length = 0;
    // An empty code never equals TYPE_STRING, so a null value returns here before it is
    // dereferenced.
    if (CodeOf(value) != TYPE_STRING || value->GetStringData(&text, &length) != STATUS_OK)
        return std::nullopt;
    return std::string_view(text != nullptr ? text : "", text != nullptr ? length : 0);
}

}  // namespace

bool IsNumericScalar(std::int64_t code) noexcept {
    // The bounds are tested first because the code indexes the table.
    return code >= 0 && code < static_cast<std::int64_t>(kNumberReaders.size()) &&
           kNumberReaders[code] != nullptr;
}

std::optional<long double> NumberOf(IVariant* value) noexcept {
    const std::optional<std::int64_t> code = CodeOf(value);
    if (!code || !IsNumericScalar(*code)) return std::nullopt;
    long double number = 0;
    if (!kNumberReaders[*code](value, number)) return std::nullopt;
    return number;
}

bool SameValue(IVariant* first, IVariant* second) noexcept {
    // An integer 3 equals a floating 3.0, but a number never equals text, whose NumberOf is empty.
    // Two bools have neither number nor text, so they compare as different.
    if (const auto number = NumberOf(first)) return number == NumberOf(second);
    const auto text = TextOf(first);
    return text && text == TextOf(second);
}

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
