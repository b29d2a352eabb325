#!/usr/bin/env python3
"""Whole runs of the engine: errors.log, script errors, exit status, order."""

import os
import sys

from enginerun import Cases, build_dir, kivtest, write_script
from frontend import Player, closed_port_url, data_folder

cases = Cases()
kiv_run = os.path.join(build_dir(), "kiv-run")

# (name, script, errors.log expected after the run)
LOG_CASES = [
    ("messages are written as given, without line ends added",
     'kiv.log("one") kiv.log("two\\n") kiv.log("three\\n")', "onetwo\nthree\n"),
    ("percent signs and backslashes are data, not format",
     'kiv.log("100% %s %d \\\\ \\\\n\\n")', "100% %s %d \\ \\n\n"),
    ("a second log_open (from the game window) keeps the first file",
     'kiv.log("a\\n") kiv.game_window("t", false) kiv.log("b\\n")', "a\nb\n"),
    ("a failing script gives one ERR line",
     'kiv.log("before\\n") error("boom")', "before\nERR: SCRIPT:1: boom\n"),
    ("an error value without text still gives its line",
     'error({})', "ERR: \n"),
    ("a number as error value is its text",
     'error(42, 0)', "ERR: 42\n"),
    ("a syntax error gives one ERR line",
     'local = 1', "ERR: SCRIPT:1: '<name>' expected near '='\n"),
    ("an empty script logs nothing", '', ""),
    ("kiv.rest works before anything installed Allegro",
     'kiv.rest(0.01) kiv.rest(0) kiv.rest(-1) kiv.log("rested\\n")', "rested\n"),
    ("a missing module lists where it was searched",
     'require("no_such_module_here")', None),
]

with kivtest.Session() as s:
    for name, text, expected in LOG_CASES:
        with open(os.path.join(s.work, "errors.log"), "w") as f:
            f.write("left over from the last run\n")
        script = write_script(s, "script.lua", text)
        rc, out, err = s.run([kiv_run, script])
        log = s.errors_log()
        failed = expected is None or "ERR: " in expected
        cases.eq(rc, 1 if failed else 0, name + ": exit status")
        if expected is None:
            cases.check(log is not None and log.startswith("ERR: ") and log.count("\n") >= 2
                        and log.count("ERR: ") == 1 and "no_such_module_here" in log, name, repr(log))
        else:
            cases.eq(log, expected.replace("SCRIPT", script), name)
        # An author running a file sees an escaped error on standard error,
        # with its traceback; a run to the end writes nothing there.
        if failed:
            cases.check((log or "")[len("ERR: "):].split("\n")[0] in err
                        and "ERR" not in err, name + ": the error on stderr", err)
        else:
            cases.eq(err, "", name + ": nothing on stderr")

    # errors.log is never opened through a link or into a pipe (which would
    # hang the start): that place counts as one that cannot be written, and
    # the log goes to the data folder. (what is at errors.log, made by)
    log_path = os.path.join(s.work, "errors.log")
    outside = os.path.join(s.dir, "outside.txt")
    fallback = os.path.join(data_folder(s), "errors.log")
    for what, make in [("a link to a file outside", lambda: os.symlink(outside, log_path)),
                       ("a link to a missing file", lambda: os.symlink(outside + ".missing", log_path)),
                       ("a pipe", lambda: os.mkfifo(log_path))]:
        for path in (log_path, fallback):
            if os.path.lexists(path):
                os.remove(path)
        with open(outside, "w") as f:
            f.write("precious\n")
        make()
        made = os.lstat(log_path).st_mode
        script = write_script(s, "script.lua", 'kiv.log("logged\\n") print("ran")')
        rc, out, err = s.run([kiv_run, script], timeout=30)
        cases.eq((rc, out), (0, "ran\n"), "errors.log is %s: the run ends well" % what)
        with open(outside) as f:
            cases.eq(f.read(), "precious\n", "errors.log is %s: the file outside is untouched" % what)
        cases.check(not os.path.exists(outside + ".missing"), "errors.log is %s: nothing made through it" % what)
        cases.eq(os.lstat(log_path).st_mode, made, "errors.log is %s: left as it was" % what)
        with open(fallback) if os.path.exists(fallback) else open(os.devnull) as f:
            cases.eq(f.read(), "logged\n", "errors.log is %s: the log is in the data folder" % what)
    os.remove(log_path)

    # A missing script file: the library's cannot-open message, one line.
    rc, out, err = s.run([kiv_run, os.path.join(s.dir, "missing.lua")])
    log = s.errors_log()
    cases.check(rc == 1 and log.startswith("ERR: cannot open ") and log.count("\n") == 1,
                "a missing script file gives one ERR line with the cannot-open text", repr(log))

    # Arguments: program first, order kept, the shell's words unexpanded here.
    script = write_script(s, "args.lua", 'for i, a in ipairs(kiv.arg) do print(i, a) end')
    rc, out, err = s.run([kiv_run, script, "two", "*", "four five"])
    cases.eq(out.splitlines(),
             ["1\t" + kiv_run, "2\t" + script, "3\ttwo", "4\t*", "5\tfour five"], "kiv.arg holds every argument, program first")

    # Script-owned objects are destroyed before Allegro goes: many objects,
    # a window and an error at the end must still shut down cleanly.
    script = write_script(s, "teardown.lua", """
        kiv.game_window("teardown", true)
        keep = {}
        for i = 1, 50 do keep[i] = kiv.keyboard(); keep[50 + i] = kiv.timer(0.01); keep[100 + i] = kiv.mouse() end
        for i = 1, 200 do local k = kiv.keyboard() end
        collectgarbage()
        error("late")
    """)
    rc, out, err = s.run([kiv_run, script])
    cases.eq(rc, 1, "shutdown after a window, objects and an error: status 1 for the error")
    cases.check((s.errors_log() or "").endswith(":7: late\n"), "the late error is logged", s.errors_log())

    # The deliverable runs its start expression from the staged folder: the
    # start module, left with Space on the logo and Escape on the main menu.
    game = os.path.join(build_dir(), "game")
    p = Player(s, [game, "--house-url=" + closed_port_url()], s.work, "Creepstead")
    if p.focus():
        if p.skip_logo():
            p.keys("Escape")
    rc, out, err, log = p.finish()
    cases.check(rc == 0, "game exits with 0", "status %s; %s; %s" % (rc, p.report(), err[-3000:]))
    cases.check("ERR: " not in log, "game logs no script error", repr(log))

    rc, out, err = s.run([kiv_run])
    cases.check(rc == 2 and "usage" in err, "kiv-run without a script says how to use it", err)

    # An empty or relative XDG_DATA_HOME counts as unset: the saves and the
    # log's fallback both go to ~/.local/share, and so do the programs started.
    want = os.path.join(s.env["HOME"], ".local", "share", "VKT Solutions", "Creepstead") + "/"
    script = os.path.join(s.dir, "data_home.lua")
    with open(script, "w") as f:
        f.write('print(kiv.get_data_path("VKT Solutions", "Creepstead"))\n'
                'print(os.getenv("XDG_DATA_HOME") or "unset")\n')
    for value in ("", "relative/share"):
        rc, out, err = s.run([kiv_run, script], extra_env={"XDG_DATA_HOME": value})
        cases.eq(out.split("\n")[:2], [want, "unset"],
                 "XDG_DATA_HOME=%r: the data folder and the environment" % value)

sys.exit(cases.finish())
