"""A short tour of the zucommon module: values, a document, pixels and a
parameter. Run with the module on the path:

    PYTHONPATH=build/debug/python /usr/bin/python3 python/examples/tour.py
"""

import sys
import tempfile
import os

from typing import Any

import numpy

import zucommon
from zucommon import DataType


def main() -> int:
    # A colour, typed explicitly: three floats fit several records.
    background = zucommon.Variant([0.0, 0.5, 0.5], DataType.COLOR3_FLOAT)
    gain = zucommon.Variant(0.25, DataType.FLOAT)
    print("background", background.type.name, background.value)

    # Pixels: the array is a view of the buffer's memory.
    image = zucommon.ImageBuffer(4, 2, 3, DataType.BYTE)
    pixels = numpy.asarray(image)
    pixels[:] = 7
    print("image", image.shape, int(pixels.sum()))

    # A document: written by the library's output archive, read back.
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "settings.json")
        zucommon.save(path, {"Background": background, "Gain": gain, "Name": "left",
                             "Levels": numpy.arange(3, dtype=numpy.int32)},
                      format="example settings", version=2, version_string="2.0")
        document = zucommon.load(path)
    print("header", document.header)
    levels: "numpy.ndarray[Any, Any]" = document["Levels"]
    print("levels", levels.tolist(), "gain", document["Gain"])
    # What objects in it noted while reading (a component's, of an older version).
    for note in document.notes:
        print("note", note.kind.name, note.text)

    # A parameter whose change handler defers commits.
    deferred: list[str] = []

    def defer(parameter: zucommon.Parameter) -> bool:
        deferred.append(parameter.name)
        return False

    threshold = zucommon.Parameter("Threshold", DataType.INT32, 10, handler=defer)
    threshold.set(12)
    print("threshold", threshold.value, "committed", threshold.committed_value,
          "modified", threshold.is_modified)
    threshold.commit()
    # Limits a component declares for its parameters; this one declares none.
    print("allows 11", threshold.allows(11), "minimum", threshold.minimum)

    try:
        zucommon.ImageBuffer(0, 1, 1, DataType.FLOAT)
    except zucommon.Error as error:
        print("refused:", error.status.name, error.call)
    print("version", zucommon.version, zucommon.uuid6().version)
    return 0


if __name__ == "__main__":
    sys.exit(main())
