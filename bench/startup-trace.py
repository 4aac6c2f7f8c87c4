#!/usr/bin/python3
"""startup-trace.py LOG: the start of one program from a Wine trace.

LOG holds the output of StartupBench run once under
WINEDEBUG=+timestamp,+pid,+loaddll,+file. Prints, in milliseconds from the
program's start, each library the program loaded, each other file it opened
and the moment its first window was visible, with the time since the line
before."""
import re
import sys

STARTED = re.compile(r"StartupBench: started at tick (\d+), window visible at tick (\d+)")
LINE = re.compile(r"^(\d+)\.(\d{3}):([0-9a-f]+):[0-9a-f]+:trace:(loaddll|file):(\w+) (.*)$")
LOADED = re.compile(r'Loaded L"([^"]*)"')
OPENED = re.compile(r'^L"([^"]*)"')


def main(path):
    with open(path, encoding="utf-8", errors="replace") as log:
        lines = log.read().splitlines()
    ticks = [STARTED.search(line) for line in lines]
    ticks = [match for match in ticks if match]
    if not ticks:
        sys.exit("startup-trace: no start found in the trace")
    start, visible = (int(value) for value in ticks[-1].groups())

    events = []
    program_pid = None
    for line in lines:
        match = LINE.match(line)
        if not match:
            continue
        tick = int(match.group(1)) * 1000 + int(match.group(2))
        pid, channel, function, rest = match.group(3, 4, 5, 6)
        if tick < start:
            continue
        if channel == "loaddll":
            loaded = LOADED.search(rest)
            if not loaded:
                continue
            name = loaded.group(1).replace("\\\\", "\\")
            # The first module loaded after the start is the program itself.
            if program_pid is None and name.lower().endswith(".exe"):
                program_pid = pid
            if pid == program_pid:
                events.append((tick, "load " + name))
        elif function == "CreateFileW" and pid == program_pid:
            opened = OPENED.match(rest)
            if opened and not re.search(r"\.(dll|drv|exe)$", opened.group(1), re.I):
                events.append((tick, "open " + opened.group(1).replace("\\\\", "\\")))
    events.append((visible, "first window visible"))

    previous = start
    print(f"{'ms':>6} {'+ms':>5}  what")
    print(f"{0:6d} {0:5d}  CreateProcess")
    for tick, what in events:
        print(f"{tick - start:6d} {tick - previous:5d}  {what}")
        previous = tick


if __name__ == "__main__":
    main(sys.argv[1])
