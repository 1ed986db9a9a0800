/*
 * Fills a constant table, indexed by data type code, with the functions that describe, print,
 * compare, check and sample a value. The type list is expanded through macros that choose a policy
 * struct for the kind of a code and bind it to the IVariant getter and setter of that code.
 * FindValueOperations guards the lookup, and DescribeVariant combines it with the code the variant
 * reports. The functions do not test which code a variant holds, so a caller has to look them up
 * by the variant's own code, as DescribeVariant does, before calling them.
 */
#include "ValueTable.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "Library.h"

namespace zucommon {
namespace {

using zu::common::Status;
using zu::common::abi::IInterface;

// --- text of single elements

template <class T>
std::string ElementText(T value) {
    // Tested first because bool is an unsigned integral type too: in the last branch true would
    // print as "1".
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<T>) {
        // The shortest text that reads back to the same value.
        char buffer[64];
        // to_chars writes no terminating zero, so result.ptr marks where the text ends. The
        // overload follows T: a float 0.1 gives "0.1", not the longer digits of its double value.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    } else {
        // char and unsigned char print as numbers, as documents hold them.
        return std::to_string(
            static_cast<std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>(
                value));
    }
}

constexpr std::size_t kShown = 16;  // elements a description lists

// Takes the count apart from the range because records have a static size() and arrays a run-time
// one. With the default limit, 16 elements are listed in full, while 20 give the first 16 followed
// by ", ... 20 elements]".
template <class Range>
std::string ListText(const Range& elements, std::size_t count, std::size_t shown = kShown) {
    std::string text = "[";
    for (std::size_t i = 0; i < count && i < shown; ++i)
        text += (i == 0 ? "" : ", ") + ElementText(elements[i]);
    if (count > shown) text += ", ... " + std::to_string(count) + " elements";
    return text + "]";
}

template <class T>
bool ElementsNear(T a, T b, double tolerance) {
    // The test a == b is needed for infinities: their difference is NaN, which is not <= a
    // tolerance, so two equal infinities would count as different. With tolerance 0 the comparison
    // is exact. Integers and bool ignore the tolerance.
    if constexpr (std::is_floating_point_v<T>)
        return a == b || std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= tolerance;
    else
        return a == b;
}

// Reads count elements from both ranges without looking at their sizes, so the caller has to know
// that both are that long; ArrayValue::Equal compares the sizes first. A count of 0 gives true.
template <class Range>
bool ListsNear(const Range& a, const Range& b, std::size_t count, double tolerance) {
    for (std::size_t i = 0; i < count; ++i)
        if (!ElementsNear(a[i], b[i], tolerance)) return false;
    return true;
}

// WhyNotExact yields a reason when the number does not read back as itself, and nothing otherwise.
// The entry holds the path, the JSON text, the value read and that reason.
template <class T>
void AddMismatch(const nlohmann::json& text, T read, bool negativeBitsAllowed,
                 const std::string& path, std::vector<Mismatch>& out) {
    if (auto reason = WhyNotExact(text, read, negativeBitsAllowed))
        out.push_back({path, text.dump(), ElementText(read), std::move(*reason)});
}

// The elements of a record or an array against the JSON array they came from.
template <class Range>
void AddElementMismatches(const Range& read, std::size_t count, const nlohmann::json& data,
                          const std::string& path, std::vector<Mismatch>& out) {
    if (!data.is_array()) return;
    // Stops at the shorter of the two, so neither is read past its end. A difference in length is
    // not reported here; AggregateValue::FindMismatches adds an entry for surplus elements itself.
    for (std::size_t i = 0; i < count && i < data.size(); ++i) {
        // With path "Sequence" and i = 2 this builds "Sequence[2]", the form in which the get
        // command takes a path.
        std::string elementPath = path;
        elementPath += '[';
        elementPath += std::to_string(i);
        elementPath += ']';
        AddMismatch(data[i], read[i], true, elementPath, out);
    }
}

// Lets the JSON writer add the quotes and escapes. The replace handler matters for bytes that are
// not valid UTF-8: the default handler would throw, while this one puts a replacement character in
// their place.
std::string QuotedText(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// --- sample values: distinct per element, reaching the ends of each type

template <class T>
T SampleElement(std::size_t index) {
    if constexpr (std::is_same_v<T, bool>) {
        // Alternates, starting with true at index 0.
        return index % 2 == 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        // Tenths, which have no exact binary form.
        const T sign = index % 2 == 0 ? T(1) : T(-1);
        // Indexes 0, 1 and 2 give 0.1, -0.2 and 0.3.
        return sign * static_cast<T>(index + 1) / T(10);
    } else if constexpr (std::is_signed_v<T>) {
        // Index 0 gives the type's maximum, and later ones a smaller share of it with alternating
        // sign: for an 8-bit type 127, -63, 42, -31, 25. The minimum itself does not occur.
        const T magnitude = static_cast<T>(std::numeric_limits<T>::max() / (index + 1));
        // Negating a type narrower than int yields an int, hence the cast back to T.
        return index % 2 == 0 ? magnitude : static_cast<T>(-magnitude);
    } else {
        return static_cast<T>(std::numeric_limits<T>::max() / (index + 1));
    }
}

// --- one policy per kind of the type list

// What a policy without elements to check or to shorten has.
struct PlainValue {
    // Inherited by the policies with nothing to check, so that &Policy::FindMismatches in
    // OperationsOf names a function for them as well.
    static void FindMismatches(IVariant&, const nlohmann::json&, const std::string&,
                               std::vector<Mismatch>&) {}
};

// There is no getter to call, so Equal answers true without reading either variant.
struct VoidValue : PlainValue {
    static std::string Describe(IVariant&) { return "(no value)"; }
    static std::string WholeText(IVariant&) { return "null"; }
    static bool Equal(IVariant&, IVariant&, double) { return true; }
    static void SetSample(IVariant& variant) { Check(variant.Clear(), "Clear"); }
};

// The getter and setter are template arguments, not run-time ones, so each instantiation has plain
// static functions whose addresses fit the function pointers of ValueOperations.
template <class T, Status (IVariant::*Get)(T*) noexcept, Status (IVariant::*Set)(T) noexcept>
struct ScalarValue {
    static T Read(IVariant& variant) {
        T value{};
        Check((variant.*Get)(&value), "reading a scalar value");
        return value;
    }
    static std::string Describe(IVariant& variant) { return ElementText(Read(variant)); }
    static std::string WholeText(IVariant& variant) { return Describe(variant); }
    static bool Equal(IVariant& a, IVariant& b, double tolerance) {
        return ElementsNear(Read(a), Read(b), tolerance);
    }
    // Index 0 makes the sample true for bool, 0.1 for floating-point types and the maximum for
    // integers.
    static void SetSample(IVariant& variant) {
        Check((variant.*Set)(SampleElement<T>(0)), "setting a scalar value");
    }
    static void FindMismatches(IVariant& variant, const nlohmann::json& data,
                               const std::string& path, std::vector<Mismatch>& out) {
        // Passes false for negativeBitsAllowed, where AddElementMismatches passes true for the
        // elements of records and arrays.
        AddMismatch(data, Read(variant), false, path, out);
    }
};

// A pointer never reads back from a document: it comes back as the null
// address by design, which is no mismatch.
template <class, Status (IVariant::*Get)(void**) noexcept, Status (IVariant::*Set)(void*) noexcept>
struct PointerValue : PlainValue {
    static void* Read(IVariant& variant) {
        void* address = nullptr;
        Check((variant.*Get)(&address), "GetPointer");
        return address;
    }
    static std::string Describe(IVariant& variant) {
        const void* address = Read(variant);
        // What %p prints for a null pointer differs between C libraries, so null gets a fixed text
        // of its own.
        if (address == nullptr) return "null";
        char text[32];
        std::snprintf(text, sizeof text, "%p", address);
        return text;
    }
    static std::string WholeText(IVariant& variant) { return Describe(variant); }
    static bool Equal(IVariant& a, IVariant& b, double) { return Read(a) == Read(b); }
    static void SetSample(IVariant& variant) { Check((variant.*Set)(nullptr), "SetPointer"); }
};

// The unnamed first parameter takes the C++ type that ZU_TOOL_VALUE_WITH passes to its policies
// ahead of the two member pointers; the getter's signature already fixes the type here.
template <class, Status (IVariant::*Get)(IInterface**) noexcept,
          Status (IVariant::*Set)(IInterface*) noexcept>
struct InterfaceValue : PlainValue {
    static InterfacePtr<IInterface> Read(IVariant& variant) {
        InterfacePtr<IInterface> object;
        Check((variant.*Get)(object.Put()), "GetInterface");
        return object;
    }
    static std::string ClassName(IInterface* object) {
        if (object == nullptr) return "null";
        const char* name = nullptr;
        std::uint64_t length = 0;
        Check(object->GetClassName(&name, &length), "GetClassName");
        // Built from pointer and length, so the name need not end in a zero.
        return std::string(name, length);
    }
    // The InterfacePtr that Read returns lives until the end of the full expression, so ClassName
    // uses the raw pointer while its holder still exists.
    static std::string Describe(IVariant& variant) { return ClassName(Read(variant).Get()); }
    static std::string WholeText(IVariant& variant) { return Describe(variant); }
    // The object that comes back is a new one: equal means of the same class
    // (its members are compared as members of the document).
    static bool Equal(IVariant& a, IVariant& b, double) {
        const InterfacePtr<IInterface> first = Read(a), second = Read(b);
        // Two null objects are equal, and a null one differs from an object. Past this line both
        // pointers can be used.
        if (!first || !second) return !first && !second;
        zu::common::UUID firstId{}, secondId{};
        Check(first->GetClassUuid(&firstId), "GetClassUuid");
        Check(second->GetClassUuid(&secondId), "GetClassUuid");
        return firstId == secondId && ClassName(first.Get()) == ClassName(second.Get());
    }
    // An image buffer, the library's own value source.
    static void SetSample(IVariant& variant) {
        InterfacePtr<IInterface> image;
        image.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&zu::common::abi::IImageBuffer::IID));
        // If nothing catches this on the way, Run in main.cpp reports it and returns
        // EXIT_CHECK_FAILED.
        if (!image) throw std::runtime_error("the library made no image buffer");
        Check((variant.*Set)(image.Get()), "SetInterface");
    }
};

