#!/usr/bin/env python3
"""Sorts every copy of a test owner's run by what became of it in the directory Quillbox wrote:

    clip_losses.py [--programs N] [--numbered] [--wait SECONDS] [--json] DIR LOG [LOG...]

LOG is what `quillbox_test_owner ... --log LOG` wrote (one line per copy: when it took the
selection, when it was replaced, which clients it served cleanly); DIR is the directory the N running
Quillboxes (1 by default) saved into, read with every directory under it. Each copy must be saved N
times. A copy missing from DIR is one of two things:

  - lost by Quillbox: a client was served its text cleanly (the reply reached it before any event
    about a newer owner, as the X server orders them) and it was not saved; or it was never replaced,
    so its text stayed there to read;
  - lost to the platform's limit: the next copy replaced it before its text was handed to anyone
    (never asked, or asked after the replacing), and X keeps no replaced owner's text. So is a copy
    served only a request made for the time of an earlier copy that took the clipboard in the same
    server millisecond (or for CurrentTime): the requestor may have asked about that earlier copy, and
    nothing in the reply says which of the two owners answered (the earlier one, late, or this one).

Prints one line: saved exactly once, saved twice, corrupted or empty files, lost by Quillbox, and lost
to the platform's limit with the longest time such a copy owned the selection ("replaced within N ms")
and the median;
then, when something is wrong, examples. --numbered also requires the files to be named 1.txt to K.txt
without a gap. --wait SECONDS reads DIR again until nothing is wrong or no file has changed for that
long (copies still being written). --json prints the counts as one JSON object instead.

Exit status: 1 when a copy was saved twice, a file is corrupted or empty, a copy was lost by Quillbox
(or the files are misnumbered); 0 otherwise, whatever the platform's limit cost.
"""

import argparse
import filecmp
import json
import os
import re
import sys
import time

# A file at least this large is compared with the copies served from a file, in pieces, not read whole.
LARGE = 1 << 20


class Copy:
    def __init__(self, log, fields):
        self.name = f"{os.path.basename(log)}:{fields[0].decode()}"
        self.owned = int(fields[1])
        self.replaced = None if fields[2] == b"-" else int(fields[2])
        self.clean, self.late, self.other = (requests(field) for field in fields[3:6])
        self.ambiguous = set()  # clients served cleanly only requests that may have been an earlier copy's
        kind, _, value = fields[6].partition(b":")
        self.text = value if kind == b"text" else None
        self.path = os.fsdecode(value) if kind == b"file" else None
        self.size = len(self.text) if self.text is not None else os.path.getsize(self.path)
        self.saved = 0

    def describe(self):
        replaced = "never replaced" if self.replaced is None else f"replaced after {self.replaced - self.owned} ms"
        asked = ", ".join(f"{what} {len({client for client, _ in served})}" for what, served in
                          (("served cleanly to", self.clean), ("late to", self.late), ("other targets to", self.other)))
        if self.ambiguous:
            asked += f" ({len(self.ambiguous)} of them only a request that may have been an earlier copy's)"
        return f"{self.name} ({replaced}; {asked}; saved {self.saved} times)"


def requests(field):
    """CLIENT@TIME,... as (client, time) pairs."""
    if field == b"-":
        return []
    return [(client, int(time)) for client, _, time in (entry.partition(b"@") for entry in field.split(b","))]


def owing_clients(copies):
    """For each copy, the clients whose clean reply certainly was its text, so that they owe a file."""
    earlier_times = set()
    owing = {}
    for copy in copies:
        clients = {client for client, _ in copy.clean}
        # CurrentTime (0) names no change: the request may have been sent for any earlier one.
        certain = {client for client, time in copy.clean
                   if not earlier_times or time != 0 and (time != copy.owned or copy.owned not in earlier_times)}
        copy.ambiguous = clients - certain
        owing[id(copy)] = certain
        earlier_times.add(copy.owned)
    return owing


def read_log(path):
    with open(path, "rb") as f:
        for line in f:
            line = line.rstrip(b"\n")
            if line and not line.startswith(b"#"):
                yield Copy(path, line.split(b"\t", 6))


class Directory:
    """The files under a directory, each read once unless it changes."""

    def __init__(self, path, copies):
        self.path = path
        self.by_text = {c.text: c for c in copies if c.text is not None}
        self.from_files = [c for c in copies if c.path is not None]
        self.known = {}  # path -> ((size, mtime), the copy it holds or None)

    def scan(self):
        found = {}
        for parent, _, names in os.walk(self.path):
            for name in names:
                # A clip's temporary, still being written: it takes its name only when whole.
                if name.startswith(".quillbox-"):
                    continue
                path = os.path.join(parent, name)
                try:
                    info = os.stat(path)
                except OSError:
                    continue
                stamp = (info.st_size, info.st_mtime_ns)
                old = self.known.get(path)
                found[path] = old if old and old[0] == stamp else (stamp, self.match(path, info.st_size))
        changed = found != self.known
        self.known = found
        return changed

    def match(self, path, size):
        if size >= LARGE:
            for copy in self.from_files:
                if copy.size == size and filecmp.cmp(path, copy.path, shallow=False):
                    return copy
            return None
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            return None
        copy = self.by_text.get(data)
        if copy is None and data:
            copy = next((c for c in self.from_files if c.size == size and filecmp.cmp(path, c.path, False)), None)
        return copy


