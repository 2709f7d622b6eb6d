#!/usr/bin/env python3
"""What the test runs of scripts/test left in CTest's log (Testing/Temporary/LastTest.log, which
holds every attempt of every test in the order they ended, with its whole output).

    test_runs.py retried OUT... -- LOG...        the tests that failed before they passed, with the
                                                 first failing attempt's case and message, and a count
    test_runs.py record OUT LOG DIR RUN SECONDS  a stress run's failures into DIR: failures.tsv (one
                                                 line per failed case) and run-RUN.log (the output of
                                                 the failing tests alone)
    test_runs.py table DIR RUNS                  per test, how many of the stress runs it failed in,
                                                 and the first message of each kind of failure

OUT is what CTest printed of the run (a line per attempt, with its result), which says what passed
and failed; the log gives the failing attempts' output. Another CTest started in the same build
folder meanwhile (even one that only lists the tests) replaces the log: a failure it lacks is still
named, without its message.

A failure's kind is the test case that failed (a GoogleTest case; for a program that crashed or
was stopped, the case that was running; for a program whose cases all passed, its end), so that a
test failing in two ways shows both.
"""
import collections
import os
import re
import sys

ATTEMPT = re.compile(
    r"^\d+/\d+ Testing: (?P<name>\S+)\n.*?^Output:\n-{58}\n(?P<output>.*?)^<end of output>\n"
    r"Test time = +(?P<seconds>[\d.]+) sec\n-{58}\n(?P<result>.*?)\n",
    re.M | re.S)
# CTest's line for an attempt's end: "12/150 Test  #7: name ....   Passed    1.00 sec" (a repeated
# attempt without the count), or "***Failed", "***Timeout", "***Exception: SegFault", "Not Run"...
RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test +#\d+: (?P<name>\S+) \.+(?P<result>.*?) +[\d.]+ sec$", re.M)
RUN = re.compile(r"^\[ RUN      \] (\S+)", re.M)
ENDED = re.compile(r"^\[ +(?:OK|FAILED|SKIPPED) +\] (\S+)", re.M)
FAILED = re.compile(r"^\[  FAILED  \] (\S+?)(?: \(\d+ ms\))?$", re.M)
FAILURE_LINE = re.compile(r"^(\S+?[:(]\d+\)?): (?:Failure|error:.*)$", re.M)
CRASH = re.compile(r"^crash report: exception .*$|^wine: Unhandled .*$|^.*(?:[Ss]egmentation fault|Access violation).*$", re.M)
TIMEOUT = int(os.environ.get("QW_TEST_TIMEOUT", "600"))


def attempts(path):
    """Every attempt in the log: (test, passed, seconds, output), in the order they ended."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for m in ATTEMPT.finditer(text):
        # "Test Pass Reason:" is a pass by the test's own regular expression.
        yield m["name"], m["result"].startswith("Test Pass"), float(m["seconds"]), m["output"]


def results(paths):
    """Every attempt CTest printed: (test, passed), in the order they ended."""
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in RESULT.finditer(text):
            yield m["name"], m["result"].strip() == "Passed"


LOST = "(its output is not in CTest's log, which another CTest run in this build folder replaced)"


def short(line):
    """A source path from the build machine cut to the tree's own part."""
    return re.sub(r"\S*?/((?:tests|scripts|cmake|grid|windows|ole|remote|demo)/)", r"\1", line)


def one_line(lines, limit=300):
    text = " / ".join(l.strip() for l in lines if l.strip())
    return text if len(text) <= limit else text[:limit - 3] + "..."


