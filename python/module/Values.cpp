/*
 * Converts between Python values and the library's variants, with one table entry per data type
 * code. The table is built once from the type list; SetVariant and ReadVariant find an entry
 * through Binding and call its accessors, which convert and then use the matching IVariant
 * operation. Element conversion goes through ElementFromPython, which raises instead of wrapping a
 * number that does not fit. InferType chooses a code when the caller gives none, and ArrayElements
 * exposes array data without a variant.
 */
#include "Values.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace zucommon::python {

namespace {

// Sets the Python error first, because error_already_set takes the pending error when it is
// constructed. Being noreturn, it lets callers end a branch without a return value.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

std::string TypeNameOf(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

// numpy's scalar classes, looked up once.
struct NumPyClasses {
    // The lookups import numpy, so they wait until a value needs them.
    py::object boolClass = NumPy().attr("bool_");
    py::object floatingClass = NumPy().attr("floating");
    py::object genericClass = NumPy().attr("generic");
};
const NumPyClasses& NumPyClass() {
    static const NumPyClasses* classes = new NumPyClasses();  // kept for the interpreter's life
    return *classes;
}

bool IsNumPyBool(py::handle value) {
    // Plain Python numbers are never numpy's.
    PyTypeObject* type = Py_TYPE(value.ptr());
    // These exact types are answered without touching the numpy classes, which spares the common
    // case an instance check.
    if (type == &PyFloat_Type || type == &PyLong_Type || type == &PyBool_Type) return false;
    return PyObject_IsInstance(value.ptr(), NumPyClass().boolClass.ptr()) == 1;
}

// What numpy stores for an element type: chars as int8.
template <class E>
using NumPyElement = std::conditional_t<std::is_same_v<E, char>, std::int8_t, E>;

// ---- scalars: one element of each element type, checked, never wrapped.

template <class E>
E ElementFromPython(py::handle value, const char* typeName) {
    PyObject* object = value.ptr();
    // A bool element takes only a Python or numpy bool; the ints 0 and 1 raise TypeError.
    if constexpr (std::is_same_v<E, bool>) {
        if (PyBool_Check(object)) return object == Py_True;
        if (IsNumPyBool(value)) return PyObject_IsTrue(object) == 1;
        Raise(PyExc_TypeError, std::string(typeName) + " takes a bool, not " + TypeNameOf(value));
    } else {
        // Python's bool is a subclass of int and would pass the checks below as 0 or 1, so it is
        // turned away first.
        if (PyBool_Check(object) || IsNumPyBool(value))
            Raise(PyExc_TypeError, std::string(typeName) + " takes a number, not a bool");
        if constexpr (std::is_floating_point_v<E>) {
            // Ints are welcome as floats. The numpy test is needed for types such as float32,
            // which do not derive from Python's float; strings pass none of the three tests.
            const bool numeric = PyFloat_Check(object) || PyIndex_Check(object) ||
                                 PyObject_IsInstance(object, NumPyClass().floatingClass.ptr()) == 1;
            if (!numeric)
                Raise(PyExc_TypeError,
                      std::string(typeName) + " takes a float, not " + TypeNameOf(value));
            const double number = PyFloat_AsDouble(object);
            // -1.0 is both a valid number and the error result, so only a pending error tells them
            // apart. An int too large for a double ends here with Python's own OverflowError.
            if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
            // A finite double beyond the float range is refused rather than turned into infinity:
            // 1e39 raises, as FLT_MAX is about 3.4e38. NaN and infinities pass, and lost precision
            // is accepted.
            if constexpr (std::is_same_v<E, float>) {
                if (std::isfinite(number) && std::fabs(number) > FLT_MAX)
                    Raise(PyExc_OverflowError,
                          py::repr(value).cast<std::string>() + " does not fit " + typeName);
            }
            return static_cast<E>(number);
        } else {
            // Floats have no __index__, so even 2.0 is refused for an integer type instead of
            // being truncated.
            if (!PyIndex_Check(object))
                Raise(PyExc_TypeError,
                      std::string(typeName) + " takes an int, not " + TypeNameOf(value));
            // Gives a true Python int for numpy integers too, as the PyLong calls below require.
            // The call returns a new reference, which py::object takes over.
            py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(object));
            if (!index) throw py::error_already_set();
            const auto doesNotFit = [&] {
                Raise(PyExc_OverflowError,
                      py::str(index).cast<std::string>() + " does not fit " + typeName);
            };
            int overflow = 0;
            // Out of range, this returns -1 and sets overflow to 1 or -1 without raising, so the
            // pending error and the overflow are tested separately.
            const long long number = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
            if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
            if (overflow != 0) {
                // Numbers from 2^63 to 2^64 - 1 overflow a long long but fit this type, so they
                // get a second, unsigned try. 2^64 fails that too; Python's error is then cleared
                // and replaced by the message that names the type.
                if constexpr (std::is_same_v<E, std::uint64_t>) {
                    if (overflow > 0) {
                        const unsigned long long big = PyLong_AsUnsignedLongLong(index.ptr());
                        if (big == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
                            PyErr_Clear();
                            doesNotFit();
                        }
                        return static_cast<E>(big);
                    }
                }
                doesNotFit();
            }
            using Limits = std::numeric_limits<E>;
            // The limits are compared as long long, before narrowing. For a 32-bit int 2147483647
            // passes and 2147483648 raises.
            if constexpr (std::is_signed_v<E>) {
                if (number < static_cast<long long>(Limits::min()) ||
                    number > static_cast<long long>(Limits::max()))
                    doesNotFit();
            } else {
                // The sign is tested first, because -1 cast to unsigned would become the largest
                // value. For a byte, 255 passes and 256 raises.
                if (number < 0 || static_cast<unsigned long long>(number) >
                                      static_cast<unsigned long long>(Limits::max()))
                    doesNotFit();
            }
            return static_cast<E>(number);
        }
    }
}

template <class E>
py::object ElementToPython(E value) {
    // A char comes back as a signed number and not as a one-character string, matching the int8
    // that numpy stores for it.
    if constexpr (std::is_same_v<E, bool>)
        return py::bool_(value);
    else if constexpr (std::is_floating_point_v<E>)
        return py::float_(static_cast<double>(value));
    else if constexpr (std::is_same_v<E, char>)
        return py::int_(static_cast<int>(static_cast<signed char>(value)));
    else
        return py::int_(value);
}

template <class E>
py::object ScalarFromElements(const void* data, std::uint64_t) {
    E value;
    // Copying makes no demand on the alignment of data. The unnamed count is there only so that
    // the signature matches the table's fromElements.
    std::memcpy(&value, data, sizeof value);
    return ElementToPython(value);
}

template <class E>
void ScalarToElements(py::handle value, void* buffer) {
    // The conversion comes first, so the buffer is untouched when it raises.
    const E element = ElementFromPython<E>(value, "the element");
    std::memcpy(buffer, &element, sizeof element);
}

// ---- the accessors of each kind, over the IVariant operations of the code.

struct VoidAccess {
    static py::object Read(abi::IVariant*) { return py::none(); }
    static void Write(abi::IVariant* variant, py::handle value) {
        if (!value.is_none()) Raise(PyExc_TypeError, "VOID takes None, not " + TypeNameOf(value));
        Check(variant->Clear(), "IVariant::Clear");
    }
};

template <class T, auto Get, auto Set>
struct ScalarAccess {
    // NamedAccessors fills this in while the table is built. Get and Set are template arguments,
    // so two codes with the same element type still have a name of their own.
    static inline const char* kName = "";
    static py::object Read(abi::IVariant* variant) {
        T value{};
        Check((variant->*Get)(&value), "IVariant::Get");
        return ElementToPython(value);
    }
    static void Write(abi::IVariant* variant, py::handle value) {
        // The value is converted before the setter is called, so one that does not fit leaves the
        // variant as it was.
        Check((variant->*Set)(ElementFromPython<T>(value, kName)), "IVariant::Set");
    }
};

template <auto Get, auto Set>
struct PointerAccess {
    static py::object Read(abi::IVariant* variant) {
        void* address = nullptr;
        Check((variant->*Get)(&address), "IVariant::GetPointer");
        // A null address is None in Python and other addresses are ints. Writing 0 therefore reads
        // back as None.
        if (address == nullptr) return py::none();
        return py::int_(reinterpret_cast<std::uintptr_t>(address));
    }
    static void Write(abi::IVariant* variant, py::handle value) {
        // The address passes through the unsigned 64-bit conversion, so negative or oversized ints
        // raise instead of wrapping.
        void* address = value.is_none() ? nullptr
                                        : reinterpret_cast<void*>(static_cast<std::uintptr_t>(
                                              ElementFromPython<std::uint64_t>(value, "POINTER")));
        Check((variant->*Set)(address), "IVariant::SetPointer");
    }
};

template <auto Get, auto Set>
struct InterfaceAccess {
    static py::object Read(abi::IVariant* variant) {
        InterfacePtr<abi::IInterface> object;
        Check((variant->*Get)(object.Put()), "IVariant::GetInterface");
        // The reference received through Put is moved into the Python wrapper, so it is not
        // counted twice.
        return Wrap(std::move(object));
    }
    static void Write(abi::IVariant* variant, py::handle value) {
        abi::IInterface* object = nullptr;
        if (!value.is_none()) {
            if (!py::isinstance<Object>(value))
                Raise(PyExc_TypeError,
                      "INTERFACE takes an object of the library or None, not " + TypeNameOf(value));
            // This is a plain pointer without a reference of its own; the caller's Python object
            // keeps the target alive during the call.
            object = value.cast<Object&>().Get();
        }
        Check((variant->*Set)(object), "IVariant::SetInterface");
    }
};

// A record's Python shape: (rows, columns) for matrices, (count,) otherwise.
std::vector<py::ssize_t> RecordShape(const char* shortName, std::uint32_t count) {
    // Only the element count tells the matrices apart: 9 elements are 3 by 3, anything else is
    // taken as 4 by 4.
    if (std::strncmp(shortName, "MATRIX", 6) == 0) {
        const py::ssize_t side = count == 9 ? 3 : 4;
        return {side, side};
    }
    return {static_cast<py::ssize_t>(count)};
}

// One instantiation per code: records of one shape and element share the
// conversion but not the name their messages give.
template <int Code, class E, std::uint32_t N>
struct RecordElements {
    static inline const char* kName = "";
    static py::object FromElements(const void* data, std::uint64_t) {
        // The new array owns its memory, so the result stays valid after the record or buffer it
        // was copied from is gone.
        py::array_t<NumPyElement<E>> array(RecordShape(kName, N));
        std::memcpy(array.mutable_data(), data, sizeof(E) * N);
        return array;
    }
    static void ToElements(py::handle value, void* buffer) {
        // Sequences element by element, so that Python ints stay exact (and
        // overflow as ints) instead of passing through float64.
        py::array array = py::isinstance<py::array>(value)
                              ? NumPy().attr("asarray")(value)
                              : NumPy().attr("asarray")(value, py::arg("dtype") = "O");
        // Admits bools, signed and unsigned ints, floats and objects by numpy's kind letter. Bools
        // and objects get through here but are judged one by one in ElementFromPython.
        const char kind = array.dtype().kind();
        if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f' && kind != 'O')
            Raise(PyExc_TypeError, std::string(kName) + " takes numbers, not " + TypeNameOf(value));
        const auto shape = RecordShape(kName, N);
        // Takes a flat array or the record's exact shape. A 4 by 4 matrix may come as (16,) or (4,
        // 4), but (2, 8) is refused although it has 16 elements. The size is still tested, as a
        // flat array passes here at whatever length.
        const bool shaped =
            array.ndim() == 1 || (array.ndim() == static_cast<py::ssize_t>(shape.size()) &&
                                  std::equal(shape.begin(), shape.end(), array.shape()));
        if (array.size() != N || !shaped)
            Raise(PyExc_ValueError, std::string(kName) + " takes " + std::to_string(N) +
                                        " elements, not an array of shape " +
                                        py::str(array.attr("shape")).cast<std::string>());
        // ravel lays the elements out row by row, so row 1, column 0 of a 4 by 4 matrix becomes
        // element 4. tolist then turns numpy's numbers into Python ones.
        py::list items = array.attr("ravel")().attr("tolist")();
        // Collected in a local array, so that a bad element halfway does not leave the buffer
        // partly written.
        E elements[N];
        for (std::uint32_t i = 0; i < N; ++i) elements[i] = ElementFromPython<E>(items[i], kName);
        std::memcpy(buffer, elements, sizeof elements);
    }
};

template <int Code, class E, std::uint32_t N, auto Get, auto Set, class R>
struct AggregateAccess {
    static py::object Read(abi::IVariant* variant) {
        R record{};
        Check((variant->*Get)(&record), "IVariant::Get");
        return RecordElements<Code, E, N>::FromElements(record.data(), N);
    }
    static void Write(abi::IVariant* variant, py::handle value) {
        R record{};
        RecordElements<Code, E, N>::ToElements(value, record.data());
        Check((variant->*Set)(&record), "IVariant::Set");
    }
};

template <class E>
py::object ArrayFromElements(const void* data, std::uint64_t count) {
    if constexpr (std::is_same_v<E, char>) {
        return Text(static_cast<const char*>(data), count);
    } else {
        py::array_t<E> array(static_cast<py::ssize_t>(count));
        // With no elements the source pointer may be null, which memcpy does not allow even for
        // zero bytes.
        if (count != 0) std::memcpy(array.mutable_data(), data, sizeof(E) * count);
        return array;
    }
}

template <class E>
Elements NumericArrayElements(const char* name, py::handle value) {
    // numpy would turn these into arrays without dimensions, and the caller would get a puzzling
    // message about shape. Refusing them here names the real problem.
    if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()) || value.is_none() ||
        PyBool_Check(value.ptr()) || PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr()))
        Raise(PyExc_TypeError,
              std::string(name) + " takes a sequence of numbers, not " + TypeNameOf(value));
    py::module_& numpy = NumPy();
    const py::dtype target = py::dtype::of<E>();
    // Sequences element by element, so that numpy picks no wider type for them.
    py::array array = py::isinstance<py::array>(value)
                          ? numpy.attr("asarray")(value)
                          : numpy.attr("asarray")(value, py::arg("dtype") = "O");
    if (array.ndim() != 1)
        Raise(PyExc_ValueError, std::string(name) + " takes a 1-D sequence, not one of shape " +
                                    py::str(array.attr("shape")).cast<std::string>());
    const char kind = array.dtype().kind();
    // An empty input has no element to check, so it is accepted whatever its dtype and replaced by
    // an empty array of the target type.
    if (array.size() == 0) {
        array = py::array_t<E>(0);
    } else if (kind == 'O') {
        // Python ints beyond 64 bits and mixed sequences: element by element,
        // each checked as a scalar would be.
        py::list items = array.attr("tolist")();
        // Filled element by element; if one raises, the partly filled array is simply dropped.
        py::array_t<E> converted(static_cast<py::ssize_t>(items.size()));
        E* out = converted.mutable_data();
        for (std::size_t i = 0; i < items.size(); ++i)
            out[i] = ElementFromPython<E>(items[i], name);
        array = std::move(converted);
    } else if (!array.dtype().is(target)) {
        // Numeric arrays of another dtype arrive here. Integers may become floats, but floats do
        // not become integers, and bools, strings and complex numbers are refused for both.
        const bool integral = std::is_integral_v<E>;
        const bool accepted = kind == 'i' || kind == 'u' || (!integral && kind == 'f');
        if (!accepted)
            Raise(PyExc_TypeError, std::string(name) + " takes " +
                                       (integral ? "integers" : "numbers") + ", not elements of " +
                                       py::str(array.dtype()).cast<std::string>());
        if constexpr (std::is_integral_v<E>) {
            // Range first, so that nothing wraps in the conversion.
            ElementFromPython<E>(array.attr("min")(), name);
            // If the smallest and the largest element fit, so do those between them. For 32-bit
            // ints, [0, 3000000000] passes on its minimum and raises on its maximum.
            ElementFromPython<E>(array.attr("max")(), name);
        } else if constexpr (std::is_same_v<E, float>) {
            // Non-finite elements are set aside because they would hide a real overflow: the
            // maximum of [nan, 1e39] is nan, which fits a float. The length test is needed because
            // max raises on an empty array.
            py::array finite = array[numpy.attr("isfinite")(array)];
            if (py::len(finite) != 0)
                ElementFromPython<E>(numpy.attr("abs")(finite).attr("max")().attr("item")(), name);
        }
        array = numpy.attr("ascontiguousarray")(array, target);
    } else {
        // The elements are later read through one pointer and a count, so a strided view such as
        // a[::2] must be packed first. An array that is already contiguous is not copied.
        array = numpy.attr("ascontiguousarray")(array);
    }
    Elements elements;
    // data points into the array, and keepAlive holds the array. The pointer is valid only while
    // this Elements, or a copy of it, exists.
    elements.data = array.data();
    elements.count = static_cast<std::uint64_t>(array.size());
    elements.keepAlive = std::move(array);
    return elements;
}

