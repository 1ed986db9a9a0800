#!/usr/bin/python3
"""Input filter of the API reference: prints a public header with each
#include of one of the library's .def lists replaced by the list itself, and
a Markdown page with the anchors its links use (see markdown_page).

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


# The Markdown pages of the reference besides the front page, by file name.
PAGES = ("guide.md", "document-format.md")


def slug(heading):
    """The anchor a Markdown viewer gives a heading: lower case, punctuation
    dropped, blanks as hyphens ("1. Objects, interfaces" is
    "1-objects-interfaces")."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


# Doxygen's escapes of the characters it would otherwise read as commands,
# escapes or quotes inside a code span.
ESCAPES = {"\\": "\\\\", '"': '\\"', "@": "\\@", "$": "\\$", "#": "\\#", "&": "\\&", "<": "\\<",
           ">": "\\>", "%": "\\%"}


def code_span(match):
    """A code span as an HTML code element, with Doxygen's escapes for the
    characters it would read otherwise (a backslash before the closing
    backtick escapes it; a lone double quote opens a quoted text)."""
    return "<code>" + "".join(ESCAPES.get(c, c) for c in match.group(1)) + "</code>"


def markdown_page(name, text):
    """The page with each heading given the anchor a Markdown viewer makes,
    prefixed with the page's name (anchors are one namespace in the
    reference), and links adjusted to match: "(#x)" and "(page.md#x)" to the
    prefixed anchors, a link to a file outside the reference to its name."""
    page = pathlib.Path(name).stem

    def link(match):
        label, target, anchor = match.group(1), match.group(2), match.group(3)
        if target and target not in PAGES:
            return f"{label} (`docs/{target}`)"
        if anchor:
            return f"[{label}](#{pathlib.Path(target or name).stem}-{anchor})"
        return match.group(0)

    lines, fenced = [], False
    for line in text.splitlines():
        if line.lstrip().startswith("```"):
            fenced = not fenced
        elif not fenced:
            heading = re.match(r"^(#{2,6}) (.*)$", line)
            if heading:
                line = f"{line} {{#{page}-{slug(heading.group(2))}}}"
            line = re.sub(r"\[([^\]]+)\]\(([\w.-]+\.(?:md|json))?(?:#([\w-]+))?\)", link, line)
            line = re.sub(r"`([^`]+)`", code_span, line)
        lines.append(line)
    return "\n".join(lines)


path = pathlib.Path(sys.argv[1])
text = path.read_text(encoding="utf-8")
if path.name in PAGES:
    sys.stdout.write(markdown_page(path.name, text) + "\n")
elif path.suffix == ".md":
    sys.stdout.write(text)
else:
    sys.stdout.write(expand(text) + "\n")
