#include "variant/Variant.h"
#include "zu/common/api/AbiVersion.h"
#include "zu/common/api/DocumentFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "foundation/BorrowedInterface.h"
#include "foundation/WriteOut.h"
#include "platform/Platform.h"
#include "types/AggregatePolicy.h"
#include "types/ArrayPolicy.h"
#include "types/PolicyRegistry.h"
#include "types/ScalarPolicy.h"
#include "types/TypeNames.h"
#include "zu/common/api/Guarded.h"
#include "zu/common/api/ObjectFactoryImpl.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {
namespace {
using document::kTypeKey;

// What a thread keeps of its Variants: those whose last reference went while
// another was being destroyed, most recent first; and the memory of the
// Variants it destroyed, kept for the copies it makes next (linked through
// each block's first word), so that a copy costs no trip to the heap for its
// object. A thread keeps blocks once it has made a copy, until it ends; the
// thread that ends the process gives them back at its exit and keeps none
// after, so Variants made and destroyed while it exits work alike.
enum class Keeping : std::uint8_t { NOT_YET, KEEPING, ENDED };
struct ThreadVariants {
    Variant* firstPending = nullptr;
    bool destroying = false;
    Keeping keeping = Keeping::NOT_YET;
    std::uint32_t keptCount = 0;
    void* firstKept = nullptr;
};
thread_local ThreadVariants t_variants;
constexpr std::uint32_t kKeptBlocks = 16;

void* TakeKept(ThreadVariants& thread) noexcept {
    void* block = thread.firstKept;
    std::memcpy(&thread.firstKept, block, sizeof(void*));
    --thread.keptCount;
    return block;
}

void GiveBackKept(ThreadVariants& thread) noexcept {
    while (thread.firstKept != nullptr) ::operator delete(TakeKept(thread));
}

#if defined(_WIN32)
// A thread's slot step would get this thread's storage too late: MinGW
// emulates thread-local variables with POSIX thread keys, and on threads of
// std::thread their destructors free that storage before the slot's steps
// run. So a Windows thread never keeps blocks.
void StartKeeping(ThreadVariants& thread) noexcept { thread.keeping = Keeping::ENDED; }
#else
// The end of a thread, or of the process on the thread that ends it.
void EndKeeping(void* state) noexcept {
    auto& thread = *static_cast<ThreadVariants*>(state);
    thread.keeping = Keeping::ENDED;
    GiveBackKept(thread);
}

// Gives back, at the process's exit, the blocks of the thread that ends it,
// for which no thread end comes.
struct KeptAtExit {
    ~KeptAtExit() { EndKeeping(&t_variants); }
};

// This thread starts keeping blocks when the system has a thread slot that
// gives them back at its end; otherwise it never keeps any.
void StartKeeping(ThreadVariants& thread) noexcept {
    static const std::optional<platform::ThreadSlot> slot =
        []() noexcept -> std::optional<platform::ThreadSlot> {
        platform::ThreadSlot made;
        if (!platform::MakeThreadSlot(&EndKeeping, made)) return std::nullopt;
        return made;
    }();
    static const KeptAtExit atExit;
    thread.keeping =
        slot && platform::SetThreadSlot(*slot, &thread) ? Keeping::KEEPING : Keeping::ENDED;
}
#endif
}  // namespace

void* Variant::operator new(std::size_t size, KeptBlock) noexcept {
    ThreadVariants& thread = t_variants;
    // The class is final: every block has its size.
    if (thread.firstKept != nullptr) return TakeKept(thread);
    if (thread.keeping == Keeping::NOT_YET) StartKeeping(thread);
    return ::operator new(size, std::nothrow);
}

void Variant::operator delete(void* block, KeptBlock) noexcept { operator delete(block); }

void* Variant::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

void* Variant::operator new(std::size_t size) { return ::operator new(size); }

void Variant::operator delete(void* block) noexcept {
    if (block == nullptr) return;
    ThreadVariants& thread = t_variants;
    if (thread.keeping == Keeping::KEEPING && thread.keptCount < kKeptBlocks) {
        std::memcpy(block, &thread.firstKept, sizeof(void*));
        thread.firstKept = block;
        ++thread.keptCount;
        return;
    }
    ::operator delete(block);
}

void Variant::operator delete(void* block, const std::nothrow_t&) noexcept {
    operator delete(block);
}

void Variant::GiveBackKeptBlocks() noexcept { GiveBackKept(t_variants); }

