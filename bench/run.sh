#!/usr/bin/env bash
# Start-up cost of the korro that ships next to the cheapest programs that do
# the same work, measured side by side with hyperfine, plus peak memory, binary
# size and the in-process hot paths (Google Benchmark).
#
#   bench/run.sh            full run (a few minutes)
#   bench/run.sh --quick    a few runs of everything: checks that the bench works
#   bench/run.sh --docs     full run, then writes docs/performance.md
#
# Two korro binaries are measured: /usr/bin/korro from the .deb that
# scripts/build-package.sh makes, and the korro of a plain from-source build
# (no build type, no options). The bench's own Release build makes only the
# floors and the hot-path benchmark.
#
# Figures are printed, never asserted: shared machines are noisy. BENCH_BUILD_DIR
# overrides the build directory (default build-bench); the two korro builds go
# next to it, with the suffixes -deb and -source.
# shellcheck disable=SC2016 # back-quotes in single quotes are Markdown, not commands
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

quick=false
docs=false
for arg in "$@"; do
  case $arg in
    --quick) quick=true ;;
    --docs) docs=true ;;
    *) echo "usage: bench/run.sh [--quick] [--docs]" >&2 && exit 2 ;;
  esac
done

build=${BENCH_BUILD_DIR:-$root/build-bench}
host=korro.dev # korro's default service host, which both builds keep
remotes=50

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- builds -------------------------------------------------------------------
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build"
floor=$build/bench

# The package as it ships, for korro's default service host; the script prints
# the .deb's path last.
env -u KORRO_SERVICE_HOST scripts/build-package.sh deb "$build-deb" | tee "$work/package.out"
dpkg-deb -x "$(tail -n 1 "$work/package.out")" "$work/deb"

# What `cmake -S . -B DIR && cmake --build DIR` gives: a fresh cache, so that no
# setting from an earlier configure survives, and no compiler flags from here.
rm -f "$build-source/CMakeCache.txt"
(
  unset CFLAGS CXXFLAGS LDFLAGS
  cmake -S . -B "$build-source" >/dev/null
  cmake --build "$build-source" --parallel "$(nproc)"
)

# The binaries by key, with the names the table gives them.
declare -A korro=([deb]=$work/deb/usr/bin/korro [source]=$build-source/korro)
declare -A label=([deb]='.deb' [source]='from source')
binaries=(deb source)

# --- fixtures -----------------------------------------------------------------
# The no-op ssh comes first on PATH; git reads no user or system configuration.
mkdir -p "$work/bin" "$work/home"
cp "$floor/floor_noop" "$work/bin/ssh"
export PATH=$work/bin:$PATH HOME=$work/home GIT_CONFIG_NOSYSTEM=1

# A clone whose remote number `match` (in `git remote` order) points at the
# service; the others point elsewhere. Neither "korro" nor "origin" exists.
make_repo() {
  local dir=$1 match=$2 i name
  git init -q "$dir"
  for ((i = 1; i <= remotes; i++)); do
    printf -v name 'r%02d' "$i"
    if ((i == match)); then
      git -C "$dir" remote add "$name" "git@$host:acme/web.git"
    else
      git -C "$dir" remote add "$name" "git@example.com:other/$name.git"
    fi
  done
}

# The floor for detection: the queries korro makes, in its order, and the ssh
# it then runs, as plain lines of a /bin/sh script.
write_queries() {
  local script=$1 match=$2 i
  {
    echo '#!/bin/sh'
    echo 'git remote get-url korro'
    echo 'git remote get-url origin'
    echo 'git remote'
    for ((i = 1; i <= match; i++)); do printf 'git remote get-url r%02d\n' "$i"; done
    echo "ssh git@$host build acme/web"
  } >"$script"
  chmod +x "$script"
}

for match in 1 "$remotes"; do
  make_repo "$work/repo$match" "$match"
  write_queries "$work/queries$match.sh" "$match"
done

