#!/usr/bin/env bash
# Start-up cost of the korro that ships next to the cheapest programs that do
# the same work, measured side by side with hyperfine, plus peak memory, binary
# size and the in-process hot paths (Google Benchmark).
#
#   bench/run.sh            full run (a few minutes)
#   bench/run.sh --quick    a few runs of everything: checks that the bench works
#   bench/run.sh --docs     full run, then writes docs/performance.md
#   bench/run.sh --against REV
#                           also builds REV (a commit, a branch) and measures
#                           its binaries in the same rounds: a table gives each
#                           row's ratio of this tree to REV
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
against=
usage() { echo "usage: bench/run.sh [--quick] [--docs] [--against REV]" >&2 && exit 2; }
while (($#)); do
  case $1 in
    --quick) quick=true ;;
    --docs) docs=true ;;
    --against) (($# > 1)) || usage && against=$2 && shift ;;
    --against=*) against=${1#*=} ;;
    *) usage ;;
  esac
  shift
done
# The page shows this tree's figures only.
if [[ -n $against ]] && $docs; then
  echo "bench/run.sh: --docs and --against are run apart" >&2 && exit 2
fi
if [[ -n $against ]]; then
  against_commit=$(git rev-parse --short --verify "$against^{commit}") || exit 2
fi
# Found before HOME moves to the bench's own.
pwsh=$(command -v pwsh || echo "$HOME/.dotnet/tools/pwsh")

build=${BENCH_BUILD_DIR:-$root/build-bench}
host=korro.dev # korro's default service host, which both builds keep
remotes=50

work=$(mktemp -d)
cleanup() {
  [[ -z $against ]] || git -C "$root" worktree remove --force "$work/against" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- builds -------------------------------------------------------------------
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build"
floor=$build/bench

declare -A korro=() label=()
binaries=()
# build_korros <tree> <build prefix> <key suffix> <label suffix>: the two
# korros of a tree, added to `binaries` under the keys deb and source (plus the
# suffix).
build_korros() {
  local tree=$1 prefix=$2 suffix=$3 note=$4
  # The package as it ships, for korro's default service host; the script
  # prints the .deb's path last.
  (cd "$tree" && env -u KORRO_SERVICE_HOST scripts/build-package.sh deb "$prefix-deb") |
    tee "$work/package$suffix.out"
  dpkg-deb -x "$(tail -n 1 "$work/package$suffix.out")" "$work/deb$suffix"
  # What `cmake -S . -B DIR && cmake --build DIR` gives: a fresh cache, so that
  # no setting from an earlier configure survives, and no compiler flags from
  # here.
  rm -f "$prefix-source/CMakeCache.txt"
  (
    unset CFLAGS CXXFLAGS LDFLAGS
    cmake -S "$tree" -B "$prefix-source" >/dev/null
    cmake --build "$prefix-source" --parallel "$(nproc)"
  )
  korro[deb$suffix]=$work/deb$suffix/usr/bin/korro
  korro[source$suffix]=$prefix-source/korro
  label[deb$suffix]=".deb$note"
  label[source$suffix]="from source$note"
  binaries+=("deb$suffix" "source$suffix")
}
build_korros "$root" "$build" "" ""
hotpaths=("$build/bench/korro_hotpaths")
# The binaries of this tree; those of REV follow them in the same order.
current=("${binaries[@]}")
if [[ -n $against ]]; then
  git -C "$root" worktree add --detach "$work/against" "$against_commit" >/dev/null
  build_korros "$work/against" "$work/against/build" "_against" " at $against_commit"
  (cd "$work/against" && cmake --preset bench -B "$work/against/build-bench" >/dev/null &&
    cmake --build "$work/against/build-bench" --target korro_hotpaths)
  hotpaths+=("$work/against/build-bench/bench/korro_hotpaths")
fi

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
  rss_samples=1 gbench_time=0.01 hot_rounds=1
  tab=(1 3 1) scale=(1 3 1) source_fast=("${fast[@]}") source_slow=("${fast[@]}")
else
  rounds=5 fast=(--warmup 10 --runs 100)
  detect_rounds=30 detect1=(--warmup 1 --runs 6) detect50=(--runs 2)
  rss_samples=11 gbench_time=0.5 hot_rounds=1
  # Whole TABs: warm-up, TABs timed and rounds, as for the programs above;
  # answers of up to 2,000 candidates take up to half a second a TAB, so fewer
  # of those. Sourcing a script is timed as a shell's start; PowerShell starts
  # in more than half a second, so it gets fewer runs.
  tab=(10 100 "$rounds") scale=(3 20 "$rounds")
  source_fast=("${fast[@]}") source_slow=(--warmup 1 --runs 5)
fi
# Against another tree, the hot paths run in alternating rounds too.
if [[ -n $against ]] && ! $quick; then hot_rounds=3; fi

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

# --- whole TABs in the shells ----------------------------------------------------
# bench/tab/README.md describes the drivers and the floor completers. A shell
# that is not installed is left out, with a line saying so.
tab_dir=$root/bench/tab
tab_work=$work/tab
declare -A script_ext=([bash]=bash [zsh]=zsh [fish]=fish [powershell]=ps1)
tab_shells=()
for shell in bash zsh fish powershell; do
  case $shell in
    bash) [[ -r /usr/share/bash-completion/bash_completion ]] || { echo "== no bash-completion: bash's TAB rows are left out" && continue; } ;;
    powershell) [[ -x $pwsh ]] || { echo "== no pwsh: PowerShell's rows are left out" && continue; } ;;
    *) command -v "$shell" >/dev/null || { echo "== no $shell: its rows are left out" && continue; } ;;
  esac
  tab_shells+=("$shell")
