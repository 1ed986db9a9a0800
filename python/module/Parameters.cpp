// Parameters from Python: those of an object's collection, and parameters
// made with MakeParameter whose change handler is a Python callable.

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Common.h"
#include "Values.h"
#include "zu/common/api/IParameterDescription.h"
#include "zu/common/api/ImplementInterface.h"
#include "zu/common/api/ObjectFactoryImpl.h"

namespace zucommon::python {

namespace {

class Parameter;

// A change handler that asks a Python callable: called with the parameter
// that changed, it returns False to leave the change pending. What the
// callable raises is kept and raised again when the call that changed the
// parameter returns.
class CallableChangeHandler final
    : public zu::common::ImplementInterface<CallableChangeHandler, abi::IParameterChangeHandler> {
public:
    static constexpr std::string_view ClassName = "zucommon.ChangeHandler";

    explicit CallableChangeHandler(py::object callable) : m_callable(std::move(callable)) {}

    void Attach(abi::IParameter* parameter, std::weak_ptr<Parameter> wrapper) {
        m_parameter = parameter;
        m_wrapper = std::move(wrapper);
    }

    Status OnValueChanged(abi::IParameterCollection* owner, abi::IParameter* parameter,
                          bool* commit) noexcept override;
    Status OnValueCommitted(abi::IParameterCollection*, abi::IParameter*) noexcept override {
        return zu::common::STATUS_OK;
    }

    // The callable, for the garbage collector; dropped when it breaks a cycle.
    py::handle Callable() const { return m_callable; }
    void DropCallable() { m_callable = py::object(); }

    // Raises what the callable raised during the last change, if anything.
    void RaisePending() {
        if (!m_pending) return;
        std::unique_ptr<py::error_already_set> pending = std::move(m_pending);
        pending->restore();
        throw py::error_already_set();
    }

private:
    py::object m_callable;
    abi::IParameter* m_parameter = nullptr;
    std::weak_ptr<Parameter> m_wrapper;
    std::unique_ptr<py::error_already_set> m_pending;
};

// What a released parameter wrapper held: a parameter it owns (deleted
// first, before the handler it names), its change handler, and the object
// that keeps a collection's parameter.
struct Held {
    abi::IParameter* owned = nullptr;
    InterfacePtr<abi::IInterface> owner;
    InterfacePtr<CallableChangeHandler> handler;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (owned != nullptr) zu::common::DeleteParameter(owned);
    }
};

// Python runs inside the library only in change handlers. While one runs,
// the library's code of the parameter that asked it (or of the value source
// that forwarded a change) is still on the stack, so what a wrapper lets go
// of then (release() or the last reference dropped in the handler) is kept
// here, and let go of at the next use of a parameter from Python outside
// any handler. Guarded by the interpreter's lock.
struct Deferred {
    int handlersRunning = 0;
    std::vector<std::unique_ptr<Held>> held;
};
Deferred& Deferrals() {
    static Deferred* deferred = new Deferred();  // kept for the interpreter's life
    return *deferred;
}

void LetGo(std::unique_ptr<Held> held) {
    Deferred& deferred = Deferrals();
    if (deferred.handlersRunning == 0) return;  // held goes now
    try {
        deferred.held.push_back(std::move(held));
    } catch (...) {
        // Without memory to defer, keeping the parameter for good is safe.
        (void)held.release();
    }
}

void LetGoDeferred() {
    Deferred& deferred = Deferrals();
    if (deferred.handlersRunning != 0 || deferred.held.empty()) return;
    // Moved out first: letting go may run Python code that uses parameters.
    std::vector<std::unique_ptr<Held>> held = std::move(deferred.held);
    deferred.held.clear();
}

// Counts a change handler while it runs.
class HandlerRunning {
public:
    HandlerRunning() { ++Deferrals().handlersRunning; }
    ~HandlerRunning() { --Deferrals().handlersRunning; }
    HandlerRunning(const HandlerRunning&) = delete;
    HandlerRunning& operator=(const HandlerRunning&) = delete;
};

// A parameter held from Python. One of a collection is kept alive by a
// reference to the collection's object; one made from Python belongs to
// this wrapper and is deleted with it.
class Parameter {
public:
    Parameter(abi::IParameter* parameter, InterfacePtr<abi::IInterface> owner)
        : m_parameter(parameter) {
        m_held->owner = std::move(owner);
    }
    Parameter(abi::IParameter* parameter, InterfacePtr<CallableChangeHandler> handler)
        : m_parameter(parameter) {
        m_held->owned = parameter;
        m_held->handler = std::move(handler);
    }
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    ~Parameter() { Release(); }

