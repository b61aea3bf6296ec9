#!/usr/bin/env python3
"""clip_losses.py on made-up owner logs and directories: each copy lands in the class it belongs to.
Run by reliability.sh before the cases that rely on it."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "clip_losses.py")
BIG = 3 * 1024 * 1024  # above the size the checker compares in pieces


def big(tmp):
    with open(os.path.join(tmp, "big"), "rb") as f:
        return f.read()


def line(index, owned, replaced, clean="-", late="-", other="-", copied=None):
    """A copy's log line; {t} in the requests is its own time, which a watcher asks for."""
    copied = copied if copied is not None else f"text:copy {index}"
    clean, late, other = (field.replace("{t}", str(owned)) for field in (clean, late, other))
    return f"{index}\t{owned}\t{replaced}\t{clean}\t{late}\t{other}\t{copied}\n"


# name, log lines, files (name -> bytes, or a callable given the temporary directory), --programs,
# expected counts (only those named), expected exit status.
CASES = [
    ("served cleanly and saved", [line(1, 100, 103, clean="400000@{t}")], {"1.txt": b"copy 1"}, 1,
     {"saved once": 1, "lost by quillbox": 0, "lost to platform": 0}, 0),
    ("served cleanly and not saved", [line(1, 100, 103, clean="400000@{t}"), line(2, 103, "-", clean="400000@{t}")],
     {"1.txt": b"copy 2"}, 1, {"saved once": 1, "lost by quillbox": 1, "lost to platform": 0}, 1),
    ("replaced before anyone asked", [line(1, 100, 101, other="400000@{t}"), line(2, 101, "-", clean="400000@{t}")],
     {"1.txt": b"copy 2"}, 1, {"lost by quillbox": 0, "lost to platform": 1, "replaced within ms": 1}, 0),
    ("handed over after the replacing", [line(1, 100, 102, late="400000@{t}"), line(2, 102, "-", clean="400000@{t}")],
     {"1.txt": b"copy 2"}, 1, {"lost by quillbox": 0, "lost to platform": 1, "replaced within ms": 2}, 0),
    ("never replaced, never asked", [line(1, 100, "-")], {}, 1, {"lost by quillbox": 1}, 1),
    ("saved twice", [line(1, 100, "-", clean="400000@{t}")], {"1.txt": b"copy 1", "2.txt": b"copy 1"}, 1,
     {"saved once": 0, "saved twice": 1}, 1),
    ("an empty file", [line(1, 100, "-", clean="400000@{t}")], {"1.txt": b"copy 1", "2.txt": b""}, 1,
     {"saved once": 1, "corrupted": 1}, 1),
    ("a cut text", [line(1, 100, 150, clean="400000@{t}"), line(2, 150, "-", clean="400000@{t}")],
     {"1.txt": b"copy", "2.txt": b"copy 2"}, 1, {"corrupted": 1, "lost by quillbox": 1}, 1),
    ("two programs, each served cleanly, one file", [line(1, 100, 103, clean="400000@{t},600000@{t}")],
     {"1.txt": b"copy 1"}, 2, {"lost by quillbox": 1, "lost to platform": 0}, 1),
    ("two programs, one served cleanly, one file", [line(1, 100, 103, clean="400000@{t}", late="600000@{t}")],
     {"1.txt": b"copy 1"}, 2, {"lost by quillbox": 0, "lost to platform": 1}, 0),
    ("two programs, both files", [line(1, 100, 103, clean="400000@{t},600000@{t}")],
     {"1.txt": b"copy 1", "2.txt": b"copy 1"}, 2, {"saved once": 1, "saved twice": 0}, 0),
    ("answered a request for an earlier copy of the same millisecond",
     [line(1, 100, 100, other="400000@{t}"), line(2, 100, 101, clean="400000@{t}"),
      line(3, 101, "-", clean="400000@{t}")], {"1.txt": b"copy 3"}, 1,
     {"lost by quillbox": 0, "lost to platform": 2, "same millisecond": 1}, 0),
    ("asked for its own time, a millisecond after the copy before",
     [line(1, 100, 101, other="400000@{t}"), line(2, 101, 103, clean="400000@{t}"),
      line(3, 103, "-", clean="400000@{t}")], {"1.txt": b"copy 3"}, 1,
     {"lost by quillbox": 1, "lost to platform": 1, "same millisecond": 0}, 1),
    ("asked for CurrentTime, which any owner answers", [line(1, 100, 102), line(2, 102, 104, clean="400000@0"),
                                                      line(3, 104, "-", clean="400000@0")], {"1.txt": b"copy 3"},
     1, {"lost by quillbox": 0, "lost to platform": 2}, 0),
    ("a gap in the numbers", [line(1, 100, 103, clean="400000@{t}"), line(2, 103, "-", clean="400000@{t}")],
     {"1.txt": b"copy 1", "3.txt": b"copy 2"}, 1, {"saved once": 2, "misnumbered": 1}, 1),
    ("a large copy, byte for byte", [line(1, 100, "-", clean="400000@{t}", copied="file:{tmp}/big")],
     {"1.txt": big}, 1, {"saved once": 1, "corrupted": 0}, 0),
    ("a large copy, one byte changed", [line(1, 100, "-", clean="400000@{t}", copied="file:{tmp}/big")],
     {"1.txt": lambda tmp: big(tmp)[:-1] + b"!"}, 1,
     {"saved once": 0, "corrupted": 1, "lost by quillbox": 1}, 1),
]


class TClipLosses(unittest.TestCase):
    def test_cases(self):
        for name, lines, files, programs, expected, status in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                if any("{tmp}/big" in text for text in lines):
                    with open(os.path.join(tmp, "big"), "wb") as f:
                        f.write(bytes(33 + i % 90 for i in range(BIG)))
                log = os.path.join(tmp, "copies.log")
                with open(log, "w") as f:
                    f.write("# header\n" + "".join(lines).replace("{tmp}", tmp))
                day = os.path.join(tmp, "day")
                os.mkdir(day)
                for file, data in files.items():
                    with open(os.path.join(day, file), "wb") as f:
                        f.write(data(tmp) if callable(data) else data)
                result = subprocess.run([sys.executable, CHECKER, "--json", "--numbered", "--programs",
                                         str(programs), day, log], capture_output=True, text=True)
                counts = json.loads(result.stdout)
                self.assertEqual({k: counts[k] for k in expected}, expected)
                self.assertEqual(result.returncode, status)


if __name__ == "__main__":
    unittest.main()
