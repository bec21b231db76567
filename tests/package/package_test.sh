#!/usr/bin/env bash
# The Debian package as a user meets it: made by CPack from the build, its
# desktop entry and AppStream file checked, installed with apt-get, a sample
# repaired by the installed program (which finds its tools beside itself in
# /usr/lib/mendarix), then removed. Needs root; skipped (exit 77) without it,
# and on a machine where mendarix is installed already, which it leaves alone.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
if [ "$(id -u)" -ne 0 ]; then echo "skipped: installing a package needs root"; exit 77; fi
if dpkg-query -W -f='${Status}' mendarix 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipped: a mendarix package is installed on this machine; it is left alone"
    exit 77
fi
work=$(mktemp -d)
installed=no
cleanup() {
    [ "$installed" = yes ] && apt-get -o DPkg::Lock::Timeout=300 remove -y -q --purge mendarix >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
passes=0
failures=0
check() {   # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

check "the desktop entry validates with no hint" test -z "$(desktop-file-validate "$source/resources/mendarix.desktop" 2>&1)"
check "the AppStream file validates" appstreamcli validate --no-net "$source/resources/com.example.Mendarix.metainfo.xml"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1
deb=$(ls "$work"/package/mendarix_*.deb 2>/dev/null | head -1)
check "CPack makes the package" test -n "$deb"
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "$passes passed, $failures failed"; exit 1; }
check "lintian finds no error and no warning in it" \
    sh -c "! lintian --tag-display-limit 0 '$deb' 2>/dev/null | grep -E '^(E|W):'"
check "MuPDF is in it once: one program, which the tools' names link to" \
    sh -c "test \$(dpkg-deb -c '$deb' | grep -c 'usr/lib/mendarix/mendarix-mupdf\$') -eq 1 &&
           test \$(dpkg-deb -c '$deb' | grep -cE 'usr/lib/mendarix/(Trelvex|Trelvex1|mendarix-assess|mendarix-thumbnails) -> mendarix-mupdf') -eq 4"
check "its Installed-Size is what its files take (under 100 MB)" \
    test "$(dpkg-deb -f "$deb" Installed-Size)" -lt 100000
check "its dependencies are read off the programs" \
    sh -c "dpkg-deb -f '$deb' Depends | grep -q 'libqt6widgets6' && dpkg-deb -f '$deb' Depends | grep -q 'libpoppler'"

export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "$deb" >"$work/install.log" 2>&1
status=$?
[ $status -eq 0 ] && installed=yes
check "apt-get installs it" test $status -eq 0
check "the programs are in /usr/bin and their tools beside them in /usr/lib/mendarix" \
    sh -c 'test -x /usr/bin/Mendarix && test -x /usr/bin/mendarix-cli && for tool in mendarix-engine Trelvex Trelvex1 mendarix-assess mendarix-assess-poppler mendarix-thumbnails; do test -x /usr/lib/mendarix/$tool || exit 1; done'
check "the desktop entry offers it for PDF files" grep -qx 'MimeType=application/pdf;' /usr/share/applications/mendarix.desktop
check "the icons are there in the hicolor sizes" \
    test "$(ls /usr/share/icons/hicolor/*/apps/mendarix.* | wc -l)" -eq 9
check "man finds both pages" sh -c 'man -w mendarix-cli >/dev/null && man -w Mendarix >/dev/null'

# A user's run of the installed program: no build tree, so its work folder
# goes under the user's cache folder; its tools are found beside it.
mkdir -p "$work/home"
(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" /usr/bin/mendarix-cli repair -o "$work/out" \
    "$source/samples/parent-lost.pdf" >"$work/run.txt" 2>&1)
check "the installed program repairs a sample" test $? -eq 0
check "with its tools: the rewrites and images are made" \
    sh -c "ls '$work/out/PARENT-LOST.PDF' | grep -q _Rep1 && ls '$work/out/PARENT-LOST.PDF' | grep -q _image_Rep"
check "its work folder is gone" test -z "$(ls -A "$work/home/.cache/Mendarix" 2>/dev/null | grep -v '^\.')"

apt-get -o DPkg::Lock::Timeout=300 remove -y -q --purge mendarix >"$work/remove.log" 2>&1
status=$?
[ $status -eq 0 ] && installed=no
check "apt-get removes it, and nothing of it is left" sh -c "test $status -eq 0 && test ! -e /usr/lib/mendarix && test ! -e /usr/bin/mendarix-cli"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
