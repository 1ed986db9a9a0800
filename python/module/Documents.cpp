// Documents from Python: whole documents read into mappings and written
// from them, and the archive interfaces themselves for finer work.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common.h"
#include "Shape.h"
#include "Values.h"

namespace zucommon::python {

namespace {

// A key as the archives take it: None is the missing key (which appends
// inside an array scope).
struct Key {
    const char* data = nullptr;
    std::uint64_t length = 0;
};

Key KeyArgument(py::handle key) {
    if (key.is_none()) return {};
    const std::string_view text = Utf8(key, "a key");
    return {text.data(), text.size()};
}

bool IsIndex(py::handle position) {
    return PyIndex_Check(position.ptr()) && !PyBool_Check(position.ptr());
}

std::uint64_t IndexArgument(py::handle position) {
    const long long index = position.cast<long long>();
    if (index < 0) throw py::index_error("an element index is not negative");
    return static_cast<std::uint64_t>(index);
}

// Guards C++ recursion over Python containers: RecursionError instead of
// running off the stack on a deep or cyclic structure.
class RecursionGuard {
public:
    explicit RecursionGuard(const char* where) {
        if (Py_EnterRecursiveCall(where) != 0) throw py::error_already_set();
    }
    ~RecursionGuard() { Py_LeaveRecursiveCall(); }
    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;
};

// ---- reading

class InputArchive : public Facet<abi::IInputArchive> {
public:
    explicit InputArchive(InterfacePtr<abi::IInterface> object)
        : Facet(std::move(object), "an input archive") {}
};

bool IsHeaderMember(std::string_view key) {
    return key == "Format" || key == "Version" || key == "Version String";
}

// Walks the shape of a document beside the archive: containers become dicts
// and lists, and every serialised value is read by the archive into a
// Variant, so that values decode as the library reads them.
class Decoder {
public:
    Decoder(const std::vector<ShapeNode>& nodes, abi::IInputArchive* archive, bool typed)
        : m_nodes(nodes), m_archive(archive), m_typed(typed) {
        if (!typed) m_scratch = NewVariant();
    }

    // The root's members, the header's apart.
    py::dict Root(py::dict& header) {
        std::size_t i = 1;
        return Members(i, m_nodes.front().end, &header);
    }

private:
    py::dict Members(std::size_t& i, std::size_t end, py::dict* header) {
        py::dict members;
        while (i < end) {
            const ShapeNode& node = m_nodes[i];
            py::str key = Text(node.key.data(), node.key.size());
            m_path.push_back({&node.key, 0});
            py::object value = Member(i, node.key, 0, false);
            m_path.pop_back();
            py::dict& target = header != nullptr && IsHeaderMember(node.key) ? *header : members;
            PyDict_SetItem(target.ptr(), key.ptr(), value.ptr());
        }
        return members;
    }

    py::list Elements(std::size_t& i, std::size_t end) {
        py::list elements;
        for (std::uint64_t index = 0; i < end; ++index) {
            m_path.push_back({nullptr, index});
            elements.append(Member(i, {}, index, true));
            m_path.pop_back();
        }
        return elements;
    }

    // The node at i, which the walk then leaves behind.
    py::object Member(std::size_t& i, std::string_view key, std::uint64_t index, bool isElement) {
        RecursionGuard guard(" while reading a document");
        const ShapeNode& node = m_nodes[i++];
        switch (node.kind) {
            case ShapeNode::Kind::Value: i = node.end; return Value(key, index, isElement);
            case ShapeNode::Kind::Object:
            case ShapeNode::Kind::Array: {
                Enter(key, index, isElement);
                py::object content = node.kind == ShapeNode::Kind::Object
                                         ? py::object(Members(i, node.end, nullptr))
                                         : py::object(Elements(i, node.end));
                bool isRoot = false;
                Check(m_archive->End(&isRoot), "IInputArchive::End");
                return content;
            }
            case ShapeNode::Kind::Null: return py::none();
            case ShapeNode::Kind::Bool: return py::bool_(node.flag);
            case ShapeNode::Kind::Integer: return py::int_(node.integer);
            case ShapeNode::Kind::Unsigned: return py::int_(node.unsignedInteger);
            case ShapeNode::Kind::Float: return py::float_(node.number);
            case ShapeNode::Kind::String: return Text(node.text.data(), node.text.size());
        }
        return py::none();
    }

