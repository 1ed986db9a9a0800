"""Failures: library statuses as zucommon.Error, and no program that can
bring the interpreter down through a released object or a wrong argument."""

import gc
import uuid

import numpy
import pytest

import zucommon
from zucommon import DataType, Status


def closed_output():
    archive = zucommon.OutputArchive()
    archive.close()
    return archive


def in_array(read):
    """read applied to a document inside its array [1, "x"]."""
    archive = zucommon.InputArchive.from_text('{"Version": 1, "a": [1, "x"]}')
    archive.scope("a").__enter__()
    return read(archive)


LIBRARY_FAILURES = [
    ("image of width 0", lambda: zucommon.ImageBuffer(0, 1, 1, DataType.FLOAT), Status.INVALID_ARGUMENT, "IImage::Allocate",
     "the size is 0x1; width and height are 1 or more"),
    ("image of 2 channels", lambda: zucommon.ImageBuffer(1, 1, 2, DataType.FLOAT), Status.INVALID_ARGUMENT, "IImage::Allocate",
     "2 channels; an image has 1, 3 or 4"),
    ("image of doubles", lambda: zucommon.ImageBuffer(1, 1, 1, DataType.DOUBLE), Status.INVALID_ARGUMENT, "IImage::Allocate",
     "the component type is DOUBLE; an image's components are BYTE or FLOAT"),
    ("image beyond 64 bits", lambda: zucommon.ImageBuffer(2**40, 2**40, 4, DataType.FLOAT), Status.INVALID_ARGUMENT, "IImage::Allocate",
     "a 1099511627776x1099511627776x4 FLOAT image has more bytes than an address can reach"),
    ("image beyond memory", lambda: zucommon.ImageBuffer(2**30, 2**30, 1, DataType.BYTE), Status.ERROR, "IImage::Allocate",
     "no memory for the pixels of a 1073741824x1073741824x1 BYTE image"),
    ("array of 2 channels", lambda: zucommon.ImageBuffer.from_array(numpy.zeros((1, 1, 2), numpy.uint8)),
     Status.INVALID_ARGUMENT, "IImage::Allocate", "2 channels; an image has 1, 3 or 4"),
    ("empty array", lambda: zucommon.ImageBuffer.from_array(numpy.zeros((0, 3), numpy.float32)),
     Status.INVALID_ARGUMENT, "IImage::Allocate", "the size is 3x0; width and height are 1 or more"),
    ("shape of an empty image", lambda: zucommon.ImageBuffer().shape, Status.INVALID_OPERATION, "IImage::GetWidth",
     "the image has no pixels (allocate it first)"),
    ("sharing an empty image", lambda: zucommon.ImageBuffer().share_data(zucommon.ImageBuffer()), Status.INVALID_OPERATION,
     "IImageBuffer::ShareData", "the image has no pixels (allocate it first)"),
    ("width of an empty image", lambda: zucommon.ImageBuffer().width, Status.INVALID_OPERATION, "IImage::GetWidth",
     "the image has no pixels (allocate it first)"),
    ("view of an empty image", lambda: numpy.asarray(zucommon.ImageBuffer()), Status.INVALID_OPERATION, "IImageBuffer::ShareData",
     "the image has no pixels (allocate it first)"),
    ("empty format", lambda: zucommon.OutputArchive(""), Status.INVALID_ARGUMENT, "IOutputArchiveFactory::CreateArchive",
     "the format name is empty; a document's format name is 1 or more characters"),
    ("empty version string", lambda: zucommon.OutputArchive(version_string=b""), Status.INVALID_ARGUMENT,
     "IOutputArchiveFactory::CreateArchive", "the version string is empty; a document's version string is 1 or more characters"),
    ("empty key written", lambda: zucommon.OutputArchive().add_integral("", 1), Status.INVALID_ARGUMENT,
     "IOutputArchive::AddIntegral", "the key is empty; a member's key is 1 or more characters"),
    ("empty key of a scope", lambda: zucommon.OutputArchive().array_scope("").__enter__(), Status.INVALID_ARGUMENT,
     "IOutputArchive::BeginArrayScope", "the key is empty; a member's key is 1 or more characters"),
    ("empty key read", lambda: zucommon.InputArchive.from_text('{"Version": 1}').get_variant(""), Status.INVALID_ARGUMENT,
     "IInputArchive::GetVariant", "the key is empty; a member's key is 1 or more characters"),
    ("empty key asked", lambda: zucommon.InputArchive.from_text('{"Version": 1}').has_key(""), Status.INVALID_ARGUMENT,
     "IInputArchive::HasKey", "the key is empty; a member's key is 1 or more characters"),
    ("parameter without a name", lambda: zucommon.Parameter("", DataType.INT32, 1), Status.INVALID_ARGUMENT,
     "MakeParameter", "the name is empty; a parameter's name is 1 or more characters"),
    ("integral of a float type", lambda: zucommon.OutputArchive().add_integral("k", 1, DataType.FLOAT),
     Status.INVALID_ARGUMENT, "IOutputArchive::AddIntegral",
     "FLOAT is not a type add_integral takes; it takes CHAR, INT32, INT64, BYTE, UINT32 or UINT64"),
    ("number of an integral type", lambda: zucommon.OutputArchive().add_floating_point_number("k", 1.0, DataType.INT32),
     Status.INVALID_ARGUMENT, "IOutputArchive::AddFloatingPointNumber",
     "INT32 is not a type add_floating_point_number takes; it takes FLOAT or DOUBLE"),
    ("missing key at the root", lambda: zucommon.OutputArchive().add_bool(None, True), Status.INVALID_ARGUMENT, "IOutputArchive::AddBool",
     "no key; a member needs one (None appends inside an array scope only)"),
    ("array of a scalar type", lambda: zucommon.OutputArchive().add_array("k", 1, DataType.INT32), Status.INVALID_ARGUMENT,
     "IOutputArchive::AddArray",
     "INT32 is not a type add_array takes; it takes the records VEC2_FLOAT to MATRIX4_DOUBLE, STRING and ARRAY_INT32 to ARRAY_DOUBLE"),
    ("text of an open archive", lambda: zucommon.OutputArchive().text(), Status.INVALID_OPERATION, "IOutputArchive::SaveToVariant",
     "text needs a closed archive: call close() first"),
    ("save of an open archive", lambda: zucommon.OutputArchive().save("never-written.json"), Status.INVALID_OPERATION,
     "IOutputArchive::SaveToFile", "save needs a closed archive: call close() first"),
    ("writing after close", lambda: closed_output().add_null("k"), Status.INVALID_OPERATION, "IOutputArchive::AddNull",
     "the archive is closed; a closed archive takes no more members"),
    ("typed writing after close", lambda: closed_output().add_integral("k", 1, DataType.FLOAT), Status.INVALID_OPERATION,
     "IOutputArchive::AddIntegral", "the archive is closed; a closed archive takes no more members"),
    ("scope after close", lambda: closed_output().object_scope("k").__enter__(), Status.INVALID_OPERATION,
     "IOutputArchive::BeginObjectScope", "the archive is closed; a closed archive takes no more members"),
    ("scalar of the wrong kind", lambda: zucommon.InputArchive.from_text('{"Version": 1, "s": "x"}').get_scalar("s", DataType.INT32),
     Status.ERROR, "IInputArchive::GetScalar", 'the member "s" is not a value of INT32'),
    ("scalar of a record type", lambda: zucommon.InputArchive.from_text('{"Version": 1, "s": 1}').get_scalar("s", DataType.VEC3_FLOAT),
     Status.INVALID_ARGUMENT, "IInputArchive::GetScalar",
     "VEC3_FLOAT is not a type get_scalar takes; it takes BOOL, CHAR, INT32, UINT32, INT64, UINT64, FLOAT, DOUBLE or BYTE"),
    ("record of a scalar type", lambda: zucommon.InputArchive.from_text('{"Version": 1, "v": [1]}').get_aggregate("v", DataType.INT32),
     Status.INVALID_ARGUMENT, "IInputArchive::GetAggregate",
     "INT32 is not a type get_aggregate takes; it takes the records VEC2_FLOAT to MATRIX4_DOUBLE"),
    ("missing member", lambda: zucommon.InputArchive.from_text('{"Version": 1}').get_string("nothing"), Status.ERROR,
     "IInputArchive::GetStringView", 'no member "nothing" in this scope'),
    ("scope of a number", lambda: zucommon.InputArchive.from_text('{"Version": 1}').scope("Version").__enter__(), Status.ERROR,
     "IInputArchive::Begin", 'the member "Version" is not an object or an array'),
    ("index in an object", lambda: zucommon.InputArchive.from_text('{"Version": 1}').scope(0).__enter__(), Status.ERROR,
     "IInputArchive::BeginAt", "the current scope is an object: an index names an element of an array (use a key)"),
    ("index beyond the array", lambda: in_array(lambda archive: archive.get_string(5)), Status.ERROR, "IInputArchive::GetStringView",
     "no element 5 in this array of 2"),
    ("element of the wrong kind", lambda: in_array(lambda archive: archive.get_scalar(1, DataType.INT32)), Status.ERROR,
     "IInputArchive::GetScalar", "element 1 is not a value of INT32"),
    ("key in an array", lambda: in_array(lambda archive: archive.get_null("k")), Status.ERROR, "IInputArchive::GetNull",
     "the current scope is an array: a key names a member of an object (use an index)"),
    ("array of strings", lambda: zucommon.InputArchive.from_text('{"Version": 1, "a": []}').get_array("a", DataType.ARRAY_STRING),
     Status.INVALID_ARGUMENT, "IInputArchive::GetArray",
     "ARRAY_STRING is not a type get_array takes; it takes STRING and ARRAY_INT32 to ARRAY_DOUBLE"),
    ("object of no class", lambda: zucommon.InputArchive.from_text('{"Version": 1}').create_object("x", uuid.UUID(int=1)),
     Status.NO_INTERFACE, "IObjectFactory::CreateObject",
     'no class named "x" with the id 00000000-0000-0000-0000-000000000001 is known to the factory'),
]


