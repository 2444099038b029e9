#!/usr/bin/env bash
# Build, run and test the VQD service suite on Debian 12.
#
#   ./build.sh run <program>   install what is missing, build, start the program
#   ./build.sh test            install what is missing, build with sanitizers,
#                              run every test through CTest
#   ./build.sh build           install what is missing and build (release)
#   ./build.sh deps            only install the packages
#
# VQD_JOBS limits the parallel compile and test jobs (default: all cores).
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$HERE"

PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev
          libgtest-dev libgmock-dev googletest locales libmodbus-dev pkg-config)
PROGRAMS=(mirtal)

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
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

configure_and_build() {  # dir, extra cmake args...
  local dir="$1"; shift
  mkdir -p "$(dirname "$dir")"
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" --parallel "${VQD_JOBS:-$(nproc)}"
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
    exec "build/release/$prog/$prog" "$@"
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
    export QT_QPA_PLATFORM=offscreen
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir build/test --output-on-failure -j "${VQD_JOBS:-$(nproc)}" --timeout 120
    ;;
  *)
    echo "usage: $0 run <program> | test | build | deps" >&2
    exit 2
    ;;
esac
