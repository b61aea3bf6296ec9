"""What the suites run under Wine share (e2e.py here, tests/package/setup_test.py): one printed line per
check and their count, waiting for a step to happen, and commands run under Wine and on its X server."""

import subprocess
import time

WINE = "/usr/lib/wine/wine64"


class Checks:
    """The checks of a run. Each prints one line behind the suite's mark for a pass or a failure, a
    failure's detail on the line after it; the counts make the run's closing line."""

    def __init__(self, passed_mark, failed_mark, detail_indent):
        self.passed_mark = passed_mark
        self.failed_mark = failed_mark
        self.detail_indent = detail_indent
        self.passed = 0
        self.failed = 0

    def __call__(self, name, condition, detail=""):
        if condition:
            self.passed += 1
            print(f"{self.passed_mark}{name}", flush=True)
        else:
            self.failed += 1
            print(f"{self.failed_mark}{name}" + (f"\n{self.detail_indent}{detail}" if detail else ""), flush=True)
        return condition


def wait_for(condition, patience, poll):
    """Polls condition() every `poll` seconds until it is true or `patience` seconds have passed; its last
    value."""
    deadline = time.monotonic() + patience
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(poll)


def exit_status(process, patience):
    """The exit status of the process, or None when it is still running after `patience` seconds (then it
    is killed) or there is no process."""
    if process is None:
        return None
    try:
        return process.wait(timeout=patience)
    except subprocess.TimeoutExpired:
        process.kill()
        return None


def run(*args, encoding="utf-8", timeout=60):
    """Runs a command; its output decoded (Wine's own console programs write the ANSI code page)."""
    return subprocess.run(args, capture_output=True, encoding=encoding, errors="replace", timeout=timeout)


def x_window(name):
    """The X window id of the mapped top-level window of that name, or None."""
    result = run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$")
    ids = result.stdout.split()
    return ids[0] if ids else None


def start_xclip(data):
    """Copies the bytes on Linux. xclip serves the selection until another program takes it; it is kept in
    the foreground (-quiet) so that the caller can end it."""
    process = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.stdin.write(data)
    process.stdin.close()
    return process
