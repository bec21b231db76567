# Sourced: makes_small_batch WORK fills WORK/real with real PDFs (manual pages
# typeset by groff's gropdf and PDFs Debian's documentation ships) and
# WORK/batch with each damaged three ways: cut at 60 % (an interrupted
# download), its last 3 % blanked (table and trailer lost), 4 KB zeroed in its
# middle.
make_small_batch() {
    local work=$1 page source pdf name size tail
    mkdir -p "$work/real" "$work/batch"
    for page in bash grep tar find sed gzip ssh cmake make qpdf curl git less man; do
        source=$(man -w "$page" 2>/dev/null) || continue
        zcat -f "$source" | groff -Tpdf -man -P-pa4 >"$work/real/$page.pdf" 2>/dev/null || rm -f "$work/real/$page.pdf"
    done
    for pdf in /usr/share/doc/libtasn1-doc/libtasn1.pdf /usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf; do
        [ -f "$pdf" ] && cp "$pdf" "$work/real/"
    done
    for pdf in "$work"/real/*.pdf; do
        name=$(basename "$pdf" .pdf)
        size=$(stat -c %s "$pdf")
        head -c $((size * 60 / 100)) "$pdf" >"$work/batch/$name-cut.pdf"
        cp "$pdf" "$work/batch/$name-tail.pdf"
        tail=$((size * 3 / 100))
        head -c "$tail" /dev/zero | tr '\0' ' ' | dd of="$work/batch/$name-tail.pdf" bs=1 seek=$((size - tail)) conv=notrunc status=none
        cp "$pdf" "$work/batch/$name-middle.pdf"
        dd if=/dev/zero of="$work/batch/$name-middle.pdf" bs=1 count=4096 seek=$((size / 2)) conv=notrunc status=none
    done
}
