"""The end of the Windows session while Quillbox runs, as the end-to-end suite meets it."""

import os
import subprocess

from e2e_driver import WINE, check, exit_status, read, registry_set, run, wait_for, x_window


def session_end(helper, helper_exe, quillbox, work, day_name):
    """The end of the session (wineboot --end-session), with a name prompt open and a clip queued
    behind it, then with nothing waiting. Windows may end the program as soon as it has answered
    WM_ENDSESSION: by then every clip is saved and the viewer chain is whole. The viewer that joined
    before Quillbox has a message-only window, which the end of the session leaves running."""
    log = os.path.join(work, "viewer-session.log")
    viewer = subprocess.Popen([WINE, helper_exe, "viewer-message-only", log])
    wait_for(lambda: os.path.exists(log) and "ready" in open(log).read())
    file_key = r"HKCU\Software\Quillbox\File"
    registry_set(r"HKCU\Software\Quillbox\Directory", "DNumber", "REG_SZ", "0")
    for name, fnumber, clips in (("a prompt open and a clip queued", "1", ["prompted at the end", "queued at the end"]),
                                 ("nothing waiting", "0", ["saved before the end"])):
        registry_set(file_key, "FNumber", "REG_SZ", fnumber)
        base = os.path.join(work, "session-" + fnumber)
        os.makedirs(base)
        program = subprocess.Popen([WINE, quillbox], cwd=base)
        wait_for(lambda: x_window("Wine System Tray"))
        # Copies count from the moment Quillbox has joined the viewer chain, after the helper's viewer.
        helper("viewer-is", "QuillboxHiddenWindow")
        for clip in clips:
            helper("copy-ansi", clip.encode().hex())
            if fnumber == "1":
                helper.controls("ﾌｧｲﾙ名を付ける")
        day = os.path.join(base, day_name)
        if fnumber == "0":
            wait_for(lambda: os.path.exists(os.path.join(day, "1.txt")))
        run(WINE, "wineboot", "--end-session")
        code = exit_status(program)
        check(f"session end, {name}: the program ends with exit code 0", code == 0, f"exit code {code}")
        files = sorted(os.listdir(day)) if os.path.isdir(day) else []
        check(f"session end, {name}: every clip is saved under its number",
              [read(os.path.join(day, f)) for f in files] == [c.encode() for c in clips], str(files))
        after = f"after the session end, {name}"
        helper("copy-ansi", after.encode().hex())
        check(f"session end, {name}: the viewer after Quillbox still hears of changes (the chain is whole)",
              wait_for(lambda: "change " + after.encode().hex() + " " in open(log).read()))
    session_end_during_a_large_write(helper, quillbox, work, day_name)
    helper("stop-viewer")
    exit_status(viewer)


def session_end_during_a_large_write(helper, quillbox, work, day_name):
    """The session ends while a 100 MB clip is being written: Quillbox answers WM_ENDSESSION only once
    it is on the disk under its name, whole (the disk here takes far less than the 4 s it may wait).
    Whether the end came while the clip's temporary was still there is printed: it depends on the
    machine, the outcome must not."""
    registry_set(r"HKCU\Software\Quillbox\File", "FNumber", "REG_SZ", "0")
    base = os.path.join(work, "session-large")
    os.makedirs(base)
    day = os.path.join(base, day_name)
    program = subprocess.Popen([WINE, quillbox], cwd=base)
    wait_for(lambda: x_window("Wine System Tray"))
    helper("viewer-is", "QuillboxHiddenWindow")
    log = os.path.join(work, "session-large.log")
    copied = helper("copies", log, "large", "0", "0", "100000000")
    check("session end during a 100 MB write: the copy is made", copied.returncode == 0, copied.stderr)

    def begun():
        return os.path.isdir(day) and any(name.startswith(".quillbox-") or name == "1.txt"
                                          for name in os.listdir(day))
    wait_for(begun, poll=0.001)
    writing = any(name.startswith(".quillbox-") for name in os.listdir(day))
    run(WINE, "wineboot", "--end-session")
    code = exit_status(program)
    print(f"  (the session's end came {'while' if writing else 'after'} the clip was being written)")
    check("session end during a 100 MB write: the program ends with exit code 0", code == 0, f"exit code {code}")
    files = sorted(os.listdir(day))
    check("session end during a 100 MB write: the clip is saved whole under its number, no temporary left",
          files == ["1.txt"] and read(os.path.join(day, "1.txt")) == read(log + ".large"), str(files))
