"""The setup program in a fresh Wine prefix (made by wine-setup.sh), as Settings > Apps and a user meet it.

Installs silently, checks the files, both shortcuts (read from the .lnk files themselves) and every value
of the uninstall entry, starts the installed program as its shortcut does, installs again over it, starts
it again and copies a text on Linux, then runs the entry's QuietUninstallString while the program runs and
checks what went and what stayed.
Each check prints one "ok"/"FAIL" line, and a run that goes to its end says so last.

usage: setup_test.py SETUP_EXE PACKAGED_QUILLBOX_EXE WORK_DIR
"""

import filecmp
import functools
import os
import struct
import subprocess
import sys

# The helpers shared with the end-to-end suite; importing them must leave no __pycache__ in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "wine"))
import wine_suite  # noqa: E402
from wine_suite import WINE, x_window  # noqa: E402

# Generous: a step that has not happened after this never will.
PATIENCE = 60.0
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbox"
SETTINGS_KEY = r"HKCU\Software\Quillbox"

check = wine_suite.Checks("ok   ", "FAIL ", "    ")
wait_for = functools.partial(wine_suite.wait_for, patience=PATIENCE, poll=0.2)
exit_status = functools.partial(wine_suite.exit_status, patience=PATIENCE)


def run(*args):
    # Wine's console programs write the ANSI code page, 932 in the Japanese locale of wine-env.sh.
    return wine_suite.run(*args, encoding="cp932", timeout=120)


def windows_variable(name):
    return run(WINE, "cmd", "/c", "echo", f"%{name}%").stdout.strip()


def unix_path(windows_path):
    return run(WINE, "winepath", "-u", windows_path).stdout.strip()


def registry_values(key):
    """{name: (type, data)} of the key's values, or None when the key does not exist."""
    result = run(WINE, "reg", "query", key)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2] if len(parts) > 2 else "")
    return values


def read_shortcut(path):
    """(target, working folder) of a shell link, per [MS-SHLLINK] sections 2.1 to 2.4."""
    data = open(path, "rb").read()
    (flags,) = struct.unpack_from("<I", data, 20)
    offset = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        (size,) = struct.unpack_from("<H", data, offset)
        offset += 2 + size
    target = None
    if flags & 0x2:  # HasLinkInfo
        info = data[offset:]
        size, header_size, info_flags, _, base_offset, _, suffix_offset = struct.unpack_from("<7I", info)

        def text_at(at, wide):
            if wide:
                end = at
                while info[end:end + 2] != b"\0\0":
                    end += 2
                return info[at:end].decode("utf-16-le")
            return info[at:info.index(b"\0", at)].decode("cp932", errors="replace")

        if info_flags & 0x1:  # VolumeIDAndLocalBasePath
            if header_size >= 0x24:
                base_wide, suffix_wide = struct.unpack_from("<2I", info, 28)
                target = text_at(base_wide, True) + text_at(suffix_wide, True)
            else:
                target = text_at(base_offset, False) + text_at(suffix_offset, False)
        offset += size
    strings = {}
    wide = bool(flags & 0x80)  # IsUnicode
    for name, bit in (("name", 0x4), ("relative", 0x8), ("working", 0x10), ("arguments", 0x20),
                      ("icon", 0x40)):
        if flags & bit:
            (count,) = struct.unpack_from("<H", data, offset)
            offset += 2
            width = 2 if wide else 1
            raw = data[offset:offset + count * width]
            # Wine 8 counts the terminating null in; the format does not.
            strings[name] = raw.decode("utf-16-le" if wide else "cp932", errors="replace").rstrip("\0")
            offset += count * width
    return target, strings.get("working")


def files_holding(folder, content):
    """The .txt files anywhere under folder whose bytes are content."""
    found = []
    for directory, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(directory, name)
            if name.endswith(".txt") and open(path, "rb").read() == content:
                found.append(path)
    return found


def tray_shown():
    return x_window("Wine System Tray") is not None