template <class E, auto GetData, auto Set>
struct ArrayAccess {
    static inline const char* kName = "";
    static py::object Read(abi::IVariant* variant) {
        const E* data = nullptr;
        std::uint64_t count = 0;
        Check((variant->*GetData)(&data, &count), "IVariant::GetData");
        return ArrayFromElements<E>(data, count);
    }
    static Elements Get(py::handle value) {
        if constexpr (std::is_same_v<E, char>) {
            Elements elements;
            const std::string_view text = Utf8(value, kName);
            // The view in data does not own its bytes, so a reference to the Python value travels
            // with it.
            elements.keepAlive = py::reinterpret_borrow<py::object>(value);
            elements.data = text.data();
            elements.count = text.size();
            return elements;
        } else {
            return NumericArrayElements<E>(kName, value);
        }
    }
    static void Write(abi::IVariant* variant, py::handle value) {
        // The named local keeps the Python object behind data alive until the setter has returned.
        const Elements elements = Get(value);
        Check((variant->*Set)(static_cast<const E*>(elements.data), elements.count),
              "IVariant::Set");
    }
};

// ---- the table, one entry per code.

// The name of a code in messages and in the module: its enumerator without "TYPE_".
const char* ShortName(const char* enumerator) { return enumerator + 5; }

template <class Access>
TypeBinding Accessors(const char* enumerator, std::uint32_t elementSize, std::uint32_t count) {
    // Fills in what the value kinds share. Conversion to and from raw elements is added by Scalar,
    // Aggregate and Array; void, pointer and interface entries go without it.
    TypeBinding binding;
    binding.shortName = ShortName(enumerator);
    binding.hasValue = true;
    binding.read = &Access::Read;
    binding.write = &Access::Write;
    binding.elementSize = elementSize;
    binding.elementCount = count;
    return binding;
}

