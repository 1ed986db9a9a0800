"""Shared fixtures: a sample value of every data type, and the zucommon tool."""

import os
import shutil

import numpy
import pytest

import zucommon
from zucommon import DataType

ELEMENT_DTYPES = {
    "FLOAT": numpy.float32, "DOUBLE": numpy.float64, "BOOL": numpy.bool_, "CHAR": numpy.int8,
    "INT32": numpy.int32, "UINT32": numpy.uint32, "INT64": numpy.int64, "UINT64": numpy.uint64,
}
NO_VALUES = {DataType.ENUM, DataType.ARRAY_STRING}
TEXT = "Grüße, \"quoted\"\tand\\more\n\x01 😀"


def record_shape(name):
    """(shape, element dtype) of a record type's short name."""
    kind, element = name.split("_")
    if kind.startswith("MATRIX"):
        side = int(kind[-1])
        return (side, side), ELEMENT_DTYPES[element]
    if kind == "NORMAL":
        return (3,), ELEMENT_DTYPES[element]
    return (int(kind[-1]),), ELEMENT_DTYPES[element]


def extremes(dtype, count):
    """count elements of dtype that reach the ends of its range."""
    dtype = numpy.dtype(dtype)
    if dtype.kind == "b":
        values = [True, False]
    elif dtype.kind == "f":
        info = numpy.finfo(dtype)
        values = [0.1, -info.max, info.tiny, float(info.smallest_subnormal), -0.0, 1e-3, 12345.678]
    else:
        info = numpy.iinfo(dtype)
        values = [info.min, info.max, 0, 1, info.max // 3]
    return numpy.array([values[i % len(values)] for i in range(count)], dtype=dtype)


def sample(data_type):
    """A value of data_type as Python gives it, reaching the ends of its range."""
    name = data_type.name
    scalars = {
        "VOID": None, "BOOL": True, "CHAR": -128, "INT32": -2**31, "UINT32": 2**32 - 1,
        "INT64": -2**63, "UINT64": 2**64 - 1, "FLOAT": float(numpy.float32(0.1)),
        "DOUBLE": 0.1, "BYTE": 255, "POINTER": None, "STRING": TEXT,
    }
    if name in scalars:
        return scalars[name]
    if name == "INTERFACE":
        return zucommon.Variant(5, DataType.INT32)
    if name.startswith("ARRAY_"):
        return extremes(ELEMENT_DTYPES[name[len("ARRAY_"):]], 7)
    shape, dtype = record_shape(name)
    return extremes(dtype, int(numpy.prod(shape))).reshape(shape)


VALUE_TYPES = [t for t in DataType if t not in NO_VALUES]


@pytest.fixture(scope="session")
def tool():
    """The zucommon command-line tool of the same build."""
    path = os.environ.get("ZUCOMMON_TOOL") or shutil.which("zucommon")
    if not path or not os.path.exists(path):
        pytest.fail("set ZUCOMMON_TOOL to the zucommon tool (build/<preset>/tools/zucommon)")
    return path
