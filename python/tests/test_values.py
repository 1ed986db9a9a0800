"""Variants from Python: every data type set and read back, types inferred
only where one fits, and values that do not fit refused."""

import copy
import math
import pickle

import numpy
import pytest

import zucommon
from zucommon import DataType

from conftest import NO_VALUES, VALUE_TYPES, record_shape, sample


def same(a, b):
    """Equal values, bit for bit for numbers."""
    if isinstance(a, numpy.ndarray):
        return isinstance(b, numpy.ndarray) and a.dtype == b.dtype and a.shape == b.shape \
            and a.tobytes() == b.tobytes()
    if isinstance(a, float):
        return isinstance(b, float) and numpy.float64(a).tobytes() == numpy.float64(b).tobytes()
    return type(a) is type(b) and a == b


def test_data_type_holds_the_65_codes_by_short_name():
    assert len(DataType) == 65
    assert DataType.VOID == 0 and DataType.VEC3_FLOAT == 14 and DataType.ARRAY_STRING == 64
    assert [t.value for t in DataType] == list(range(65))


@pytest.mark.parametrize("data_type", [t for t in VALUE_TYPES if t not in (DataType.POINTER, DataType.INTERFACE)],
                         ids=lambda t: t.name)
def test_every_type_reads_back_what_was_set(data_type):
    value = sample(data_type)
    variant = zucommon.Variant(value, data_type)
    assert variant.type == data_type
    if data_type == DataType.VOID:
        assert variant.value is None and not variant.holds_value
    elif isinstance(value, numpy.ndarray):
        assert same(variant.value, value)
    else:
        assert same(variant.value, value)


@pytest.mark.parametrize("name", ["VEC3_FLOAT", "POINT2_UINT64", "NORMAL_DOUBLE", "COLOR4_FLOAT",
                                  "MATRIX3_FLOAT", "MATRIX4_DOUBLE", "VEC2_BOOL", "VEC4_CHAR"])
def test_records_are_numpy_arrays_of_their_shape_and_element(name):
    shape, dtype = record_shape(name)
    value = zucommon.Variant(sample(DataType[name]), DataType[name]).value
    assert value.shape == shape and value.dtype == dtype


def test_matrix4_double_is_a_4x4_float64_array_and_takes_a_flat_sequence():
    variant = zucommon.Variant(range(16), DataType.MATRIX4_DOUBLE)
    assert variant.value.shape == (4, 4) and variant.value.dtype == numpy.float64
    assert variant.value[1, 0] == 4.0 and variant.byte_size == 128 and variant.element_count == 16


def test_pointer_and_interface_values():
    assert zucommon.Variant(0x1000, DataType.POINTER).value == 0x1000
    assert zucommon.Variant(None, DataType.POINTER).value is None
    inner = zucommon.Variant(5, DataType.INT32)
    outer = zucommon.Variant(inner)
    assert outer.type == DataType.INTERFACE
    held = outer.value
    assert isinstance(held, zucommon.Variant) and held == inner and held.value == 5
    cloned, copied = outer.clone().value, outer.copy().value
    deep, shallow = copy.deepcopy(outer).value, copy.copy(outer).value
    assert cloned == copied == deep == shallow == inner  # equal values
    copied.value = 6  # a copy shares the held Variant, a clone holds one of its own
    assert inner.value == shallow.value == 6 and cloned.value == deep.value == 5


@pytest.mark.parametrize("value, expected", [
    (None, DataType.VOID), (True, DataType.BOOL), (7, DataType.INT64), (0.5, DataType.DOUBLE),
    ("x", DataType.STRING), (numpy.int8(-3), DataType.CHAR), (numpy.uint8(3), DataType.BYTE),
    (numpy.float32(0.5), DataType.FLOAT), (numpy.uint64(3), DataType.UINT64),
    (numpy.arange(3, dtype=numpy.uint32), DataType.ARRAY_UINT32),
    (numpy.zeros(2, numpy.float32), DataType.ARRAY_FLOAT), (numpy.bool_(True), DataType.BOOL),
])
def test_a_type_is_implied_only_where_one_fits(value, expected):
    assert zucommon.Variant(value).type == expected


@pytest.mark.parametrize("value", [[1.0, 2.0, 3.0], (1, 2), numpy.zeros((4, 4)),
                                   numpy.zeros(3, numpy.int16), b"bytes", {"a": 1}, object()])
def test_values_that_fit_several_types_need_the_type(value):
    with pytest.raises(TypeError, match="give the type"):
        zucommon.Variant(value)


