# Times a whole TAB in fish: `complete -C LINE`, what fish runs for a TAB at
# the end of LINE. Run as `fish --no-config bench/tab/fish.fish`; the common
# settings are described in bench/tab/README.md.
set -l sides (string split \n -- $TAB_SIDES)
set -g __tab_base_path $PATH
set -l ticks (getconf CLK_TCK)

# The loop's list is made before the clock starts.
function __tab_tabs
    for i in $argv
        complete -C $TAB_LINE >/dev/null
    end
end

# CPU time of the shell and its waited-for children so far, in clock ticks;
# fish reads the file itself, so /proc/self is fish.
function __tab_cpu_ticks
    read -la stat </proc/self/stat
    math $stat[14] + $stat[15] + $stat[16] + $stat[17]
end

set -l warmup (seq $TAB_WARMUP)
set -l calls (seq $TAB_CALLS)
for round in (seq $TAB_ROUNDS)
    set -l order (seq (count $sides))
    # Every other round runs the sides in the opposite order.
    test (math $round % 2) -eq 0; and set order $order[-1..1]
    set -l wall
    set -l cpu
    for n in $order
        # Loaded here, not in a function, as a user's shell loads it.
        set -l parts (string split \t -- $sides[$n])
        complete -c korro -e
        set -gx PATH $parts[2] $__tab_base_path
        source $parts[1]
        __tab_tabs $warmup
        test $round -gt 1; or complete -C $TAB_LINE | string replace -r '\t.*' '' >$TAB_OUT.side$n.offered
        set -l c0 (__tab_cpu_ticks)
        set -l start (date +%s%N)
        __tab_tabs $calls
        set -l end (date +%s%N)
        set -l c1 (__tab_cpu_ticks)
        set wall[$n] (math -s9 "($end - $start) / 1000000000 / $TAB_CALLS")
        set cpu[$n] (math -s9 "($c1 - $c0) / $ticks / $TAB_CALLS")
    end
    begin
        echo "command,mean,stddev,median,user,system,min,max"
        for n in (seq (count $sides))
            echo "side$n,$wall[$n],0,$wall[$n],$cpu[$n],0,$wall[$n],$wall[$n]"
        end
    end >$TAB_OUT.$round.csv
end
