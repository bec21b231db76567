#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as built, once
# under AddressSanitizer and UndefinedBehaviorSanitizer. Both halves always run
# and both are reported; the script fails when either failed.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh || exit 1
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

plain=failed
if scripts/build.sh release && ctest --preset release --parallel "$(nproc)"; then
  plain=passed
fi

sanitized=failed
if scripts/build.sh sanitizers && ctest --preset sanitizers --parallel "$(nproc)"; then
  sanitized=passed
fi

echo "Tests: $plain as built, $sanitized under the sanitizers."
[ "$plain" = passed ] && [ "$sanitized" = passed ]