M = DataType
REFUSED = [
    (256, M.BYTE, OverflowError), (-1, M.BYTE, OverflowError), (-129, M.CHAR, OverflowError),
    (128, M.CHAR, OverflowError), (2**31, M.INT32, OverflowError), (-1, M.UINT32, OverflowError),
    (2**32, M.UINT32, OverflowError), (2**63, M.INT64, OverflowError),
    (2**64, M.UINT64, OverflowError), (-1, M.UINT64, OverflowError), (1e39, M.FLOAT, OverflowError),
    (-1e39, M.FLOAT, OverflowError), (2**1024, M.DOUBLE, OverflowError),
    (1.5, M.INT32, TypeError), (True, M.INT64, TypeError), (numpy.bool_(True), M.UINT32, TypeError),
    (1, M.BOOL, TypeError), ("1", M.DOUBLE, TypeError), (None, M.INT32, TypeError),
    (5, M.STRING, TypeError), (object(), M.INTERFACE, TypeError), (-1, M.POINTER, OverflowError),
    ("x", M.VOID, TypeError),
    ([1, 2], M.VEC3_FLOAT, ValueError), (numpy.zeros((3, 3)), M.MATRIX4_FLOAT, ValueError),
    ([1.5, 2, 3], M.VEC3_INT32, TypeError), ([2**31, 0], M.VEC2_INT32, OverflowError),
    ([1, 0], M.VEC2_BOOL, TypeError), (["a", "b"], M.VEC2_DOUBLE, TypeError),
    ([1e39, 0, 0], M.COLOR3_FLOAT, OverflowError), ([-1, 0], M.POINT2_UINT64, OverflowError),
    (numpy.zeros((2, 2)), M.ARRAY_DOUBLE, ValueError), ([1.5], M.ARRAY_INT32, TypeError),
    ([2**63, 0], M.VEC2_INT64, OverflowError), ([2**64, 0], M.VEC2_UINT64, OverflowError),
    ([-2**63 - 1, 0, 0], M.VEC3_INT64, OverflowError), ([2**63, 0], M.POINT2_INT64, OverflowError),
    ([-1], M.ARRAY_UINT64, OverflowError), (numpy.array([-1]), M.ARRAY_UINT32, OverflowError),
    (numpy.array([2**40]), M.ARRAY_INT32, OverflowError), ([2**64], M.ARRAY_UINT64, OverflowError),
    (numpy.array([1e39]), M.ARRAY_FLOAT, OverflowError), ([True], M.ARRAY_INT64, TypeError),
    ("123", M.ARRAY_INT32, TypeError), (5, M.ARRAY_DOUBLE, TypeError),
    ("\ud800", M.STRING, ValueError), ("a\udfffb", M.STRING, ValueError),
    (b"\xff", M.STRING, ValueError), (b"\xc0\x80", M.STRING, ValueError),
    (b"\xed\xa0\x80", M.STRING, ValueError), (b"\xf4\x90\x80\x80", M.STRING, ValueError),
    (1, M.ENUM, ValueError), ([], M.ARRAY_STRING, ValueError), (1, 65, ValueError),
    (1, -1, ValueError), (1, "INT32", TypeError),
]


@pytest.mark.parametrize("value, data_type, error", REFUSED,
                         ids=["%s-%s" % (getattr(t, "name", t), type(v).__name__) for v, t, _ in REFUSED])
def test_values_that_do_not_fit_raise_and_leave_the_variant_as_it_was(value, data_type, error):
    variant = zucommon.Variant(-7, DataType.INT32)
    with pytest.raises(error):
        variant.set(value, data_type)
    assert variant.type == DataType.INT32 and variant.value == -7


@pytest.mark.parametrize("name", ["VEC3_FLOAT", "POINT3_FLOAT", "NORMAL_FLOAT", "COLOR3_FLOAT",
                                  "VEC2_INT64", "POINT2_INT64", "MATRIX3_DOUBLE"])
def test_a_record_s_errors_name_the_type_asked_for(name):
    """Records of one shape and element share their conversion, not their name."""
    with pytest.raises(ValueError, match="^%s takes " % name):
        zucommon.Variant([1] * 5, DataType[name])
    shape, _ = record_shape(name)
    with pytest.raises(TypeError, match="^%s takes " % name):
        zucommon.Variant(numpy.full(shape, "a", dtype=object), DataType[name])


@pytest.mark.parametrize("name, elements", [
    ("VEC2_UINT64", [2**64 - 1, 0]), ("VEC2_INT64", [-2**63, 2**63 - 1]),
    ("VEC3_UINT64", [2**64 - 1, 2**53 + 1, 1]), ("POINT2_INT64", [2**53 + 1, -2**53 - 1]),
    ("VEC4_INT64", [numpy.int64(2**62 + 1), 2, 3, 4]),
])
def test_64_bit_integer_records_take_python_ints_exactly(name, elements):
    variant = zucommon.Variant(elements, DataType[name])
    assert variant.value.tolist() == [int(e) for e in elements]