def failures(output, seconds):
    """(kind, message) for each way an attempt failed, in the order they appear."""
    found = []
    cases = list(dict.fromkeys(FAILED.findall(output)))
    for case in cases:
        # The case's own lines: from its RUN line to its FAILED line.
        start = output.find("[ RUN      ] " + case + "\n")
        end = output.find("[  FAILED  ] " + case, start + 1)
        body = output[start:end] if start >= 0 and end > start else ""
        m = FAILURE_LINE.search(body)
        if m:
            lines = body[m.start():].splitlines()[:5]
            found.append((case, short(one_line(lines))))
        else:
            lines = [l for l in body.splitlines()[1:] if l.strip()]
            found.append((case, short(one_line(lines[:5])) or "failed"))
    # A case that began and never ended: the program crashed there or was stopped.
    ended = set(ENDED.findall(output))
    begun = [c for c in RUN.findall(output) if c not in ended]
    crash = CRASH.search(output)
    stopped = seconds >= TIMEOUT - 1
    if begun:
        why = "time-out after %d s" % seconds if stopped else "did not end"
        if crash and not stopped:
            why += ": " + crash.group(0).strip()
        found.append((begun[-1], why))
    elif not cases:
        tail = [l for l in output.splitlines() if l.strip()][-4:]
        why = "time-out after %d s" % seconds if stopped else "the program failed"
        if RUN.search(output):
            why += " after every case passed"
        if crash:
            why += ": " + crash.group(0).strip()
        elif tail:
            why += ": " + one_line(tail, 200)
        found.append(("(end)" if RUN.search(output) else "(program)", short(why)))
    return found


def retried(outputs, logs):
    first_failure = {}
    for path in logs:
        for name, ok, seconds, output in attempts(path):
            if not ok and name not in first_failure:
                first_failure[name] = failures(output, seconds)
    names, failed = [], set()
    for name, ok in results(outputs):
        if not ok:
            failed.add(name)
        elif name in failed and name not in names:
            names.append(name)
    if not names:
        print("test: no test needed a second run")
        return
    print("test: %d test%s passed only on a second run (a fault to find, of the code or of the test):"
          % (len(names), "" if len(names) == 1 else "s"))
    for name in names:
        for kind, message in first_failure.get(name, [("(first run)", LOST)]):
            print("  %s: %s: %s" % (name, kind, message))


def record(out, path, folder, run, elapsed):
    os.makedirs(folder, exist_ok=True)
    logged = {}
    if os.path.exists(path):
        for name, ok, seconds, output in attempts(path):
            if not ok:
                logged[name] = (seconds, output)
    ran = list(results([out]))
    failed = [name for name, ok in ran if not ok]
    for name in failed:
        seconds, output = logged.get(name, (0, None))
        kinds = failures(output, seconds) if output is not None else [("(run)", LOST)]
        with open(os.path.join(folder, "failures.tsv"), "a", encoding="utf-8") as tsv:
            for kind, message in kinds:
                tsv.write("%s\t%s\t%s\t%s\n" % (run, name, kind, message.replace("\t", " ")))
        if output is not None:
            with open(os.path.join(folder, "run-%s.log" % run), "a", encoding="utf-8") as log:
                log.write("==== %s (%.1f s)\n%s\n" % (name, seconds, output))
    print("stress run %s: %d tests, %s (%s s)" % (
        run, len(ran), "none failed" if not failed else "%d failed: %s" % (len(failed), " ".join(failed)),
        elapsed), flush=True)


def table(folder, runs):
    tests = collections.OrderedDict()
    path = os.path.join(folder, "failures.tsv")
    rows = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            rows = [line.rstrip("\n").split("\t", 3) for line in f if line.strip()]
    for run, name, kind, message in rows:
        entry = tests.setdefault(name, {"runs": set(), "kinds": collections.OrderedDict()})
        entry["runs"].add(run)
        k = entry["kinds"].setdefault(kind, {"runs": set(), "message": message})
        k["runs"].add(run)
    print("stress: %s whole runs, retry off, beside %s busy processes" % (runs, os.environ.get("QW_STRESS_LOAD", "?")))
    if not tests:
        print("stress: no test failed")
        return 0
    print("| test | failed in | case | runs | first message |")
    print("|---|---|---|---|---|")
    for name, entry in sorted(tests.items(), key=lambda e: (-len(e[1]["runs"]), e[0])):
        for i, (kind, k) in enumerate(entry["kinds"].items()):
            print("| %s | %s | %s | %d | %s |" % (
                name if i == 0 else "", "%d of %s" % (len(entry["runs"]), runs) if i == 0 else "",
                kind, len(k["runs"]), k["message"].replace("|", "\\|")))
    return 1


def main(argv):
    if len(argv) >= 2 and argv[0] == "retried" and "--" in argv:
        cut = argv.index("--")
        retried(argv[1:cut], argv[cut + 1:])
        return 0
    if len(argv) == 6 and argv[0] == "record":
        record(*argv[1:])
        return 0
    if len(argv) == 3 and argv[0] == "table":
        return table(argv[1], argv[2])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
