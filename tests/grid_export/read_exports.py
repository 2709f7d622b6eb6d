#!/usr/bin/env python3
"""Reads the files tests/grid_export/reader_files_test.cpp left in bin/export_out_<code page> with
programs that share no code with the writers: xlrd (without telling it a code page) for the
workbooks, the sqlite3 shell for the SQL script, SQLite itself for the database a connected grid's
script made, Gnumeric's ssconvert for SYLK and DIF. The first
argument is the folder, the second the ANSI code page the test ran under."""
import csv
import io
import os
import sqlite3
import subprocess
import sys
import tempfile

import xlrd

folder, code_page = sys.argv[1], sys.argv[2]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


# The workbooks name their code page: the texts read back without an override.
text = "\u65e5\u672c text" if code_page == "932" else "Caf\u00e9 M\u00fcller"
for file in ("book1.xls", "book15.xls"):
    try:
        sheet = xlrd.open_workbook(os.path.join(folder, file)).sheet_by_index(0)
        check(file, [sheet.cell_value(0, 0), sheet.cell_value(0, 1)], [text, 1.0])
    except Exception as e:  # a decoding error is the fault looked for
        failures.append(f"{file}: {type(e).__name__}: {e}")

# A label holds 255 bytes: the long text is cut after its last whole character.
text = "\u65e5" * 127 if code_page == "932" else "\u00e9" * 255
for file in ("long1.xls", "long15.xls"):
    try:
        sheet = xlrd.open_workbook(os.path.join(folder, file)).sheet_by_index(0)
        check(file, [sheet.cell_value(0, 0), sheet.cell_value(0, 1)], [text, 1.0])
    except Exception as e:  # a decoding error is the fault looked for
        failures.append(f"{file}: {type(e).__name__}: {e}")

if code_page != "932":
    # The SQL script of a grid without a database runs in the SQL shell into a fresh database.
    with tempfile.TemporaryDirectory() as scratch:
        db = os.path.join(scratch, "r.db")
        with open(os.path.join(folder, "r.sql"), "rb") as script:
            run = subprocess.run(["sqlite3", db], stdin=script, capture_output=True)
        check("r.sql in the shell", (run.returncode, run.stderr.decode(errors="replace")), (0, ""))
        if run.returncode == 0:
            rows = sqlite3.connect(db).execute("SELECT c, d, dt, tm FROM r").fetchall()
            check("r.sql rows", rows, [("x", "2000-01-04", "2001-02-03 05:11:47", "05:11:47")])

    # The script of a grid connected for the save, run through our ODBC driver: the driver's date
    # literals (a date-time with its microseconds) became the stored values.
    db = sqlite3.connect(os.path.join(folder, "sqlconn.db"))
    check("sqlconn.db rows", db.execute("SELECT c, d, dt, tm FROM sqlconn ORDER BY rowid").fetchall(),
          [("x", "2000-01-04", "2001-02-03 05:11:47.000000", "05:11:47"),
           ("y", "1999-12-31", "1999-12-31 23:59:58.000000", "00:00:01")])
    db.close()

    # The engine's text: the ends of the double range read back as the same doubles.
    with open(os.path.join(folder, "range.txt"), encoding="cp1252", newline="") as f:
        check("range.txt", [[float(row[0]), row[1]] for row in csv.reader(f, delimiter="\t")],
              [[sys.float_info.max, "max"], [-sys.float_info.max, "-max"], [5e-324, "least"]])

    # SYLK and DIF: each text in one cell, its line breaks as blanks, the next column's value after it.
    long_text = ("x" * 99 + " ") * 400
    for file in ("lines.slk", "lines.dif"):
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "out.csv")
            run = subprocess.run(["ssconvert", os.path.join(folder, file), out], capture_output=True)
            if run.returncode != 0:
                failures.append(f"{file}: ssconvert exited {run.returncode}: {run.stderr.decode(errors='replace')}")
                continue
            with open(out, encoding="utf-8", newline="") as f:
                rows = list(csv.reader(f))
        check(f"{file} rows", len(rows), 2)
        check(f"{file} row 1", rows[0] if rows else None, ["line1 line2\ttabbed", 'a;b"c', "7"])
        if len(rows) > 1:
            check(f"{file} row 2", [len(rows[1][0]), rows[1][0] == long_text.rstrip() or rows[1][0] == long_text,
                                    rows[1][1:]], [len(rows[1][0]), True, ["end", "8"]])

for f in failures:
    print(f)
print("independent readers:", "FAILED" if failures else "all files read as written")
sys.exit(1 if failures else 0)
