#!/usr/bin/env python3
"""Measures how strong the tests are: makes small faults in src/, one at a time,
and counts how many the tests catch.

    tools/mutate.py [--build DIR] [--seed N] [--count N] [--timeout S] [-- CTEST ARGS...]

Each mutant changes one operator on one line of a file the build compiles:
a comparison (== and !=, < and <=, > and >=), && and ||, true and false, an
integer constant by one, continue and break, or a dropped `!`. The mutant is
written, the build directory is rebuilt incrementally and ctest runs with a
per-test time limit, stopping at the first failure: the unit tests and corpus
replays first, then the end-to-end tests. A mutant is caught when a
test fails, survives when all pass, and does not count when it does not
compile, or when the build's object files come out the same (the line is not
compiled here, such as another system's branch). A mutant that stops a test
only by its time limit is counted apart, as timed out, and not in the score: on
a busy machine a slow test would look like a caught mutant. Before any mutant,
the unmodified suite runs once and must pass, so that every failure after it is
the mutant's. Every survivor is printed with its place and change, then the
score.

src/ is never left changed: the original text is restored after each mutant,
on Ctrl-C and on SIGTERM, and a journal in the build directory lets the
next run restore it after anything harder (a SIGKILL, a power cut).
"""

import argparse
import hashlib
import json
import os
import random
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SRC = ROOT / "src"

# Binary operators are recognised with the blanks clang-format puts around
# them, which keeps template brackets, rvalue references and #include lines out.
SWAPS = [
    (" == ", " != "),
    (" != ", " == "),
    (" < ", " <= "),
    (" <= ", " < "),
    (" > ", " >= "),
    (" >= ", " > "),
    (" && ", " || "),
    (" || ", " && "),
]
WORD_SWAPS = {"true": "false", "false": "true", "continue": "break", "break": "continue"}
WORD = re.compile(r"\b(true|false|continue|break)\b")
NUMBER = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")
NOT = re.compile(r"(?<=[\s(])!(?=[\w(*])")


def masked(lines):
    """Each line with comments, string and character literals blanked out, so
    that no mutant is made inside them. Preprocessor lines become blank."""
    out = []
    in_comment = False
    for line in lines:
        chars = list(line)
        i = 0
        quote = None
        if not in_comment and line.lstrip().startswith("#"):
            out.append(" " * len(line))
            continue
        while i < len(chars):
            c = chars[i]
            nxt = chars[i + 1] if i + 1 < len(chars) else ""
            if in_comment:
                if c == "*" and nxt == "/":
                    chars[i] = chars[i + 1] = " "
                    in_comment = False
                    i += 2
                    continue
                chars[i] = " "
            elif quote:
                if c == "\\":
                    chars[i] = " "
                    if i + 1 < len(chars):
                        chars[i + 1] = " "
                    i += 2
                    continue
                if c == quote:
                    quote = None
                else:
                    chars[i] = " "
            elif c == "/" and nxt == "/":
                for j in range(i, len(chars)):
                    chars[j] = " "
                break
            elif c == "/" and nxt == "*":
                chars[i] = chars[i + 1] = " "
                in_comment = True
                i += 2
                continue
            elif c in "\"'":
                # A digit separator (1'000) is no character literal.
                if c == "'" and i > 0 and chars[i - 1].isdigit():
                    pass
                else:
                    quote = c
            i += 1
        out.append("".join(chars))
    return out


def sites_in(path):
    """Every possible mutant of one file: (path, line index, column, old, new)."""
    lines = path.read_text(encoding="utf-8").split("\n")
    found = []
    for n, text in enumerate(masked(lines)):
        for old, new in SWAPS:
            start = text.find(old)
            while start >= 0:
                found.append((path, n, start, old, new))
                start = text.find(old, start + 1)
        for m in WORD.finditer(text):
            found.append((path, n, m.start(), m.group(1), WORD_SWAPS[m.group(1)]))
        for m in NUMBER.finditer(text):
            value = int(m.group(1))
            found.append((path, n, m.start(), m.group(1), str(value + 1)))
            if value > 0:
                found.append((path, n, m.start(), m.group(1), str(value - 1)))
        for m in NOT.finditer(text):
            found.append((path, n, m.start(), "!", ""))
    return found


def compiled_files(build):
    """The files under src/ that the build directory compiles or includes,
    read from ninja's dependency log; every file under src/ otherwise."""
    everything = sorted(p for p in SRC.rglob("*") if p.suffix in (".cpp", ".hpp"))
    try:
        deps = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True,
                              text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return everything
    used = set()
    for line in deps.splitlines():
        name = line.strip()
        if name and not name.endswith(")"):
            path = (Path(build) / name).resolve() if not os.path.isabs(name) else Path(name)
            used.add(path)
    chosen = [p for p in everything if p.resolve() in used]
    return chosen or everything


class Journal:
    """Remembers the original text of the file being mutated, on disk, until
    it is back in place."""

    def __init__(self, build):
        self.path = Path(build) / "mutate-journal.json"

    def recover(self):
        if not self.path.exists():
            return
        entry = json.loads(self.path.read_text(encoding="utf-8"))
        Path(entry["file"]).write_text(entry["text"], encoding="utf-8")
        print(f"restored {entry['file']} from an interrupted run", file=sys.stderr)
        self.path.unlink()

    def hold(self, file, text):
        tmp = self.path.with_suffix(".tmp")
        tmp.write_text(json.dumps({"file": str(file), "text": text}), encoding="utf-8")
        os.replace(tmp, self.path)

    def release(self):
        self.path.unlink(missing_ok=True)