def sort_copies(copies, directory, programs, numbered):
    for copy in copies:
        copy.saved = 0
    corrupted = []
    for path, (_, copy) in sorted(directory.known.items()):
        if copy is None:
            corrupted.append(os.path.relpath(path, directory.path))
        else:
            copy.saved += 1
    counts = {"copies": len(copies), "programs": programs, "saved once": 0, "saved twice": 0,
              "corrupted": len(corrupted), "lost by quillbox": 0, "lost to platform": 0, "replaced within ms": 0,
              "half replaced within ms": 0, "same millisecond": 0}
    replaced_after = []
    examples = {"saved twice": [], "lost by quillbox": [], "corrupted": corrupted[:5], "misnumbered": []}
    owing = owing_clients(copies)
    for copy in copies:
        missing = max(0, programs - copy.saved)
        if copy.saved == programs:
            counts["saved once"] += 1
        if copy.saved > programs:
            counts["saved twice"] += copy.saved - programs
            examples["saved twice"].append(copy.describe())
        if copy.replaced is None:
            ours = missing
        else:
            # Each program asks through a client of its own; one that was served cleanly owes a file. Files do
            # not say which program wrote them: with several, the count is what is compared.
            ours = min(missing, max(0, min(len(owing[id(copy)]), programs) - copy.saved))
        if ours:
            counts["lost by quillbox"] += ours
            examples["lost by quillbox"].append(copy.describe())
        if missing > ours:
            counts["lost to platform"] += missing - ours
            counts["same millisecond"] += min(missing - ours, len(copy.ambiguous))
            replaced_after += [copy.replaced - copy.owned] * (missing - ours)
    if replaced_after:
        replaced_after.sort()
        counts["replaced within ms"] = replaced_after[-1]
        counts["half replaced within ms"] = replaced_after[(len(replaced_after) - 1) // 2]
    if numbered:
        names = [os.path.basename(p) for p in directory.known]
        numbers = sorted(int(m.group(1)) for m in (re.fullmatch(r"([1-9][0-9]*)\.txt", n) for n in names) if m)
        if numbers != list(range(1, len(names) + 1)):
            missing_numbers = sorted(set(range(1, len(names) + 1)) - set(numbers))
            examples["misnumbered"] = [f"{len(names)} files, not 1.txt to {len(names)}.txt: "
                                       f"missing {missing_numbers[:10]}"]
    counts["misnumbered"] = len(examples["misnumbered"])
    return counts, examples


def own_failures(counts):
    return counts["saved twice"] + counts["corrupted"] + counts["lost by quillbox"] + counts["misnumbered"]


def summary(counts):
    each = f" by each of the {counts['programs']} programs" if counts["programs"] > 1 else ""
    platform = f"{counts['lost to platform']} lost to the platform's limit"
    if counts["lost to platform"]:
        platform += (f" (replaced within {counts['replaced within ms']} ms before it could be read, half of them"
                     f" within {counts['half replaced within ms']} ms")
        if counts["same millisecond"]:
            platform += f"; {counts['same millisecond']} answered only a request that may have been an earlier copy's"
        platform += ")"
    line = (f"{counts['copies']} copies: {counts['saved once']} saved exactly once{each}, "
            f"{counts['saved twice']} saved twice, {counts['corrupted']} corrupted or empty files, "
            f"{counts['lost by quillbox']} lost by Quillbox, {platform}")
    if counts["misnumbered"]:
        line += ", files misnumbered"
    return line


def main():
    parser = argparse.ArgumentParser(description="What became of each copy of a test owner's run.")
    parser.add_argument("--programs", type=int, default=1)
    parser.add_argument("--numbered", action="store_true")
    parser.add_argument("--wait", type=float, default=0)
    parser.add_argument("--json", action="store_true")
    parser.add_argument("directory")
    parser.add_argument("logs", nargs="+")
    args = parser.parse_args()
    copies = [copy for log in args.logs for copy in read_log(log)]
    directory = Directory(args.directory, copies)
    directory.scan()
    quiet_since = time.monotonic()
    while True:
        counts, examples = sort_copies(copies, directory, args.programs, args.numbered)
        if not own_failures(counts) or time.monotonic() - quiet_since >= args.wait:
            break
        time.sleep(0.2)
        if directory.scan():
            quiet_since = time.monotonic()
    if args.json:
        print(json.dumps(counts))
    else:
        print(summary(counts))
        for what, found in examples.items():
            if found:
                print(f"  {what}: " + "; ".join(found[:5]) + (" …" if len(found) > 5 else ""))
    return 1 if own_failures(counts) else 0


if __name__ == "__main__":
    sys.exit(main())
