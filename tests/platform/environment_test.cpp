/*
 * Checks that GetEnvironmentVar returns a variable's value as UTF-8, and an empty string when
 * there is no value or it is too long. The tests set one shared variable through a scoped object
 * and read it back while that object lives. Length is counted in UTF-16 units, not bytes: 32766 is
 * the longest value returned.
 */
#include "zu/common/api/Environment.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zu::common {
namespace {

using test::ScopedEnvironmentVariable;

constexpr const char* kVariable = "ZU_ENVIRONMENT_TEST_VARIABLE";

std::string Repeat(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(EnvironmentVar, ReturnsTheValueInUtf8) {
    for (const std::string& value : {std::string("plain"), std::string("a=b=c"),
                                     std::string("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")}) {
        const ScopedEnvironmentVariable variable(kVariable, value);
        EXPECT_EQ(GetEnvironmentVar(kVariable), value);
    }
}

TEST(EnvironmentVar, ReadsTheNameUpToAnEmbeddedZero) {
    const ScopedEnvironmentVariable variable(kVariable, "found");
    // The explicit length 5 keeps the leading zero; built from the bare literal, the added string
    // would be empty.
    const std::string name = std::string(kVariable) + std::string("\0tail", 5);
    EXPECT_EQ(GetEnvironmentVar(name), "found");
}

TEST(EnvironmentVar, GivesNothingForWhatIsNotAValue) {
    const ScopedEnvironmentVariable empty(kVariable, "");
    // In turn: a variable set to nothing, an empty name, an unset name, and a name with the byte
    // FF, which UTF-8 never uses.
    for (std::string_view name : {std::string_view(kVariable), std::string_view(),
                                  std::string_view("ZU_ENVIRONMENT_TEST_UNSET"),
                                  std::string_view("ZU_ENVIRONMENT_TEST_\xFF")}) {
        EXPECT_EQ(GetEnvironmentVar(name), "") << name;
    }
}

struct LengthCase {
    std::string value;
    bool returned;
};

void ExpectReturnedOnlyWhenBelowTheLimit(const std::vector<LengthCase>& cases) {
    for (const LengthCase& c : cases) {
        const ScopedEnvironmentVariable variable(kVariable, c.value);
        // Prints the size on failure.
        EXPECT_EQ(GetEnvironmentVar(kVariable), c.returned ? c.value : "") << c.value.size();
    }
}

// The second value has 98298 bytes but 32766 units, so counting bytes would wrongly drop it.
TEST(EnvironmentVar, ReturnsValuesBelow32767Utf16Units) {
    ExpectReturnedOnlyWhenBelowTheLimit({
        {std::string(32766, 'a'), true},
        {Repeat("\xE2\x82\xAC", 32766), true},      // 3 bytes, 1 unit each
        {Repeat("\xF0\x9F\x98\x80", 16383), true},  // 4 bytes, 2 units each
    });
}

#if !defined(_WIN32)
// Windows keeps no value this long: its environment cuts a value to fit below
// the limit when it is set.
TEST(EnvironmentVar, ReturnsNothingFrom32767Utf16Units_LinuxOnly) {
    ExpectReturnedOnlyWhenBelowTheLimit({
        {std::string(32767, 'a'), false},
        {Repeat("\xF0\x9F\x98\x80", 16383) + "a", false},  // 32767 units
        {std::string(100000, 'b'), false},
    });
}
#endif

}  // namespace
}  // namespace zu::common
