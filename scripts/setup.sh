#!/usr/bin/env bash
# Installs what Rope Bowl needs (Debian packages), configures and builds it.
#   scripts/setup.sh          build build/ropebowl (release with debug info)
#   scripts/setup.sh --test   also build the sanitizer build and the web build, run clang-tidy over
#                             the sources (any finding fails), run every test in both native
#                             builds and the browser tests, and fuzz the readers for a while
#                             (scripts/fuzz.sh runs them longer)
#   scripts/setup.sh --web    build the game for the browser into build-web/site/ (its libraries
#                             are built once from Debian's source packages, scripts/web-deps.sh)
# Safe to run again: it installs only what is missing and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libbullet-dev libsqlite3-dev nlohmann-json3-dev libicu-dev
  libsdl2-dev libepoxy-dev libstb-dev fonts-dejavu-core libgl1-mesa-dri libegl1
  libgtest-dev libgmock-dev libbenchmark-dev clang-tidy
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  xvfb xauth xdotool
)
# The web build: the compiler, its JS optimiser's parser, the browser the tests drive (over the
# DevTools protocol, with python's websocket client), and what unpacking Debian's source packages
# and generating SQLite's single-file source need.
web_packages=(emscripten node-acorn chromium python3-websocket dpkg-dev tcl)
mode=${1:-}
case "$mode" in
  ""|--test|--web) ;;
  *) echo "setup: unknown option '$mode' (use --test, --web or nothing)" >&2; exit 2 ;;
esac
[ "$mode" = "" ] || packages+=("${web_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# `apt-get source` needs a deb-src line for each of the distribution's deb lines; where there is
# none, one is added beside it (ropebowl-deb-src.*) and apt's lists are refreshed.
ensure_deb_src() {
  apt-cache showsrc --only-source bullet 2>/dev/null | grep -q '^Version:' && return 0
  echo "setup: adding deb-src lines for Debian's source packages"
  local d=/etc/apt/sources.list.d f
  for f in "$d"/*.sources; do
    [ -f "$f" ] && [ "$f" != "$d/ropebowl-deb-src.sources" ] || continue
    awk 'BEGIN {RS = ""; ORS = "\n\n"}
         /(^|\n)URIs:[^\n]*debian/ && /(^|\n)Types:[^\n]*deb( |\n|$)/ && !/deb-src/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f"
  done | "${sudo_cmd[@]}" tee "$d/ropebowl-deb-src.sources" >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list |
      "${sudo_cmd[@]}" tee "$d/ropebowl-deb-src.list" >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq
}

# ROPEBOWL_JOBS caps parallel compiles and tests (several builds sharing one machine).
jobs=${ROPEBOWL_JOBS:-$(nproc)}
build() {  # build DIR [cmake options...]
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
}

# The browser build: the libraries from Debian's sources (cached outside the checkout), then the
# game with emscripten's CMake wrapper into build-web/, its site in build-web/site/.
web() {
  ensure_deb_src
  scripts/web-deps.sh
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  echo "setup: web build (build-web/site)"
  if [ ! -f build-web/build.ninja ]; then
    emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DROPEBOWL_TESTS=OFF \
      -DROPEBOWL_BENCH=OFF -DROPEBOWL_WEB_DEPS="$PWD/build-web/deps" >/dev/null
  fi
  cmake --build build-web -j "$jobs"
}

if [ "$mode" = "--web" ]; then
  web
  exit 0
fi

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

# clang-tidy with the repository's .clang-tidy over every source file the normal build compiles
# (tests and benchmarks included), in parallel; a finding fails.
tidy() {
  echo "setup: clang-tidy"
  local files
  files=$(grep -o '"file": "[^"]*"' build/compile_commands.json | sed 's/^"file": "//; s/"$//' |
    grep -v "^$PWD/build" | sort -u)
  if ! printf '%s\n' "$files" | xargs -P "$jobs" -n 4 clang-tidy -p build --quiet --warnings-as-errors='*' \
      >build/clang-tidy.log 2>&1; then
    grep -E "(warning|error):" build/clang-tidy.log | sort -u
    echo "setup: clang-tidy found the faults above (full output in build/clang-tidy.log)"
    exit 1
  fi
}

if [ "${1:-}" = "--test" ]; then
  tidy
  build build-asan -DCMAKE_BUILD_TYPE=Debug -DROPEBOWL_SANITIZE=ON -DROPEBOWL_BENCH=OFF
  # Everything but the desktop-only pieces (the Android configuration, docs/android.md) keeps
  # compiling: an unoptimised build of the libraries and the command, without tests.
  echo "setup: build without the desktop front-end (build-lean)"
  build build-lean -DCMAKE_BUILD_TYPE=Debug -DROPEBOWL_DESKTOP=OFF -DROPEBOWL_TESTS=OFF -DROPEBOWL_BENCH=OFF
  web
  echo "setup: tests (normal build, the browser tests of build-web/site among them)"
  ROPEBOWL_WEB_REQUIRED=1 ctest --test-dir build --output-on-failure -j "$jobs"
  echo "setup: tests (address and undefined-behaviour sanitizers)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
  # Every fuzz target for a bounded time, several at once (build-fuzz/, clang with libFuzzer).
  echo "setup: fuzzing (build-fuzz)"
  scripts/fuzz.sh "${ROPEBOWL_FUZZ_SECONDS:-20}"
fi
