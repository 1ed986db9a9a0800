"""The library's values, documents, images and parameters, from Python.

Values are Variants of the 65 DataTypes; documents are read into and written
from mappings through the library's archives; an ImageBuffer's pixels are a
numpy array that shares its memory; parameters keep a default, a current and a
committed value. Every failed call raises zucommon.Error with its Status.
"""

from collections.abc import Iterable, Iterator, Mapping
import errno
import io
import os
import stat
from typing import IO, Any, Optional, Union

from ._zucommon import (  # noqa: F401  (the module's public names)
    INTERFACE_IDS,
    DataType,
    DocumentError,
    Error,
    ImageBuffer,
    InputArchive,
    InputScope,
    Object,
    OutputArchive,
    NoteKind,
    ObjectFactory,
    OutputScope,
    Parameter,
    Parameters,
    ReadingNote,
    SaveError,
    Status,
    Variant,
    configuration,
    load_component,
    uuid6,
    version,
    version_info,
)
from . import _zucommon

__version__ = version  # the library's version string, as the package's metadata has it

__all__ = [
    "INTERFACE_IDS", "DataType", "Document", "DocumentError", "Error", "ImageBuffer", "InputArchive",
    "InputScope", "NoteKind", "Object", "ObjectFactory", "OutputArchive", "OutputScope", "Parameter",
    "Parameters", "ReadingNote", "SaveError", "Status", "Variant", "configuration", "dump", "dumps", "load", "load_component", "loads", "save", "uuid6",
    "version", "version_info",
]

PathLike = Union[str, "os.PathLike[str]"]


def __dir__() -> list[str]:
    """The module's own names, not those it imports."""
    return sorted(__all__ + ["__version__"])



class Document(Mapping[str, Any]):
    """A document read back: its header ("Format", "Version", "Version String")
    and its members, a mapping in which serialised values are decoded; notes
    lists what the objects in it noted while reading themselves (members of
    an older document that kept their defaults or were read under a former
    name)."""

    def __init__(self, header: dict[str, Any], members: dict[str, Any],
                 notes: Iterable[ReadingNote] = ()) -> None:
        self.header = header
        self.members = members
        self.notes = list(notes)

    @property
    def format(self) -> Optional[str]:
        return self.header.get(_zucommon._FORMAT_KEY)

    @property
    def version(self) -> Optional[int]:
        return self.header.get(_zucommon._VERSION_KEY)

    @property
    def version_string(self) -> Optional[str]:
        return self.header.get(_zucommon._VERSION_STRING_KEY)

    def __getitem__(self, key: str) -> Any:
        return self.members[key]

    def __iter__(self) -> Iterator[str]:
        return iter(self.members)

    def __len__(self) -> int:
        return len(self.members)

    def __repr__(self) -> str:
        return "zucommon.Document(header=%r, members=%r)" % (self.header, self.members)


def loads(text: Union[str, bytes, bytearray, memoryview], *, typed: bool = False,
          factories: Iterable[ObjectFactory] = (), strict: bool = False) -> Document:
    """Reads a document from its text (str, or UTF-8 bytes, bytearray or
    memoryview). Serialised values become Python values (typed=True:
    Variants, which keep their DataType), objects dicts, arrays lists,
    interface values objects of the library (or of the factories given, such
    as a component's). Text that is not a document raises DocumentError, a
    ValueError that says where, as json.JSONDecodeError does. Numbers read
    by the document format's rules (CHAR 300 reads as 44); strict=True
    raises DocumentError for a number that reads back as another value. An
    object that refuses one of its members (outside its limits, of another
    type, or written by a later version of its class) raises DocumentError
    naming the member, the class and why; what the objects noted while
    reading is the Document's notes."""
    header, members, notes = _zucommon._read_document(text, False, typed, strict,
                                                      tuple(factories), None)
    return Document(header, members, notes)


_MAX_DOCUMENT_FILE_BYTES = 1 << 30  # the library reads no larger document file


