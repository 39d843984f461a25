#!/usr/bin/env bash
# Builds Rope Bowl in release (build-release/) and prints one table of its benchmark figures, each
# beside its anchor measured in the same run: every level's frame against bare Bullet stepping the
# same world, a `Value` set against bare SQLite (same settings, and a full flush), the first and a
# later run to the first frame, the peak memory of a whole autoplay, the desktop frame at 1280 x 720,
# SQLite's share of an autoplay's CPU time, and the page's frame against the native one when the
# web build (build-web/site) exists. The table and the machine go to bench/RESULTS.md.
#   scripts/bench.sh            everything (a few minutes)
#   scripts/bench.sh --quick    fewer repetitions (a rough look)
# Figures taken while the machine is busy are noisy: the ratios, measured side by side, hold best.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
[ "${1:-}" = "--quick" ] && quick=1

# What the script needs beyond the project's own packages: Debian's python3 for the table, perf
# (linux-perf) or valgrind for the CPU profile.
missing=()
for p in python3 linux-perf; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    echo "bench: could not install ${missing[*]}; the rows that need them are left out"
fi
py=/usr/bin/python3

jobs=${ROPEBOWL_JOBS:-$(nproc)}
dir=build-release
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROPEBOWL_TESTS=OFF -DROPEBOWL_BENCH=ON >/dev/null
fi
echo "bench: building $dir"
cmake --build "$dir" -j "$jobs" >/dev/null

out=$dir/bench-results
rm -rf "$out"
mkdir -p "$out"
reps=5
[ $quick -eq 1 ] && reps=2

run() {  # run NAME [benchmark options...]
  local name=$1; shift
  if [ ! -x "$dir/bench/$name" ]; then
    echo "bench: $name was not built"
    return
  fi
  echo "bench: $name"
  "$dir/bench/$name" --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@" >"$out/$name.txt" 2>&1 ||
    echo "bench: $name failed (see $out/$name.txt)"
}

run level_frame_bench
run physics_bench --benchmark_filter='BM_(Layer|BareBullet)Step' --benchmark_repetitions=$reps \
  --benchmark_report_aggregates_only=true
run data_model_bench --benchmark_filter='BM_(ValueSet|BareSqlite)' --benchmark_repetitions=$reps \
  --benchmark_report_aggregates_only=true
run game_run_bench
# The desktop frame draws on SDL's offscreen driver: no display needed.
SDL_VIDEODRIVER=offscreen run desktop_frame_bench

echo "bench: SQLite's share of an autoplay's CPU"
$py bench/cpu_share.py "$dir/ropebowl" "$out/cpu_share.json" || echo "bench: the CPU profile failed"

if [ -f build-web/site/index.html ] && [ -f bench/web/web_bench.py ]; then
  echo "bench: the page against the native frame"
  if ! $py bench/web/web_bench.py --native "$dir/ropebowl" --json >"$out/web.out" 2>"$out/web.err"; then
    echo "failed: $(tail -n 1 "$out/web.err")" >"$out/web.txt"
  else
    tail -n 1 "$out/web.out" >"$out/web.json"
  fi
else
  echo "not built" >"$out/web.txt"
fi

echo
$py bench/bench_table.py "$out" --markdown bench/RESULTS.md
echo
echo "bench: the table and the machine are in bench/RESULTS.md; each program's own output in $out/"