// Record needs a static size(), a value_type and operator[]; the list functions reach its elements
// through these alone.
template <class Record, Status (IVariant::*Get)(Record*) noexcept,
          Status (IVariant::*Set)(const Record*) noexcept>
struct AggregateValue {
    static Record Read(IVariant& variant) {
        Record record{};
        Check((variant.*Get)(&record), "reading a record value");
        return record;
    }
    static std::string Describe(IVariant& variant) {
        return ListText(Read(variant), Record::size());
    }
    static std::string WholeText(IVariant& variant) { return Describe(variant); }
    static bool Equal(IVariant& a, IVariant& b, double tolerance) {
        return ListsNear(Read(a), Read(b), Record::size(), tolerance);
    }
    // Elements past the record's count are not read: the value reads back
    // without them.
    static void FindMismatches(IVariant& variant, const nlohmann::json& data,
                               const std::string& path, std::vector<Mismatch>& out) {
        AddElementMismatches(Read(variant), Record::size(), data, path, out);
        // Data [1, 2, 3] for a record of two elements adds an entry "3 elements" against "2
        // elements", after those of the single elements. Data with too few elements adds none.
        if (data.is_array() && data.size() > Record::size())
            out.push_back({path, std::to_string(data.size()) + " elements",
                           std::to_string(Record::size()) + " elements",
                           "elements past the record's count are not read"});
    }
    static void SetSample(IVariant& variant) {
        Record record{};
        for (std::size_t i = 0; i < Record::size(); ++i)
            record[i] = SampleElement<typename Record::value_type>(i);
        Check((variant.*Set)(&record), "setting a record value");
    }
};

