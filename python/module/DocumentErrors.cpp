/*
 * Builds the Python exceptions for documents that cannot be read or saved, and raises them with
 * details a Python caller expects. DefineDocumentErrors must run first, once the module's base
 * Error exists, because it fills the shared set of classes that both raising functions use. A
 * reading error turns a byte offset into line, column and character counts; a saving error picks a
 * class by system error number. Either way, MakeError builds the instance, which is set as
 * Python's pending error and then thrown as a C++ exception.
 */
#include "DocumentErrors.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace zucommon::python {

namespace {

struct ErrorTypes {
    py::object documentError;
    py::object saveError;
    // SaveError joined with OSError's own class for the number (FileNotFoundError...).
    std::map<int, py::object> saveErrorOf;
};

ErrorTypes& Errors() {
    // Never deleted: destroying these Python references at process exit could touch an interpreter
    // that has already shut down.
    static ErrorTypes* types = new ErrorTypes();
    return *types;
}

// The characters of UTF-8 text: every byte but continuation bytes.
std::uint64_t Characters(std::string_view text) {
    std::uint64_t count = 0;
    // For example, "é" is the bytes C3 A9: C3 is counted and A9, whose top bits are 10, is not,
    // giving one character.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The cause of a save that the library refused without a system error: what
// the system would say for the file as it is.
int CauseFromFile(const std::string& path) {
    struct stat info {};
    // A path that exists and is no directory is put down to permissions, so it surfaces as
    // PermissionError.
    if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return errno;
    // EIO has no entry in saveErrorOf, so this case raises plain SaveError.
    return EIO;
}

}  // namespace

void RaiseDocumentError(Status status, std::string_view call, const std::string& msg,
                        std::string_view text, std::optional<TextPosition> position,
                        py::handle filename) {
    std::string message;
    if (!filename.is_none()) message = py::str(filename).cast<std::string>() + ": ";
    message += msg;
    py::object pos = py::none(), lineno = py::none(), colno = py::none();
    if (position) {
        // The offset is clamped because substr throws when it starts past the end, and an offset
        // equal to the size means the end of the text.
        const std::string_view before =
            text.substr(0, std::min<std::uint64_t>(position->offset, text.size()));
        const std::size_t lineStart =
            before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        const std::uint64_t line =
            1 + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
        const std::uint64_t column = Characters(before.substr(lineStart)) + 1;
        const std::uint64_t characters = Characters(before);
        message += ": line " + std::to_string(line) + " column " + std::to_string(column) +
                   " (char " + std::to_string(characters) + ")";
        pos = py::int_(characters);
        lineno = py::int_(line);
        colno = py::int_(column);
    }
    py::object error = MakeError(Errors().documentError, py::make_tuple(message), status, call);
    error.attr("msg") = py::str(msg);
    error.attr("pos") = pos;
    error.attr("lineno") = lineno;
    error.attr("colno") = colno;
    error.attr("filename") = filename;
    // The instance is set with its attributes already in place; error_already_set then takes up
    // the pending error, so this must come before the throw.
    PyErr_SetObject(Errors().documentError.ptr(), error.ptr());
    throw py::error_already_set();
}

void RaiseSaveError(Status status, std::string_view call, int error, py::handle filename,
                    const std::string& path) {
    if (error == 0) error = CauseFromFile(path);
    std::string reason = std::strerror(error);
    // As open() does, a leading ~ names a folder of that name.
    if (error == ENOENT && !path.empty() && path.front() == '~')
        reason += " (a leading ~ is not expanded: give os.path.expanduser(path))";
    // OSError picks a subclass by number only when OSError itself is called, not a class derived
    // from it, so the choice is made here. A number without an entry falls back to plain
    // SaveError.
    const auto found = Errors().saveErrorOf.find(error);
    const py::object& type =
        found != Errors().saveErrorOf.end() ? found->second : Errors().saveError;
    // Given these three arguments, OSError fills in errno, strerror and filename itself.
    py::object raised = MakeError(type, py::make_tuple(error, reason, filename), status, call);
    PyErr_SetObject(type.ptr(), raised.ptr());
    throw py::error_already_set();
}

void DefineDocumentErrors(py::module_& module) {
    ErrorTypes& types = Errors();
    const auto make = [&](const char* name, const char* doc, py::tuple bases) {
        return py::reinterpret_steal<py::object>(
            PyErr_NewExceptionWithDoc(name, doc, bases.ptr(), nullptr));
    };
    types.documentError =
        make("zucommon.DocumentError",
             "Text that is not a document the library accepts: msg says why; pos (characters from "
             "0), lineno and colno (from 1) say where, as json.JSONDecodeError does, or are None "
             "when the text parsed; filename names the file, None for text.",
             py::make_tuple(Types().error, py::reinterpret_borrow<py::object>(PyExc_ValueError)));
    types.saveError =
        make("zucommon.SaveError",
             "A document that could not be written to its file, with errno, strerror and filename "
             "as OSError has them; an instance is also FileNotFoundError, PermissionError, "
             "IsADirectoryError or NotADirectoryError where the number is theirs.",
             py::make_tuple(py::reinterpret_borrow<py::object>(PyExc_OSError), Types().error));
    // EACCES and EPERM share PermissionError, as in Python, but each number gets a joined class of
    // its own.
    const std::pair<int, PyObject*> kinds[] = {
        {ENOENT, PyExc_FileNotFoundError},   {EACCES, PyExc_PermissionError},
        {EPERM, PyExc_PermissionError},      {EISDIR, PyExc_IsADirectoryError},
        {ENOTDIR, PyExc_NotADirectoryError}, {EEXIST, PyExc_FileExistsError},
    };
    for (const auto& [number, kind] : kinds) {
        py::dict body;
        // Set by hand so that tracebacks show zucommon.SaveError; the docstring is copied too,
        // since a class does not take over its base's __doc__.
        body["__module__"] = "zucommon";
        body["__doc__"] = types.saveError.attr("__doc__");
        types.saveErrorOf[number] =
            py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type))(
                "SaveError",
                py::make_tuple(types.saveError, py::reinterpret_borrow<py::object>(kind)), body);
    }
    module.attr("DocumentError") = types.documentError;
    // Only the common base is published; the joined classes derive from it, so catching SaveError
    // catches them as well.
    module.attr("SaveError") = types.saveError;
}

}  // namespace zucommon::python
