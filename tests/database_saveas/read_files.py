#!/usr/bin/env python3
"""Reads the files the save-as writer tests left in bin/saveas_out with readers that share no
code with the writers (xlrd for the workbooks, olefile for the compound files' streams, dbfread
for the dBASE table, the build machine's SQLite for the database the SQL script was run into) and
checks what the tests wrote."""
import csv
import datetime
import os
import sqlite3
import sys
import xml.etree.ElementTree

import dbfread
import olefile
import xlrd

folder = sys.argv[1]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


names = ["name", "amount", "price", "day"]
# The second name's bytes are ANSI (code page 1252) in the writer: "b\xEAta \x80".
rows = [["alpha", 12.5, 7.25, datetime.date(2024, 3, 5)], ["b\u00eata \u20ac", -3.0, 0.5, datetime.date(1999, 12, 31)]]

for file, stream in (("table2.xls", None), ("table5.xls", "Book"), ("table8.xls", "Workbook")):
    path = os.path.join(folder, file)
    if stream:
        with olefile.OleFileIO(path) as ole:
            check(f"{file} streams", sorted("/".join(e) for e in ole.listdir()), [stream])
    # Without an override: the workbooks name their code page (BIFF8 texts are wide anyway).
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    check(f"{file} sheet name", sheet.name if stream else "", os.path.splitext(file)[0] if stream else "")
    check(f"{file} header", [sheet.cell_value(0, c) for c in range(4)], names)
    for r, row in enumerate(rows, start=1):
        check(f"{file} row {r} texts and numbers", [sheet.cell_value(r, c) for c in range(3)], row[:3])
        day = sheet.cell_value(r, 3)
        if stream:
            # A worksheet number: xlrd counts from the same base.
            day = xlrd.xldate.xldate_as_datetime(day, book.datemode).date()
            check(f"{file} row {r} day", day, row[3])
        else:
            check(f"{file} row {r} day", day, f"{row[3].month}/{row[3].day}/{row[3].year % 100:02d}")

table = dbfread.DBF(os.path.join(folder, "table3.dbf"), encoding="cp1252")
check("dbf fields", [f.name for f in table.fields], [n.upper() for n in names])
for r, (record, row) in enumerate(zip(table, rows)):
    check(f"dbf row {r}", [record["NAME"], record["AMOUNT"], record["PRICE"], record["DAY"]], row)

# The shared strings across their records: the header, 5000 short labels, a long one.
sheet = xlrd.open_workbook(os.path.join(folder, "strings8.xls")).sheet_by_index(0)
check("strings8 rows", sheet.nrows, 5002)
check("strings8 labels", [sheet.cell_value(r, 0) for r in range(sheet.nrows)], ["t"] + ["abcd"] * 5000 + ["z" * 10000])

# The SQL script run through our ODBC driver: the table recreated with the same values, the
# sentinel table untouched.
db = sqlite3.connect(os.path.join(folder, "script.db"))
check("script tables", sorted(r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")),
      ["keep", "t"])
check("script keep", db.execute("SELECT k FROM keep").fetchall(), [(1,)])
check("script rows", db.execute('SELECT name, "order date" FROM t ORDER BY rowid').fetchall(),
      [("O'Neil", '"; DROP TABLE keep; --'), ("a\\b'", "'); DELETE FROM keep; --"), ("plain", "x"), ("';", '"t"')])
db.close()

# Texts that shape a delimited line or a document, read back by the csv and XML modules: the
# XML reader would turn a written carriage return into a line feed.
awkward = ["a,b;c", 'say "hi"', '"lead', "cr lf\r\nlf\ncr\r.", "tab\there", "=1+2", "-7", " pad ", "<&>'",
           "caf\u00e9 \u20ac \u00ff", ""]
expected = [[t, str(n)] for n, t in enumerate(awkward, start=1)]
for file, delimiter in (("awkward.txt", "\t"), ("awkward.csv", ",")):
    with open(os.path.join(folder, file), encoding="cp1252", newline="") as f:
        check(f"{file} rows", list(csv.reader(f, delimiter=delimiter)), [["name", "amount"]] + expected)
root = xml.etree.ElementTree.parse(os.path.join(folder, "awkward.xml")).getroot()
check("awkward.xml rows", [[e.text or "" for e in row] for row in root], expected)

# The ends of the double range read back as the same doubles, none as an infinity.
largest = sys.float_info.max
numbers = [largest, -largest, 5e-324, 1.7976931348623155e308]
for file, delimiter in (("range.txt", "\t"), ("range.csv", ",")):
    with open(os.path.join(folder, file), encoding="cp1252", newline="") as f:
        check(f"{file} numbers", [float(row[1]) for row in csv.reader(f, delimiter=delimiter)], numbers)
root = xml.etree.ElementTree.parse(os.path.join(folder, "range.xml")).getroot()
check("range.xml numbers", [float(row[1].text) for row in root], numbers)

for f in failures:
    print(f)
print("independent readers:", "FAILED" if failures else "all files read as written")
sys.exit(1 if failures else 0)