// The getter hands out a pointer and a count instead of filling a caller's object, and Read copies
// that range into a Container of its own.
template <class Container,
          Status (IVariant::*GetData)(const typename Container::value_type**,
                                      std::uint64_t*) noexcept,
          Status (IVariant::*Set)(const typename Container::value_type*, std::uint64_t) noexcept>
struct ArrayValue {
    using Element = typename Container::value_type;
    // Tests the container, not the element type: an array of char in another container is still
    // listed as numbers.
    static constexpr bool kIsString = std::is_same_v<Container, std::string>;

    static Container Read(IVariant& variant) {
        const Element* data = nullptr;
        std::uint64_t count = 0;
        Check((variant.*GetData)(&data, &count), "reading an array value");
        // With a count of 0 the data pointer is not used, whatever the getter stored in it.
        return count == 0 ? Container() : Container(data, data + count);
    }
    static std::string Describe(IVariant& variant) {
        const Container elements = Read(variant);
        if constexpr (kIsString)
            return QuotedText(elements);
        else
            return ListText(elements, elements.size());
    }
    // Passing the size as the limit as well keeps ListText from shortening: 20 elements are listed
    // as 20. A string comes back without quotes or escapes.
    static std::string WholeText(IVariant& variant) {
        const Container elements = Read(variant);
        if constexpr (kIsString)
            return elements;
        else
            return ListText(elements, elements.size(), elements.size());
    }
    static bool Equal(IVariant& a, IVariant& b, double tolerance) {
        const Container first = Read(a), second = Read(b);
        // The sizes are compared first because ListsNear would otherwise read past the end of the
        // shorter one.
        return first.size() == second.size() && ListsNear(first, second, first.size(), tolerance);
    }
    static void FindMismatches(IVariant& variant, const nlohmann::json& data,
                               const std::string& path, std::vector<Mismatch>& out) {
        // A string holds no numbers that could read back as others, so nothing is added for it.
        if constexpr (!kIsString) {
            const Container elements = Read(variant);
            AddElementMismatches(elements, elements.size(), data, path, out);
        }
    }
    static void SetSample(IVariant& variant) {
        Container sample;
        // The literal is split after \x9f because the next letter, e, is a hex digit: in one piece
        // the escape would read on and swallow it.
        if constexpr (kIsString) {
            // Non-ASCII text and characters the document has to escape.
            sample =
                "Gr\xc3\xbc\xc3\x9f"
                "e, \"quoted\"\tand\\more\n";
        } else {
            // Five elements; for an unsigned 8-bit type they are 255, 127, 85, 63 and 51.
            for (std::size_t i = 0; i < 5; ++i) sample.push_back(SampleElement<Element>(i));
        }
        Check((variant.*Set)(sample.data(), sample.size()), "setting an array value");
    }
};