# Each case with the reason its message gives after the call, "" for none.
LIBRARY_FAILURES = [case + ("",) * (5 - len(case)) for case in LIBRARY_FAILURES]


@pytest.mark.parametrize("case, call, status, text, reason", LIBRARY_FAILURES, ids=[c[0] for c in LIBRARY_FAILURES])
def test_failed_calls_raise_error_with_status_and_call(case, call, status, text, reason):
    with pytest.raises(zucommon.Error) as raised:
        call()
    error = raised.value
    assert error.status == status and error.code == int(status) and isinstance(error.status, Status)
    assert error.call.startswith(text)
    assert str(error) == "%s failed with STATUS_%s" % (error.call, status.name) + (": " + reason if reason else "")
    assert isinstance(error, RuntimeError)


def deep_list(levels):
    deep = []
    for _ in range(levels - 1):
        deep = [deep]
    return deep


def circular():
    looped = [1]
    looped.append({"again": looped})
    return looped


# Documents refused, read or written: a DocumentError (a ValueError and a
# zucommon.Error) whose message names the member, the reason and the limit.
DOCUMENT_FAILURES = [
    ("empty text", lambda: zucommon.loads(""), Status.INVALID_ARGUMENT,
     "IInputArchiveFactory::CreateFromText", "the document is empty: line 1 column 1 (char 0)"),
    ("text that is not JSON", lambda: zucommon.loads("not json"), Status.ERROR, "IInputArchive::IsValid",
     "syntax error while parsing value - invalid literal; last read: 'no': line 1 column 2 (char 1)"),
    ("no version", lambda: zucommon.loads('{"Format": "x"}'), Status.ERROR, "IInputArchive::IsValid",
     'no unsigned "Version": the member is missing'),
    ("negative version", lambda: zucommon.loads('{"Version": -1}'), Status.ERROR, "IInputArchive::IsValid",
     'no unsigned "Version": it is -1'),
    ("nesting bound read", lambda: zucommon.loads('{"Version": 1, "d": %s}' % ("[" * 300 + "]" * 300)),
     Status.ERROR, "IInputArchive::IsValid", "objects and arrays nest deeper than 256 levels: line 1 column 276 (char 275)"),
    ("value of the wrong kind", lambda: zucommon.loads('{"Version": 1, "Gain": {"Type": "FLOAT", "Data": "loud"}}'),
     Status.ERROR, "IInputArchive::GetVariant", 'the value at Gain has a "Data" that is not a value of FLOAT'),
    ("unknown type name", lambda: zucommon.loads('{"Version": 1, "A": [{"Type": "HALF", "Data": 1}]}'),
     Status.ERROR, "IInputArchive::GetVariant", 'the value at A[0] names the type "HALF", which is not a DataType'),
    ("type that is no name", lambda: zucommon.loads('{"Version": 1, "O": {"g": {"Type": 5, "Data": 1}}}'),
     Status.ERROR, "IInputArchive::GetVariant", 'the value at O/g has no "Type" that is a string'),
    ("circular list", lambda: zucommon.dumps({"Loop": circular()}), Status.INVALID_ARGUMENT,
     "IOutputArchive::BeginArrayScope", "the member Loop[1]/again holds itself: a document cannot hold a circular structure"),
    ("empty key", lambda: zucommon.dumps({"Outer": [1, {"": 2}]}), Status.INVALID_ARGUMENT, "IOutputArchive::AddVariant",
     'the member Outer[1]/"" has an empty key; a member\'s key is 1 or more characters'),
    ("nesting bound written", lambda: zucommon.dumps({"Deep": deep_list(300)}), Status.INVALID_ARGUMENT,
     "IOutputArchive::BeginArrayScope", "would open level 257: a document nests 256 levels at most"),
]


