#pragma once

// What every part of the module shares: the library's objects held from
// Python, statuses turned into zucommon.Error, and the numpy types.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "zu/common/api/ZuCommon.h"

namespace zucommon::python {

namespace py = pybind11;
namespace abi = zu::common::abi;
using zu::common::DataType;
using zu::common::InterfacePtr;
using zu::common::Status;

// A Python object the module takes or gives as it is and checks itself,
// named in signatures (help(), __doc__) by what it stands for instead of
// "handle" or "object": Typed<AnyName> reads "Any".
template <class Name>
class Typed : public py::object {
public:
    using py::object::object;
    Typed(py::object object) : py::object(std::move(object)) {}  // implicit: results convert
    static bool check_(py::handle) { return true; }
};

#define ZU_PYTHON_NAMED(Type, Text)                                \
    struct Type##Name {                                            \
        static constexpr auto name = py::detail::const_name(Text); \
    };                                                             \
    using Type = Typed<Type##Name>
ZU_PYTHON_NAMED(AnyValue, "Any");
ZU_PYTHON_NAMED(AnyObject, "object");
ZU_PYTHON_NAMED(BoolResult, "bool");
ZU_PYTHON_NAMED(DataTypeValue, "DataType");
ZU_PYTHON_NAMED(OptionalDataType, "Optional[DataType]");
ZU_PYTHON_NAMED(OptionalInt, "Optional[int]");
ZU_PYTHON_NAMED(OptionalBool, "Optional[bool]");
ZU_PYTHON_NAMED(UuidArgumentValue, "Union[uuid.UUID, bytes]");
ZU_PYTHON_NAMED(OptionalUuid, "Optional[Union[uuid.UUID, bytes]]");
ZU_PYTHON_NAMED(UuidValue, "uuid.UUID");
ZU_PYTHON_NAMED(OptionalUuidValue, "Optional[uuid.UUID]");
ZU_PYTHON_NAMED(OptionalClassList, "Optional[list[tuple[str, uuid.UUID]]]");
ZU_PYTHON_NAMED(TextValue, "Union[str, bytes]");
ZU_PYTHON_NAMED(PathValue, "Union[str, os.PathLike[str]]");
ZU_PYTHON_NAMED(ArrayLike, "numpy.typing.ArrayLike");
ZU_PYTHON_NAMED(OptionalDTypeLike, "Optional[numpy.typing.DTypeLike]");
ZU_PYTHON_NAMED(NdArray, "numpy.ndarray");
ZU_PYTHON_NAMED(OptionalObject, "Optional[Object]");
ZU_PYTHON_NAMED(ParametersValue, "Parameters");
ZU_PYTHON_NAMED(MemoValue, "dict[int, Any]");
ZU_PYTHON_NAMED(OptionalHandler, "Optional[Callable[[Parameter], Optional[bool]]]");
ZU_PYTHON_NAMED(ParameterKey, "Union[int, str]");
ZU_PYTHON_NAMED(StrValue, "str");
ZU_PYTHON_NAMED(BoolValue, "bool");
ZU_PYTHON_NAMED(IntValue, "int");
ZU_PYTHON_NAMED(FloatValue, "float");
ZU_PYTHON_NAMED(ScalarResult, "Union[bool, int, float]");
ZU_PYTHON_NAMED(ArchiveKey, "Optional[str]");         // None: an element of the array scope
ZU_PYTHON_NAMED(ArchivePosition, "Union[str, int]");  // a member's key or an element's index
ZU_PYTHON_NAMED(FactoryValue, "ObjectFactory");
#undef ZU_PYTHON_NAMED

}  // namespace zucommon::python

template <class Name>
struct pybind11::detail::handle_type_name<zucommon::python::Typed<Name>> {
    static constexpr auto name = Name::name;
};

namespace zucommon::python {

// An operation of an interface and its name in messages, named once:
// ZU_OPERATION(IImage, GetWidth) is &abi::IImage::GetWidth, "IImage::GetWidth".
#define ZU_OPERATION(Interface, Operation) &abi::Interface::Operation, #Interface "::" #Operation

// The Python classes the module makes at import: zucommon.Error, the Status
// and DataType enumerations, uuid.UUID.
struct ModuleTypes {
    py::object error;
    py::object status;
    py::object dataType;
    py::object uuidClass;
};
ModuleTypes& Types();

// Raises zucommon.Error for a failed call: status, its name and the call's text.
[[noreturn]] void RaiseError(Status status, std::string_view call);
// The same, the message followed by ": " and why the call failed.
[[noreturn]] void RaiseError(Status status, std::string_view call, std::string_view reason);
inline void Check(Status status, std::string_view call) {
    if (status != zu::common::STATUS_OK) RaiseError(status, call);
}

// An error of type (zucommon.Error or a class derived from it) made with
// arguments, carrying status, its name and the call's text as RaiseError's.
py::object MakeError(py::handle type, py::tuple arguments, Status status, std::string_view call);

// The names of the statuses, by code, without "STATUS_".
inline constexpr std::array<const char*, 7> kStatusNames = {
    "OK",       "ERROR", "NO_INTERFACE", "INVALID_ARGUMENT", "INVALID_OPERATION", "NOT_IMPLEMENTED",
    "NOT_FOUND"};

// "STATUS_ERROR" and so on; "STATUS_<code>" for a code the library does not name.
std::string StatusName(Status status);

// DataType(code) as the Python enumeration; a plain int for a code outside it.
py::object DataTypeObject(std::int64_t code);
// The code of a DataType (or int) argument; ValueError outside 0 to 64.
DataType DataTypeArgument(py::handle type);

// A new object of the library answering T; zucommon.Error when it makes none.
template <class T>
InterfacePtr<T> Create() {
    InterfacePtr<abi::IInterface> object;
    object.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&T::IID));
    InterfacePtr<T> wanted;
    if (object) object->QueryInterface(&T::IID, reinterpret_cast<void**>(wanted.Put()));
    if (!wanted)
        RaiseError(zu::common::STATUS_ERROR, ZU_ABI_STRING(ZU_VERSIONED(ZuCreateCommonObject)));
    return wanted;
}