    void Enter(std::string_view key, std::uint64_t index, bool isElement) {
        const Status status =
            isElement ? m_archive->BeginAt(index) : m_archive->Begin(key.data(), key.size());
        if (status != zu::common::STATUS_OK)
            RaiseError(status, "IInputArchive::Begin at " + Path());
    }

    py::object Value(std::string_view key, std::uint64_t index, bool isElement) {
        std::shared_ptr<Variant> variant = m_typed ? NewVariant() : m_scratch;
        const Status status = isElement
                                  ? m_archive->GetVariantAt(index, variant->Get())
                                  : m_archive->GetVariant(key.data(), key.size(), variant->Get());
        if (status != zu::common::STATUS_OK)
            RaiseError(status, "IInputArchive::GetVariant at " + Path());
        if (m_typed) return py::cast(variant);
        return ReadVariant(variant->Get());
    }

    std::string Path() const {
        std::string path;
        for (const auto& [key, index] : m_path) {
            if (key == nullptr) {
                path += "[" + std::to_string(index) + "]";
                continue;
            }
            if (!path.empty()) path += '/';
            path += *key;
        }
        return path;
    }

    const std::vector<ShapeNode>& m_nodes;
    abi::IInputArchive* m_archive;
    bool m_typed;
    std::shared_ptr<Variant> m_scratch;
    // The members and elements entered, for messages: a key, or null and an index.
    std::vector<std::pair<const std::string*, std::uint64_t>> m_path;
};

// Why the archive refused its document, as its diagnostics say.
std::string Refusal(abi::IInputArchive* archive) {
    InterfacePtr<abi::IInputArchiveDiagnostics> diagnostics =
        Query<abi::IInputArchiveDiagnostics>(archive);
    const char* text = nullptr;
    std::uint64_t length = 0;
    if (!diagnostics || diagnostics->GetProblemMessage(&text, &length) != zu::common::STATUS_OK ||
        text == nullptr || length == 0)
        return "the document was not accepted";
    std::string reason(text, length);
    std::uint64_t line = 0, column = 0, offset = 0;
    zu::common::DocumentProblem problem{};
    if (diagnostics->GetProblem(&problem) == zu::common::STATUS_OK &&
        problem == zu::common::DOCUMENT_NOT_JSON &&
        diagnostics->GetProblemPosition(&line, &column, &offset) == zu::common::STATUS_OK)
        reason += " at line " + std::to_string(line) + ", column " + std::to_string(column);
    return reason;
}

// Reads a document: the library parses it on a thread of its own while this
// one reads the same text's shape (the archive does not list its keys), both
// without the interpreter's lock; then the two are walked together. Returns
// (header, members).
py::tuple ReadDocument(py::handle source, bool fromFile, bool typed, py::handle factories) {
    std::string fileText;
    std::string_view text;
    std::string_view path;
    if (fromFile) {
        path = Utf8(source, "a path");
        py::object file = py::module_::import("io").attr("open")(source, "rb");
        py::bytes content = file.attr("read")();
        file.attr("close")();
        fileText = content;
        text = fileText;
    } else {
        text = Utf8(source, "a document");
    }
    if (text.empty())
        RaiseError(zu::common::STATUS_INVALID_ARGUMENT, "IInputArchiveFactory::CreateFromText");

    InterfacePtr<abi::IInputArchiveFactory> factory = Create<abi::IInputArchiveFactory>();
    InterfacePtr<abi::IInputArchive> archive;
    Status status = zu::common::STATUS_ERROR;
    const auto parse = [&]() noexcept {
        status = fromFile ? factory->CreateFromFile(path.data(), path.size(), 0, archive.Put())
                          : factory->CreateFromText(text.data(), text.size(), 0, archive.Put());
    };
    std::thread worker;
    try {
        worker = std::thread(parse);
    } catch (...) {
        py::gil_scoped_release unlocked;
        parse();
    }
    const auto join = [&] {
        if (!worker.joinable()) return;
        py::gil_scoped_release unlocked;
        worker.join();
    };

    // The shape, read beside the library's parse, without the interpreter's lock.
    std::vector<ShapeNode> shape;
    bool shaped = false;
    {
        py::gil_scoped_release unlocked;
        shaped = ReadShape(text, shape);
    }
    join();
    Check(status, fromFile ? "IInputArchiveFactory::CreateFromFile"
                           : "IInputArchiveFactory::CreateFromText");
    bool valid = false;
    Check(archive->IsValid(&valid), "IInputArchive::IsValid");
    if (!valid)
        RaiseError(zu::common::STATUS_ERROR,
                   "IInputArchive::IsValid (" + Refusal(archive.Get()) + ")");
    for (py::handle factory : factories)
        Check(archive->AddObjectFactory(FactoryArgument(factory)),
              "IInputArchive::AddObjectFactory");
    if (!shaped || shape.empty() || shape.front().kind != ShapeNode::Kind::Object)
        RaiseError(zu::common::STATUS_ERROR, "reading the document's members");

    py::dict header;
    py::dict members = Decoder(shape, archive.Get(), typed).Root(header);
    return py::make_tuple(header, members);
}

// ---- writing

class OutputArchive : public Facet<abi::IOutputArchive> {
public:
    explicit OutputArchive(InterfacePtr<abi::IInterface> object)
        : Facet(std::move(object), "an output archive") {}
};

std::shared_ptr<OutputArchive> NewOutputArchive(py::handle format, std::uint32_t version,
                                                py::handle versionString) {
    const std::string_view formatText = Utf8(format, "a format name");
    const std::string_view versionText = Utf8(versionString, "a version string");
    InterfacePtr<abi::IOutputArchive> archive;
    Check(Create<abi::IOutputArchiveFactory>()->CreateArchive(version, versionText.data(),
                                                              versionText.size(), formatText.data(),
                                                              formatText.size(), archive.Put()),
          "IOutputArchiveFactory::CreateArchive");
    return std::make_shared<OutputArchive>(InterfacePtr<abi::IInterface>(archive.Get()));
}

// Writes Python containers and values through an output archive: mappings
// as object scopes, lists and tuples as array scopes, Variants as they are
// and every other value as the Variant its Python type implies.
class Encoder {
public:
    explicit Encoder(abi::IOutputArchive* archive) : m_archive(archive), m_scratch(NewVariant()) {}

