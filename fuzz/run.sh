#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) and runs
# each for SECONDS (default 60), 10 s at most per input and 2 GB of memory.
# Findings land in build-fuzz/findings/; the corpora grow in build-fuzz/corpus/.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
#   (targets: RepairFile ImageLoad FilterChain Security Lexer Salvage SalvagePlan ToolLines DeflateRestore)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
if [ $# -gt 0 ]; then targets=("$@"); else targets=(RepairFile ImageLoad FilterChain Security Lexer Salvage SalvagePlan ToolLines DeflateRestore); fi
# clang and its runtime (libFuzzer, sanitizers) are needed here only.
for package in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "$package"
  fi
done
build=build-fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target make_fuzz_seeds "${targets[@]/#/fuzz_}"
mkdir -p "$build/seeds" "$build/findings"
"$build/fuzz/make_fuzz_seeds" "$build/seeds"
for target in "${targets[@]}"; do
  case "$target" in
    RepairFile) seeds=pdf ;; ImageLoad) seeds=image ;; FilterChain) seeds=filters ;; Security) seeds=security ;;
    Lexer) seeds=lexer ;; Salvage) seeds=salvage ;; SalvagePlan) seeds=plan ;; ToolLines) seeds=lines ;; DeflateRestore) seeds=zlib ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for $seconds s"
  "$build/fuzz/fuzz_$target" "$corpus" "$build/seeds/$seeds" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=1048576 -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
      2>&1 | grep -E '^(#[0-9]+ +(DONE|pulse)|stat::|==|SUMMARY|artifact|Running|INFO: (Loaded|seed))' | tail -n 25
done
