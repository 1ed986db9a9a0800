#!/usr/bin/env python3
"""Follows the README and the guides as a reader would, so that they cannot
drift from what the project does.

- The README's host code is the lines of examples/consumer-cmake/main.cpp,
  in their order (CI builds and runs that program).
- Every transcript ("$ COMMAND" lines with the output shown under them) of
  README.md, docs/guide.md and docs/document-format.md runs in order in
  FOLDER, with BIN (where the zucommon tool is) first on PATH and docs/ of the
  tree reachable as docs/. "$ cat FILE" of a file that does not exist yet
  writes the lines shown as that file, which is how a reader makes it. A line
  "[...]" or "..." of shown output stands for any lines. A command that fails
  must show its exit status (`; echo "exit $?"`).
- The README's Python example runs with the debug build's module.
- Every command of a block without prompts is run by CI: here (RUN_HERE),
  as a line of .ci/run or of a script it runs, or as a block a script reads
  with scripts/doc_commands.py (naming the heading and a text of the block). The few that CI cannot run are in NOT_RUN
  with the reason.

usage: follow-docs.py BIN EMPTY_FOLDER
"""
import os
import pathlib
import re
import subprocess
import sys

from doc_commands import command_blocks, plain_commands, sections, transcript

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOCUMENTS = ["README.md", "docs/guide.md", "docs/document-format.md"]

# Commands of blocks without prompts that this script runs itself, by how they
# begin: from the tree's root, or in FOLDER after the transcripts (which leave
# demo.json there).
RUN_HERE = {
    "bash scripts/run-example.sh": "root",
    "cmake --build --preset debug --target zucommon_host_example": "root",
    "build/debug/examples/zucommon_host_example": "root",
    "LD_LIBRARY_PATH=build/debug build/debug/examples/zucommon_host_example": "root",
    "cmake --preset debug -DZU_BUILD_PYTHON=ON && cmake --build --preset debug --target zucommon_python": "root",
    "PYTHONPATH=build/debug/python /usr/bin/python3 -c": "root",
    "python3 -c 'import json, sys, jsonschema": "folder",
}
# Commands that CI does not run as written, and why.
NOT_RUN = {
    "bash .ci/run": "it is CI itself",
    "bench/compare --repetitions 5": "five minutes of measuring; CI runs bench/compare --min-time 0.001",
    "bench/compare --markdown": "the same run printed as a table; CI runs bench/compare --min-time 0.001",
    # Run in the tree they would leave v/ and build files in it.
    "/usr/bin/python3 -m venv --system-site-packages v && v/bin/pip install --no-build-isolation .":
        "scripts/test-wheel.sh builds and installs the package from a clean clone instead",
    "/usr/bin/python3 -m build --no-isolation --wheel":
        "scripts/test-wheel.sh runs it in a clean clone",
    "v/bin/python -m zucommon version": "scripts/test-wheel.sh runs the installed package's tests instead",
}


def check_host_snippet(failures):
    """The README's C++ block under "Using it from a host" is made of the
    program's own lines, in order."""
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    body = next(body for title, body in sections(readme) if title == "## Using it from a host")
    snippet = re.search(r"^```cpp\n(.*?)^```", body, re.S | re.M).group(1)
    program = [line.strip() for line in
               (ROOT / "examples/consumer-cmake/main.cpp").read_text(encoding="utf-8").splitlines()]
    at = 0
    for line in (line.strip() for line in snippet.splitlines()):
        if not line:
            continue
        try:
            at = program.index(line, at) + 1
        except ValueError:
            failures.append(f"README.md: host code line not in examples/consumer-cmake/main.cpp "
                            f"(or out of its order): {line}")
            return
    print("ok   README.md host code is examples/consumer-cmake/main.cpp's")


def matches(shown, expected):
    """Whether the printed lines are the shown ones, "[...]" and "..."
    standing for any lines."""
    if not expected:
        return not shown
    if expected[0].strip() in ("[...]", "..."):
        return any(matches(shown[i:], expected[1:]) for i in range(len(shown) + 1))
    return bool(shown) and shown[0] == expected[0] and matches(shown[1:], expected[1:])