// The accessors of an Access that names the code in its messages.
template <class Access>
TypeBinding NamedAccessors(const char* enumerator, std::uint32_t elementSize, std::uint32_t count) {
    Access::kName = ShortName(enumerator);
    return Accessors<Access>(enumerator, elementSize, count);
}

TypeBinding NoValue(const char* enumerator) {
    TypeBinding binding;
    // hasValue is not set here, and Binding turns such entries away. The entry still holds its
    // place in the table and gives TypeName a name.
    binding.shortName = ShortName(enumerator);
    return binding;
}

template <class E, auto Get, auto Set>
TypeBinding Scalar(const char* enumerator) {
    TypeBinding binding = NamedAccessors<ScalarAccess<E, Get, Set>>(enumerator, sizeof(E), 1);
    binding.fromElements = &ScalarFromElements<E>;
    binding.toElements = &ScalarToElements<E>;
    return binding;
}

template <int Code, class E, std::uint32_t N, auto Get, auto Set, class R>
TypeBinding Aggregate(const char* enumerator) {
    // The conversions copy sizeof(E) * N bytes to or from the record in one piece, so padding
    // inside it would put elements in the wrong place.
    static_assert(sizeof(R) == sizeof(E) * N, "a record is exactly its elements");
    using Elements = RecordElements<Code, E, N>;
    // The name goes to RecordElements, which writes the messages, so the plain Accessors is used
    // below instead of NamedAccessors.
    Elements::kName = ShortName(enumerator);
    TypeBinding binding =
        Accessors<AggregateAccess<Code, E, N, Get, Set, R>>(enumerator, sizeof(E), N);
    binding.fromElements = &Elements::FromElements;
    binding.toElements = &Elements::ToElements;
    return binding;
}

