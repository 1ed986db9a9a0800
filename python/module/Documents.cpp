// Whole documents from Python: a document's text read into mappings (its
// serialised values decoded by the library's input archive), and mappings
// written into a document by the library's output archive.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Archives.h"
#include "CheckedOutput.h"
#include "Common.h"
#include "DocumentErrors.h"
#include "ReadingNotes.h"
#include "StrictReading.h"
#include "Values.h"
#include "reading/Shape.h"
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

// Lets other Python threads run during a long walk. The interpreter hands
// its lock over when a thread has waited a switch interval for it and the
// holder then lets go; a holder that lets go more often, before anyone
// waited that long, takes the lock straight back and starves the others. So
// the lock is given up once the walk has held it a little longer than a
// switch interval.
class LockSharing {
public:
    void Step() {
        if (++m_steps % kCheck != 0) return;
        const auto now = Clock::now();
        if (m_held == Clock::duration::zero()) {
            m_since = now;
            const double interval =
                py::module_::import("sys").attr("getswitchinterval")().cast<double>();
            m_held = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(interval) + std::chrono::milliseconds(1));
            return;
        }
        if (now - m_since < m_held) return;
        { py::gil_scoped_release unlocked; }
        m_since = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    // Nodes between looks at the clock: a few microseconds of work.
    static constexpr std::uint64_t kCheck = 64;
    std::uint64_t m_steps = 0;
    Clock::time_point m_since;
    Clock::duration m_held = Clock::duration::zero();  // zero until the first look
};

// ---- reading

