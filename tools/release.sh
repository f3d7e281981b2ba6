#!/usr/bin/env bash
# Makes the two release archives: each workflow builds with warnings as
# errors, runs the whole suite (the Windows one under wine) and packs the
# programs, the player's guide (README.txt), LICENSE, the example Korvath
# folder and, for Linux, the manual pages:
#   build/release/pictorix-<version>-linux-x86_64.tar.gz
#   build/release/pictorix-<version>-windows-x86_64.zip
# <version> is the project's version (project() in CMakeLists.txt). Then
# it unpacks both, checks that every file the documents name is there,
# starts the packed programs (the Windows ones under wine), which must
# print that version, and converts the packed example folder as the guide
# tells a player to.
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

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

# The files a document of the archive sends its reader to: every "see FILE"
# (a name with a dot or a slash, or in capitals, such as LICENSE) and every
# relative Markdown link.
named_files() {  # DOCUMENT
  tr -d '\r' <"$1" | grep -oE '[Ss]ee [A-Za-z0-9_./-]*[A-Za-z0-9_/]' | sed 's/^[Ss]ee //' |
    grep -E '[./]|^[A-Z][A-Z0-9_.-]+$' || true
  tr -d '\r' <"$1" | grep -oE '\]\([^)#]+' | sed 's/^](//' | grep -v '://' || true
}

check_archive() {  # FOLDER EXE-SUFFIX RUNNER...
  local folder="$unpacked/$1" suffix="$2" system_files
  shift 2
  if [ -z "$suffix" ]; then
    system_files="share/man/man1/pictorix.1 share/man/man1/kvres.1 licences/LGPL-2.1.txt"
  else
    system_files=""
    [ ! -e "$folder/share/man" ] || fail "$(basename "$folder") holds manual pages"
  fi
  for file in README.txt LICENSE bin/pictorix"$suffix" bin/kvres"$suffix" \
    example/kv.res example/kv-res.cfg example/bmp/vpl1.bmp $system_files; do
    [ -f "$folder/$file" ] || fail "$(basename "$folder") lacks $file"
  done
  [ ! -e "$folder/README.md" ] || fail "$(basename "$folder") holds the developer README"
  for document in README.txt LICENSE; do
    while IFS= read -r named; do
      [ -e "$folder/$named" ] || fail "$(basename "$folder")/$document names $named, which the archive lacks"
    done < <(named_files "$folder/$document")
  done

  local pictorix kvres
  pictorix=$("$@" "$folder/bin/pictorix$suffix" --version | tr -d '\r')
  kvres=$("$@" "$folder/bin/kvres$suffix" --version | tr -d '\r')
  if [ "$pictorix" != "Pictorix $version - Convert BMP to KV.RES Format" ] ||
    [ "$kvres" != "kvres (Pictorix) $version" ]; then
    fail "the programs of $(basename "$folder") say '$pictorix' and '$kvres'"
  fi
  # The guide's first conversion, in a copy of the unpacked archive, so the
  # archive's own example folder stays as packed.
  local trial="$unpacked/trial-$(basename "$folder")" output
  rm -rf "$trial"
  cp -R "$folder" "$trial"
  output=$(cd "$trial/example" && "$@" ../bin/pictorix"$suffix" . bmp S bmps.res | tr -d '\r') ||
    fail "the example of $(basename "$folder") does not convert: $output"
  [ "${output##*$'\n'}" = "All done." ] || fail "the example of $(basename "$folder") ends '${output##*$'\n'}'"
  (cd "$trial/example" && "$@" ../bin/kvres"$suffix" check bmps.res >/dev/null) ||
    fail "kvres check of the example of $(basename "$folder") finds a problem"
  grep -q '^bmps\.res' "$trial/example/kv-res.cfg" || fail "the example of $(basename "$folder") is not registered"
  rm -rf "$trial"
}
check_archive "pictorix-$version-linux-x86_64" "" env
check_archive "pictorix-$version-windows-x86_64" .exe env WINEPREFIX="$PWD/build/release-windows/wine" \
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine

echo
echo "Release archives of Pictorix $version (both unpacked into $unpacked, checked and started):"
ls -l build/release/*.tar.gz build/release/*.zip
