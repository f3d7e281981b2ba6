#!/usr/bin/env bash
# Makes the two release archives: each workflow builds with warnings as
# errors, runs the whole suite (the Windows one under wine) and packs the
# programs, their manual pages, the README and GETTING-STARTED.txt:
#   build/release/pictorix-<version>-linux-x86_64.tar.gz
#   build/release/pictorix-<version>-windows-x86_64.zip
# <version> is the project's version (project() in CMakeLists.txt). Then
# it unpacks both and starts the packed programs (the Windows ones under
# wine), which must print that version.
#   tools/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh build windows

rm -rf build/release
cmake --workflow --preset release-linux
cmake --workflow --preset release-windows

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release-linux/CMakeCache.txt)
unpacked=build/release/unpacked
mkdir -p "$unpacked"
tar -xzf "build/release/pictorix-$version-linux-x86_64.tar.gz" -C "$unpacked"
cmake -E chdir "$unpacked" cmake -E tar xf "../pictorix-$version-windows-x86_64.zip"

check_archive() {  # FOLDER EXE-SUFFIX RUNNER...
  local folder="$unpacked/$1" suffix="$2"
  shift 2
  for file in README.md GETTING-STARTED.txt bin/pictorix"$suffix" bin/kvres"$suffix" \
    share/man/man1/pictorix.1 share/man/man1/kvres.1; do
    [ -f "$folder/$file" ] || { echo "release.sh: $1 lacks $file" >&2; exit 1; }
  done
  local pictorix kvres
  pictorix=$("$@" "$folder/bin/pictorix$suffix" --version | tr -d '\r')
  kvres=$("$@" "$folder/bin/kvres$suffix" --version | tr -d '\r')
  if [ "$pictorix" != "Pictorix $version - Convert BMP to KV.RES Format" ] ||
    [ "$kvres" != "kvres (Pictorix) $version" ]; then
    echo "release.sh: the programs of $1 say '$pictorix' and '$kvres'" >&2
    exit 1
  fi
}
check_archive "pictorix-$version-linux-x86_64" "" env
check_archive "pictorix-$version-windows-x86_64" .exe env WINEPREFIX="$PWD/build/release-windows/wine" \
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine

echo
echo "Release archives of Pictorix $version (both unpacked into $unpacked and started):"
ls -l build/release/*.tar.gz build/release/*.zip
