// Bytes decoded into values: a sequence of Variant setter calls of every code,
// with nested variants, image buffers and foreign objects as interface
// values, written through an output archive (at the root, as elements of an
// array, and as the values of parameters), saved, read back and compared. A
// value comes back equal, floating-point numbers bit for bit, addresses as
// null and image buffers as new ones without pixels; a value with a NaN or an
// infinity, or a foreign object, fails to read and leaves the target as it
// was; the save fails exactly when a key or a string is not valid UTF-8.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "UnicodeReference.h"
#include "zu/common/api/ImplementInterface.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::fuzz {
namespace {

using abi::IImageBuffer;
using abi::IInputArchive;
using abi::IInterface;
using abi::IOutputArchive;
using abi::IParameter;
using abi::IVariant;

constexpr int kMaxEntries = 12;
constexpr int kMaxNesting = 3;
constexpr std::int32_t kSentinel = 0x5EED;

// An object the library cannot recreate: it has no ISerializable, and its
// class id names no class of the library.
class IForeign : public DeclareInterface<0x7e57f00d, 0x0001, 0x5000, 0x80, 0x00, 0x0000, 0x00000001,
                                         abi::IInterface> {
protected:
    ~IForeign() = default;
};

class Foreign : public ImplementInterface<Foreign, IForeign> {
public:
    static constexpr std::string_view ClassName = "zu::common::fuzz::Foreign";
};

bool ValidUtf8(std::string_view text) { return unicode::DecodeUtf8(text).has_value(); }

template <class T>
T Consume(FuzzedDataProvider& in) {
    if constexpr (std::is_same_v<T, bool>) {
        return in.ConsumeBool();
    } else {
        T value{};
        const auto bytes = in.ConsumeBytes<std::uint8_t>(sizeof(T));
        if (!bytes.empty()) std::memcpy(&value, bytes.data(), bytes.size());
        return value;
    }
}

template <class T>
bool Finite(const T& value) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(value);
    } else {
        return true;
    }
}

// What a value needs for its round trip, gathered over nested values.
struct Needs {
    bool utf8 = true;      // every string is valid UTF-8: the save succeeds
    bool readable = true;  // no NaN, infinity or foreign object: the read succeeds
};

struct ValueOps {
    void (*fill)(IVariant* variant, FuzzedDataProvider& in);
    // Whether read holds what written held; written's needs are added up.
    bool (*same)(IVariant* written, IVariant* read);
    void (*needs)(IVariant* written, Needs& needs);
};

template <class T, Status (IVariant::*Get)(T*), Status (IVariant::*Set)(T)>
struct ScalarOps {
    static void Fill(IVariant* v, FuzzedDataProvider& in) {
        ZU_FUZZ_CHECK((v->*Set)(Consume<T>(in)) == STATUS_OK);
    }
    static T Held(IVariant* v) {
        T value{};
        ZU_FUZZ_CHECK((v->*Get)(&value) == STATUS_OK);
        return value;
    }
    static bool Same(IVariant* written, IVariant* read) {
        const T a = Held(written), b = Held(read);
        if constexpr (std::is_pointer_v<T>) {
            return b == nullptr;  // addresses are not restored
        } else {
            return std::memcmp(&a, &b, sizeof(T)) == 0;
        }
    }
    static void AddNeeds(IVariant* written, Needs& needs) {
        if constexpr (!std::is_pointer_v<T>) needs.readable &= Finite(Held(written));
    }
    static constexpr ValueOps kOps{Fill, Same, AddNeeds};
};

template <class Record, Status (IVariant::*Get)(Record*), Status (IVariant::*Set)(const Record*)>
struct AggregateOps {
    static void Fill(IVariant* v, FuzzedDataProvider& in) {
        Record record;
        for (std::size_t i = 0; i < Record::size(); ++i) {
            record[i] = Consume<std::remove_reference_t<decltype(record[0])>>(in);
        }
        ZU_FUZZ_CHECK((v->*Set)(&record) == STATUS_OK);
    }
    static Record Held(IVariant* v) {
        Record record;
        ZU_FUZZ_CHECK((v->*Get)(&record) == STATUS_OK);
        return record;
    }
    static bool Same(IVariant* written, IVariant* read) {
        const Record a = Held(written), b = Held(read);
        return std::memcmp(a.data(), b.data(), sizeof(Record)) == 0;
    }
    static void AddNeeds(IVariant* written, Needs& needs) {
        const Record record = Held(written);
        for (std::size_t i = 0; i < Record::size(); ++i) needs.readable &= Finite(record[i]);
    }
    static constexpr ValueOps kOps{Fill, Same, AddNeeds};
};

