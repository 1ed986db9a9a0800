"""Builds the extension of the zucommon package with the project's CMake.

The version is the library's own version string; CMake builds the module,
the shared library it links and the zucommon tool, and installs them into
the package's folder (ZU_PYTHON_WHEEL), where each finds the library beside
itself. pyproject.toml holds the rest of the package's description.
"""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
VERSION_SOURCE = os.path.join("src", "library", "EntryPoints.cpp")


def library_version():
    """The version string the library reports (ZuSdkVersionString1_5d), as its
    source defines it."""
    with open(os.path.join(ROOT, VERSION_SOURCE), encoding="utf-8") as source:
        found = re.search(r'ZUSDK_VERSION_STRING_[^=]*=\s*"([0-9.]+)"', source.read())
    if found is None:
        raise RuntimeError("no version string in " + VERSION_SOURCE)
    return found.group(1)


class CMakeBuild(build_ext):
    """Configures, builds and installs the package's binaries with CMake."""

    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        staging = os.path.abspath(os.path.join(self.build_temp, "staging"))
        package = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        configure = [
            "cmake", "-S", ROOT, "-B", build,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DZU_BUILD_PYTHON=ON", "-DZU_PYTHON_WHEEL=ON",
            "-DZU_BUILD_TESTS=OFF", "-DZU_BUILD_EXAMPLES=OFF", "-DZU_BUILD_TOOLS=ON",
            "-DPython_EXECUTABLE=" + sys.executable,
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", build, "--parallel", jobs,
                               "--target", "zucommon_python", "zucommon"])
        shutil.rmtree(staging, ignore_errors=True)
        subprocess.check_call(["cmake", "--install", build, "--component", "python_wheel",
                               "--prefix", staging])
        # The package's folder of the staging tree: module, library, bin/zucommon.
        self.copy_tree(os.path.join(staging, "zucommon"), package)


setup(
    version=library_version(),
    ext_modules=[Extension("zucommon._zucommon", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