    void Members(py::handle mapping) {
        py::object items = mapping.attr("items")();
        for (py::handle item : items) {
            py::handle key = item[py::int_(0)];
            if (!PyUnicode_Check(key.ptr()))
                throw py::type_error("document keys are str, not " +
                                     std::string(Py_TYPE(key.ptr())->tp_name));
            Member(KeyArgument(key), item[py::int_(1)]);
        }
    }

    void Member(Key key, py::handle value) {
        RecursionGuard guard(" while writing a document");
        if (py::isinstance<Variant>(value)) {
            Check(m_archive->AddVariant(key.data, key.length, value.cast<Variant&>().Get()),
                  "IOutputArchive::AddVariant");
        } else if (PyDict_Check(value.ptr()) || IsMapping(value)) {
            Check(m_archive->BeginObjectScope(key.data, key.length),
                  "IOutputArchive::BeginObjectScope");
            Members(value);
            Check(m_archive->EndScope(), "IOutputArchive::EndScope");
        } else if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
            Check(m_archive->BeginArrayScope(key.data, key.length),
                  "IOutputArchive::BeginArrayScope");
            for (py::handle element : value) Member(Key{}, element);
            Check(m_archive->EndScope(), "IOutputArchive::EndScope");
        } else {
            SetVariant(m_scratch->Get(), value, std::nullopt);
            Check(m_archive->AddVariant(key.data, key.length, m_scratch->Get()),
                  "IOutputArchive::AddVariant");
        }
    }

private:
    static bool IsMapping(py::handle value) {
        static py::object* mapping =
            new py::object(py::module_::import("collections.abc").attr("Mapping"));
        return py::isinstance(value, *mapping);
    }

