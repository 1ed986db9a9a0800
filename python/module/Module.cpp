// The module zucommon: its enumerations, its error, the base of every object
// wrapper, the Variant, identifiers and the version. What the other sections
// share is in Common.cpp.

#include <array>
#include <cstring>

#include "Common.h"
#include "ReadingNotes.h"
#include "Values.h"
#include "zu/common/api/DocumentFormat.h"

namespace zucommon::python {

namespace {

// Uses the call form of IntEnum, where members is a list of (name, value) pairs. The module
// argument sets where the class claims to live; pickle looks members up there, so it names
// zucommon and not the extension _zucommon.
py::object MakeEnum(const char* name, py::list members) {
    py::object enumClass = py::module_::import("enum").attr("IntEnum");
    return enumClass(name, members, py::arg("module") = "zucommon");
}

// With neither argument the new Variant is left as NewVariant made it. A type without a value
// still goes to SetVariant, so the type is not lost. An absent type is passed as nullopt, which
// asks for the type the value implies.
std::shared_ptr<Variant> MakeVariant(const AnyValue& value, const OptionalDataType& type) {
    auto variant = NewVariant();
    if (!value.is_none() || !type.is_none())
        SetVariant(variant->Get(), value,
                   type.is_none() ? std::nullopt : std::optional<DataType>(DataTypeArgument(type)));
    return variant;
}

// Serves the three size properties, which all yield an unsigned 64-bit count. ZU_OPERATION
// supplies both the operation and its name for the error.
std::uint64_t Counted(abi::IVariant* variant,
                      Status (abi::IVariant::*operation)(std::uint64_t*) noexcept,
                      const char* call) {
    std::uint64_t value = 0;
    Check((variant->*operation)(&value), call);
    return value;
}

// The one path for copy and clone and for Python's copy.copy and copy.deepcopy. The deepcopy memo
// can be ignored by the caller of this function, because copy.deepcopy records the result in it by
// itself.
std::shared_ptr<Variant> Duplicate(const Variant& self, bool deep) {
    InterfacePtr<abi::IInterface> copy;
    if (deep) {
        Check(self.Get()->Clone(copy.Put()), "IVariant::Clone");
    } else {
        // MakeCopy yields an IVariant where Clone yields an IInterface, so the shallow copy takes
        // a typed pointer first and is then held through the base interface like the deep one.
        InterfacePtr<abi::IVariant> shallow;
        Check(self.Get()->MakeCopy(shallow.Put()), "IVariant::MakeCopy");
        copy = InterfacePtr<abi::IInterface>(shallow.Get());
    }
    return std::make_shared<Variant>(std::move(copy));
}

// Equal when both hold the same type and equal values (held objects: the
// same object); released Variants equal nothing.
BoolResult VariantEquals(const Variant& self, const AnyObject& other) {
    // NotImplemented, unlike False, lets Python ask the other operand before it settles on
    // unequal.
    if (!py::isinstance<Variant>(other))
        return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    const Variant& that = other.cast<const Variant&>();
    // Tested before the first Get(), as a released Variant has nothing to read. It follows that a
    // released Variant does not even equal itself.
    if (self.Released() || that.Released()) return py::bool_(false);
    // The type decides before the value: an INT64 of 1 and a DOUBLE of 1.0 differ here, although
    // Python holds 1 == 1.0 to be true.
    if (VariantType(self.Get()) != VariantType(that.Get())) return py::bool_(false);
    const py::object mine = ReadVariant(self.Get());
    const py::object theirs = ReadVariant(that.Get());
    // Comparing arrays with == gives an array of results and not one answer. array_equal gives a
    // single one, and false when the shapes differ.
    if (py::isinstance<py::array>(mine))
        return NumPy().attr("array_equal")(mine, theirs).cast<bool>() ? py::bool_(true)
                                                                      : py::bool_(false);
    return py::bool_(mine.equal(theirs));
}

// Variant(value, type) again: refused for addresses and objects, which mean
// nothing outside this process.
py::tuple ReduceVariant(const Variant& self) {
    // Pickle rebuilds the Variant by calling the class with this tuple. The type is passed
    // explicitly because inference could choose another: a plain Python int always implies INT64,
    // whatever the type was before.
    const DataType type = VariantType(self.Get());
    if (type == zu::common::TYPE_POINTER || type == zu::common::TYPE_INTERFACE)
        throw py::type_error(std::string("a Variant of ") + Binding(type).shortName +
                             " cannot be pickled: it holds an address of this process");
    return py::make_tuple(py::type::of<Variant>(),
                          py::make_tuple(ReadVariant(self.Get()), DataTypeObject(type)));
}

// Runs after DefineObject, since Object is named as the base here. The methods defined below
// replace the __eq__, __hash__ and __repr__ of Object, so Variants compare by content and not by
// identity.
void DefineVariant(py::module_& module) {
    py::class_<Variant, Object, std::shared_ptr<Variant>> variant(
        module, "Variant",
        "A typed value of the library: one value of a DataType, never converted. Variants "
        "compare by type and value; copy.copy shares a held object, copy.deepcopy clones it.");
    // Mutable, so not a key: equal values would need equal hashes.
    variant.attr("__hash__") = py::none();
    variant
        .def(py::init(&MakeVariant), py::arg("value") = py::none(), py::arg("type") = py::none(),
             "A Variant holding value, under type when given, else under the type the value "
             "implies (None VOID, bool BOOL, int INT64, float DOUBLE, str STRING, numpy scalars "
             "and 1-D numeric arrays their own type, library objects INTERFACE).")
        .def_property_readonly(
            "type",
            [](const Variant& self) -> DataTypeValue {
                return DataTypeObject(VariantType(self.Get()));
            },
            "The DataType of the held value.")
        .def_property(
            "value", [](const Variant& self) -> AnyValue { return ReadVariant(self.Get()); },
            [](const Variant& self, const AnyValue& value) {
                abi::IVariant* variant = self.Get();
                // The held type is read before the value is replaced and then passed on as the
                // required one. On an empty Variant, value = 3 infers INT64; a later assignment is
                // then stored under INT64 and no longer inferred.
                const DataType held = VariantType(variant);
                SetVariant(
                    variant, value,
                    held == zu::common::TYPE_VOID ? std::nullopt : std::optional<DataType>(held));
            },
            "The held value; setting it keeps the held type (an empty Variant takes the type "
            "the value implies).")
        .def("get", [](const Variant& self) -> AnyValue { return ReadVariant(self.Get()); })
        .def(
            "set",
            [](const Variant& self, const AnyValue& value, const OptionalDataType& type) {
                // The held type is not consulted, so this can change the type of a filled Variant,
                // which assigning to value does not.
                SetVariant(self.Get(), value,
                           type.is_none() ? std::nullopt
                                          : std::optional<DataType>(DataTypeArgument(type)));
            },
            py::arg("value"), py::arg("type") = py::none(),
            "Sets value and type together; the type the value implies when none is given.")
        .def("clear", [](const Variant& self) { Check(self.Get()->Clear(), "IVariant::Clear"); })
        .def_property_readonly("holds_value",
                               [](const Variant& self) {
                                   bool holds = false;
                                   Check(self.Get()->HoldsValue(&holds), "IVariant::HoldsValue");
                                   return holds;
                               })
        .def_property_readonly("element_count",
                               [](const Variant& self) {
                                   return Counted(self.Get(),
                                                  ZU_OPERATION(IVariant, GetElementCount));
                               })
        .def_property_readonly("element_size",
                               [](const Variant& self) {
                                   return Counted(self.Get(),
                                                  ZU_OPERATION(IVariant, GetElementSize));
                               })
        .def_property_readonly("byte_size",
                               [](const Variant& self) {
                                   return Counted(self.Get(), ZU_OPERATION(IVariant, GetByteSize));
                               })
        .def(
            "copy", [](const Variant& self) { return Duplicate(self, false); },
            "A new Variant with the same value; a held object is shared.")
        .def(
            "clone", [](const Variant& self) { return Duplicate(self, true); },
            "A new Variant with the same value; a held object is cloned where it can be.")
        .def(
            "copy_from",
            [](const Variant& self, const Variant& source) {
                // Here and in the two methods below, self is the Variant that changes. The const
                // covers only the wrapper: Get() still hands out a pointer through which the
                // object can be modified.
                Check(self.Get()->CopyFrom(source.Get()), "IVariant::CopyFrom");
            },
            py::arg("source"))
        .def(
            "clone_from",
            [](const Variant& self, const Variant& source) {
                Check(self.Get()->CloneFrom(source.Get()), "IVariant::CloneFrom");
            },
            py::arg("source"))
        .def(
            "move_from",
            [](const Variant& self, const Variant& source) {
                Check(self.Get()->MoveFrom(source.Get()), "IVariant::MoveFrom");
            },
            py::arg("source"))
        .def("__eq__", &VariantEquals, py::arg("other"))
        .def("__copy__", [](const Variant& self) { return Duplicate(self, false); })
        .def(
            "__deepcopy__",
            [](const Variant& self, const MemoValue&) { return Duplicate(self, true); },
            py::arg("memo"))
        .def("__reduce__", &ReduceVariant)
        .def("__repr__", [](const Variant& self) -> std::string {
            // Tested first because both reads below need an object. The usual result reads like
            // the call that would make the value again, as in zucommon.Variant(3, DataType.INT64).
            if (self.Released()) return "<zucommon.Variant (released)>";
            const DataType type = VariantType(self.Get());
            return "zucommon.Variant(" + py::repr(ReadVariant(self.Get())).cast<std::string>() +
                   ", DataType." + (DataTypeToString(type) + 5) + ")";
        });
}

void DefineObject(py::module_& module) {
    // The base of the other wrappers, so it has to be registered before them, with the same
    // shared_ptr holder they use. As a context manager it returns itself on entry and releases on
    // exit; the exit method returns nothing, so an exception from the with block carries on.
    py::class_<Object, std::shared_ptr<Object>>(
        module, "Object",
        "An object of the library, held by one reference that release() gives up.")
        .def_property_readonly("class_name", &Object::ClassName)
        .def_property_readonly("class_uuid",
                               [](const Object& self) -> UuidValue { return self.ClassUuid(); })
        .def_property_readonly("released", &Object::Released)
        .def("release", &Object::Release,
             "Gives up the reference now; any later use raises ValueError.")
        .def_property_readonly(
            "parameters", [](const Object& self) -> ParametersValue { return ParametersOf(self); },
            "The object's parameters (TypeError for an object without a parameter collection).")
        .def(
            "supports",
            [](const Object& self, const UuidArgumentValue& interfaceId) {
                // Kept in a local because the call takes the address of the id. An interface the
                // object lacks is an ordinary answer of false; only a failed call raises.
                const zu::common::UUID id = UuidArgument(interfaceId);
                bool supported = false;
                Check(self.Get()->SupportsInterface(&id, &supported),
                      "IInterface::SupportsInterface");
                return supported;
            },
            py::arg("interface_id"), "Whether the object answers the interface id.")
        .def("__enter__", [](std::shared_ptr<Object> self) { return self; })
        .def("__exit__", [](Object& self, py::args) { self.Release(); })
        .def(
            "__eq__",
            [](const Object& self, const AnyObject& other) {
                // Two wrappers are equal when they hold the same pointer. Released is asked of
                // both before Get(), and the isinstance test before the cast, which would throw
                // for a foreign object.
                return py::isinstance<Object>(other) && !self.Released() &&
                       !other.cast<Object&>().Released() &&
                       self.Get() == other.cast<Object&>().Get();
            },
            py::arg("other"))
        .def("__hash__",
             [](const Object& self) {
                 // Built from the same pointer that __eq__ compares, so equal wrappers hash alike.
                 // The shift drops the low bits, which alignment tends to leave the same for every
                 // object: 0x1230 becomes 0x123.
                 return static_cast<py::ssize_t>(reinterpret_cast<std::uintptr_t>(self.Get()) >> 4);
             })
        .def("__repr__", [](const Object& self) -> std::string {
            // ClassName needs the object, so a released wrapper gets a fixed text.
            if (self.Released()) return "<zucommon.Object (released)>";
            return "<zucommon.Object " + self.ClassName() + ">";
        });
}

// The ids of the library's interfaces, so that Python can name them.
void DefineInterfaceIds(py::module_& module) {
    py::dict ids;
    // Reads the UUID structure as raw bytes, the form UuidObject takes. The list below is kept by
    // hand: an interface missing from it has no entry in INTERFACE_IDS.
    const auto add = [&](const char* name, const zu::common::UUID& id) {
        ids[name] = UuidObject(reinterpret_cast<const std::uint8_t*>(&id));
    };
    add("IInterface", abi::IInterface::IID);
    add("ICloneable", abi::ICloneable::IID);
    add("IVariant", abi::IVariant::IID);
    add("IParameter", abi::IParameter::IID);
    add("IParameterCollection", abi::IParameterCollection::IID);
    add("IValueSource", abi::IValueSource::IID);
    add("IImage", abi::IImage::IID);
    add("IImageBuffer", abi::IImageBuffer::IID);
    add("ISerializable", abi::ISerializable::IID);
    add("IParameterExt", abi::IParameterExt::IID);
    add("IValueSourceConnection", abi::IValueSourceConnection::IID);
    add("IParameterChangeHandler", abi::IParameterChangeHandler::IID);
    add("IObjectFactory", abi::IObjectFactory::IID);
    add("IInputArchive", abi::IInputArchive::IID);
    add("IOutputArchive", abi::IOutputArchive::IID);
    add("IInputArchiveFactory", abi::IInputArchiveFactory::IID);
    add("IOutputArchiveFactory", abi::IOutputArchiveFactory::IID);
    // The proxy is a read-only view and nothing else keeps the dictionary, so Python code cannot
    // add or replace ids by item assignment.
    module.attr("INTERFACE_IDS") = py::module_::import("types").attr("MappingProxyType")(ids);
}

void DefineUtilities(py::module_& module) {
    module.def(
        "uuid6",
        []() -> UuidValue {
            // Filled in place by the generator, and UuidObject then reads its bytes while the
            // local is still alive.
            zu::common::Uuid id;
            zu::common::GenerateUuidV6(id);
            return UuidObject(id.data());
        },
        "A new time-ordered identifier (uuid.UUID of version 6).");
    std::int32_t major = 0, minor = 0, patch = 0, build = 0;
    // Runs once, at import: version_info, version and configuration are plain attributes and not
    // calls into the library.
    ZU_VERSIONED(ZuSdkGetVersion)(&major, &minor, &patch, &build);
    module.attr("version_info") = py::make_tuple(major, minor, patch, build);
    // A null pointer becomes an empty string, as py::str needs a real C string. The configuration
    // name below gets the same treatment.
    const char* version = ZU_VERSIONED(ZuSdkVersionString)();
    module.attr("version") = py::str(version != nullptr ? version : "");
    module.attr("configuration") = py::str(ZU_VERSIONED(ZUSDK_CONFIGURATION_NAME_) != nullptr
                                               ? ZU_VERSIONED(ZUSDK_CONFIGURATION_NAME_)
                                               : "");
    // The header's member names, for the package's Python half.
    module.attr("_FORMAT_KEY") =
        py::str(zu::common::document::kFormatKey.data(), zu::common::document::kFormatKey.size());
    // As with the other two keys, the length is passed along with the address, so nothing relies
    // on a terminating zero.
    module.attr("_VERSION_KEY") =
        py::str(zu::common::document::kVersionKey.data(), zu::common::document::kVersionKey.size());
    module.attr("_VERSION_STRING_KEY") = py::str(zu::common::document::kVersionStringKey.data(),
                                                 zu::common::document::kVersionStringKey.size());
}

}  // namespace

}  // namespace zucommon::python

