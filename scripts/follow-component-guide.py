#!/usr/bin/env python3
"""Follows docs/components.md as a reader would, in an empty folder.

Writes every source the guide shows (the cmake block as CMakeLists.txt, each
C++ block whose first line is "// NAME.h" or "// NAME.cpp" as that file) into
my-component/, then runs every "$ " command of the guide in order, with
"<where ZuCommon is installed>" replaced by PREFIX and PREFIX/bin first on
PATH. A command that fails, or whose output differs from the lines the guide
shows under it, fails the run; new identifiers (zucommon uuid) are not compared.

The commands of a section whose heading names Windows are left out, unless
--windows is given: then only they run, with "<where ZuCommon for Windows is
installed>" replaced by PREFIX, a Windows installation ("wine" must be a
command on PATH).

usage: follow-component-guide.py [--windows] GUIDE EMPTY_FOLDER PREFIX
"""
import os
import re
import subprocess
import sys

from doc_commands import sections, transcript


def main(guide, folder, prefix, windows=False):
    if os.path.exists(folder) and os.listdir(folder):
        sys.exit(f"{folder} is not empty")
    sources = os.path.join(folder, "my-component")
    os.makedirs(sources)
    # The fenced blocks, each with whether its section's heading names Windows.
    blocks = [
        (language, text, "Windows" in heading)
        for heading, body in sections(open(guide, encoding="utf-8").read())
        for language, text in re.findall(r"```(\w*)\n(.*?)```", body, re.S)
    ]
    for language, text, _ in blocks:
        named = re.match(r"// (\w+\.(?:h|cpp))\n", text)
        name = "CMakeLists.txt" if language == "cmake" else named and named.group(1)
        if name:
            with open(os.path.join(sources, name), "w", encoding="utf-8") as file:
                file.write(text)
    environment = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
    failures = 0
    placeholder = "<where ZuCommon for Windows is installed>" if windows else "<where ZuCommon is installed>"
    for _, text, about_windows in blocks:
        if not text.startswith("$ ") or about_windows != windows:
            continue
        for command, expected in transcript(text):
            command = command.replace(placeholder, prefix)
            run = subprocess.run(command, shell=True, cwd=folder, env=environment,
                                 capture_output=True, text=True)
            shown = (run.stdout + run.stderr).splitlines()
            # The guide shows a failing validate on purpose: its output says so.
            expected_failure = any(": invalid:" in line for line in expected)
            failed = (run.returncode != 0) != expected_failure
            differs = expected and shown != expected and not command.startswith("zucommon uuid")
            print(("FAIL " if failed or differs else "ok   ") + "$ " + command)
            if failed or differs:
                failures += 1
                print(f"  exit {run.returncode}\n  the guide shows: {expected}\n  it printed:      {shown[-8:]}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    windows = sys.argv[1:2] == ["--windows"]
    arguments = sys.argv[2:] if windows else sys.argv[1:]
    if len(arguments) != 3:
        sys.exit(__doc__)
    main(*arguments, windows=windows)
