#!/usr/bin/env bash
# Builds what the package holds and makes the Debian package of it:
# build/mendarix_<version>_<arch>.deb. Install it with
#   sudo apt-get install ./build/mendarix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
scripts/build.sh release Mendarix mendarix-cli mendarix-engine mendarix-mupdf package_files \
  mendarix-assess-poppler >/dev/null
(cd build && cpack -G DEB >/dev/null)
ls build/mendarix_*.deb
