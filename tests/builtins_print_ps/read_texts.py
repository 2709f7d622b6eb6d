#!/usr/bin/python3
"""Reads the texts of a PostScript file of the print tests back with Ghostscript's text device and
checks that the expected lines come out in order."""
import shutil
import subprocess
import sys

path, expected = sys.argv[1], sys.argv[2:]
gs = shutil.which("gs")
if not gs:
    sys.exit("ghostscript (gs) is not installed: run scripts/setup")
text = subprocess.run([gs, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-", path],
                      check=True, capture_output=True, text=True).stdout
# the driver's font names the blank as a no-break space
text = text.replace("\u00a0", " ")
at = 0
for line in expected:
    found = text.find(line, at)
    if found < 0:
        sys.exit(f"{line!r} not found in order in the text of {path}:\n{text}")
    at = found + len(line)
print("texts read back in order:", ", ".join(expected))
