#!/bin/bash
# bench/run-all.sh [--load] [--build DIR]
# Builds the benches in a Release build folder (default build-rel, configured
# when it is missing), runs each once offscreen on one demo market made for
# the run, collects their RESULT lines and prints one table of the goals.
# --load keeps one core busy with a loop of the script's own for the whole
# run (ended when the script ends, however it ends) and says so in the table.
# Each bench's output is kept in DIR/bench-logs/.
set -u
cd "$(dirname "$0")/.."

build=build-rel
load=0
while [ $# -gt 0 ]; do
    case "$1" in
        --load) load=1 ;;
        --build) build="${2:?--build needs a folder}"; shift ;;
        *) echo "usage: bench/run-all.sh [--load] [--build DIR]" >&2; exit 2 ;;
    esac
    shift
done

. ./scripts-ccache.sh
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        "${launcher[@]}" >&2 || exit 1
fi
benches=(bench_startup bench_fill bench_scroll bench_bars bench_import bench_chart bench_rows bench_print bench_update
         bench_grid)
nice cmake --build "$build" -j2 --target "${benches[@]}" velkora-demo-market velkora-rows >&2 || exit 1
bin="$(cd "$build/bin" && pwd)"
logs="$(cd "$build" && pwd)/bench-logs"
mkdir -p "$logs"

work="$(mktemp -d /tmp/velkora-bench-XXXXXX)"
busy=
cleanup() {
    [ -n "$busy" ] && kill "$busy" 2>/dev/null && wait "$busy" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "$load" = 1 ]; then
    bash -c 'while :; do :; done' &
    busy=$!
fi

# Nothing of a user's is read or written: the benches get folders of the run's own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
market="$work/market/Velkora"
echo "making the demo market in $market ..." >&2
"$bin/velkora-demo-market" "$market" >"$logs/demo-market.log" 2>&1 || { echo "the demo market failed" >&2; exit 1; }

results="$work/results"
: >"$results"
# run NAME LOG ARGS...: one bench, its output kept, its RESULT lines collected.
run() {
    local name=$1 log=$2
    shift 2
    echo "running $name $* ..." >&2
    local begun=$SECONDS
    timeout 1200 "$bin/$name" "$@" >"$logs/$log.log" 2>&1
    local rc=$?
    echo "  $name: exit $rc, $((SECONDS - begun)) s" >&2
    grep '^RESULT ' "$logs/$log.log" >>"$results"
    [ $rc = 0 ] || echo "FAILED $log exit=$rc" >>"$results"
}

run bench_startup bench_startup
run bench_fill bench_fill "$market"
run bench_fill bench_fill-memory "$market" --memory
run bench_scroll bench_scroll
run bench_bars bench_bars "$market"
run bench_import bench_import
run bench_chart bench_chart "$market"
run bench_rows bench_rows "$market"
run bench_print bench_print
# The unlimited stand-in only: the paced plans take minutes of real time.
run bench_update bench_update --rates 0
run bench_grid bench_grid --sort

# id | what | the bench that measures it
goals=(
    "startup-later|later start / bare window|bench_startup"
    "startup-first|first start / bare window|bench_startup"
    "fill-day|fill, day bars / hand-off floor|bench_fill"
    "fill-week|fill, week bars / hand-off floor|bench_fill"
    "fill-month|fill, month bars / hand-off floor|bench_fill"
    "scroll-alone|moving list alone / bare timer|bench_scroll"
    "scroll-beside-moving|beside 8 moving / bare timer|bench_scroll"
    "scroll-while-loading|while 8 load / bare timer|bench_scroll"
    "bars-day|day bars per issue / copy+checksum|bench_bars"
    "import-4m|import 4M rows / split-only floor|bench_import"
    "chart-request|chart request to painted / empty chart|bench_chart"
    "rows-market|velkora-rows full market / pandas|bench_rows"
    "lists-pss|nine lists PSS (MB)|bench_fill-memory"
    "grid-sort|sort 4,000 rows + repaint (ms)|bench_grid"
    "print-pages|print 4,000 rows to PDF (pages/s)|bench_print"
)
# The goals of the measures, for those a bench never reported.
declare -A goal_of=([startup-later]="<=1.2" [startup-first]="<=1.5" [fill-day]="<=2" [fill-week]="<=2"
    [fill-month]="<=2" [scroll-alone]=">=0.95" [scroll-beside-moving]=">=0.85" [scroll-while-loading]=">=0.85"
    [bars-day]="<=2" [import-4m]="<=3" [chart-request]="<=2" [rows-market]="<=0.05" [lists-pss]="<=150"
    [grid-sort]="<=20" [print-pages]=">=20")

field() { # field KEY LINE
    local key=$1 line=$2
    if [[ $line =~ (^|\ )$key=\"([^\"]*)\" ]]; then
        echo "${BASH_REMATCH[2]}"
    elif [[ $line =~ (^|\ )$key=([^ ]*) ]]; then
        echo "${BASH_REMATCH[2]}"
    fi
}

echo
if [ "$load" = 1 ]; then
    echo "Benchmarks, $started, with one core busy (a busy loop of run-all.sh's own)"
else
    echo "Benchmarks, $started, no load of the script's own"
fi
echo "machine: $(nproc) cores, shared; load average $load_before at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
fmt="%-42s | %-7s | %-14s | %-15s | %s\n"
printf "$fmt" measure goal median spread met
printf "$fmt" "$(printf '%.0s-' {1..42})" "-------" "--------------" "---------------" "---"
for entry in "${goals[@]}"; do
    IFS='|' read -r id what log <<<"$entry"
    line=$(grep -m1 "^RESULT $id " "$results")
    goal=${goal_of[$id]}
    if [ -z "$line" ]; then
        if grep -q "^FAILED $log " "$results"; then
            why="not measured ($log failed, see $log.log)"
        else
            why="not measured"
        fi
        printf "$fmt" "$what" "$goal" "$why" "-" "-"
        continue
    fi
    goal=$(field goal "$line")
    missing=$(field missing "$line")
    if [ -n "$missing" ]; then
        printf "$fmt" "$what" "$goal" "not measured: $missing" "-" "-"
        continue
    fi
    median=$(field ratio "$line")
    [ -n "$median" ] || median="$(field value "$line")"
    spread=$(field spread "$line")
    printf "$fmt" "$what" "$goal" "$median" "${spread:--}" "$(field met "$line")"
done
echo "(ratios: median of the per-round ratios, spread: their 10th-90th percentile, lowest-highest under ten rounds;"
echo " each bench's whole output in $logs)"
