"""Documents between Python and the library: every type through a document
and back, the C++ demo's document read in Python, Python's documents checked
by the tool, and the archive classes."""

import errno
import json
import os
import subprocess

import numpy
import pytest

import zucommon
from zucommon import DataType

from conftest import TEXT, VALUE_TYPES, sample
from test_values import same


@pytest.mark.parametrize("data_type", VALUE_TYPES, ids=lambda t: t.name)
def test_every_type_goes_through_a_document_and_back(data_type):
    value = sample(data_type)
    text = zucommon.dumps({"value": zucommon.Variant(value, data_type), "list": [zucommon.Variant(value, data_type)]})
    typed = zucommon.loads(text, typed=True)
    plain = zucommon.loads(text)
    for read, decoded in ((typed["value"], plain["value"]), (typed["list"][0], plain["list"][0])):
        assert read.type == data_type
        if data_type == DataType.POINTER:
            assert decoded is None  # an address means nothing in another process
        elif data_type == DataType.INTERFACE:
            assert isinstance(decoded, zucommon.Variant) and decoded.type == DataType.INT32
            assert decoded == value  # equal in value, but an object of its own
            decoded.value = 6
            assert value.value == 5
        else:
            assert same(decoded, value) and same(read.value, value)


def test_header_and_nested_members():
    text = zucommon.dumps({"Gain": 0.5, "Nested": {"Deeper": {"Name": "x"}}, "Empty": {}, "List": [1, [2]]},
                          format="settings", version=7, version_string="7.1")
    document = zucommon.loads(text)
    assert document.header == {"Format": "settings", "Version": 7, "Version String": "7.1"}
    assert document.format == "settings" and document.version == 7 and document.version_string == "7.1"
    assert dict(document) == {"Empty": {}, "Gain": 0.5, "List": [1, [2]], "Nested": {"Deeper": {"Name": "x"}}}
    assert list(json.loads(text)) == ["Empty", "Format", "Gain", "List", "Nested", "Version", "Version String"]


def test_the_text_is_the_library_s_own():
    text = zucommon.dumps({"b": zucommon.Variant(2**64 - 1, DataType.UINT64), "a": True})
    assert text == (
        '{\n    "Format": "zucommon",\n    "Version": 1,\n    "Version String": "1.0",\n'
        '    "a": {\n        "Data": true,\n        "Type": "BOOL"\n    },\n'
        '    "b": {\n        "Data": 18446744073709551615,\n        "Type": "UINT64"\n    }\n}\n')


def test_plain_json_members_come_back_as_they_are(tmp_path):
    path = tmp_path / "plain.json"
    path.write_text('\ufeff{"Version": 3, "n": 1.5, "s": "t", "z": null, "a": [1, {"k": true}],'
                    ' "v": {"Type": "VEC2_INT32", "Data": [1, 2]}}  trailing text is not read')
    document = zucommon.load(path)
    assert document.version == 3 and document["n"] == 1.5 and document["z"] is None
    assert document["a"] == [1, {"k": True}] and document["v"].tolist() == [1, 2]


# Plain JSON as members, read as json reads it; numbers by the JSON reader's
# rules: an integer that fits 64 bits is an int, anything else a float.
PLAIN_VALUES = [
    ("escapes", r'"q\" b\\ s\/ \b\f\n\r\t"', None),
    ("code units", r'"\u00e9\u4E16 \u0001 \ud83d\ude00"', None),
    ("utf-8 as it is", '"\u00e9t\u00e9 \U0001f600"', None),
    ("empty containers", '[{}, [], [[]], {"a": {}}]', None),
    ("blanks", ' [ 1 ,\t2 ,\r\n{ "k" :\n null } ] ', None),
    ("literals", "[true, false, null]", None),
    ("int64 bounds", "[-9223372036854775808, 9223372036854775807, 18446744073709551615, -0, 0]", None),
    ("beyond 64 bits", "[18446744073709551616, -9223372036854775809]", [18446744073709551616.0, -9223372036854775809.0]),
    ("fractions and exponents", "[0.1, -2.5e-3, 1E5, 1e+2, 5e-324, 1.7976931348623157e308]", None),
    ("below the least double", "[1e-400, -1e-400, 2e-324]", None),
]


