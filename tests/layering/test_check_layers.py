"""The layering checker on small planted trees: each case writes a floor file, a few sources and
a library list into a fresh folder, runs the check and compares its verdict and findings."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import check_layers  # noqa: E402

FLOORS = """\
# two floors and a top floor for tests
floor low
floor low/sub
floor high
floor tests
door low low/extra.h
open tests
"""

# A tree that keeps to the floors: front doors from outside, anything within a folder.
CLEAN = {
    "low/low.h": "#pragma once\n",
    "low/extra.h": "#pragma once\n",
    "low/detail/inner.h": "#pragma once\n",
    "low/detail/inner.cpp": '#include "low/detail/inner.h"\n#include "inner.h"\n',
    "low/a.cpp": '#include "low/detail/inner.h"\n#include <windows.h>\n#include "generated.h"\n',
    "low/sub/sub.h": '#include "low/low.h"\n',
    "high/high.h": '#include "low/low.h"\n#include "low/extra.h"\n#include "low/sub/sub.h"\n',
    "tests/t.cpp": '#include "low/detail/inner.h"\n#include "high/high.h"\n',
}

CLEAN_LIBRARIES = "qw_low low\nqw_sub low/sub qw_low\nqw_high high qw_sub qw_low\n"


def run(files, libraries=None, floors=FLOORS):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {"cmake/layers.txt": floors, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        argv = ["--source", root]
        if libraries is not None:
            with open(os.path.join(root, "libraries.txt"), "w", encoding="utf-8") as f:
                f.write(libraries)
            argv += ["--targets", os.path.join(root, "libraries.txt")]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(argv)
        return rc, out.getvalue().splitlines()


class LayeringCheck(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_floors_passes(self):
        rc, lines = run(CLEAN, CLEAN_LIBRARIES)
        self.assertEqual(rc, 0, lines)
        self.assertEqual(lines, ["layering: 8 files and 3 libraries keep to the floors"])

    def test_planted_faults_are_refused_with_file_line_header_and_reason(self):
        cases = [
            ("upward include",
             {"low/a.cpp": '#include "low/low.h"\n#include "high/high.h"\n'},
             "low/a.cpp:2: includes high/high.h: refused, high (floor 3) is above low (floor 1)"),
            ("a listed subfolder sits on its own, higher floor",
             {"low/a.cpp": '#include "low/sub/sub.h"\n'},
             "low/a.cpp:1: includes low/sub/sub.h: refused, low/sub (floor 2) is above low (floor 1)"),
            ("inner header from outside",
             {"high/b.cpp": '#include "low/detail/inner.h"\n'},
             "high/b.cpp:1: includes low/detail/inner.h: refused, it is not a front door of low; "
             "from outside low include low/extra.h, low/low.h"),
            ("an open folder still may not look up",
             {"low/a.cpp": '#include "tests/t.h"\n', "tests/t.h": ""},
             "low/a.cpp:1: includes tests/t.h: refused, tests (floor 4) is above low (floor 1)"),
            ("a file outside every folder",
             {"tools/x.cpp": ""},
             "tools/x.cpp: is in no folder of the floor file; list its folder there"),
        ]
        for name, planted, expected in cases:
            with self.subTest(name):
                rc, lines = run({**CLEAN, **planted})
                self.assertEqual(rc, 1)
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[0].startswith(expected), lines[0])
                self.assertRegex(lines[1], r"^layering: 1 refused ")

    def test_planted_library_faults_are_refused(self):
        cases = [
            ("cycle", "qw_low low qw_high\nqw_sub low/sub qw_low\nqw_high high qw_sub\n",
             "libraries DEPEND on each other in a cycle: qw_high -> qw_sub -> qw_low -> qw_high"),
            ("dependency up a floor", "qw_low low qw_sub\nqw_sub low/sub\nqw_high high qw_low\n",
             "library qw_low of low (floor 1) DEPENDS on qw_sub of low/sub (floor 2): refused"),
            ("library outside every folder", CLEAN_LIBRARIES + "qw_tool tools qw_low\n",
             "library qw_tool (tools) is in no folder of the floor file"),
        ]
        for name, libraries, expected in cases:
            with self.subTest(name):
                rc, lines = run(CLEAN, libraries)
                self.assertEqual(rc, 1)
                self.assertTrue(any(line.startswith(expected) for line in lines), lines)

    def test_a_malformed_floor_file_fails_with_its_line(self):
        cases = [
            ("floor cellar\nfloor cellar\n", "layers.txt:2: cellar is on two floors"),
            ("floor low\ndoor attic attic/a.h\n", "layers.txt:2: door <listed folder> <header> ..."),
            ("floor low\nlift low\n", "layers.txt:2: unknown keyword 'lift'"),
        ]
        for floors, expected in cases:
            with self.subTest(floors):
                rc, lines = run({}, floors=floors)
                self.assertEqual(rc, 1)
                self.assertTrue(lines[0].endswith(expected), lines)


if __name__ == "__main__":
    unittest.main()
