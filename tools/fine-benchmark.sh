#!/usr/bin/env bash
# Measures the fine conversion on the corpus of tools/fine-corpus.sh, beside
# the classic one and two quantisers that have every colour free (Pillow,
# pngquant), all in one run so that the times compare.
#   tools/fine-benchmark.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target fine_corpus_report >/dev/null
corpus=build/fine-corpus
rm -rf "$corpus"
tools/fine-corpus.sh "$corpus"
/usr/bin/python3 tools/fine_peers.py "$corpus"
build/default/tools/fine_corpus_report "$corpus"