@pytest.mark.parametrize("case, text, expected", PLAIN_VALUES, ids=[c[0] for c in PLAIN_VALUES])
def test_plain_values_read_as_json_reads_them(case, text, expected):
    read = zucommon.loads('{"Version": 1, "v": %s}' % text)["v"]
    expected = json.loads(text) if expected is None else expected
    assert read == expected and repr(read) == repr(expected)  # -0.0 and ints apart from floats


def test_documents_of_the_cpp_demo_read_in_python(tool, tmp_path):
    path = tmp_path / "demo.json"
    subprocess.run([tool, "demo", str(path)], check=True, stdout=subprocess.DEVNULL)
    document = zucommon.load(path)
    assert document.format == "zucommon demo" and document.version == 1
    values = document["Values"]
    assert values["Scalar"]["INT32"] == 2**31 - 1 and values["Scalar"]["UINT64"] == 2**64 - 1
    assert values["Scalar"]["FLOAT"] == float(numpy.float32(0.1)) and values["Scalar"]["BOOL"] is True
    assert values["Array"]["STRING"] == "Grüße, \"quoted\"\tand\\more\n"
    assert values["Aggregate"]["MATRIX4_DOUBLE"].shape == (4, 4)
    assert len(values["Aggregate"]) == 44
    assert isinstance(values["Interface"]["INTERFACE"], zucommon.ImageBuffer)
    assert values["Void"]["VOID"] is None and values["Pointer"]["POINTER"] is None
    assert len(document["Sequence"]) == 3 and document["Sequence"][0] == 2**31 - 1
    typed = zucommon.load(path, typed=True)
    assert typed["Values"]["Aggregate"]["COLOR4_FLOAT"].type == DataType.COLOR4_FLOAT