@pytest.mark.parametrize("case, call, status, text, message", DOCUMENT_FAILURES, ids=[c[0] for c in DOCUMENT_FAILURES])
def test_refused_documents_say_why_and_where(case, call, status, text, message):
    with pytest.raises(zucommon.DocumentError) as raised:
        call()
    error = raised.value
    assert isinstance(error, ValueError) and isinstance(error, zucommon.Error)
    assert error.status == status and error.call == text
    assert str(error).endswith(message) and error.msg in str(error)


@pytest.mark.parametrize("text, pos, lineno, colno", [
    ('{"Version": 1,\n  "b": x}', 22, 2, 8),
    # In characters, as json counts them; where reading stopped (json tells where "tru" starts).
    ('{"Version": 1, "é": tru}', 23, 1, 24),
    ('{"Version": 1}\n\n  }', 18, 3, 3),
    ('[1', 2, 1, 3),
])
def test_a_document_that_does_not_parse_says_where_as_json_does(tmp_path, text, pos, lineno, colno):
    with pytest.raises(zucommon.DocumentError) as raised:
        zucommon.loads(text)
    error = raised.value
    assert (error.pos, error.lineno, error.colno, error.filename) == (pos, lineno, colno, None)
    assert str(error).endswith(": line %d column %d (char %d)" % (lineno, colno, pos))
    for source in (text.encode(), bytearray(text.encode()), memoryview(text.encode())):
        with pytest.raises(zucommon.DocumentError) as raised:
            zucommon.loads(source)
        assert (raised.value.pos, raised.value.lineno, raised.value.colno) == (pos, lineno, colno)
    path = tmp_path / "broken.json"
    path.write_bytes(text.encode())
    if text.startswith("{\"Version\": 1}"):
        assert zucommon.load(path).version == 1  # a file is read up to its document's end
        return
    with pytest.raises(zucommon.DocumentError) as raised:
        zucommon.load(path)
    error = raised.value
    assert (error.pos, error.lineno, error.colno, error.filename) == (pos, lineno, colno, str(path))
    assert str(error).startswith(str(path) + ": ")


