#!/usr/bin/env bash
# Builds the Debian package of msgedit and msgtool from the release build, into
# build/release/package/msgedit_VERSION_ARCH.deb, and prints its path. Install it with
#   sudo apt-get install ./build/release/package/msgedit_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset release >/dev/null
# Only what the package holds; an existing full release build is reused as it is.
cmake --build --preset release -j "$(nproc)" \
  --target msgtool msgedit msgedit_icons msg_compressed_docs
rm -f build/release/package/*.deb
(cd build/release && cpack -G DEB >/dev/null)
ls build/release/package/*.deb