def test_documents_written_in_python_pass_the_tool(tool, tmp_path):
    members = {t.name: zucommon.Variant(sample(t), t) for t in VALUE_TYPES}
    members["Nested"] = {"List": [zucommon.Variant(TEXT), {"Inner": 1}], "Image": zucommon.ImageBuffer(2, 2, 1, DataType.BYTE)}
    path = tmp_path / "python.json"
    zucommon.save(path, members, format="python", version=2, version_string="2.0")
    result = subprocess.run([tool, "validate", str(path)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "valid" in result.stdout


def test_archive_classes_with_scopes():
    output = zucommon.OutputArchive("low level", 5, "5.0")
    with output.object_scope("Outer"):
        output.add_integral("Count", 255, DataType.BYTE)
        output.add_floating_point_number("Gain", 0.1, DataType.FLOAT)
        with output.array_scope("Items"):
            output.add_string(None, "first")
            output.add_bool(None, True)
            output.add_array(None, [1, 2, 3], DataType.VEC3_INT32)
        output.add_variant("Value", 0.25)
        output.add_null("Nothing")
        output.add_pointer("Address", 16)
    assert output.is_current_object
    output.close()
    text = output.text()

    archive = zucommon.InputArchive.from_text(text, creation_value=9)
    assert archive.valid and archive.version == 5 and archive.creation_value == 9
    assert archive.get_string("Format") == "low level"
    with archive.scope("Outer"):
        assert archive.size == 6 and archive.has_key("Nothing") and not archive.has_value("Nothing")
        assert archive.get_scalar("Count", DataType.BYTE) == 255
        assert archive.get_scalar("Gain", DataType.FLOAT) == float(numpy.float32(0.1))
        assert archive.get_pointer("Address") == 16
        archive.get_null("Nothing")
        assert archive.get_variant("Value").value == 0.25
        with archive.scope("Items"):
            assert archive.is_current_array and archive.size == 3
            assert archive.get_string(0) == "first" and archive.get_scalar(1, DataType.BOOL) is True
            assert archive.get_aggregate(2, DataType.VEC3_INT32).tolist() == [1, 2, 3]
            assert archive.get_array(2, DataType.ARRAY_INT64).tolist() == [1, 2, 3]
    assert archive.is_current_object


def test_interface_values_are_objects_and_created_by_class_id():
    archive = zucommon.InputArchive.from_text('{"Version": 1}')
    created = archive.create_object("zu::common::ImageBuffer", zucommon.INTERFACE_IDS["IImageBuffer"])
    assert isinstance(created, zucommon.ImageBuffer) and created.class_name == "zu::common::ImageBuffer"
    assert created.class_uuid == zucommon.INTERFACE_IDS["IImageBuffer"]
    assert created.supports(zucommon.INTERFACE_IDS["IValueSource"])


# Above 1 MiB, the text is made in another way for ASCII and for the rest.
@pytest.mark.parametrize("last", ["plain", "\u00e9t\u00e9 \u043a\u043b\u044e\u0447 \U0001f600"], ids=["ascii", "non-ascii"])
def test_large_documents_round_trip(last):
    members = {"Member%06d" % i: i * 0.5 for i in range(20000)}
    members["Zlast"] = last
    text = zucommon.dumps(members)
    assert len(text) > 1 << 20 and text.rstrip().endswith('"Zlast": {\n        "Data": "%s",\n        "Type": "STRING"\n    }\n}' % last)
    document = zucommon.loads(text)
    assert document.members == members


def test_documents_read_and_written_on_several_threads_at_once():
    import threading

    members = {"Member%05d" % i: zucommon.Variant([i, i, i], DataType.VEC3_INT32) for i in range(3000)}
    text = zucommon.dumps(members)
    results, failures = [], []

    def work():
        try:
            for _ in range(5):
                document = zucommon.loads(text)
                written = zucommon.dumps({k: zucommon.Variant(v, DataType.VEC3_INT32) for k, v in document.items()})
                results.append(written == text and document["Member02999"].tolist() == [2999] * 3)
        except Exception as error:  # pragma: no cover - reported below
            failures.append(error)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures and len(results) == 20 and all(results)


def test_keys_with_escapes_and_non_ascii_find_their_members():
    members = {"é \"quoted\"\n": {"ключ": zucommon.Variant(1, DataType.INT32)}, "\u0001": [{"\\": 0.5}]}
    document = zucommon.loads(zucommon.dumps(members))
    assert document["é \"quoted\"\n"] == {"ключ": 1} and document["\u0001"] == [{"\\": 0.5}]
    escaped = '{"Version": 1, "\\u00e9": {"Type": "INT32", "Data": 7}, "d": 1, "d": {"Type": "BOOL", "Data": true}}'
    document = zucommon.loads(escaped)
    assert document["é"] == 7 and document["d"] is True  # of duplicate keys the last counts


def test_objects_inside_a_serialised_value_are_the_value_s_own():
    text = zucommon.dumps({"Outer": zucommon.Variant(zucommon.Variant("inner"))})
    assert '"Type": "STRING"' in text  # the nested value, inside "Data"
    outer = zucommon.loads(text)["Outer"]
    assert isinstance(outer, zucommon.Variant) and outer.value == "inner"


def _missing_folder(tmp_path):
    return tmp_path / "missing" / "document.json", None


def _folder(tmp_path):
    (tmp_path / "folder").mkdir()
    return tmp_path / "folder", None


def _read_only_file(tmp_path):
    path = tmp_path / "read-only.json"
    path.write_text("previous text")
    path.chmod(0o444)
    return path, "previous text"


@pytest.mark.parametrize("target", [_missing_folder, _folder, _read_only_file],
                         ids=["missing folder", "a folder", "read-only file"])
def test_a_save_that_cannot_write_raises_and_leaves_the_target(tmp_path, target):
    path, previous = target(tmp_path)
    with pytest.raises(zucommon.Error) as raised:
        zucommon.save(path, {"Gain": zucommon.Variant(0.5, DataType.FLOAT)})
    assert raised.value.status == zucommon.Status.ERROR
    assert raised.value.call == "IOutputArchive::SaveToFile"
    if previous is None:
        assert not path.is_file()
    else:
        assert path.read_text() == previous
    assert sorted(p.name for p in tmp_path.rglob("*") if p.name.endswith(".tmp")) == []


NOT_FINITE = [
    ("DOUBLE", lambda x: {"Gain": x}, "Gain/Data"),
    ("FLOAT", lambda x: {"Gain": zucommon.Variant(x, DataType.FLOAT)}, "Gain/Data"),
    ("record", lambda x: {"Colour": zucommon.Variant([0, x, 0], DataType.COLOR3_FLOAT)}, "Colour/Data holds {} at element 1"),
    ("array", lambda x: {"Samples": zucommon.Variant(numpy.array([1.0, 2.0, x]))}, "Samples/Data holds {} at element 2"),
    ("inside lists", lambda x: {"Outer": {"List": [1.0, [x]]}}, "Outer/List[1][0]/Data"),
    ("inside a value", lambda x: {"Held": zucommon.Variant(zucommon.Variant(x))}, "Held/Data/Data"),
]


@pytest.mark.parametrize("number", [float("nan"), float("inf"), -float("inf")], ids=["nan", "inf", "-inf"])
@pytest.mark.parametrize("case, members, where", NOT_FINITE, ids=[c[0] for c in NOT_FINITE])
def test_numbers_that_are_not_finite_are_refused_before_anything_is_written(tmp_path, number, case, members, where):
    path = tmp_path / "document.json"
    path.write_text("previous")
    expected = "the member " + (where if "{}" in where else where + " holds {}:").format(repr(number))
    with pytest.raises(ValueError) as raised:
        zucommon.dumps(members(number))
    assert str(raised.value).startswith(expected)
    with pytest.raises(ValueError):
        zucommon.save(path, members(number))
    assert path.read_text() == "previous"
    assert zucommon.loads(zucommon.dumps(members(1.5)))  # finite numbers go through


@pytest.mark.parametrize("name", ["Format", "Version", "Version String"])
def test_members_named_like_the_header_are_refused(tmp_path, name):
    for members in ({name: 2}, {name: {"Inner": 1}}, {name: zucommon.Variant(2, DataType.INT32)}):
        with pytest.raises(ValueError, match='"%s" would replace the document\'s header' % name):
            zucommon.dumps(members)
    path = tmp_path / "document.json"
    with pytest.raises(ValueError):
        zucommon.save(path, {name: "x"})
    assert not path.exists()
    # Below the root such names are members like any other.
    assert zucommon.loads(zucommon.dumps({"Inner": {name: 3}}))["Inner"] == {name: 3}


def test_a_document_saved_again_keeps_its_header(tmp_path):
    path = tmp_path / "settings.json"
    zucommon.save(path, {"Gain": 0.5}, format="settings", version=7, version_string="7.1")
    zucommon.save(path, zucommon.load(path))
    document = zucommon.load(path)
    assert document.header == {"Format": "settings", "Version": 7, "Version String": "7.1"}
    assert zucommon.loads(zucommon.dumps(document, version=8)).header == {
        "Format": "settings", "Version": 8, "Version String": "7.1"}
    # A document without a full header gets the module's own for what it lacks.
    assert zucommon.loads(zucommon.dumps(zucommon.loads('{"Version": 3, "a": 1}'))).header == {
        "Format": "zucommon", "Version": 3, "Version String": "1.0"}


TEXT_OF_A_DOCUMENT = '{"Version": 4, "Name": {"Type": "STRING", "Data": "Grüße"}, "List": [1, {"k": null}]}'


@pytest.mark.parametrize("source", [
    TEXT_OF_A_DOCUMENT, TEXT_OF_A_DOCUMENT.encode(), bytearray(TEXT_OF_A_DOCUMENT.encode()),
    memoryview(TEXT_OF_A_DOCUMENT.encode()), memoryview(b"  " + TEXT_OF_A_DOCUMENT.encode())[2:],
], ids=["str", "bytes", "bytearray", "memoryview", "memoryview slice"])
def test_documents_load_from_text_and_every_byte_buffer(source):
    document = zucommon.loads(source)
    assert document.version == 4 and dict(document) == {"Name": "Grüße", "List": [1, {"k": None}]}


def test_loads_refuses_what_is_no_text():
    with pytest.raises(TypeError, match="str, bytes, bytearray or memoryview"):
        zucommon.loads(5)
    with pytest.raises(BufferError):
        zucommon.loads(memoryview(bytearray(b"{}" * 4))[::2])  # not contiguous


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="the system has no named pipes")
def test_load_reads_regular_files_only_and_never_waits(tmp_path):
    fifo = tmp_path / "pipe.json"
    os.mkfifo(fifo)  # with no writer: opening or reading it as a stream would wait for ever
    sparse = tmp_path / "huge.json"
    with open(sparse, "wb") as file:
        file.truncate((1 << 30) + 1)
    for path, kind, number, text in [
            (fifo, OSError, errno.EINVAL, "the file is not a regular file"),
            (tmp_path, IsADirectoryError, errno.EISDIR, None),
            (sparse, OSError, errno.EFBIG, "the file is larger than 1 GiB"),
            (tmp_path / "missing.json", FileNotFoundError, errno.ENOENT, None)]:
        with pytest.raises(kind) as raised:
            zucommon.load(path)
        assert raised.value.errno == number and raised.value.filename == str(path)
        if text is not None:
            assert raised.value.strerror == text


def test_load_and_dump_take_file_objects_as_json_does(tmp_path):
    import io

    members = {"Gain": 0.5, "Name": "Grüße"}
    for stream, read_back in ((io.StringIO(), lambda s: io.StringIO(s.getvalue())),
                              (io.BytesIO(), lambda s: io.BytesIO(s.getvalue()))):
        zucommon.dump(members, stream, format="streamed")
        document = zucommon.load(read_back(stream))
        assert dict(document) == members and document.format == "streamed"
    path = tmp_path / "document.json"
    with open(path, "w", encoding="utf-8") as text_file:
        zucommon.dump(members, text_file)
    with open(path, "rb") as binary_file:
        assert zucommon.load(binary_file).members == members
    with open(path, "ab") as binary_file:
        zucommon.dump(members, binary_file)  # a binary file gets UTF-8
    assert path.read_bytes().count(b'"Version": 1') == 2
    with open(path, encoding="utf-8") as text_file:  # the first document; the rest is not read
        assert zucommon.load(text_file).members == members
    zucommon.dump(members, tmp_path / "saved.json")  # a path: as save
    assert zucommon.load(str(tmp_path / "saved.json")).members == members


def test_archive_classes_take_path_objects(tmp_path):
    path = tmp_path / "archive.json"
    output = zucommon.OutputArchive()
    output.add_string("Name", "x")
    output.close()
    output.save(path)
    archive = zucommon.InputArchive.from_file(path)
    assert archive.valid and archive.get_string("Name") == "x"
    assert zucommon.InputArchive.from_file(str(path).encode()).valid
    with pytest.raises(TypeError):
        zucommon.InputArchive.from_file(5)


def value_text(type_name, data):
    return '{"Version": 1, "v": {"Type": "%s", "Data": %s}}' % (type_name, data)


NARROWED = [
    ("CHAR", "300", 44, "Data is 300 and reads as 44: out of range for char"),
    ("INT32", "4294967296", 0, "Data is 4294967296 and reads as 0: out of range for int32"),
    ("FLOAT", "1e39", float("inf"), "Data is 1e+39 and reads as inf: beyond float range"),
    ("UINT32", "-1", 2**32 - 1, "Data is -1 and reads as 4294967295: a negative number read as unsigned"),
    ("INT64", "2.9", 2, "Data is 2.9 and reads as 2: a fraction read as an integer"),
    ("VEC3_INT32", "[1, 2, 2.5]", [1, 2, 2], "Data[2] is 2.5 and reads as 2: a fraction read as an integer"),
    ("ARRAY_UINT32", "[1, 4294967297]", [1, 1], "Data[1] is 4294967297 and reads as 1: out of range for uint32"),
]


@pytest.mark.parametrize("type_name, data, narrowed, reason", NARROWED, ids=[c[0] for c in NARROWED])
def test_strict_reading_refuses_numbers_that_read_back_as_others(type_name, data, narrowed, reason):
    text = value_text(type_name, data)
    read = zucommon.loads(text)["v"]  # the document format's rules
    assert (read.tolist() if hasattr(read, "tolist") else read) == narrowed
    with pytest.raises(zucommon.DocumentError) as raised:
        zucommon.loads(text, strict=True)
    assert str(raised.value) == "the value at v does not read back (strict): " + reason


@pytest.mark.parametrize("type_name, data", [
    ("FLOAT", "0.1"), ("CHAR", "-128"), ("UINT64", "18446744073709551615"),
    ("ARRAY_UINT64", "[-1, 5]"),  # 64-bit elements are written as the signed numbers of their bits
    ("BOOL", "true"), ("STRING", '"x"'), ("VEC2_BOOL", "[0, 1]"),
])
def test_strict_reading_takes_what_reads_back(type_name, data):
    assert zucommon.loads(value_text(type_name, data), strict=True)["v"] is not None
    members = {t.name: zucommon.Variant(sample(t), t) for t in VALUE_TYPES}
    assert zucommon.loads(zucommon.dumps(members), strict=True).keys() == members.keys()
