"""The layering checker on small planted trees: each case writes a floor file, a few sources and
a library list into a fresh folder, runs the check and compares its verdict and findings. The
libraries' archives are stand-ins: text files holding what nm would print for them, read back by
a stand-in nm."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import check_layers  # noqa: E402

FLOORS = """\
# a folder, its listed subfolder above it, a higher folder, and tests on top
floor low
floor low/sub
floor high
floor tests
door low low/extra.h
open tests
"""

# A tree that keeps to the floors: front doors from outside, anything within a folder and between
# a folder and the listed folder inside it.
CLEAN = {
    "low/low.h": "#pragma once\n",
    "low/extra.h": "#pragma once\n",
    "low/detail/inner.h": "#pragma once\n",
    "low/detail/inner.cpp": '#include "low/detail/inner.h"\n#include "inner.h"\n',
    "low/a.cpp": '#include "low/detail/inner.h"\n#include <windows.h>\n#include "generated.h"\n',
    "low/sub/sub.h": '#include "low/low.h"\n#include "low/detail/inner.h"\n',
    "high/high.h": '#include "low/low.h"\n#include "low/extra.h"\n#include "low/sub/sub.h"\n',
    "tests/t.cpp": '#include "low/detail/inner.h"\n#include "high/high.h"\n',
}

# Library lines: name, folder, archive ({root} is the planted tree), DEPENDS.
CLEAN_LIBRARIES = ("qw_low low {root}/low.a\nqw_sub low/sub {root}/sub.a qw_low\n"
                   "qw_high high {root}/high.a qw_sub\n")

# What nm prints for the archives of the clean libraries: qw_high uses qw_low through qw_sub.
CLEAN_SYMBOLS = {
    "low.a": "\nlow.cpp.obj:\n00000000 T _low_entry@4\n         U _memcpy\n",
    "sub.a": "\nsub.cpp.obj:\n00000010 T _sub_entry@0\n         U _low_entry@4\n",
    "high.a": "\nhigh.cpp.obj:\n00000000 T _high_entry@0\n         U _low_entry@4\n"
              "         U _sub_entry@0\n         U _high_entry@0\n",
}

FAKE_NM = "import sys\nsys.stdout.write(open(sys.argv[2]).read())\n"


def run(files, libraries=None, floors=FLOORS, symbols=None):
    with tempfile.TemporaryDirectory() as root:
        planted = {"cmake/layers.txt": floors, **files}
        if libraries is not None:
            planted["libraries.txt"] = libraries.replace("{root}", root)
        if symbols is not None:
            planted.update(symbols)
            planted["nm"] = f"#!{sys.executable}\n{FAKE_NM}"
        for path, text in planted.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        argv = ["--source", root]
        if libraries is not None:
            argv += ["--targets", os.path.join(root, "libraries.txt")]
        if symbols is not None:
            os.chmod(os.path.join(root, "nm"), 0o755)
            argv += ["--nm", os.path.join(root, "nm")]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(argv)
        return rc, out.getvalue().splitlines()


class LayeringCheck(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_floors_passes(self):
        rc, lines = run(CLEAN, CLEAN_LIBRARIES, symbols=CLEAN_SYMBOLS)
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
            ("cycle", "qw_low low l.a qw_high\nqw_sub low/sub s.a qw_low\nqw_high high h.a qw_sub\n",
             "libraries DEPEND on each other in a cycle: qw_high -> qw_sub -> qw_low -> qw_high"),
            ("dependency up a floor", "qw_low low l.a qw_sub\nqw_sub low/sub s.a\nqw_high high h.a\n",
             "library qw_low of low (floor 1) DEPENDS on qw_sub of low/sub (floor 2): refused"),
            ("library outside every folder", CLEAN_LIBRARIES + "qw_tool tools t.a qw_low\n",
             "library qw_tool (tools) is in no folder of the floor file"),
        ]
        for name, libraries, expected in cases:
            with self.subTest(name):
                rc, lines = run(CLEAN, libraries)
                self.assertEqual(rc, 1)
                self.assertTrue(any(line.startswith(expected) for line in lines), lines)

    def test_symbols_taken_past_the_declared_dependencies_are_refused(self):
        cases = [
            ("an undeclared dependency",
             {"{root}/high.a qw_sub": "{root}/high.a"},
             {},
             "library qw_high uses qw_low (_low_entry@4): refused, it does not DEPEND on it"),
            ("a linked use up a floor, hidden from DEPENDS",
             {},
             {"low.a": "\nlow.cpp.obj:\n00000000 T _low_entry@4\n         U _sub_entry@0\n"},
             "library qw_low uses qw_sub (_sub_entry@0): refused, a link dependency may not go up"),
        ]
        for name, library_edits, archive_edits, expected in cases:
            with self.subTest(name):
                libraries = CLEAN_LIBRARIES
                for old, new in library_edits.items():
                    libraries = libraries.replace(old, new)
                symbols = {**CLEAN_SYMBOLS, **archive_edits}
                rc, lines = run(CLEAN, libraries, symbols=symbols)
                self.assertEqual(rc, 1)
                self.assertTrue(any(line.startswith(expected) for line in lines), lines)

    def test_a_malformed_floor_file_fails_with_its_line(self):
        cases = [
            ("floor cellar\nfloor cellar\n", "layers.txt:2: cellar is on two floors"),
            ("floor low\ndoor attic attic/a.h\n", "layers.txt:2: door <listed folder> <header> ..."),
            ("floor low\nlift low\n", "layers.txt:2: unknown keyword 'lift'"),
            ("floor low\ndoor low low/gone.h\n", "layers.txt:2: low/gone.h is no file of the tree"),
            ("floor low\nfloor high\ndoor high cmake/layers.txt\n",
             "layers.txt:3: cmake/layers.txt does not belong to high"),
        ]
        for floors, expected in cases:
            with self.subTest(floors):
                rc, lines = run({}, floors=floors)
                self.assertEqual(rc, 1)
                self.assertTrue(lines[0].endswith(expected), lines)


if __name__ == "__main__":
    unittest.main()
