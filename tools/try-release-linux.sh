#!/usr/bin/env bash
# Tries the Linux release archive where a player may run it: on a minimal
# Debian 11 (glibc 2.31; made with debootstrap when DEBIAN11-ROOT does not
# exist yet) and in a root that holds nothing but the unpacked archive (no
# C library, no /etc, no /proc). In each, both programs print their
# version and the guide's first conversion runs in the archive's example/
# folder: "All done.", `kvres check` finds no problem, kv-res.cfg lists
# bmps.res. In the empty root every file the conversion opens is traced
# (with strace, when it is there, in a second run): no shared library,
# nothing of /etc.
# Needs root (a changed root directory).
#   tools/try-release-linux.sh build/release/pictorix-<version>-linux-x86_64.tar.gz [DEBIAN11-ROOT]
set -euo pipefail
archive=$(realpath "$1")
debian_root=${2:-/tmp/pictorix-debian11}
top=$(basename "$archive" .tar.gz)

fail() {
  echo "try-release-linux.sh: $*" >&2
  exit 1
}

# ROOT FOLDER: the archive's programs and its example, run in the changed
# root ROOT, where FOLDER (a path inside it) holds the unpacked archive.
try_in() {
  local root="$1" folder="$2" output
  for program in pictorix kvres; do
    unshare --root="$root" --wd="$folder" "bin/$program" --version ||
      fail "$program --version fails in $root"
  done
  output=$(unshare --root="$root" --wd="$folder/example" ../bin/pictorix . bmp S bmps.res) ||
    fail "the example does not convert in $root: $output"
  [ "${output##*$'\n'}" = "All done." ] || fail "the example in $root ends '${output##*$'\n'}'"
  unshare --root="$root" --wd="$folder/example" ../bin/kvres check bmps.res ||
    fail "kvres check finds a problem in $root"
  grep -q '^bmps\.res' "$root$folder/example/kv-res.cfg" || fail "bmps.res is not registered in $root"
}

echo "== Debian 11 ($debian_root)"
if [ ! -e "$debian_root/etc/debian_version" ]; then
  debootstrap --variant=minbase bullseye "$debian_root" http://deb.debian.org/debian
fi
echo "Debian $(cat "$debian_root/etc/debian_version"), $(chroot "$debian_root" ldd --version | head -n 1)"
rm -rf "$debian_root/root/pictorix-try"
mkdir -p "$debian_root/root/pictorix-try"
tar -xzf "$archive" -C "$debian_root/root/pictorix-try"
try_in "$debian_root" "/root/pictorix-try/$top"

echo "== a root without a C library"
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
tar -xzf "$archive" -C "$empty"
root="$empty/$top"
[ ! -e "$root/lib" ] && [ ! -e "$root/usr" ] && [ ! -e "$root/etc" ] || fail "$root is not empty"
try_in "$root" /
if command -v strace >/dev/null; then
  # A second run of the same conversion, traced.
  strace -f -qq -e trace=open,openat,execve -o "$empty/trace" \
    unshare --root="$root" --wd=/example ../bin/pictorix . bmp S bmps.res >/dev/null
  # What the program opened after it started (unshare's own files before).
  opened=$(sed -n '/execve("..\/bin\/pictorix"/,$p' "$empty/trace" | grep -oE 'open(at)?\([^"]*"[^"]*"' |
    sed 's/.*"\(.*\)"/\1/' | sort -u)
  echo "Files the conversion opened:" $opened
  if grep -E '\.so|^/etc/|^/lib|^/usr' <<<"$opened"; then
    fail "the conversion opened a library or a file of the system"
  fi
fi
echo "The Linux archive runs on Debian 11 and without a C library."
