#!/usr/bin/python3
"""Input filter of the API reference: prints a public header with each
#include of one of the library's .def lists replaced by the list itself.

Doxygen reads the macro definitions of included files but not their text, so
the declarations a header generates from a list (the DataType enumerators, the
typed accessors of IVariant) would otherwise not reach the reference. Lines
after an inlined list are reported by Doxygen with the list's lines added.
A documentation block just before such an include documents the first
declaration the list generates; with DISTRIBUTE_GROUP_DOC it serves the
other members of the same group.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"(zu/common/api/[A-Za-z]+\.def)"\s*$')
ROOT = pathlib.Path(__file__).resolve().parent.parent / "include"


def first_declaration(lines):
    """The index of the first line that is neither a preprocessor directive
    (with its continuation lines), a comment nor blank."""
    continued = False
    for index, line in enumerate(lines):
        stripped = line.strip()
        if continued or stripped.startswith("#"):
            continued = stripped.endswith("\\")
            continue
        if stripped and not stripped.startswith("//"):
            return index
    return len(lines)


def expand(text):
    lines = []
    for line in text.splitlines():
        match = INCLUDE.match(line)
        if not match:
            lines.append(line)
            continue
        # A documentation block just before the include documents the first
        # declaration of the list, not the macros the list defines first.
        doc = []
        while lines and lines[-1].strip().startswith("///"):
            doc.insert(0, lines.pop())
        listed = expand((ROOT / match.group(1)).read_text(encoding="utf-8")).splitlines()
        at = first_declaration(listed)
        lines += listed[:at] + doc + listed[at:]
    return "\n".join(lines)


sys.stdout.write(expand(pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")) + "\n")