@pytest.mark.parametrize("text", ["[1]", '{"Format": 1}'])
def test_a_document_that_parses_but_is_refused_has_no_position(text):
    with pytest.raises(zucommon.DocumentError) as raised:
        zucommon.loads(text)
    assert raised.value.pos is None and raised.value.lineno is None and raised.value.colno is None


def _missing_folder(tmp_path):
    return tmp_path / "missing" / "document.json", FileNotFoundError, 2


def _folder(tmp_path):
    (tmp_path / "folder").mkdir()
    return tmp_path / "folder", IsADirectoryError, 21


def _read_only_file(tmp_path):
    path = tmp_path / "read-only.json"
    path.write_text("previous text")
    path.chmod(0o444)
    return path, PermissionError, 13


@pytest.mark.parametrize("target", [_missing_folder, _folder, _read_only_file],
                         ids=["missing folder", "a folder", "read-only file"])
@pytest.mark.parametrize("save", [
    lambda path: zucommon.save(path, {"Gain": 0.5}),
    lambda path: zucommon.dump({"Gain": 0.5}, path),
    lambda path: (lambda archive: (archive.close(), archive.save(path)))(zucommon.OutputArchive()),
], ids=["save", "dump", "OutputArchive.save"])
def test_a_failed_save_is_an_os_error_with_errno_and_filename(tmp_path, target, save):
    path, kind, number = target(tmp_path)
    with pytest.raises(zucommon.SaveError) as raised:
        save(path)
    error = raised.value
    assert isinstance(error, kind) and isinstance(error, OSError) and isinstance(error, zucommon.Error)
    assert error.errno == number and error.filename == str(path) and error.strerror
    assert error.status == Status.ERROR and error.call == "IOutputArchive::SaveToFile"


