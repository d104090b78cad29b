#!/usr/bin/env python3
"""Figures for how the program ends: N cycles of (start, capture a large noisy
area of nearly the whole screen, close it, wait, end the program by kill -9 or
by SIGTERM), each in a fresh profile, counting the closed captures that did
not reach the cache. The wait is a random 0-300 ms, or exactly the number of
milliseconds given after the mode. Run on a virtual desktop:

    scripts/with-desktop bench/ending-cycles.py build/test/src/pelloquin 100 kill
    scripts/with-desktop bench/ending-cycles.py build/test/src/pelloquin 100 term
    scripts/with-desktop bench/ending-cycles.py build/test/src/pelloquin 100 kill 200
    PELLOQUIN_SCREEN=3840x2160x24 scripts/with-desktop bench/ending-cycles.py build/test/src/pelloquin 100 kill 500

Prints one line per cycle and a summary; with kill -9, a capture is expected
lost only when the kill came before its write could have finished. A closed
capture must survive a kill 200 ms after its close at 1920x1080 and 500 ms
after at 3840x2160."""
import os, random, signal, subprocess, sys, tempfile, time, json, re

program, cycles, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
fixed_delay = float(sys.argv[4]) / 1000 if len(sys.argv) > 4 else None
screen_w, screen_h = (int(v) for v in subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                                      text=True, check=True).stdout.split())
random.seed(int(os.environ.get("SEED", "25")))
env0 = dict(os.environ)

def xdo(*args):
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def wait_log(path, line, count=1, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        try:
            if open(path, encoding="utf-8", errors="replace").read().count(line) >= count:
                return True
        except FileNotFoundError:
            pass
        time.sleep(0.02)
    return False

def stamp(text, line):
    for entry in text.splitlines():
        if line in entry:
            m = re.match(r"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})", entry)
            if m:
                return time.mktime(time.strptime(m.group(1)[:19], "%Y-%m-%d %H:%M:%S")) + float(m.group(1)[19:])
    return None

# A noisy picture under the capture, so the cache writes a large PNG.
work = tempfile.mkdtemp(prefix="pelloquin-endings-")
noise = os.path.join(work, "noise.png")
subprocess.run(["convert", "-size", f"{screen_w - 20}x{screen_h - 20}", "xc:", "+noise", "Random", noise], check=True)
viewer = subprocess.Popen(["display", "-geometry", "+0+0", "-backdrop", noise], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(2)

results = []
for cycle in range(cycles):
    home = tempfile.mkdtemp(prefix="profile-", dir=work)
    env = dict(env0, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               XDG_STATE_HOME=home + "/.local/state", XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=home + "/run")
    os.makedirs(home + "/run", mode=0o700)
    os.makedirs(home + "/.config/MorrowFell/Pelloquin")
    json.dump({"hasSeenWelcomeFlow": True, "hasCompletedOnboarding": True},
              open(home + "/.config/MorrowFell/Pelloquin/preferences.json", "w"))
    log = home + "/.local/state/MorrowFell/Pelloquin/Logs/pelloquin.log"
    cache = home + "/.local/share/Pelloquin/Cache"
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ok = wait_log(log, "All hotkeys registered successfully")
    xdo("key", "super+n")
    ok = ok and wait_log(log, "Creating RegionSelector")
    time.sleep(0.4)
    xdo("mousemove", "10", "10"); xdo("mousedown", "1")
    for step in range(1, 11):
        xdo("mousemove", str(10 + (screen_w - 30) * step // 10), str(10 + (screen_h - 30) * step // 10))
    xdo("mouseup", "1")
    ok = ok and wait_log(log, "OverlayWindow presented")
    xdo("key", "super+w")
    ok = ok and wait_log(log, "Overlay closed, remaining overlays: 0")
    closed = time.time()
    delay = fixed_delay if fixed_delay is not None else random.uniform(0, 0.3)
    time.sleep(delay)
    proc.send_signal(signal.SIGKILL if mode == "kill" else signal.SIGTERM)
    proc.wait(timeout=30)
    kept = os.path.isdir(cache) and any(n.endswith(".json") for n in os.listdir(cache))
    text = open(log, encoding="utf-8", errors="replace").read() if os.path.exists(log) else ""
    t_close, t_cached = stamp(text, "Overlay closed"), stamp(text, "Cached screenshot")
    write = (t_cached - t_close) if (t_close and t_cached) else None
    results.append({"ok": ok, "kept": kept, "delay": delay, "write": write})
    print(f"cycle {cycle + 1}: {'kept' if kept else 'LOST'} kill after {delay * 1000:.0f} ms"
          + (f", written {write * 1000:.0f} ms after the close" if write is not None else "")
          + ("" if ok else " (a step timed out)"), flush=True)
viewer.kill()

done = [r for r in results if r["ok"]]
writes = sorted(r["write"] for r in done if r["write"] is not None)
longest = writes[-1] if writes else 0
lost = [r for r in done if not r["kept"]]
lost_late = [r for r in lost if r["delay"] > longest]
print(f"\n{mode} at {screen_w}x{screen_h}: {len(done)} cycles, {len(lost)} lost; write time after close: "
      + (f"median {writes[len(writes) // 2] * 1000:.0f} ms, longest {longest * 1000:.0f} ms" if writes else "none written")
      + f"; lost although the kill came later than the longest write: {len(lost_late)}")
