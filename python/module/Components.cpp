// Components from Python: a library of the kit loaded by path, its object
// factory, and the objects it makes.

#include <memory>
#include <string>
#include <vector>

#include "Common.h"
#include "zu/common/api/ComponentLibrary.h"
#include "zu/common/api/IObjectFactoryClasses.h"

namespace zucommon::python {

namespace {

// A C++ type of its own, so that FactoryArgument can tell a factory from other wrapped objects.
// Construction raises TypeError when the object does not answer IObjectFactory.
class ObjectFactory : public Facet<abi::IObjectFactory> {
public:
    explicit ObjectFactory(InterfacePtr<abi::IInterface> object)
        : Facet(std::move(object), "an object factory") {}
};

// A component stays loaded for the rest of the process: its objects' code
// lives in it, and any of them may still be held somewhere.
std::shared_ptr<ObjectFactory> LoadComponent(const PathValue& pathArgument) {
    // os.fspath accepts str, bytes and path objects and raises TypeError for the rest. Its result
    // is a temporary that the view from Utf8 points into, so the text is copied into a std::string
    // within the same statement.
    const std::string path(Utf8(py::module_::import("os").attr("fspath")(pathArgument), "a path"));
    // The vector is held by a pointer that is never deleted, so not even static destruction at
    // exit unloads a component. Loading the same path twice adds a second entry.
    static auto* loaded = new std::vector<std::unique_ptr<zu::common::ComponentLibrary>>();
    auto library = std::make_unique<zu::common::ComponentLibrary>(path);
    if (!library->IsLoaded()) {
        PyErr_SetString(PyExc_OSError, library->Error().c_str());
        throw py::error_already_set();
    }
    // Declared after library, so that if a later step throws, the factory is released before the
    // library can be destroyed.
    InterfacePtr<abi::IObjectFactory> factory = library->CreateFactory();
    if (!factory) {
        PyErr_SetString(PyExc_OSError, library->Error().c_str());
        throw py::error_already_set();
    }
    // Only a library that gave a factory is kept; on the failures above, library still owns it and
    // destroys it as the exception leaves, after its error text was handed to Python.
    loaded->push_back(std::move(library));
    return std::make_shared<ObjectFactory>(InterfacePtr<abi::IInterface>(factory.Get()));
}

}  // namespace

// The result is borrowed from the Python object, which must stay alive and unreleased while it is
// used. A factory already released raises ValueError here, through Facet::Get.
abi::IObjectFactory* FactoryArgument(py::handle factory) {
    if (!py::isinstance<ObjectFactory>(factory))
        throw py::type_error("an object factory is an ObjectFactory");
    return factory.cast<ObjectFactory&>().Get();
}

py::object CreateWithFactory(abi::IObjectFactory* factory, py::handle className,
                             py::handle classUuid) {
    // Both arguments are converted before the factory is called, so a bad name or id raises
    // without reaching it. The name is a view into className and is passed with its length, not as
    // a terminated string.
    const std::string_view name = Utf8(className, "a class name");
    const zu::common::UUID id = UuidArgument(classUuid);
    InterfacePtr<abi::IInterface> object;
    const Status status = factory->CreateObject(name.data(), name.size(), &id, object.Put());
    if (status != zu::common::STATUS_OK) {
        // What the class's constructor raised, when the factory keeps it.
        std::string_view reason;
        const char* text = nullptr;
        std::uint64_t length = 0;
        // A factory that does not answer the diagnostics interface, or has no failure to report,
        // leaves reason empty.
        if (const auto diagnostics = Query<abi::IObjectFactoryDiagnostics>(factory);
            diagnostics && diagnostics->GetLastFailure(&text, &length) == zu::common::STATUS_OK)
            reason = std::string_view(text, length);
        // A reason from the factory takes precedence; this text only fills in for
        // STATUS_NO_INTERFACE without one. Any other status with no reason gives the bare
        // "IObjectFactory::CreateObject failed with STATUS_ERROR", for example.
        if (reason.empty() && status == zu::common::STATUS_NO_INTERFACE)
            RaiseError(status, "IObjectFactory::CreateObject",
                       "no class named \"" + std::string(name) + "\" with the id " +
                           py::str(UuidObject(id.bytes)).cast<std::string>() +
                           " is known to the factory");
        RaiseError(status, "IObjectFactory::CreateObject", reason);
    }
    return Wrap(std::move(object));
}

void DefineComponents(py::module_& module) {
    // pybind11 requires the base class to be registered already, so Object must be defined in the
    // module before this runs. The shared_ptr holder matches what LoadComponent returns.
    py::class_<ObjectFactory, Object, std::shared_ptr<ObjectFactory>>(
        module, "ObjectFactory", "Makes objects by class name and class id: a component's factory.")
        .def(
            "create",
            [](const ObjectFactory& self, const TextValue& className,
               const UuidArgumentValue& classUuid) -> OptionalObject {
                return CreateWithFactory(self.Get(), className, classUuid);
            },
            py::arg("class_name"), py::arg("class_uuid"))
        .def_property_readonly(
            "classes",
            [](const ObjectFactory& self) -> OptionalClassList {
                const InterfacePtr<abi::IObjectFactoryClasses> classes =
                    Query<abi::IObjectFactoryClasses>(self.Get());
                // None and an empty list differ: the latter comes from a factory that does list
                // its classes but counts zero.
                if (!classes) return py::none();
                std::uint64_t count = 0;
                Check(classes->GetClassCount(&count), "IObjectFactoryClasses::GetClassCount");
                py::list all;
                for (std::uint64_t i = 0; i < count; ++i) {
                    const char* name = nullptr;
                    std::uint64_t length = 0;
                    zu::common::UUID id{};
                    Check(classes->GetClass(i, &name, &length, &id),
                          "IObjectFactoryClasses::GetClass");
                    // The name is copied into a Python str before the next GetClass call, so
                    // nothing depends on how long the factory keeps it. A failure at any index
                    // raises, and the partial list is dropped.
                    all.append(py::make_tuple(Text(name, length), UuidObject(id.bytes)));
                }
                return all;
            },
            "The (class_name, class_uuid) of each class the factory makes, in its order, as "
            "create takes them; None for a factory that does not list its classes.");
    module.def("load_component", &LoadComponent, py::arg("path"),
               "The object factory of the component library at path (OSError when it cannot be "
               "loaded or has no factory). The library stays loaded.");
}

}  // namespace zucommon::python
