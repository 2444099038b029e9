#!/usr/bin/env bash
# Build, run and test the VQD service suite on Debian 12.
#
#   ./build.sh run <program>   install what is missing, build, start the program
#   ./build.sh test            install what is missing, build with sanitizers,
#                              run every test through CTest
#   ./build.sh fuzz [seconds]  install what is missing, build the fuzz targets
#                              (clang, libFuzzer) and run each (default 60 s)
#   ./build.sh bench           install what is missing, build the benchmarks
#                              (release) and run them
#   ./build.sh build           install what is missing and build (release)
#   ./build.sh deps            only install the packages
#
# VQD_JOBS limits the parallel compile and test jobs (default: all cores).
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$HERE"

# xvfb, openbox, libxtst-dev and a font: the desktop tests run the dialogs
# on an X server of their own, with and without a window manager, and give
# them input through the X server (XTEST). qt6-translations-l10n: Qt's own
# dialogs and buttons in Russian, as the programs are.
PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev
          libgtest-dev libgmock-dev googletest locales clang libclang-rt-14-dev
          libmodbus-dev pkg-config tshark xvfb openbox libx11-dev libxtst-dev
          fonts-dejavu-core qt6-translations-l10n)
PROGRAMS=(mirtal quenor dorvane dorvane40 talvik)

need_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    # tshark asks whether ordinary users may capture; the answer is no, and
    # no prompt may block an unattended install.
    echo "wireshark-common wireshark-common/install-setuid boolean false" | "${sudo[@]}" debconf-set-selections
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

configure_and_build() {  # dir, extra cmake args... [--target name]
  local dir="$1"; shift
  local args=() target=()
  while (($#)); do
    if [[ "$1" == --target ]]; then target=(--target "$2"); shift 2; else args+=("$1"); shift; fi
  done
  mkdir -p "$(dirname "$dir")"
  cmake -S . -B "$dir" -G Ninja "${args[@]}" >"$dir.configure.log" || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" --parallel "${VQD_JOBS:-$(nproc)}" "${target[@]}"
}

# Builds the fuzz targets with clang and runs each for the given seconds on
# a copy of its seeds; a crash fails the run and leaves its input in
# build/fuzz/artifacts/.
run_fuzz() {  # seconds
  local seconds="$1" dir=build/fuzz
  mkdir -p "$dir"
  CXX=clang++ cmake -S tests/fuzz -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug >"$dir.configure.log" \
    || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" --parallel "${VQD_JOBS:-$(nproc)}"
  mkdir -p "$dir/artifacts"
  local pids=() names=() failed=0
  while read -r name; do
    [[ -n "$name" ]] || continue
    mkdir -p "$dir/corpus/$name"
    [[ -d "tests/fuzz/seeds/$name" ]] && cp -r "tests/fuzz/seeds/$name/." "$dir/corpus/$name/"
    ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
      "$dir/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$dir/artifacts/${name}-" "$dir/corpus/$name" >"$dir/$name.log" 2>&1 &
    pids+=($!); names+=("$name")
  done <"$dir/targets.txt"
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "fuzz ${names[$i]}: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$dir/${names[$i]}.log" | tail -1)"
    else
      echo "fuzz ${names[$i]}: FAILED (log: $dir/${names[$i]}.log)"; tail -40 "$dir/${names[$i]}.log"; failed=1
    fi
  done
  return $failed
}

cmd="${1:-}"
case "$cmd" in
  deps)
    need_packages
    ;;
  build)
    need_packages
    configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQD_TESTS=OFF
    ;;
  run)
    prog="${2:-}"
    if [[ ! " ${PROGRAMS[*]} " =~ " ${prog} " ]]; then
      echo "usage: $0 run <program>   (programs: ${PROGRAMS[*]})" >&2
      exit 2
    fi
    need_packages
    configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQD_TESTS=OFF
    shift 2
    # The panel configurators live under panels/.
    bin="build/release/$prog/$prog"
    [[ -x "$bin" ]] || bin="build/release/panels/$prog"
    exec "$bin" "$@"
    ;;
  test)
    need_packages
    configure_and_build build/test -DCMAKE_BUILD_TYPE=Debug -DVQD_SANITIZE=ON -DVQD_TESTS=ON
    # A Russian locale of our own, so the tests can show that numbers are
    # written and read with a point whatever the user's locale says.
    if [[ ! -d build/test/locale/ru_RU.UTF-8 ]]; then
      mkdir -p build/test/locale
      localedef -i ru_RU -f UTF-8 build/test/locale/ru_RU.UTF-8 >/dev/null 2>&1 || true
    fi
    export LOCPATH="$HERE/build/test/locale"
    # The dialog tests run offscreen; the desktop tests (tests/desktop) start
    # an Xvfb of their own each and skip, saying why, where none can start.
    export QT_QPA_PLATFORM=offscreen
    command -v Xvfb >/dev/null || echo "Xvfb is not installed: the desktop tests will be skipped"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir build/test --output-on-failure -j "${VQD_JOBS:-$(nproc)}" --timeout 120
    # The threaded code (the IEC 60870-5-104 worker, the clock and the memory
    # stream it shares) once more under ThreadSanitizer, in a build of its own.
    configure_and_build build/tsan -DCMAKE_BUILD_TYPE=Debug -DVQD_TSAN=ON -DVQD_TESTS=ON --target test_tsan
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" build/tsan/tests/test_tsan
    # Every fuzz target, briefly, so they keep building and stay green.
    run_fuzz "${VQD_FUZZ_SECONDS:-3}"
    ;;
  fuzz)
    need_packages
    run_fuzz "${2:-60}"
    ;;
  bench)
    need_packages
    configure_and_build build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQD_TESTS=OFF -DVQD_BENCH=ON
    shift
    build/bench/tests/bench/quenor_poll_bench "$@"
    ;;
  *)
    echo "usage: $0 run <program> | test | fuzz [seconds] | bench | build | deps" >&2
    exit 2
    ;;
esac