done

# The directory each side finds its `korro` in, and the scripts each korro
# writes. The floor's `korro` is the floor program too: PowerShell completes
# natively only for a program it finds.
mkdir -p "$tab_work/bin-floor" "$tab_work/empty" "$tab_work/files"
ln -s "$floor/floor_answer" "$tab_work/bin-floor/floor_answer"
ln -s "$floor/floor_answer" "$tab_work/bin-floor/korro"
for key in "${binaries[@]}"; do
  mkdir -p "$tab_work/bin-$key"
  ln -s "${korro[$key]}" "$tab_work/bin-$key/korro"
  for shell in "${tab_shells[@]}"; do
    "${korro[$key]}" completion "$shell" >"$tab_work/$key.${script_ext[$shell]}"
  done
done
for ((i = 1; i <= 1000; i++)); do : >"$tab_work/files/file$i.txt"; done

run_driver() {
  case $1 in
    bash) bash --norc --noprofile "$tab_dir/bash.bash" ;;
    zsh) zsh -f "$tab_dir/zsh.zsh" ;;
    fish) fish --no-config "$tab_dir/fish.fish" ;;
    powershell) "$pwsh" -NoProfile -NonInteractive -File "$tab_dir/pwsh.ps1" ;;
  esac
}

# tab_group <name> <shell> <line> <directory> <answer> <side...>: every round
# TABs at the end of <line> in <directory> with each side, a side being
# "script<TAB>directory with its korro". The floor completer prints <answer>.
# $TAB_COUNTS names the array of warm-up, TABs and rounds (default: tab).
tab_group() {
  local name=$1 shell=$2 line=$3 dir=$4 answer=$5 && shift 5
  local -n counts=${TAB_COUNTS:-tab}
  echo "== $name: $shell, TAB at the end of '$line', ${counts[2]} round(s) of ${counts[1]}"
  (cd "$dir" && TAB_SIDES=$(printf '%s\n' "$@") TAB_LINE=$line TAB_WARMUP=${counts[0]} \
    TAB_CALLS=${counts[1]} TAB_ROUNDS=${counts[2]} TAB_OUT=$work/$name FLOOR_ANSWER=$answer \
    run_driver "$shell")
  # Each side must have offered what the floor offered, or the row compares
  # different work.
  # Descriptions (bash shows them after two blanks, in parentheses) and the
  # blank PowerShell inserts after a value are no part of it.
  local offered first="" shown
  for offered in "$work/$name".side*.offered; do
    sed -E 's/ {2,}\(.*\)$//; s/ +$//' "$offered" | sort -o "$offered"
    [[ -n $first ]] || { first=$offered && continue; }
    cmp -s "$first" "$offered" && continue
    shown=$(paste -sd' ' "$offered")
    echo "warning: in $shell, '$line' offered other candidates than the floor: ${shown:0:200}" >&2
  done
}

