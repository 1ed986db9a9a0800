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


LIBRARY_FAILURES = [
    ("image of width 0", lambda: zucommon.ImageBuffer(0, 1, 1, DataType.FLOAT), Status.INVALID_ARGUMENT, "IImage::Allocate"),
    ("image of 2 channels", lambda: zucommon.ImageBuffer(1, 1, 2, DataType.FLOAT), Status.INVALID_ARGUMENT, "IImage::Allocate"),
    ("image of doubles", lambda: zucommon.ImageBuffer(1, 1, 1, DataType.DOUBLE), Status.INVALID_ARGUMENT, "IImage::Allocate"),
    ("width of an empty image", lambda: zucommon.ImageBuffer().width, Status.INVALID_OPERATION, "IImage::GetWidth"),
    ("view of an empty image", lambda: numpy.asarray(zucommon.ImageBuffer()), Status.INVALID_OPERATION, "IImageBuffer::ShareData"),
    ("text that is not JSON", lambda: zucommon.loads("not json"), Status.ERROR, "IInputArchive::IsValid"),
    ("no version", lambda: zucommon.loads('{"Format": "x"}'), Status.ERROR, "IInputArchive::IsValid"),
    ("negative version", lambda: zucommon.loads('{"Version": -1}'), Status.ERROR, "IInputArchive::IsValid"),
    ("empty text", lambda: zucommon.loads(""), Status.INVALID_ARGUMENT, "IInputArchiveFactory::CreateFromText"),
    ("value of the wrong kind", lambda: zucommon.loads('{"Version": 1, "Gain": {"Type": "FLOAT", "Data": "loud"}}'),
     Status.ERROR, "IInputArchive::GetVariant at Gain"),
    ("unknown type name", lambda: zucommon.loads('{"Version": 1, "A": [{"Type": "HALF", "Data": 1}]}'),
     Status.ERROR, "IInputArchive::GetVariant at A[0]"),
    ("empty format", lambda: zucommon.OutputArchive(""), Status.INVALID_ARGUMENT, "IOutputArchiveFactory::CreateArchive"),
    ("integral of a float type", lambda: zucommon.OutputArchive().add_integral("k", 1, DataType.FLOAT),
     Status.INVALID_ARGUMENT, "IOutputArchive::AddIntegral"),
    ("number of an integral type", lambda: zucommon.OutputArchive().add_floating_point_number("k", 1.0, DataType.INT32),
     Status.INVALID_ARGUMENT, "IOutputArchive::AddFloatingPointNumber"),
    ("missing key at the root", lambda: zucommon.OutputArchive().add_bool(None, True), Status.INVALID_ARGUMENT, "IOutputArchive::AddBool"),
    ("array of a scalar type", lambda: zucommon.OutputArchive().add_array("k", 1, DataType.INT32), Status.INVALID_ARGUMENT, "IOutputArchive::AddArray"),
    ("text of an open archive", lambda: zucommon.OutputArchive().text(), Status.INVALID_OPERATION, "IOutputArchive::SaveToVariant"),
    ("writing after close", lambda: closed_output().add_null("k"), Status.INVALID_OPERATION, "IOutputArchive::AddNull"),
    ("scalar of the wrong kind", lambda: zucommon.InputArchive.from_text('{"Version": 1, "s": "x"}').get_scalar("s", DataType.INT32),
     Status.ERROR, "IInputArchive::GetScalar"),
    ("missing member", lambda: zucommon.InputArchive.from_text('{"Version": 1}').get_string("nothing"), Status.ERROR, "IInputArchive::GetStringView"),
    ("array of strings", lambda: zucommon.InputArchive.from_text('{"Version": 1, "a": []}').get_array("a", DataType.ARRAY_STRING),
     Status.INVALID_ARGUMENT, "IInputArchive::GetArray"),
    ("object of no class", lambda: zucommon.InputArchive.from_text('{"Version": 1}').create_object("x", uuid.UUID(int=1)),
     Status.NO_INTERFACE, "IObjectFactory::CreateObject"),
]


@pytest.mark.parametrize("case, call, status, text", LIBRARY_FAILURES, ids=[c[0] for c in LIBRARY_FAILURES])
def test_failed_calls_raise_error_with_status_and_call(case, call, status, text):
    with pytest.raises(zucommon.Error) as raised:
        call()
    error = raised.value
    assert error.status == status and error.code == int(status) and isinstance(error.status, Status)
    assert error.call.startswith(text)
    assert str(error) == "%s failed with STATUS_%s" % (error.call, status.name)
    assert isinstance(error, RuntimeError)


@pytest.mark.parametrize("text, reason", [
    ("not json", "at line 1, column 2"), ('{"Format": 1}', '"Version": the member is missing'),
    ("[1]", "not an object"), ('{"Version": -1}', "it is -1"),
])
def test_a_refused_document_says_why(text, reason):
    with pytest.raises(zucommon.Error, match=reason):
        zucommon.loads(text)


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
    with pytest.raises((RecursionError, zucommon.Error)):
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