std::uint32_t Variant::Release() noexcept {
    const std::uint32_t count = DropReference();
    if (count != 0) return count;
    // Only an interface value can hold another object whose destruction
    // would go one frame deeper: any other value is destroyed at once.
    if (m_type != TYPE_INTERFACE) {
        delete this;
        return 0;
    }
    // Looked up once: a thread's storage does not move.
    ThreadVariants& thread = t_variants;
    if (thread.destroying) {
        m_nextToDestroy = thread.firstPending;
        thread.firstPending = this;
        return 0;
    }
    // This thread's outermost destruction: it destroys whatever the ones it
    // causes leave waiting.
    thread.destroying = true;
    delete this;
    while (Variant* next = thread.firstPending) {
        thread.firstPending = next->m_nextToDestroy;
        delete next;
    }
    thread.destroying = false;
    return 0;
}

Status Variant::Clone(IInterface** out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    IVariant* copy = nullptr;
    // The local is needed because the caller's pointer has another interface type; MakeFilled
    // nulls it first, so a failure hands out null.
    const Status status = MakeFilled(&copy, &IVariant::CloneFrom);
    *out = copy;
    return status;
}

Status Variant::MakeCopy(IVariant** out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    return MakeFilled(out, &IVariant::CopyFrom);
}

Status Variant::MakeFilled(IVariant** out, VariantFill fill) noexcept {
    *out = nullptr;
    if (m_type != TYPE_INTERFACE) {
        // Any other value is plain data, which the copy is built with as it
        // is stored here, without reading it back through the getters; a
        // copy that cannot get the memory of its elements is not built.
        InterfacePtr<Variant> copy;
        try {
            copy.Attach(new (KeptBlock{}) Variant(m_value, m_type));
        } catch (...) {
        }
        if (!copy) return STATUS_ERROR;
        *out = copy.Detach();
        return STATUS_OK;
    }
    InterfacePtr<Variant> copy = NewImplementation<Variant>();
    if (!copy) return STATUS_ERROR;
    if (const Status status = (copy.Get()->*fill)(this); status != STATUS_OK) return status;
    *out = copy.Detach();
    return STATUS_OK;
}

// Only the code is examined, so a null reference or an empty array still counts as a value.
Status Variant::HoldsValue(bool* out) noexcept { return WriteOut(out, m_type != TYPE_VOID); }

Status Variant::Clear() noexcept {
    return Guarded([&] {
        // The lookup is not tested for null because TakeFrom and Deserialize refuse a code without
        // a policy before it can reach m_type.
        const Status status = GetPolicy(m_type)->Reset(m_value);
        if (status == STATUS_OK) m_type = TYPE_VOID;
        return status;
    });
}

Status Variant::GetType(std::int64_t* out) noexcept { return WriteOut(out, m_type); }

Status Variant::QuerySize(std::uint64_t* out,
                          Status (PolicyBase::*query)(const ValueStorage&, DataType, std::uint64_t*)
                              const noexcept) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    // Calling through the member pointer is still a virtual call, so it reaches the override of
    // the held code's policy.
    return Guarded([&] { return (GetPolicy(m_type)->*query)(m_value, m_type, out); });
}

Status Variant::GetElementCount(std::uint64_t* out) noexcept {
    return QuerySize(out, &PolicyBase::GetElementCount);
}

Status Variant::GetElementSize(std::uint64_t* out) noexcept {
    return QuerySize(out, &PolicyBase::GetElementSize);
}

Status Variant::GetByteSize(std::uint64_t* out) noexcept {
    return QuerySize(out, &PolicyBase::GetByteSize);
}

Status Variant::CopyFrom(IVariant* source) noexcept {
    return TakeFrom(source, &PolicyBase::CopyFrom);
}

Status Variant::CloneFrom(IVariant* source) noexcept {
    return TakeFrom(source, &PolicyBase::CloneFrom);
}

Status Variant::MoveFrom(IVariant* source) noexcept {
    return TakeFrom(source, &PolicyBase::MoveFrom);
}

Status Variant::TakeFrom(IVariant* source, PolicyFill fill) noexcept {
    if (source == nullptr) return STATUS_INVALID_ARGUMENT;
    // Taking from itself would end with the same value, so nothing is read or, for a move, taken
    // away.
    if (source == static_cast<IVariant*>(this)) return STATUS_OK;
    return Guarded([&] {
        std::int64_t code = 0;
        if (const Status status = source->GetType(&code); status != STATUS_OK) return status;
        // A source of another implementation may report any code.
        const PolicyBase* policy = GetPolicy(code);
        // The full 64-bit code is range-checked by GetPolicy before the cast below, so an unknown
        // number never becomes a DataType.
        if (policy == nullptr) return STATUS_ERROR;
        const auto type = static_cast<DataType>(code);
        // The policy fills this local, so a failing source leaves the held value and code alone.
        ValueStorage fresh;
        if (const Status status = (policy->*fill)(fresh, source, type); status != STATUS_OK)
            return status;
        return Exchange(fresh, type);
    });
}

