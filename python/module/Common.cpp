// What every section of the module shares (Common.h): the module's Python
// types, statuses raised as zucommon.Error, data type and identifier
// arguments, the Object wrapper and text.

#include <algorithm>
#include <cstring>

#include "Common.h"

namespace zucommon::python {

// The four fields start as null objects and the functions below use them without a check, so they
// must be set through this reference before any of those functions needs one.
ModuleTypes& Types() {
    // Leaked on purpose: the interpreter may outlive the module's statics.
    static ModuleTypes* types = new ModuleTypes();
    return *types;
}

// The code is the index into the seven names of the table: 3 gives "STATUS_INVALID_ARGUMENT",
// while 7, one past the end, gives "STATUS_7".
std::string StatusName(Status status) {
    if (status >= 0 && static_cast<std::size_t>(status) < kStatusNames.size())
        return std::string("STATUS_") + kStatusNames[static_cast<std::size_t>(status)];
    return "STATUS_" + std::to_string(status);
}

// Builds the exception without raising it, so a caller can pass a derived class and its own
// arguments. The range test matters because calling the enumeration with a code it lacks raises
// ValueError, which would hide the real failure; status is then the plain int, the same as code.
py::object MakeError(py::handle type, py::tuple arguments, Status status, std::string_view call) {
    py::object statusObject = status >= 0 && static_cast<std::size_t>(status) < kStatusNames.size()
                                  ? Types().status(static_cast<int>(status))
                                  : py::int_(static_cast<int>(status));
    py::object error = type(*arguments);
    error.attr("status") = statusObject;
    error.attr("code") = py::int_(static_cast<int>(status));
    error.attr("call") = py::str(call.data(), call.size());
    return error;
}

void RaiseError(Status status, std::string_view call) { RaiseError(status, call, {}); }

void RaiseError(Status status, std::string_view call, std::string_view reason) {
    std::string message = std::string(call) + " failed with " + StatusName(status);
    if (!reason.empty()) message += ": " + std::string(reason);
    py::object error = MakeError(Types().error, py::make_tuple(message), status, call);
    // The interpreter's error indicator must be set first: error_already_set takes the pending
    // exception from it when constructed. Both steps need the interpreter's lock, so code that has
    // released it keeps the status and checks it after taking the lock back.
    PyErr_SetObject(Types().error.ptr(), error.ptr());
    throw py::error_already_set();
}

py::object DataTypeObject(std::int64_t code) {
    if (code >= 0 && code < zu::common::kDataTypeCount) return Types().dataType(code);
    return py::int_(code);
}

DataType DataTypeArgument(py::handle type) {
    if (PyUnicode_Check(type.ptr())) {
        // A type's name: say which DataType it is, if any.
        const std::string name = py::repr(type).cast<std::string>();
        throw py::type_error(
            "a data type is a DataType, not str: " +
            (Types().dataType.attr("__members__").contains(type)
                 ? "use DataType." + py::str(type).cast<std::string>() + " for " + name
                 : name + " names no DataType"));
    }
    // bool is a subclass of int and has __index__, so without its own test True would pass as the
    // data type with code 1. A float has no __index__ and is refused here too.
    if (PyBool_Check(type.ptr()) || !PyIndex_Check(type.ptr()))
        throw py::type_error("a data type is a DataType, not " +
                             std::string(Py_TYPE(type.ptr())->tp_name));
    const long long code =
        PyLong_AsLongLong(py::reinterpret_steal<py::object>(PyNumber_Index(type.ptr())).ptr());
    // -1 is both a possible value and the conversion's error mark, and only the pending exception
    // tells them apart. An int too large for long long raises OverflowError here; a real -1 goes
    // on to the ValueError below.
    if (code == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (code < 0 || code >= zu::common::kDataTypeCount)
        throw py::value_error("no data type has the code " + std::to_string(code));
    return static_cast<DataType>(code);
}

// The pointer is borrowed: it stays valid only while this holder keeps its reference, so don't
// store it beyond a possible Release().
abi::IInterface* Object::Get() const {
    if (!m_object) throw py::value_error("the object was released");
    return m_object.Get();
}

std::string Object::ClassName() const {
    const char* name = nullptr;
    std::uint64_t length = 0;
    Check(Get()->GetClassName(&name, &length), "IInterface::GetClassName");
    return name != nullptr ? std::string(name, length) : std::string();
}

py::object Object::ClassUuid() const {
    zu::common::UUID id{};
    Check(Get()->GetClassUuid(&id), "IInterface::GetClassUuid");
    return UuidObject(reinterpret_cast<const std::uint8_t*>(&id));
}

// The bytes are copied in the order uuid.UUID.bytes gives them, with no swapping, and UuidObject
// hands them back in that same order. Change both together, or identifiers stop surviving the
// round trip.
zu::common::UUID UuidArgument(py::handle value) {
    zu::common::UUID id{};
    py::bytes bytes;
    if (py::isinstance(value, Types().uuidClass))
        bytes = value.attr("bytes");
    else if (PyBytes_Check(value.ptr()))
        bytes = py::reinterpret_borrow<py::bytes>(value);
    else
        throw py::type_error("an identifier is a uuid.UUID or 16 bytes");
    const std::string raw = bytes;
    // The copy below reads exactly sizeof id bytes, so a shorter bytes object would be read past
    // its end and a longer one silently cut.
    if (raw.size() != sizeof id) throw py::value_error("an identifier has 16 bytes");
    std::memcpy(&id, raw.data(), sizeof id);
    return id;
}

std::shared_ptr<Variant> NewVariant() {
    InterfacePtr<abi::IVariant> variant = Create<abi::IVariant>();
    return std::make_shared<Variant>(InterfacePtr<abi::IInterface>(variant.Get()));
}

// The order of the tests decides the wrapper: an object that answers both IVariant and
// IImageBuffer becomes a Variant. Each query's own reference is a temporary, gone before the
// object is moved into its wrapper.
py::object Wrap(InterfacePtr<abi::IInterface> object) {
    if (!object) return py::none();
    if (Query<abi::IVariant>(object.Get()))
        return py::cast(std::make_shared<Variant>(std::move(object)));
    if (Query<abi::IImageBuffer>(object.Get())) return WrapImage(std::move(object));
    return py::cast(std::make_shared<Object>(std::move(object)));
}

py::object UuidObject(const std::uint8_t* bytes) {
    // Passed by keyword because the first positional parameter of uuid.UUID is a hex string.
    // Exactly 16 bytes are read from the pointer, whatever the caller has there.
    return Types().uuidClass(py::arg("bytes") =
                                 py::bytes(reinterpret_cast<const char*>(bytes), 16));
}

// The view borrows the text's own storage, the UTF-8 cached in a str or the contents of a bytes
// object, so the caller must keep that Python object alive while using it. The what argument opens
// the TypeError, as in "a path takes a str, not int".
std::string_view Utf8(py::handle text, const char* what) {
    if (PyUnicode_Check(text.ptr())) {
        Py_ssize_t size = 0;
        const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
        if (data == nullptr) throw py::error_already_set();  // UnicodeEncodeError: surrogates
        return {data, static_cast<std::size_t>(size)};
    }
    if (PyBytes_Check(text.ptr())) {
        char* data = nullptr;
        Py_ssize_t size = 0;
        // With a size pointer given, embedded null bytes are accepted and counted instead of
        // raising ValueError.
        PyBytes_AsStringAndSize(text.ptr(), &data, &size);
        // Validated by decoding: the decoder refuses what is not UTF-8.
        py::object decoded =
            py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(data, size, "strict"));
        if (!decoded) throw py::error_already_set();
        return {data, static_cast<std::size_t>(size)};
    }
    throw py::type_error(std::string(what) + " takes a str, not " + Py_TYPE(text.ptr())->tp_name);
}

py::str Text(const char* data, std::size_t length) {
    PyObject* text = PyUnicode_DecodeUTF8(data, static_cast<Py_ssize_t>(length), "strict");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

py::str UnsharedText(const char* data, std::size_t length) {
    // Below this, giving up the lock costs more than the copy.
    constexpr std::size_t kLongText = std::size_t{1} << 20;
    // The limit is 1,048,576 bytes: a text one byte shorter is decoded in the ordinary way with
    // the lock held.
    if (length < kLongText) return Text(data, length);
    bool ascii = false;
    {
        py::gil_scoped_release unlocked;
        // A byte with its high bit set belongs to a multi-byte UTF-8 sequence; 0xC3, which starts
        // "é", is one. When none is found, bytes and characters are equal in number, so length can
        // serve as the new str's length.
        ascii = std::all_of(data, data + length,
                            [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    }
    if (!ascii) return Text(data, length);
    // A maximum character of 127 selects the str layout with one byte per character, which is what
    // lets a plain memcpy fill it. Creating the str needs the interpreter's lock, hence the two
    // separate unlocked blocks.
    PyObject* text = PyUnicode_New(static_cast<Py_ssize_t>(length), 127);
    if (text == nullptr) throw py::error_already_set();
    py::str result = py::reinterpret_steal<py::str>(text);
    {
        // The new str is seen by no other thread yet.
        py::gil_scoped_release unlocked;
        std::memcpy(PyUnicode_DATA(text), data, length);
    }
    return result;
}

}  // namespace zucommon::python