# --- timing -------------------------------------------------------------------
# Each group runs in several rounds, so that a load change on a shared machine
# shifts floor and korro alike; a figure is the median of the round medians.
# A detection run takes up to a third of a second, and the load of a shared
# machine drifts within seconds: those groups take many short rounds, so that
# the floor and korro runs stay close together in time.
if $quick; then
  rounds=1 detect_rounds=1 fast=(--warmup 1 --runs 3) detect1=("${fast[@]}") detect50=("${fast[@]}")
  rss_samples=1 gbench_time=0.01
else
  rounds=5 fast=(--warmup 10 --runs 100)
  detect_rounds=30 detect1=(--warmup 1 --runs 6) detect50=(--runs 2)
  rss_samples=11 gbench_time=0.5
fi

# time_group <name> <rounds> <hyperfine options...> -- <commands...>: no shell
# between hyperfine and the commands; one CSV per round.
time_group() {
  local name=$1 group_rounds=$2 && shift 2
  local options=() round
  while [[ $1 != -- ]]; do options+=("$1") && shift; done
  shift
  for ((round = 1; round <= group_rounds; round++)); do
    echo "== $name, round $round of $group_rounds"
    hyperfine -N --style basic --export-csv "$work/$name.$round.csv" "${options[@]}" "$@"
  done
}

# Each group times the floor first, then each binary's commands in turn.
commands() {
  local key args
  for key in "${binaries[@]}"; do
    for args in "$@"; do printf '%s\n' "${korro[$key]}${args:+ $args}"; done
  done
}
mapfile -t print_group < <(commands --help "__complete ''" "__complete completion zsh -")
time_group print "$rounds" "${fast[@]}" -- "$floor/floor_print" "${print_group[@]}"
mapfile -t spawn_group < <(commands "build acme/web")
time_group spawn "$rounds" "${fast[@]}" -- "$floor/floor_spawn ssh git@$host build acme/web" "${spawn_group[@]}"
mapfile -t detect_group < <(commands build)
for match in 1 "$remotes"; do
  options=("${detect1[@]}")
  ((match == 1)) || options=("${detect50[@]}")
  (cd "$work/repo$match" && time_group "detect$match" "$detect_rounds" "${options[@]}" -- \
    "$work/queries$match.sh" "${detect_group[@]}")
done

# The median over the rounds of column `col` (hyperfine CSV: 4 median, 5 user,
# 6 system) of command `n` (1-based) of group `name`, in ms; "5+6" adds columns.
round_median() {
  local name=$1 n=$2 col=$3
  awk -F, -v n="$n" -v col="$col" 'FNR == n + 1 {
      split(col, c, "+"); v = 0; for (i in c) v += $c[i]; print v * 1000 }' "$work/$name".*.csv |
    sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'
}

