"""The package as installed: its version and python -m zucommon, which runs
the zucommon tool."""

import re
import subprocess
import sys

import pytest

import zucommon
import zucommon.__main__ as entry


def test_the_version_is_the_library_s():
    assert zucommon.__version__ == zucommon.version
    assert zucommon.version == ".".join(str(part) for part in zucommon.version_info)


@pytest.mark.parametrize("arguments", [["version"], ["no-such-command"], ["validate", "/nonexistent.json"]])
def test_python_m_zucommon_does_what_the_tool_does(tool, arguments):
    through_python = subprocess.run([sys.executable, "-m", "zucommon"] + arguments,
                                    capture_output=True, text=True)
    direct = subprocess.run([tool] + arguments, capture_output=True, text=True)
    assert (through_python.returncode, through_python.stdout, through_python.stderr) == \
        (direct.returncode, direct.stdout, direct.stderr)
    assert (direct.returncode == 0) == (arguments == ["version"])


def test_without_the_tool_python_m_zucommon_says_why(monkeypatch, capsys):
    monkeypatch.setattr(entry, "tool", lambda: None)
    assert entry.main(["version"]) == 2
    assert "command-line tool, which was not installed" in capsys.readouterr().err


def signatures(owner):
    """The signature lines of the functions, methods and properties of a
    class or function of the extension, as help() shows them."""
    members = vars(owner).values() if isinstance(owner, type) else [owner]
    for member in members:
        function = getattr(member, "fget", member)
        for line in (getattr(function, "__doc__", None) or "").splitlines():
            if re.match(r"^(\w+)?\(.*\) -> ", line):
                yield line


@pytest.mark.parametrize("owner", [
    zucommon.Object, zucommon.Variant, zucommon.ImageBuffer, zucommon.Parameter, zucommon.Parameters,
    zucommon.ObjectFactory, zucommon.uuid6, zucommon.load_component,
], ids=lambda owner: owner.__name__)
def test_signatures_name_the_types_they_take_and_give(owner):
    lines = list(signatures(owner))
    assert lines
    for line in lines:
        assert not re.search(r"\bhandle\b|-> object\b", line), line