template <class Element, Status (IVariant::*Data)(const Element**, std::uint64_t*),
          Status (IVariant::*Set)(const Element*, std::uint64_t)>
struct ArrayOps {
    static void Fill(IVariant* v, FuzzedDataProvider& in) {
        std::vector<Element> elements(in.ConsumeIntegralInRange<std::size_t>(0, 24));
        for (Element& element : elements) element = Consume<Element>(in);
        ZU_FUZZ_CHECK((v->*Set)(elements.data(), elements.size()) == STATUS_OK);
    }
    static std::basic_string_view<Element> Held(IVariant* v) {
        const Element* data = nullptr;
        std::uint64_t count = 0;
        ZU_FUZZ_CHECK((v->*Data)(&data, &count) == STATUS_OK);
        return {data, static_cast<std::size_t>(count)};
    }
    static bool Same(IVariant* written, IVariant* read) {
        const auto a = Held(written), b = Held(read);
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Element)) == 0);
    }
    static void AddNeeds(IVariant* written, Needs& needs) {
        const auto elements = Held(written);
        if constexpr (std::is_same_v<Element, char>) {
            needs.utf8 &= ValidUtf8(elements);
        } else {
            for (const Element element : elements) needs.readable &= Finite(element);
        }
    }
    static constexpr ValueOps kOps{Fill, Same, AddNeeds};
};

bool SameValue(IVariant* written, IVariant* read);
void AddNeeds(IVariant* written, Needs& needs);
void FillValue(IVariant* variant, FuzzedDataProvider& in, int depth);

// Interface values: null, a nested variant, an image buffer or a foreign
// object.
struct InterfaceOps {
    static InterfacePtr<IInterface> Held(IVariant* v) {
        InterfacePtr<IInterface> object;
        ZU_FUZZ_CHECK(v->GetInterface(object.Put()) == STATUS_OK);
        return object;
    }
    static bool IsAllocated(IImageBuffer* image) {
        bool allocated = true;
        ZU_FUZZ_CHECK(image->IsAllocated(&allocated) == STATUS_OK);
        return allocated;
    }
    static bool Same(IVariant* written, IVariant* read) {
        const auto a = Held(written), b = Held(read);
        if (!a || !b) return !a && !b;
        if (a == b) return false;  // reading makes new objects
        if (a.Query<IImageBuffer>() != nullptr) {
            auto* image = b.Query<IImageBuffer>();
            return image != nullptr && !IsAllocated(image);  // pixels are not written
        }
        auto* nestedA = a.Query<IVariant>();
        auto* nestedB = b.Query<IVariant>();
        return nestedA && nestedB && SameValue(nestedA, nestedB);
    }
    static void AddNeeds(IVariant* written, Needs& needs) {
        const auto object = Held(written);
        if (!object || object.Query<IImageBuffer>() != nullptr) return;
        if (auto* nested = object.Query<IVariant>()) {
            fuzz::AddNeeds(nested, needs);
        } else {
            needs.readable = false;
        }
    }
};

#define ZU_DATA_TYPE(...) ValueOps{},
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    ScalarOps<__VA_ARGS__, &IVariant::Get##Name, &IVariant::Set##Name>::kOps,
#define ZU_POINTER_TYPE ZU_SCALAR_TYPE
#define ZU_INTERFACE_TYPE(...) ValueOps{nullptr, InterfaceOps::Same, InterfaceOps::AddNeeds},
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    AggregateOps<__VA_ARGS__, &IVariant::Get##Name, &IVariant::Set##Name>::kOps,
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    ArrayOps<Element, &IVariant::Get##Name##Data, &IVariant::Set##Name>::kOps,
const ValueOps kOpsByCode[] = {
#include "zu/common/api/DataTypes.def"
};

std::int64_t TypeOf(IVariant* variant) {
    std::int64_t type = -1;
    ZU_FUZZ_CHECK(variant->GetType(&type) == STATUS_OK);
    return type;
}

