#!/usr/bin/env python3
"""The Linux build measured through the X server in DISPLAY, a private one (run it by
tests/e2e/linux/with-xvfb.sh):

    x11_bench.py BUILD_DIR [--quick]

Prints the copy-to-file latency, large clips against `xclip -o > file`, and the idle cost and
resident memory beside CopyQ's, started the same way on the same display. Every program runs in a
fresh temporary directory with a fresh HOME. --quick runs each part briefly (to try the script).
"""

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


def rss_mib(pids):
    return sum(status_field(pid, "VmRSS") for pid in pids) / 1024


class Bench:
    def __init__(self, build, quick):
        self.build = build
        self.quick = quick
        self.quillbox = os.path.join(build, "quillbox")
        self.latency = os.path.join(build, "bench", "bench_clip_latency")
        self.large = os.path.join(build, "bench", "bench_large_clip")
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
        print("== Copy to closed clip file, 1 KiB texts, each copy by a new X client")
        for paced in ([], ["--paced", "10"]):
            proc, where = self.started_quillbox("latency" + "".join(paced))
            # Exit code 1 is a clip lost, saved twice or changed: a figure to print like the others.
            out = self.run([self.latency, *paced, where, count, "1024"], ok=(0, 1))
            print("  " + out.strip().replace("\n", "\n  "))
            self.stop(proc)

    def large_clips(self):
        print("== Large clips: Quillbox saving them, against xclip -o > file (median of 3), same owner")
        print(f"  {'size':>8} {'quillbox ms':>12} {'xclip ms':>10} {'ratio':>6}"
              f" {'quillbox peak +MiB':>19} {'x size':>7} {'xclip peak +MiB':>16}")
        sizes = [1, 10] if self.quick else [1, 10, 100]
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


def main():
    args = [a for a in sys.argv[1:] if a != "--quick"]
    if len(args) != 1 or not os.environ.get("DISPLAY"):
        raise SystemExit("usage: with-xvfb.sh x11_bench.py BUILD_DIR [--quick]")
    bench = Bench(os.path.abspath(args[0]), "--quick" in sys.argv)
    try:
        bench.tray()
        bench.capture_latency()
        bench.large_clips()
        bench.idle_cost()
    finally:
        bench.close()


if __name__ == "__main__":
    main()
