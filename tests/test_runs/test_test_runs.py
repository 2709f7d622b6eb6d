"""The reader of the test runs (scripts/test_runs.py) on a planted CTest project: a test whose
GoogleTest case fails once, one whose program crashes once in a case, one that always fails, and
two that pass (one by its regular expression). Each test program fails on its first run in a
folder and passes on the later ones (a marker file), so that a run with CTest's retry shows the
retried tests and two stress runs show a failure in one run and in both."""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
READER = os.path.join(HERE, "..", "..", "scripts", "test_runs.py")
CMAKE = os.environ.get("QW_CMAKE", "cmake")
CTEST = os.environ.get("QW_CTEST", "ctest")

PLANTED = r'''
import os, sys
name, markers = sys.argv[1], sys.argv[2]
marker = os.path.join(markers, name)
first = not os.path.exists(marker)
open(marker, "w").close()
if name == "steady":
    print("[ RUN      ] Steady.Case\n[       OK ] Steady.Case (0 ms)")
elif name == "pattern":
    print("over-read found")
elif name == "broken" or (name == "flaky_case" and first):
    print("[ RUN      ] Suite.Other\n[       OK ] Suite.Other (0 ms)")
    print("[ RUN      ] Suite.Case\n/build/tree/tests/area/area_test.cpp:12: Failure")
    print("Expected equality of these values:\n  2\n  rows\n    Which is: 0")
    print("[  FAILED  ] Suite.Case (3 ms)\n[  FAILED  ] 1 test, listed below:\n[  FAILED  ] Suite.Case")
    sys.exit(1)
elif name == "flaky_crash" and first:
    print("[ RUN      ] Graph.Anchor\nwine: Unhandled page fault on read access to 00000000 at address 0040100A")
    sys.exit(3)
else:
    print("[ RUN      ] Suite.Case\n[       OK ] Suite.Case (0 ms)")
'''

CASE_FAILURE = ("Suite.Case: tests/area/area_test.cpp:12: Failure / Expected equality of these values: / 2 / "
                "rows / Which is: 0")
CRASH = "Graph.Anchor: did not end: wine: Unhandled page fault on read access to 00000000 at address 0040100A"
LOST = "(its output is not in CTest's log, which another CTest run in this build folder replaced)"


def reader(*args):
    done = subprocess.run([sys.executable, "-B", READER] + list(args), capture_output=True, text=True)
    return done.returncode, done.stdout


class TestRuns(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qw_test_runs_")
        self.addCleanup(shutil.rmtree, self.root)
        source, self.build = os.path.join(self.root, "src"), os.path.join(self.root, "build")
        self.markers = os.path.join(self.root, "markers")
        os.makedirs(source)
        os.makedirs(self.markers)
        with open(os.path.join(source, "planted.py"), "w") as f:
            f.write(PLANTED)
        tests = "".join('add_test(NAME %s COMMAND "%s" planted.py %s "%s")\n' % (
            name, sys.executable, name, self.markers)
            for name in ("flaky_case", "flaky_crash", "broken", "steady", "pattern"))
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(textwrap.dedent("""\
                cmake_minimum_required(VERSION 3.16)
                project(planted NONE)
                enable_testing()
                """) + tests.replace("planted.py", os.path.join(source, "planted.py")) +
                'set_tests_properties(pattern PROPERTIES PASS_REGULAR_EXPRESSION "over-read found")\n')
        subprocess.run([CMAKE, "-S", source, "-B", self.build], check=True, capture_output=True)
        self.log = os.path.join(self.build, "Testing", "Temporary", "LastTest.log")

    def ctest(self, *args):
        """CTest's run of the planted tests, one at a time; the path of what it printed."""
        done = subprocess.run([CTEST, "--output-on-failure"] + list(args), cwd=self.build,
                              capture_output=True, text=True)
        printed = os.path.join(self.root, "printed-%d.txt" % len(os.listdir(self.root)))
        with open(printed, "w") as f:
            f.write(done.stdout + done.stderr)
        return printed

    def test_the_retried_tests_are_named_with_their_first_failure(self):
        printed = self.ctest("--repeat", "until-pass:2")
        rc, out = reader("retried", printed, "--", self.log)
        self.assertEqual(rc, 0)
        lines = out.splitlines()
        # The test that failed both times is CTest's own failure, not a retried one.
        self.assertEqual(lines[0], "test: 2 tests passed only on a second run "
                                   "(a fault to find, of the code or of the test):")
        self.assertEqual(sorted(lines[1:]), ["  flaky_case: " + CASE_FAILURE, "  flaky_crash: " + CRASH])

        # Another CTest in the build folder (here one that only lists the tests) replaces the log:
        # the retried tests are still named, from what CTest printed.
        subprocess.run([CTEST, "-N"], cwd=self.build, check=True, capture_output=True)
        rc, out = reader("retried", printed, "--", self.log)
        self.assertEqual(sorted(out.splitlines()[1:]), ["  flaky_case: (first run): " + LOST,
                                                        "  flaky_crash: (first run): " + LOST])

        rc, out = reader("retried", self.ctest("--repeat", "until-pass:2", "-R", "steady|pattern"), "--", self.log)
        self.assertEqual(out, "test: no test needed a second run\n")

    def test_stress_runs_table_each_failure_with_its_runs(self):
        stress = os.path.join(self.root, "stress")
        for run in ("1", "2"):
            printed = self.ctest()
            rc, out = reader("record", printed, self.log, stress, run, "7")
            self.assertEqual(rc, 0)
            self.assertEqual(out, {
                "1": "stress run 1: 5 tests, 3 failed: flaky_case flaky_crash broken (7 s)\n",
                "2": "stress run 2: 5 tests, 1 failed: broken (7 s)\n"}[run])
        rc, out = reader("table", stress, "2")
        self.assertEqual(rc, 1)
        self.assertEqual(out.splitlines()[3:], [
            "| broken | 2 of 2 | Suite.Case | 2 | " + CASE_FAILURE.split(": ", 1)[1] + " |",
            "| flaky_case | 1 of 2 | Suite.Case | 1 | " + CASE_FAILURE.split(": ", 1)[1] + " |",
            "| flaky_crash | 1 of 2 | Graph.Anchor | 1 | " + CRASH.split(": ", 1)[1] + " |"])
        # The failing tests' output is kept, the passing ones' not.
        with open(os.path.join(stress, "run-1.log")) as f:
            kept = f.read()
        self.assertIn("==== flaky_crash", kept)
        self.assertNotIn("Steady.Case", kept)

        # A run whose log another CTest replaced still counts its failures.
        printed = self.ctest()
        subprocess.run([CTEST, "-N"], cwd=self.build, check=True, capture_output=True)
        rc, out = reader("record", printed, self.log, stress, "3", "7")
        self.assertEqual(out, "stress run 3: 5 tests, 1 failed: broken (7 s)\n")
        rc, out = reader("table", stress, "3")
        self.assertIn("| broken | 3 of 3 | Suite.Case | 2 | ", out)
        self.assertIn("|  |  | (run) | 1 | " + LOST + " |", out)

        rc, out = reader("table", os.path.join(self.root, "none"), "5")
        self.assertEqual((rc, out.splitlines()[1]), (0, "stress: no test failed"))


if __name__ == "__main__":
    unittest.main()
