// The archive interfaces from Python: InputArchive and OutputArchive call
// the library's archives operation by operation, with `with` scopes for
// members and elements.

#include "Archives.h"

#include <cerrno>
#include <string>
#include <vector>

#include "DocumentErrors.h"
#include "ReadingNotes.h"
#include "Values.h"

namespace zucommon::python {

// Turns a Python key into the pointer and length the archives take. None gives a default Key,
// which MissingKey tells from an empty string by its null data. The Key copies no text; it points
// at the bytes Utf8 returned, so the Python object has to stay in hand while the Key is in use.
Key KeyArgument(py::handle key) {
    if (key.is_none()) return {};
    const std::string_view text = Utf8(key, "a key");
    return {text.data(), text.size()};
}

// Makes the archive through a fresh factory and wraps it for Python. The archive itself judges the
// arguments first; an empty text is looked for after a refusal, so the message can say which
// argument was at fault.
std::shared_ptr<OutputArchive> NewOutputArchive(py::handle format, std::uint32_t version,
                                                py::handle versionString) {
    const std::string_view formatText = Utf8(format, "a format name");
    const std::string_view versionText = Utf8(versionString, "a version string");
    InterfacePtr<abi::IOutputArchive> archive;
    const Status status = Create<abi::IOutputArchiveFactory>()->CreateArchive(
        version, versionText.data(), versionText.size(), formatText.data(), formatText.size(),
        archive.Put());
    // An invalid argument with both texts filled in has some other cause and goes on to the plain
    // Check below. When both are empty, the message speaks of the format name.
    if (status == zu::common::STATUS_INVALID_ARGUMENT &&
        (formatText.empty() || versionText.empty()))
        RaiseError(
            status, "IOutputArchiveFactory::CreateArchive",
            formatText.empty()
                ? "the format name is empty; a document's format name is 1 or more characters"
                : "the version string is empty; a document's version string is 1 or more "
                  "characters");
    Check(status, "IOutputArchiveFactory::CreateArchive");
    // The wrapper takes its own reference from the raw pointer, and the local archive gives up its
    // reference on return, so the Python object ends up as the holder.
    return std::make_shared<OutputArchive>(InterfacePtr<abi::IInterface>(archive.Get()));
}

namespace {

// Why a document was asked of an archive still open.
std::string OpenArchive(const char* operation) {
    return std::string(operation) + " needs a closed archive: call close() first";
}

// CheckKeyed raises with this when a keyed write answers STATUS_INVALID_OPERATION.
constexpr const char* kClosedArchive =
    "the archive is closed; a closed archive takes no more members";

}  // namespace

// Lets the archive write its text into a temporary Variant, then builds a Python string from the
// Variant's bytes. The archive has to be closed; one still open answers STATUS_INVALID_OPERATION,
// which is raised with the hint to call close().
py::str DocumentText(abi::IOutputArchive* archive) {
    std::shared_ptr<Variant> text = NewVariant();
    // Held here too: another thread may release the Python object meanwhile.
    const InterfacePtr<abi::IOutputArchive> held(archive);
    // Fetched while the GIL is still held, so the unlocked block below does nothing but call the
    // library.
    abi::IVariant* target = text->Get();
    Status status;
    {
        py::gil_scoped_release unlocked;
        status = held->SaveToVariant(0, 0, target);
    }
    if (status == zu::common::STATUS_INVALID_OPERATION)
        RaiseError(status, "IOutputArchive::SaveToVariant", OpenArchive("text"));
    Check(status, "IOutputArchive::SaveToVariant");
    // data points into the Variant, so text has to live until UnsharedText has made the Python
    // string from it.
    const char* data = nullptr;
    std::uint64_t length = 0;
    Check(text->Get()->GetStringData(&data, &length), "IVariant::GetStringData");
    return UnsharedText(data, length);
}

// Accepts what os.fspath accepts: str, bytes, or an object with __fspath__. Anything else leaves a
// Python TypeError set, which is passed on as it is. The result is a new reference, so it is
// stolen rather than borrowed; borrowing would leak it.
py::object PathArgument(py::handle path) {
    PyObject* native = PyOS_FSPath(path.ptr());
    if (native == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(native);
}

// Saves a closed archive to a file with the GIL released, and reports a failed write with the
// system's error number. path is a view of filename's text, so filename is kept as a local until
// the end.
void SaveArchive(abi::IOutputArchive* archive, py::handle pathArgument) {
    const py::object filename = PathArgument(pathArgument);
    const std::string_view path = Utf8(filename, "a path");
    const InterfacePtr<abi::IOutputArchive> held(archive);  // as in DocumentText
    Status status;
    int error = 0;
    {
        py::gil_scoped_release unlocked;
        // errno is cleared first because a successful call need not reset it; a value left from
        // earlier work would otherwise be reported as the cause of this save's failure.
        errno = 0;
        status = held->SaveToFile(path.data(), path.size());
        // Copied before the block ends, since taking the GIL back can itself make system calls
        // that overwrite errno.
        error = errno;
    }
    if (status == zu::common::STATUS_INVALID_OPERATION)
        RaiseError(status, "IOutputArchive::SaveToFile", OpenArchive("save"));
    // STATUS_ERROR is the case where errno may tell the cause. error is still 0 here when nothing
    // during the save set it.
    if (status == zu::common::STATUS_ERROR)
        RaiseSaveError(status, "IOutputArchive::SaveToFile", error, filename, std::string(path));
    Check(status, "IOutputArchive::SaveToFile");
}

namespace {

// Decides between the indexed and the keyed form of an operation. Objects with __index__ count, so
// a NumPy integer works like an int. bool is a subclass of int in Python and is ruled out by name;
// otherwise True would quietly mean element 1.
bool IsIndex(py::handle position) {
    return PyIndex_Check(position.ptr()) && !PyBool_Check(position.ptr());
}

// Why a keyed call without a key was refused.
const char* MissingKey(const Key& key) {
    // Null data means that None was passed; non-null data of length 0 means an empty string. Both
    // have length 0, so the pointer has to be tested.
    return key.data == nullptr
               ? "no key; a member needs one (None appends inside an array scope only)"
               : "the key is empty; a member's key is 1 or more characters";
}

// Check for a keyed write, which needs an open archive, and a key at the root
// and in an object scope.
void CheckKeyed(const Key& key, abi::IOutputArchive* archive, Status status, const char* call) {
    // A closed archive is reported before the key is looked at, because no key would help then.
    if (status == zu::common::STATUS_INVALID_OPERATION) RaiseError(status, call, kClosedArchive);
    bool inObject = false;
    // The scope is asked for only when the key has length 0 and the archive refused an argument.
    // In an array scope a missing key is allowed, so the refusal there has another cause and is
    // left to the plain Check.
    if (status == zu::common::STATUS_INVALID_ARGUMENT && key.length == 0 &&
        archive->IsCurrentObject(&inObject) == zu::common::STATUS_OK && inObject)
        RaiseError(status, call, MissingKey(key));
    Check(status, call);
}

// Converts an index for the archive's unsigned parameter. Counting from the end is not supported:
// -1 raises IndexError here, where a bare cast would turn it into 18446744073709551615.
std::uint64_t IndexArgument(py::handle position) {
    const long long index = position.cast<long long>();
    if (index < 0) throw py::index_error("an element index is not negative");
    return static_cast<std::uint64_t>(index);
}

// Why a read at a key or an index found nothing it could read as what: the
// scope of the other kind, a member or element that is not there, or one
// that holds something else; empty when the archive does not say.
std::string ReadFailure(abi::IInputArchive* archive, py::handle position, const char* what) {
    // Asks the archive about its current scope after a read has failed, so it describes the scope
    // as that read left it. If one of these queries fails too, the result is empty and the caller
    // falls back to the plain status.
    bool inObject = false;
    bool inArray = false;
    std::uint64_t size = 0;
    if (archive->IsCurrentObject(&inObject) != zu::common::STATUS_OK ||
        archive->IsCurrentArray(&inArray) != zu::common::STATUS_OK ||
        archive->GetSize(&size) != zu::common::STATUS_OK)
        return {};
    if (IsIndex(position)) {
        const std::uint64_t index = IndexArgument(position);
        // The causes are tried from the outside in: wrong kind of scope, then a position that does
        // not exist, then a value of another type. A later message would mislead if an earlier
        // cause applied.
        if (!inArray)
            return "the current scope is an object: an index names an element of an array "
                   "(use a key)";
        // Indexes run from 0 to size - 1, so index 3 in an array of 3 gives "no element 3 in this
        // array of 3", while index 2 goes on to the type message.
        if (index >= size)
            return "no element " + std::to_string(index) + " in this array of " +
                   std::to_string(size);
        // The element exists, so what is left is its type. Without a what there is nothing to
        // compare it with, and the empty result leaves the error to Check.
        return what == nullptr ? std::string()
                               : "element " + std::to_string(index) + " is not " + what;
    }
    const Key key = KeyArgument(position);
    const std::string name = "\"" + std::string(key.data, key.length) + "\"";
    if (!inObject)
        return "the current scope is an array: a key names a member of an object (use an index)";
    // Tells a missing member from one that holds something else; the read's own status does not
    // separate the two.
    bool found = false;
    if (archive->HasKey(key.data, key.length, &found) != zu::common::STATUS_OK) return {};
    if (!found) return "no member " + name + " in this scope";
    return what == nullptr ? std::string() : "the member " + name + " is not " + what;
}

// Check for a read at a key or an index of something read as what (a
// string, a value of INT32), or of nothing in particular when what is null.
void CheckAt(abi::IInputArchive* archive, py::handle position, Status status, const char* call,
             const std::string& what = {}) {
    // An index cannot be a missing key, so this concerns keyed reads only. Unlike CheckKeyed it
    // does not ask for the scope: None never appends on the reading side, so a read by key needs
    // one in any scope.
    if (status == zu::common::STATUS_INVALID_ARGUMENT && !IsIndex(position)) {
        const Key key = KeyArgument(position);
        if (key.length == 0) RaiseError(status, call, MissingKey(key));
    }
    // A plain STATUS_ERROR carries no cause, so ReadFailure looks for one. An empty reason, like
    // any other status, goes on to Check, which also lets STATUS_OK through.
    if (status == zu::common::STATUS_ERROR) {
        const std::string reason =
            ReadFailure(archive, position, what.empty() ? nullptr : what.c_str());
        if (!reason.empty()) RaiseError(status, call, reason);
    }
    Check(status, call);
}

// The types each typed operation takes, and whether it takes a type.
constexpr const char* kScalarTypes =
    "BOOL, CHAR, INT32, UINT32, INT64, UINT64, FLOAT, DOUBLE or BYTE";
// The three type texts go into error messages, while IsScalar, IsRecord and IsArray do the
// deciding. A change to what an operation takes has to be made in both places.
constexpr const char* kRecordTypes = "the records VEC2_FLOAT to MATRIX4_DOUBLE";
constexpr const char* kArrayTypes = "STRING and ARRAY_INT32 to ARRAY_DOUBLE";
// This and the two tests below compare against the ends of a run of codes, both ends included, and
// so rely on the order of the DataType enumerators. A code placed inside a run is accepted without
// any change here.
bool IsScalar(DataType type) {
    return type >= zu::common::TYPE_BOOL && type <= zu::common::TYPE_BYTE;
}
bool IsRecord(DataType type) {
    return type >= zu::common::TYPE_VEC2_FLOAT && type <= zu::common::TYPE_MATRIX4_DOUBLE;
}
bool IsArray(DataType type) {
    return type >= zu::common::TYPE_STRING && type <= zu::common::TYPE_ARRAY_DOUBLE;
}

// Raises when the archive refused an operation a type it does not take.
void CheckType(Status status, DataType type, bool accepted, const char* call, const char* operation,
               const std::string& types) {
    // Raises in just one case: the archive refused an argument and the type is outside the
    // operation's range. Otherwise it returns, and the caller goes on to CheckAt or CheckKeyed. It
    // has to run before those, which would raise for the same status without naming the type.
    if (status == zu::common::STATUS_INVALID_ARGUMENT && !accepted)
        RaiseError(status, call,
                   TypeName(type) + " is not a type " + operation + " takes; it takes " + types);
}

// ---- scopes for `with` blocks

constexpr const char* kScope = "an object or an array";

// The object behind "with archive.scope(position)". It shares ownership of the archive, so the
// archive wrapper outlives the block even if Python drops its own name for it, and it keeps the
// position object because the key's text is first read on entry.
class InputScope {
public:
    InputScope(std::shared_ptr<InputArchive> archive, py::object position)
        : m_archive(std::move(archive)), m_position(std::move(position)) {}
    // Moves the archive into the member or element. Nothing is returned, so "as" in the with
    // statement binds None; the reads inside the block go through the archive itself.
    void Enter() {
        abi::IInputArchive* archive = m_archive->Get();
        if (IsIndex(m_position)) {
            CheckAt(archive, m_position, archive->BeginAt(IndexArgument(m_position)),
                    "IInputArchive::BeginAt", kScope);
        } else {
            const Key key = KeyArgument(m_position);
            CheckAt(archive, m_position, archive->Begin(key.data, key.length),
                    "IInputArchive::Begin", kScope);
        }
    }
    // Runs at the end of the block whether or not its body raised, and takes no notice of the
    // exception arguments. Returning nothing gives None to Python, so an exception from the body
    // carries on after the scope is left.
    void Exit() {
        // End needs somewhere to write its flag; the answer is not used, since the with block
        // already pairs one End with one Begin.
        bool isRoot = false;
        Check(m_archive->Get()->End(&isRoot), "IInputArchive::End");
    }

private:
    std::shared_ptr<InputArchive> m_archive;
    py::object m_position;
};

// The writing counterpart of InputScope, serving both object_scope and array_scope. The kind is
// fixed when the object is made, but the scope is not opened in the document until Enter, so
// making one without a with block writes nothing.
class OutputScope {
public:
    OutputScope(std::shared_ptr<OutputArchive> archive, py::object key, bool array)
        : m_archive(std::move(archive)), m_key(std::move(key)), m_array(array) {}
    void Enter() {
        const Key key = KeyArgument(m_key);
        abi::IOutputArchive* archive = m_archive->Get();
        // Both calls may get a null key, which appends the new scope when the current one is an
        // array. At the root or in an object CheckKeyed turns the archive's refusal into a message
        // about the missing key.
        if (m_array)
            CheckKeyed(key, archive, archive->BeginArrayScope(key.data, key.length),
                       "IOutputArchive::BeginArrayScope");
        else
            CheckKeyed(key, archive, archive->BeginObjectScope(key.data, key.length),
                       "IOutputArchive::BeginObjectScope");
    }
    // Closes the innermost open scope, so nested blocks have to end in the reverse of the order
    // they began, which with statements see to. It also runs when the body raised.
    void Exit() { Check(m_archive->Get()->EndScope(), "IOutputArchive::EndScope"); }

private:
    std::shared_ptr<OutputArchive> m_archive;
    py::object m_key;
    bool m_array;
};

// ---- the archive classes

// Calls the keyed or the indexed form of an input operation, as position is
// a key or an index, with the operation's other arguments.
template <class... Params, class... Args>
Status AtPosition(abi::IInputArchive* archive, py::handle position,
                  Status (abi::IInputArchive::*keyed)(const char*, std::uint64_t,
                                                      Params...) noexcept,
                  Status (abi::IInputArchive::*indexed)(std::uint64_t, Params...) noexcept,
                  Args... args) {
    // Params is deduced from the two member pointers, so both forms must take the same arguments
    // after the position. Args is deduced apart from it, which lets a byte buffer convert to the
    // pointer type the operation wants. Results come back through pointers among args, as args are
    // passed by value.
    if (IsIndex(position)) return (archive->*indexed)(IndexArgument(position), args...);
    const Key key = KeyArgument(position);
    return (archive->*keyed)(key.data, key.length, args...);
}

// Common part of from_text and from_file: source is the document itself or the path to it. The
// factory reads it with the GIL released, so other Python threads can run while a large document
// is parsed.
std::shared_ptr<InputArchive> OpenInput(py::handle source, bool fromFile,
                                        std::int32_t creationValue) {
    // text below is a view of this object's characters. Holding a reference here keeps them in
    // place while the factory reads them without the GIL; for a path, the object may be a new one
    // made by __fspath__ that nobody else holds.
    const py::object argument =
        fromFile ? PathArgument(source) : py::reinterpret_borrow<py::object>(source);
    const std::string_view text = Utf8(argument, fromFile ? "a path" : "a document");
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

// Serves the read-only properties, whose operations write one value through a pointer and return a
// status. T has to be the exact type of that parameter, hence int32 for the version and uint64 for
// the size.
template <class T>
T InputOut(const InputArchive& self, Status (abi::IInputArchive::*get)(T*) noexcept,
           const char* call) {
    T value{};
    Check((self.Get()->*get)(&value), call);
    return value;
}

void DefineInputArchive(py::module_& module) {
    // Registered before InputArchive so that the signature pybind11 writes for scope() can show
    // the Python name of the returned class. No constructor is bound, so Python code gets an
    // InputScope from scope() alone.
    py::class_<InputScope>(module, "InputScope")
        .def("__enter__", [](InputScope& self) { self.Enter(); })
        .def("__exit__", [](InputScope& self, py::args) { self.Exit(); });

    // The shared_ptr holder is what allows scope() to take self as a shared_ptr and pass the
    // ownership on. The position methods below follow one pattern: AtPosition makes the call and
    // CheckAt explains a failure. Their errors give the keyed operation's name even when the
    // indexed form ran.
    py::class_<InputArchive, Object, std::shared_ptr<InputArchive>>(
        module, "InputArchive",
        "A document as the library reads it; keys name members of the current object, ints "
        "elements of the current array.")
        .def_static(
            "from_text",
            [](const TextValue& text, std::int32_t creationValue) {
                return OpenInput(text, false, creationValue);
            },
            py::arg("text"), py::arg("creation_value") = 0)
        .def_static(
            "from_file",
            [](const PathValue& path, std::int32_t creationValue) {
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
        .def_property_readonly(
            "notes", [](const InputArchive& self) { return NotesOf(self.Get()).From(0); },
            "What the objects read so far noted while reading themselves (list of ReadingNote).")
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
            [](std::shared_ptr<InputArchive> self, ArchivePosition position) {
                // The result is dropped; if Get raises, it does so here and not first in
                // __enter__. It has to come before the next line, which moves self away and leaves
                // it null.
                self->Get();
                return InputScope(std::move(self), std::move(position));
            },
            py::arg("position"), "with archive.scope(key or index): enters a member and leaves it.")
        .def(
            "has_key",
            [](const InputArchive& self, const StrValue& key) {
                bool found = false;
                const Key k = KeyArgument(key);
                CheckAt(self.Get(), key, self.Get()->HasKey(k.data, k.length, &found),
                        "IInputArchive::HasKey");
                return found;
            },
            py::arg("key"))
        .def(
            "has_value",
            [](const InputArchive& self, const ArchivePosition& position) {
                // No what is passed to CheckAt here, so a failure can be explained by the wrong
                // kind of scope or a missing position, but never as a value of the wrong type.
                bool found = false;
                abi::IInputArchive* archive = self.Get();
                CheckAt(archive, position,
                        AtPosition(archive, position, &abi::IInputArchive::HasValue,
                                   &abi::IInputArchive::HasValueAt, &found),
                        "IInputArchive::HasValue");
                return found;
            },
            py::arg("position"))
        .def(
            "get_null",
            [](const InputArchive& self, const ArchivePosition& position) {
                // There is no value to hand back, so the status is the whole answer: success
                // returns None, and for a member that holds something else the error reads: the
                // member "x" is not null.
                abi::IInputArchive* archive = self.Get();
                CheckAt(archive, position,
                        AtPosition(archive, position, &abi::IInputArchive::GetNull,
                                   &abi::IInputArchive::GetNullAt),
                        "IInputArchive::GetNull", "null");
            },
            py::arg("position"))
        .def(
            "get_scalar",
            [](const InputArchive& self, const ArchivePosition& position,
               const DataTypeValue& type) -> ScalarResult {
                const DataType code = DataTypeArgument(type);
                // Eight aligned bytes are enough for the widest scalars, INT64, UINT64 and DOUBLE.
                // The archive writes the value in its C++ form, and the type's binding turns it
                // into a Python object.
                alignas(8) unsigned char buffer[8] = {};
                abi::IInputArchive* archive = self.Get();
                const Status status = AtPosition(archive, position, &abi::IInputArchive::GetScalar,
                                                 &abi::IInputArchive::GetScalarAt, code, buffer);
                // CheckType goes first because a wrong type and a missing key both come back as
                // STATUS_INVALID_ARGUMENT; for an accepted type it does nothing and CheckAt looks
                // at the key.
                CheckType(status, code, IsScalar(code), "IInputArchive::GetScalar", "get_scalar",
                          kScalarTypes);
                CheckAt(archive, position, status, "IInputArchive::GetScalar",
                        "a value of " + TypeName(code));
                return Binding(code).fromElements(buffer, 1);
            },
            py::arg("position"), py::arg("type"))
        .def(
            "get_pointer",
            [](const InputArchive& self, const ArchivePosition& position) {
                // The address is handed to Python as a plain integer and is not followed here.
                std::uint64_t address = 0;
                abi::IInputArchive* archive = self.Get();
                CheckAt(archive, position,
                        AtPosition(archive, position, &abi::IInputArchive::GetPointerValue,
                                   &abi::IInputArchive::GetPointerValueAt, &address),
                        "IInputArchive::GetPointerValue", "a pointer value");
                return address;
            },
            py::arg("position"))
        .def(
            "get_string",
            [](const InputArchive& self, const ArchivePosition& position) {
                // The archive lends a pointer and a length instead of filling a buffer, so unlike
                // get_array one call is enough. Text makes the Python value before the method
                // returns, and the pointer itself does not reach Python.
                const char* data = nullptr;
                std::uint64_t length = 0;
                abi::IInputArchive* archive = self.Get();
                CheckAt(archive, position,
                        AtPosition(archive, position, &abi::IInputArchive::GetStringView,
                                   &abi::IInputArchive::GetStringViewAt, &data, &length),
                        "IInputArchive::GetStringView", "a string");
                return Text(data, length);
            },
            py::arg("position"))
        .def(
            "get_aggregate",
            [](const InputArchive& self, const ArchivePosition& position,
               const DataTypeValue& type) -> NdArray {
                const DataType code = DataTypeArgument(type);
                // Sized for the largest record, MATRIX4_DOUBLE: 4 x 4 doubles of 8 bytes are 128
                // bytes. A larger record type would need this buffer, and the one in add_array, to
                // grow.
                alignas(8) unsigned char buffer[128] = {};
                abi::IInputArchive* archive = self.Get();
                const Status status =
                    AtPosition(archive, position, &abi::IInputArchive::GetAggregate,
                               &abi::IInputArchive::GetAggregateAt, code, buffer);
                CheckType(status, code, IsRecord(code), "IInputArchive::GetAggregate",
                          "get_aggregate", kRecordTypes);
                CheckAt(archive, position, status, "IInputArchive::GetAggregate",
                        "a value of " + TypeName(code));
                // The binding knows how many elements the record has, so no count has to come from
                // the archive.
                return Binding(code).fromElements(buffer, Binding(code).elementCount);
            },
            py::arg("position"), py::arg("type"))
        .def(
            "get_array",
            [](const InputArchive& self, const ArchivePosition& position,
               const DataTypeValue& type) -> AnyValue {
                const DataType code = DataTypeArgument(type);
                abi::IInputArchive* archive = self.Get();
                std::uint64_t count = 0;
                // Called twice: with a null buffer it sets count alone, and with a real one it
                // copies the elements. Sharing the lambda keeps position, type and count the same
                // for both calls.
                const auto read = [&](void* buffer) {
                    return AtPosition(archive, position, &abi::IInputArchive::GetArray,
                                      &abi::IInputArchive::GetArrayAt, code, buffer, &count);
                };
                const std::string what = "a value of " + TypeName(code);
                const Status status = read(nullptr);
                CheckType(status, code, IsArray(code), "IInputArchive::GetArray", "get_array",
                          kArrayTypes);
                // Has to pass before count is used, since a failed first call says nothing about
                // the size to allocate.
                CheckAt(archive, position, status, "IInputArchive::GetArray", what);
                const TypeBinding& binding = Binding(code);
                // The extra byte keeps data() from being null for an empty array, because a null
                // buffer would make the second call another size query. Three doubles take 3 * 8 +
                // 1 = 25 bytes, an empty array 1.
                std::vector<unsigned char> elements(
                    static_cast<std::size_t>(count) * binding.elementSize + 1);
                CheckAt(archive, position, read(elements.data()), "IInputArchive::GetArray", what);
                return binding.fromElements(elements.data(), count);
            },
            py::arg("position"), py::arg("type"))
        .def(
            "get_variant",
            [](const InputArchive& self, const ArchivePosition& position) {
                std::shared_ptr<Variant> variant = NewVariant();
                abi::IInputArchive* archive = self.Get();
                // An object that reads itself leaves notes with the archive, which pile up over
                // its lifetime. The count taken before the read lets Refusals look at the notes
                // this read added, so older ones are not blamed for it.
                const NotesOf notes(archive);
                const std::uint64_t before = notes.Count();
                const Status status = AtPosition(archive, position, &abi::IInputArchive::GetVariant,
                                                 &abi::IInputArchive::GetVariantAt, variant->Get());
                // An object that refused its members says which, and why.
                if (const std::string refusals =
                        status != zu::common::STATUS_OK ? notes.Refusals(before) : std::string();
                    !refusals.empty())
                    RaiseDocumentError(status, "IInputArchive::GetVariant",
                                       "the value at " +
                                           py::str(py::handle(position)).cast<std::string>() +
                                           " did not read back: " + refusals,
                                       {}, std::nullopt, py::none());
                // Reached when the read succeeded or failed without a refusal in the notes; a
                // missing member or the wrong kind of scope is explained here.
                CheckAt(archive, position, status, "IInputArchive::GetVariant", "a readable value");
                return variant;
            },
            py::arg("position"))
        .def(
            "add_object_factory",
            [](const InputArchive& self, const FactoryValue& factory) {
                Check(self.Get()->AddObjectFactory(FactoryArgument(factory)),
                      "IInputArchive::AddObjectFactory");
            },
            py::arg("factory"),
            "Lets the archive make objects with factory too (tried before the library).")
        .def(
            "create_object",
            [](const InputArchive& self, const TextValue& className,
               const UuidArgumentValue& classUuid) -> OptionalObject {
                return CreateWithFactory(self.Get(), className, classUuid);
            },
            py::arg("class_name"), py::arg("class_uuid"));
}

// The keyed operation of the archive with a Python value converted for the type.
void AddTyped(const OutputArchive& self, py::handle key, py::handle value, DataType type,
              bool integral) {
    const Key k = KeyArgument(key);
    abi::IOutputArchive* archive = self.Get();
    // The accepted types are listed one by one rather than as a range because the two operations
    // split the scalars between them. BOOL is in neither list: it has its own method, add_bool.
    const bool accepted = integral
                              ? (type == zu::common::TYPE_CHAR || type == zu::common::TYPE_INT32 ||
                                 type == zu::common::TYPE_INT64 || type == zu::common::TYPE_BYTE ||
                                 type == zu::common::TYPE_UINT32 || type == zu::common::TYPE_UINT64)
                              : (type == zu::common::TYPE_FLOAT || type == zu::common::TYPE_DOUBLE);
    if (!accepted) {
        // The archive's own verdict on the type.
        const char* call =
            integral ? "IOutputArchive::AddIntegral" : "IOutputArchive::AddFloatingPointNumber";
        const Status status = integral
                                  ? archive->AddIntegral(k.data, k.length, type, 0)
                                  : archive->AddFloatingPointNumber(k.data, k.length, type, 0.0);
        // accepted is passed as false because this branch is entered for no other types. An
        // invalid argument raises here with the list of types; a different failure, such as a
        // closed archive, goes on to CheckKeyed.
        CheckType(status, type, false, call,
                  integral ? "add_integral" : "add_floating_point_number",
                  integral ? "CHAR, INT32, INT64, BYTE, UINT32 or UINT64" : "FLOAT or DOUBLE");
        CheckKeyed(k, archive, status, call);
        return;
    }
    alignas(8) unsigned char buffer[8] = {};
    // The value makes a round trip through the type's own bytes, so what the archive gets is what
    // that type can hold. For FLOAT, 0.1 becomes the nearest float and is widened to about
    // 0.10000000149 rather than passed on as the double 0.1.
    Binding(type).toElements(value, buffer);
    // Widened as the archive takes it: signed types sign-extended,
    // unsigned ones zero-extended, floats to double.
    py::object element = Binding(type).fromElements(buffer, 1);
    if (integral) {
        // AddIntegral takes a signed 64-bit number for all types. The upper half of UINT64 does
        // not fit it, so such a value is read as unsigned and its bits are kept:
        // 18446744073709551615 goes in as -1. UINT32 values all fit and need no such step.
        const std::int64_t widened = type == zu::common::TYPE_UINT64
                                         ? static_cast<std::int64_t>(element.cast<std::uint64_t>())
                                         : element.cast<std::int64_t>();
        CheckKeyed(k, archive, archive->AddIntegral(k.data, k.length, type, widened),
                   "IOutputArchive::AddIntegral");
    } else {
        CheckKeyed(k, archive,
                   archive->AddFloatingPointNumber(k.data, k.length, type, element.cast<double>()),
                   "IOutputArchive::AddFloatingPointNumber");
    }
}

void DefineOutputArchive(py::module_& module) {
    // As with InputScope, registered ahead of the archive class so that the signatures of
    // object_scope and array_scope can name it.
    py::class_<OutputScope>(module, "OutputScope")
        .def("__enter__", [](OutputScope& self) { self.Enter(); })
        .def("__exit__", [](OutputScope& self, py::args) { self.Exit(); });

    // The add methods share one course: convert the key, make the call, and let CheckKeyed explain
    // a refusal by the closed archive or the missing key. Values are converted before the call, so
    // one that fails to convert leaves the document unchanged.
    py::class_<OutputArchive, Object, std::shared_ptr<OutputArchive>>(
        module, "OutputArchive",
        "A document being written; a key of None appends inside an array scope.")
        .def(py::init(
                 [](const StrValue& format, std::uint32_t version, const StrValue& versionString) {
                     return NewOutputArchive(format, version, versionString);
                 }),
             py::arg("format") = "zucommon", py::arg("version") = 1,
             py::arg("version_string") = "1.0")
        .def(
            "object_scope",
            [](std::shared_ptr<OutputArchive> self, ArchiveKey key) {
                // As in InputArchive's scope: a failure of Get shows here rather than on entry,
                // and self must still be whole when it is called.
                self->Get();
                return OutputScope(std::move(self), std::move(key), false);
            },
            py::arg("key") = py::none())
        .def(
            "array_scope",
            [](std::shared_ptr<OutputArchive> self, ArchiveKey key) {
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
            [](const OutputArchive& self, const ArchiveKey& key) {
                const Key k = KeyArgument(key);
                CheckKeyed(k, self.Get(), self.Get()->AddNull(k.data, k.length),
                           "IOutputArchive::AddNull");
            },
            py::arg("key"))
        .def(
            "add_bool",
            [](const OutputArchive& self, const ArchiveKey& key, const BoolValue& value) {
                const Key k = KeyArgument(key);
                // The BOOL binding decides which Python values count as true or false and writes
                // its answer to the first byte; the other bytes are spare room.
                alignas(8) unsigned char flag[8] = {};
                Binding(zu::common::TYPE_BOOL).toElements(value, flag);
                CheckKeyed(k, self.Get(), self.Get()->AddBool(k.data, k.length, flag[0] != 0),
                           "IOutputArchive::AddBool");
            },
            py::arg("key"), py::arg("value"))
        .def(
            "add_integral",
            [](const OutputArchive& self, const ArchiveKey& key, const IntValue& value,
               const DataTypeValue& type) {
                AddTyped(self, key, value, DataTypeArgument(type), true);
            },
            py::arg("key"), py::arg("value"),
            py::arg_v("type", static_cast<int>(zu::common::TYPE_INT64), "DataType.INT64"))
        .def(
            "add_floating_point_number",
            [](const OutputArchive& self, const ArchiveKey& key, const FloatValue& value,
               const DataTypeValue& type) {
                AddTyped(self, key, value, DataTypeArgument(type), false);
            },
            py::arg("key"), py::arg("value"),
            py::arg_v("type", static_cast<int>(zu::common::TYPE_DOUBLE), "DataType.DOUBLE"))
        .def(
            "add_pointer",
            [](const OutputArchive& self, const ArchiveKey& key, std::uint64_t address) {
                // The integer is turned back into a pointer because AddPointer takes one; nothing
                // here reads the memory it names.
                const Key k = KeyArgument(key);
                CheckKeyed(k, self.Get(),
                           self.Get()->AddPointer(k.data, k.length,
                                                  reinterpret_cast<const void*>(address)),
                           "IOutputArchive::AddPointer");
            },
            py::arg("key"), py::arg("address"))
        .def(
            "add_string",
            [](const OutputArchive& self, const ArchiveKey& key, const TextValue& value) {
                const Key k = KeyArgument(key);
                const std::string_view text = Utf8(value, "add_string");
                CheckKeyed(k, self.Get(),
                           self.Get()->AddString(k.data, k.length, text.data(), text.size()),
                           "IOutputArchive::AddString");
            },
            py::arg("key"), py::arg("value"))
        .def(
            "add_array",
            [](const OutputArchive& self, const ArchiveKey& key, const AnyValue& value,
               const DataTypeValue& type) {
                const Key k = KeyArgument(key);
                const DataType code = DataTypeArgument(type);
                abi::IOutputArchive* archive = self.Get();
                // Three courses by type: a record has a fixed number of elements and fits a local
                // buffer, a string or an array brings its own count, and any other type is put to
                // the archive for its refusal.
                if (code >= zu::common::TYPE_VEC2_FLOAT &&
                    code <= zu::common::TYPE_MATRIX4_DOUBLE) {
                    const TypeBinding& binding = Binding(code);
                    // 128 bytes for the same reason as in get_aggregate: the largest record is 16
                    // doubles.
                    alignas(8) unsigned char buffer[128] = {};
                    binding.toElements(value, buffer);
                    CheckKeyed(
                        k, archive,
                        archive->AddArray(k.data, k.length, code, buffer, binding.elementCount),
                        "IOutputArchive::AddArray");
                } else if (code >= zu::common::TYPE_STRING &&
                           code <= zu::common::TYPE_ARRAY_DOUBLE) {
                    // Kept as a named local so that whatever elements holds is still there while
                    // AddArray reads through elements.data.
                    const Elements elements = ArrayElements(code, value);
                    CheckKeyed(
                        k, archive,
                        archive->AddArray(k.data, k.length, code, elements.data, elements.count),
                        "IOutputArchive::AddArray");
                } else {
                    // Null data and a count of 0 are enough here, as the call is made for the
                    // archive's verdict on the type. CheckType adds the accepted types to an
                    // invalid argument, and CheckKeyed deals with other failures such as a closed
                    // archive.
                    const Status status = archive->AddArray(k.data, k.length, code, nullptr, 0);
                    CheckType(status, code, false, "IOutputArchive::AddArray", "add_array",
                              std::string(kRecordTypes) + ", " + kArrayTypes);
                    CheckKeyed(k, archive, status, "IOutputArchive::AddArray");
                }
            },
            py::arg("key"), py::arg("value"), py::arg("type"))
        .def(
            "add_variant",
            [](const OutputArchive& self, const ArchiveKey& key, const AnyValue& value,
               const OptionalDataType& type) {
                const Key k = KeyArgument(key);
                std::shared_ptr<Variant> variant;
                // A Variant given without a type goes to the archive as it is, keeping the code it
                // already holds. With a type, even a Variant is converted into a new one through
                // SetVariant; a plain value without a type leaves the choice of code to
                // SetVariant.
                if (py::isinstance<Variant>(value) && type.is_none()) {
                    variant = value.cast<std::shared_ptr<Variant>>();
                } else {
                    variant = NewVariant();
                    SetVariant(variant->Get(), value,
                               type.is_none() ? std::nullopt
                                              : std::optional<DataType>(DataTypeArgument(type)));
                }
                CheckKeyed(k, self.Get(), self.Get()->AddVariant(k.data, k.length, variant->Get()),
                           "IOutputArchive::AddVariant");
            },
            py::arg("key"), py::arg("value"), py::arg("type") = py::none())
        .def("close",
             [](const OutputArchive& self) { Check(self.Get()->Close(), "IOutputArchive::Close"); })
        .def(
            "save",
            [](const OutputArchive& self, const PathValue& path) { SaveArchive(self.Get(), path); },
            py::arg("path"))
        .def(
            "text", [](const OutputArchive& self) { return DocumentText(self.Get()); },
            "The document's text (SaveToVariant); the archive must be closed.");
}

}  // namespace

// Both classes name Object as their base, and pybind11 refuses a class whose base is not
// registered yet, so Object has to be defined in the module before this is called. The order of
// the two calls here does not matter.
void DefineArchives(py::module_& module) {
    DefineInputArchive(module);
    DefineOutputArchive(module);
}

}  // namespace zucommon::python
