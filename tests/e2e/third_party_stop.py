"""A third party's kill -TSTP, then kill -CONT, to ssh alone, at a random gap,
while korro runs in a process group that is not orphaned, where the stop takes
effect and korro follows it. korro must never be left stopped once ssh runs
again and ends.

  third_party_stop.py ssh PIDS
      the stand-in ssh: appends its pid to PIDS, stops at SIGTSTP (its default
      action) and exits soon after its SIGCONT.
  third_party_stop.py popen PIDS RUNS SCALE KORRO WORD...
      starts korro RUNS times itself, each in a process group of its own, as a
      supervisor would (the driver is its parent, outside the group).
  third_party_stop.py count PIDS RUNS SCALE DONE
      korro is started by someone else, who appends a line to DONE whenever
      one has ended (a job of an interactive shell).

PIDS starts empty or missing. Prints one line for each failed run, and stops
after three; SCALE widens the waits (KORRO_TEST_TIME_SCALE). A korro left
stopped is continued.
"""
import os
import random
import signal
import subprocess
import sys
import time


def stand_in(pids):
    def end(*_):
        time.sleep(random.uniform(0, 0.02))
        os._exit(0)

    signal.signal(signal.SIGCONT, end)
    with open(pids, "a") as f:
        f.write(f"{os.getpid()}\n")
    while True:
        signal.pause()


def state_and_parent(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return fields[0], int(fields[1])
    except OSError:
        return "gone", 0


def lines(path):
    try:
        with open(path) as f:
            return f.read().split()
    except FileNotFoundError:
        return []


def wait_for(what, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if what():
            return True
        time.sleep(0.005)
    return what()


def drive(pids, runs, scale, start, ended):
    """start(run) starts korro or waits for it; ended(run, seconds) waits for its end."""
    failures = 0
    for run in range(1, runs + 1):
        if failures == 3:
            print(f"stopped after {failures} failed runs of {run - 1}")
            return
        start(run)
        if not wait_for(lambda: len(lines(pids)) >= run, 10 * scale):
            print(f"run {run}: ssh did not start")
            return
        ssh = int(lines(pids)[run - 1])
        korro = state_and_parent(ssh)[1]
        gap = random.uniform(0, 0.05)
        os.kill(ssh, signal.SIGTSTP)
        time.sleep(gap)
        os.kill(ssh, signal.SIGCONT)
        if not ended(run, 5 * scale):
            failures += 1
            print(f"run {run} (gap {gap * 1000:.0f} ms): korro is {state_and_parent(korro)[0]}, "
                  f"ssh {state_and_parent(ssh)[0]}")
            os.kill(korro, signal.SIGCONT)
            if not ended(run, 5 * scale):
                print(f"run {run}: korro did not end even when continued")
                os.kill(korro, signal.SIGKILL)
        elif state_and_parent(ssh)[0] != "gone":
            print(f"run {run}: ssh outlived korro")


def main(mode, pids, *rest):
    if mode == "ssh":
        stand_in(pids)
    runs, scale = int(rest[0]), float(rest[1])
    if mode == "popen":
        running = {}

        def start(run):
            running[run] = subprocess.Popen(list(rest[2:]), process_group=0,
                                            stdin=subprocess.DEVNULL)

        def ended(run, seconds):
            try:
                status = running[run].wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                return False
            if status != 0:
                print(f"run {run}: korro ended with status {status}")
            return True

        drive(pids, runs, scale, start, ended)
    else:
        done = rest[2]
        drive(pids, runs, scale, lambda run: None,
              lambda run, seconds: wait_for(lambda: len(lines(done)) >= run, seconds))


if __name__ == "__main__":
    main(*sys.argv[1:])