def test_a_tilde_is_not_expanded_and_the_error_says_so(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(FileNotFoundError) as raised:
        zucommon.save("~/document.json", {"Gain": 0.5})
    assert raised.value.filename == "~/document.json" and "expanduser" in str(raised.value)
    with pytest.raises(FileNotFoundError):
        open("~/document.json", "w")  # as open() does


def released(make):
    thing = make()
    thing.release()
    thing.release()  # twice is harmless
    assert thing.released
    return thing


RELEASED_USES = [
    ("variant value", lambda: released(lambda: zucommon.Variant(1)).value),
    ("variant set", lambda: released(zucommon.Variant).set(1)),
    ("variant as a source", lambda: zucommon.Variant().copy_from(released(zucommon.Variant))),
    ("variant held in a variant", lambda: zucommon.Variant(released(zucommon.Variant))),
    ("variant class name", lambda: released(zucommon.Variant).class_name),
    ("image view", lambda: numpy.asarray(released(lambda: zucommon.ImageBuffer(1, 1, 1, DataType.BYTE)))),
    ("image share target", lambda: zucommon.ImageBuffer(1, 1, 1, DataType.BYTE).share_data(released(zucommon.ImageBuffer))),
    ("image parameters", lambda: released(zucommon.ImageBuffer).parameters),
    ("output archive", lambda: released(zucommon.OutputArchive).add_null("k")),
    ("output scope", lambda: released(zucommon.OutputArchive).object_scope("k")),
    ("input archive", lambda: released(lambda: zucommon.InputArchive.from_text('{"Version": 1}')).size),
    ("parameter value", lambda: released(lambda: zucommon.Parameter("P", DataType.INT32, 1)).value),
    ("parameter set", lambda: released(lambda: zucommon.Parameter("P", DataType.INT32, 1)).set(2)),
    ("document of a released value", lambda: zucommon.dumps({"v": released(zucommon.Variant)})),
]


@pytest.mark.parametrize("case, use", RELEASED_USES, ids=[c[0] for c in RELEASED_USES])
def test_released_objects_raise_instead_of_reaching_freed_memory(case, use):
    with pytest.raises(ValueError, match="released"):
        use()


WRONG_ARGUMENTS = [
    ("share with a variant", lambda: zucommon.ImageBuffer(1, 1, 1, DataType.BYTE).share_data(zucommon.Variant())),
    ("copy from an image", lambda: zucommon.Variant().copy_from(zucommon.ImageBuffer())),
    ("data type of a string", lambda: zucommon.Variant(1, "INT32")),
    ("image of a float width", lambda: zucommon.ImageBuffer(1.5, 1, 1, DataType.BYTE)),
    ("image size without type", lambda: zucommon.ImageBuffer(1, 1, 1)),
    ("document key of a number", lambda: zucommon.dumps({1: 2})),
    ("document of a list", lambda: zucommon.dumps([1])),
    ("interface id of a string", lambda: zucommon.Variant().supports("IVariant")),
    ("parameters of a variant", lambda: zucommon.Variant().parameters),
    ("input archive of a number", lambda: zucommon.InputArchive.from_text(5)),
]


@pytest.mark.parametrize("case, call", WRONG_ARGUMENTS, ids=[c[0] for c in WRONG_ARGUMENTS])
def test_wrong_argument_types_raise_type_error(case, call):
    with pytest.raises((TypeError, AttributeError)):
        call()


def test_cyclic_and_deep_structures_raise():
    cyclic = {}
    cyclic["self"] = cyclic
    # The archive refuses nesting past its limit; deeper still, Python's own
    # recursion limit stops the walk.
    with pytest.raises(zucommon.DocumentError, match="circular"):
        zucommon.dumps(cyclic)
    deep = []
    for _ in range(100000):
        deep = [deep]
    with pytest.raises((RecursionError, zucommon.Error)):
        zucommon.dumps({"deep": deep})


def test_invalid_keys_are_refused():
    with pytest.raises(ValueError):
        zucommon.dumps({"\udc80": 1})
    with pytest.raises(ValueError):
        zucommon.OutputArchive().add_null(b"\xff")


def test_objects_outlive_their_python_owners():
    outer = zucommon.Variant(zucommon.ImageBuffer(2, 1, 1, DataType.BYTE))
    image = outer.value
    del outer
    gc.collect()
    assert image.width == 2
    parameters = image.parameters
    image.release()
    assert len(parameters) == 0
    archive = zucommon.InputArchive.from_text('{"Version": 1, "o": {}}')
    scope = archive.scope("o")
    del archive
    gc.collect()
    with scope:
        pass


@pytest.mark.parametrize("name, message", [
    ("HALF", "a data type is a DataType, not str: 'HALF' names no DataType"),
    ("FLOAT", "a data type is a DataType, not str: use DataType.FLOAT for 'FLOAT'"),
])
def test_a_type_given_by_name_says_which_data_type_it_names(name, message):
    for call in (lambda: zucommon.Variant(1, name), lambda: zucommon.ImageBuffer(1, 1, 1, name),
                 lambda: zucommon.OutputArchive().add_integral("k", 1, name)):
        with pytest.raises(TypeError) as raised:
            call()
        assert str(raised.value) == message
