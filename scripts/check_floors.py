#!/usr/bin/env python3
"""Checks that every include, source, include folder and link points down the floors.

The floors are the folders of QOR_FOLDERS in the top CMakeLists.txt, lowest first;
a file belongs to the longest listed folder it lies in. An edge may point to its
own folder or to one listed before it. Besides:
  - a stand-in (platform/...) reaches only other stand-ins and the folders listed
    before common: the outside components never lean on the subsystems;
  - a logic library (QOR_LOGIC) has no Qt anywhere in its link closure;
  - no library but the server's own and test fixtures has the server
    (platform/server) in its link closure: clients reach it through the
    contract, and the program (an executable) is where the server is made.

Usage: check_floors.py SOURCE_DIR TARGETS_FILE   (TARGETS_FILE: qor-targets.txt of a build)
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c')
SKIP_DIRS = {'.git'}


def read_floors(source_dir):
    text = open(os.path.join(source_dir, 'CMakeLists.txt'), encoding='utf-8').read()
    m = re.search(r'set\(QOR_FOLDERS\s+(.*?)\)', text, re.S)
    if not m:
        sys.exit('no set(QOR_FOLDERS ...) in CMakeLists.txt')
    floors = []
    for line in m.group(1).splitlines():
        line = line.split('#', 1)[0].strip()
        if line:
            floors.append(line)
    return floors


class Floors:
    def __init__(self, floors):
        self.floors = floors
        self.rank = {f: i for i, f in enumerate(floors)}
        self.common = self.rank.get('common', len(floors))

    def room(self, rel):
        best = None
        for f in self.floors:
            if rel == f or rel.startswith(f + '/'):
                if best is None or len(f) > len(best):
                    best = f
        return best

    def refusal(self, a, b):
        """Why an edge from room a to room b is refused, or None."""
        if a is None or b is None or a == b:
            return None
        if self.rank[b] > self.rank[a]:
            return 'up the floors'
        if a.startswith('platform/') and not b.startswith('platform/') and self.rank[b] >= self.common:
            return 'a stand-in leaning on a subsystem'
        return None


def source_files(source_dir):
    for dirpath, dirnames, filenames in os.walk(source_dir):
        rel = os.path.relpath(dirpath, source_dir)
        top = rel.split(os.sep, 1)[0]
        if top in SKIP_DIRS or top.startswith('build'):
            dirnames[:] = []
            continue
        for name in filenames:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, name))


def check_includes(source_dir, floors, problems):
    files = list(source_files(source_dir))
    headers = {}
    for f in files:
        if f.endswith(('.h', '.hpp')):
            headers.setdefault(os.path.basename(f), []).append(f)
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    for f in files:
        here = floors.room(f)
        with open(os.path.join(source_dir, f), encoding='utf-8', errors='replace') as src:
            for number, line in enumerate(src, 1):
                m = include.match(line)
                if not m:
                    continue
                name = m.group(1)
                candidates = headers.get(os.path.basename(name), [])
                # a path beside the file wins over a header of the same name elsewhere
                beside = os.path.normpath(os.path.join(os.path.dirname(f), name))
                target = beside if beside in candidates else (candidates[0] if len(candidates) == 1 else None)
                if len(candidates) > 1 and target is None:
                    problems.append(f'{f}:{number}: "{name}" names headers of several folders: {candidates}')
                    continue
                if target is None:
                    continue
                why = floors.refusal(here, floors.room(target))
                if why:
                    problems.append(f'{f}:{number}: includes {target} ({here} -> {floors.room(target)}: {why})')


def read_targets(path):
    targets, links, sources, includes = {}, {}, {}, {}
    for line in open(path, encoding='utf-8'):
        parts = line.rstrip('\n').split('\t')
        kind = parts[0]
        if kind == 'target':
            _, name, type_, folder, logic = parts
            targets[name] = (type_, folder, logic == 'ON')
        elif kind == 'link':
            links.setdefault(parts[1], []).append(parts[2])
        elif kind == 'source':
            sources.setdefault(parts[1], []).append(parts[2])
        elif kind == 'include':
            includes.setdefault(parts[1], []).append(parts[2])
    return targets, links, sources, includes


def link_name(entry):
    m = re.fullmatch(r'\$<LINK_ONLY:(.+)>', entry)
    if m:
        entry = m.group(1)
    if entry.startswith('$<') or entry.startswith('-'):
        return None
    return entry


def unwrap_path(entry):
    m = re.fullmatch(r'\$<(?:BUILD_INTERFACE):(.+)>', entry)
    return m.group(1) if m else entry


def check_targets(source_dir, floors, targets_file, problems):
    targets, links, sources, includes = read_targets(targets_file)
    root = os.path.realpath(source_dir)

    def rel_room(path):
        path = os.path.realpath(path)
        if not path.startswith(root + os.sep):
            return None  # the build folder or the system
        return floors.room(os.path.relpath(path, root))

    def room_of(target):
        return rel_room(targets[target][1])

    for t, (type_, folder, logic) in sorted(targets.items()):
        here = room_of(t)
        for entry in links.get(t, []):
            dep = link_name(entry)
            if dep in targets:
                why = floors.refusal(here, room_of(dep))
                if why:
                    problems.append(f'target {t} links {dep} ({here} -> {room_of(dep)}: {why})')
        for s in sources.get(t, []):
            why = floors.refusal(here, rel_room(s))
            if why:
                problems.append(f'target {t} compiles {os.path.relpath(s, root)} ({here} -> {rel_room(s)}: {why})')
        for i in includes.get(t, []):
            i = unwrap_path(i)
            if i.startswith('$<'):
                continue
            why = floors.refusal(here, rel_room(i))
            if why:
                problems.append(f'target {t} reads headers of {os.path.relpath(i, root)} ({here} -> {rel_room(i)}: {why})')

    # Qt over the whole link closure of every logic library.
    def closure(t, seen):
        for entry in links.get(t, []):
            dep = link_name(entry)
            if dep and dep not in seen:
                seen[dep] = t
                if dep in targets:
                    closure(dep, seen)
        return seen

    for t, (type_, folder, logic) in sorted(targets.items()):
        if not logic:
            continue
        seen = closure(t, {})
        for dep, via in seen.items():
            if dep.startswith('Qt6::') or dep.startswith('Qt::'):
                problems.append(f'logic library {t} reaches {dep} (through {via})')

    def fixture(t):
        files = sources.get(t, []) or includes.get(t, [])
        return bool(files) and all('/tests/' in f or '/testsupport/' in f for f in files)

    for t, (type_, folder, logic) in sorted(targets.items()):
        if not type_.endswith('_LIBRARY') or room_of(t) == 'platform/server' or fixture(t):
            continue
        for dep, via in closure(t, {}).items():
            if dep in targets and room_of(dep) == 'platform/server':
                problems.append(f'library {t} reaches the server\'s {dep} (through {via})')
                break


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source_dir, targets_file = sys.argv[1], sys.argv[2]
    floors = Floors(read_floors(source_dir))
    problems = []
    check_includes(source_dir, floors, problems)
    check_targets(source_dir, floors, targets_file, problems)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} edges against the floors: {" < ".join(floors.floors)}')
        return 1
    print('every include and link points down the floors')
    return 0


if __name__ == '__main__':
    sys.exit(main())