template <class E, auto GetData, auto Set>
TypeBinding Array(const char* enumerator) {
    // The count of 0 marks a length that varies. No toElements is set, since an array has no fixed
    // size to write into a caller's buffer; ArrayElements serves that direction.
    TypeBinding binding = NamedAccessors<ArrayAccess<E, GetData, Set>>(enumerator, sizeof(E), 0);
    binding.fromElements = &ArrayFromElements<E>;
    return binding;
}

std::vector<TypeBinding> MakeBindings() {
    // An entry's position is its code, because Binding and TypeName index the table with it. The
    // type list must therefore run in code order from 0 without gaps, and reserved codes fill
    // their places with NoValue.
    return {
#define ZU_VOID_TYPE(Code, Enumerator, ...) Accessors<VoidAccess>(#Enumerator, 0, 0),
#define ZU_RESERVED_TYPE(Code, Enumerator, ...) NoValue(#Enumerator),
#define ZU_SCALAR_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    Scalar<Element, &abi::IVariant::Get##Name, &abi::IVariant::Set##Name>(#Enumerator),
#define ZU_POINTER_TYPE(Code, Enumerator, Name, ...)                                               \
    Accessors<PointerAccess<&abi::IVariant::Get##Name, &abi::IVariant::Set##Name>>(#Enumerator, 8, \
                                                                                   1),
#define ZU_INTERFACE_TYPE(Code, Enumerator, Name, ...)                                            \
    Accessors<InterfaceAccess<&abi::IVariant::Get##Name, &abi::IVariant::Set##Name>>(#Enumerator, \
                                                                                     8, 1),