// The object's T with a reference of its own, or empty when it has none.
template <class T, class From>
InterfacePtr<T> Query(From* object) {
    InterfacePtr<T> wanted;
    if (object != nullptr &&
        object->QueryInterface(&T::IID, reinterpret_cast<void**>(wanted.Put())) !=
            zu::common::STATUS_OK)
        wanted.Reset();
    return wanted;
}

// An object of the library held from Python. Every wrapper class derives
// from it; release() drops the reference at once, after which every use
// raises ValueError instead of reaching a freed object.
class Object {
public:
    explicit Object(InterfacePtr<abi::IInterface> object) : m_object(std::move(object)) {}
    virtual ~Object() = default;

    abi::IInterface* Get() const;  // ValueError once released
    bool Released() const noexcept { return !m_object; }
    virtual void Release() noexcept { m_object.Reset(); }
    const InterfacePtr<abi::IInterface>& Holder() const { return m_object; }

    // The object's T, borrowed from this holder; TypeError when it has none.
    template <class T>
    T* As(const char* what) const {
        T* found = Query<T>(Get()).Get();
        if (found == nullptr) throw py::type_error(std::string("the object is not ") + what);
        return found;
    }

    std::string ClassName() const;
    py::object ClassUuid() const;

private:
    InterfacePtr<abi::IInterface> m_object;
};

// An object seen through one of its interfaces, borrowed from the reference
// the Object holds; TypeError at construction when the object lacks it.
template <class T>
class Facet : public Object {
public:
    Facet(InterfacePtr<abi::IInterface> object, const char* what) : Object(std::move(object)) {
        m_interface = As<T>(what);
    }
    T* Get() const {
        Object::Get();  // raises once released
        return m_interface;
    }
    void Release() noexcept override {
        m_interface = nullptr;
        Object::Release();
    }

private:
    T* m_interface = nullptr;
};

class Variant : public Facet<abi::IVariant> {
public:
    explicit Variant(InterfacePtr<abi::IInterface> object)
        : Facet(std::move(object), "a Variant") {}
};
std::shared_ptr<Variant> NewVariant();  // an empty Variant of the library

// The ImageBuffer wrapper of an object that answers IImageBuffer.
py::object WrapImage(InterfacePtr<abi::IInterface> object);

// The parameters of an object that has a parameter collection; TypeError otherwise.
py::object ParametersOf(const Object& object);

// The Python wrapper that fits the object: Variant, ImageBuffer or Object;
// None for a null pointer.
py::object Wrap(InterfacePtr<abi::IInterface> object);

// The UUID of a uuid.UUID, or of its 16 bytes.
zu::common::UUID UuidArgument(py::handle value);
py::object UuidObject(const std::uint8_t* bytes);

// UTF-8 text of a str (surrogates refused) or of bytes (invalid UTF-8 refused),
// ValueError either way; TypeError for anything else.
std::string_view Utf8(py::handle text, const char* what);
py::str Text(const char* data, std::size_t length);  // ValueError on invalid UTF-8
// The same for text that no other thread can change or free meanwhile (a
// buffer of the caller's own): a long ASCII text is copied without the
// interpreter's lock.
py::str UnsharedText(const char* data, std::size_t length);

// Sections of the module, defined beside their subjects.
void DefineImages(py::module_& module);
void DefineParameters(py::module_& module);
void DefineDocuments(py::module_& module);
void DefineComponents(py::module_& module);

// The IObjectFactory of an ObjectFactory argument; TypeError for anything else.
abi::IObjectFactory* FactoryArgument(py::handle factory);
// The object factory makes for a class name and class id, wrapped; TypeError or
// ValueError for a bad argument, the status's error when the factory refuses.
py::object CreateWithFactory(abi::IObjectFactory* factory, py::handle className,
                             py::handle classUuid);

}  // namespace zucommon::python
