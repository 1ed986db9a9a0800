// Limits that a parameter's maker declares, checked before a value is taken,
// and what hosts read back of the declarations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "parameters/ParameterLimits.h"
#include "support/ArchiveTestSupport.h"
#include "support/ParameterFixtures.h"
#include "support/TestInterfaces.h"
#include "zu/common/api/ParameterDeclarer.h"
#include "zu/common/api/VariantValues.h"

namespace zu::common::test {
namespace {

using abi::IParameter;
using abi::IParameterDeclaration;
using abi::IParameterDescription;
using abi::IVariant;

// Gives another interface of the same parameter as a borrowed pointer, usable only while the
// OwnedParameter lives. A failed query is recorded as a test failure and gives null, which callers
// check where they go on to use it.
template <class I>
I* InterfaceOfParameter(IParameter* parameter) {
    void* raw = nullptr;
    EXPECT_EQ(parameter->QueryInterface(&I::IID, &raw), STATUS_OK);
    auto* result = static_cast<I*>(raw);
    if (result != nullptr) result->Release();  // parameters count no references
    return result;
}

// Makes a parameter that accepts no interface: the nullopt stands where the "Mask" parameter
// further down passes an interface id. Without a handler argument, no handler is asked about
// changes.
OwnedParameter MakeWithHandler(std::string_view name, DataType type, IVariant* defaultValue,
                               abi::IParameterChangeHandler* handler = nullptr) {
    return OwnedParameter(
        MakeParameter(name, type, std::nullopt, nullptr, 0, defaultValue, handler));
}

// A refused value leaves the parameter as it was: current and committed
// value, the modified flag, and the handler never asked.
TEST(ParameterLimits, ARefusedValueLeavesTheParameterAsItWas) {
    InterfacePtr<RecordingHandler> handler;
    handler.Attach(new RecordingHandler());
    OwnedParameter gain = MakeWithHandler("Gain", TYPE_FLOAT, FloatValue(1.f).Get(), handler.Get());
    // Limits are declared on a finished parameter, so its default must already fit them: 1 lies
    // within 0 to 8.
    ASSERT_EQ(ParameterDeclarer(gain.Get()).Range(0.f, 8.f).GetStatus(), STATUS_OK);

    struct Case {
        float value;
        Status status;
    };
    // Both ends of the range belong to it. The accepted values come first, so the refused ones
    // meet a parameter that has moved from its default of 1 to 2.5, and a refusal that reset it
    // would show. NaN is neither below 0 nor above 8, so a check that only looked for values
    // beyond a bound would let it through.
    const Case cases[] = {
        {0.f, STATUS_OK},
        {8.f, STATUS_OK},
        {2.5f, STATUS_OK},
        {8.001f, STATUS_INVALID_ARGUMENT},
        {-0.5f, STATUS_INVALID_ARGUMENT},
        {std::numeric_limits<float>::quiet_NaN(), STATUS_INVALID_ARGUMENT},
        {std::numeric_limits<float>::infinity(), STATUS_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto before = FloatOf(ValueOf(gain.Get(), IParameter::CURRENT_VALUE).Get());
        // The handler records each change it is asked about, so an unchanged count means that the
        // limits were checked before the handler.
        const std::size_t asked = handler->m_changed.size();
        EXPECT_EQ(gain->SetValue(FloatValue(c.value).Get()), c.status);
        const auto after = FloatOf(ValueOf(gain.Get(), IParameter::CURRENT_VALUE).Get());
        if (c.status == STATUS_OK) {
            EXPECT_EQ(after, c.value);
        } else {
            EXPECT_EQ(after, before);
            // The value accepted last was committed as well, so for the refused cases both values
            // are expected to be 2.5.
            EXPECT_EQ(FloatOf(ValueOf(gain.Get(), IParameter::COMMITTED_VALUE).Get()), before);
            EXPECT_EQ(handler->m_changed.size(), asked);
            EXPECT_FALSE(IsModified(gain.Get()));
        }
    }
}

// Ranges compare exactly in the parameter's own type, 64-bit integers too.
TEST(ParameterLimits, RangesOfEveryNumericWidthCompareExactly) {
    // Doubles near 2^62 lie 1024 apart, so big - 1, big + 2 and big + 3 all become 2^62 when
    // converted. A comparison made in double would accept the two values that are refused below.
    constexpr std::int64_t big = (std::int64_t{1} << 62) + 1;
    OwnedParameter count = MakeWithHandler("Count", TYPE_INT64, MakeVariant(big).Get());
    ASSERT_EQ(ParameterDeclarer(count.Get()).Range(big, big + 2).GetStatus(), STATUS_OK);
    EXPECT_EQ(count->SetValue(MakeVariant(big + 2).Get()), STATUS_OK);
    EXPECT_EQ(count->SetValue(MakeVariant(big + 3).Get()), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(count->SetValue(MakeVariant(big - 1).Get()), STATUS_INVALID_ARGUMENT);

    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    OwnedParameter size = MakeWithHandler("Size", TYPE_UINT64, MakeVariant(top - 1).Get());
    // A minimum equal to the maximum is a valid range of one value. As doubles, top - 1 and top
    // both become 2^64, so only an exact comparison refuses top.
    ASSERT_EQ(ParameterDeclarer(size.Get()).Range(top - 1, top - 1).GetStatus(), STATUS_OK);
    EXPECT_EQ(size->SetValue(MakeVariant(top).Get()), STATUS_INVALID_ARGUMENT);

    OwnedParameter passes = MakeWithHandler("Passes", TYPE_INT32, Int32Value(1).Get());
    ASSERT_EQ(ParameterDeclarer(passes.Get()).Range(1, 4).GetStatus(), STATUS_OK);
    EXPECT_EQ(passes->SetValue(Int32Value(5).Get()), STATUS_INVALID_ARGUMENT);
    // The refused 5 does not get in the way of a reset: the default, 1, lies within 1 to 4.
    EXPECT_EQ(passes->ResetToDefault(), STATUS_OK);
}

// The order the limits use, across the kinds a number can be held in: exact
// where a double cannot hold the integer, and unordered with a NaN.
TEST(ParameterLimits, NumbersOfEveryKindOrderExactly) {
    using abi::ZU_IMPL_NAMESPACE::Compare;
    using abi::ZU_IMPL_NAMESPACE::Number;
    using Kind = Number::Kind;
    // A Number is a kind followed by one slot for each kind: signed, unsigned, real. These helpers
    // fill the slot that the kind names and leave the others 0.
    const auto Signed = [](std::int64_t n) { return Number{Kind::SIGNED, n, 0, 0}; };
    const auto Unsigned = [](std::uint64_t n) { return Number{Kind::UNSIGNED, 0, n, 0}; };
    const auto Real = [](double d) { return Number{Kind::REAL, 0, 0, d}; };
    constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    constexpr std::uint64_t uint64Max = std::numeric_limits<std::uint64_t>::max();
    // Powers of two are exact as doubles. These two are each one past the largest signed and
    // unsigned 64-bit integers, values that a double cannot hold themselves.
    const double two63 = std::ldexp(1.0, 63), two64 = std::ldexp(1.0, 64);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* label;
        Number first, second;
        std::partial_ordering expected;
    };
    // The rows are pairs that a simple conversion gets wrong. Turned into an unsigned number, -1
    // equals the largest one. 2^63 does not fit a signed integer. Cutting off fractions makes 3
    // and 3.5 equal, as it does -3 and -3.5, or 0 and -0.5, so the fraction has to decide. Doubles
    // just beyond -2^63 lie 2048 apart, so subtracting 1 would be rounded away, while 4096 gives a
    // different number.
    const Case cases[] = {
        {"-1 against the largest unsigned", Signed(-1), Unsigned(uint64Max),
         std::partial_ordering::less},
        {"largest signed against 2^63", Unsigned(std::uint64_t{1} << 63), Signed(int64Max),
         std::partial_ordering::greater},
        {"equal across signedness", Signed(7), Unsigned(7), std::partial_ordering::equivalent},
        // 2^63 - 1 rounds to 2^63 as a double: a rounding comparison calls them equal.
        {"largest signed below 2^63", Signed(int64Max), Real(two63), std::partial_ordering::less},
        {"smallest signed is -2^63", Signed(int64Min), Real(-two63),
         std::partial_ordering::equivalent},
        {"below the smallest signed", Real(-two63 - 4096), Signed(int64Min),
         std::partial_ordering::less},
        {"largest unsigned below 2^64", Unsigned(uint64Max), Real(two64),
         std::partial_ordering::less},
        {"2^62 + 1 above 2^62", Signed((std::int64_t{1} << 62) + 1), Real(std::ldexp(1.0, 62)),
         std::partial_ordering::greater},
        {"a fraction breaks a tie", Signed(3), Real(3.5), std::partial_ordering::less},
        {"a negative fraction", Signed(-3), Real(-3.5), std::partial_ordering::greater},
        {"unsigned against a negative", Unsigned(0), Real(-0.5), std::partial_ordering::greater},
        {"zero against minus zero", Unsigned(0), Real(-0.0), std::partial_ordering::equivalent},
        {"infinity above every integer", Real(infinity), Unsigned(uint64Max),
         std::partial_ordering::greater},
        {"minus infinity below every integer", Signed(int64Min), Real(-infinity),
         std::partial_ordering::greater},
        {"NaN against an integer", Signed(0), Real(nan), std::partial_ordering::unordered},
        {"an integer against NaN", Real(nan), Unsigned(0), std::partial_ordering::unordered},
        {"NaN against itself", Real(nan), Real(nan), std::partial_ordering::unordered},
        {"two doubles", Real(0.1), Real(0.2), std::partial_ordering::less},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An unordered result equals itself as a value of partial_ordering, so the NaN rows can be
        // compared like the others.
        EXPECT_EQ(Compare(c.first, c.second), c.expected);
    }
}

TEST(ParameterLimits, AllowedValuesAndAHookRefuseWhatTheyDoNotList) {
    OwnedParameter mode = MakeWithHandler("Mode", TYPE_STRING, StringValue("fast").Get());
    // The default must be in the list too, and "fast" is.
    ASSERT_EQ(ParameterDeclarer(mode.Get()).AllowedValues({"fast", "exact"}).GetStatus(),
              STATUS_OK);
    EXPECT_EQ(mode->SetValue(StringValue("exact").Get()), STATUS_OK);
    // Strings must match exactly, upper and lower case included, and an empty string is refused
    // like any other that is not listed.
    EXPECT_EQ(mode->SetValue(StringValue("Exact").Get()), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(mode->SetValue(StringValue("").Get()), STATUS_INVALID_ARGUMENT);

    OwnedParameter even = MakeWithHandler("Even", TYPE_INT32, Int32Value(2).Get());
    int asked = 0;
    ASSERT_EQ(ParameterDeclarer(even.Get())
                  .Check([&asked](IVariant* value) {
                      ++asked;
                      // A value that cannot be read as an int32 counts as 1, which is odd, so the
                      // hook refuses it instead of failing.
                      return VariantValue<std::int32_t>(value).value_or(1) % 2 == 0;
                  })
                  .GetStatus(),
              STATUS_OK);
    EXPECT_EQ(asked, 1) << "the default is checked when the hook is declared";
    EXPECT_EQ(even->SetValue(Int32Value(4).Get()), STATUS_OK);
    EXPECT_EQ(even->SetValue(Int32Value(3).Get()), STATUS_INVALID_ARGUMENT);
    // The refused 3 leaves the 4 accepted before it.
    EXPECT_EQ(Int32Of(ValueOf(even.Get(), IParameter::CURRENT_VALUE).Get()), 4);
    // The type is checked first: a value of another code never reaches the hook.
    const int before = asked;
    EXPECT_EQ(even->SetValue(FloatValue(4.f).Get()), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(asked, before);
}

// A declaration that cannot hold is refused and changes nothing.
TEST(ParameterLimits, DeclarationsThatCannotHoldAreRefused) {
    // The cases share these three parameters. Anything a refused declaration left behind would
    // reach the cases after it and the checks at the end.
    OwnedParameter gain = MakeWithHandler("Gain", TYPE_FLOAT, FloatValue(1.f).Get());
    OwnedParameter label = MakeWithHandler("Label", TYPE_STRING, StringValue("a").Get());
    OwnedParameter flag = MakeWithHandler("Flag", TYPE_BOOL, MakeVariant(false).Get());
    struct Case {
        const char* label;
        Status status;
        Status expected;
    };
    // The declarations run while this array is built, in the order of its rows; the loop below
    // only compares the results. Bounds are not converted: 0.0 and 2.0 are doubles and so do not
    // fit a float parameter. The range 2 to 3 is valid in itself but leaves out the default, 1.
    // The byte 0xff can occur nowhere in UTF-8. A declarer without a parameter can still be called
    // and reports the error in its status.
    const Case cases[] = {
        {"range of a string", ParameterDeclarer(label.Get()).Range(0, 1).GetStatus(),
         STATUS_INVALID_OPERATION},
        {"range of a bool", ParameterDeclarer(flag.Get()).Range(false, true).GetStatus(),
         STATUS_INVALID_OPERATION},
        {"bound of another type", ParameterDeclarer(gain.Get()).Range(0.0, 2.0).GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"minimum above maximum", ParameterDeclarer(gain.Get()).Range(2.f, 0.f).GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"NaN bound",
         ParameterDeclarer(gain.Get())
             .Range(std::numeric_limits<float>::quiet_NaN(), 8.f)
             .GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"default outside", ParameterDeclarer(gain.Get()).Range(2.f, 3.f).GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"step of zero", ParameterDeclarer(gain.Get()).Step(0.f).GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"default not allowed", ParameterDeclarer(label.Get()).AllowedValues({"b"}).GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"hook refusing the default",
         ParameterDeclarer(gain.Get()).Check([](IVariant*) { return false; }).GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"former name its own", ParameterDeclarer(gain.Get()).FormerName("Gain").GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"description not UTF-8", ParameterDeclarer(gain.Get()).Description("\xff").GetStatus(),
         STATUS_INVALID_ARGUMENT},
        {"no parameter", ParameterDeclarer(nullptr).Unit("x").GetStatus(), STATUS_INVALID_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.status, c.expected);
    }
    // Nothing of the refused declarations holds.
    for (IParameter* parameter : {gain.Get(), label.Get()}) {
        auto* description = InterfaceOfParameter<IParameterDescription>(parameter);
        ASSERT_NE(description, nullptr);
        // Both start as the float 9, so TYPE_VOID afterwards shows that GetRange itself emptied
        // them, which is how it reports that no range is declared. The call still returns
        // STATUS_OK.
        InterfacePtr<IVariant> low = FloatValue(9.f), high = FloatValue(9.f);
        ASSERT_EQ(description->GetRange(low.Get(), high.Get()), STATUS_OK);
        EXPECT_EQ(TypeOf(low.Get()), TYPE_VOID);
        EXPECT_EQ(TypeOf(high.Get()), TYPE_VOID);
        // These too start with values that differ from the expected ones, so a call that wrote
        // nothing would be noticed.
        std::uint64_t count = 9;
        bool hook = true;
        ASSERT_EQ(description->GetAllowedValueCount(&count), STATUS_OK);
        ASSERT_EQ(description->HasValueCheck(&hook), STATUS_OK);
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(hook);
    }
    // 100 lies outside each range tried above, and the refused hook would have rejected any value,
    // so this passes only if none of them was kept.
    EXPECT_EQ(gain->SetValue(FloatValue(100.f).Get()), STATUS_OK);
}

// A document holding a value outside the limits does not read into the
// parameter; one within does.
TEST(ParameterLimits, ReadingRefusesAValueOutsideTheLimits) {
    OwnedParameter gain = MakeWithHandler("Gain", TYPE_FLOAT, FloatValue(1.f).Get());
    ASSERT_EQ(ParameterDeclarer(gain.Get()).Range(0.f, 8.f).GetStatus(), STATUS_OK);
    // The value stands under the parameter's name with its type beside it. 9 has the right type
    // and is above the maximum of 8, so only the limit can refuse it.
    auto outside = ArchiveFromText(R"({"Version": 1, "Gain": {"Type": "FLOAT", "Data": 9}})");
    // A refusal while reading comes back as STATUS_ERROR, where SetValue gives
    // STATUS_INVALID_ARGUMENT for the same value.
    EXPECT_EQ(gain.Serializable()->Deserialize(outside.Get()), STATUS_ERROR);
    EXPECT_EQ(FloatOf(ValueOf(gain.Get(), IParameter::CURRENT_VALUE).Get()), 1.f);
    auto within = ArchiveFromText(R"({"Version": 1, "Gain": {"Type": "FLOAT", "Data": 7}})");
    EXPECT_EQ(gain.Serializable()->Deserialize(within.Get()), STATUS_OK);
    EXPECT_EQ(FloatOf(ValueOf(gain.Get(), IParameter::CURRENT_VALUE).Get()), 7.f);
}

// What a host reads of the declarations.
TEST(ParameterDescription, GivesWhatWasDeclared) {
    OwnedParameter gain = MakeWithHandler("Gain", TYPE_FLOAT, FloatValue(1.f).Get());
    // The calls chain on one declarer, and the status at the end stands for all of them. The
    // former name is given twice on purpose: the repeat is no error, and the name is stored once,
    // as the count of 1 below shows.
    ASSERT_EQ(ParameterDeclarer(gain.Get())
                  .Description("Gain before the curve")
                  .Unit("x")
                  .Range(0.f, 8.f)
                  .Step(0.25f)
                  .AddedInVersion(2)
                  .FormerName("Amplification")
                  .FormerName("Amplification")
                  .GetStatus(),
              STATUS_OK);
    auto* description = InterfaceOfParameter<IParameterDescription>(gain.Get());
    ASSERT_NE(description, nullptr);
    const char* text = nullptr;
    std::uint64_t length = 0;
    ASSERT_EQ(description->GetDescription(&text, &length), STATUS_OK);
    // Texts come back as a pointer and a length, so the length is used here and no closing null is
    // relied on.
    EXPECT_EQ(std::string_view(text, length), "Gain before the curve");
    ASSERT_EQ(description->GetUnit(&text, &length), STATUS_OK);
    EXPECT_EQ(std::string_view(text, length), "x");
    // A null output is refused even when the other one is valid.
    EXPECT_EQ(description->GetUnit(nullptr, &length), STATUS_INVALID_ARGUMENT);
    InterfacePtr<IVariant> low = NewVariant(), high = NewVariant(), step = NewVariant();
    ASSERT_EQ(description->GetRange(low.Get(), high.Get()), STATUS_OK);
    ASSERT_EQ(description->GetStep(step.Get()), STATUS_OK);
    EXPECT_EQ(FloatOf(low.Get()), 0.f);
    EXPECT_EQ(FloatOf(high.Get()), 8.f);
    EXPECT_EQ(FloatOf(step.Get()), 0.25f);
    std::uint32_t version = 0;
    std::uint64_t count = 0;
    ASSERT_EQ(description->GetAddedInVersion(&version), STATUS_OK);
    ASSERT_EQ(description->GetFormerNameCount(&count), STATUS_OK);
    EXPECT_EQ(version, 2u);
    ASSERT_EQ(count, 1u);
    ASSERT_EQ(description->GetFormerName(0, &text, &length), STATUS_OK);
    EXPECT_EQ(std::string_view(text, length), "Amplification");
    // Indexes start at 0, so with one former name index 1 is already past the end.
    EXPECT_EQ(description->GetFormerName(1, &text, &length), STATUS_NOT_FOUND);
    // No allowed values were declared, so even the first index finds nothing.
    EXPECT_EQ(description->GetAllowedValue(0, step.Get()), STATUS_NOT_FOUND);
    // CheckValue applies the declared limits without setting anything: 9 is above 8, and 2 is
    // within the range.
    EXPECT_EQ(description->CheckValue(FloatValue(9.f).Get()), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(description->CheckValue(FloatValue(2.f).Get()), STATUS_OK);
    EXPECT_EQ(FloatOf(ValueOf(gain.Get(), IParameter::CURRENT_VALUE).Get()), 1.f)
        << "CheckValue changes nothing";

    // Both outputs start with something other than the expected answer. For a parameter that
    // accepts no interface the call succeeds, says false and also clears the id, so a stale one
    // cannot be mistaken for an answer.
    UUID id = ITestValueSource::IID;
    bool accepts = true;
    ASSERT_EQ(description->GetAcceptedInterface(&id, &accepts), STATUS_OK);
    EXPECT_FALSE(accepts);
    EXPECT_EQ(id, UUID{});
    // The accepted interface is reported as it was given when the parameter was made, even though
    // this parameter's type is a float.
    OwnedParameter image(MakeParameter("Mask", TYPE_FLOAT, abi::IImageBuffer::IID, nullptr, 0,
                                       FloatValue(1.f).Get(), nullptr));
    ASSERT_EQ(InterfaceOfParameter<IParameterDescription>(image.Get())
                  ->GetAcceptedInterface(&id, &accepts),
              STATUS_OK);
    EXPECT_TRUE(accepts);
    EXPECT_EQ(id, abi::IImageBuffer::IID);
}

}  // namespace
}  // namespace zu::common::test
