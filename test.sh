#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test once: the window's
# and the end-to-end tests in the build as shipped (build/), the unit and
# external tests (those that run the sibling tools, qpdf, poppler or MuPDF)
# and the programs they start under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), where the faults they can find
# show. Both halves always run and both are reported; the script fails when
# either failed.
set -uo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh package cluster || exit 1
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

started=$SECONDS
plain=failed
if scripts/build.sh release release_checks &&
  ctest --preset release --parallel "$(nproc)" --label-regex '^(window|end-to-end)$'; then
  plain=passed
fi
plainMinutes=$(((SECONDS - started + 30) / 60))

started=$SECONDS
sanitized=failed
if scripts/build.sh sanitizers sanitizer_checks &&
  ctest --preset sanitizers --parallel "$(nproc)" --label-regex '^(unit|external)$'; then
  sanitized=passed
fi
sanitizedMinutes=$(((SECONDS - started + 30) / 60))

echo "Tests: $plain as built (about $plainMinutes min), $sanitized under the sanitizers (about $sanitizedMinutes min)."
[ "$plain" = passed ] && [ "$sanitized" = passed ]
