"""Parameters: the three values, commits decided by a Python change handler,
value sources."""

import gc
import weakref

import pytest

import zucommon
from zucommon import DataType

IMAGE = zucommon.INTERFACE_IDS["IImageBuffer"]


def test_values_of_a_parameter_without_handler_commit_at_once():
    gain = zucommon.Parameter("Gain", DataType.FLOAT, 0.5, user_data=77)
    assert (gain.name, gain.type, gain.user_data, gain.transient) == ("Gain", DataType.FLOAT, 77, False)
    assert gain.value == gain.committed_value == gain.default_value == 0.5
    gain.set(0.25)
    assert gain.value == gain.committed_value == 0.25 and not gain.is_modified
    gain.reset()
    assert gain.value == 0.5 and gain.default_value == 0.5


def test_a_handler_that_returns_false_leaves_the_change_pending():
    calls = []

    def handler(parameter):
        calls.append((parameter.name, parameter.value))
        return False

    level = zucommon.Parameter("Level", DataType.INT32, 1, handler=handler)
    level.set(5)
    assert calls == [("Level", 5)]
    assert level.value == 5 and level.committed_value == 1 and level.is_modified
    level.commit()
    assert level.committed_value == 5 and not level.is_modified and len(calls) == 1


@pytest.mark.parametrize("answer, committed", [(None, 2), (True, 2), (False, 1), (0, 2)])
def test_only_false_defers(answer, committed):
    parameter = zucommon.Parameter("P", DataType.INT64, 1, handler=lambda p: answer)
    parameter.set(2)
    assert parameter.committed_value == committed


def test_what_the_handler_raises_reaches_the_caller_and_the_change_still_commits():
    def handler(parameter):
        raise LookupError("handler failed")

    parameter = zucommon.Parameter("P", DataType.STRING, "a", handler=handler)
    with pytest.raises(LookupError, match="handler failed"):
        parameter.set("b")
    assert parameter.committed_value == "b"
    parameter.set  # the handler's error is not raised twice
    with pytest.raises(LookupError):
        parameter.reset()
    assert parameter.value == "a"


@pytest.mark.parametrize("value, error", [
    ("text", TypeError), (2**40, OverflowError), (zucommon.Variant(1.0, DataType.DOUBLE), zucommon.Error),
    (zucommon.ImageBuffer(), zucommon.Error),
])
def test_values_a_parameter_refuses(value, error):
    parameter = zucommon.Parameter("P", DataType.INT32, 3)
    with pytest.raises(error):
        parameter.set(value)
    assert parameter.value == 3


def test_a_parameter_that_accepts_image_buffers_holds_one():
    picture = zucommon.Parameter("Picture", DataType.INTERFACE, None, accepts=IMAGE)
    assert picture.source_type == DataType.INTERFACE and picture.value is None
    image = zucommon.ImageBuffer(2, 2, 3, DataType.BYTE)
    picture.set(image)
    assert picture.value == image and picture.committed_value == image
    with pytest.raises(zucommon.Error) as refused:
        picture.set(zucommon.Variant(zucommon.Variant(1)))
    assert refused.value.status == zucommon.Status.INVALID_ARGUMENT
    picture.set(None)
    assert picture.value is None


def test_parameters_made_with_wrong_arguments():
    with pytest.raises(zucommon.Error):
        zucommon.Parameter("", DataType.INT32, 1)
    with pytest.raises(TypeError):
        zucommon.Parameter("P", DataType.INT32, 1, handler=5)
    with pytest.raises(OverflowError):
        zucommon.Parameter("P", DataType.BYTE, 300)
    assert zucommon.Parameter("T", DataType.BOOL, False, transient=True).transient


@pytest.mark.parametrize("change", [lambda p: p.set(2), lambda p: p.reset()])
def test_a_handler_that_releases_its_own_parameter(change):
    seen = []

    def handler(parameter):
        parameter.release()
        seen.append(parameter.released)
        with pytest.raises(ValueError):
            parameter.value

    parameter = zucommon.Parameter("P", DataType.INT32, 1, handler=handler)
    change(parameter)
    assert seen == [True] and parameter.released
    with pytest.raises(ValueError):
        change(parameter)
    zucommon.Parameter("Next", DataType.INT32, 1).set(2)  # lets go of what was kept


def test_what_a_handler_raises_after_releasing_its_parameter_still_reaches_the_caller():
    def handler(parameter):
        parameter.release()
        raise LookupError("after release")

    parameter = zucommon.Parameter("P", DataType.INT32, 1, handler=handler)
    with pytest.raises(LookupError, match="after release"):
        parameter.set(2)
    assert parameter.released


class Device:
    """An object whose parameter's handler is its own bound method."""

    def __init__(self, picture):
        self.changes = 0
        self.picture = zucommon.Parameter("Picture", DataType.INTERFACE, picture, accepts=IMAGE,
                                          handler=self.changed)

    def changed(self, parameter):
        self.changes += 1


def test_an_object_held_by_its_parameter_s_handler_is_collected():
    image = zucommon.ImageBuffer(2, 2, 1, DataType.BYTE)
    device = Device(image)
    device.picture.set(image)
    assert device.changes == 1
    collected = weakref.ref(device)
    del device
    gc.collect()
    assert collected() is None
    other = zucommon.Parameter("Other", DataType.INTERFACE, None, accepts=IMAGE)
    other.set(image)  # the collected parameter no longer holds the image
    assert other.value == image