    abi::IParameter* Get() const {
        LetGoDeferred();
        if (m_parameter == nullptr) throw py::value_error("the parameter was released");
        return m_parameter;
    }
    bool Released() const noexcept { return m_parameter == nullptr; }
    // At once, or once the change handler that runs returns (see Deferred).
    void Release() noexcept {
        m_parameter = nullptr;
        if (m_held) LetGo(std::move(m_held));
    }
    CallableChangeHandler* Handler() const { return m_held ? m_held->handler.Get() : nullptr; }

    template <class T>
    T* As(const char* call) const {
        void* raw = nullptr;
        // Parameters count no references: nothing to give back.
        Check(Get()->QueryInterface(&T::IID, &raw), call);
        return static_cast<T*>(raw);
    }

private:
    abi::IParameter* m_parameter = nullptr;
    std::unique_ptr<Held> m_held = std::make_unique<Held>();
};

Status CallableChangeHandler::OnValueChanged(abi::IParameterCollection* owner,
                                             abi::IParameter* parameter, bool* commit) noexcept {
    if (parameter == nullptr || commit == nullptr) return zu::common::STATUS_INVALID_ARGUMENT;
    try {
        py::gil_scoped_acquire gil;
        const HandlerRunning running;  // outlives the wrapper held below
        std::shared_ptr<Parameter> wrapper = m_wrapper.lock();
        // A released parameter asks no handler.
        if (!wrapper || wrapper->Released()) return zu::common::STATUS_OK;
        py::object argument;
        if (parameter == m_parameter) {
            argument = py::cast(wrapper);
        } else {
            // A parameter inside a value source the parameter holds: its
            // collection keeps it.
            InterfacePtr<abi::IInterface> keeper = Query<abi::IInterface>(owner);
            argument = py::cast(std::make_shared<Parameter>(parameter, std::move(keeper)));
        }
        // Held for the call: the collector may drop m_callable meanwhile.
        const py::object callable = m_callable;
        if (!callable) return zu::common::STATUS_OK;
        py::object answer = callable(argument);
        if (answer.ptr() == Py_False) *commit = false;
        return zu::common::STATUS_OK;
    } catch (py::error_already_set& error) {
        if (!m_pending) m_pending = std::make_unique<py::error_already_set>(std::move(error));
    } catch (...) {
    }
    return zu::common::STATUS_ERROR;
}

// Runs a change of the parameter, then raises what its handler raised
// during it. The handler is taken first: should it release the parameter,
// it stays until the change has returned.
template <class Operation>
void Change(const Parameter& self, Operation operation, const char* call) {
    abi::IParameter* parameter = self.Get();
    CallableChangeHandler* handler = self.Handler();
    const Status status = operation(parameter);
    if (handler != nullptr) handler->RaisePending();
    Check(status, call);
}

AnyValue ReadValue(const Parameter& self, Status (abi::IParameter::*get)(abi::IVariant*) noexcept,
                   const char* call) {
    std::shared_ptr<Variant> value = NewVariant();
    Check((self.Get()->*get)(value->Get()), call);
    return ReadVariant(value->Get());
}

DataType ParameterType(const Parameter& self) {
    DataType type = zu::common::TYPE_VOID;
    Check(self.Get()->GetDataType(&type, nullptr), "IParameter::GetDataType");
    return type;
}

// The value as a Variant of the parameter's type (or INTERFACE for an
// object; a Variant given is taken as it is).
std::shared_ptr<Variant> ValueFor(const Parameter& self, py::handle value) {
    if (py::isinstance<Variant>(value)) return value.cast<std::shared_ptr<Variant>>();
    std::shared_ptr<Variant> variant = NewVariant();
    DataType type = ParameterType(self);
    if (py::isinstance<Object>(value)) {
        type = zu::common::TYPE_INTERFACE;
    } else if (value.is_none()) {
        // No object, for a parameter that takes value sources.
        DataType source = zu::common::TYPE_VOID;
        Check(self.Get()->GetSourceType(&source), "IParameter::GetSourceType");
        if (source == zu::common::TYPE_INTERFACE) type = zu::common::TYPE_INTERFACE;
    }
    SetVariant(variant->Get(), value, type);
    return variant;
}

bool Flag(const Parameter& self, Status (abi::IParameter::*get)(bool*) noexcept, const char* call) {
    bool value = false;
    Check((self.Get()->*get)(&value), call);
    return value;
}

// What the parameter's maker declared for hosts, or null for a parameter
// that tells nothing of it (one a component implements itself).
abi::IParameterDescription* DescriptionOf(const Parameter& self) {
    void* raw = nullptr;
    // Parameters count no references: nothing to give back.
    if (self.Get()->QueryInterface(&abi::IParameterDescription::IID, &raw) != zu::common::STATUS_OK)
        return nullptr;
    return static_cast<abi::IParameterDescription*>(raw);
}

// A declared text; "" when none was declared.
std::string DeclaredText(const Parameter& self,
                         Status (abi::IParameterDescription::*get)(const char**,
                                                                   std::uint64_t*) noexcept,
                         const char* call) {
    abi::IParameterDescription* description = DescriptionOf(self);
    if (description == nullptr) return {};
    const char* text = nullptr;
    std::uint64_t length = 0;
    Check((description->*get)(&text, &length), call);
    return std::string(text != nullptr ? text : "", text != nullptr ? length : 0);
}

// What a getter of the description gives; T's zero for a parameter without one.
template <class T>
T DeclaredOut(const Parameter& self, Status (abi::IParameterDescription::*get)(T*) noexcept,
              const char* call) {
    T value{};
    if (abi::IParameterDescription* description = DescriptionOf(self))
        Check((description->*get)(&value), call);
    return value;
}

// A declared value as Python has it; None when none was declared (VOID).
AnyValue DeclaredValue(const std::shared_ptr<Variant>& value) {
    if (VariantType(value->Get()) == zu::common::TYPE_VOID) return py::none();
    return ReadVariant(value->Get());
}

// One bound of the range: the minimum, or the maximum; None without one.
AnyValue Bound(const Parameter& self, bool minimum) {
    abi::IParameterDescription* description = DescriptionOf(self);
    if (description == nullptr) return py::none();
    std::shared_ptr<Variant> bound = NewVariant();
    Check(minimum ? description->GetRange(bound->Get(), nullptr)
                  : description->GetRange(nullptr, bound->Get()),
          "IParameterDescription::GetRange");
    return DeclaredValue(bound);
}

// The declared list of an indexed getter (allowed values, former names).
template <class Element>
py::tuple Declarations(const Parameter& self,
                       Status (abi::IParameterDescription::*count)(std::uint64_t*) noexcept,
                       const char* call, Element element) {
    abi::IParameterDescription* description = DescriptionOf(self);
    std::uint64_t size = 0;
    if (description != nullptr) Check((description->*count)(&size), call);
    py::tuple all(size);
    for (std::uint64_t i = 0; i < size; ++i) all[i] = element(*description, i);
    return all;
}

// Whether SetValue would take the value: its type and every declared
// limit; a Python value the parameter's type cannot hold is not taken.
bool Allows(const Parameter& self, const AnyValue& value) {
    std::shared_ptr<Variant> variant;
    try {
        variant = ValueFor(self, value);
    } catch (py::error_already_set& error) {
        if (error.matches(PyExc_TypeError) || error.matches(PyExc_ValueError) ||
            error.matches(PyExc_OverflowError))
            return false;
        throw;
    } catch (py::type_error&) {
        return false;
    } catch (py::value_error&) {
        return false;
    }
    abi::IParameterDescription* description = DescriptionOf(self);
    if (description == nullptr)
        throw py::type_error("the parameter does not tell which values it takes");
    const Status status = description->CheckValue(variant->Get());
    if (status == zu::common::STATUS_INVALID_ARGUMENT) return false;
    Check(status, "IParameterDescription::CheckValue");
    return true;
}

std::shared_ptr<Parameter> MakeParameterFromPython(std::string_view name, const DataTypeValue& type,
                                                   const AnyValue& defaultValue,
                                                   const OptionalHandler& handler,
                                                   const OptionalUuid& accepts,
                                                   std::uint64_t userData, bool transient) {
    const DataType dataType = DataTypeArgument(type);
    std::shared_ptr<Variant> initial = NewVariant();
    std::optional<zu::common::UUID> sourceInterface;
    if (!accepts.is_none()) sourceInterface = UuidArgument(accepts);
    DataType initialType = dataType;
    if (py::isinstance<Object>(defaultValue) || (defaultValue.is_none() && sourceInterface))
        initialType = zu::common::TYPE_INTERFACE;
    else if (defaultValue.is_none())
        initialType = zu::common::TYPE_VOID;
    SetVariant(initial->Get(), defaultValue, initialType);
    InterfacePtr<CallableChangeHandler> changeHandler;
    if (!handler.is_none()) {
        if (!PyCallable_Check(handler.ptr()))
            throw py::type_error("a change handler is a callable");
        changeHandler = abi::ZU_IMPL_NAMESPACE::NewImplementation<CallableChangeHandler>(
            py::reinterpret_borrow<py::object>(handler));
        if (!changeHandler) throw std::bad_alloc();
    }
    abi::IParameter* parameter = zu::common::MakeParameter(
        name, dataType, sourceInterface, nullptr, userData, initial->Get(), changeHandler.Get(),
        transient ? abi::TRANSIENT : abi::NOT_TRANSIENT);
    if (parameter == nullptr && name.empty())
        RaiseError(zu::common::STATUS_INVALID_ARGUMENT, "MakeParameter",
                   "the name is empty; a parameter's name is 1 or more characters");
    if (parameter == nullptr) RaiseError(zu::common::STATUS_INVALID_ARGUMENT, "MakeParameter");
    auto wrapper = std::make_shared<Parameter>(parameter, changeHandler);
    if (changeHandler) changeHandler->Attach(parameter, wrapper);
    return wrapper;
}

// The parameters of an object, by index and by name.
class Parameters {
public:
    explicit Parameters(const Object& object) : m_owner(object.Holder()) {
        m_collection = object.As<abi::IParameterCollection>("a parameter collection");
    }
    std::uint64_t Count() const {
        std::uint64_t count = 0;
        Check(m_collection->GetParameterCount(&count), "IParameterCollection::GetParameterCount");
        return count;
    }
    std::shared_ptr<Parameter> At(std::int64_t index) const {
        const auto count = static_cast<std::int64_t>(Count());
        if (index < 0) index += count;
        abi::IParameter* parameter = nullptr;
        const Status status =
            index < 0 ? zu::common::STATUS_NOT_FOUND
                      : m_collection->GetParameter(static_cast<std::uint64_t>(index), &parameter);
        if (status == zu::common::STATUS_NOT_FOUND)
            throw py::index_error("no parameter at that index");
        Check(status, "IParameterCollection::GetParameter");
        return std::make_shared<Parameter>(parameter, m_owner);
    }
    std::shared_ptr<Parameter> Find(py::handle name) const {
        const std::string_view text = Utf8(name, "a parameter name");
        abi::IParameter* parameter = nullptr;
        const Status status = m_collection->FindParameter(text.data(), text.size(), &parameter);
        if (status == zu::common::STATUS_NOT_FOUND) throw py::key_error(std::string(text));
        Check(status, "IParameterCollection::FindParameter");
        return std::make_shared<Parameter>(parameter, m_owner);
    }
    bool Modified(bool deep) const {
        bool modified = false;
        Check(deep ? m_collection->HasModifiedParametersDeep(&modified)
                   : m_collection->HasModifiedParameters(&modified),
              deep ? "IParameterCollection::HasModifiedParametersDeep"
                   : "IParameterCollection::HasModifiedParameters");
        return modified;
    }

private:
    InterfacePtr<abi::IInterface> m_owner;  // keeps the collection and its parameters
    abi::IParameterCollection* m_collection = nullptr;
};

std::string NameOf(const Parameter& self) {
    const char* text = nullptr;
    std::uint64_t length = 0;
    Check(self.Get()->GetName(&text, &length), "IParameter::GetName");
    return std::string(text, length);
}

// The change handler of a Parameter's Python object, or null (also while
// the object is being made).
CallableChangeHandler* HandlerOf(PyObject* self) {
    auto* instance = reinterpret_cast<py::detail::instance*>(self);
    const py::detail::value_and_holder held = instance->get_value_and_holder(nullptr, false);
    if (!held || !held.holder_constructed()) return nullptr;
    return held.value_ptr<Parameter>()->Handler();
}

// Lets the garbage collector see the callable a parameter's handler holds, so
// that an object whose parameter's handler is its own bound method (a cycle
// through the library) is collected.
py::custom_type_setup HandlerSeenByCollector() {
    return py::custom_type_setup([](PyHeapTypeObject* heapType) {
        PyTypeObject* type = &heapType->ht_type;
        type->tp_flags |= Py_TPFLAGS_HAVE_GC;
        type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
            Py_VISIT(Py_TYPE(self));
            if (CallableChangeHandler* handler = HandlerOf(self))
                Py_VISIT(handler->Callable().ptr());
            return 0;
        };
        type->tp_clear = [](PyObject* self) {
            if (CallableChangeHandler* handler = HandlerOf(self)) handler->DropCallable();
            return 0;
        };
    });
}

}  // namespace

