#!/usr/bin/env python3
"""The layering check: every include and every library dependency against the floors of
cmake/layers.txt (which says how to read it).

    check_layers.py --source <repository root> [--floors <file>] [--targets <file> [--nm <nm>]]

Scans the C and C++ sources of the tree for quoted includes that name a file of the tree, and
refuses an include of a higher floor and an include of another folder's header that is not one of
its front doors. With --targets (the file the configure step writes: one line per library, its
name, its folder, its archive and the libraries it DEPENDS on) it also refuses a dependency on a
library of a higher floor and any cycle among the libraries. With --nm (the cross nm) it reads the
built archives too and refuses a library that uses another library's symbols without DEPENDing on
it, directly or through its DEPENDS, so that the declared graph is the linked one. Prints one
line per finding and exits 1 when there is any, 0 otherwise. Runs on the build host with Python 3
alone."""

import argparse
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".def", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class FloorError(Exception):
    pass


class Floors:
    """The floor file: folders with their floor numbers, front doors and open folders."""

    def __init__(self, path, root):
        self.floor = {}   # folder -> floor number (0 lowest)
        self.doors = {}   # folder -> set of headers
        self.open = set()
        with open(path, encoding="utf-8") as f:
            lines = f.readlines()
        number = 0
        shown = os.path.relpath(path, root) if os.path.abspath(path).startswith(root + os.sep) else path
        for line_no, line in enumerate(lines, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            keyword, args = words[0], [w.strip("/") for w in words[1:]]
            where = f"{shown}:{line_no}"
            if keyword == "floor":
                if not args:
                    raise FloorError(f"{where}: a floor names at least one folder")
                for folder in args:
                    if folder in self.floor:
                        raise FloorError(f"{where}: {folder} is on two floors")
                    self.floor[folder] = number
                number += 1
            elif keyword == "door":
                if len(args) < 2 or args[0] not in self.floor:
                    raise FloorError(f"{where}: door <listed folder> <header> ...")
                self.doors.setdefault(args[0], set()).update(args[1:])
                for header in args[1:]:
                    if not os.path.isfile(os.path.join(root, header)):
                        raise FloorError(f"{where}: {header} is no file of the tree")
                    if self.folder_of(header) != args[0]:
                        raise FloorError(f"{where}: {header} does not belong to {args[0]}")
            elif keyword == "open":
                for folder in args:
                    if folder not in self.floor:
                        raise FloorError(f"{where}: {folder} is on no floor")
                self.open.update(args)
            else:
                raise FloorError(f"{where}: unknown keyword {keyword!r}")
        for folder in self.floor:
            name = f"{folder}/{folder.rsplit('/', 1)[-1]}"
            self.doors.setdefault(folder, set()).update((name + ".h", name + ".rc"))

    def folder_of(self, path):
        """The longest listed folder that holds the file (a path from the root), or None."""
        best = None
        for folder in self.floor:
            if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def top_of(self, folder):
        """The outermost listed folder that holds the folder (the folder itself when none does)."""
        parts = folder.split("/")
        for n in range(1, len(parts) + 1):
            if "/".join(parts[:n]) in self.floor:
                return "/".join(parts[:n])
        return folder

    def describe(self, folder):
        return f"{folder} (floor {self.floor[folder] + 1})"


def source_files(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        # hidden folders and, at the root, build folders hold no sources of the tree
        dirs[:] = sorted(d for d in dirs
                         if not d.startswith(".") and not (rel_top == "." and d.startswith("build")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(top, name), root).replace(os.sep, "/")


def resolve(root, including, name):
    """The file of the tree that an include names (beside the including file first, then from the
    root, as the compiler searches), or None for a header outside the tree or a generated one."""
    for base in (os.path.dirname(including), ""):
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if not candidate.startswith("..") and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def check_includes(root, floors):
    findings = []
    count = 0
    for path in source_files(root):
        count += 1
        folder = floors.folder_of(path)
        if folder is None:
            findings.append(f"{path}: is in no folder of the floor file; list its folder there")
            continue
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
        except OSError as e:
            findings.append(f"{path}: cannot be read ({e})")
            continue
        for line_no, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = resolve(root, path, m.group(1))
            if header is None:
                continue
            owner = floors.folder_of(header)
            if owner is None or owner == folder:
                continue
            where = f"{path}:{line_no}: includes {header}: refused,"
            if floors.floor[owner] > floors.floor[folder]:
                findings.append(
                    f"{where} {floors.describe(owner)} is above {floors.describe(folder)}; "
                    "a call up a floor goes through a hook row of the DLL's wiring file")
            elif (header not in floors.doors[owner] and folder not in floors.open
                  and floors.top_of(owner) != floors.top_of(folder)):
                doors = ", ".join(sorted(d for d in floors.doors[owner]
                                         if os.path.isfile(os.path.join(root, d))))
                findings.append(
                    f"{where} it is not a front door of {owner}; from outside {owner} "
                    f"include {doors}")
    return findings, count


def read_targets(path):
    """Lines: <target> <folder> <archive> [<dependency> ...]."""
    targets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if len(words) >= 3:
                targets[words[0]] = (words[1].strip("/"), words[3:], words[2])
    return targets


def archive_symbols(nm, archive):
    """The external symbols an archive defines and those it leaves undefined."""
    run = subprocess.run([nm, "-g", archive], capture_output=True, text=True)
    if run.returncode != 0:
        raise OSError(f"{nm} failed on {archive}: {run.stderr.strip()}")
    defined, undefined = set(), set()
    for line in run.stdout.splitlines():
        words = line.split()
        if len(words) == 2 and words[0] == "U":
            undefined.add(words[1])
        elif len(words) == 3 and words[1] != "U":
            defined.add(words[2])
    return defined, undefined - defined


def closure(graph, start):
    seen, todo = set(), list(graph.get(start, ()))
    while todo:
        node = todo.pop()
        if node not in seen:
            seen.add(node)
            todo.extend(graph.get(node, ()))
    return seen


def check_linked(targets, graph, floors, nm):
    """Every use of another library's symbols must follow a declared dependency."""
    symbols = {name: archive_symbols(nm, archive) for name, (_, _, archive) in targets.items()}
    owners = {}
    for name, (defined, _) in symbols.items():
        for symbol in defined:
            owners.setdefault(symbol, set()).add(name)
    findings = []
    for name in sorted(targets):
        declared = closure(graph, name)
        used = {}
        for symbol in symbols[name][1]:
            libraries = owners.get(symbol, set()) - {name}
            if libraries and not libraries & declared:
                for library in libraries:
                    used.setdefault(library, []).append(symbol)
        for library, names in sorted(used.items()):
            folder = floors.folder_of(targets[name][0] + "/")
            other = floors.folder_of(targets[library][0] + "/")
            some = ", ".join(sorted(names)[:3]) + (", ..." if len(names) > 3 else "")
            if folder and other and floors.floor[other] > floors.floor[folder]:
                reason = ("refused, a link dependency may not go up a floor; a call up a floor goes "
                          "through a hook row of the DLL's wiring file")
            else:
                reason = "refused, it does not DEPEND on it: declare it in its qw_library DEPENDS"
            findings.append(f"library {name} uses {library} ({some}): {reason}")
    return findings


def find_cycle(graph):
    """One cycle of the graph as a list of nodes (first repeated at the end), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for dep in graph.get(node, ()):
            if state.get(dep) == "open":
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                cycle = visit(dep)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def check_targets(path, floors, nm=None):
    findings = []
    targets = read_targets(path)
    graph = {name: [d for d in deps if d in targets] for name, (_, deps, _) in targets.items()}
    for name, (directory, deps, _) in sorted(targets.items()):
        folder = floors.folder_of(directory + "/")
        if folder is None:
            findings.append(f"library {name} ({directory}) is in no folder of the floor file")
            continue
        for dep in deps:
            if dep not in targets:
                continue
            dep_folder = floors.folder_of(targets[dep][0] + "/")
            if dep_folder is not None and floors.floor[dep_folder] > floors.floor[folder]:
                findings.append(
                    f"library {name} of {floors.describe(folder)} DEPENDS on {dep} of "
                    f"{floors.describe(dep_folder)}: refused, a link dependency may not go up "
                    "a floor")
    cycle = find_cycle(graph)
    if cycle:
        findings.append("libraries DEPEND on each other in a cycle: " + " -> ".join(cycle))
    if nm:
        findings += check_linked(targets, graph, floors, nm)
    return findings, len(targets)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True, help="repository root")
    parser.add_argument("--floors", help="floor file (default: <source>/cmake/layers.txt)")
    parser.add_argument("--targets", help="library list written by the configure step")
    parser.add_argument("--nm", help="nm of the cross tools, to compare DEPENDS with the archives")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.source)
    try:
        floors = Floors(args.floors or os.path.join(root, "cmake", "layers.txt"), root)
    except (OSError, FloorError) as e:
        print(f"layering: {e}")
        return 1
    findings, files = check_includes(root, floors)
    libraries = 0
    if args.targets:
        try:
            target_findings, libraries = check_targets(args.targets, floors, args.nm)
        except OSError as e:
            print(f"layering: {e}")
            return 1
        findings += target_findings
    for finding in findings:
        print(finding)
    if findings:
        print(f"layering: {len(findings)} refused ({files} files, {libraries} libraries checked)")
        return 1
    print(f"layering: {files} files and {libraries} libraries keep to the floors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