// Walks the shape of a document beside the archive: containers become dicts
// and lists, and every serialised value is read by the archive into a
// Variant, so that values decode as the library reads them.
class Decoder {
public:
    Decoder(const std::vector<ShapeNode>& nodes, abi::IInputArchive* archive, bool typed,
            bool strict, py::handle filename)
        : m_nodes(nodes),
          m_archive(archive),
          m_typed(typed),
          m_strict(strict),
          m_filename(filename),
          m_notes(archive) {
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
            py::dict& target = header != nullptr && zu::common::document::IsHeaderMember(node.key)
                                   ? *header
                                   : members;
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
        m_sharing.Step();
        const ShapeNode& node = m_nodes[i++];
        switch (node.kind) {
            case ShapeNode::Kind::Value: {
                const std::size_t at = i - 1;
                i = node.end;
                return Value(key, index, isElement, at);
            }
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

    py::object Value(std::string_view key, std::uint64_t index, bool isElement, std::size_t at) {
        std::shared_ptr<Variant> variant = m_typed ? NewVariant() : m_scratch;
        const std::uint64_t notesBefore = m_notes.Count();
        const Status status = isElement
                                  ? m_archive->GetVariantAt(index, variant->Get())
                                  : m_archive->GetVariant(key.data(), key.size(), variant->Get());
        if (status != zu::common::STATUS_OK) {
            // An object that refused its members says which, and why, in its notes.
            const std::string refusals = m_notes.Refusals(notesBefore);
            RaiseDocumentError(status, "IInputArchive::GetVariant",
                               "the value at " + Path() + " " +
                                   (refusals.empty() ? Unreadable(key, index, isElement)
                                                     : "did not read back: " + refusals),
                               {}, std::nullopt, m_filename);
        }
        if (m_strict) {
            Enter(key, index, isElement);
            const std::string inexact =
                InexactNumber(m_archive, VariantType(variant->Get()), m_nodes, at);
            bool isRoot = false;
            m_archive->End(&isRoot);
            if (!inexact.empty())
                RaiseDocumentError(
                    zu::common::STATUS_ERROR, "IInputArchive::GetVariant",
                    "the value at " + Path() + " does not read back (strict): " + inexact, {},
                    std::nullopt, m_filename);
        }
        if (m_typed) return py::cast(variant);
        return ReadVariant(variant->Get());
    }

    // Why the value at key or index did not read, as far as its "Type" tells.
    std::string Unreadable(std::string_view key, std::uint64_t index, bool isElement) {
        const Status entered =
            isElement ? m_archive->BeginAt(index) : m_archive->Begin(key.data(), key.size());
        if (entered != zu::common::STATUS_OK) return "could not be read";
        const char* data = nullptr;
        std::uint64_t length = 0;
        std::string reason;
        if (m_archive->GetStringView(zu::common::document::kTypeKey.data(),
                                     zu::common::document::kTypeKey.size(), &data,
                                     &length) != zu::common::STATUS_OK) {
            reason = "has no \"Type\" that is a string";
        } else {
            const std::string name(data, length);
            if (!Types().dataType.attr("__members__").contains(py::str(name)))
                reason = "names the type \"" + name + "\", which is not a DataType";
            else if (name == "INTERFACE")
                reason = WhyNoObject(m_archive);
            if (reason.empty()) reason = "has a \"Data\" that is not a value of " + name;
        }
        bool isRoot = false;
        m_archive->End(&isRoot);
        return reason;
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
    bool m_strict;
    py::handle m_filename;
    NotesOf m_notes;
    LockSharing m_sharing;
    std::shared_ptr<Variant> m_scratch;
    // The members and elements entered, for messages: a key, or null and an index.
    std::vector<std::pair<const std::string*, std::uint64_t>> m_path;
};

// The bytes of a document argument: a str's UTF-8, a bytes object's own
// bytes, or a copy of any other buffer's (bytearray, memoryview), which
// another thread could change during the parse.
class SourceText {
public:
    explicit SourceText(py::handle source) {
        PyObject* object = source.ptr();
        if (PyUnicode_Check(object)) {
            m_text = Utf8(source, "a document");
        } else if (PyBytes_Check(object)) {
            m_text = {PyBytes_AS_STRING(object),
                      static_cast<std::size_t>(PyBytes_GET_SIZE(object))};
        } else if (PyObject_CheckBuffer(object)) {
            Py_buffer buffer;
            if (PyObject_GetBuffer(object, &buffer, PyBUF_C_CONTIGUOUS) != 0)
                throw py::error_already_set();
            try {
                m_copy.assign(static_cast<const char*>(buffer.buf),
                              static_cast<std::size_t>(buffer.len));
            } catch (...) {
                PyBuffer_Release(&buffer);
                throw;
            }
            PyBuffer_Release(&buffer);
            m_text = m_copy;
        } else {
            throw py::type_error(
                std::string("a document is str, bytes, bytearray or memoryview, not ") +
                Py_TYPE(object)->tp_name);
        }
    }
    std::string_view Text() const { return m_text; }

private:
    std::string m_copy;
    std::string_view m_text;
};

// Raises DocumentError for a document the archive refused, as its
// diagnostics say why and where.
[[noreturn]] void RaiseRefusal(abi::IInputArchive* archive, std::string_view text,
                               py::handle filename) {
    InterfacePtr<abi::IInputArchiveDiagnostics> diagnostics =
        Query<abi::IInputArchiveDiagnostics>(archive);
    const char* data = nullptr;
    std::uint64_t length = 0;
    std::string reason = "the document was not accepted";
    if (diagnostics && diagnostics->GetProblemMessage(&data, &length) == zu::common::STATUS_OK &&
        data != nullptr && length != 0)
        reason.assign(data, length);
    std::optional<TextPosition> position;
    std::uint64_t line = 0, column = 0, offset = 0;
    zu::common::DocumentProblem problem{};
    if (diagnostics && diagnostics->GetProblem(&problem) == zu::common::STATUS_OK &&
        (problem == zu::common::DOCUMENT_NOT_JSON || problem == zu::common::DOCUMENT_TOO_DEEP) &&
        diagnostics->GetProblemPosition(&line, &column, &offset) == zu::common::STATUS_OK &&
        line != 0)
        position = TextPosition{offset};
    RaiseDocumentError(zu::common::STATUS_ERROR, "IInputArchive::IsValid", reason, text, position,
                       filename);
}

// Documents of this size and more are parsed by the library on a thread of
// its own while this one reads their shape; below it, starting a thread
// costs more than the parse.
constexpr std::size_t kParallelParse = std::size_t{1} << 20;

// Reads a document: the library parses it while the shape of the same text
// is read here (the archive does not list its keys), without the
// interpreter's lock; then the two are walked together. firstValueOnly
// reads as the library reads a file: what follows the document is not read.
// Returns (header, members, the notes the objects took while reading).
py::tuple ReadDocument(py::handle source, bool firstValueOnly, bool typed, bool strict,
                       py::handle factories, py::handle filename) {
    const SourceText sourceText(source);
    const std::string_view text =
        firstValueOnly ? reading::FirstValue(sourceText.Text()) : sourceText.Text();
    if (text.empty())
        RaiseDocumentError(zu::common::STATUS_INVALID_ARGUMENT,
                           "IInputArchiveFactory::CreateFromText", "the document is empty", text,
                           TextPosition{0}, filename);

    InterfacePtr<abi::IInputArchiveFactory> factory = Create<abi::IInputArchiveFactory>();
    InterfacePtr<abi::IInputArchive> archive;
    Status status = zu::common::STATUS_ERROR;
    std::vector<ShapeNode> shape;
    bool shaped = false;
    {
        py::gil_scoped_release unlocked;
        const auto parse = [&]() noexcept {
            status = factory->CreateFromText(text.data(), text.size(), 0, archive.Put());
        };
        std::thread worker;
        if (text.size() >= kParallelParse) {
            try {
                worker = std::thread(parse);
            } catch (...) {
            }
        }
        if (!worker.joinable()) parse();
        shaped = reading::ReadShape(text, shape, strict);
        if (worker.joinable()) worker.join();
    }
    Check(status, "IInputArchiveFactory::CreateFromText");
    bool valid = false;
    Check(archive->IsValid(&valid), "IInputArchive::IsValid");
    if (!valid) RaiseRefusal(archive.Get(), text, filename);
    for (py::handle factory : factories)
        Check(archive->AddObjectFactory(FactoryArgument(factory)),
              "IInputArchive::AddObjectFactory");
    if (!shaped || shape.empty() || shape.front().kind != ShapeNode::Kind::Object)
        RaiseError(zu::common::STATUS_ERROR, "reading the document's members");

    py::dict header;
    py::dict members = Decoder(shape, archive.Get(), typed, strict, filename).Root(header);
    py::list notes = NotesOf(archive.Get()).From(0);
    {
        // A large document takes a while to take down.
        py::gil_scoped_release unlocked;
        archive.Reset();
        std::vector<ShapeNode>().swap(shape);
    }
    return py::make_tuple(header, members, notes);
}

// ---- writing

// Writes Python containers and values through an output archive: mappings
// as object scopes, lists and tuples as array scopes, Variants as they are
// and every other value as the Variant its Python type implies. Everything
// passes a CheckedOutput, whose refusals raise ValueError.
class Encoder {
public:
    explicit Encoder(abi::IOutputArchive* archive)
        : m_checked(abi::ZU_IMPL_NAMESPACE::NewImplementation<CheckedOutput>(archive)),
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
        m_sharing.Step();
        CheckedOutput* archive = m_checked.Get();
        if (py::isinstance<Variant>(value)) {
            Done(archive->AddVariant(key.data, key.length, value.cast<Variant&>().Get()),
                 "IOutputArchive::AddVariant");
        } else if (PyDict_Check(value.ptr()) || IsMapping(value)) {
            const OpenContainer open(*this, key, value, "IOutputArchive::BeginObjectScope");
            Done(archive->BeginObjectScope(key.data, key.length),
                 "IOutputArchive::BeginObjectScope");
            Members(value);
            Done(archive->EndScope(), "IOutputArchive::EndScope");
        } else if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
            const OpenContainer open(*this, key, value, "IOutputArchive::BeginArrayScope");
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
    // A container being written, for the time it is: one that holds itself
    // raises DocumentError, as json.dumps raises ValueError for it.
    class OpenContainer {
    public:
        OpenContainer(Encoder& encoder, Key key, py::handle container, const char* call)
            : m_open(encoder.m_open) {
            if (std::find(m_open.begin(), m_open.end(), container.ptr()) != m_open.end())
                RaiseDocumentError(zu::common::STATUS_INVALID_ARGUMENT, call,
                                   "the member " + encoder.m_checked->PathOf(key.data, key.length) +
                                       " holds itself: a document cannot hold a circular structure",
                                   {}, std::nullopt, py::none());
            m_open.push_back(container.ptr());
        }
        ~OpenContainer() { m_open.pop_back(); }
        OpenContainer(const OpenContainer&) = delete;
        OpenContainer& operator=(const OpenContainer&) = delete;

    private:
        std::vector<PyObject*>& m_open;
    };

    static bool IsMapping(py::handle value) {
        static py::object* mapping =
            new py::object(py::module_::import("collections.abc").attr("Mapping"));
        return py::isinstance(value, *mapping);
    }

    void Done(Status status, const char* call) {
        if (status == zu::common::STATUS_OK) return;
        if (!m_checked->Refusal().empty())
            RaiseDocumentError(status, call, m_checked->Refusal(), {}, std::nullopt, py::none());
        RaiseError(status, call);
    }

    InterfacePtr<CheckedOutput> m_checked;
    std::shared_ptr<Variant> m_scratch;
    std::vector<PyObject*> m_open;
    LockSharing m_sharing;
};

py::object WriteDocument(py::handle members, py::handle format, std::uint32_t version,
                         py::handle versionString, py::handle path) {
    std::shared_ptr<OutputArchive> archive = NewOutputArchive(format, version, versionString);
    Encoder(archive->Get()).Members(members);
    // The values are in the archive by now: closing it (the serialisation)
    // touches no Python object, so other threads run meanwhile.
    Status closed;
    {
        py::gil_scoped_release unlocked;
        closed = archive->Get()->Close();
    }
    Check(closed, "IOutputArchive::Close");
    py::object result = py::none();
    if (path.is_none())
        result = DocumentText(archive->Get());
    else
        SaveArchive(archive->Get(), path);
    {
        py::gil_scoped_release unlocked;  // as in ReadDocument
        archive.reset();
    }
    return result;
}

}  // namespace

void DefineDocuments(py::module_& module) {
    DefineArchives(module);
    DefineDocumentErrors(module);
    module.def("_read_document", &ReadDocument, py::arg("source"), py::arg("first_value_only"),
               py::arg("typed"), py::arg("strict"), py::arg("factories"), py::arg("filename"));
    module.def("_write_document", &WriteDocument, py::arg("members"), py::arg("format"),
               py::arg("version"), py::arg("version_string"), py::arg("path"));
}

}  // namespace zucommon::python
