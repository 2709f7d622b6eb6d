"""Checks the runtime folder the build makes against the README's table of it.

The folder must hold exactly the files the table under the README's heading "The runtime folder"
lists (first column, in backticks). Outside Debug each module of it must carry no debug section
and a debug link (.gnu_debuglink) naming a file that lies beside the module's copy in bin and
whose CRC-32 is the one the link records, which is how debuggers and addr2line find the debug
information.

Usage: check_runtime_folder.py --readme README.md --folder build/runtime --bin build/bin
                               --objdump <objdump> --build-type <CMAKE_BUILD_TYPE>
"""

import argparse
import os
import re
import subprocess
import sys
import zlib

HEADING = "The runtime folder"


def table_files(readme):
    """The files of the README's table under the heading (a line starting with #s)."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    files, inside = [], False
    for line in lines:
        if line.startswith("#"):
            inside = line.lstrip("#").strip() == HEADING
            continue
        if inside:
            row = re.match(r"^\|\s*`([^`]+)`\s*\|", line)
            if row:
                files.append(row.group(1))
    return files


def sections(objdump, path):
    out = subprocess.run([objdump, "-h", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"^\s*\d+\s+(\S+)\s", out, re.M)


def debug_link(objdump, path):
    """The file name and CRC-32 of the module's .gnu_debuglink, or None."""
    out = subprocess.run([objdump, "-s", "-j", ".gnu_debuglink", path], capture_output=True, text=True).stdout
    data = bytearray()
    for line in out.splitlines():
        m = re.match(r"^\s[0-9a-f]+\s((?:[0-9a-f]{2,8}\s){1,4})", line)
        if m:
            data += bytes.fromhex("".join(m.group(1).split()))
    end = data.find(b"\0")
    if end <= 0:
        return None
    crc_at = (end + 4) & ~3
    if len(data) < crc_at + 4:
        return None
    return data[:end].decode(), int.from_bytes(data[crc_at:crc_at + 4], "little")


def check(readme, folder, bin_folder, objdump, build_type):
    findings = []
    listed = table_files(readme)
    if not listed:
        return [f"{readme}: no table under the heading \"{HEADING}\""]
    present = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    for name in sorted(set(listed) - set(present)):
        findings.append(f"{name}: in the README's table, not in {folder}")
    for name in sorted(set(present) - set(listed)):
        findings.append(f"{name}: in {folder}, not in the README's table")
    if build_type == "Debug":
        return findings
    for name in present:
        if not name.lower().endswith((".dll", ".exe")):
            continue
        path = os.path.join(folder, name)
        debug = [s for s in sections(objdump, path) if s.startswith(".debug")]
        if debug:
            findings.append(f"{name}: carries debug sections {' '.join(debug)}")
        link = debug_link(objdump, path)
        if not link:
            findings.append(f"{name}: has no debug link")
            continue
        target = os.path.join(bin_folder, link[0])
        if not os.path.isfile(target):
            findings.append(f"{name}: its debug link names {link[0]}, which is not in {bin_folder}")
            continue
        with open(target, "rb") as f:
            crc = zlib.crc32(f.read()) & 0xFFFFFFFF
        if crc != link[1]:
            findings.append(f"{name}: {link[0]} is not the debug file its link was made for")
    return findings


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--readme", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--build-type", default="")
    o = parser.parse_args(argv)
    findings = check(o.readme, o.folder, o.bin, o.objdump, o.build_type)
    for finding in findings:
        print(finding)
    if findings:
        return 1
    print(f"runtime folder: {len(os.listdir(o.folder))} files, as the README lists them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
