#!/usr/bin/env python3
"""The Linux build measured through the X server in DISPLAY, a private one (run it by
tests/e2e/linux/with-xvfb.sh):

    x11_bench.py BUILD_DIR [--quick] [latency|copies|large|idle ...]

Prints the copy-to-file latency (idle, and beside a CPU hog), the copies saved out of 1,000 made back
to back and 2 to 20 ms apart beside CopyQ's, large clips against `xclip -o > file`, and the idle cost
and resident memory beside CopyQ's, started the same way on the same display. Every program runs in a
fresh temporary directory with a fresh HOME. --quick runs each part briefly (to try the script); parts
named run alone.
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
TICK = os.sysconf("SC_CLK_TCK")
CLIP_LOSSES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "linux", "clip_losses.py")
# The targets printed beside the figures (bench/README.md); nothing here asserts them.
LOSS_TARGETS = ("targets: 2 ms apart or more, 0 lost by Quillbox; back to back, at most 0.5 % lost, all to the "
                "platform's limit, 0 saved twice")
LATENCY_TARGETS = "targets on X11: p50 <= 0.5 ms, p99 <= 2 ms"


def tree(pid):
    """pid and its descendants now."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def status_field(pid, name, task=None):
    path = f"/proc/{pid}/task/{task}/status" if task else f"/proc/{pid}/status"
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime of every thread
        except OSError:
            pass
    return total / TICK


def wakeups(pids):
    """Times the processes' threads were switched to: each sleep that ended, whatever ended it."""
    total = 0
    for pid in pids:
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for task in tasks:
            total += status_field(pid, "voluntary_ctxt_switches", task)
            total += status_field(pid, "nonvoluntary_ctxt_switches", task)
    return total


def texts_under(path):
    """The texts of the files under path."""
    texts = []
    for parent, _, names in os.walk(path):
        for name in names:
            if name.endswith(".txt"):
                with open(os.path.join(parent, name), encoding="utf-8", errors="replace") as f:
                    texts.append(f.read())
    return texts


def rss_mib(pids):
    return sum(status_field(pid, "VmRSS") for pid in pids) / 1024