void FillValue(IVariant* variant, FuzzedDataProvider& in, int depth) {
    // Codes without values are skipped; TYPE_VOID is what a new variant holds.
    auto code = in.ConsumeIntegralInRange<int>(TYPE_VOID, TYPE_ARRAY_DOUBLE);
    if (code == TYPE_ENUM) code = TYPE_VOID;
    if (code == TYPE_VOID) return;
    if (code != TYPE_INTERFACE) {
        kOpsByCode[code].fill(variant, in);
        return;
    }
    InterfacePtr<IInterface> object;
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: break;
        case 1:
            if (depth < kMaxNesting) {
                auto nested = Create<IVariant>();
                FillValue(nested.Get(), in, depth + 1);
                object = InterfacePtr<IInterface>(nested.Get());
            }
            break;
        case 2: {
            auto image = Create<IImageBuffer>();
            if (in.ConsumeBool()) ZU_FUZZ_CHECK(image->Allocate(3, 2, 1, TYPE_BYTE) == STATUS_OK);
            object = InterfacePtr<IInterface>(image.Get());
            break;
        }
        default: object.Attach(new Foreign); break;
    }
    ZU_FUZZ_CHECK(variant->SetInterface(object.Get()) == STATUS_OK);
}

bool SameValue(IVariant* written, IVariant* read) {
    const std::int64_t type = TypeOf(written);
    return TypeOf(read) == type && (type == TYPE_VOID || kOpsByCode[type].same(written, read));
}

void AddNeeds(IVariant* written, Needs& needs) {
    const std::int64_t type = TypeOf(written);
    if (type != TYPE_VOID) kOpsByCode[type].needs(written, needs);
}

// Reading into a target that already holds a value: on failure it must
// still hold it.
void CheckReadBack(Status status, IVariant* written, IVariant* target) {
    Needs needs;
    AddNeeds(written, needs);
    if (!needs.readable) {
        std::int32_t held = 0;
        ZU_FUZZ_CHECK(status != STATUS_OK);
        ZU_FUZZ_CHECK(target->GetInt32(&held) == STATUS_OK && held == kSentinel);
        return;
    }
    ZU_FUZZ_CHECK(status == STATUS_OK);
    ZU_FUZZ_CHECK(SameValue(written, target));
}

// A parameter of the library, destroyed with its holder.
struct OwnedParameter {
    IParameter* parameter = nullptr;
    InterfacePtr<IVariant> value;  // what it was made with

    OwnedParameter(IParameter* made, InterfacePtr<IVariant> with) : parameter(made), value(with) {}
    OwnedParameter(OwnedParameter&& other) noexcept
        : parameter(std::exchange(other.parameter, nullptr)), value(std::move(other.value)) {}
    OwnedParameter& operator=(OwnedParameter&& other) noexcept {
        std::swap(parameter, other.parameter);
        value.Swap(other.value);
        return *this;
    }
    ~OwnedParameter() { DeleteParameter(parameter); }

    abi::ISerializable* Serializable() const {
        InterfacePtr<abi::ISerializable> serializable;
        ZU_FUZZ_CHECK(parameter->QueryInterface(&abi::ISerializable::IID,
                                                reinterpret_cast<void**>(serializable.Put())) ==
                      STATUS_OK);
        return serializable.Get();  // parameters count no references
    }
};

// A parameter that takes a value of the code: interface values only from
// image buffers.
IParameter* MakeParameterFor(const std::string& name, std::int64_t type, IVariant* defaultValue) {
    const auto id = type == TYPE_INTERFACE ? std::optional<UUID>(IImageBuffer::IID) : std::nullopt;
    return MakeParameter(name, static_cast<DataType>(type), id, nullptr, 0, defaultValue, nullptr);
}

// Whether a parameter accepts the value: a plain value of a code other than
// TYPE_VOID, or no object or an image buffer for an interface value.
bool ParameterTakes(IVariant* value) {
    const std::int64_t type = TypeOf(value);
    if (type != TYPE_INTERFACE) return type != TYPE_VOID;
    const auto object = InterfaceOps::Held(value);
    return !object || object.Query<IImageBuffer>() != nullptr;
}

