"""The end-to-end suite's hands under Wine: its checks, and how it waits, copies, clicks, answers the tray
menu, sets the registry and asks its helper exe about the windows of Quillbox."""

import functools
import os
import time

import wine_suite
from wine_suite import WINE, run, x_window

# Generous: a step that has not happened after this never will.
PATIENCE = 20.0

check = wine_suite.Checks("[  OK  ] ", "[ FAIL ] ", "  ")
wait_for = functools.partial(wine_suite.wait_for, patience=PATIENCE, poll=0.1)
exit_status = functools.partial(wine_suite.exit_status, patience=PATIENCE)


class Helper:
    def __init__(self, exe):
        self.exe = exe

    def __call__(self, *args):
        return run(WINE, self.exe, *args)

    def box(self, caption):
        """The text of the message box captioned so, after pressing its OK; None when none came."""
        result = self("box", caption)
        return result.stdout.rstrip("\r\n") if result.returncode == 0 else None

    def controls(self, caption):
        """The controls of the visible window captioned so: (class, text, (x, y), selected item)."""
        result = self("dump", caption)
        if result.returncode != 0:
            return None
        controls = []
        for line in result.stdout.splitlines():
            kind, text, centre, selected = line.rstrip("\r").split("|")
            x, y = centre.split(",")
            controls.append((kind.lower(), text, (int(x), int(y)), selected))
        return controls


def click(x, y):
    run("xdotool", "mousemove", str(x), str(y), "click", "1")


# Windows' default double-click time, with a margin: two presses on the icon closer than this are one
# double click, which opens no menu.
DOUBLE_CLICK_TIME = 0.6
last_tray_press = -DOUBLE_CLICK_TIME


def press_tray_icon(helper):
    """One real left press on Quillbox's icon, the first in Wine's system tray window, no sooner than a
    double-click time after the last; where that window cannot be found, the shell's callback message
    posted to Quillbox's hidden windows."""
    global last_tray_press
    tray = wait_for(lambda: x_window("Wine System Tray"))
    if tray is None:
        print("  (no Wine System Tray window: posting the tray callback instead)", flush=True)
        helper("tray-post")
        return
    time.sleep(max(0.0, last_tray_press + DOUBLE_CLICK_TIME - time.monotonic()))
    run("xdotool", "mousemove", "--window", tray, "10", "10", "click", "1")
    last_tray_press = time.monotonic()


def choose_from_menu(helper, keys):
    """Answers the tray menu with keys, once its loop holds the keyboard: Wine maps the menu's window a
    moment before that loop starts, and keys before then are lost."""
    helper("menu")
    run("xdotool", "key", *keys)


def pick_with_keys(helper, centre, keys):
    """Opens the combo box at centre with a click and answers its list with keys, once the list shows;
    returns once the list is gone again."""
    click(*centre)
    helper("list", "1")
    run("xdotool", "key", *keys)
    helper("list", "0")


def registry_set(key, name, kind, data):
    return run(WINE, "reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f", encoding="cp932")


def registry_query(key, name):
    result = run(WINE, "reg", "query", key, "/v", name, encoding="cp932")
    for line in result.stdout.splitlines():
        parts = line.split()
        if parts and parts[0] == name:
            return parts[1], parts[2] if len(parts) > 2 else ""
    return None


xclips = []


def xclip_copy(text):
    """Copies on Linux; the xclip serving it is kept in xclips, for the suite to end."""
    xclips.append(wine_suite.start_xclip(text.encode("utf-8")))


def date_dirs(today):
    weekday = "月火水木金土日"[today.weekday()]
    plain = today.strftime("%y%m%d")
    return {
        0: plain,
        1: f"{plain}({weekday})",
        2: today.strftime("%y年%m月%d日"),
        3: today.strftime("%y年%m月%d日") + f"({weekday})",
    }


def read(path):
    with open(path, "rb") as f:
        return f.read()


def clip_names(directory):
    """The clip files of a directory, sorted: not the hidden temporary of a clip still being written,
    which takes its name only when whole."""
    if not os.path.isdir(directory):
        return []
    return sorted(name for name in os.listdir(directory) if not name.startswith(".quillbox-"))
