"""Image buffers and their numpy views: the views alias the pixels, outlive
the buffer's Python name and stay valid whatever the buffer does next."""

import gc

import numpy
import pytest

import zucommon
from zucommon import DataType


def address(array):
    return array.__array_interface__["data"][0]


@pytest.mark.parametrize("channels, data_type, dtype", [
    (1, DataType.FLOAT, numpy.float32), (3, DataType.BYTE, numpy.uint8), (4, DataType.FLOAT, numpy.float32),
])
def test_the_view_has_the_buffer_s_shape_and_component_type(channels, data_type, dtype):
    image = zucommon.ImageBuffer(5, 3, channels, data_type)
    view = numpy.asarray(image)
    assert view.shape == (3, 5, channels) == image.shape and view.dtype == dtype
    assert view.flags.writeable and view.strides[0] == image.row_stride
    assert image.data_size == view.nbytes and address(view) % 64 == 0


def test_views_alias_the_pixels():
    image = zucommon.ImageBuffer(4, 4, 4, DataType.FLOAT)
    first, second = numpy.asarray(image), numpy.asarray(image)
    assert address(first) == address(second)
    first[1, 2, 3] = 42.0
    assert second[1, 2, 3] == 42.0


def test_a_view_outlives_the_buffer_s_name_and_its_storage():
    image = zucommon.ImageBuffer(8, 8, 1, DataType.BYTE)
    view = numpy.asarray(image)
    view[:] = 9
    del image
    gc.collect()
    view[0, 0, 0] = 10
    assert int(view.sum()) == 9 * 64 + 1

    kept = zucommon.ImageBuffer(2, 2, 1, DataType.FLOAT)
    pixels = numpy.asarray(kept)
    pixels[:] = 1.5
    kept.deallocate()  # the view holds the pixels on
    kept.allocate(1, 1, 1, DataType.FLOAT)
    assert pixels.sum() == 6.0
    kept.release()
    assert pixels.sum() == 6.0


def test_shared_data_is_seen_from_both_buffers():
    source = zucommon.ImageBuffer(3, 2, 3, DataType.BYTE)
    target = zucommon.ImageBuffer()
    source.share_data(target)
    assert source.share_count == target.share_count >= 2
    numpy.asarray(source)[0, 1, 2] = 200
    assert numpy.asarray(target)[0, 1, 2] == 200
    numpy.asarray(target)[1, 2, 0] = 7
    assert numpy.asarray(source)[1, 2, 0] == 7


def test_creating_from_an_array_copies_it_in():
    pixels = numpy.arange(24, dtype=numpy.float32).reshape(2, 3, 4)
    image = zucommon.ImageBuffer.from_array(pixels)
    assert (image.width, image.height, image.channels) == (3, 2, 4)
    assert image.component_type == DataType.FLOAT
    pixels[0, 0, 0] = -1
    view = numpy.asarray(image)
    assert view[0, 0, 0] == 0 and view.tolist() == numpy.arange(24).reshape(2, 3, 4).tolist()
    grey = zucommon.ImageBuffer.from_array(numpy.full((2, 5), 3, dtype=numpy.uint8))
    assert grey.shape == (2, 5, 1) and grey.component_type == DataType.BYTE
    transposed = zucommon.ImageBuffer.from_array(numpy.arange(6, dtype=numpy.uint8).reshape(2, 3).T)
    assert numpy.asarray(transposed)[:, :, 0].tolist() == [[0, 3], [1, 4], [2, 5]]


def test_asking_for_another_dtype_gives_a_converted_copy():
    image = zucommon.ImageBuffer.from_array(numpy.full((1, 2, 1), 2, dtype=numpy.uint8))
    converted = numpy.asarray(image, dtype=numpy.float64)
    converted[:] = 5
    assert converted.dtype == numpy.float64 and numpy.asarray(image).tolist() == [[[2], [2]]]


@pytest.mark.parametrize("array, error, message", [
    (numpy.zeros((2, 2), numpy.float64), TypeError, "an image holds float32 or uint8 components, not float64"),
    (numpy.zeros((2, 2, 2), numpy.uint8), zucommon.Error, ": 2 channels; an image has 1, 3 or 4"),
    (numpy.zeros(4, numpy.uint8), ValueError,
     "an image array has shape (height, width) or (height, width, channels), not (4,)"),
    (numpy.zeros((0, 3), numpy.uint8), zucommon.Error, ": the size is 3x0; width and height are 1 or more"),
    ("pixels", ValueError, "an image array has shape (height, width) or (height, width, channels), not (1,)"),
])
def test_arrays_an_image_cannot_hold(array, error, message):
    with pytest.raises(error) as raised:
        zucommon.ImageBuffer.from_array(array)
    assert str(raised.value).endswith(message)


def test_a_buffer_is_a_value_and_has_parameters():
    image = zucommon.ImageBuffer(2, 2, 1, DataType.BYTE)
    assert len(image.parameters) == 0 and not image.parameters.modified
    variant = zucommon.Variant(image)
    assert variant.type == DataType.INTERFACE and variant.value == image


@pytest.mark.parametrize("shape, dtype, data_type", [
    ((3, 5), numpy.uint8, DataType.BYTE), ((3, 5, 4), numpy.uint8, DataType.BYTE),
    ((2, 7), numpy.float32, DataType.FLOAT), ((2, 7, 3), numpy.float32, DataType.FLOAT),
])
def test_images_through_the_buffer_protocol(shape, dtype, data_type):
    pixels = numpy.arange(numpy.prod(shape)).astype(dtype).reshape(shape)
    for source in (pixels, memoryview(pixels)):
        image = zucommon.ImageBuffer.from_array(source)
        assert image.component_type == data_type and image.shape[:2] == shape[:2]
    view = memoryview(image)
    assert view.shape == image.shape and view.format == numpy.dtype(dtype).char
    assert view.strides[0] == image.row_stride and not view.readonly
    assert numpy.array_equal(numpy.asarray(view).reshape(shape), pixels)
    view[0, 0, 0] = 7
    assert numpy.asarray(image)[0, 0, 0] == 7
    copied = zucommon.ImageBuffer.from_array(view)
    assert numpy.array_equal(numpy.asarray(copied), numpy.asarray(image))
    image.release()
    assert view[0, 0, 0] == 7  # the view holds the pixels on


def test_what_has_no_pixels_gives_no_buffer():
    with pytest.raises(zucommon.Error):
        memoryview(zucommon.ImageBuffer())
    released = zucommon.ImageBuffer(1, 1, 1, DataType.BYTE)
    released.release()
    with pytest.raises(ValueError):
        memoryview(released)
    with pytest.raises(TypeError):
        zucommon.ImageBuffer.from_array(numpy.zeros((2, 2), numpy.float64))
