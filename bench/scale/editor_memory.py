#!/usr/bin/env python3
"""The shipped editor's memory with a large user's objects, beside other builds of it.

Starts each editor bundle given on its own private X server and session bus with the object
files of a folder (make_objects.py writes them), waits until its main window is shown and the
program has gone idle (the list read, made and painted), and reads its peak and resident memory
(VmHWM, VmRSS) from /proc. Bundles are run one after the other in each round (interleaved), and
the medians of the rounds are printed with the machine's load average.

    editor_memory.py --objects DIR [--rounds 3] [--wrap 'heaptrack -o FILE'] BUNDLE [BUNDLE...]

DIR holds config/Qova/*.plist (make_objects.py DIR/config/Qova N); BUNDLE is an engine bundle
(build/Qova.app) with the editor inside it. Pin it with taskset to keep others' work out.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmHWM", "VmRSS"):
                values[key] = int(rest.split()[0])
    return values


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def window_shown(display, title):
    out = subprocess.run(["xwininfo", "-root", "-tree", "-display", display], capture_output=True, text=True).stdout
    return f'"{title}"' in out


def editor_pid(wrapper):
    """The editor's own process: the wrapper itself, or its child when a wrapper (heaptrack) runs it."""
    pending = [wrapper.pid]
    while pending:
        pid = pending.pop()
        try:
            # By its executable: a large start executes the program again (/proc/self/exe).
            if os.readlink(f"/proc/{pid}/exe").endswith("/Qova Editor"):
                return pid
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                pending += [int(c) for c in f.read().split()]
        except (FileNotFoundError, PermissionError):
            pass
    return None


def run_editor(bundle, objects, display, bus, wrap):
    program = os.path.join(bundle, "Contents/MacOS/Qova Editor.app/Contents/MacOS/Qova Editor")
    config = tempfile.mkdtemp(prefix="editor-memory-")
    shutil.copytree(os.path.join(objects, "config"), os.path.join(config, "config"))
    env = dict(os.environ, DISPLAY=display, DBUS_SESSION_BUS_ADDRESS=bus, QT_QPA_PLATFORM="xcb",
               XDG_CONFIG_HOME=os.path.join(config, "config"), QOVA_LOCAL_DOMAIN_DIR=os.path.join(config, "local"))
    start = time.monotonic()
    editor = subprocess.Popen(wrap + [program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not window_shown(display, "Qova Editor"):
            if editor.poll() is not None or time.monotonic() - start > 300:
                raise RuntimeError("the editor did not show its window")
            time.sleep(0.1)
        shown = time.monotonic() - start
        pid = editor_pid(editor)
        # Idle: no processor time spent over one second.
        last, quiet = cpu_ticks(pid), 0
        while quiet < 4:
            time.sleep(0.25)
            now = cpu_ticks(pid)
            quiet = quiet + 1 if now == last else 0
            last = now
        mem = status(pid)
        return shown, mem["VmHWM"] / 1024, mem["VmRSS"] / 1024
    finally:
        pid = editor_pid(editor)
        if pid:
            os.kill(pid, 15)
        try:
            editor.wait(20)
        except subprocess.TimeoutExpired:
            editor.kill()
            editor.wait()
        shutil.rmtree(config, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objects", required=True)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--wrap", default="", help="a command the editor runs under, e.g. 'heaptrack -o FILE'")
    parser.add_argument("bundles", nargs="+")
    args = parser.parse_args()

    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 16).decode().strip()
    bus_daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], stdout=subprocess.PIPE,
                                  text=True)
    bus = bus_daemon.stdout.readline().strip()
    wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=display), stderr=subprocess.DEVNULL) \
        if shutil.which("openbox") else None
    results = {b: [] for b in args.bundles}
    try:
        for r in range(args.rounds):
            for bundle in args.bundles:
                results[bundle].append(run_editor(bundle, args.objects, display, bus, args.wrap.split()))
                print(f"round {r + 1} {bundle}: shown {results[bundle][-1][0]:.2f} s, "
                      f"VmHWM {results[bundle][-1][1]:.1f} MiB, VmRSS {results[bundle][-1][2]:.1f} MiB",
                      file=sys.stderr)
    finally:
        for p in (wm, bus_daemon, xvfb):
            if p:
                p.terminate()
                p.wait()
    print(f"load average {os.getloadavg()[0]:.1f} {os.getloadavg()[1]:.1f}")
    print("| bundle | window shown | VmHWM | VmRSS (idle after load) |")
    print("|---|---|---|---|")
    for bundle, runs in results.items():
        med = [statistics.median(x[i] for x in runs) for i in range(3)]
        print(f"| {bundle} | {med[0]:.2f} s | {med[1]:.1f} MiB | {med[2]:.1f} MiB |")


if __name__ == "__main__":
    main()