#define ZU_AGGREGATE_TYPE(Code, Enumerator, Name, Element, Count, ...)                    \
    Aggregate<Code, Element, Count, &abi::IVariant::Get##Name, &abi::IVariant::Set##Name, \
              __VA_ARGS__>(#Enumerator),
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...) \
    Array<Element, &abi::IVariant::Get##Name##Data, &abi::IVariant::Set##Name>(#Enumerator),
#include "zu/common/api/DataTypes.def"
    };
}

const std::vector<TypeBinding>& Bindings() {
    static const std::vector<TypeBinding> bindings = MakeBindings();
    return bindings;
}

// The scalar and array codes of numpy's element types, by kind and size.
std::optional<DataType> NumPyScalarType(char kind, py::ssize_t size) {
    using namespace zu::common;
    // Kind letters and byte sizes are numpy's own. Sizes without a code, such as 16-bit ints and
    // half floats, give no type.
    if (kind == 'b') return TYPE_BOOL;
    if (kind == 'i' && size == 1) return TYPE_CHAR;
    if (kind == 'u' && size == 1) return TYPE_BYTE;
    if (kind == 'i' && size == 4) return TYPE_INT32;
    if (kind == 'u' && size == 4) return TYPE_UINT32;
    if (kind == 'i' && size == 8) return TYPE_INT64;
    if (kind == 'u' && size == 8) return TYPE_UINT64;
    if (kind == 'f' && size == 4) return TYPE_FLOAT;
    if (kind == 'f' && size == 8) return TYPE_DOUBLE;
    return std::nullopt;
}

