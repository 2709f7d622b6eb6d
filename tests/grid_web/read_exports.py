#!/usr/bin/env python3
"""Reads the pages, XML and XSL-FO documents the grid_web tests left in bin/web_out
(tests/grid_web/reader_files_test.cpp) with Python's own HTML and XML parsers, which share no
code with the writers, and checks what a browser or an XML reader gets from them."""
import os
import sys
import xml.etree.ElementTree as ET
from html.parser import HTMLParser

folder = sys.argv[1]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


class Cells(HTMLParser):
    """The texts of a page's table cells, row by row, as a browser shows them."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def cells(file):
    parser = Cells()
    with open(os.path.join(folder, file), encoding="cp1252") as f:
        parser.feed(f.read())
    parser.close()
    return [[c for c in row if c] for row in parser.rows if any(row)]


class Frame(HTMLParser):
    """What lies outside the body of a page: the html and body elements as they nest, the tags and
    texts met outside the body, and the tags inside it."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open, self.frames, self.outside, self.inside = [], [], [], 0

    def handle_starttag(self, tag, attrs):
        if tag in ("html", "body"):
            self.frames.append((tag, list(self.open)))
            self.open.append(tag)
        elif "body" in self.open:
            self.inside += 1
        else:
            self.outside.append(tag)

    def handle_endtag(self, tag):
        if tag in ("html", "body") and self.open and self.open[-1] == tag:
            self.open.pop()

    def handle_data(self, data):
        if "body" not in self.open and data.strip():
            self.outside.append(data.strip())


# Type 16 is a document: one html element holding one body, which holds all of the page; type 14
# is the table alone.
for file, frames in (("items16.html", [("html", []), ("body", ["html"])]), ("items14.html", [])):
    frame = Frame()
    with open(os.path.join(folder, file), encoding="cp1252") as f:
        frame.feed(f.read())
    frame.close()
    check(f"{file} html and body", frame.frames, frames)
    if frames:
        check(f"{file} outside the body", frame.outside, [])
        check(f"{file} closed", frame.open, [])
        check(f"{file} has content", frame.inside > 0, True)

# Every item shows its stored text; the heading text object keeps the text objects' rule.
stored = ["&amp; a", "&nbsp;x", "<b>&amp; x</b>", "a & b", '"q"']
for file in ("items14.html", "items16.html"):
    check(file, cells(file), [["Save & Exit"]] + [[t] for t in stored])

fo = "{http://www.w3.org/1999/XSL/Format}"


def blocks(file):
    """The texts of an XSL-FO document's blocks, in order."""
    root = ET.parse(os.path.join(folder, file)).getroot()
    return [(b.text or "").strip() for b in root.iter(fo + "block") if (b.text or "").strip()]


check("items.fo", [t for t in blocks("items.fo") if t in stored or t.startswith("Save")], ["Save & Exit"] + stored)

# The compute id * 2 over the rows 1, 2, 3.
check("compute.html", cells("compute.html"), [["1", "2"], ["2", "4"], ["3", "6"]])
root = ET.parse(os.path.join(folder, "compute.xml")).getroot()
check("compute.xml", [e.text for e in root.iter("twice")], ["2", "4", "6"])
# The compute's containers stand at its x of 60 pixels, 0.625 inch at the screen's 96 a inch.
containers = [c.find(fo + "block") for c in ET.parse(os.path.join(folder, "compute.fo")).getroot().iter(fo + "block-container")
          if c.get("left") == "0.625in"]
check("compute.fo", [b.text.strip() if b is not None and b.text else None for b in containers], ["2", "4", "6"])

for f in failures:
    print(f)
print("page and XML readers:", "FAILED" if failures else "all files read as written")
sys.exit(1 if failures else 0)
