"""Runs of copies made by the end-to-end suite's helper inside Wine, at its own pace, and what became of
each: saved, saved twice, replaced before Quillbox could read it, or lost by Quillbox."""

import os
import time

from e2e_driver import clip_names, read, wait_for


def viewer_records(viewer_log, start):
    """The viewer's records from byte `start` of its log: (text hex or "-", sequence number, time in us)."""
    with open(viewer_log, "rb") as f:
        f.seek(start)
        lines = f.read().decode("ascii", "replace").splitlines()
    records = []
    for line in lines:
        parts = line.split()
        if len(parts) == 4 and parts[0] == "change":
            records.append((parts[1], int(parts[2]), int(parts[3])))
    return records


def settled_files(directory, expected):
    """The files of the directory with their content, once `expected` of them are there or nothing has
    changed for two seconds (a large clip takes its name only once it is written whole)."""
    last, since = None, time.monotonic()
    while True:
        names = clip_names(directory)
        state = [(name, os.path.getsize(os.path.join(directory, name))) for name in names]
        if state != last:
            last, since = state, time.monotonic()
        elif len(state) >= expected or time.monotonic() - since > 2.0:
            return {name: read(os.path.join(directory, name)) for name in names}
        time.sleep(0.2)


class Copies:
    """A run of copies made by the helper inside Wine, at its own pace, and what became of each.

    Each copy is the clipboard's change with the sequence number the copier read after its
    CloseClipboard. The viewer after Quillbox in the chain hears of a change only once Quillbox has read
    the clipboard for it and passed it on, and notes the sequence number then. Notifications come in
    the order of the copies, and Wine 8.0 sends none for some copies made back to back, so the viewer's
    record number i is that of copy i or of a later one. Where record i or a later one still shows copy
    i's number, the clipboard held copy i from its CloseClipboard until after a read of Quillbox's
    for it or for a later copy, so Quillbox read it: such a copy not saved is lost by Quillbox, certainly. Any other copy not saved was replaced by its successor before Quillbox
    had read it, which no viewer can prevent: Windows keeps no replaced clipboard content. Its
    successor's CloseClipboard came so many milliseconds after its own, the largest printed as N."""

    def __init__(self, helper, work, viewer_log, directory, tag, gap_ms, count, large=0):
        before = set(clip_names(directory))
        start = os.path.getsize(viewer_log)
        log = os.path.join(work, f"copies-{tag}.log")
        result = helper("copies", log, tag, str(gap_ms), str(count), *([str(large)] if large else []))
        self.tag, self.gap_ms = tag, gap_ms
        self.ok = result.returncode == 0
        self.rows = []
        if self.ok:
            for line in open(log):
                index, sequence, wait, close, at = (int(x) for x in line.split())
                self.rows.append((sequence, wait / 1000, close / 1000, at / 1000))
        self.large_copy = log + ".large" if large else None
        texts = [read(self.large_copy)] if large else []
        texts += [f"{tag} {i}".encode() for i in range(count)]
        n = len(texts)
        # Quillbox has read the clipboard for the last copy once the viewer has heard of that copy.
        last = self.rows[-1][0] if self.rows else 0
        wait_for(lambda: any(record[1] >= last for record in viewer_records(viewer_log, start)))
        self.heard = viewer_records(viewer_log, start)
        files = settled_files(directory, len(before) + n)
        self.files = {name: data for name, data in files.items() if name not in before}
        index_of = {text: i for i, text in enumerate(texts)}
        self.saved = [[] for _ in texts]
        self.bad = []
        for name, data in sorted(self.files.items()):
            if data in index_of:
                self.saved[index_of[data]].append(name)
            else:
                self.bad.append(name)
        self.twice = [i for i, names in enumerate(self.saved) if len(names) > 1]
        self.lost_by_quillbox, self.replaced, self.replaced_within = [], [], 0.0
        for i, names in enumerate(self.saved):
            if names or not self.ok:
                continue
            if any(record[1] == self.rows[i][0] for record in self.heard[i:]):
                self.lost_by_quillbox.append(i)
            else:
                self.replaced.append(i)
                if i + 1 < len(self.rows):
                    self.replaced_within = max(self.replaced_within, self.rows[i + 1][3] - self.rows[i][3])
        self.count = n
        self.open_wait = max((row[1] for row in self.rows), default=0.0)
        self.close_time = max((row[2] for row in self.rows), default=0.0)

    def report(self):
        saved = sum(1 for names in self.saved if names)
        print(f"  {self.tag}: {self.count} copies {self.gap_ms} ms apart: {saved} saved, "
              f"{len(self.replaced)} replaced before Quillbox could read them (each by a copy within "
              f"{self.replaced_within:.1f} ms), {len(self.lost_by_quillbox)} lost by Quillbox, "
              f"{len(self.twice)} saved twice, {len(self.bad)} empty or not a copy; the copier waited up to "
              f"{self.open_wait:.1f} ms in OpenClipboard and {self.close_time:.1f} ms in CloseClipboard; "
              f"the viewer after Quillbox heard {len(self.heard)} notifications", flush=True)