def start(target, working):
    """Starts the program at the Windows path target in the folder working, as a shortcut does; the
    process once it shows its tray icon, which it adds after joining the clipboard viewer chain, or None."""
    # Wine shows its tray window while any icon is in it: an earlier run's must be gone first.
    wait_for(lambda: not tray_shown())
    process = subprocess.Popen([WINE, unix_path(target)], cwd=unix_path(working), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    return process if wait_for(tray_shown) else None


def main():
    setup, packaged_exe, work = sys.argv[1:4]
    version = os.path.basename(setup).split("-")[1]

    install = run(WINE, setup, "/S")
    check(f"the setup program installs silently (status {install.returncode})", install.returncode == 0,
          install.stderr.strip())

    local = windows_variable("LOCALAPPDATA")
    programs = windows_variable("APPDATA") + r"\Microsoft\Windows\Start Menu\Programs"
    folder = local + r"\Programs\Quillbox"
    exe = folder + r"\quillbox.exe"
    uninstaller = folder + r"\uninstall.exe"
    clips = windows_variable("USERPROFILE") + r"\Documents\Quillbox"
    shortcuts = {"Start menu": programs + r"\Quillbox.lnk", "Startup folder": programs + r"\Startup\Quillbox.lnk"}

    unix_folder = unix_path(folder)
    check(f"the program is installed under %LOCALAPPDATA%\\Programs\\Quillbox ({folder})",
          os.path.isfile(os.path.join(unix_folder, "quillbox.exe")) and
          filecmp.cmp(os.path.join(unix_folder, "quillbox.exe"), packaged_exe, shallow=False))
    for name in ("README.txt", "LICENSE.txt", "uninstall.exe"):
        check(f"{name} is installed beside it", os.path.isfile(os.path.join(unix_folder, name)))
    unix_clips = unix_path(clips)
    check(f"the default clips folder Documents\\Quillbox exists ({clips})", os.path.isdir(unix_clips))

    for place, link in shortcuts.items():
        unix_link = unix_path(link)
        if not check(f"the {place} shortcut exists", os.path.isfile(unix_link), link):
            continue
        target, working = read_shortcut(unix_link)
        check(f"the {place} shortcut starts the installed program (got {target})",
              (target or "").lower() == exe.lower())
        check(f"the {place} shortcut's working folder is Documents\\Quillbox (got {working})",
              (working or "").lower() == clips.lower())

    values = registry_values(UNINSTALL_KEY) or {}
    size_kib = os.path.getsize(packaged_exe) // 1024
    expected = [
        ("DisplayName", "REG_SZ", lambda data: data == "Quillbox"),
        ("DisplayVersion", "REG_SZ", lambda data: data == version),
        ("Publisher", "REG_SZ", lambda data: data != ""),
        ("DisplayIcon", "REG_SZ", lambda data: data.lower() in (exe.lower(), exe.lower() + ",0")),
        ("InstallLocation", "REG_SZ", lambda data: data.lower() == folder.lower()),
        ("UninstallString", "REG_SZ", lambda data: data.lower() == f'"{uninstaller}"'.lower()),
        ("QuietUninstallString", "REG_SZ", lambda data: data.lower() == f'"{uninstaller}" /s'.lower()),
        ("NoModify", "REG_DWORD", lambda data: data == "0x1"),
        ("NoRepair", "REG_DWORD", lambda data: data == "0x1"),
        ("EstimatedSize", "REG_DWORD", lambda data: size_kib <= int(data, 16) <= 4 * size_kib + 1024),
    ]
    for name, kind, good in expected:
        got = values.get(name)
        check(f"the uninstall entry's {name} (got {got})", got is not None and got[0] == kind and good(got[1]))

    # The program as its Startup shortcut starts it.
    start_link = unix_path(shortcuts["Startup folder"])
    target, working = read_shortcut(start_link) if os.path.isfile(start_link) else (exe, clips)
    program = start(target, working)
    check("the installed program starts and shows its tray icon", program is not None)

    # Running the setup program again updates Quillbox in place, ending the running copy first.
    update = run(WINE, setup, "/S")
    check(f"the setup program installs again while the program runs (status {update.returncode})",
          update.returncode == 0)
    status = exit_status(program)
    check(f"the second install ends the running program first, which exits cleanly (status {status})", status == 0)
    for place, link in shortcuts.items():
        unix_link = unix_path(link)
        kept = read_shortcut(unix_link) if os.path.isfile(unix_link) else (None, None)
        check(f"the second install keeps the {place} shortcut and its working folder (got {kept})",
              tuple(part.lower() for part in kept if part) == (exe.lower(), clips.lower()))
    program = start(target, working)
    check("the updated program starts and shows its tray icon", program is not None)

    text = f"copied after installing Quillbox {version}".encode()
    xclip = wine_suite.start_xclip(text)
    saved = wait_for(lambda: files_holding(unix_clips, text))
    everything = [os.path.relpath(os.path.join(d, n), unix_clips) for d, _, names in os.walk(unix_clips) for n in names]
    check("a copy is saved in a date folder under the shortcut's working folder",
          len(saved) == 1 and os.path.dirname(os.path.dirname(saved[0])) == unix_clips,
          f"{saved}; under {unix_clips}: {everything}")
    settings = run(WINE, "reg", "add", SETTINGS_KEY + r"\File", "/v", "FNumber", "/d", "0", "/f")
    check("a setting is stored", settings.returncode == 0)

    # The uninstaller copies itself to %TEMP% and returns at once; the copy has finished once every
    # process of the prefix has ended (wineserver -w), which includes Quillbox.
    quiet = values.get("QuietUninstallString", ("", f'"{uninstaller}" /S'))[1]
    command, _, arguments = quiet[1:].partition('"')
    run(WINE, command, *arguments.split())
    status = exit_status(program)
    check(f"the uninstaller ends the running program, which exits cleanly (status {status})", status == 0)
    subprocess.run(["/usr/lib/wine/wineserver", "-w"], timeout=PATIENCE)
    xclip.kill()
    xclip.wait()

    check("the program folder is removed", not os.path.exists(unix_folder), str(
        os.listdir(unix_folder) if os.path.isdir(unix_folder) else ""))
    for place, link in shortcuts.items():
        check(f"the {place} shortcut is removed", not os.path.exists(unix_path(link)))
    check("the uninstall entry is removed", registry_values(UNINSTALL_KEY) is None)
    check("the clips stay", files_holding(unix_clips, text) == saved and saved != [])
    check("the settings stay (a silent uninstall keeps them)",
          "FNumber" in (registry_values(SETTINGS_KEY + r"\File") or {}))
    print(f"setup: {check.passed + check.failed} checks, {check.failed} failed", flush=True)
    return check.failed == 0


if __name__ == "__main__":
    sys.exit(0 if main() else 1)