# The cases: a command name, a flag, a value and a file directive; the floor
# prints what the .deb's korro answers.
tab_lines=('korro b' 'korro build --' 'korro completion ' 'korro build ')
tab_dirs=(empty empty empty files)
tab_names=('`korro b`' '`korro build --`' '`korro completion `, a value' '`korro build `, file names among 1,000')
korro_answer() {
  local words
  read -r -a words <<<"$1"
  [[ $1 != *' ' ]] || words+=("")
  (cd "$tab_work/$2" && "${korro[deb]}" __complete "${words[@]:1}" 2>/dev/null)
}
for shell in "${tab_shells[@]}"; do
  sides=("$tab_dir/floor.${script_ext[$shell]}"$'\t'"$tab_work/bin-floor")
  for key in "${binaries[@]}"; do
    sides+=("$tab_work/$key.${script_ext[$shell]}"$'\t'"$tab_work/bin-$key")
  done
  for c in "${!tab_lines[@]}"; do
    tab_group "tab_${shell}_$c" "$shell" "${tab_lines[c]}" "$tab_work/${tab_dirs[c]}" \
      "$(korro_answer "${tab_lines[c]}" "${tab_dirs[c]}")" "${sides[@]}"
  done
done

# Candidates scale: a stand-in korro answers with N candidates, under the
# .deb's script; the floor prints the same answer. The stand-in is the floor's
# static program: the shell stand-in of the tests (tests/shells/standin) would
# add its own cost per candidate to the script's.
scale_counts=(250 500 1000 2000)
for shell in "${tab_shells[@]}"; do
  for count in "${scale_counts[@]}"; do
    answer=$(awk -v n="$count" 'BEGIN { for (i = 1; i <= n; i++) printf "c%04d\tcandidate %d\n", i, i; printf ":4" }')
    TAB_COUNTS=scale tab_group "scale_${shell}_$count" "$shell" 'korro ' "$tab_work/empty" \
      "$answer" "$tab_dir/floor.${script_ext[$shell]}"$'\t'"$tab_work/bin-floor" \
      "$tab_work/deb.${script_ext[$shell]}"$'\t'"$tab_work/bin-floor"
  done
done

# Sourcing a script, against sourcing an empty file: the saved script, and the
# line that loads it from korro in the current session. zsh's scripts need the
# completion system, which every zsh that completes has loaded already.
for shell in "${tab_shells[@]}"; do : >"$tab_work/empty.${script_ext[$shell]}"; done
zdump=$tab_work/zcompdump
if [[ " ${tab_shells[*]} " == *" zsh "* ]]; then
  zsh -f -c "autoload -Uz compinit && compinit -d ${zdump@Q}"
