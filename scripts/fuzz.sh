#!/usr/bin/env bash
# Fuzzes the game's readers with libFuzzer: the bounded JSON reader, scene files (every registered
# component), input scripts, the settings asset, ad profiles, remote configuration server files,
# notifications files and the stored texts of persistent values.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target SECONDS (default 60), several at once
# Builds build-fuzz/ with clang first (configured on the first run). Each target starts from its
# seeds (the shipped files named in tests/fuzz/seeds.txt and tests/fuzz/seeds/<target>/) and keeps
# what it finds new in build-fuzz/corpus/<target>/. An input that breaks a target is kept as
# build-fuzz/findings/<target>-crash-...: copy it to tests/fuzz/regressions/<target>/, where the
# test builds replay it, and mend the fault. Exits 1 when a target broke.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
all=(json_reader scene_file input_script settings ad_profile remote_config notifications stored_text)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
jobs=${ROPEBOWL_JOBS:-$(nproc)}

if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DROPEBOWL_FUZZ=ON -DROPEBOWL_TESTS=OFF -DROPEBOWL_BENCH=OFF -DROPEBOWL_DESKTOP=OFF >/dev/null
fi
cmake --build build-fuzz -j "$jobs"

mkdir -p build-fuzz/findings build-fuzz/logs
# A shipped file or a seed of ours: the first directory is where libFuzzer keeps what it finds.
seed() {  # seed TARGET -> prints the seed folder, filled
  local target=$1 dir=build-fuzz/seeds/$1
  rm -rf "$dir" && mkdir -p "$dir"
  local patterns
  patterns=$(awk -v t="$target" '$1 == t { $1 = ""; print }' tests/fuzz/seeds.txt)
  for p in $patterns; do cp $p "$dir"/ 2>/dev/null || true; done
  [ -d "tests/fuzz/seeds/$target" ] && cp tests/fuzz/seeds/"$target"/* "$dir"/
  [ -d "tests/fuzz/regressions/$target" ] && cp tests/fuzz/regressions/"$target"/* "$dir"/ 2>/dev/null || true
  echo "$dir"
}

# A dictionary of the words of the shipped files (member names, component types, tags, texts),
# so that the fuzzer builds inputs from the words the readers know.
find content -name '*.json' -print0 | xargs -0 grep -oh '"[A-Za-z_][A-Za-z0-9_ ]\{0,40\}"' | sort -u |
  sed 's/"/\\"/g; s/^/"/; s/$/"/' >build-fuzz/words.dict

run() {  # run TARGET
  local target=$1
  local corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  local seeds
  seeds=$(seed "$target")
  # A scene is a large input; the others are small files.
  local max_len=16384 dict=(-dict=build-fuzz/words.dict)
  [ "$target" = scene_file ] && max_len=262144
  [ "$target" = stored_text ] && dict=()
  if build-fuzz/tests/fuzz/"${target}_fuzz" "$corpus" "$seeds" -max_total_time="$seconds" -max_len="$max_len" \
      -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 "${dict[@]}" \
      -artifact_prefix=build-fuzz/findings/"$target"- >build-fuzz/logs/"$target".log 2>&1; then
    echo "fuzz: $target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' build-fuzz/logs/"$target".log |
      grep -o '[0-9]*$') inputs in ${seconds} s, nothing broken"
  else
    echo "fuzz: $target BROKE: see build-fuzz/logs/$target.log; the input is kept in build-fuzz/findings/"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|fuzz: a promise)|runtime error" build-fuzz/logs/"$target".log | head -5 || true
    return 1
  fi
}

failed=0
pids=()
names=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
done
exit $failed