// The order of the steps counts. The shared slots of Types() are filled first, because the Define
// functions already make Python values; DefineInterfaceIds, for one, creates UUID objects during
// the import. Object then comes before the classes that derive from it.
PYBIND11_MODULE(_zucommon, module) {
    using namespace zucommon::python;
    module.doc() = "The library's values, documents, images and parameters.";
    Types().uuidClass = py::module_::import("uuid").attr("UUID");

    py::list statuses;
    // The position of a name in kStatusNames is its code, so the first becomes 0. Reordering that
    // table would change the values Python sees.
    for (std::size_t code = 0; code < kStatusNames.size(); ++code)
        statuses.append(py::make_tuple(kStatusNames[code], code));
    Types().status = MakeEnum("Status", statuses);
    module.attr("Status") = Types().status;

    py::list types;
    // Covers the codes from 0 up to but not including kDataTypeCount, so these must have no gaps.
    // The + 5 turns a name like TYPE_BYTE into the member BYTE.
    for (std::int32_t code = 0; code < zu::common::kDataTypeCount; ++code)
        types.append(py::make_tuple(zu::common::DataTypeToString(code) + 5, code));
    Types().dataType = MakeEnum("DataType", types);
    module.attr("DataType") = Types().dataType;

    // The call returns a new reference, which steal takes over; borrowing it would add a second
    // that nobody gives up. With RuntimeError as the base, code that catches RuntimeError catches
    // these errors too.
    Types().error = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        "zucommon.Error",
        "A call into the library failed: status (Status), code (int) and call (the call's text).",
        PyExc_RuntimeError, nullptr));
    // The same class object as in Types(), so an except clause that names it matches errors raised
    // through that slot.
    module.attr("Error") = Types().error;

    DefineObject(module);
    DefineVariant(module);
    DefineInterfaceIds(module);
    DefineUtilities(module);
    DefineImages(module);
    DefineParameters(module);
    DefineReadingNotes(module);
    DefineDocuments(module);
    DefineComponents(module);
}
