"""The typed stub says what the module has: the same public names, the same
DataType and Status members; the example runs."""

import ast
import os
import pydoc
import re
import subprocess
import sys

import zucommon

STUB = os.path.join(os.path.dirname(zucommon.__file__), "__init__.pyi")
EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "examples", "tour.py")


def stub_tree():
    with open(STUB) as f:
        return ast.parse(f.read())


def stub_names(tree):
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
    return names


def enum_members(tree, name):
    for node in tree.body:
        if isinstance(node, ast.ClassDef) and node.name == name:
            return {n.targets[0].id: n.value.value for n in node.body if isinstance(n, ast.Assign)}
    return None


def test_the_stub_names_every_public_name_and_no_other():
    public = set(zucommon.__all__)
    assert public <= stub_names(stub_tree())
    assert {n for n in stub_names(stub_tree()) if n not in ("PathLike", "Key", "Position")} <= set(dir(zucommon))


def test_the_stub_enumerations_match_the_module():
    tree = stub_tree()
    assert enum_members(tree, "DataType") == {t.name: t.value for t in zucommon.DataType}
    assert enum_members(tree, "Status") == {s.name: s.value for s in zucommon.Status}
    assert enum_members(tree, "NoteKind") == {k.name: k.value for k in zucommon.NoteKind}


def test_the_package_is_marked_typed():
    assert os.path.exists(os.path.join(os.path.dirname(zucommon.__file__), "py.typed"))


def test_the_example_runs():
    result = subprocess.run([sys.executable, EXAMPLE], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert "threshold 12 committed 10 modified True" in result.stdout


# A signature line as help() shows it: name(parameters) -> result.
SIGNATURE = re.compile(r"^[\s|]*(\w+)\((.*)\)(?: -> (.*))?$")
# Python's own protocols that take any object at all.
ANY_OBJECT_ALLOWED = {"__eq__", "__ne__", "__contains__"}


def test_help_names_real_types_and_parameter_names():
    text = pydoc.render_doc(zucommon, renderer=pydoc.plaintext)
    signatures = [m for m in map(SIGNATURE.match, text.splitlines()) if m]
    assert any(m.group(1) == "add_integral" for m in signatures)  # the scan sees the methods
    faults = []
    for match in signatures:
        name, parameters, result = match.group(1), match.group(2), match.group(3) or ""
        if re.search(r"\bhandle\b", parameters + result) or re.search(r"\barg\d+\b", parameters):
            faults.append(match.group(0).strip())
        elif re.search(r"\bobject\b", result) or (
                re.search(r":\s*object\b", parameters) and name not in ANY_OBJECT_ALLOWED):
            faults.append(match.group(0).strip())
    assert faults == []
