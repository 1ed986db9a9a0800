"""No call leaks: each kind of call repeated 100,000 times leaves neither
Python's traced memory nor the process's resident memory grown."""

import os
import tracemalloc
import uuid

import numpy
import pytest

import zucommon
from zucommon import DataType

ITERATIONS = 100000
DOCUMENT = zucommon.dumps({"a": 1, "b": {"c": [0.5, "x"]}, "v": zucommon.Variant([1, 2, 3], DataType.VEC3_FLOAT)})
IMAGE = zucommon.ImageBuffer(8, 8, 4, DataType.FLOAT)
HANDLED = zucommon.Parameter("P", DataType.INT32, 0, handler=lambda parameter: False)
SOURCE = zucommon.Parameter("S", DataType.INTERFACE, None, accepts=zucommon.INTERFACE_IDS["IImageBuffer"])


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096


def refused():
    try:
        zucommon.Variant(300, DataType.BYTE)
    except OverflowError:
        pass
    try:
        zucommon.ImageBuffer().width
    except zucommon.Error:
        pass


def parameter_round():
    HANDLED.set(5)
    HANDLED.commit()
    HANDLED.reset()
    SOURCE.set(IMAGE)
    SOURCE.set(None)


def archive_round():
    archive = zucommon.InputArchive.from_text(DOCUMENT)
    with archive.scope("b"):
        with archive.scope("c"):
            archive.get_variant(1)


def component_round():
    """The example component's object made, its parameters set and committed."""
    if not hasattr(component_round, "factory"):
        component_round.factory = zucommon.load_component(os.environ["ZUCOMMON_COMPONENT"])
    exposure = component_round.factory.create("example::ExposureFilter",
                                              uuid.UUID("1f2005ac-c2af-66fd-9542-c903d397470b"))
    gain = exposure.parameters["Gain"]
    gain.set(2.0)
    gain.commit()


class Holder:
    """Held by its own parameter's handler: a cycle only the collector breaks."""

    def __init__(self):
        self.parameter = zucommon.Parameter("P", DataType.INT32, 0, handler=self.changed)

    def changed(self, parameter):
        return True


CALLS = {
    "object held by its handler": Holder,
    "component": component_round,
    "scalar variant": lambda: zucommon.Variant(0.5, DataType.FLOAT).value,
    "record variant": lambda: zucommon.Variant(numpy.eye(4), DataType.MATRIX4_DOUBLE).value,
    "array variant": lambda: zucommon.Variant(numpy.arange(16, dtype=numpy.int64)).value,
    "string variant": lambda: zucommon.Variant("Grüße").value,
    "interface variant": lambda: zucommon.Variant(IMAGE).value,
    "loads": lambda: zucommon.loads(DOCUMENT),
    "dumps": lambda: zucommon.dumps({"a": 1, "b": [0.5, "x"]}),
    "image view": lambda: numpy.asarray(IMAGE),
    "image from array": lambda: zucommon.ImageBuffer.from_array(numpy.zeros((2, 2), numpy.uint8)),
    "parameters": parameter_round,
    "archive scopes": archive_round,
    "errors": refused,
    "uuid6": zucommon.uuid6,
}


@pytest.mark.parametrize("kind", list(CALLS))
def test_no_leak_over_many_calls(kind):
    call = CALLS[kind]
    for _ in range(2000):
        call()
    tracemalloc.start()
    try:
        traced_before = tracemalloc.get_traced_memory()[0]
        resident_before = resident_bytes()
        for _ in range(ITERATIONS):
            call()
        traced_growth = tracemalloc.get_traced_memory()[0] - traced_before
        resident_growth = resident_bytes() - resident_before
    finally:
        tracemalloc.stop()
    # A leak of one small object per call would grow by megabytes.
    assert traced_growth < 64 * 1024, "Python memory grew by %d bytes" % traced_growth
    assert resident_growth < 2 * 1024 * 1024, "resident memory grew by %d bytes" % resident_growth