    abi::IOutputArchive* m_archive;
    std::shared_ptr<Variant> m_scratch;
};

// The document text of a closed archive, made without the interpreter's lock.
py::str DocumentText(abi::IOutputArchive* archive) {
    std::shared_ptr<Variant> text = NewVariant();
    // Held here too: another thread may release the Python object meanwhile.
    const InterfacePtr<abi::IOutputArchive> held(archive);
    abi::IVariant* target = text->Get();
    Status status;
    {
        py::gil_scoped_release unlocked;
        status = held->SaveToVariant(0, 0, target);
    }
    Check(status, "IOutputArchive::SaveToVariant");
    const char* data = nullptr;
    std::uint64_t length = 0;
    Check(text->Get()->GetStringData(&data, &length), "IVariant::GetStringData");
    return Text(data, length);
}

void SaveArchive(abi::IOutputArchive* archive, py::handle pathArgument) {
    const std::string_view path = Utf8(pathArgument, "a path");
    const InterfacePtr<abi::IOutputArchive> held(archive);  // as in DocumentText
    Status status;
    {
        py::gil_scoped_release unlocked;
        status = held->SaveToFile(path.data(), path.size());
    }
    Check(status, "IOutputArchive::SaveToFile");
}

py::object WriteDocument(py::handle members, py::handle format, std::uint32_t version,
                         py::handle versionString, py::handle path) {
    std::shared_ptr<OutputArchive> archive = NewOutputArchive(format, version, versionString);
    Encoder(archive->Get()).Members(members);
    Check(archive->Get()->Close(), "IOutputArchive::Close");
    if (path.is_none()) return DocumentText(archive->Get());
    SaveArchive(archive->Get(), path);
    return py::none();
}

// ---- scopes for `with` blocks

class InputScope {
public:
    InputScope(std::shared_ptr<InputArchive> archive, py::object position)
        : m_archive(std::move(archive)), m_position(std::move(position)) {}
    void Enter() {
        abi::IInputArchive* archive = m_archive->Get();
        if (IsIndex(m_position)) {
            Check(archive->BeginAt(IndexArgument(m_position)), "IInputArchive::BeginAt");
        } else {
            const Key key = KeyArgument(m_position);
            Check(archive->Begin(key.data, key.length), "IInputArchive::Begin");
        }
    }
    void Exit() {
        bool isRoot = false;
        Check(m_archive->Get()->End(&isRoot), "IInputArchive::End");
    }

private:
    std::shared_ptr<InputArchive> m_archive;
    py::object m_position;
};

class OutputScope {
public:
    OutputScope(std::shared_ptr<OutputArchive> archive, py::object key, bool array)
        : m_archive(std::move(archive)), m_key(std::move(key)), m_array(array) {}
    void Enter() {
        const Key key = KeyArgument(m_key);
        abi::IOutputArchive* archive = m_archive->Get();
        if (m_array)
            Check(archive->BeginArrayScope(key.data, key.length),
                  "IOutputArchive::BeginArrayScope");
        else
            Check(archive->BeginObjectScope(key.data, key.length),
                  "IOutputArchive::BeginObjectScope");
    }
    void Exit() { Check(m_archive->Get()->EndScope(), "IOutputArchive::EndScope"); }

private:
    std::shared_ptr<OutputArchive> m_archive;
    py::object m_key;
    bool m_array;
};

// ---- the archive classes

// Calls the keyed or the indexed form of an input operation.
template <class Keyed, class Indexed>
Status AtPosition(py::handle position, Keyed keyed, Indexed indexed) {
    if (IsIndex(position)) return indexed(IndexArgument(position));
    const Key key = KeyArgument(position);
    return keyed(key.data, key.length);
}

std::shared_ptr<InputArchive> OpenInput(py::handle source, bool fromFile,
                                        std::int32_t creationValue) {
    const std::string_view text = Utf8(source, fromFile ? "a path" : "a document");
    InterfacePtr<abi::IInputArchiveFactory> factory = Create<abi::IInputArchiveFactory>();
    InterfacePtr<abi::IInputArchive> archive;
    Status status;
    {
        py::gil_scoped_release unlocked;
        status =
            fromFile
                ? factory->CreateFromFile(text.data(), text.size(), creationValue, archive.Put())
                : factory->CreateFromText(text.data(), text.size(), creationValue, archive.Put());
    }
    Check(status, fromFile ? "IInputArchiveFactory::CreateFromFile"
                           : "IInputArchiveFactory::CreateFromText");
    return std::make_shared<InputArchive>(InterfacePtr<abi::IInterface>(archive.Get()));
}

template <class T>
T InputOut(const InputArchive& self, Status (abi::IInputArchive::*get)(T*) noexcept,
           const char* call) {
    T value{};
    Check((self.Get()->*get)(&value), call);
    return value;
}

void DefineInputArchive(py::module_& module) {
    py::class_<InputScope>(module, "InputScope")
        .def("__enter__", [](InputScope& self) { self.Enter(); })
        .def("__exit__", [](InputScope& self, py::args) { self.Exit(); });

    py::class_<InputArchive, Object, std::shared_ptr<InputArchive>>(
        module, "InputArchive",
        "A document as the library reads it; keys name members of the current object, ints "
        "elements of the current array.")
        .def_static(
            "from_text",
            [](py::handle text, std::int32_t creationValue) {
                return OpenInput(text, false, creationValue);
            },
            py::arg("text"), py::arg("creation_value") = 0)
        .def_static(
            "from_file",
            [](py::handle path, std::int32_t creationValue) {
                return OpenInput(path, true, creationValue);
            },
            py::arg("path"), py::arg("creation_value") = 0)
        .def_property_readonly("valid",
                               [](const InputArchive& self) {
                                   return InputOut<bool>(self, &abi::IInputArchive::IsValid,
                                                         "IInputArchive::IsValid");
                               })
        .def_property_readonly("version",
                               [](const InputArchive& self) {
                                   return InputOut<std::int32_t>(self,
                                                                 &abi::IInputArchive::GetVersion,
                                                                 "IInputArchive::GetVersion");
                               })
        .def_property_readonly("creation_value",
                               [](const InputArchive& self) {
                                   return InputOut<std::int32_t>(
                                       self, &abi::IInputArchive::GetCreationValue,
                                       "IInputArchive::GetCreationValue");
                               })
        .def_property_readonly("size",
                               [](const InputArchive& self) {
                                   return InputOut<std::uint64_t>(self,
                                                                  &abi::IInputArchive::GetSize,
                                                                  "IInputArchive::GetSize");
                               })
        .def_property_readonly("is_current_object",
                               [](const InputArchive& self) {
                                   return InputOut<bool>(self, &abi::IInputArchive::IsCurrentObject,
                                                         "IInputArchive::IsCurrentObject");
                               })
        .def_property_readonly("is_current_array",
                               [](const InputArchive& self) {
                                   return InputOut<bool>(self, &abi::IInputArchive::IsCurrentArray,
                                                         "IInputArchive::IsCurrentArray");
                               })
        .def(
            "scope",
            [](std::shared_ptr<InputArchive> self, py::object position) {
                self->Get();
                return InputScope(std::move(self), std::move(position));
            },
            py::arg("position"), "with archive.scope(key or index): enters a member and leaves it.")
        .def(
            "has_key",
            [](const InputArchive& self, py::handle key) {
                bool found = false;
                const Key k = KeyArgument(key);
                Check(self.Get()->HasKey(k.data, k.length, &found), "IInputArchive::HasKey");
                return found;
            },
            py::arg("key"))
        .def(
            "has_value",
            [](const InputArchive& self, py::handle position) {
                bool found = false;
                abi::IInputArchive* archive = self.Get();
                Check(AtPosition(
                          position,
                          [&](const char* k, std::uint64_t n) {
                              return archive->HasValue(k, n, &found);
                          },
                          [&](std::uint64_t i) { return archive->HasValueAt(i, &found); }),
                      "IInputArchive::HasValue");
                return found;
            },
            py::arg("position"))
        .def(
            "get_null",
            [](const InputArchive& self, py::handle position) {
                abi::IInputArchive* archive = self.Get();
                Check(AtPosition(
                          position,
                          [&](const char* k, std::uint64_t n) { return archive->GetNull(k, n); },
                          [&](std::uint64_t i) { return archive->GetNullAt(i); }),
                      "IInputArchive::GetNull");
            },
            py::arg("position"))
        .def(
            "get_scalar",
            [](const InputArchive& self, py::handle position, py::handle type) {
                const DataType code = DataTypeArgument(type);
                alignas(8) unsigned char buffer[8] = {};
                abi::IInputArchive* archive = self.Get();
                Check(AtPosition(
                          position,
                          [&](const char* k, std::uint64_t n) {
                              return archive->GetScalar(k, n, code, buffer);
                          },
                          [&](std::uint64_t i) { return archive->GetScalarAt(i, code, buffer); }),
                      "IInputArchive::GetScalar");
                return Binding(code).fromElements(buffer, 1);
            },
            py::arg("position"), py::arg("type"))
        .def(
            "get_pointer",
            [](const InputArchive& self, py::handle position) {
                std::uint64_t address = 0;
                abi::IInputArchive* archive = self.Get();
                Check(AtPosition(
                          position,
                          [&](const char* k, std::uint64_t n) {
                              return archive->GetPointerValue(k, n, &address);
                          },
                          [&](std::uint64_t i) { return archive->GetPointerValueAt(i, &address); }),
                      "IInputArchive::GetPointerValue");
                return address;
            },
            py::arg("position"))
        .def(
            "get_string",
            [](const InputArchive& self, py::handle position) {
                const char* data = nullptr;
                std::uint64_t length = 0;
                abi::IInputArchive* archive = self.Get();
                Check(AtPosition(
                          position,
                          [&](const char* k, std::uint64_t n) {
                              return archive->GetStringView(k, n, &data, &length);
                          },
                          [&](std::uint64_t i) {
                              return archive->GetStringViewAt(i, &data, &length);
                          }),
                      "IInputArchive::GetStringView");
                return Text(data, length);
            },
            py::arg("position"))
        .def(
            "get_aggregate",
            [](const InputArchive& self, py::handle position, py::handle type) {
                const DataType code = DataTypeArgument(type);
                alignas(8) unsigned char buffer[128] = {};
                abi::IInputArchive* archive = self.Get();
                Check(
                    AtPosition(
                        position,
                        [&](const char* k, std::uint64_t n) {
                            return archive->GetAggregate(k, n, code, buffer);
                        },
                        [&](std::uint64_t i) { return archive->GetAggregateAt(i, code, buffer); }),
                    "IInputArchive::GetAggregate");
                return Binding(code).fromElements(buffer, Binding(code).elementCount);
            },
            py::arg("position"), py::arg("type"))
        .def(
            "get_array",
            [](const InputArchive& self, py::handle position, py::handle type) {
                const DataType code = DataTypeArgument(type);
                abi::IInputArchive* archive = self.Get();
                std::uint64_t count = 0;
                const auto read = [&](void* buffer) {
                    return AtPosition(
                        position,
                        [&](const char* k, std::uint64_t n) {
                            return archive->GetArray(k, n, code, buffer, &count);
                        },
                        [&](std::uint64_t i) {
                            return archive->GetArrayAt(i, code, buffer, &count);
                        });
                };
                Check(read(nullptr), "IInputArchive::GetArray");
                const TypeBinding& binding = Binding(code);
                std::vector<unsigned char> elements(
                    static_cast<std::size_t>(count) * binding.elementSize + 1);
                Check(read(elements.data()), "IInputArchive::GetArray");
                return binding.fromElements(elements.data(), count);
            },
            py::arg("position"), py::arg("type"))
        .def(
            "get_variant",
            [](const InputArchive& self, py::handle position) {
                std::shared_ptr<Variant> variant = NewVariant();
                abi::IInputArchive* archive = self.Get();
                Check(
                    AtPosition(
                        position,
                        [&](const char* k, std::uint64_t n) {
                            return archive->GetVariant(k, n, variant->Get());
                        },
                        [&](std::uint64_t i) { return archive->GetVariantAt(i, variant->Get()); }),
                    "IInputArchive::GetVariant");
                return variant;
            },
            py::arg("position"))
        .def(
            "add_object_factory",
            [](const InputArchive& self, py::handle factory) {
                Check(self.Get()->AddObjectFactory(FactoryArgument(factory)),
                      "IInputArchive::AddObjectFactory");
            },
            py::arg("factory"),
            "Lets the archive make objects with factory too (tried before the library).")
        .def(
            "create_object",
            [](const InputArchive& self, py::handle className, py::handle classUuid) {
                return CreateWithFactory(self.Get(), className, classUuid);
            },
            py::arg("class_name"), py::arg("class_uuid"));
}

// The keyed operation of the archive with a Python value converted for the type.
void AddTyped(const OutputArchive& self, py::handle key, py::handle value, DataType type,
              bool integral) {
    const Key k = KeyArgument(key);
    abi::IOutputArchive* archive = self.Get();
    const bool accepted = integral
                              ? (type == zu::common::TYPE_CHAR || type == zu::common::TYPE_INT32 ||
                                 type == zu::common::TYPE_INT64 || type == zu::common::TYPE_BYTE ||
                                 type == zu::common::TYPE_UINT32 || type == zu::common::TYPE_UINT64)
                              : (type == zu::common::TYPE_FLOAT || type == zu::common::TYPE_DOUBLE);
    if (!accepted) {
        // The archive's own verdict on the type.
        Check(integral ? archive->AddIntegral(k.data, k.length, type, 0)
                       : archive->AddFloatingPointNumber(k.data, k.length, type, 0.0),
              integral ? "IOutputArchive::AddIntegral" : "IOutputArchive::AddFloatingPointNumber");
        return;
    }
    alignas(8) unsigned char buffer[8] = {};
    Binding(type).toElements(value, buffer);
    // Widened as the archive takes it: signed types sign-extended,
    // unsigned ones zero-extended, floats to double.
    py::object element = Binding(type).fromElements(buffer, 1);
    if (integral) {
        const std::int64_t widened = type == zu::common::TYPE_UINT64
                                         ? static_cast<std::int64_t>(element.cast<std::uint64_t>())
                                         : element.cast<std::int64_t>();
        Check(archive->AddIntegral(k.data, k.length, type, widened), "IOutputArchive::AddIntegral");
    } else {
        Check(archive->AddFloatingPointNumber(k.data, k.length, type, element.cast<double>()),
              "IOutputArchive::AddFloatingPointNumber");
    }
}

void DefineOutputArchive(py::module_& module) {
    py::class_<OutputScope>(module, "OutputScope")
        .def("__enter__", [](OutputScope& self) { self.Enter(); })
        .def("__exit__", [](OutputScope& self, py::args) { self.Exit(); });

    py::class_<OutputArchive, Object, std::shared_ptr<OutputArchive>>(
        module, "OutputArchive",
        "A document being written; a key of None appends inside an array scope.")
        .def(py::init(&NewOutputArchive), py::arg("format") = "zucommon", py::arg("version") = 1,
             py::arg("version_string") = "1.0")
        .def(
            "object_scope",
            [](std::shared_ptr<OutputArchive> self, py::object key) {
                self->Get();
                return OutputScope(std::move(self), std::move(key), false);
            },
            py::arg("key") = py::none())
        .def(
            "array_scope",
            [](std::shared_ptr<OutputArchive> self, py::object key) {
                self->Get();
                return OutputScope(std::move(self), std::move(key), true);
            },
            py::arg("key") = py::none())
        .def_property_readonly("is_current_object",
                               [](const OutputArchive& self) {
                                   bool flag = false;
                                   Check(self.Get()->IsCurrentObject(&flag),
                                         "IOutputArchive::IsCurrentObject");
                                   return flag;
                               })
        .def_property_readonly("is_current_array",
                               [](const OutputArchive& self) {
                                   bool flag = false;
                                   Check(self.Get()->IsCurrentArray(&flag),
                                         "IOutputArchive::IsCurrentArray");
                                   return flag;
                               })
        .def(
            "add_null",
            [](const OutputArchive& self, py::handle key) {
                const Key k = KeyArgument(key);
                Check(self.Get()->AddNull(k.data, k.length), "IOutputArchive::AddNull");
            },
            py::arg("key"))
        .def(
            "add_bool",
            [](const OutputArchive& self, py::handle key, py::handle value) {
                const Key k = KeyArgument(key);
                alignas(8) unsigned char flag[8] = {};
                Binding(zu::common::TYPE_BOOL).toElements(value, flag);
                Check(self.Get()->AddBool(k.data, k.length, flag[0] != 0),
                      "IOutputArchive::AddBool");
            },
            py::arg("key"), py::arg("value"))
        .def(
            "add_integral",
            [](const OutputArchive& self, py::handle key, py::handle value, py::handle type) {
                AddTyped(self, key, value, DataTypeArgument(type), true);
            },
            py::arg("key"), py::arg("value"),
            py::arg("type") = static_cast<int>(zu::common::TYPE_INT64))
        .def(
            "add_floating_point_number",
            [](const OutputArchive& self, py::handle key, py::handle value, py::handle type) {
                AddTyped(self, key, value, DataTypeArgument(type), false);
            },
            py::arg("key"), py::arg("value"),
            py::arg("type") = static_cast<int>(zu::common::TYPE_DOUBLE))
        .def(
            "add_pointer",
            [](const OutputArchive& self, py::handle key, std::uint64_t address) {
                const Key k = KeyArgument(key);
                Check(self.Get()->AddPointer(k.data, k.length,
                                             reinterpret_cast<const void*>(address)),
                      "IOutputArchive::AddPointer");
            },
            py::arg("key"), py::arg("address"))
        .def(
            "add_string",
            [](const OutputArchive& self, py::handle key, py::handle value) {
                const Key k = KeyArgument(key);
                const std::string_view text = Utf8(value, "add_string");
                Check(self.Get()->AddString(k.data, k.length, text.data(), text.size()),
                      "IOutputArchive::AddString");
            },
            py::arg("key"), py::arg("value"))
        .def(
            "add_array",
            [](const OutputArchive& self, py::handle key, py::handle value, py::handle type) {
                const Key k = KeyArgument(key);
                const DataType code = DataTypeArgument(type);
                abi::IOutputArchive* archive = self.Get();
                if (code >= zu::common::TYPE_VEC2_FLOAT &&
                    code <= zu::common::TYPE_MATRIX4_DOUBLE) {
                    const TypeBinding& binding = Binding(code);
                    alignas(8) unsigned char buffer[128] = {};
                    binding.toElements(value, buffer);
                    Check(archive->AddArray(k.data, k.length, code, buffer, binding.elementCount),
                          "IOutputArchive::AddArray");
                } else if (code >= zu::common::TYPE_STRING &&
                           code <= zu::common::TYPE_ARRAY_DOUBLE) {
                    const Elements elements = ArrayElements(code, value);
                    Check(archive->AddArray(k.data, k.length, code, elements.data, elements.count),
                          "IOutputArchive::AddArray");
                } else {
                    Check(archive->AddArray(k.data, k.length, code, nullptr, 0),
                          "IOutputArchive::AddArray");
                }
            },
            py::arg("key"), py::arg("value"), py::arg("type"))
        .def(
            "add_variant",
            [](const OutputArchive& self, py::handle key, py::handle value, py::handle type) {
                const Key k = KeyArgument(key);
                std::shared_ptr<Variant> variant;
                if (py::isinstance<Variant>(value) && type.is_none()) {
                    variant = value.cast<std::shared_ptr<Variant>>();
                } else {
                    variant = NewVariant();
                    SetVariant(variant->Get(), value,
                               type.is_none() ? std::nullopt
                                              : std::optional<DataType>(DataTypeArgument(type)));
                }
                Check(self.Get()->AddVariant(k.data, k.length, variant->Get()),
                      "IOutputArchive::AddVariant");
            },
            py::arg("key"), py::arg("value"), py::arg("type") = py::none())
        .def("close",
             [](const OutputArchive& self) { Check(self.Get()->Close(), "IOutputArchive::Close"); })
        .def(
            "save",
            [](const OutputArchive& self, py::handle path) { SaveArchive(self.Get(), path); },
            py::arg("path"))
        .def(
            "text", [](const OutputArchive& self) { return DocumentText(self.Get()); },
            "The document's text (SaveToVariant); the archive must be closed.");
}

}  // namespace

void DefineDocuments(py::module_& module) {
    DefineInputArchive(module);
    DefineOutputArchive(module);
    module.def("_read_document", &ReadDocument, py::arg("source"), py::arg("from_file"),
               py::arg("typed"), py::arg("factories"));
    module.def("_write_document", &WriteDocument, py::arg("members"), py::arg("format"),
               py::arg("version"), py::arg("version_string"), py::arg("path"));
}

}  // namespace zucommon::python