def test_wide_numpy_arrays_convert_when_every_element_fits():
    variant = zucommon.Variant(numpy.array([1, 2**31 - 1], dtype=numpy.int64), DataType.ARRAY_INT32)
    assert variant.value.dtype == numpy.int32 and variant.value.tolist() == [1, 2**31 - 1]
    variant.set(numpy.array([0.5, math.inf, math.nan]), DataType.ARRAY_FLOAT)
    assert variant.value[0] == 0.5 and math.isinf(variant.value[1]) and math.isnan(variant.value[2])
    variant.set([2**64 - 1, 0], DataType.ARRAY_UINT64)
    assert variant.value.tolist() == [2**64 - 1, 0]
    strided = numpy.arange(10, dtype=numpy.float64)[::3]
    variant.set(strided)
    assert variant.value.tolist() == [0.0, 3.0, 6.0, 9.0]


def test_setting_value_keeps_the_held_type():
    variant = zucommon.Variant(1, DataType.UINT32)
    variant.value = 7
    assert variant.type == DataType.UINT32
    with pytest.raises(OverflowError):
        variant.value = -1
    empty = zucommon.Variant()
    empty.value = 0.5
    assert empty.type == DataType.DOUBLE


def test_copies_and_moves():
    source = zucommon.Variant(numpy.arange(4, dtype=numpy.int64))
    target = zucommon.Variant()
    target.copy_from(source)
    assert target.value.tolist() == [0, 1, 2, 3] and source.type == DataType.ARRAY_INT64
    held = zucommon.Variant(zucommon.ImageBuffer())
    moved = zucommon.Variant()
    moved.move_from(held)
    assert held.type == DataType.VOID and moved.type == DataType.INTERFACE
    assert isinstance(moved.value, zucommon.ImageBuffer)
    moved.clear()
    assert moved.type == DataType.VOID


def test_float_holds_the_float32_value():
    variant = zucommon.Variant(0.1, DataType.FLOAT)
    assert variant.value == float(numpy.float32(0.1)) != 0.1


def test_types_without_values_are_named_but_refused():
    for data_type in NO_VALUES:
        with pytest.raises(ValueError, match="carries no values"):
            zucommon.Variant(1, data_type)


@pytest.mark.parametrize("data_type", [t for t in VALUE_TYPES if t not in (DataType.POINTER, DataType.INTERFACE)],
                         ids=lambda t: t.name)
def test_variants_compare_copy_and_pickle_by_value(data_type):
    variant = zucommon.Variant(sample(data_type), data_type)
    twin = zucommon.Variant(sample(data_type), data_type)
    assert variant == twin and not variant != twin
    for duplicate in (copy.copy(variant), copy.deepcopy(variant), pickle.loads(pickle.dumps(variant))):
        assert duplicate == variant and duplicate is not variant
        assert duplicate.type == data_type and same(duplicate.value, variant.value)


@pytest.mark.parametrize("other", [
    zucommon.Variant(5, DataType.INT64), zucommon.Variant(6, DataType.INT32),
    zucommon.Variant([5, 0, 0], DataType.VEC3_INT32), zucommon.Variant(), 5, "5",
])
def test_variants_of_another_type_or_value_differ(other):
    variant = zucommon.Variant(5, DataType.INT32)
    assert variant != other and not variant == other


def test_variant_equality_follows_the_held_values():
    image = zucommon.ImageBuffer(1, 1, 1, DataType.BYTE)
    assert zucommon.Variant(image) == zucommon.Variant(image) != zucommon.Variant(zucommon.ImageBuffer())
    assert zucommon.Variant(math.nan) != zucommon.Variant(math.nan)  # as floats compare
    assert zucommon.Variant(numpy.array([1.0, 2.0])) != zucommon.Variant(numpy.array([1.0, 2.0, 3.0]))
    with pytest.raises(TypeError):
        hash(zucommon.Variant(1))  # a value that can change is not a key
    assert copy.copy(zucommon.Variant(image)).value == image
    with pytest.raises(TypeError):
        pickle.dumps(zucommon.Variant(image))


def test_the_module_lists_its_own_names():
    names = dir(zucommon)
    assert set(zucommon.__all__) <= set(names)
    for foreign in ("Any", "Mapping", "Optional", "Union", "os", "Iterable", "_zucommon"):
        assert foreign not in names