// Not noexcept, so callers run it inside Guarded. Destroying the old value can run foreign code
// through a reference's release; by then the new value and code already match.
Status Variant::Exchange(ValueStorage& fresh, DataType code) {
    // Must be looked up before m_type changes, since the old value has to be reset by the policy
    // of its own code.
    const PolicyBase* previous = GetPolicy(m_type);
    std::swap(m_value, fresh);
    m_type = code;
    // The old value goes only now, so that an old reference is released after
    // the new one was taken.
    return previous->Reset(fresh);
}

template <class Policy, class Value>
Status Variant::GetValue(DataType code, Value* out) noexcept {
    if (out == nullptr) [[unlikely]]
        return STATUS_INVALID_ARGUMENT;
    if (m_type != code) [[unlikely]]
        return STATUS_INVALID_OPERATION;
    if constexpr (std::is_pointer_v<Value>) *out = nullptr;
    const auto* stored = std::get_if<typename Policy::Stored>(&m_value);
    if (stored == nullptr) [[unlikely]]
        return STATUS_ERROR;
    *out = Policy::FromStored(*stored);
    return STATUS_OK;
}

namespace {
// Whether each alternative of the storage owns nothing, so that its value can
// be overwritten without the policy of its code destroying it first.
template <std::size_t... I>
constexpr std::array<bool, sizeof...(I)> OwnsNothingTable(std::index_sequence<I...>) {
    return {std::is_trivially_destructible_v<std::variant_alternative_t<I, ValueStorage>>...};
}
constexpr auto kOwnsNothing =
    OwnsNothingTable(std::make_index_sequence<std::variant_size_v<ValueStorage>>());

// Writes value into stored, the alternative of its policy: records element by
// element straight into the storage, not assembled beside it and copied.
template <class Policy, class Value>
void WriteStored(typename Policy::Stored& stored, const Value& value) noexcept {
    if constexpr (requires { Policy::Fill(stored, value); })
        Policy::Fill(stored, value);
    else
        stored = Policy::ToStored(value);
}
}  // namespace

template <class Policy, class Value>
Status Variant::SetValue(DataType code, ValueArgument<Value> value) noexcept {
    using Stored = typename Policy::Stored;
    // A scalar, address or record replacing one of the same storage, the
    // call made again and again: the value is written over the old one, with
    // nothing to save and restore around it. Everything else is replaced
    // apart, out of this path.
    if constexpr (std::is_trivially_destructible_v<Stored>) {
        if (Stored* held = std::get_if<Stored>(&m_value)) {
            WriteStored<Policy>(*held, value);
            m_type = code;
            return STATUS_OK;
        }
    }
    return ReplaceValue<Policy, Value>(code, value);
}

template <class Policy, class Value>
Status Variant::ReplaceValue(DataType code, ValueArgument<Value> value) noexcept {
    using Stored = typename Policy::Stored;
    // Replacing a value that owns nothing: the exchange and the reset would
    // only move bytes, so the value is written in place. Values that own
    // something (a reference, elements) go through the exchange, which
    // releases them after the new value is in.
    if constexpr (std::is_trivially_destructible_v<Stored>) {
        if (const std::size_t held = m_value.index();
            held < kOwnsNothing.size() && kOwnsNothing[held]) {
            WriteStored<Policy>(m_value.template emplace<Stored>(), value);
            m_type = code;
            return STATUS_OK;
        }
    }
    return Guarded([&] {
        ValueStorage fresh(std::in_place_type<typename Policy::Stored>, Policy::ToStored(value));
        return Exchange(fresh, code);
    });
}

template <class Policy, class Record>
Status Variant::SetRecord(DataType code, const Record* value) noexcept {
    if (value != nullptr) return SetValue<Policy, Record>(code, *value);
    // A null matrix stands for all zeros; other records have no such value.
    if constexpr (Policy::kCount > 4) {
        return Guarded([&] {
            ValueStorage fresh(std::in_place_type<typename Policy::Stored>);
            return Exchange(fresh, code);
        });
    } else {
        return STATUS_INVALID_ARGUMENT;
    }
}

