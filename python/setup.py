# The Python package of VAVURIV: the extension module vavuriv._vavuriv, compiled from the
# project's own sources (the core's folders src/util, raw, opf, case and driver, and
# bindings.cpp) with pybind11, so that it needs nothing but Debian's packages:
#   /usr/bin/python3 -m venv --system-site-packages .venv
#   .venv/bin/pip install --no-build-isolation ./python
# The sources are compiled on up to 8 cores (VAVURIV_BUILD_JOBS sets how many).
import glob
import os

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = os.path.dirname(os.path.abspath(__file__))
source_root = os.path.normpath(os.path.join(here, "..", "src"))
if not os.path.isfile(os.path.join(source_root, "driver", "vavuriv.hpp")):
    raise SystemExit(f"vavuriv: the project's sources are not at {source_root}: install from a checkout (pip install ./python)")

core = sorted(
    path
    for layer in ("util", "raw", "opf", "case", "driver")
    for path in glob.glob(os.path.join(source_root, layer, "*.cpp"))
)

ParallelCompile("VAVURIV_BUILD_JOBS", default=min(8, os.cpu_count() or 1)).install()


class BuildFromSources(build_ext):
    # Objects are rebuilt every time: build_ext compares a source's time with its object's
    # only, not with the headers it includes.
    def finalize_options(self):
        super().finalize_options()
        self.force = True


extension = Pybind11Extension(
    "vavuriv._vavuriv",
    [os.path.join(here, "bindings.cpp")] + core,
    include_dirs=[source_root],
    cxx_std=20,
    define_macros=[("VAVURIV_STATIC", "1")],
    extra_compile_args=["-O2"] if os.name != "nt" else [],
)

# VAVURIV_PYTHON_BUILD_DIR: where the objects go (scripts/test-python.sh: the build folder).
build_options = {}
if os.environ.get("VAVURIV_PYTHON_BUILD_DIR"):
    build_options = {"build": {"build_base": os.environ["VAVURIV_PYTHON_BUILD_DIR"]}}

setup(
    name="vavuriv",
    version="0.1.0",
    description="Renumbers PSS/E RAW power-system cases: convert, restore and OPF cost data",
    packages=["vavuriv"],
    ext_modules=[extension],
    cmdclass={"build_ext": BuildFromSources},
    python_requires=">=3.9",
    zip_safe=False,
    options=build_options,
)
