#!/usr/bin/env python3
"""The host paths of the Windows engine, under Wine. The user data folder the
log falls back to is the roaming application data folder's "VKT
Solutions\\Creepstead". With the Windows build (argv[1], the folder holding
kiv-run.exe): kiv.get_data_path and kiv.get_resources_path give Windows
folders with "\\" separators and one at the end, and data files are saved
over their old copies there (where rename will not overwrite), whole even
when two copies save one file at once; without it those checks are skipped.
"""

import os
import sys

import winetest
from winrun import Cases, WineSession, kivtest, windows_path

import concurrent_saves  # noqa: E402 (found on the path winrun sets)

cases = Cases()
SAVES = 100
build = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
kiv_run = os.path.join(build, "kiv-run.exe") if build else None
winetest.require_tools()
built = winetest.build(["data_folder_probe.exe"])


with WineSession(audio=False, speech=False) as s:
    rc, out, err = s.wine("cmd", ["/c", "echo", "%APPDATA%"])
    out = out.splitlines()
    appdata = out[0].strip() if out else ""
    cases.check(appdata.startswith("C:\\"), "Wine names the application data folder", repr(out))
    rc, out, err = s.wine(built["data_folder_probe.exe"])
    cases.eq(out.splitlines(), ["folder=" + appdata + "\\VKT Solutions\\Creepstead"],
             "the user data folder found without Allegro")
    if not kiv_run or not os.path.exists(kiv_run):
        print("skipped: the engine's paths, with no Windows build (kiv-run.exe) given")
        sys.exit(cases.finish())
    script = os.path.join(s.dir, "paths.lua")
    with open(script, "w") as f:
        f.write('print("data=" .. kiv.get_data_path("VKT Solutions", "Creepstead"))\n'
                'print("resources=" .. kiv.get_resources_path())\n')
    rc, out, err = s.wine(kiv_run, [windows_path(script)])
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    cases.eq(rc, 0, "kiv-run's exit status")
    cases.eq(values.get("data", "").lower(), (appdata + "\\VKT Solutions\\Creepstead\\").lower(),
             "the user data folder")
    cases.eq(values.get("resources", "").lower(), (windows_path(build) + "\\").lower(), "the resources folder")

    # The data-file saves of the Linux suite, on Windows's own rename.
    env = {"LUA_PATH": windows_path(os.path.join(winetest.TESTS, "lua")) + "\\?.lua;;",
           "KIV_TEST_DIR": windows_path(s.dir)}
    rc, out, err = s.wine(kiv_run, [windows_path(os.path.join(winetest.TESTS, "lua", "test_data_files.lua"))],
                          extra_env=env)
    found = kivtest.SUMMARY.findall(out)
    cases.check(rc == 0 and found and found[-1][1] == "0", "data files saved over their old copies",
                out + err[-2000:])

    # Two copies saving one file at once, read from outside Wine meanwhile.
    writer = os.path.join(s.dir, "writer.lua")
    with open(writer, "w") as f:
        f.write(concurrent_saves.WRITER)
    concurrent_saves.check_all(cases, s.dir, lambda path, text_file, go: s.popen(
        kiv_run, [windows_path(p) for p in (writer, path, text_file)] + [str(SAVES), windows_path(go)]))

sys.exit(cases.finish())
