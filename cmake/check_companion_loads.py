"""Refuses a load of one of the system's own companion libraries by bare name.

The companions (the runtime and grid engine DLLs, the platform's qw...90 libraries, the ORB client
library and the XML parser) are loaded by full path from the runtime's folder through
os_open_companion, and a module already loaded is taken through os_loaded_companion, which checks
that it is the runtime folder's. A LoadLibrary, GetModuleHandle or os_openlib call whose library
name is a companion's (a string literal, or a constant or macro of the tree that holds one) is
refused with its file and line. Names held in variables are not followed: those are the libraries
a script or the registry names, which keep the platform's search.

Usage: check_companion_loads.py --source <tree root>
"""

import argparse
import os
import re
import sys

COMPANION = re.compile(r"(?i)^(qw\w*90|qwcore|qwrfeng|qwrfweb|libzorc|xerces-c_2_1_0)(\.dll)?$")
# The calls that find a library by name, and which of their arguments is the name (0-based).
CALLS = {
    "LoadLibraryA": 0,
    "LoadLibraryW": 0,
    "LoadLibraryExA": 0,
    "LoadLibraryExW": 0,
    "GetModuleHandleA": 0,
    "GetModuleHandleW": 0,
    "GetModuleHandleExA": 1,
    "GetModuleHandleExW": 1,
    "os_openlib": 0,
}
CALL = re.compile(r"\b(" + "|".join(CALLS) + r")\s*\(")
# Folders of the shipped modules; tests, stand-ins and benchmarks are not shipped.
SKIPPED = {"build", "tests", "standins", "benchmarks", ".git", ".ci", "scripts", "cmake"}
# The one place that loads companions by full path.
LOADER = "foundation/dynlib.cpp"
SOURCES = (".cpp", ".h", ".c", ".inl")
CONSTANT = re.compile(r"\b(\w+)\s*(?:\[\s*\])?\s*=\s*(?:L)?\"([^\"]*)\"")
MACRO = re.compile(r"^\s*#\s*define\s+(\w+)\s+(?:L)?\"([^\"]*)\"", re.M)


def arguments(text, start):
    """The top-level arguments of the call whose opening parenthesis is at start."""
    depth, args, current, i = 0, [], "", start
    in_string = False
    while i < len(text):
        ch = text[i]
        if in_string:
            current += ch
            if ch == "\\" and i + 1 < len(text):
                current += text[i + 1]
                i += 1
            elif ch == '"':
                in_string = False
        elif ch == '"':
            in_string = True
            current += ch
        elif ch == "(":
            depth += 1
            if depth > 1:
                current += ch
        elif ch == ")":
            depth -= 1
            if depth == 0:
                args.append(current.strip())
                return args
            current += ch
        elif ch == "," and depth == 1:
            args.append(current.strip())
            current = ""
        else:
            current += ch
        i += 1
    return args


def sources(root):
    for folder, subfolders, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        if rel == ".":
            subfolders[:] = [d for d in subfolders if d not in SKIPPED]
        for name in files:
            if name.endswith(SOURCES):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def check(root):
    texts = {}
    for rel, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            texts[rel] = f.read()
    everywhere = {}
    for text in texts.values():
        for name, value in MACRO.findall(text) + CONSTANT.findall(text):
            everywhere.setdefault(name, value)
    findings = []
    for rel, text in sorted(texts.items()):
        if rel == LOADER:
            continue
        own = {}
        for name, value in MACRO.findall(text) + CONSTANT.findall(text):
            own.setdefault(name, value)
        for match in CALL.finditer(text):
            args = arguments(text, match.end() - 1)
            index = CALLS[match.group(1)]
            if len(args) <= index:
                continue
            arg = args[index]
            literal = re.fullmatch(r'(?:L)?"([^"]*)"', arg)
            if literal:
                name = literal.group(1)
            elif re.fullmatch(r"\w+", arg):
                name = own.get(arg, everywhere.get(arg))
            else:
                name = None
            if name and COMPANION.match(name.split("\\")[-1].split("/")[-1]):
                line = text.count("\n", 0, match.start()) + 1
                findings.append(f"{rel}:{line}: {match.group(1)} takes the companion {name} by name: "
                                "load it with os_open_companion, or find it with os_loaded_companion")
    return findings


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    options = parser.parse_args(argv)
    findings = check(options.source)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} companion load(s) by bare name")
        return 1
    print("companion loads: every companion is taken by full path")
    return 0


if __name__ == "__main__":
    sys.exit(main())
