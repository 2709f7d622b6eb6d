#!/usr/bin/env python3
"""The wiring check: every hook row a DLL's wiring leaves empty is on the DLL's list of rows absent
by design, every row on that list is still empty, and no wiring comment calls a filled row "not
built".

    check_wiring.py --source <repository root> --emulator <wine> --dump <dll>=<program> ...
                    [--plant <dll>=<table>.<row>]

Each --dump program (tests/wiring_rows) runs the DLL's own wiring, as process attach does, and
prints one line per row of each of the DLL's tables: "<table> <row> <required|optional>
<filled|empty>". --plant hands one program "--empty <table>.<row>", which empties that row of the
live table first (the check's own test). The check refuses
  - an empty row that is not on dlls/<dll>/absent_rows.txt, and an empty required row at all;
  - a line of that list whose row is filled (the list shrinks as owners land), names no row of
    the DLL's tables, comes twice, or gives no reason;
  - a table of the tree (a QW_HOOK_ROWS list outside tests/) that no dump walks, or that two do;
  - a comment of dlls/<dll>/wiring.cpp that says "not built" and names a row the DLL's tables
    fill (a row name is a word with an underscore, or one in backticks).
The list holds one row a line, "<table>.<row> <reason>"; "#" starts a comment. Prints one line per
finding and exits 1 when there is any, 0 otherwise. Runs on the build host with Python 3 alone."""

import argparse
import os
import re
import subprocess
import sys

TABLE = re.compile(r"^\s*QW_HOOK_ROWS\(\s*(\w+)\s*,", re.M)
ROW_NAME = re.compile(r"`(\w+)`|\b([A-Za-z]\w*_\w*)\b")
NOT_BUILT = re.compile(r"not\s+built", re.I)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".inc")