def _read_document_file(path: Union[PathLike, bytes], filename: str) -> bytes:
    """The bytes of a document file, read as the library reads one: a regular
    file only (a pipe or a device would keep the reader waiting), of 1 GiB at
    most. Opening never waits either."""
    flags = os.O_RDONLY | getattr(os, "O_BINARY", 0) | getattr(os, "O_NONBLOCK", 0)
    descriptor = os.open(path, flags)
    try:
        status = os.fstat(descriptor)
        if stat.S_ISDIR(status.st_mode):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), filename)
        if not stat.S_ISREG(status.st_mode):
            raise OSError(errno.EINVAL, "the file is not a regular file", filename)
        if status.st_size > _MAX_DOCUMENT_FILE_BYTES:
            raise OSError(errno.EFBIG, "the file is larger than 1 GiB", filename)
    except BaseException:
        os.close(descriptor)
        raise
    with os.fdopen(descriptor, "rb") as opened:
        return opened.read()


def load(file: Union[PathLike, bytes, IO[str], IO[bytes]], *, typed: bool = False,
         factories: Iterable[ObjectFactory] = (), strict: bool = False) -> Document:
    """Reads the document in a file, named by a path or open for reading (as
    json.load takes it), as loads does; like the library reading a file, what
    follows the document is not read. A path is used as given: a leading ~
    is not expanded (os.path.expanduser does that); it names a regular file
    of 1 GiB at most, or OSError is raised (a pipe or device is not read)."""
    if hasattr(file, "read"):
        text = file.read()  # type: ignore[union-attr]
        name = getattr(file, "name", None)
        filename = os.fsdecode(name) if isinstance(name, (str, bytes)) else None
    else:
        filename = os.fsdecode(os.fspath(file))  # type: ignore[arg-type]
        text = _read_document_file(file, filename)  # type: ignore[arg-type]
    header, members, notes = _zucommon._read_document(text, True, typed, strict,
                                                      tuple(factories), filename)
    return Document(header, members, notes)


def _header(members: Mapping[str, Any], format: Optional[str], version: Optional[int],
            version_string: Optional[str]) -> tuple[str, int, str]:
    """The header a document of members is written with: what is given, else
    the header of a Document read back, else the module's own."""
    header = members.header if isinstance(members, Document) else {}

    def pick(given: Any, name: str, kind: type, default: Any) -> Any:
        if given is not None:
            return given
        value = header.get(name)
        return value if isinstance(value, kind) and not isinstance(value, bool) else default

    return (pick(format, _zucommon._FORMAT_KEY, str, "zucommon"),
            pick(version, _zucommon._VERSION_KEY, int, 1),
            pick(version_string, _zucommon._VERSION_STRING_KEY, str, "1.0"))


def dumps(members: Mapping[str, Any], *, format: Optional[str] = None,
          version: Optional[int] = None, version_string: Optional[str] = None) -> str:
    """The text of a document holding members, written by the library's output
    archive: each value as a Variant of the type it implies (or a Variant
    given), mappings as objects, lists and tuples as arrays. The header is
    format, version and version_string; those not given are a Document's own
    when members is one, else "zucommon", 1 and "1.0". Like json.dumps with
    allow_nan=False, a number that is NaN or infinite, or a member named
    "Format", "Version" or "Version String", raises ValueError."""
    text = _zucommon._write_document(members, *_header(members, format, version, version_string),
                                     None)
    assert isinstance(text, str)
    return text


def save(path: PathLike, members: Mapping[str, Any], *, format: Optional[str] = None,
         version: Optional[int] = None, version_string: Optional[str] = None) -> None:
    """Writes the document of dumps into a file; nothing is written when
    dumps would raise."""
    _zucommon._write_document(members, *_header(members, format, version, version_string), path)


def dump(members: Mapping[str, Any], file: Union[PathLike, IO[str], IO[bytes]], *,
         format: Optional[str] = None, version: Optional[int] = None,
         version_string: Optional[str] = None) -> None:
    """Writes the document of dumps into a file open for writing (as json.dump
    takes it; a binary file gets UTF-8), or saves it at a path as save does."""
    if not hasattr(file, "write"):
        save(file, members, format=format, version=version,  # type: ignore[arg-type]
             version_string=version_string)
        return
    text = dumps(members, format=format, version=version, version_string=version_string)
    if isinstance(file, (io.RawIOBase, io.BufferedIOBase)) or "b" in getattr(file, "mode", ""):
        file.write(text.encode())  # type: ignore[call-overload]
    else:
        file.write(text)  # type: ignore[call-overload]
