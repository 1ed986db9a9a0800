// Whole documents from Python: a document's text read into mappings (its
// serialised values decoded by the library's input archive), and mappings
// written into a document by the library's output archive.

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Archives.h"
#include "CheckedOutput.h"
#include "Common.h"
#include "Shape.h"
#include "Values.h"
#include "zu/common/api/DocumentFormat.h"

namespace zucommon::python {

namespace {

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
            py::dict& target = header != nullptr && zu::common::document::IsHeaderMember(node.key) ? *header : members;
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

// Writes Python containers and values through an output archive: mappings
// as object scopes, lists and tuples as array scopes, Variants as they are
// and every other value as the Variant its Python type implies. Everything
// passes a CheckedOutput, whose refusals raise ValueError.
class Encoder {
public:
    explicit Encoder(abi::IOutputArchive* archive)
        : m_checked(abi::impl_1_5d::NewImplementation<CheckedOutput>(archive)),
          m_scratch(NewVariant()) {
        if (!m_checked) throw std::bad_alloc();
    }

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
        CheckedOutput* archive = m_checked.Get();
        if (py::isinstance<Variant>(value)) {
            Done(archive->AddVariant(key.data, key.length, value.cast<Variant&>().Get()),
                 "IOutputArchive::AddVariant");
        } else if (PyDict_Check(value.ptr()) || IsMapping(value)) {
            Done(archive->BeginObjectScope(key.data, key.length),
                 "IOutputArchive::BeginObjectScope");
            Members(value);
            Done(archive->EndScope(), "IOutputArchive::EndScope");
        } else if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
            Done(archive->BeginArrayScope(key.data, key.length), "IOutputArchive::BeginArrayScope");
            for (py::handle element : value) Member(Key{}, element);
            Done(archive->EndScope(), "IOutputArchive::EndScope");
        } else {
            SetVariant(m_scratch->Get(), value, std::nullopt);
            Done(archive->AddVariant(key.data, key.length, m_scratch->Get()),
                 "IOutputArchive::AddVariant");
        }
    }

private:
    static bool IsMapping(py::handle value) {
        static py::object* mapping =
            new py::object(py::module_::import("collections.abc").attr("Mapping"));
        return py::isinstance(value, *mapping);
    }

    void Done(Status status, const char* call) {
        if (status == zu::common::STATUS_OK) return;
        if (!m_checked->Refusal().empty()) throw py::value_error(m_checked->Refusal());
        RaiseError(status, call);
    }

    InterfacePtr<CheckedOutput> m_checked;
    std::shared_ptr<Variant> m_scratch;
};

py::object WriteDocument(py::handle members, py::handle format, std::uint32_t version,
                         py::handle versionString, py::handle path) {
    std::shared_ptr<OutputArchive> archive = NewOutputArchive(format, version, versionString);
    Encoder(archive->Get()).Members(members);
    Check(archive->Get()->Close(), "IOutputArchive::Close");
    if (path.is_none()) return DocumentText(archive->Get());
    SaveArchive(archive->Get(), path);
    return py::none();
}

}  // namespace

void DefineDocuments(py::module_& module) {
    DefineArchives(module);
    module.def("_read_document", &ReadDocument, py::arg("source"), py::arg("from_file"),
               py::arg("typed"), py::arg("factories"));
    module.def("_write_document", &WriteDocument, py::arg("members"), py::arg("format"),
               py::arg("version"), py::arg("version_string"), py::arg("path"));
}

}  // namespace zucommon::python