std::optional<DataType> NumPyArrayType(char kind, py::ssize_t size) {
    using namespace zu::common;
    const std::optional<DataType> scalar = NumPyScalarType(kind, size);
    if (!scalar) return std::nullopt;
    switch (*scalar) {
        case TYPE_INT32: return TYPE_ARRAY_INT32;
        case TYPE_UINT32: return TYPE_ARRAY_UINT32;
        case TYPE_INT64: return TYPE_ARRAY_INT64;
        case TYPE_UINT64: return TYPE_ARRAY_UINT64;
        case TYPE_FLOAT: return TYPE_ARRAY_FLOAT;
        case TYPE_DOUBLE: return TYPE_ARRAY_DOUBLE;
        // Bools, int8 and uint8 have a scalar code but get no array code here, so arrays of them
        // need an explicit type.
        default: return std::nullopt;
    }
}

}  // namespace

py::module_& NumPy() {
    static py::module_* numpy = new py::module_(py::module_::import("numpy"));
    return *numpy;
}

const TypeBinding& Binding(DataType type) {
    const auto& bindings = Bindings();
    // The sign is tested before the cast, which would turn a negative code into a huge index.
    if (type < 0 || static_cast<std::size_t>(type) >= bindings.size())
        Raise(PyExc_ValueError, "no data type has the code " + std::to_string(type));
    const TypeBinding& binding = bindings[static_cast<std::size_t>(type)];
    if (!binding.hasValue)
        Raise(PyExc_ValueError, std::string(binding.shortName) + " carries no values");
    return binding;
}