# --- memory -------------------------------------------------------------------
# Median peak resident set size (KiB) of a command run `rss_samples` times. The
# meter takes a path: it does not search PATH.
peak_rss() {
  local i
  for ((i = 0; i < rss_samples; i++)); do "$floor/maxrss" "$@"; done |
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# --- the table ----------------------------------------------------------------
rows=()
# ratio_row <measure> <binary> <korro> <floor> <unit> <floor name> <target ratio> [<CPU ratio>]
ratio_row() {
  rows+=("$(awk -v m="$1" -v b="$2" -v k="$3" -v f="$4" -v u="$5" -v fn="$6" -v t="$7" \
    -v cpu="${8:--}" 'BEGIN { r = k / f
      printf "| %s | %s | %s %s | %s %s (%s) | %.2fx | %s | <= %sx: %s |", m, b, k, u, f, u, fn, r,
        cpu, t, (r <= t ? "met" : "missed") }')")
}

# time_rows <measure> <group> <offset> <per> <floor name> <target ratio>: one row
# per binary. The floor is command 1 of the group; then each binary has `per`
# commands, and the measured one is number `offset` (from 0) among them.
time_rows() {
  local measure=$1 group=$2 offset=$3 per=$4 floor_name=$5 target=$6 i n cpu
  for i in "${!binaries[@]}"; do
    n=$((offset + i * per + 2))
    cpu=$(awk -v k="$(round_median "$group" "$n" 5+6)" -v f="$(round_median "$group" 1 5+6)" \
      'BEGIN { printf "%.2fx", k / f }')
    ratio_row "$measure" "${label[${binaries[i]}]}" "$(round_median "$group" "$n" 4)" \
      "$(round_median "$group" 1 4)" ms "$floor_name" "$target" "$cpu"
  done
}

# rss_rows <measure> <floor KiB> <floor name> <korro's arguments...>
rss_rows() {
  local measure=$1 floor_rss=$2 floor_name=$3 key && shift 3
  for key in "${binaries[@]}"; do
    ratio_row "$measure" "${label[$key]}" "$(peak_rss "${korro[$key]}" "$@")" "$floor_rss" KiB \
      "$floor_name" 1.5
  done
}

printer="static printer"
spawner="spawner running the no-op ssh"
time_rows '`korro --help`' print 0 3 "$printer" 1.3
time_rows '`korro __complete ""`' print 1 3 "$printer" 1.3
time_rows '`korro __complete completion zsh -`' print 2 3 "$printer" 1.3
time_rows '`korro build acme/web`, no-op ssh' spawn 0 1 "$spawner" 1.2
for match in 1 "$remotes"; do
  time_rows "\`korro build\`, detected: match is remote $match of $remotes" "detect$match" 0 1 \
    "the same $((match + 3)) git queries and ssh in /bin/sh" 1.05
done

print_rss=$(peak_rss "$floor/floor_print")
spawn_rss=$(peak_rss "$floor/floor_spawn" ssh git@$host build acme/web)
rss_rows 'peak RSS, `korro --help`' "$print_rss" "$printer" --help
rss_rows 'peak RSS, `korro __complete ""`' "$print_rss" "$printer" __complete ''
rss_rows 'peak RSS, `korro build acme/web`' "$spawn_rss" "$spawner" build acme/web
# The meter measuring itself: one meter runs another, which runs an empty
# program. Its pages are under every other figure, so they must stay below the floor's.
rows+=("$(awk -v k="$(peak_rss "$floor/maxrss" "$floor/empty")" -v f="$print_rss" 'BEGIN {
  printf "| peak RSS, the meter itself, running an empty program | - | %d KiB | %d KiB (%s) | %.2fx | - | below the floor: %s |",
    k, f, "static printer", k / f, (k < f ? "met" : "missed") }')")

strip -o "$work/print.stripped" "$floor/floor_print"
size_print=$(stat -c %s "$work/print.stripped")
for key in "${binaries[@]}"; do
  strip -o "$work/korro.stripped" "${korro[$key]}"
  rows+=("$(awk -v b="${label[$key]}" -v k="$(stat -c %s "$work/korro.stripped")" \
    -v p="$size_print" 'BEGIN {
    printf "| stripped binary size | %s | %d bytes | %d bytes (%s) | %.2fx | - | <= 1 MiB: %s |",
      b, k, p, "static printer", k / p, (k <= 1048576 ? "met" : "missed") }')")
done

table() {
  echo "| Measure | Binary | korro (median) | Floor (median) | Ratio | CPU time ratio | Target |"
  echo "|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
}

# --- hot paths ----------------------------------------------------------------
"$build/bench/korro_hotpaths" --benchmark_min_time=$gbench_time \
  --benchmark_out="$work/hotpaths.csv" --benchmark_out_format=csv >/dev/null

# Per-call time at 1,000 words and the fitted cost per word of each hot path.
hotpath_table() {
  echo "| Hot path (in process) | 1,000 words | Fitted cost per word | Fit error (RMS) |"
  echo "|---|---|---|---|"
  awk -F, '
    { gsub(/"/, "") }
    $1 ~ /\/1000$/ { sub(/\/1000$/, "", $1); at[$1] = sprintf("%.1f us", $4 / 1000) }
    $1 ~ /_BigO$/ { sub(/_BigO$/, "", $1); order[++n] = $1; per[$1] = sprintf("%.0f ns", $4) }
    $1 ~ /_RMS$/ { sub(/_RMS$/, "", $1); rms[$1] = sprintf("%.0f %%", $4 * 100) }
    END { for (i = 1; i <= n; i++) { k = order[i]; printf "| `%s` | %s | %s | %s |\n", k, at[k], per[k], rms[k] } }
  ' "$work/hotpaths.csv"
}

machine=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
load=$(cut -d' ' -f1 /proc/loadavg)
# Figures go out of date as the code moves: each set names its commit.
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null) ]]; then
  commit+=" with local changes"