// The initialisers are positional and must follow the field order of ValueOperations. describe and
// wholeText have the same type, so swapping them would still compile. The kind stays empty until
// WithKind sets it.
template <class Policy>
constexpr ValueOperations OperationsOf() {
    return {"",
            &Policy::Describe,
            &Policy::WholeText,
            &Policy::Equal,
            &Policy::FindMismatches,
            &Policy::SetSample};
}

constexpr ValueOperations WithKind(const char* kind, ValueOperations operations) {
    operations.kind = kind;
    return operations;
}

// The scope of the demo document a code's sample goes into is named by the
// kind of its entry; a reserved code has no operations.
#define ZU_TOOL_VALUE_WITH(Policy, Code, Enumerator, Name, Element, Count, ...) \
    OperationsOf<Policy<__VA_ARGS__, &IVariant::Get##Name, &IVariant::Set##Name>>()
// The kind macros forward their arguments whole, and ZU_TOOL_VALUE_WITH splits them on rescanning.
// The C++ type comes last and is taken as __VA_ARGS__, so commas inside its angle brackets do no
// harm.
#define ZU_TOOL_VALUE_Scalar(...) ZU_TOOL_VALUE_WITH(ScalarValue, __VA_ARGS__)
#define ZU_TOOL_VALUE_Pointer(...) ZU_TOOL_VALUE_WITH(PointerValue, __VA_ARGS__)
#define ZU_TOOL_VALUE_Interface(...) ZU_TOOL_VALUE_WITH(InterfaceValue, __VA_ARGS__)
#define ZU_TOOL_VALUE_Aggregate(...) ZU_TOOL_VALUE_WITH(AggregateValue, __VA_ARGS__)
// Arrays need the getter that yields pointer and count: a Name of X pastes to GetXData and SetX,
// where the other kinds use GetX.
#define ZU_TOOL_VALUE_Array(Code, Enumerator, Name, Element, Count, ...) \
    OperationsOf<ArrayValue<__VA_ARGS__, &IVariant::Get##Name##Data, &IVariant::Set##Name>>()
