"""python -m zucommon [arguments]: runs the zucommon command-line tool with the
same arguments (zucommon --help lists its commands).

The tool is the one installed with the package (bin/zucommon in the package's
folder, as pip installs it), else the one of the installation or build the
package belongs to, else the one on PATH.
"""

import os
import shutil
import subprocess
import sys
from typing import Optional

_PACKAGE = os.path.dirname(os.path.abspath(__file__))


def tool() -> Optional[str]:
    """The path of the zucommon tool that belongs with this package, or None."""
    candidates = [
        os.path.join(_PACKAGE, "bin", "zucommon"),
        # cmake --install: <prefix>/lib/python3.X/dist-packages/zucommon
        os.path.join(_PACKAGE, os.pardir, os.pardir, os.pardir, os.pardir, "bin", "zucommon"),
        # a build tree: <build>/python/zucommon beside <build>/tools/zucommon
        os.path.join(_PACKAGE, os.pardir, os.pardir, "tools", "zucommon"),
    ]
    for candidate in candidates:
        if os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return os.path.normpath(candidate)
    return shutil.which("zucommon")


def main(arguments: list[str]) -> int:
    path = tool()
    if path is None:
        sys.stderr.write(
            "python -m zucommon runs the zucommon command-line tool, which was not installed "
            "with this package and is not on PATH: build it (the CMake target zucommon) or "
            "install the package with pip, which includes it.\n")
        return 2
    if os.name == "posix":
        sys.stdout.flush()
        sys.stderr.flush()
        os.execv(path, [path] + arguments)
    return subprocess.call([path] + arguments)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