def run_transcripts(folder, environment, failures):
    for name in DOCUMENTS:
        text = (ROOT / name).read_text(encoding="utf-8")
        for block in command_blocks(text):
            if not block.startswith("$ "):
                continue
            for command, expected in transcript(block):
                made = re.fullmatch(r"cat (\S+)", command)
                if made and not (folder / made.group(1)).exists():
                    (folder / made.group(1)).write_text("".join(line + "\n" for line in expected),
                                                        encoding="utf-8")
                run = subprocess.run(command, shell=True, cwd=folder, env=environment,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                shown = run.stdout.splitlines()
                failed = run.returncode != 0 and 'echo "exit $?"' not in command
                differs = not matches(shown, expected)
                print(("FAIL " if failed or differs else "ok   ") + f"{name}: $ {command}")
                if failed or differs:
                    failures.append(f"{name}: $ {command}\n  exit {run.returncode}\n"
                                    f"  shown:   {expected}\n  printed: {shown}")


def run_by_ci():
    """The text of .ci/run and of the scripts it runs, and the (document,
    heading, number) blocks those scripts read with doc_commands.py."""
    texts = [(ROOT / ".ci/run").read_text(encoding="utf-8")]
    for script in re.findall(r"(scripts/[\w-]+\.sh)", texts[0]):
        texts.append((ROOT / script).read_text(encoding="utf-8"))
    read = set()
    for text in texts:
        for document, heading, containing in re.findall(
                r'doc_commands\.py (\S+) "([^"]+)"(?: "([^"]+)")?', text):
            read.add((document, heading, containing))
    return texts, read


def check_plain_commands(folder, environment, failures):
    texts, read = run_by_ci()
    lines = [line.strip() for text in texts for line in text.splitlines()]
    here = []
    for name in DOCUMENTS:
        for heading, body in sections((ROOT / name).read_text(encoding="utf-8")):
            blocks = command_blocks(body)
            for block in blocks:
                if block.startswith("$ "):
                    continue
                # The block a script reads: the first below the heading that
                # holds the text it names.
                if any(d == name and heading.startswith(h) and
                       next(b for b in blocks if c in b) is block for d, h, c in read):
                    print(f"ok   {name}: the block of '{heading}' starting "
                          f"'{block.splitlines()[0]}' (run by a CI script through doc_commands.py)")
                    continue
                for command in plain_commands(block):
                    if command in NOT_RUN:
                        print(f"not run {name}: {command} ({NOT_RUN[command]})")
                    elif any(command.startswith(start) for start in RUN_HERE):
                        where = next(RUN_HERE[start] for start in RUN_HERE if command.startswith(start))
                        here.append((name, command, ROOT if where == "root" else folder))
                    elif not all(any(re.search(r"(^|\s)" + re.escape(part.strip()) + r"(\s|$)", line)
                                     for line in lines) for part in command.split("&&")):
                        failures.append(f"{name}: CI runs no such command: {command}")
                    else:
                        print(f"ok   {name}: {command} (run by .ci/run)")
    for name, command, where in here:
        run = subprocess.run(command, shell=True, cwd=where, env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(("FAIL " if run.returncode else "ok   ") + f"{name}: {command}")
        if run.returncode:
            failures.append(f"{name}: {command}\n  exit {run.returncode}\n"
                            f"  printed: {run.stdout.splitlines()[-10:]}")


def run_python_example(folder, environment, failures):
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    code = re.search(r"^```python\n(.*?)^```", readme, re.S | re.M).group(1)
    (folder / "python-example").mkdir()
    python = dict(environment, PYTHONPATH=str(ROOT / "build/debug/python"))
    run = subprocess.run(["/usr/bin/python3", "-c", code], cwd=folder / "python-example", env=python,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(("FAIL " if run.returncode else "ok   ") + "README.md: the Python example")
    if run.returncode:
        failures.append(f"README.md: the Python example\n  printed: {run.stdout.splitlines()[-10:]}")


def main(bin_dir, folder):
    folder = pathlib.Path(folder)
    if folder.exists() and any(folder.iterdir()):
        sys.exit(f"{folder} is not empty")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "docs").symlink_to(ROOT / "docs")
    environment = dict(os.environ, PATH=os.path.abspath(bin_dir) + os.pathsep + os.environ["PATH"])
    failures = []
    check_host_snippet(failures)
    run_transcripts(folder, environment, failures)
    check_plain_commands(folder, environment, failures)
    run_python_example(folder, environment, failures)
    for failure in failures:
        print("FAIL " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
