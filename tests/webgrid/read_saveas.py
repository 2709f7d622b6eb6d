#!/usr/bin/env python3
"""Reads the files tests/webgrid/methods_test.cpp saved through the component in the folder given
(bin/webgrid_saveas) with Python's own readers, which share no code with the writers: the CSV
module, the XML parser and the HTML parser. Each file holds the three rows of the component
tests' database."""
import csv
import os
import sys
import xml.etree.ElementTree as ElementTree
from html.parser import HTMLParser

folder = sys.argv[1]
rows = [["1", "one", "1.25"], ["2", "two", "2.5"], ["3", "three", "30"]]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


with open(os.path.join(folder, "rows.csv"), newline="", encoding="ascii") as f:
    check("rows.csv", list(csv.reader(f)), [["id", "name", "price"]] + rows)

# One element per row, one child per column.
root = ElementTree.parse(os.path.join(folder, "rows.xml")).getroot()
check("rows.xml", [[row.findtext(c) for c in ("id", "name", "price")] for row in root], rows)


class Cells(HTMLParser):
    """The texts of the cells of each table row that holds any."""

    def __init__(self):
        super().__init__()
        self.rows, self.row, self.cell = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag == "td" and self.row is not None:
            self.cell = ""
            self.row.append(self.cell)

    def handle_data(self, data):
        if self.cell is not None and data.strip():
            self.row[-1] += data.strip()

    def handle_endtag(self, tag):
        if tag == "td":
            self.cell = None
        elif tag == "tr" and self.row is not None:
            if any(self.row):
                self.rows.append(self.row)
            self.row = None


with open(os.path.join(folder, "rows.html"), encoding="ascii") as f:
    cells = Cells()
    cells.feed(f.read())
    check("rows.html", cells.rows, rows)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
