#!/usr/bin/env python3
"""kiv-run.exe under Wine: kiv.arg from the Windows command line, errors.log,
the exit status, the resources and data paths in Windows' separators, and
the clipboard."""

import os
import subprocess
import sys

from winrun import Cases, WineSession, game_dir, kivtest

cases = Cases()
game = game_dir()
kiv_run = os.path.join(game, "kiv-run.exe")


def write(session, name, text):
    path = os.path.join(session.work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


# (name, script, errors.log expected after the run; SCRIPT is the script's name).
# The log is a text file: on Windows its line ends are "\r\n".
LOG_CASES = [
    ("messages are written as given", 'kiv.log("one") kiv.log("two\\n")', "onetwo\n"),
    ("percent signs and backslashes are data", 'kiv.log("100% %s \\\\ \\\\n\\n")', "100% %s \\ \\n\n"),
    ("a failing script gives one ERR line", 'kiv.log("before\\n") error("boom")', "before\nERR: SCRIPT:1: boom\n"),
    ("a syntax error gives one ERR line", 'local = 1', "ERR: SCRIPT:1: '<name>' expected near '='\n"),
    ("an empty script logs nothing", '', ""),
]

with WineSession() as s:
    for name, text, expected in LOG_CASES:
        with open(os.path.join(s.work, "errors.log"), "w") as f:
            f.write("left over from the last run\n")
        write(s, "script.lua", text)
        # Named relative to the current folder, as a player's shortcut would.
        rc, out, err = s.wine(kiv_run, ["script.lua"])
        cases.eq(rc, 1 if "ERR: " in expected else 0, name + ": exit status")
        cases.eq(s.errors_log(), expected.replace("SCRIPT", "script.lua").replace("\n", "\r\n"), name)

    rc, out, err = s.wine(kiv_run, ["missing.lua"])
    log = s.errors_log() or ""
    cases.check(rc == 1 and log.startswith("ERR: cannot open ") and log.endswith("\r\n") and log.count("\n") == 1,
                "a missing script gives one ERR line with the cannot-open text", repr(log))

    # The Windows command line is split as Windows programs split it, and
    # reaches the script in UTF-8, whatever the ANSI code page holds.
    write(s, "args.lua", 'for i, a in ipairs(kiv.arg) do print(i .. "=" .. a) end')
    rc, out, err = s.wine(kiv_run, ["args.lua", "two", "*", "four five", 'a"quote', "caf\u00e9 \u2014"])
    lines = out.replace("\r\n", "\n").splitlines()
    cases.check(bool(lines) and lines[0].lower().endswith("kiv-run.exe"), "kiv.arg: the program first", repr(lines))
    cases.eq(lines[1:], ["2=args.lua", "3=two", "4=*", "5=four five",
                                                              '6=a"quote', "7=caf\u00e9 \u2014"], "kiv.arg: every argument in order")

    # The folders end with Windows' separator; the resources folder is the
    # executable's own.
    write(s, "paths.lua", 'print(kiv.get_resources_path()) print(kiv.get_data_path("VKT Solutions", "Creepstead"))')
    rc, out, err = s.wine(kiv_run, ["paths.lua"])
    lines = out.replace("\r\n", "\n").splitlines()
    resources = lines[0] if lines else ""
    data = lines[1] if len(lines) > 1 else ""
    cases.check(resources.lower() == ("Z:" + game.replace("/", "\\") + "\\").lower(),
                "the resources folder is the game folder, with a trailing backslash", repr(resources))
    cases.check(data.endswith("\\VKT Solutions\\Creepstead\\") and "/" not in data,
                "the data folder ends with the maker and the game, and a backslash", repr(data))

    # Objects, a window and a late error still shut down cleanly, with
    # status 1 for the error, which standard error shows with its traceback.
    write(s, "teardown.lua", """
        kiv.game_window("teardown", true)
        keep = {}
        for i = 1, 50 do keep[i] = kiv.keyboard(); keep[50 + i] = kiv.timer(0.01) end
        collectgarbage()
        error("late")
    """)
    rc, out, err = s.wine(kiv_run, ["teardown.lua"])
    cases.eq(rc, 1, "shutdown after a window, objects and an error")
    cases.check(":6: late" in err and "stack traceback:" in err, "the late error on standard error, with its traceback",
                err[-1000:])
    cases.check((s.errors_log() or "").endswith(":6: late\r\n"), "the late error is logged", s.errors_log())

    # The clipboard goes through Allegro to Windows' own, which Wine offers
    # to X: another client reads it while the program runs.
    write(s, "clip.lua", """io.stdout:setvbuf("no")
        kiv.game_window("clip", true)
        local n = 0
        for text in io.lines("texts.txt") do
          n = n + 1
          print(kiv.copy_to_clipboard(text))
          local f repeat kiv.rest(0.02) f = io.open(n .. ".read") until f
          f:close()
        end
    """)
    # UTF-8, as scripts hold text (a command line would come in the ANSI code page).
    texts = ["Wine clip", "caf\u00e9 \u00fcber"]
    with open(os.path.join(s.work, "texts.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(texts) + "\n")
    proc = s.popen(kiv_run, ["clip.lua"])
    for n, text in enumerate(texts, 1):
        said = proc.stdout.readline().decode(errors="replace").strip()
        # Asked for as UTF-8: Wine also offers the text as X's Latin-1 STRING.
        got = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"], env=s.env,
                             capture_output=True,
                             timeout=20).stdout.decode(errors="replace")
        cases.check(said == "true" and got == text, "copy_to_clipboard %r: another client reads it" % text,
                    "%r, %r" % (said, got))
        open(os.path.join(s.work, "%d.read" % n), "w").close()
    try:
        cases.eq(proc.wait(60), 0, "the clipboard script ends with 0")
    except subprocess.TimeoutExpired:
        kivtest.stop_process(proc)
        cases.check(False, "the clipboard script ends")

    rc, out, err = s.wine(kiv_run, [])
    cases.check(rc == 2 and "usage" in err, "kiv-run.exe without a script says how to use it", err[-500:])

sys.exit(cases.finish())