InterfacePtr<IVariant> NewTarget() {
    auto target = Create<IVariant>();
    ZU_FUZZ_CHECK(target->SetInt32(kSentinel) == STATUS_OK);
    return target;
}

}  // namespace
}  // namespace zu::common::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zu::common;
    using namespace zu::common::fuzz;
    FuzzedDataProvider in(data, size);

    const auto outputFactory = Create<abi::IOutputArchiveFactory>();
    InterfacePtr<IOutputArchive> output;
    ZU_FUZZ_CHECK(outputFactory->CreateArchive(1, "1", 1, "Round trip", 10, output.Put()) ==
                  STATUS_OK);

    // Members at the root, keyed "k" and fuzzed bytes so that no key meets
    // the header's; a later member under a key replaces the earlier one.
    // Parameters write themselves under their names, which start with "p".
    std::map<std::string, InterfacePtr<IVariant>> members;
    std::vector<InterfacePtr<IVariant>> elements;
    std::map<std::string, OwnedParameter> parameters;
    const int entries = in.ConsumeIntegralInRange(0, kMaxEntries);
    for (int i = 0; i < entries; ++i) {
        auto value = Create<IVariant>();
        const int placement = in.ConsumeIntegralInRange(0, 2);
        const std::string name = in.ConsumeRandomLengthString(8);
        FillValue(value.Get(), in, 0);
        if (placement == 0) {
            elements.push_back(value);
        } else if (placement == 1) {
            const std::string key = "k" + name;
            ZU_FUZZ_CHECK(output->AddVariant(key.data(), key.size(), value.Get()) == STATUS_OK);
            members[key] = value;
        } else {
            const std::string key = "p" + name;
            OwnedParameter made(MakeParameterFor(key, TypeOf(value.Get()), value.Get()), value);
            const std::int64_t type = TypeOf(value.Get());
            // Made for any value but an interface value it cannot connect to,
            // under a name that is UTF-8: a name is a document's key.
            ZU_FUZZ_CHECK(
                (made.parameter != nullptr) ==
                (ValidUtf8(key) && (type != TYPE_INTERFACE || ParameterTakes(value.Get()))));
            if (made.parameter == nullptr) continue;
            ZU_FUZZ_CHECK(made.Serializable()->Serialize(output.Get()) == STATUS_OK);
            parameters.insert_or_assign(key, std::move(made));
        }
    }
    ZU_FUZZ_CHECK(output->BeginArrayScope("elements", 8) == STATUS_OK);
    for (const auto& value : elements)
        ZU_FUZZ_CHECK(output->AppendVariant(value.Get()) == STATUS_OK);
    ZU_FUZZ_CHECK(output->Close() == STATUS_OK);

    Needs needs;
    for (const auto& [key, value] : members) {
        needs.utf8 &= ValidUtf8(key);
        AddNeeds(value.Get(), needs);
    }
    for (const auto& value : elements) AddNeeds(value.Get(), needs);
    for (const auto& [name, made] : parameters) {
        needs.utf8 &= ValidUtf8(name);
        AddNeeds(made.value.Get(), needs);
    }
    auto text = Create<abi::IVariant>();
    const Status saved = output->SaveToVariant(0, 0, text.Get());
    if (!needs.utf8) {
        ZU_FUZZ_CHECK(saved == STATUS_ERROR && TypeOf(text.Get()) == TYPE_VOID);
        return 0;
    }
    ZU_FUZZ_CHECK(saved == STATUS_OK);
    const char* document = nullptr;
    std::uint64_t length = 0;
    ZU_FUZZ_CHECK(text->GetStringData(&document, &length) == STATUS_OK);

    const auto inputFactory = Create<abi::IInputArchiveFactory>();
    InterfacePtr<IInputArchive> input;
    ZU_FUZZ_CHECK(inputFactory->CreateFromText(document, length, 0, input.Put()) == STATUS_OK);
    bool valid = false;
    ZU_FUZZ_CHECK(input->IsValid(&valid) == STATUS_OK && valid);
    for (const auto& [key, value] : members) {
        const auto target = NewTarget();
        CheckReadBack(input->GetVariant(key.data(), key.size(), target.Get()), value.Get(),
                      target.Get());
    }
    // A parameter of the same name and type reads its current value back,
    // when it takes the value; otherwise it keeps the one it has.
    for (const auto& [name, made] : parameters) {
        const std::int64_t type = TypeOf(made.value.Get());
        const OwnedParameter reader(MakeParameterFor(name, type, NewTarget().Get()), nullptr);
        ZU_FUZZ_CHECK(reader.parameter != nullptr);
        const Status status = reader.Serializable()->Deserialize(input.Get());
        const auto current = Create<IVariant>();
        ZU_FUZZ_CHECK(reader.parameter->GetValue(current.Get()) == STATUS_OK);
        Needs readable;
        AddNeeds(made.value.Get(), readable);
        if (readable.readable && ParameterTakes(made.value.Get())) {
            ZU_FUZZ_CHECK(status == STATUS_OK && SameValue(made.value.Get(), current.Get()));
        } else {
            std::int32_t held = 0;
            ZU_FUZZ_CHECK(status != STATUS_OK);
            ZU_FUZZ_CHECK(current->GetInt32(&held) == STATUS_OK && held == kSentinel);
        }
    }
    ZU_FUZZ_CHECK(input->Begin("elements", 8) == STATUS_OK);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto target = NewTarget();
        CheckReadBack(input->GetVariantAt(i, target.Get()), elements[i].Get(), target.Get());
    }
    return 0;
}