std::string TypeName(DataType type) {
    const auto& bindings = Bindings();
    // Unlike Binding this does not raise: an unknown code gives its number as text, so it can be
    // used while building an error message.
    if (type < 0 || static_cast<std::size_t>(type) >= bindings.size()) return std::to_string(type);
    return bindings[static_cast<std::size_t>(type)].shortName;
}

DataType InferType(py::handle value) {
    using namespace zu::common;
    PyObject* object = value.ptr();
    if (value.is_none()) return TYPE_VOID;
    // The order matters: bool comes before int because True is also an int. numpy's float64
    // derives from Python's float and so becomes TYPE_DOUBLE below without the numpy branch.
    if (PyBool_Check(object)) return TYPE_BOOL;
    if (py::isinstance<Object>(value)) return TYPE_INTERFACE;
    // An int is taken as 64-bit signed whatever its size, so 2^63 raises OverflowError when
    // written unless the caller names an unsigned type.
    if (PyLong_Check(object)) return TYPE_INT64;
    if (PyFloat_Check(object)) return TYPE_DOUBLE;
    if (PyUnicode_Check(object)) return TYPE_STRING;
    if (PyObject_IsInstance(object, NumPyClass().genericClass.ptr()) == 1) {
        const py::dtype dtype = value.attr("dtype");
        if (auto type = NumPyScalarType(dtype.kind(), dtype.itemsize())) return *type;
    } else if (py::isinstance<py::array>(value)) {
        const py::array array = py::reinterpret_borrow<py::array>(value);
        // Only flat arrays are inferred. A 3 by 3 array falls through to the error below, which
        // asks for the type.
        if (array.ndim() == 1) {
            if (auto type = NumPyArrayType(array.dtype().kind(), array.dtype().itemsize()))
                return *type;
        }
    }
    Raise(PyExc_TypeError,
          "a value of type " + TypeNameOf(value) +
              " fits no single data type; give the type (DataType.VEC3_FLOAT, ...)");
}

Elements ArrayElements(DataType type, py::handle value) {
    using namespace zu::common;
    switch (type) {
// One case per array code of the type list, strings included. Scalars, records and the rest reach
// the default and raise ValueError.
#define ZU_ARRAY_TYPE(Code, Enumerator, Name, Element, Count, ...)   \
    case Enumerator:                                                 \
        return ArrayAccess<Element, &abi::IVariant::Get##Name##Data, \
                           &abi::IVariant::Set##Name>::Get(value);
#include "zu/common/api/DataTypes.def"
        default: break;
    }
    Raise(PyExc_ValueError, std::string(DataTypeToString(type)) + " is not a string or array type");
}

DataType VariantType(abi::IVariant* variant) {
    std::int64_t code = 0;
    Check(variant->GetType(&code), "IVariant::GetType");
    return static_cast<DataType>(code);
}

void SetVariant(abi::IVariant* variant, py::handle value, std::optional<DataType> type) {
    // A type given by the caller wins over the inferred one. Binding raises for an unknown or
    // reserved code before the variant is touched.
    Binding(type ? *type : InferType(value)).write(variant, value);
}

py::object ReadVariant(abi::IVariant* variant) {
    // The variant's own code picks the accessor, so the getter called is the one for the type it
    // holds.
    return Binding(VariantType(variant)).read(variant);
}

}  // namespace zucommon::python
