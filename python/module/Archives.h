#pragma once

// The archive interfaces as Python classes (InputArchive, OutputArchive and
// their `with` scopes), and the pieces of them that whole-document reading
// and writing share.

#include <cstdint>
#include <memory>

#include "Common.h"

namespace zucommon::python {

// A key as the archives take it: None is the missing key (which appends
// inside an array scope).
struct Key {
    const char* data = nullptr;
    std::uint64_t length = 0;
};
Key KeyArgument(py::handle key);

class InputArchive : public Facet<abi::IInputArchive> {
public:
    explicit InputArchive(InterfacePtr<abi::IInterface> object)
        : Facet(std::move(object), "an input archive") {}
};

class OutputArchive : public Facet<abi::IOutputArchive> {
public:
    explicit OutputArchive(InterfacePtr<abi::IInterface> object)
        : Facet(std::move(object), "an output archive") {}
};

// A new output archive with its header; zucommon.Error when the factory refuses.
std::shared_ptr<OutputArchive> NewOutputArchive(py::handle format, std::uint32_t version,
                                                py::handle versionString);

// The document text of a closed archive, made without the interpreter's lock.
py::str DocumentText(abi::IOutputArchive* archive);
// Saves a closed archive into the file at path (str, bytes or os.PathLike),
// without the interpreter's lock; SaveError when the file cannot be written.
void SaveArchive(abi::IOutputArchive* archive, py::handle path);

// os.fspath(path): a str or bytes; TypeError for anything else.
py::object PathArgument(py::handle path);

// InputArchive, OutputArchive and their scopes.
void DefineArchives(py::module_& module);

}  // namespace zucommon::python