// Kind is used twice, as the text stored in the entry and as the ending of the macro that picks
// the policy. A kind in the list without such a macro does not compile.
#define ZU_VALUE_TYPE(Kind, ...) WithKind(#Kind, ZU_TOOL_VALUE_##Kind(__VA_ARGS__)),
#define ZU_VOID_TYPE(...) WithKind("Void", OperationsOf<VoidValue>()),
// The entry holds null functions but still takes up its place, so the codes after it keep their
// index.
#define ZU_RESERVED_TYPE(...) WithKind("Reserved", ValueOperations{}),

// The position in this array is the code, so the list has to name the codes in ascending order
// from 0 without gaps.
constexpr ValueOperations kValueOperations[] = {
#include "zu/common/api/DataTypes.def"
};

#undef ZU_TOOL_VALUE_Array
#undef ZU_TOOL_VALUE_Aggregate
#undef ZU_TOOL_VALUE_Interface
#undef ZU_TOOL_VALUE_Pointer
#undef ZU_TOOL_VALUE_Scalar
#undef ZU_TOOL_VALUE_WITH

// Catches a missing or an extra entry, but not two entries in the wrong order.
static_assert(std::size(kValueOperations) == zu::common::kDataTypeCount);

}  // namespace

const ValueOperations* FindValueOperations(std::int64_t code) {
    if (code < 0 || code >= zu::common::kDataTypeCount) return nullptr;
    const ValueOperations& operations = kValueOperations[code];
    // Reserved entries have a null describe and are answered like codes outside the list, so a
    // caller that gets a pointer can call the functions through it.
    return operations.describe != nullptr ? &operations : nullptr;
}

std::string ShortTypeName(std::int64_t code) {
    // The range is tested before the cast to 32 bits: 4294967297 would otherwise become 1 and be
    // given the name of another type.
    if (code < 0 || code >= zu::common::kDataTypeCount) return "code " + std::to_string(code);
    return std::string(zu::common::RemoveTypePrefix(
        zu::common::DataTypeToString(static_cast<std::int32_t>(code))));
}

std::string DescribeVariant(IVariant& variant) {
    const std::int64_t code = TypeOf(variant);
    const ValueOperations* operations = FindValueOperations(code);
    // A reserved or unknown code still gives a text, such as "code 99 (no value)", instead of a
    // call through a null pointer.
    return ShortTypeName(code) + " " + (operations ? operations->describe(variant) : "(no value)");
}

std::int64_t TypeOf(IVariant& variant) {
    std::int64_t code = 0;
    Check(variant.GetType(&code), "GetType");
    return code;
}

}  // namespace zucommon