py::object ParametersOf(const Object& object) { return py::cast(Parameters(object)); }

void DefineParameters(py::module_& module) {
    py::class_<Parameter, std::shared_ptr<Parameter>>(
        module, "Parameter",
        "A named, typed setting with a default, a current and a committed value.",
        HandlerSeenByCollector())
        .def(py::init(&MakeParameterFromPython), py::arg("name"), py::arg("type"),
             py::arg("default"), py::kw_only(), py::arg("handler") = py::none(),
             py::arg("accepts") = py::none(), py::arg("user_data") = 0,
             py::arg("transient") = false,
             "A parameter of its own (MakeParameter). handler(parameter) is called after each "
             "change and returns False to leave it uncommitted; accepts is the interface id of "
             "the value sources it takes (INTERFACE_IDS['IImageBuffer']).")
        .def_property_readonly("name", &NameOf)
        .def_property_readonly("type",
                               [](const Parameter& self) -> DataTypeValue {
                                   return DataTypeObject(ParameterType(self));
                               })
        .def_property_readonly("source_type",
                               [](const Parameter& self) -> DataTypeValue {
                                   DataType source = zu::common::TYPE_VOID;
                                   Check(self.Get()->GetSourceType(&source),
                                         "IParameter::GetSourceType");
                                   return DataTypeObject(source);
                               })
        .def_property_readonly("user_data",
                               [](const Parameter& self) {
                                   std::uint64_t data = 0;
                                   Check(self.Get()->GetUserData(&data), "IParameter::GetUserData");
                                   return data;
                               })
        .def_property_readonly("transient",
                               [](const Parameter& self) {
                                   bool transient = false;
                                   Check(self.As<abi::ISerializable>("IParameter::QueryInterface")
                                             ->IsTransient(&transient),
                                         "ISerializable::IsTransient");
                                   return transient;
                               })
        .def_property_readonly(
            "value",
            [](const Parameter& self) {
                return ReadValue(self, ZU_OPERATION(IParameter, GetValue));
            },
            "The current value.")
        .def_property_readonly("committed_value",
                               [](const Parameter& self) {
                                   return ReadValue(self,
                                                    ZU_OPERATION(IParameter, GetCommittedValue));
                               })
        .def_property_readonly("default_value",
                               [](const Parameter& self) {
                                   return ReadValue(self,
                                                    ZU_OPERATION(IParameter, GetDefaultValue));
                               })
        .def_property_readonly(
            "is_modified",
            [](const Parameter& self) { return Flag(self, ZU_OPERATION(IParameter, IsModified)); })
        .def_property_readonly("is_modified_deep",
                               [](const Parameter& self) {
                                   return Flag(self, ZU_OPERATION(IParameter, IsModifiedDeep));
                               })
        .def_property_readonly(
            "description",
            [](const Parameter& self) {
                return DeclaredText(self, ZU_OPERATION(IParameterDescription, GetDescription));
            },
            "A text for users; \"\" when none was declared.")
        .def_property_readonly(
            "unit",
            [](const Parameter& self) {
                return DeclaredText(self, ZU_OPERATION(IParameterDescription, GetUnit));
            },
            "The unit of the value (\"px\"); \"\" when none was declared.")
        .def_property_readonly(
            "minimum", [](const Parameter& self) { return Bound(self, true); },
            "The least value taken; None without a lower bound.")
        .def_property_readonly(
            "maximum", [](const Parameter& self) { return Bound(self, false); },
            "The greatest value taken; None without an upper bound.")
        .def_property_readonly(
            "step",
            [](const Parameter& self) -> AnyValue {
                abi::IParameterDescription* description = DescriptionOf(self);
                if (description == nullptr) return py::none();
                std::shared_ptr<Variant> step = NewVariant();
                Check(description->GetStep(step->Get()), "IParameterDescription::GetStep");
                return DeclaredValue(step);
            },
            "The step a user interface moves the value by; None when none was declared.")
        .def_property_readonly(
            "allowed_values",
            [](const Parameter& self) {
                return Declarations(self, ZU_OPERATION(IParameterDescription, GetAllowedValueCount),
                                    [](abi::IParameterDescription& description, std::uint64_t i) {
                                        std::shared_ptr<Variant> value = NewVariant();
                                        Check(description.GetAllowedValue(i, value->Get()),
                                              "IParameterDescription::GetAllowedValue");
                                        return ReadVariant(value->Get());
                                    });
            },
            "The only values taken, in the order declared; () when any value of the type is.")
        .def_property_readonly(
            "has_value_check",
            [](const Parameter& self) {
                return DeclaredOut(self, ZU_OPERATION(IParameterDescription, HasValueCheck));
            },
            "Whether a validating hook decides which values are taken (see allows).")
        .def_property_readonly(
            "added_in_version",
            [](const Parameter& self) -> OptionalInt {
                const std::uint32_t version =
                    DeclaredOut(self, ZU_OPERATION(IParameterDescription, GetAddedInVersion));
                return version == 0 ? py::object(py::none()) : py::object(py::int_(version));
            },
            "The version of its class that added the parameter; None when not declared.")
        .def_property_readonly(
            "former_names",
            [](const Parameter& self) {
                return Declarations(self, ZU_OPERATION(IParameterDescription, GetFormerNameCount),
                                    [](abi::IParameterDescription& description, std::uint64_t i) {
                                        const char* text = nullptr;
                                        std::uint64_t length = 0;
                                        Check(description.GetFormerName(i, &text, &length),
                                              "IParameterDescription::GetFormerName");
                                        return Text(text, length);
                                    });
            },
            "The names older documents hold the parameter under.")
        .def_property_readonly(
            "accepts",
            [](const Parameter& self) -> OptionalUuidValue {
                abi::IParameterDescription* description = DescriptionOf(self);
                zu::common::UUID id{};
                bool accepts = false;
                if (description != nullptr)
                    Check(description->GetAcceptedInterface(&id, &accepts),
                          "IParameterDescription::GetAcceptedInterface");
                return accepts ? UuidObject(id.bytes) : py::none();
            },
            "The interface id (uuid.UUID) a value source must implement to stand in for the "
            "value; None when the parameter takes no value sources.")
        .def("allows", &Allows, py::arg("value"),
             "Whether set(value) would take the value: its type and every declared limit "
             "(range, allowed values, validating hook); nothing changes.")
        .def(
            "set",
            [](const Parameter& self, const AnyValue& value) {
                std::shared_ptr<Variant> source = ValueFor(self, value);
                Change(
                    self,
                    [&](abi::IParameter* parameter) { return parameter->SetValue(source->Get()); },
                    "IParameter::SetValue");
            },
            py::arg("value"),
            "Sets the current value (of the parameter's type, an object of the library, or a "
            "Variant); the change handler decides whether it is committed now.")
        .def("commit",
             [](const Parameter& self) {
                 Check(self.As<abi::IParameterExt>("IParameter::QueryInterface")->Commit(),
                       "IParameterExt::Commit");
             })
        .def(
            "reset",
            [](const Parameter& self) {
                Change(
                    self, [](abi::IParameter* parameter) { return parameter->ResetToDefault(); },
                    "IParameter::ResetToDefault");
            },
            "Sets the current value to the default.")
        .def_property_readonly("released", &Parameter::Released)
        .def("release", &Parameter::Release,
             "Deletes a parameter made from Python now (or lets go of a collection's); any "
             "later use raises ValueError.")
        .def("__repr__", [](const Parameter& self) -> std::string {
            if (self.Released()) return "<zucommon.Parameter (released)>";
            return "<zucommon.Parameter " + NameOf(self) + " " +
                   (DataTypeToString(ParameterType(self)) + 5) + ">";
        });

    py::class_<Parameters>(module, "Parameters",
                           "The parameters of an object, by index and by name.")
        .def("__len__", &Parameters::Count)
        .def(
            "__getitem__",
            [](const Parameters& self, const ParameterKey& key) {
                if (PyIndex_Check(key.ptr()) && !PyBool_Check(key.ptr()))
                    return self.At(key.cast<std::int64_t>());
                return self.Find(key);
            },
            py::arg("key"))
        .def(
            "__contains__",
            [](const Parameters& self, const AnyObject& name) {
                try {
                    self.Find(name);
                    return true;
                } catch (py::key_error&) {
                    return false;
                }
            },
            py::arg("name"))
        .def("__iter__",
             [](const Parameters& self) {
                 py::list all;
                 const std::uint64_t count = self.Count();
                 for (std::uint64_t i = 0; i < count; ++i)
                     all.append(self.At(static_cast<std::int64_t>(i)));
                 return py::iter(all);
             })
        .def("names",
             [](const Parameters& self) {
                 py::list names;
                 const std::uint64_t count = self.Count();
                 for (std::uint64_t i = 0; i < count; ++i)
                     names.append(NameOf(*self.At(static_cast<std::int64_t>(i))));
                 return names;
             })
        .def_property_readonly("modified",
                               [](const Parameters& self) { return self.Modified(false); })
        .def_property_readonly("modified_deep",
                               [](const Parameters& self) { return self.Modified(true); });
}

}  // namespace zucommon::python
