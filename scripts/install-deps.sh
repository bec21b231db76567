#!/usr/bin/env bash
# Installs the Debian 12 packages Mendarix needs to build, run and test.
# Idempotent: asks apt only for what is missing. Runs as root or through sudo.
#   scripts/install-deps.sh [package] [cluster]
# package adds what makes and checks the Debian package; cluster a one-node
# Slurm cluster's daemons for the tests (only the tests start them).
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # a compiler cache: builds after the first take seconds
  ccache
  # window, settings, tests, benchmarks; xdg-open for the window's links, folders and help
  qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev xdg-utils
  # Qt's own texts (Yes, No, the file dialogs) in French and German
  qt6-translations-l10n
  # image codecs of the image component
  libpng-dev libjpeg62-turbo-dev
  # renderer and rewriter of the sibling tools; MuPDF's static library names none of its dependencies
  libmupdf-dev libmujs-dev libgumbo-dev libharfbuzz-dev libfreetype-dev
  libopenjp2-7-dev libjbig2dec0-dev zlib1g-dev
  # hashes and AES: objects in the object streams of encrypted files
  libssl-dev
  # the second engine that judges the candidates: what most desktop viewers show
  # (its own classes for the assessing tool, its C++ wrapper for the calibration benchmark)
  libpoppler-private-dev libpoppler-cpp-dev
  # independent checks in the tests, the peer and the arithmetic of the benchmarks
  qpdf poppler-utils mupdf-tools bc
  # shards of one batch side by side, and a JSON parser for the report, in the command line's tests
  parallel jq
  # JSON read and written (the assessing tools' output, the report), and the report's schema checked in the tests
  nlohmann-json3-dev python3-jsonschema
  # real PDFs (manual pages typeset by gropdf) for the batch benchmark
  groff
)
for group in "$@"; do
  case $group in
    # the Debian package: its dependencies read off the programs, and the checks
    # of its desktop entry, its AppStream file and the package itself
    package) packages+=(dpkg-dev desktop-file-utils appstream lintian) ;;
    # a batch as a Slurm job array on a one-node cluster of the test machine
    cluster) packages+=(slurm-wlm munge) ;;
    *) echo "install-deps: unknown group $group (package, cluster)" >&2; exit 2 ;;
  esac
done

# Debian enables the cluster's daemons at boot when it installs them; the
# tests start their own (a key, socket and ports of their own), so the
# machine's are left disabled and stopped, and nothing of them runs after.
quiet_cluster_daemons() {
  case " $* " in *" cluster "*) ;; *) return 0 ;; esac
  command -v systemctl >/dev/null || return 0
  local enabled=() now=()
  for unit in munge slurmctld slurmd; do
    systemctl is-enabled --quiet "$unit" 2>/dev/null && enabled+=("$unit")
  done
  [ ${#enabled[@]} -gt 0 ] || return 0
  [ -d /run/systemd/system ] && now=(--now)   # a running systemd stops them too
  echo "Disabling at boot: ${enabled[*]} (the tests start daemons of their own)"
  ${sudo:-} systemctl disable "${now[@]}" --quiet "${enabled[@]}" || true
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if [ ${#missing[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "Run as root or install sudo: missing ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
if [ ${#missing[@]} -eq 0 ]; then
  quiet_cluster_daemons "$@"
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another package manager at work (unattended upgrades, a second terminal)
# holds apt's lock: wait for it rather than fail at once.
lock_wait=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock_wait[@]}" update -q
$sudo apt-get "${lock_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
quiet_cluster_daemons "$@"
