#!/usr/bin/env bash
# Installs the Debian 12 packages that this machine lacks for building and
# testing Pictorix: with apt-get when run as root, through sudo otherwise.
# When everything is there it installs nothing and prints nothing.
#   tools/install-packages.sh [GROUP...]      (default: build)
# Groups:
#   build     the programs, the test suite and its manual page check
#             (tools/run-example.sh, tools/test.sh)
#   ci        what else .ci/run uses: clang, libFuzzer's runtime, Google Benchmark
#   windows   the mingw-w64 cross compiler, wine and GoogleTest's sources,
#             for the Windows programs and their tests
#   measure   the fine method's benchmark (tools/fine-benchmark.sh): its
#             corpus, the peers it is measured against, instruction counts
set -euo pipefail

packages_of() {
  case "$1" in
    build) echo cmake ninja-build g++ libgtest-dev libstb-dev groff-base ;;
    ci) echo clang libclang-rt-14-dev libbenchmark-dev ;;
    windows) echo g++-mingw-w64-x86-64 wine wine64 googletest ;;
    measure) echo imagemagick python3-pil pngquant valgrind ;;
    *)
      echo "install-packages.sh: unknown group '$1' (known: build, ci, windows, measure)" >&2
      return 1
      ;;
  esac
}

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build)

wanted=()
for group in "${groups[@]}"; do
  list=$(packages_of "$group")
  wanted+=($list)
done
# Without dpkg this is not a Debian machine: what is there cannot be told,
# and the build names what it misses.
command -v dpkg-query >/dev/null || exit 0

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  as_root=(none)
fi
install_missing() {
  echo "Installing the missing packages: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
if [ "${as_root[*]}" = none ] || ! install_missing; then
  echo "Pictorix needs these Debian packages, which are not installed:" >&2
  echo "  ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
  exit 1
fi