class Bench:
    def __init__(self, build, quick):
        self.build = build
        self.quick = quick
        self.quillbox = os.path.join(build, "quillbox")
        self.latency = os.path.join(build, "bench", "bench_clip_latency")
        self.large = os.path.join(build, "bench", "bench_large_clip")
        self.owner = os.path.join(build, "tests", "qt", "quillbox_test_owner")
        self.tmp = tempfile.mkdtemp(prefix="quillbox-bench-")
        self.procs = []

    def close(self):
        for proc in self.procs:
            self.stop(proc)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def fresh(self, name):
        """A new directory to start a program in, with a HOME of its own inside."""
        path = os.path.join(self.tmp, name)
        os.makedirs(os.path.join(path, "home"), mode=0o700)
        return path

    def start(self, argv, where, **kwargs):
        home = os.path.join(where, "home")
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="xcb")
        env.pop("XDG_CONFIG_HOME", None)
        proc = subprocess.Popen(argv, cwd=where, env=env, stdin=subprocess.DEVNULL, **kwargs)
        self.procs.append(proc)
        return proc

    def stop(self, proc):
        if proc.poll() is None:
            for pid in reversed(tree(proc.pid)):
                try:
                    os.kill(pid, signal.SIGTERM)
                except OSError:
                    pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()

    def run(self, argv, ok=(0,), **kwargs):
        result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
        if result.returncode not in ok:
            sys.stderr.write(result.stdout + result.stderr)
            raise SystemExit(f"x11_bench: {os.path.basename(argv[0])} failed ({result.returncode})")
        return result.stdout

    def started_quillbox(self, name):
        """A fresh Quillbox that has saved a first copy, so it is watching."""
        where = self.fresh(name)
        proc = self.start([self.quillbox], where, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A copy made before it has joined the X server is not seen: give it a moment, and a second chance.
        time.sleep(1)
        if subprocess.run([self.latency, where, "1", "16"], capture_output=True).returncode != 0:
            self.run([self.latency, where, "1", "16"])
        return proc, where

    def tray(self):
        where = self.fresh("tray")
        self.start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                    "--SetDockType", "false"], where, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)

    def capture_latency(self):
        count = "100" if self.quick else "1000"
        print("== Copy to closed clip file, 1 KiB texts, each copy by a new X client; idle, then beside a CPU hog")
        for hog in (False, True):
            for paced in ([], ["--paced", "10"]):
                proc, where = self.started_quillbox("latency" + "".join(paced) + ("-hog" if hog else ""))
                # One busy loop (`yes > /dev/null`) on one of the cores, as a build or a browser would be.
                busy = subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) if hog else None
                try:
                    # Exit code 1 is a clip lost, saved twice or changed: a figure to print like the others.
                    out = self.run([self.latency, *paced, where, count, "1024"], ok=(0, 1))
                finally:
                    if busy:
                        busy.kill()
                        busy.wait()
                print(f"  [{'beside a CPU hog' if hog else 'idle'}] " + out.strip().replace("\n", "\n    "))
                self.stop(proc)
        print(f"  {LATENCY_TARGETS}")

    def copies_saved(self):
        count = 200 if self.quick else 1000
        gaps = [0, 2, 5, 10, 20]
        print(f"== Copies saved out of {count}, each by a new X client, by the gap between two copies; Quillbox and"
              " CopyQ each alone")
        print("  lost (served) = its text was handed to the program, which did not keep it; lost (platform) = "
              "replaced before anyone could ask for it,\n  or (ambiguous) handed over only for a request that may have"
              " been the copy before's, in the same server millisecond")
        print(f"  {'gap':>6} {'program':9} {'saved':>6} {'twice':>6} {'corrupt':>8} {'lost (served)':>14}"
              f" {'lost (platform)':>16} {'ambiguous':>10} {'replaced within':>18}")
        for gap in gaps:
            for name in ("Quillbox", "CopyQ"):
                counts = self.sequence_into(name, count, gap)
                within = (f"{counts['replaced within ms']} ms (half {counts['half replaced within ms']})"
                          if counts["lost to platform"] else "-")
                print(f"  {gap:>3} ms {name:9} {counts['saved once']:>6} {counts['saved twice']:>6}"
                      f" {counts['corrupted']:>8} {counts['lost by quillbox']:>14} {counts['lost to platform']:>16}"
                      f" {counts['same millisecond']:>10} {within:>18}", flush=True)
        print(f"  {LOSS_TARGETS}")

    def sequence_into(self, name, count, gap):
        """The test owner's --sequence COUNT GAP into a fresh Quillbox or CopyQ: clip_losses.py's counts."""
        prefix = f"gap {gap} ms"
        last = f"{prefix} {count}" + "." * (count % 50)
        if name == "Quillbox":
            proc, where = self.started_quillbox(f"gap-{gap}-quillbox")
            # Only the copies of the sequence are counted: the warm-up clips go.
            day = next(os.path.join(where, d) for d in os.listdir(where) if d != "home")
            for warm_up in os.listdir(day):
                os.remove(os.path.join(day, warm_up))
            saved = lambda: texts_under(day)  # noqa: E731
        else:
            proc, where = self.started_copyq(f"gap-{gap}-copyq")
            saved = lambda: self.copyq_items(where)  # noqa: E731
        log = os.path.join(where, "copies.log")
        owner = self.start([self.owner, "--sequence", str(count), str(gap), prefix, "--log", log], where,
                           stdout=subprocess.PIPE, text=True)
        while not owner.stdout.readline().startswith("done"):
            if owner.poll() is not None:
                raise SystemExit("x11_bench: the test owner ended before its last copy")
        # The last copy stays on the clipboard: once it is saved, every earlier one has been taken or not.
        end = time.monotonic() + 30
        while time.monotonic() < end and last not in saved():
            time.sleep(0.2)
        time.sleep(1)
        self.stop(owner)
        if name == "Quillbox":
            directory = day
        else:
            directory = os.path.join(where, "items")
            os.makedirs(directory)
            for i, text in enumerate(self.copyq_items(where)):
                with open(os.path.join(directory, f"{i}.txt"), "w") as f:
                    f.write(text)
        out = self.run(["/usr/bin/python3", CLIP_LOSSES, "--json", os.path.join(directory, ""), log], ok=(0, 1))
        self.stop(proc)
        return json.loads(out)

    def started_copyq(self, name):
        """A fresh CopyQ with room for more items than any run copies."""
        where = self.fresh(name)
        proc = self.start(["copyq"], where, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 20
        while self.copyq(where, "size") is None:
            if time.monotonic() > end or proc.poll() is not None:
                raise SystemExit("x11_bench: CopyQ did not start")
            time.sleep(0.2)
        self.copyq(where, "config", "maxitems", "10000")
        return proc, where

    def copyq(self, where, *args):
        home = os.path.join(where, "home")
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="xcb")
        env.pop("XDG_CONFIG_HOME", None)
        result = subprocess.run(["copyq", *args], cwd=where, env=env, capture_output=True, text=True)
        return result.stdout if result.returncode == 0 else None

    def copyq_items(self, where):
        out = self.copyq(where, "eval", "--", 'for (var i = 0; i < size(); i += 1) print(str(read(i)) + "\\n")')
        return out.splitlines() if out else []

    def large_clips(self):
        print("== Large clips: Quillbox saving them, against xclip -o > file (median of 3), same owner")
        print(f"  {'size':>8} {'quillbox ms':>12} {'xclip ms':>10} {'ratio':>6}"
              f" {'quillbox peak +MiB':>19} {'x size':>7} {'xclip peak +MiB':>16}")
        sizes = [1, 10] if self.quick else [1, 10, 100, 1024]
        line = b"".join(bytes([33 + (i * 7) % 94]) for i in range(79)) + b"\n"
        # What xclip holds resident whatever it reads, so that both peaks count only what the clip adds.
        path = os.path.join(self.tmp, "small.txt")
        with open(path, "wb") as f:
            f.write(line)
        _, _, base = self.xclip_out(path, 1)
        for mib in sizes:
            path = os.path.join(self.tmp, f"large-{mib}.txt")
            with open(path, "wb") as f:
                f.write((line * (mib * MIB // len(line) + 1))[: mib * MIB])

            proc, where = self.started_quillbox(f"large-{mib}")
            with open(f"/proc/{proc.pid}/clear_refs", "w") as f:
                f.write("5")  # the peak so far becomes the resident size now
            before = status_field(proc.pid, "VmRSS")
            ms = float(self.run([self.large, "save", path, where]))
            peak = (status_field(proc.pid, "VmHWM") - before) / 1024
            self.stop(proc)

            xclip_ms, rss, _ = self.xclip_out(path, 3)
            print(f"  {mib:>5} MiB {ms:>12.1f} {xclip_ms:>10.1f} {ms / xclip_ms:>6.2f}"
                  f" {peak:>19.1f} {peak / mib:>7.2f} {rss - base:>16.1f}")
            os.remove(path)

    def xclip_out(self, path, runs):
        """`xclip -o > file` of the clip in path, served by our owner: median ms, peak MiB, and that peak."""
        owner = self.start([self.large, "serve", path], self.fresh(f"owner-{len(self.procs)}"),
                           stdout=subprocess.PIPE)
        owner.stdout.readline()
        times, rss = [], 0
        out = os.path.join(self.tmp, "xclip.txt")
        for _ in range(runs):
            with open(out, "wb") as f:
                begin = time.perf_counter()
                xclip = subprocess.Popen(["xclip", "-selection", "clipboard", "-o"], stdout=f)
                _, status, usage = os.wait4(xclip.pid, 0)
                times.append((time.perf_counter() - begin) * 1000)
            xclip.returncode = status
            rss = max(rss, usage.ru_maxrss / 1024)
            if status != 0 or os.path.getsize(out) != os.path.getsize(path):
                raise SystemExit("x11_bench: xclip -o did not read the whole clip")
        self.stop(owner)
        os.remove(out)
        return statistics.median(times), rss, rss

    def idle_cost(self):
        idle = 5 if self.quick else 60
        copies = 100 if self.quick else 1000
        print(f"== Idle for {idle} s, then {copies} copies of 1 KiB, one every 20 ms; Quillbox and CopyQ side by side")
        quillbox, where = self.started_quillbox("idle-quillbox")
        copyq_where = self.fresh("idle-copyq")
        copyq = self.start(["copyq"], copyq_where, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(5)
        programs = [("Quillbox", quillbox), ("CopyQ", copyq)]
        for name, proc in programs:
            if proc.poll() is not None:
                raise SystemExit(f"x11_bench: {name} ended at start-up ({proc.returncode})")
        rows = {name: {"rss start": rss_mib(tree(proc.pid))} for name, proc in programs}
        before = {name: (cpu_seconds(tree(proc.pid)), wakeups(tree(proc.pid))) for name, proc in programs}
        time.sleep(idle)
        for name, proc in programs:
            pids = tree(proc.pid)
            rows[name]["processes"] = len(pids)
            rows[name]["cpu ms"] = (cpu_seconds(pids) - before[name][0]) * 1000
            rows[name]["wakeups"] = wakeups(pids) - before[name][1]
        files_before = sum(len(files) for _, _, files in os.walk(where))
        self.run([self.latency, "--copy-only", "--paced", "20", where, str(copies), "1024"])
        time.sleep(3)
        for name, proc in programs:
            rows[name]["rss copies"] = rss_mib(tree(proc.pid))
        saved = sum(len(files) for _, _, files in os.walk(where)) - files_before
        print(f"  {'':10} {'processes':>9} {'CPU ms idle':>12} {'wakeups idle':>13} {'RSS MiB start':>14}"
              f" {'RSS MiB after copies':>21}")
        for name, _ in programs:
            row = rows[name]
            print(f"  {name:10} {row['processes']:>9} {row['cpu ms']:>12.0f} {row['wakeups']:>13}"
                  f" {row['rss start']:>14.1f} {row['rss copies']:>21.1f}")
        print(f"  Quillbox saved {saved} of the {copies} copies")
        for _, proc in programs:
            self.stop(proc)


PARTS = ("latency", "copies", "large", "idle")


def main():
    args = [a for a in sys.argv[1:] if a != "--quick"]
    parts = [a for a in args[1:] if a in PARTS] or list(PARTS)
    if not args or len(args) - 1 != len([a for a in args[1:] if a in PARTS]) or not os.environ.get("DISPLAY"):
        raise SystemExit(f"usage: with-xvfb.sh x11_bench.py BUILD_DIR [--quick] [{'|'.join(PARTS)} ...]")
    bench = Bench(os.path.abspath(args[0]), "--quick" in sys.argv)
    try:
        bench.tray()
        for part, run in (("latency", bench.capture_latency), ("copies", bench.copies_saved),
                          ("large", bench.large_clips), ("idle", bench.idle_cost)):
            if part in parts:
                run()
    finally:
        bench.close()


if __name__ == "__main__":
    main()
