"""The companion-load check on small planted trees: each case writes one source into a fresh tree
and compares the findings' lines."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import check_companion_loads  # noqa: E402

# A source, and the lines the check must refuse in it.
CASES = [
    ("a literal name", 'HMODULE m = LoadLibraryA("qwrfeng.dll");\n', [1]),
    ("an extension left off, upper case", 'x();\nGetModuleHandleA("QWCTL90");\n', [2]),
    ("a constant of the file", 'constexpr char kLib[] = "qwsys90.dll";\nvoid f() { LoadLibraryA(kLib); }\n', [2]),
    ("a macro of another file", "LoadLibraryExA(LMI_COMPILER_LIBRARY, nullptr, 0);\n", [1]),
    ("the name second in the Ex call", 'GetModuleHandleExA(0, "qwcore.dll", &m);\n', [1]),
    ("the library loader of scripts", 'os_openlib("qwzor90.dll", nullptr, nullptr);\n', [1]),
    ("the ORB client library", 'LoadLibraryA("libzorc.dll");\n', [1]),
    ("by full path", 'os_open_companion("qwrfeng.dll");\nos_loaded_companion("qwcore.dll");\n', []),
    ("a system library", 'LoadLibraryA("comctl32.dll");\nGetModuleHandleA(nullptr);\n', []),
    ("a name the script gives", "LoadLibraryA(path.c_str());\nos_openlib(name, nullptr, nullptr);\n", []),
]


class CompanionLoads(unittest.TestCase):
    def findings(self, files):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            with contextlib.redirect_stdout(io.StringIO()):
                return check_companion_loads.check(root)

    def test_cases(self):
        for what, source, lines in CASES:
            with self.subTest(what):
                found = self.findings({"low/a.cpp": source, "low/names.h": '#define LMI_COMPILER_LIBRARY "qwcmp90.dll"\n'})
                self.assertEqual([int(f.split(":")[1]) for f in found], lines, found)

    def test_the_loader_tests_and_stand_ins_may_load_by_name(self):
        bare = 'LoadLibraryA("qwrfeng.dll");\n'
        self.assertEqual(self.findings({"foundation/dynlib.cpp": bare, "tests/t.cpp": bare, "standins/s.cpp": bare}), [])

    def test_the_exit_code_says_whether_any_was_found(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "low"))
            with open(os.path.join(root, "low", "a.cpp"), "w") as f:
                f.write('LoadLibraryA("qwrtc90.dll");\n')
            with contextlib.redirect_stdout(io.StringIO()) as out:
                self.assertEqual(check_companion_loads.main(["--source", root]), 1)
            self.assertIn("low/a.cpp:1:", out.getvalue())
            os.remove(os.path.join(root, "low", "a.cpp"))
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(check_companion_loads.main(["--source", root]), 0)


if __name__ == "__main__":
    unittest.main()