fi
# source_command <shell> <file>: a shell that sources <file> and ends.
# source_command <shell> - <korro>: one that loads what <korro> writes, as the
# README's line for the current session does.
source_command() {
  local shell=$1 file=$2 program=${3-} load=
  case $shell in
    bash | zsh) [[ -z $program ]] || file="<($program completion $shell)" ;;
    fish) [[ -z $program ]] || load="$program completion fish | source" ;;
    powershell) [[ -z $program ]] || load="$program completion powershell | Out-String | Invoke-Expression" ;;
  esac
  case $shell in
    bash) printf '%s' "bash --norc --noprofile -c 'source $file'" ;;
    zsh) printf '%s' "zsh -f -c 'autoload -Uz compinit && compinit -C -d $zdump && source $file'" ;;
    fish) printf '%s' "fish --no-config -c '${load:-source $file}'" ;;
    powershell) printf '%s' "$pwsh -NoProfile -NonInteractive -Command '${load:-. $file}'" ;;
  esac
}
for shell in "${tab_shells[@]}"; do
  commands=("$(source_command "$shell" "$tab_work/empty.${script_ext[$shell]}")")
  for key in "${binaries[@]}"; do
    commands+=("$(source_command "$shell" "$tab_work/$key.${script_ext[$shell]}")"
      "$(source_command "$shell" - "${korro[$key]}")")
  done
  options=("${source_fast[@]}")
  [[ $shell != powershell ]] || options=("${source_slow[@]}")
  time_group "source_$shell" "$rounds" "${options[@]}" -- "${commands[@]}"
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
# With --against, each binary of this tree is also compared with its
# counterpart of REV, measured in the same rounds.
time_rows() {
  local measure=$1 group=$2 offset=$3 per=$4 floor_name=$5 target=$6 i n old
  for i in "${!binaries[@]}"; do
    n=$((offset + i * per + 2))
    ratio_row "$measure" "${label[${binaries[i]}]}" "$(round_median "$group" "$n" 4)" \
      "$(round_median "$group" 1 4)" ms "$floor_name" "$target" \
      "$(ratio "$(round_median "$group" "$n" 5+6)" "$(round_median "$group" 1 5+6)")"
  done
  [[ -n $against ]] || return 0
  for i in "${!current[@]}"; do
    against_row "$measure" "${label[${current[i]}]}" "$group" $((offset + i * per + 2)) \
      $((offset + (i + ${#current[@]}) * per + 2))
  done
}
# against_row <measure> <binary> <group> <n> <n of REV's>: commands n and
# the REV counterpart of group, side by side.
against_row() {
  local measure=$1 binary=$2 group=$3 n=$4 old=$5
  against_rows+=("| $measure | $binary | $(round_median "$group" "$n" 4) ms | $(
    round_median "$group" "$old" 4) ms | $(ratio "$(round_median "$group" "$n" 4)" \
    "$(round_median "$group" "$old" 4)") | $(ratio "$(round_median "$group" "$n" 5+6)" \
    "$(round_median "$group" "$old" 5+6)") |")
}
# A CPU time of 0 is less than a clock tick: no ratio then.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else printf "-" }'; }
against_rows=()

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

main_rows=("${rows[@]}")

# --- whole-TAB rows -----------------------------------------------------------
rows=()
for shell in "${tab_shells[@]}"; do
  for c in "${!tab_lines[@]}"; do
    time_rows "$shell: ${tab_names[c]}" "tab_${shell}_$c" 0 1 "$shell's floor completer" 1.5
  done
done
tab_rows=("${rows[@]}")

# Sourcing: what each script adds to a shell's start, against an empty file.
rows=()
for shell in "${tab_shells[@]}"; do
  for i in "${!binaries[@]}"; do
    for form in 0 1; do
      n=$((i * 2 + form + 2))
      measure="$shell: sourcing the saved script"
      ((form == 0)) || measure="$shell: loading it from korro in the session"
      rows+=("$(awk -v m="$measure" -v b="${label[${binaries[i]}]}" \
        -v k="$(round_median "source_$shell" "$n" 4)" -v f="$(round_median "source_$shell" 1 4)" \
        -v kc="$(round_median "source_$shell" "$n" 5+6)" -v fc="$(round_median "source_$shell" 1 5+6)" \
        'BEGIN { printf "| %s | %s | %s ms | %s ms (an empty file) | %+.2f ms | %+.2f ms | adds <= 2 ms: %s |",
          m, b, k, f, k - f, kc - fc, (k - f <= 2 ? "met" : "missed") }')")
      if [[ -n $against ]] && ((i < ${#current[@]})); then
        against_row "$measure" "${label[${binaries[i]}]}" "source_$shell" "$n" \
          $(((i + ${#current[@]}) * 2 + form + 2))
      fi
    done
  done
done
source_rows=("${rows[@]}")

# The fitted cost of a candidate: a least-squares line through the time per
# TAB at each answer size, for the stand-in under korro's script and for the
# floor; the fit error shows how far the points stray from a line.
scale_table() {
  local shell count side completer
  echo "| Shell | Completer | $(printf '%s candidates | ' "${scale_counts[@]}")Fitted cost per candidate | Fixed part | Fit error (RMS) |"
  echo "|---|---|$(printf -- '---|%.0s' "${scale_counts[@]}")---|---|---|"
  for shell in "${tab_shells[@]}"; do
    for side in 1 2; do
      completer="korro's script"
      ((side == 2)) || completer="floor completer"
      for count in "${scale_counts[@]}"; do
        printf '%s %s\n' "$count" "$(round_median "scale_${shell}_$count" "$side" 4)"
      done | awk -v s="$shell" -v c="$completer" '
        { x[NR] = $1; y[NR] = $2; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2 }
        END {
          n = NR; b = (n * sxy - sx * sy) / (n * sxx - sx * sx); a = (sy - b * sx) / n
          for (i = 1; i <= n; i++) { d = (y[i] - a - b * x[i]) / y[i]; e += d * d; cells = cells sprintf("%.2f ms | ", y[i]) }
          printf "| %s | %s | %s%.2f us | %.2f ms | %.1f %% |\n", s, c, cells, b * 1000, a, sqrt(e / n) * 100
        }'
    done
  done
}

table() {
  echo "| Measure | Binary | korro (median) | Floor (median) | Ratio | CPU time ratio | Target |"
  echo "|---|---|---|---|---|---|---|"
  printf '%s\n' "${main_rows[@]}"
}

tab_table() {
  echo "| Shell: TAB at the end of | Binary | korro's script (median) | Floor (median) | Ratio | CPU time ratio | Target |"
  echo "|---|---|---|---|---|---|---|"
  printf '%s\n' "${tab_rows[@]}"
}

source_table() {
  echo "| Shell: loading the script | Binary | Shell start with it (median) | Without it | Added | Added CPU time | Target |"
  echo "|---|---|---|---|---|---|---|"
  printf '%s\n' "${source_rows[@]}"
}

# --- hot paths ----------------------------------------------------------------
# One run of each tree's benchmark a round, so that against REV both see the
# same load.
for ((round = 1; round <= hot_rounds; round++)); do
  for i in "${!hotpaths[@]}"; do
    "${hotpaths[i]}" --benchmark_min_time=$gbench_time \
      --benchmark_out="$work/hotpaths$i.$round.csv" --benchmark_out_format=csv >/dev/null
  done
done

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
  ' "$work/hotpaths0.$(((hot_rounds + 1) / 2)).csv"
}

# The fitted cost per word of each hot path in this tree and in REV: the
# median over the rounds.
against_hotpath_rows() {
  awk -F, '
    { gsub(/"/, "") }
    $1 ~ /_BigO$/ { sub(/_BigO$/, "", $1); t = FILENAME ~ /hotpaths0\./ ? 0 : 1
      if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
      v[$1, t, ++c[$1, t]] = $4 }
    function median(k, t,   m, i, j, x, tmp) {
      m = c[k, t]; for (i = 1; i <= m; i++) x[i] = v[k, t, i]
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (x[j] < x[i]) { tmp = x[i]; x[i] = x[j]; x[j] = tmp }
      return x[int((m + 1) / 2)] }
    END { for (i = 1; i <= n; i++) { k = order[i]; a = median(k, 0); b = median(k, 1)
      printf "| hot path `%s`, per word | - | %.0f ns | %.0f ns | %.2fx | - |\n", k, a, b, a / b } }
  ' "$work"/hotpaths[01].*.csv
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
  echo
  echo "Whole TABs, each shell's entry point called $((tab[1])) times a round after ${tab[0]} to warm up (bench/tab/README.md):"
  echo
  tab_table
  echo
  echo "Candidates scale: a static stand-in korro answers with N candidates, TAB after \`korro \`, $((scale[1])) TABs a round:"
  echo
  scale_table
  echo
  source_table
}

against_table() {
  echo "This tree against $against_commit, measured in the same rounds:"
  echo
  echo "| Measure | Binary | This tree (median) | $against_commit (median) | Ratio | CPU time ratio |"
  echo "|---|---|---|---|---|---|"
  printf '%s\n' "${against_rows[@]}"
  against_hotpath_rows
}

echo
summary
if [[ -n $against ]]; then
  echo
  against_table
fi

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

A user never runs `korro __complete` alone: a TAB runs the shell's completion
script, which runs korro and turns its answer into candidates. The TAB rows
time all of it, in each of the four shells, through the entry point the shell
itself calls (bash: the `complete -F` function, called as readline calls it,
bash-completion loaded; zsh: `zle complete-word` from a widget of an
interactive zsh on a pseudo-terminal; fish: `complete -C`; PowerShell:
`TabExpansion2`, after warm-up). The floor is a completer written for the
shell that runs a static program printing the same answer
(`bench/floor/answer.c`), offers the first field of each line and leaves file
names to the shell's own means; `bench/tab/README.md` describes the drivers.
The cases are a command name, a flag, a value of `completion` and a file
directive in a directory of 1,000 files. In bash, file names come from
readline after the function returns (`complete -o default`), so that case
times the function only, on both sides. Each round loads each completer in
turn and times 100 TABs inside one shell; the CPU time is the shell's and its
children's, read from /proc in clock ticks.

The candidates table gives the cost of a TAB for answers of 250 to 2,000
candidates, with the floor's static program standing in for korro, and a
straight line fitted through them: its slope is the cost of one candidate,
and a small fit error says that the cost grows linearly. The last table is
what loading each script adds to a shell's start, against sourcing an empty
file: the saved script, and the line that loads it from korro in the current
session (`source <(korro completion bash)` and its kin). zsh's rows load the
completion system first, as every zsh that completes has.

To reproduce and rewrite this page:

```sh
bench/run.sh --docs   # --quick: a few runs of each, as CI does; figures are never checked
bench/run.sh --against REV   # REV's binaries too, in the same rounds, and each row's ratio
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
  the cost per word stays flat. A completion copies the line's words once,
  from the command search into the flag parse: each copy of a few thousand
  short strings costs about 20 ns a word.
EOF
  } >"$section"
  mkdir -p docs
  cp "$section" docs/performance.md
  echo "docs/performance.md written"
fi