def tables_in_tree(root):
    """The hook tables of the tree outside tests/: table name -> the files that list it."""
    tables = {}
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root).replace(os.sep, "/")
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and
                         not (rel_top == "." and (d.startswith("build") or d == "tests")))
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(top, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in TABLE.finditer(text):
                tables.setdefault(m.group(1), []).append(os.path.relpath(path, root).replace(os.sep, "/"))
    return tables


def parse_dump(dll, text):
    """The rows a dump printed: table -> row -> (required, filled); and findings for bad lines."""
    rows, findings = {}, []
    for line_no, line in enumerate(text.splitlines(), 1):
        words = line.split()
        if not words:
            continue
        if len(words) != 4 or words[2] not in ("required", "optional") or words[3] not in ("filled", "empty"):
            findings.append(f"{dll}: the dump's line {line_no} is no row: {line.strip()!r}")
            continue
        rows.setdefault(words[0], {})[words[1]] = (words[2] == "required", words[3] == "filled")
    return rows, findings


def read_absent(path, shown):
    """The rows of an absent list: "<table>.<row>" -> (line number, reason); and findings."""
    absent, findings = {}, []
    if not os.path.isfile(path):
        return absent, findings
    with open(path, encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            key, _, reason = text.partition(" ")
            where = f"{shown}:{line_no}"
            if "." not in key:
                findings.append(f"{where}: {key!r} is no <table>.<row>")
            elif not reason.strip():
                findings.append(f"{where}: {key} gives no reason why it is absent")
            elif key in absent:
                findings.append(f"{where}: {key} is listed twice (first on line {absent[key][0]})")
            else:
                absent[key] = (line_no, reason.strip())
    return absent, findings


def comment_blocks(text):
    """The comments of a C++ file as (first line number, [(line number, text), ...]): a run of
    // lines is one block, so is a /* */ comment."""
    blocks, current, in_block = [], [], False
    for line_no, line in enumerate(text.splitlines(), 1):
        if in_block:
            current.append((line_no, line))
            if "*/" in line:
                blocks.append(current)
                current, in_block = [], False
            continue
        at = line.find("//")
        start = line.find("/*")
        if start >= 0 and (at < 0 or start < at):
            if current:
                blocks.append(current)
            current = [(line_no, line[start:])]
            if "*/" in line[start + 2:]:
                blocks.append(current)
                current = []
            else:
                in_block = True
        elif at >= 0:
            behind_code = bool(line[:at].strip())  # a comment behind code stands alone
            if current and (behind_code or current[-1][0] != line_no - 1):
                blocks.append(current)
                current = []
            current.append((line_no, line[at:]))
            if behind_code:
                blocks.append(current)
                current = []
        elif current:
            blocks.append(current)
            current = []
    if current:
        blocks.append(current)
    return blocks


def check_comments(path, shown, filled):
    """A comment that says "not built" and names a filled row: filled is row -> [table, ...]."""
    findings = []
    if not os.path.isfile(path):
        return findings
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    for block in comment_blocks(text):
        if not NOT_BUILT.search(" ".join(t for _, t in block)):
            continue
        for line_no, line in block:
            for m in ROW_NAME.finditer(line):
                name = m.group(1) or m.group(2)
                for table in filled.get(name, ()):
                    findings.append(f"{shown}:{line_no}: a comment calls {name} not built, "
                                    f"but {table}.{name} is filled: say what the row does now")
    return findings


def check(root, dumps):
    """Findings for the dumps of the DLLs (dll -> the dump's text) against the tree at root."""
    findings = []
    tree = tables_in_tree(root)
    walked = {}
    for dll in sorted(dumps):
        rows, bad = parse_dump(dll, dumps[dll])
        findings += bad
        for table in rows:
            walked.setdefault(table, []).append(dll)
            if table not in tree:
                findings.append(f"{dll}: the dump walks {table}, which is no QW_HOOK_ROWS table of the tree")
        shown = f"dlls/{dll}/absent_rows.txt"
        absent, bad = read_absent(os.path.join(root, "dlls", dll, "absent_rows.txt"), shown)
        findings += bad
        for table, table_rows in rows.items():
            for row, (required, filled) in table_rows.items():
                key = f"{table}.{row}"
                if filled:
                    if key in absent:
                        findings.append(f"{shown}:{absent[key][0]}: {key} is filled by the wiring now: "
                                        "take its line off the list")
                elif required:
                    findings.append(f"{dll}: {key} is required and empty after the wiring: a run cannot "
                                    f"start without it; fill it in dlls/{dll}/wiring.cpp")
                elif key not in absent:
                    findings.append(f"{dll}: {key} is empty after the wiring and not on {shown}: fill it "
                                    f"in dlls/{dll}/wiring.cpp from its owner, or list it with the "
                                    "reason it is absent by design")
        for key, (line_no, _) in sorted(absent.items(), key=lambda item: item[1][0]):
            table, _, row = key.partition(".")
            if row not in rows.get(table, {}):
                findings.append(f"{shown}:{line_no}: {key} is no row of {dll}'s hook tables")
        filled = {}
        for table, table_rows in rows.items():
            for row, (_, is_filled) in table_rows.items():
                if is_filled:
                    filled.setdefault(row, []).append(table)
        findings += check_comments(os.path.join(root, "dlls", dll, "wiring.cpp"), f"dlls/{dll}/wiring.cpp",
                                   filled)
    for table, files in sorted(tree.items()):
        dlls = walked.get(table, [])
        if not dlls:
            findings.append(f"{table} ({', '.join(files)}) is walked by no DLL's dump: add it to its "
                            "DLL's program in tests/wiring_rows")
        elif len(dlls) > 1:
            findings.append(f"{table} is walked by the dumps of {' and '.join(dlls)}: a table belongs to one DLL")
    return findings


def run_dump(emulator, program, plant):
    command = list(emulator) + [program] + (["--empty", plant] if plant else [])
    run = subprocess.run(command, capture_output=True, text=True, errors="replace")
    if run.returncode != 0:
        raise OSError(f"{' '.join(command)} answered {run.returncode}: {run.stderr.strip()[-500:]}")
    return run.stdout


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True, help="repository root")
    parser.add_argument("--emulator", default="", help="the emulator that runs the dump programs (wine)")
    parser.add_argument("--dump", action="append", default=[], metavar="DLL=PROGRAM", required=True)
    parser.add_argument("--plant", action="append", default=[], metavar="DLL=TABLE.ROW")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.source)
    emulator = [word for word in re.split(r"[;\s]+", args.emulator) if word]
    plants = dict(p.split("=", 1) for p in args.plant)
    dumps = {}
    for item in args.dump:
        dll, _, program = item.partition("=")
        try:
            dumps[dll] = run_dump(emulator, program, plants.get(dll))
        except OSError as e:
            print(f"wiring: {e}")
            return 1
    findings = check(root, dumps)
    for finding in findings:
        print(finding)
    rows = sum(len(text.splitlines()) for text in dumps.values())
    if findings:
        print(f"wiring: {len(findings)} refused ({rows} rows of {', '.join(sorted(dumps))} checked)")
        return 1
    print(f"wiring: {rows} rows of {', '.join(sorted(dumps))} checked; every empty one is absent by design")
    return 0


if __name__ == "__main__":
    sys.exit(main())
