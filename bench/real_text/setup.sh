#!/usr/bin/env bash
# Installs the Debian packages whose traditional Chinese makes the real-text corpus
# (bench/real_text/packages.txt) and the scorer's tools, then builds the corpus:
#
#   bash bench/real_text/setup.sh [OUT]     OUT defaults to build/real_text
#
# Needs root (or sudo) and Debian's package mirror, once; the test command never runs
# it. About 200 MB of packages, most of it the game's data.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
out="${1:-$repo/build/real_text}"
sudo=()
if [ "$(id -u)" != 0 ]; then sudo=(sudo); fi

mapfile -t corpus_packages < <(sed -e 's/#.*//' "$here/packages.txt" | awk 'NF == 2 {print $2}')
# The scorer's tools: the typist (opencc), the judge's forms (unicode-data, uconv).
tools=(python3 opencc icu-devtools unicode-data)
missing=()
for p in "${corpus_packages[@]}" "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends \
    "${missing[@]}"
fi
python3 "$here/make_corpus.py" --out "$out"