def objects(build):
    """A digest of every object file in the build directory."""
    digest = hashlib.sha256()
    for path in sorted(Path(build).rglob("*.o")):
        digest.update(str(path).encode())
        digest.update(path.read_bytes())
    return digest.hexdigest()


def shown(text):
    """An operator as printed: its text, or quoted when it is blank or empty."""
    return text.strip() or repr(text)


def run(cmd, timeout):
    """Exit status of `cmd`, or None when it ran out of time."""
    try:
        return subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return None


# How ctest marks a test that it stopped at its time limit.
CTEST_TIMEOUT = re.compile(r"\*\*\*Timeout\b")


def run_suite(args):
    """Runs the tests, quick ones first, and tells how they ended: "passed",
    "failed", or "timed out" when the first test to fail ran out of time (or
    the whole run did)."""
    ctest = ["ctest", "--test-dir", str(args.build), "--stop-on-failure", "--timeout",
             str(args.timeout), "-j", str(args.jobs)] + args.ctest
    # By label: ctest's -L options must all match, so a user's -LE still applies.
    for phase in (["-L", "^(unit|replay)$"], ["-L", "^e2e$"]):
        try:
            done = subprocess.run(ctest + phase, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  text=True, errors="replace", timeout=args.suite_timeout)
        except subprocess.TimeoutExpired:
            return "timed out"
        if done.returncode != 0:
            return "timed out" if CTEST_TIMEOUT.search(done.stdout) else "failed"
    return "passed"


def try_mutant(site, args, journal):
    path, n, col, old, new = site
    original = path.read_text(encoding="utf-8")
    lines = original.split("\n")
    line = lines[n]
    lines[n] = line[:col] + new + line[col + len(old):]
    journal.hold(path, original)
    try:
        path.write_text("\n".join(lines), encoding="utf-8")
        built = run(["cmake", "--build", str(args.build)], args.build_timeout)
        if built != 0:
            return "not compiled", line
        if objects(args.build) == args.original_objects:
            return "no effect", line
        # The quick tests first: most mutants end there, long before the
        # end-to-end tests would have been scheduled.
        ended = run_suite(args)
        return {"passed": "survived", "failed": "caught"}.get(ended, ended), line
    finally:
        path.write_text(original, encoding="utf-8")
        journal.release()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build-linux"),
                        help="a configured build directory with the tests (default build-linux)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=60)
    parser.add_argument("--timeout", type=int, default=300, help="seconds per test")
    parser.add_argument("--jobs", type=int, default=2, help="tests at a time")
    parser.add_argument("ctest", nargs="*", help="more ctest arguments, after --")
    args = parser.parse_args()
    args.build_timeout = 1800
    args.suite_timeout = 7200

    journal = Journal(args.build)
    journal.recover()

    def stop(signum, _frame):
        raise KeyboardInterrupt(f"signal {signum}")

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)

    if run(["cmake", "--build", str(args.build)], args.build_timeout) != 0:
        sys.exit(f"{args.build} does not build as it is")
    args.original_objects = objects(args.build)
    started = time.monotonic()
    baseline = run_suite(args)
    print(f"unmodified suite: {baseline} ({(time.monotonic() - started) / 60:.1f} min)", flush=True)
    if baseline != "passed":
        sys.exit("the tests must pass without a mutant first: no score on this machine")
    sites = [s for f in compiled_files(args.build) for s in sites_in(f)]
    chosen = random.Random(args.seed).sample(sites, min(args.count, len(sites)))
    print(f"{len(sites)} possible mutants; trying {len(chosen)} with seed {args.seed}")
    counts = {"caught": 0, "survived": 0, "timed out": 0, "not compiled": 0, "no effect": 0}
    survivors = []
    started = time.monotonic()
    try:
        for i, site in enumerate(chosen, 1):
            path, n, _col, old, new = site
            where = f"{path.relative_to(ROOT)}:{n + 1}"
            outcome, line = try_mutant(site, args, journal)
            counts[outcome] += 1
            change = f"{where}: {shown(old)} -> {shown(new)}"
            print(f"[{i}/{len(chosen)}] {outcome:12} {change}", flush=True)
            if outcome == "survived":
                survivors.append(f"{change}    {line.strip()}")
    except KeyboardInterrupt:
        print("interrupted; src/ is as it was", file=sys.stderr)
    finally:
        # Leave the build as it was too, for the developer's next ctest.
        run(["cmake", "--build", str(args.build)], args.build_timeout)

    counted = counts["caught"] + counts["survived"]
    print("\nsurvivors:" if survivors else "\nno survivors")
    for s in survivors:
        print("  " + s)
    score = 100.0 * counts["caught"] / counted if counted else 0.0
    print(f"\ncaught {counts['caught']} of {counted} ({score:.1f} %); "
          f"{counts['timed out']} only ran a test out of time (not in the score); "
          f"{counts['not compiled']} did not compile; {counts['no effect']} changed no object file; "
          f"{(time.monotonic() - started) / 60:.1f} min")
    return 0


if __name__ == "__main__":
    sys.exit(main())
