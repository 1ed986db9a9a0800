#!/usr/bin/python3
"""Input filter of the API reference: prints a public header with each
#include of one of the library's .def lists replaced by the list itself.

Doxygen reads the macro definitions of included files but not their text, so
the declarations a header generates from a list (the DataType enumerators, the
typed accessors of IVariant) would otherwise not reach the reference. Lines
after an inlined list are reported by Doxygen with the list's lines added.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"(zu/common/api/[A-Za-z]+\.def)"\s*$')
ROOT = pathlib.Path(__file__).resolve().parent.parent / "include"


def expand(text):
    lines = []
    for line in text.splitlines():
        match = INCLUDE.match(line)
        if match:
            lines.append(expand((ROOT / match.group(1)).read_text(encoding="utf-8")))
        else:
            lines.append(line)
    return "\n".join(lines)


sys.stdout.write(expand(pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")) + "\n")
