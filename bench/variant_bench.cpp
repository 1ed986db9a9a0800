// Value containers: our Variant, made by the shared library's creation
// function and used through IVariant as a host does, against std::variant
// (the floor: no interface, no library boundary) and Qt's QVariant.

#include <QMatrix4x4>
#include <QVariant>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "BenchSupport.h"

namespace zu::bench {
namespace {

using common::Matrix;
using common::Vector;
using Vec3Float = Vector<float, 3>;
using Matrix4Double = Matrix<double, 4, 4>;

// The alternatives a container of this kind needs at least: the scalars, the
// records measured here, a string and an array.
using StdValue = std::variant<std::monostate, bool, char, std::int32_t, std::uint32_t, std::int64_t,
                              std::uint64_t, float, double, unsigned char, void*, Vec3Float,
                              Matrix4Double, std::string, std::vector<double>>;

// Fills the elements with 1.0, 1.25 and so on up to 4.75 for the sixteenth. Quarter steps are
// exact in both double and float, so converting them for Qt loses nothing.
Matrix4Double SampleMatrix() {
    Matrix4Double matrix;
    for (std::size_t i = 0; i < matrix.size(); ++i) matrix[i] = 0.25 * static_cast<double>(i) + 1.0;
    return matrix;
}

// Runs one set-and-get step per iteration; a step answers whether the value
// came back.
template <class Step>
void RunSetGet(benchmark::State& state, Step step) {
    // Constructed before the loop and destroyed on return, so its lifetime spans all the
    // iterations.
    AllocationMeter meter(state);
    for (auto _ : state) {
        if (!step()) {
            state.SkipWithError("the value did not come back");
            break;
        }
        // Forces pending writes out to memory and makes the compiler assume that memory has
        // changed. Together with the addresses that the steps pass to DoNotOptimize, this keeps a
        // set and get from being reduced to nothing or moved out of the loop.
        benchmark::ClobberMemory();
    }
}

// Scalars travel by value, records by address.
template <class T, class Set, class Get>
void OursSetGet(benchmark::State& state, const T& input, Set set, Get get) {
    // One variant serves the whole run, so after the first iteration each set replaces a value of
    // the same type. The set and get arguments hide whether the value is passed directly or by
    // address.
    auto variant = CreateLibraryObject<abi::IVariant>();
    if (Missing(state, variant, "Variant")) return;
    abi::IVariant* raw = variant.Get();
    T output{};
    RunSetGet(state, [&] {
        benchmark::DoNotOptimize(&input);
        // The get is not attempted when the set fails, and either failure ends the run through
        // RunSetGet.
        const bool ok =
            set(raw, input) == common::STATUS_OK && get(raw, &output) == common::STATUS_OK;
        benchmark::DoNotOptimize(&output);
        return ok;
    });
    // Checks the value itself once, after the timing; inside the loop only the status codes are
    // looked at.
    if (!(output == input)) state.SkipWithError("the value changed on the way");
}

// The methods are template arguments, so a mismatch between the value type and a setter or getter
// fails to compile. The lambdas fit the by-value setter to the form that OursSetGet calls.
template <class T, common::Status (abi::IVariant::*Set)(T),
          common::Status (abi::IVariant::*Get)(T*)>
void OursScalar(benchmark::State& state, T input) {
    OursSetGet(
        state, input, [](abi::IVariant* v, const T& value) { return (v->*Set)(value); },
        [](abi::IVariant* v, T* out) { return (v->*Get)(out); });
}

// Differs from OursScalar only in the setter, which takes a pointer. The address is that of the
// caller's input, which stays alive throughout the run.
template <class T, common::Status (abi::IVariant::*Set)(const T*),
          common::Status (abi::IVariant::*Get)(T*)>
void OursRecord(benchmark::State& state, const T& input) {
    OursSetGet(
        state, input, [](abi::IVariant* v, const T& value) { return (v->*Set)(&value); },
        [](abi::IVariant* v, T* out) { return (v->*Get)(out); });
}

// T must be exactly one of the alternatives of StdValue, or get_if does not compile. A type newly
// measured here therefore has to be added to that list first.
template <class T>
void StdVariantSetGet(benchmark::State& state, const T& input) {
    StdValue value;
    T output{};
    RunSetGet(state, [&] {
        benchmark::DoNotOptimize(&input);
        value = input;
        benchmark::DoNotOptimize(&value);
        // get_if answers null when another alternative is held, so the type check that a reader of
        // a variant has to make is part of the measured cost.
        const T* held = std::get_if<T>(&value);
        if (held == nullptr) return false;
        output = *held;
        benchmark::DoNotOptimize(&output);
        return true;
    });
}

template <class T>
void QVariantSetGet(benchmark::State& state, const T& input) {
    QVariant value;
    T output{};
    RunSetGet(state, [&] {
        benchmark::DoNotOptimize(&input);
        value.setValue(input);
        // Compares the stored type first, because value<T>() would otherwise convert from another
        // type, or return a default value, without reporting it.
        if (value.userType() != qMetaTypeId<T>()) return false;
        output = value.value<T>();
        benchmark::DoNotOptimize(&output);
        return true;
    });
}

// --- scalars --------------------------------------------------------------

// What two calls through IVariant cost when they do no work at all: the
// least that a set and a get across the library boundary can cost.
void VariantEmptyCalls(benchmark::State& state) {
    auto variant = CreateLibraryObject<abi::IVariant>();
    if (Missing(state, variant, "Variant")) return;
    abi::IVariant* raw = variant.Get();
    // Both start with values that the check below refuses, so a call that reported success without
    // writing its output would be noticed.
    bool holds = true;
    std::int64_t type = -1;
    RunSetGet(state, [&] {
        const bool ok = raw->HoldsValue(&holds) == common::STATUS_OK &&
                        raw->GetType(&type) == common::STATUS_OK;
        benchmark::DoNotOptimize(holds);
        benchmark::DoNotOptimize(type);
        // Nothing is ever set in this variant, so it has to report that it holds no value and that
        // its type is void.
        return ok && !holds && type == common::TYPE_VOID;
    });
}
BENCHMARK(VariantEmptyCalls)->Name("VariantTwoEmptyCalls/ours");

void VariantFloatOurs(benchmark::State& state) {
    OursScalar<float, &abi::IVariant::SetFloat, &abi::IVariant::GetFloat>(state, 0.1f);
}
void VariantFloatStd(benchmark::State& state) { StdVariantSetGet(state, 0.1f); }
void VariantFloatQt(benchmark::State& state) { QVariantSetGet(state, 0.1f); }
// The three contenders share the part of the name before the slash, so a filter on that part runs
// them side by side. The other groups here follow the same pattern.
BENCHMARK(VariantFloatOurs)->Name("VariantSetGetFloat/ours");
BENCHMARK(VariantFloatStd)->Name("VariantSetGetFloat/std_variant");
BENCHMARK(VariantFloatQt)->Name("VariantSetGetFloat/QVariant");

// Too large in magnitude for 32 bits, so a path that narrowed the value would fail the comparison
// in OursSetGet.
constexpr std::int64_t kInt64Sample = -1234567890123LL;
void VariantInt64Ours(benchmark::State& state) {
    OursScalar<std::int64_t, &abi::IVariant::SetInt64, &abi::IVariant::GetInt64>(state,
                                                                                 kInt64Sample);
}
void VariantInt64Std(benchmark::State& state) { StdVariantSetGet(state, kInt64Sample); }
void VariantInt64Qt(benchmark::State& state) {
    // qlonglong is long long, the 64-bit integer that Qt handles natively. On platforms where
    // std::int64_t is long, the two are distinct types of the same width, so the cast settles
    // which one QVariant stores.
    QVariantSetGet(state, static_cast<qlonglong>(kInt64Sample));
}
BENCHMARK(VariantInt64Ours)->Name("VariantSetGetInt64/ours");
BENCHMARK(VariantInt64Std)->Name("VariantSetGetInt64/std_variant");
BENCHMARK(VariantInt64Qt)->Name("VariantSetGetInt64/QVariant");

// --- records --------------------------------------------------------------

void VariantMatrixOurs(benchmark::State& state) {
    OursRecord<Matrix4Double, &abi::IVariant::SetMatrix4Double, &abi::IVariant::GetMatrix4Double>(
        state, SampleMatrix());
}
void VariantMatrixStd(benchmark::State& state) { StdVariantSetGet(state, SampleMatrix()); }
// QMatrix4x4 holds float elements, so its sixteen take 64 bytes against 128 for the double matrix
// of the other two contenders. Keep that in mind when comparing the times.
void VariantMatrixQt(benchmark::State& state) {
    const Matrix4Double sample = SampleMatrix();
    QMatrix4x4 matrix;
    // The sample is read row by row: row 1, column 2 is element 6, which is 2.5. The matrix is
    // filled before the timed loop, so the conversion to float is not measured.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix(row, column) =
                static_cast<float>(sample[static_cast<std::size_t>(row * 4 + column)]);
    QVariantSetGet(state, matrix);
}
BENCHMARK(VariantMatrixOurs)->Name("VariantSetGetMatrix4Double/ours");
BENCHMARK(VariantMatrixStd)->Name("VariantSetGetMatrix4Double/std_variant");
BENCHMARK(VariantMatrixQt)->Name("VariantSetGetMatrix4Double/QVariant");

// All three contenders use the same three components, each exact in float. QVector3D stores floats
// as well, so here the element type does not differ as it does for the matrix.
void VariantVec3Ours(benchmark::State& state) {
    OursRecord<Vec3Float, &abi::IVariant::SetVec3Float, &abi::IVariant::GetVec3Float>(
        state, Vec3Float{{1.5f, -2.25f, 3.0f}});
}
void VariantVec3Std(benchmark::State& state) {
    StdVariantSetGet(state, Vec3Float{{1.5f, -2.25f, 3.0f}});
}
void VariantVec3Qt(benchmark::State& state) {
    QVariantSetGet(state, QVector3D(1.5f, -2.25f, 3.0f));
}
BENCHMARK(VariantVec3Ours)->Name("VariantSetGetVec3Float/ours");
BENCHMARK(VariantVec3Std)->Name("VariantSetGetVec3Float/std_variant");
BENCHMARK(VariantVec3Qt)->Name("VariantSetGetVec3Float/QVariant");

// --- copies ---------------------------------------------------------------

constexpr std::size_t kArrayBytes = 1 << 20;
// Far beyond the short strings that std::string implementations keep inside the object, so each
// copy on the standard side needs heap memory.
constexpr std::size_t kStringBytes = 1 << 10;

// Gives 131072 elements counting up in halves, the last being 65535.5. No two are equal, so
// comparing the last element also shows that the copy ends in the right place.
std::vector<double> SampleArray() {
    std::vector<double> array(kArrayBytes / sizeof(double));
    for (std::size_t i = 0; i < array.size(); ++i) array[i] = static_cast<double>(i) * 0.5;
    return array;
}

// Repeats the alphabet over 1024 characters, with no null among them; the last one is j, since
// 1023 leaves 9 when divided by 26.
std::string SampleString() {
    std::string text(kStringBytes, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

// Each iteration makes a new copy and lets go of the one before, as CopyFrom
// into a container that already holds an array does.
void CopyArrayOurs(benchmark::State& state) {
    auto source = CreateLibraryObject<abi::IVariant>();
    auto target = CreateLibraryObject<abi::IVariant>();
    if (Missing(state, source, "Variant")) return;
    const std::vector<double> array = SampleArray();
    // The source is filled once, before the meter exists and the loop starts, so only CopyFrom is
    // measured.
    if (Failed(state, source->SetArrayDouble(array.data(), array.size()), "SetArrayDouble")) return;
    {
        // The inner braces end the meter's lifetime before the checks that follow, so these stay
        // outside what it spans.
        AllocationMeter meter(state);
        for (auto _ : state) {
            if (target->CopyFrom(source.Get()) != common::STATUS_OK) {
                state.SkipWithError("CopyFrom failed");
                break;
            }
            benchmark::ClobberMemory();
        }
    }
    const double* data = nullptr;
    std::uint64_t count = 0;
    if (Failed(state, target->GetArrayDoubleData(&data, &count), "GetArrayDoubleData")) return;
    // The count is compared first, so the last element is read only when the count is the
    // expected, nonzero one. This looks at the final copy, by its length and last value.
    if (count != array.size() || data[count - 1] != array.back())
        state.SkipWithError("the copy differs from its source");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArrayBytes));
}

void CopyArrayStd(benchmark::State& state) {
    const std::vector<double> source = SampleArray();
    std::vector<double> target;
    {
        AllocationMeter meter(state);
        for (auto _ : state) {
            // Builds a temporary and moves it in, so every iteration obtains new storage and
            // releases the old. Assigning source directly would reuse the capacity that target
            // already has and leave the allocation out of the comparison.
            target = std::vector<double>(source);
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArrayBytes));
}
BENCHMARK(CopyArrayOurs)->Name("VariantCopyFromArrayDouble1MiB/ours");
BENCHMARK(CopyArrayStd)->Name("VariantCopyFromArrayDouble1MiB/std_vector");

// Each iteration makes a new clone and lets go of the one before.
void CloneStringOurs(benchmark::State& state) {
    auto source = CreateLibraryObject<abi::IVariant>();
    if (Missing(state, source, "Variant")) return;
    const std::string text = SampleString();
    if (Failed(state, source->SetString(text.data(), text.size()), "SetString")) return;
    // Declared outside the loop so that the last clone survives it and can be examined afterwards.
    // Clone hands back a plain IInterface, which is why IVariant has to be queried before the
    // contents can be asked about.
    InterfacePtr<abi::IInterface> clone;
    {
        AllocationMeter meter(state);
        for (auto _ : state) {
            if (source->Clone(clone.Put()) != common::STATUS_OK) {
                state.SkipWithError("Clone failed");
                break;
            }
            benchmark::ClobberMemory();
        }
    }
    auto* copy = clone.Query<abi::IVariant>();
    std::uint64_t count = 0;
    // The null test must come first, as the later calls go through the pointer. The count has to
    // be 1024, the characters of the text without a terminator; the characters themselves are not
    // compared.
    if (copy == nullptr || copy->GetElementCount(&count) != common::STATUS_OK ||
        count != text.size())
        state.SkipWithError("the clone differs from its source");
}

void CloneStringStd(benchmark::State& state) {
    const std::string source = SampleString();
    std::string target;
    AllocationMeter meter(state);
    for (auto _ : state) {
        // The explicit temporary forces a new allocation each time, as in CopyArrayStd; a plain
        // assignment would copy into the storage already held.
        target = std::string(source);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CloneStringOurs)->Name("VariantCloneString1KiB/ours");
BENCHMARK(CloneStringStd)->Name("VariantCloneString1KiB/std_string");

}  // namespace
}  // namespace zu::bench
