"""Quillbox end to end under Wine, as a user meets it.

Runs build/windows/quillbox.exe in a temporary directory of a fresh Wine prefix (set up by
run-e2e.sh) and drives it from outside: copies from Linux with xclip and from inside Wine with the
helper, sets the registry with `reg add`, presses the tray icon with a real X click and answers its
menu and dialogs. Each check prints one line; the run closes with "N passed, N failed".
Its hands are in e2e_driver.py, its runs of copies in copy_runs.py and the end of the session in
session_end.py; wine_suite.py holds what it shares with the setup program's test (tests/package).

usage: e2e.py QUILLBOX_EXE HELPER_EXE WORK_DIR
"""

import datetime
import os
import subprocess
import sys

# The suite's modules sit beside it in the source tree: importing them must leave no __pycache__ there.
sys.dont_write_bytecode = True

from copy_runs import Copies, viewer_records  # noqa: E402
from e2e_driver import (PATIENCE, WINE, Helper, check, choose_from_menu, click, clip_names, date_dirs,  # noqa: E402
                        exit_status, pick_with_keys, press_tray_icon, read, registry_query, registry_set, run,
                        wait_for, x_window, xclip_copy, xclips)
from session_end import session_end  # noqa: E402


def main():
    quillbox, helper_exe, work = sys.argv[1:4]
    helper = Helper(helper_exe)
    names = date_dirs(datetime.date.today())
    product_key = r"HKCU\Software\Quillbox"
    directory_key = product_key + r"\Directory"
    file_key = product_key + r"\File"

    # Another program's viewer, in the chain before Quillbox joins, so after it in the chain.
    viewer_log = os.path.join(work, "viewer.log")
    viewer = subprocess.Popen([WINE, helper_exe, "viewer", viewer_log])
    wait_for(lambda: os.path.exists(viewer_log) and "ready" in open(viewer_log).read())

    def heard(clip):
        """Whether the viewer after Quillbox heard of the clip: Quillbox has handled it and passed it on."""
        return "change " + clip.hex() + " " in open(viewer_log).read()

    # What the clipboard holds at the start is not saved: Wine tells it to a new viewer as it joins.
    xclip_copy("before the start")
    wait_for(lambda: heard(b"before the start"))

    base = os.path.join(work, "base")
    os.makedirs(base)
    program = subprocess.Popen([WINE, quillbox], cwd=base)
    # The icon is added once the main form is read, after the detector has joined the chain.
    check("the tray icon appears", wait_for(lambda: x_window("Wine System Tray")) is not None)
    day = os.path.join(base, names[0])

    def saved(name, clip, path):
        """Waits for the clip to be passed on and for its file to hold it; checks the file's bytes."""
        check(f"{name}: passed on to the next viewer", wait_for(lambda: heard(clip)))
        wait_for(lambda: os.path.exists(path) and read(path) == clip)
        got = read(path) if os.path.exists(path) else None
        check(f"{name}: saved byte for byte as {os.path.relpath(path, base)}", got == clip,
              f"{got!r} in {sorted(os.listdir(os.path.dirname(path)) if os.path.isdir(os.path.dirname(path)) else [])}")

    text = "hello, 日本語のテキスト ｶﾀｶﾅ"
    xclip_copy(text)
    saved("a clip copied on Linux arrives in CP932", text.encode("cp932"), os.path.join(day, "1.txt"))
    # Had the notification of joining been saved, it would be 1.txt and this clip 2.txt.
    check("what the clipboard held at the start is not saved", clip_names(day) == ["1.txt"], str(clip_names(day)))

    ansi = bytes.fromhex("93fa967b8cea0d0a096c696e65")  # 日本語, CR LF, a tab, "line"
    helper("copy-ansi", ansi.hex())
    saved("a CF_TEXT clip from a Windows program", ansi, os.path.join(day, "2.txt"))

    helper("copy", "ウィンドウズ内のコピー")
    saved("Unicode text from a Windows program", "ウィンドウズ内のコピー".encode("cp932"), os.path.join(day, "3.txt"))

    # A password manager's copy, marked as not to be recorded, leaves no file, but is passed on.
    for marker in ("ExcludeClipboardContentFromMonitorProcessing", "Clipboard Viewer Ignore",
                   "CanIncludeInClipboardHistory"):
        secret = "secret " + marker
        helper("copy-marked", marker, secret)
        check(f"a copy marked {marker}: passed on to the next viewer", wait_for(lambda: heard(secret.encode("cp932"))))
        check(f"a copy marked {marker}: not saved", clip_names(day) == ["1.txt", "2.txt", "3.txt"],
              str(clip_names(day)))
    xclip_copy("after the secrets")
    saved("the next unmarked copy", b"after the secrets", os.path.join(day, "4.txt"))

    registry_set(directory_key, "DNumber", "REG_SZ", "1")
    xclip_copy("style 1")
    saved("directory style 1 set with reg add", b"style 1", os.path.join(base, names[1], "1.txt"))

    registry_set(directory_key, "DNumber", "REG_DWORD", "1")
    xclip_copy("refused by the store")
    report = helper.box("Quillbox")
    check("a REG_DWORD setting gives the error report", report == "'DNumber' のﾃﾞｰﾀ型が不正です.", repr(report))
    check("the refused clip is passed on once the report is closed", wait_for(lambda: heard(b"refused by the store")))

    registry_set(directory_key, "DNumber", "REG_SZ", "0")
    xclip_copy("after the report")
    saved("the next clip after the report", b"after the report", os.path.join(day, "5.txt"))

    # Text that code page 932 cannot hold would be saved with "?" in CF_TEXT: it is saved as UTF-8.
    unicode_text = "smile 😀 shalom שלום café"
    helper("copy", unicode_text)
    check("a Unicode clip the code page cannot hold: passed on", wait_for(lambda: len(clip_names(day)) == 6))
    # The file exists before its bytes are written: wait for them, not only for the file.
    unicode_path = os.path.join(day, "6.txt")
    expected = b"\xef\xbb\xbf" + unicode_text.encode("utf-8")
    wait_for(lambda: os.path.exists(unicode_path) and read(unicode_path) == expected)
    got = read(unicode_path) if os.path.exists(unicode_path) else None
    check("a Unicode clip the code page cannot hold is saved as UTF-8 behind a byte-order mark",
          got == expected, repr(got))

    # Programs that use the OLE clipboard own it through one hidden window per thread: the same text
    # copied twice by one of them is two copies, never merged as Wine's bridge announcing one X11 copy
    # twice is.
    twice = "the same text, copied twice".encode("cp932")
    helper("copy-owned", twice.hex(), "2", "300")
    check("the same text copied twice 300 ms apart by a Windows program with its own owner window: two files",
          wait_for(lambda: clip_names(day)[6:] == ["7.txt", "8.txt"])
          and read(os.path.join(day, "7.txt")) == twice == read(os.path.join(day, "8.txt")), str(clip_names(day)))

    # The tray menu: 設定.
    press_tray_icon(helper)
    choose_from_menu(helper, ["Down", "Return"])
    settings = helper.controls("設定")
    check("設定 shows the settings dialog", settings is not None)
    if settings:
        combos = [c for c in settings if c[0] == "combobox"]
        check("the settings dialog shows the stored styles",
              [c[3] for c in combos] == ["980304", "番号順(1,2,3,・・・)"], str(combos))
        # The user opens the first list, picks its second item with the keyboard, and confirms.
        pick_with_keys(helper, combos[0][2], ["Down", "Return"])
        confirm = [c for c in settings if c[0] == "button" and c[1] == "設定完了!"]
        click(*confirm[0][2])
        check("設定完了! saves the choice in the registry",
              wait_for(lambda: registry_query(directory_key, "DNumber") == ("REG_SZ", "1")),
              str(registry_query(directory_key, "DNumber")))
        check("設定完了! hides the dialog", wait_for(lambda: x_window("設定") is None))
        check("the file style is saved as it was shown", registry_query(file_key, "FNumber") == ("REG_SZ", "0"))

    # The dialog has no active control: its first control in tab order, 設定完了!, takes the focus when
    # the dialog is activated, so Enter saves and closes it.
    press_tray_icon(helper)
    choose_from_menu(helper, ["Down", "Return"])
    settings = helper.controls("設定")
    if check("設定 shows the settings dialog again", settings is not None):
        # A click on a label activates the dialog without giving any control the focus.
        labels = [c for c in settings if c[0] == "static" and c[1]]
        if labels:
            click(*labels[0][2])
        helper("focus", "設定")
        run("xdotool", "key", "Return")
        check("Enter in the settings dialog, once it is active, closes it",
              wait_for(lambda: x_window("設定") is None))

    # The tray menu: ﾊﾞｰｼｮﾝ情報(&A), shown modally; the tray keeps working meanwhile.
    press_tray_icon(helper)
    choose_from_menu(helper, ["a"])
    about = helper.controls("Version Infomation")
    check("ﾊﾞｰｼｮﾝ情報(&A) shows the About box", about is not None)
    if about:
        texts = [c[1] for c in about]
        check("the About box names the product and version", "Quillbox" in texts and "Version   1.10" in texts,
              str(texts))
        press_tray_icon(helper)
        choose_from_menu(helper, ["a"])
        report = helper.box("Quillbox")
        check("choosing it again during the modal showing gives the error report",
              report == "表示されているｳｨﾝﾄﾞｳをﾓｰﾀﾞﾙにすることはできません.", repr(report))
        ok = [c for c in about if c[0] == "button" and c[1] == "OK"]
        click(*ok[0][2])
        check("OK closes the About box", wait_for(lambda: x_window("Version Infomation") is None))

    # File naming style 1: the prompt asks for a name, typed by the user.
    registry_set(file_key, "FNumber", "REG_SZ", "1")
    xclip_copy("a named clip")
    prompt = helper.controls("ﾌｧｲﾙ名を付ける")
    check("file naming style 1 shows the file-name prompt", prompt is not None)
    if prompt:
        edit = [c for c in prompt if c[0] == "edit"]
        check("the prompt's edit box starts empty", [c[1] for c in edit] == [""], str(edit))
        click(*edit[0][2])
        run("xdotool", "type", "--delay", "50", "memo")
        run("xdotool", "key", "Return")
        # The settings dialog chose directory style 1 above.
        saved("Enter in the prompt", b"a named clip", os.path.join(base, names[1], "memo.txt"))

        # The same name again: the overwrite confirmation, answered with its default button.
        xclip_copy("the same name again")
        prompt = helper.controls("ﾌｧｲﾙ名を付ける")
        if check("the prompt comes again for the next clip", prompt is not None):
            click(*[c for c in prompt if c[0] == "edit"][0][2])
            run("xdotool", "type", "--delay", "50", "memo")
            run("xdotool", "key", "Return")
            question = helper.controls("確認")
            check("a taken name asks the overwrite confirmation",
                  question is not None and any(c[1] == "既に同じﾌｧｲﾙ名があります！上書きしますか？" for c in question),
                  str(question))
            if question:
                click(*[c for c in question if c[0] == "button" and c[1] == "OK"][0][2])
            saved("OK in the confirmation overwrites", b"the same name again",
                  os.path.join(base, names[1], "memo.txt"))

        # Copies made while a prompt is open are passed on at once, each once, and prompted for in turn.
        start = os.path.getsize(viewer_log)
        waiting = [b"prompted first", b"copied during the prompt", b"and one more"]
        helper("copy-ansi", waiting[0].hex())
        check("the prompt shows for the first of three copies", helper.controls("ﾌｧｲﾙ名を付ける") is not None)
        for clip in waiting[1:]:
            helper("copy-ansi", clip.hex())
        wait_for(lambda: all(heard(clip) for clip in waiting))
        records = [record[0] for record in viewer_records(viewer_log, start)]
        check("while the prompt is open the viewer after Quillbox hears of every copy, once",
              records == [clip.hex() for clip in waiting], str(records))
        for number, clip in enumerate(waiting, 1):
            prompt = helper.controls("ﾌｧｲﾙ名を付ける")
            if not check(f"the prompt shows for copy {number} of 3", prompt is not None):
                break
            click(*[c for c in prompt if c[0] == "edit"][0][2])
            run("xdotool", "type", "--delay", "50", f"waiting{number}")
            run("xdotool", "key", "Return")
            saved(f"copy {number} of 3 under its typed name", clip,
                  os.path.join(base, names[1], f"waiting{number}.txt"))
    registry_set(file_key, "FNumber", "REG_SZ", "0")

    # Runs of copies from a Windows program, each at its own pace. The viewer only notes the sequence
    # numbers meanwhile: reading the text too, it would hold the copier up as long as Quillbox does.
    helper("viewer-quiet", "1")
    registry_set(directory_key, "DNumber", "REG_SZ", "2")
    large = Copies(helper, work, viewer_log, os.path.join(base, names[2]), "after-large", 100, 5, 100_000_000)
    large.report()
    check("a 100 MB copy then five copies 100 ms apart: each saved once",
          large.ok and all(len(names_) == 1 for names_ in large.saved) and not large.bad,
          f"saved as {large.saved[1:]}, large as {large.saved[0]}, others {large.bad}")
    if large.saved[0]:
        same = run("cmp", large.large_copy, os.path.join(base, names[2], large.saved[0][0]))
        check("the 100 MB copy is saved byte for byte (cmp)", same.returncode == 0, same.stdout + same.stderr)
    for tag, gap_ms, style in (("20ms", 20, 2), ("5ms", 5, 3), ("back-to-back", 0, 3)):
        registry_set(directory_key, "DNumber", "REG_SZ", str(style))
        directory = names[style]
        copies = Copies(helper, work, viewer_log, os.path.join(base, directory), tag, gap_ms, 500)
        copies.report()
        check(f"{tag}: the copier made its copies", copies.ok)
        check(f"{tag}: no text saved twice", not copies.twice, str([copies.saved[i] for i in copies.twice]))
        check(f"{tag}: no empty file and none that is not a copy", not copies.bad, str(copies.bad))
        check(f"{tag}: none lost by Quillbox", not copies.lost_by_quillbox,
              f"{copies.lost_by_quillbox} in {os.path.join(base, directory)}; {sorted(os.listdir(base))}")
        # 20 ms apart Quillbox reads every copy in time unless it does not run for 20 ms, which on two cores
        # with a CPU hog beside it happens about once in a few thousand copies: such a copy is replaced, no
        # fault of the program's, and reported here; a copy Quillbox read and lost fails the check above.
        if gap_ms >= 20 and copies.replaced:
            print(f"  {tag}: copies {copies.replaced} replaced before Quillbox read them: it did not get to "
                  f"them within {gap_ms} ms", flush=True)
    registry_set(directory_key, "DNumber", "REG_SZ", "1")
    helper("viewer-quiet", "0")

    # The tray menu: 閉じる(&C).
    press_tray_icon(helper)
    choose_from_menu(helper, ["c"])
    code = exit_status(program)
    check("閉じる(&C) ends the program with exit code 0", code == 0, f"exit code {code}")
    check("the icon is gone from the tray", wait_for(lambda: x_window("Wine System Tray") is None))

    xclip_copy("after Quillbox")
    check("the viewer after Quillbox still hears of changes once Quillbox has left",
          wait_for(lambda: heard(b"after Quillbox")))

    helper("stop-viewer")
    viewer.wait(timeout=PATIENCE)
    for process in xclips:
        if process.poll() is None:
            process.terminate()
            process.wait()

    session_end(helper, helper_exe, quillbox, work, names[0])

    print(f"{check.passed} passed, {check.failed} failed", flush=True)
    return 0 if check.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