Status Variant::GetReference(IInterface** out) noexcept {
    if (out == nullptr) return STATUS_INVALID_ARGUMENT;
    if (m_type != TYPE_INTERFACE) return STATUS_INVALID_OPERATION;
    *out = nullptr;
    const auto* stored = std::get_if<InterfacePtr<IInterface>>(&m_value);
    if (stored == nullptr) return STATUS_ERROR;
    *out = stored->Get();
    // The caller gets a reference of its own to release. A held null is a success with a null
    // result, while a wrong code returns earlier without writing to out.
    if (*out != nullptr) (*out)->AddRef();
    return STATUS_OK;
}

Status Variant::SetReference(IInterface* value) noexcept {
    return Guarded([&] {
        // Passing null does not clear the Variant: it then holds a null reference under
        // TYPE_INTERFACE.
        ValueStorage fresh(std::in_place_type<InterfacePtr<IInterface>>, value);
        return Exchange(fresh, TYPE_INTERFACE);
    });
}

template <class Policy, class Element>
Status Variant::GetElements(DataType code, Element* buffer, std::uint64_t* count) noexcept {
    if (buffer == nullptr) return STATUS_INVALID_ARGUMENT;
    if (m_type != code) return STATUS_INVALID_OPERATION;
    const auto* stored = std::get_if<typename Policy::Stored>(&m_value);
    if (stored == nullptr) return STATUS_ERROR;
    // The buffer must already have room for the whole value, since count is only an output;
    // GetElementCount gives the number beforehand.
    std::copy(stored->begin(), stored->end(), buffer);
    if (count != nullptr) *count = stored->size();
    return STATUS_OK;
}

// Hands out a pointer into the Variant's own elements without copying. It is valid only until the
// value is replaced, cleared or destroyed, and for an empty array it may be null.
template <class Policy, class Element>
Status Variant::GetElementData(DataType code, const Element** data, std::uint64_t* count) noexcept {
    if (data == nullptr) return STATUS_INVALID_ARGUMENT;
    if (m_type != code) return STATUS_INVALID_OPERATION;
    const auto* stored = std::get_if<typename Policy::Stored>(&m_value);
    if (stored == nullptr) return STATUS_ERROR;
    *data = stored->data();
    if (count != nullptr) *count = stored->size();
    return STATUS_OK;
}

template <class Policy, class Element>
Status Variant::SetElements(DataType code, const Element* data, std::uint64_t count) noexcept {
    if (data != nullptr && !Policy::FitsInMemory(count)) return STATUS_INVALID_ARGUMENT;
    // A string or numeric array replacing one of the same storage whose
    // memory is big enough, and not more than twice as big, is copied into
    // that memory: nothing is allocated, so nothing can fail, and a long text
    // set again and again is neither allocated nor faulted in anew each time.
    // A much shorter value gets memory of its own size, so that a Variant does
    // not go on keeping a large block for a small value. Elements that lie
    // inside the held ones take the path through a fresh copy.
    using Stored = typename Policy::Stored;
    if constexpr (std::is_trivially_copyable_v<typename Stored::value_type>) {
        Stored* held = std::get_if<Stored>(&m_value);
        if (held != nullptr && data != nullptr && count <= held->capacity() &&
            count >= held->capacity() / 2) {
            const std::less<const void*> before;
            const Element* end = data + count;
            const void* heldData = held->data();
            const void* heldEnd = held->data() + held->capacity();
            if (!before(data, heldEnd) || !before(heldData, end)) {
                held->assign(data, end);
                m_type = code;
                return STATUS_OK;
            }
        }
    }
    return Guarded([&] {
        ValueStorage fresh(std::in_place_type<typename Policy::Stored>,
                           Policy::ToStored(data, count));
        return Exchange(fresh, code);
    });
}

// Each accessor forwards to the member of its role and kind: scalars and
// records to the value they store, with the policy of their code, interface
// values to the counted reference, strings and arrays to their elements.
#define ZU_VARIANT_ARGUMENTS(...) __VA_ARGS__
#define ZU_VARIANT_Get_Scalar(Code, Arguments, Element, ...) \
    GetValue<ScalarPolicy<__VA_ARGS__>>(Code, ZU_VARIANT_ARGUMENTS Arguments)
#define ZU_VARIANT_Set_Scalar(Code, Arguments, Element, ...) \
    SetValue<ScalarPolicy<__VA_ARGS__>, __VA_ARGS__>(Code, ZU_VARIANT_ARGUMENTS Arguments)
