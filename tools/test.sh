#!/usr/bin/env bash
# Builds Pictorix with warnings as errors and runs every test: the README's
# test command, which .ci/run runs too. It first installs what a fresh
# Debian 12 machine lacks (tools/install-packages.sh).
#   tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh build
exec cmake --workflow --preset ci
