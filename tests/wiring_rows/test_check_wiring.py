"""The wiring check on small planted trees: each case writes two tables' headers, a DLL's absent
list and wiring file into a fresh folder, hands the check the dumps of the DLLs, and compares the
findings. The last cases run main() on a stand-in dump program that empties a planted row."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import check_wiring  # noqa: E402

TREE = {
    "low/hooks.h": "#define LOW_HOOKS_TABLE(X) X(required, int, start, ())\nQW_HOOK_ROWS(LOW_HOOKS, LOW_HOOKS_TABLE)\n",
    "high/hooks.h": "  QW_HOOK_ROWS( HIGH_HOOKS , HIGH_HOOKS_TABLE)\n",
    # a comment that shows the macro, and a test's own table: neither is a table of the DLLs
    "low/template.h": " *     QW_HOOK_ROWS(MY_HOOKS, MY_HOOKS_TABLE)\n",
    "tests/table_test.cpp": "QW_HOOK_ROWS(TEST_HOOKS, TEST_HOOKS_TABLE)\n",
    "dlls/one/absent_rows.txt": "# rows absent by design\nLOW_HOOKS.print_page the platform has no printer here\n",
    "dlls/one/wiring.cpp": "// low: start and paint_window\nvoid install() {}\n",
}

DUMPS = {
    "one": "LOW_HOOKS start required filled\nLOW_HOOKS paint_window optional filled\n"
           "LOW_HOOKS paint optional filled\nLOW_HOOKS print_page optional empty\n",
    "two": "HIGH_HOOKS draw_graph optional filled\r\n",
}

LIST = "dlls/one/absent_rows.txt"


def run(changes=None, dumps=None):
    with tempfile.TemporaryDirectory() as root:
        files = {**TREE, **(changes or {})}
        for path, text in files.items():
            if text is None:
                continue
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return check_wiring.check(root, {**DUMPS, **(dumps or {})})


class WiringCheck(unittest.TestCase):
    def test_a_tree_whose_empty_rows_are_all_listed_passes(self):
        self.assertEqual(run(), [])

    def test_each_fault_gives_its_finding(self):
        cases = [
            ("a planted empty row not on the list",
             {}, {"one": DUMPS["one"] + "LOW_HOOKS print_label optional empty\n"},
             ["one: LOW_HOOKS.print_label is empty after the wiring and not on dlls/one/absent_rows.txt"]),
            ("an absent list that is missing lists nothing",
             {LIST: None}, {},
             ["one: LOW_HOOKS.print_page is empty after the wiring and not on dlls/one/absent_rows.txt"]),
            ("a stale line: its row is filled now",
             {LIST: TREE[LIST] + "LOW_HOOKS.paint until the presentation lands\n"}, {},
             [f"{LIST}:3: LOW_HOOKS.paint is filled by the wiring now: take its line off the list"]),
            ("a line without a reason",
             {LIST: "LOW_HOOKS.print_page\n"}, {},
             [f"{LIST}:1: LOW_HOOKS.print_page gives no reason why it is absent",
              "one: LOW_HOOKS.print_page is empty after the wiring and not on"]),
            ("a line twice",
             {LIST: TREE[LIST] + "LOW_HOOKS.print_page again\n"}, {},
             [f"{LIST}:3: LOW_HOOKS.print_page is listed twice (first on line 2)"]),
            ("a line of no row and a line of no table.row form",
             {LIST: TREE[LIST] + "LOW_HOOKS.gone removed long ago\nprint_page no table\n"}, {},
             [f"{LIST}:4: 'print_page' is no <table>.<row>",
              f"{LIST}:3: LOW_HOOKS.gone is no row of one's hook tables"]),
            ("a required row cannot be absent, listed or not",
             {LIST: TREE[LIST] + "LOW_HOOKS.start the caller copes\n"},
             {"one": DUMPS["one"].replace("start required filled", "start required empty")},
             ["one: LOW_HOOKS.start is required and empty after the wiring"]),
            ("a table of the tree that no dump walks",
             {}, {"two": ""},
             ["HIGH_HOOKS (high/hooks.h) is walked by no DLL's dump"]),
            ("a table that two dumps walk, and a dump of a table the tree lacks",
             {}, {"two": DUMPS["two"] + "LOW_HOOKS paint optional filled\nGHOST_HOOKS x optional filled\n"},
             ["two: the dump walks GHOST_HOOKS, which is no QW_HOOK_ROWS table of the tree",
              "LOW_HOOKS is walked by the dumps of one and two: a table belongs to one DLL"]),
            ("a dump line that is no row",
             {}, {"two": DUMPS["two"] + "HIGH_HOOKS broken\n"},
             ["two: the dump's line 2 is no row: 'HIGH_HOOKS broken'"]),
        ]
        for what, changes, dumps, expected in cases:
            with self.subTest(what):
                findings = run(changes, dumps)
                self.assertEqual(len(findings), len(expected), findings)
                for finding, start in zip(sorted(findings), sorted(expected)):
                    self.assertTrue(finding.startswith(start), f"{finding!r} does not start with {start!r}")

    def test_a_wiring_comment_may_not_call_a_filled_row_not_built(self):
        wiring = "dlls/one/wiring.cpp"
        cases = [
            ("a // block naming a filled row",
             "// low (not built): print_page,\n//   paint_window\nvoid f() {}\n",
             [f"{wiring}:2: a comment calls paint_window not built, but LOW_HOOKS.paint_window is filled"]),
            ("a row in backticks, without an underscore",
             "/* Not Built yet:\n * `paint` and the rest */\n",
             [f"{wiring}:2: a comment calls paint not built, but LOW_HOOKS.paint is filled"]),
            ("the same word as prose, and an empty row named not built", "// not built: paint the print_page\n", []),
            ("a filled row in a comment that does not say not built", "// paint_window is built\n", []),
            ("two blocks apart: the row's block does not say it",
             "// not built: print_page\nint x;\n// paint_window\n", []),
            ("a comment behind code is a block of its own",
             "// not built: print_page\nint y; // paint_window\n", []),
        ]
        for what, text, expected in cases:
            with self.subTest(what):
                findings = run({wiring: text})
                self.assertEqual(len(findings), len(expected), findings)
                for finding, start in zip(findings, expected):
                    self.assertTrue(finding.startswith(start), f"{finding!r} does not start with {start!r}")


# A dump program for main(): prints the rows of LOW_HOOKS, emptying the row --empty names.
FAKE_DUMP = """import sys
empty = sys.argv[sys.argv.index("--empty") + 1] if "--empty" in sys.argv else ""
for row, need in (("start", "required"), ("paint_window", "optional"), ("paint", "optional")):
    state = "empty" if empty == "LOW_HOOKS." + row else "filled"
    print("LOW_HOOKS", row, need, state)
print("LOW_HOOKS print_page optional empty")
"""


class WiringMain(unittest.TestCase):
    def main(self, *extra):
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**TREE, "high/hooks.h": "", "tools/dump.py": FAKE_DUMP}.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = check_wiring.main(["--source", root, "--emulator", sys.executable,
                                          "--dump", f"one={os.path.join(root, 'tools', 'dump.py')}", *extra])
            return code, out.getvalue()

    def test_the_real_rows_pass(self):
        code, out = self.main()
        self.assertEqual(code, 0, out)
        self.assertIn("wiring: 4 rows of one checked", out)

    def test_a_planted_empty_row_fails_by_name(self):
        code, out = self.main("--plant", "one=LOW_HOOKS.paint")
        self.assertEqual(code, 1)
        self.assertIn("one: LOW_HOOKS.paint is empty after the wiring and not on dlls/one/absent_rows.txt", out)

    def test_a_dump_program_that_fails_fails_the_check(self):
        code, out = self.main("--dump", "two=" + os.path.join(os.sep, "no", "such", "program.py"))
        self.assertEqual(code, 1)
        self.assertIn("wiring: ", out)


if __name__ == "__main__":
    unittest.main()