fi
summary() {
  echo "Measured at commit $commit on $machine, $(nproc) cores, $(uname -sr), load average $load at the end;"
  echo "times: medians over $rounds round(s), detection over $detect_rounds; peak RSS: median of $rss_samples run(s);"
  echo "hot paths: CPU time."
  echo
  table
  echo
  hotpath_table
}

echo
summary

if $docs; then
  section=$work/performance.md
  {
    cat <<'EOF'
# Performance

korro runs on every TAB press and in front of every ssh session, so its own cost
should vanish next to the cheapest programs doing the same work. `bench/run.sh`
measures the korro that ships, in two builds, named so in the table:

- `.deb`: `/usr/bin/korro` taken out of the package that
  `scripts/build-package.sh deb` makes (Release, Debian's hardening flags,
  stripped);
- `from source`: the korro of a plain `cmake -S . -B DIR && cmake --build DIR`,
  with no build type and no options (Release, as that is the default).

The targets apply to both. The floors they are compared with:

- a static C program that prints one line (`bench/floor/print.c`), and one that
  starts a child with vfork and waits for it (`bench/floor/spawn.c`);
- for detection, a `/bin/sh` script running the git queries korro makes, in its
  order, then the same ssh. The repositories have 50 remotes, none named `korro`
  or `origin`; the one pointing at the service is the 1st or the 50th that
  `git remote` lists.

ssh is a static C program that exits 0, first on PATH. Times are medians over
rounds (hyperfine runs one command after the other; rounds keep a change of load
from landing on one side only). The CPU time ratio compares user plus system
time, children included, which a busy machine disturbs less than the wall clock.

Peak RSS is what wait4 reports for the child (`bench/floor/maxrss.c`). A child's
peak counts the pages it held before execve, which come from the program that
started it, so the meter is a static program without libc whose own figure is
shown in the table. The kernel counts resident pages per CPU and adds them to
the total that wait4 reads in batches of 32 or more, so a figure may fall short
by up to 31 pages (124 KiB) for each kind of page (file, anonymous) and CPU:
enough to move the ratio of two figures near 1 MiB by 0.2, and a figure of 0 KiB
means less than a batch.

To reproduce and rewrite this page:

```sh
bench/run.sh --docs   # --quick: a few runs of each, as CI does; figures are never checked
```

Why the shipped Linux korro is linked statically: [linking.md](linking.md).

EOF
    summary
    cat <<'EOF'

What keeps korro at the floor:

- Linux Release builds, the default, link statically (`KORRO_STATIC`): a
  dynamically linked korro spends about 1.8 million instructions per start in
  the loader and libstdc++'s relocations; the static one runs about 0.1 million
  in all, 0.04 million of them glibc's own start-up (callgrind, `korro --help`).
- On Linux, children start with vfork and execve: glibc's posix_spawn resets every
  signal disposition in the child, some 130 system calls per child, the larger
  part of starting a short-lived git.
- Release builds are for size (-Os) with unused sections dropped. korro's own
  code runs for microseconds, but the kernel maps program text 64 KiB at a
  time around each page touched, so the binary's size is most of its peak RSS,
  which the table above compares with the floor's. The price is more
  instructions per start and slower hot paths on long lines (string
  comparisons are no longer inlined): microseconds on lines nobody types,
  against pages every start saves.
- Detection rows run in 30 short rounds, floor and korro side by side in
  each, since a run of a third of a second is long enough for a shared
  machine's load to drift between two commands measured one after the other.
  korro reads each query's output through pipes, which the floor script,
  sending it to /dev/null, does not: most of the difference per query.
- The hot paths (`bench/hotpaths.cpp`, Google Benchmark) grow no faster than
  the line from 10 to 10,000 words. `findCommand` costs less per word at
  10,000 words than at 1,000, which is its larger fit error; for the others
  the cost per word stays flat.
EOF
  } >"$section"
  mkdir -p docs
  cp "$section" docs/performance.md
  echo "docs/performance.md written"
fi