#define ZU_VARIANT_Get_Pointer ZU_VARIANT_Get_Scalar
#define ZU_VARIANT_Set_Pointer ZU_VARIANT_Set_Scalar
#define ZU_VARIANT_Get_Interface(Code, Arguments, ...) GetReference Arguments
#define ZU_VARIANT_Set_Interface(Code, Arguments, ...) SetReference Arguments
#define ZU_VARIANT_Get_Aggregate(Code, Arguments, Element, ...) \
    GetValue<AggregatePolicy<__VA_ARGS__>>(Code, ZU_VARIANT_ARGUMENTS Arguments)
#define ZU_VARIANT_Set_Aggregate(Code, Arguments, Element, ...) \
    SetRecord<AggregatePolicy<__VA_ARGS__>>(Code, ZU_VARIANT_ARGUMENTS Arguments)
#define ZU_VARIANT_Get_Array(Code, Arguments, Element, ...) \
    GetElements<ArrayPolicy<__VA_ARGS__, Element>>(Code, ZU_VARIANT_ARGUMENTS Arguments)
#define ZU_VARIANT_GetData_Array(Code, Arguments, Element, ...) \
    GetElementData<ArrayPolicy<__VA_ARGS__, Element>>(Code, ZU_VARIANT_ARGUMENTS Arguments)
#define ZU_VARIANT_Set_Array(Code, Arguments, Element, ...) \
    SetElements<ArrayPolicy<__VA_ARGS__, Element>>(Code, ZU_VARIANT_ARGUMENTS Arguments)
#define ZU_VARIANT_ACCESSOR(Role, Kind, Name, Parameters, Arguments, Code, Enumerator, Element, \
                            Count, ...)                                                         \
    Status Variant::Name Parameters noexcept {                                                  \
        return ZU_VARIANT_##Role##_##Kind(Enumerator, Arguments, Element, __VA_ARGS__);         \
    }
#include "zu/common/api/VariantAccessors.def"
#undef ZU_VARIANT_Set_Array
#undef ZU_VARIANT_GetData_Array
#undef ZU_VARIANT_Get_Array
#undef ZU_VARIANT_Set_Aggregate
#undef ZU_VARIANT_Get_Aggregate
#undef ZU_VARIANT_Set_Interface
#undef ZU_VARIANT_Get_Interface
#undef ZU_VARIANT_Set_Pointer
#undef ZU_VARIANT_Get_Pointer
#undef ZU_VARIANT_Set_Scalar
#undef ZU_VARIANT_Get_Scalar
#undef ZU_VARIANT_ARGUMENTS

Status Variant::Serialize(IOutputArchive* archive) noexcept {
    if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        BorrowedInterface<IOutputArchive>(archive).AddString(
            kTypeKey, RemoveTypePrefix(DataTypeToString(m_type)));
        return GetPolicy(m_type)->Serialize(archive, m_type, m_value);
    });
}

template <class ReadData>
Status Variant::ReadTyped(std::string_view typeName, ReadData&& readData) {
    const std::optional<DataType> code = CodeOfShortTypeName(typeName);
    if (!code) return STATUS_ERROR;
    const PolicyBase* policy = GetPolicy(*code);
    if (policy == nullptr) return STATUS_ERROR;
    ValueStorage fresh;
    if (const Status status = readData(*policy, *code, fresh); status != STATUS_OK) return status;
    return Exchange(fresh, *code);
}

Status Variant::Deserialize(IInputArchive* archive) noexcept {
    if (archive == nullptr) return STATUS_INVALID_ARGUMENT;
    return Guarded([&] {
        return ReadTyped(BorrowedInterface<IInputArchive>(archive).GetStringView(kTypeKey),
                         [&](const PolicyBase& policy, DataType code, ValueStorage& fresh) {
                             return policy.Deserialize(archive, code, fresh);
                         });
    });
}

Status Variant::ReadValueMembers(const void* library, ValueMemberReader& reader,
                                 bool* done) noexcept {
    if (WriteOut(done, library == ThisLibraryMark()) != STATUS_OK) return STATUS_INVALID_ARGUMENT;
    // Another copy's reader is not read from.
    if (!*done) return STATUS_OK;
    return Guarded([&] {
        return ReadTyped(MemberReads(reader).GetStringView(kTypeKey),
                         [&](const PolicyBase& policy, DataType code, ValueStorage& fresh) {
                             const Status status =
                                 policy.DeserializeMembers(reader, code, fresh, done);
                             // Declined: nothing is taken.
                             return *done ? status : STATUS_ERROR;
                         });
    });
}

Status Variant::IsTransient(bool* out) noexcept { return WriteOut(out, false); }

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
