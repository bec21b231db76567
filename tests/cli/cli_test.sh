#!/usr/bin/env bash
# Drives mendarix-cli as a user would and checks exit codes, messages and folders.
set -u
cli=$1
samples=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
passes=0
failures=0
check() {   # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

"$cli" repair -o "$work/out" >"$work/none.txt" 2>&1
check "no FILE exits 2" test $? -eq 2
check "no FILE says so" grep -q "no FILE given" "$work/none.txt"

"$cli" frobnicate a.pdf >/dev/null 2>&1
check "unknown command exits 2" test $? -eq 2

"$cli" repair --jobs=x a.pdf >"$work/usage.txt" 2>&1
check "a usage error exits 2" test $? -eq 2
check "a usage error is one line and where to look" test "$(cat "$work/usage.txt")" = \
    "mendarix-cli: --jobs needs a whole number of 1 or more, not x
Try 'mendarix-cli --help' for more information."

"$cli" repair --language Klingon a.pdf >/dev/null 2>&1
check "unknown language exits 2" test $? -eq 2

touch "$work/blocker"
"$cli" repair -o "$work/blocker/out" a.pdf >"$work/dest.txt" 2>&1
check "unusable destination exits 2" test $? -eq 2
check "unusable destination is named" grep -q "blocker/out" "$work/dest.txt"

printf '%%PDF-1.4\n1 0 obj\n<< >>\nendobj\n%%%%EOF\n' >"$work/nopages.pdf"
cp "$work/nopages.pdf" "$work/nopages.orig"
"$cli" repair -o "$work/out" --language German --report "$work/german.jsonl" "$work/missing.pdf" "$work/notes.txt" \
    "$work/nopages.pdf" >"$work/run.txt" 2>"$work/run.err"
check "failed files exit 1" test $? -eq 1
check "off a terminal the step lines go to standard error, the results to standard output" \
    sh -c "grep -q 'Schritt 1 von 5' '$work/run.err' && ! grep -q 'Schritt' '$work/run.txt' && grep -q 'Keine Daten' '$work/run.txt'"
check "the report gives what the repair met" \
    test "$(jq -c '.diagnostics[0]' "$work/german.jsonl" | tail -1)" = \
         '{"code":"no-pages","offset":0,"object":0,"message":"no page object survived"}'
check "the report names every candidate not made, and why" \
    test "$(jq -r '[.diagnostics[1:][] | .code + " " + .message] | join("|")' "$work/german.jsonl" | tail -1)" = \
         "tool-failed nopages.pdf_image_Rep.pdf: Trelvex exited with status 1: Trelvex: no page drawn (the file has 0)|not-tried nopages.pdf_Rep1.pdf: not tried: its input did not render|not-tried nopages.pdf_image2_Rep.pdf: not tried: there is no rebuild to make it from|not-tried nopages.pdf_Rep2.pdf: not tried: there is no rebuild to make it from"
"$cli" repair -o "$work/out" -q "$work/nopages.pdf" >"$work/quiet.txt" 2>&1
check "-q prints the result table only" test "$(grep -v '^$' "$work/quiet.txt" | head -c 4)|$(grep -c 'Step' "$work/quiet.txt")" = "File|0"
"$cli" repair -o "$work/out" -q --report "$work/quiet.jsonl" "$work/nopages.pdf" >"$work/quiet.txt" 2>&1
check "-q with --report prints nothing but errors" test ! -s "$work/quiet.txt"
"$cli" repair -o "$work/out" -v "$work/nopages.pdf" >"$work/verbose.txt" 2>/dev/null
check "-v shows what the repair met under the file" grep -q "^    \[no-pages\] no page object survived" "$work/verbose.txt"
check "a file that cannot be opened prints no step of a rebuild that never starts" \
    sh -c "! grep 'missing.pdf' '$work/run.err' | grep -q -e 'Schritt' -e 'Datei'"
check "a file that cannot be opened is given the system's reason" \
    test "$(jq -r 'select(.outcome == "cannot-open") | .diagnostics[0].message' "$work/german.jsonl")" = \
         "the file cannot be opened: No such file or directory"
check "a file that cannot be opened gets no other candidate tried, and its row says why" \
    sh -c "test \"\$(jq -r 'select(.outcome == \"cannot-open\") | [.diagnostics[].code] | join(\",\")' '$work/german.jsonl')\" = cannot-open,not-tried &&
           grep -q 'Die Datei kann nicht geöffnet werden: No such file or directory; kein Kandidat wurde versucht' '$work/run.txt'"
check "the report's outcome is a code, its status the displayed text" \
    test "$(jq -r '.outcome + "|" + .status' "$work/german.jsonl" | tr '\n' ' ')" = \
         "cannot-open|Quelldatei kann nicht geöffnet werden no-data|Keine Daten gefunden "
check "destination created" test -d "$work/out"
check "missing file row, in German" grep -q "missing.pdf *Quelldatei kann nicht geöffnet werden" "$work/run.txt"
check "no data row, in German" grep -q "nopages.pdf *Keine Daten gefunden" "$work/run.txt"
check "non-PDF name left out" grep -q "left out: .*notes.txt" "$work/run.err"
check "result table header, in German" grep -q "^Datei *Ergebnis *Ausgabeordner" "$work/run.txt"
check "empty output folders removed" test -z "$(ls -A "$work/out")"
check "source unchanged" cmp -s "$work/nopages.pdf" "$work/nopages.orig"

"$cli" --version | grep -q "^mendarix-cli [0-9]"
check "version" test $? -eq 0

"$cli" repair --jobs 0 a.pdf >/dev/null 2>&1
check "--jobs 0 is bad usage" test $? -eq 2

mkdir -p "$work/listdir"
"$cli" repair -o "$work/out" --files-from "$work/listdir" >"$work/listdir.txt" 2>&1
check "--files-from naming a folder is bad usage" test $? -eq 2
check "--files-from naming a folder says so" grep -q "is a folder" "$work/listdir.txt"

# A report path that is a link (another user's trap in a shared folder): refused
# before any work, and what the link names is never touched.
echo "precious" >"$work/victim"
ln -s "$work/victim" "$work/linked.jsonl"
"$cli" repair -o "$work/linked-out" --no-tools --report "$work/linked.jsonl" "$work/nopages.pdf" >/dev/null 2>&1
check "--report through a link exits 2" test $? -eq 2
check "--report through a link leaves its target alone" test "$(cat "$work/victim")" = precious
check "--report through a link does no work" test ! -e "$work/linked-out"
"$cli" repair -o "$work/out" --no-tools --report "$work/nofolder/r.jsonl" "$work/nopages.pdf" >/dev/null 2>&1
check "an unwritable report path is found before the batch" test $? -eq 2

"$cli" repair -o "$work/lang" --language french "$work/été.pdf" >"$work/lang.txt" 2>&1
check "--language in any letter case" grep -q "^Fichier *Résultat *Dossier de sortie" "$work/lang.txt"
check "the table lines up names with accents" \
    test "$(grep -o '^Fichier *' "$work/lang.txt" | LC_ALL=C.UTF-8 wc -m)" -eq \
         "$(grep -o '^/[^ ]*été.pdf *' "$work/lang.txt" | LC_ALL=C.UTF-8 wc -m)"

# damaged_pdf FILE PAGES: a PDF whose table and trailer were cut off.
damaged_pdf() {
    {
        printf '%%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n'
        printf '2 0 obj\n<< /Type /Pages /Kids ['
        for p in $(seq 1 "$2"); do printf ' %d 0 R' $((10 + 2 * p)); done
        printf ' ] /Count %d /MediaBox [0 0 200 100] >>\nendobj\n' "$2"
        printf '3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n'
        for p in $(seq 1 "$2"); do
            text="BT /F1 20 Tf 20 40 Td (Page $p of $1) Tj ET"
            printf '%d 0 obj\n<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>\nendobj\n' \
                $((10 + 2 * p)) $((11 + 2 * p))
            printf '%d 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n' $((11 + 2 * p)) ${#text} "$text"
        done
        printf '%%%%EOF\n'
    } >"$1"
}

# A batch with names that collide and one file with no page.
mkdir -p "$work/batch/a" "$work/batch/b/deep"
damaged_pdf "$work/batch/a/report.pdf" 2
damaged_pdf "$work/batch/b/Report.pdf" 3
damaged_pdf "$work/batch/b/deep/other.PDF" 1
# With an /ID, which a rewrite must not make anew on every run.
printf 'trailer\n<< /Root 1 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>] >>\n' \
    >>"$work/batch/b/deep/other.PDF"
damaged_pdf "$work/batch/b/deep/report.pdf" 4
cp "$work/nopages.pdf" "$work/batch/a/empty.pdf"
echo "not a pdf" >"$work/batch/b/notes.txt"

"$cli" repair -r -o "$work/j1" --jobs 1 "$work/batch" >"$work/j1.txt" 2>&1
check "a batch with a failing file exits 1" test $? -eq 1
check "-r takes the PDFs under a folder in name order" \
    test "$(grep -c '^/.*batch/' "$work/j1.txt")" -eq 5 -a \
    "$(grep '^/.*batch/' "$work/j1.txt" | cut -d' ' -f1 | tr '\n' ' ')" = \
    "$work/batch/a/empty.pdf $work/batch/a/report.pdf $work/batch/b/Report.pdf $work/batch/b/deep/other.PDF $work/batch/b/deep/report.pdf "
"$cli" repair -r -o "$work/j3" --jobs 3 "$work/batch" >/dev/null 2>&1
check "--jobs 1 and --jobs 3 make the same folders, byte for byte" diff -r "$work/j1" "$work/j3"
check "the rewrites keep the source's /ID" grep -qa "/ID\[<0123456789ABCDEF0123456789ABCDEF>" \
    "$work/j1/OTHER.PDF/other.PDF_Rep1.pdf"
check "every candidate of a file is made" test "$(ls "$work/j1/(1)REPORT.PDF" | wc -l)" -eq 5

printf '%s\0' "$work/batch/a/report.pdf" "$work/batch/b/Report.pdf" | "$cli" repair -o "$work/nul" -0 --files-from - \
    --no-tools >/dev/null 2>&1
check "--files-from - with -0" test -f "$work/nul/REPORT.PDF/report.pdf" -a -f "$work/nul/(1)REPORT.PDF/Report.pdf"
printf '%s\n' "$work/batch/a/report.pdf" "$work/batch/b/Report.pdf" >"$work/list.txt"
"$cli" repair -o "$work/nul" --files-from "$work/list.txt" --no-tools --skip-existing >"$work/skip.txt" 2>&1
check "--skip-existing leaves repaired files alone" test $? -eq 0 -a "$(grep -c 'Already repaired' "$work/skip.txt")" -ge 2
check "--skip-existing makes no new folder" test "$(ls "$work/nul" | wc -l)" -eq 2

# The report: one JSON object per listed file, in the order given, read by jq.
"$cli" repair -o "$work/rep" --report - "$work/batch/a/report.pdf" "$work/missing.pdf" "$work/batch/b/Report.pdf" \
    >"$work/report.jsonl" 2>"$work/report.err"
check "the report is one JSON object per file" test "$(jq -c . "$work/report.jsonl" | wc -l)" -eq 3
check "the report keeps the order given" test "$(jq -r .source "$work/report.jsonl" | tr '\n' ' ')" = \
    "$work/batch/a/report.pdf $work/missing.pdf $work/batch/b/Report.pdf "
check "the report recommends a candidate of its own folder" \
    test "$(jq -r 'select(.recommended != null) | .recommended | startswith("'"$work"'/rep/")' "$work/report.jsonl" |
            sort -u)" = true
check "the report assesses every candidate" \
    test "$(jq '[.candidates[] | select(.assessed and .pagesAlike > 0 and .poppler.textCharacters > 0 or
                                        (.file | test("image")))] | length' "$work/report.jsonl" |
            tr '\n' ' ')" = "5 0 5 "
check "with the report on stdout the table goes to stderr" grep -q "Recommended" "$work/report.err"

# A file name that is not UTF-8: the report stays strict UTF-8 JSON and keeps the exact bytes.
bad_name=$(printf 'caf\xe9.pdf')
cp "$work/batch/a/report.pdf" "$work/$bad_name"
"$cli" repair -o "$work/latin1" --no-tools --jobs 2000000000 --report "$work/latin1.jsonl" "$work/$bad_name" \
    >/dev/null 2>&1
check "--jobs beyond the machine is capped, and the run succeeds" test $? -eq 0
check "--no-tools leaves one candidate: recommended, not assessed" \
    test "$(jq -r '[.reason, (.candidates | length), .candidates[0].assessed] | join(" ")' "$work/latin1.jsonl")" = \
         "the only candidate 1 false"
check "a name that is not UTF-8 gives strict UTF-8 JSON" \
    sh -c "iconv -f UTF-8 -t UTF-8 '$work/latin1.jsonl' >/dev/null && jq -e . '$work/latin1.jsonl' >/dev/null"
check "the report keeps such a name's bytes" \
    test "$(jq -r .sourceBytes "$work/latin1.jsonl" | base64 -d)" = "$work/$bad_name"

if [ -n "$samples" ]; then
    "$cli" repair -o "$work/samples" --report "$work/samples.jsonl" "$samples"/*.pdf >/dev/null 2>&1
    check "the bundled samples' report: an object per sample, each with a recommended candidate" \
        test "$(jq -r '.recommended != null' "$work/samples.jsonl" | sort -u | tr '\n' ' ')" = "true " -a \
             "$(jq -c . "$work/samples.jsonl" | wc -l)" -eq "$(ls "$samples"/*.pdf | wc -l)"
    check "the bundled samples' report follows its schema" /usr/bin/python3 -c '
import json, sys, jsonschema
schema = json.load(open(sys.argv[1]))
for line in open(sys.argv[2], encoding="utf-8"):
    jsonschema.validate(json.loads(line), schema, cls=jsonschema.Draft202012Validator)
' "$(dirname "$0")/../../docs/report.schema.json" "$work/samples.jsonl"
    check "the catalog-less sample recommends what was made of its salvage: the smaller rewrite, which ties with it" \
        grep -q '"recommended":"[^"]*no-catalog-root.pdf_Rep2.pdf"' "$work/samples.jsonl"
fi

# check: what a rebuild would find, nothing written, 0 only when sound.
if [ -n "$samples" ]; then
    mkdir -p "$work/checking" && cd "$work/checking"
    "$cli" check "$samples/undamaged.pdf" >"$work/sound.txt" 2>&1
    check "check exits 0 for a sound file and says what it holds" \
        sh -c "test $? -eq 0 && grep -qx '.*undamaged.pdf: sound: 4 pages, not encrypted' '$work/sound.txt'"
    "$cli" check --report "$work/check.jsonl" "$samples/undamaged.pdf" "$samples/truncated.pdf" \
        "$samples/no-xref-trailer.pdf" "$work/missing.pdf" >"$work/damaged.txt" 2>&1
    check "check exits 1 when a file is damaged or cannot be checked" test $? -eq 1
    check "check names what the rebuild drops under the file" \
        grep -q "^    \[no-endobj\] offset 913: object header without endobj: not copied" "$work/damaged.txt"
    check "check tells a lost table although every object survived" \
        test "$(jq -r 'select(.source | endswith("no-xref-trailer.pdf")) | .verdict + " " + .diagnostics[0].code' "$work/check.jsonl")" = \
             "damaged xref-damaged"
    check "check's report gives each file's verdict in order" \
        test "$(jq -r .verdict "$work/check.jsonl" | tr '\n' ' ')" = "sound damaged damaged failed "
    check "check's report follows its schema" /usr/bin/python3 -c '
import json, sys, jsonschema
docs = sys.argv[1]
schema = json.load(open(docs + "/check-report.schema.json"))
report = json.load(open(docs + "/report.schema.json"))
# Its diagnostics are the repair report'"'"'s: its $ref resolves against that schema'"'"'s $id.
resolver = jsonschema.RefResolver.from_schema(schema, store={report["$id"]: report})
validator = jsonschema.Draft202012Validator(schema, resolver=resolver)
for line in open(sys.argv[2], encoding="utf-8"):
    validator.validate(json.loads(line))
' "$(dirname "$0")/../../docs" "$work/check.jsonl"
    check "check writes nothing where it runs" test -z "$(ls -A "$work/checking")"
    "$cli" check -q "$samples/truncated.pdf" >"$work/check-quiet.txt" 2>&1
    check "check -q prints nothing, its exit status tells" sh -c "test $? -eq 1 && test ! -s '$work/check-quiet.txt'"
    "$cli" check -q "$work/missing.pdf" >"$work/check-quiet.txt" 2>"$work/check-quiet.err"
    check "check -q says on standard error which file it could not check" \
        sh -c "test $? -eq 1 && test ! -s '$work/check-quiet.txt' && grep -q 'missing.pdf: not checked' '$work/check-quiet.err'"
    cd - >/dev/null
fi

"$cli" repair -o "$work/best" --keep best "$work/batch/b/Report.pdf" >/dev/null 2>&1
check "--keep best leaves exactly the recommended file" test "$(ls "$work/best/REPORT.PDF" | wc -l)" -eq 1

# A destination other users can write into, without the sticky bit: one of
# them could swap an output folder for a link mid-run. Said, not refused.
mkdir -p "$work/shared"
chmod 0777 "$work/shared"
"$cli" repair -o "$work/shared" --no-tools "$work/batch/a/report.pdf" >/dev/null 2>"$work/shared.err"
check "a destination others can write into is warned of" grep -q "other users can write into" "$work/shared.err"
chmod +t "$work/shared"
"$cli" repair -o "$work/shared" --no-tools "$work/batch/b/Report.pdf" >/dev/null 2>"$work/shared.err"
check "with the sticky bit it is not" sh -c "! grep -q 'other users' '$work/shared.err'"
# ... and one in its parent could swap the destination itself.
"$cli" repair -o "$work/shared/out/" --no-tools "$work/batch/a/report.pdf" >/dev/null 2>"$work/shared.err"
check "a destination whose parent others can write into is not warned of with the sticky bit" \
    sh -c "! grep -q 'other users' '$work/shared.err'"
chmod -t "$work/shared"
"$cli" repair -o "$work/shared/out/" --no-tools "$work/batch/b/Report.pdf" >/dev/null 2>"$work/shared.err"
check "a destination whose parent others can write into is warned of" \
    grep -q "other users can write into $work/shared and .*could move the destination" "$work/shared.err"

# Four shards of one batch at once into one destination: every file gets its
# own folder, exactly once, each with a complete rebuild.
for i in $(seq 1 12); do damaged_pdf "$work/batch/shard-$((i % 5)).pdf" $((i % 3 + 1)); cp "$work/batch/shard-$((i % 5)).pdf" "$work/batch/copy-$i.pdf"; done
ls "$work"/batch/copy-*.pdf "$work"/batch/shard-*.pdf "$work"/batch/shard-*.pdf | \
    parallel --pipe -N5 -j4 "$cli" repair -o "$work/shards" --jobs 1 --files-from - >/dev/null 2>&1
check "four shards: one folder per listed file" test "$(ls "$work/shards" | wc -l)" -eq 22
complete=0
for folder in "$work/shards"/*; do
    rebuilt=$(ls "$folder" | grep -iv '_rep' | head -1)
    qpdf --check "$folder/$rebuilt" >/dev/null 2>&1 && complete=$((complete + 1))
done
check "four shards: every folder holds a complete rebuild" test "$complete" -eq 22
check "four shards: nothing half written is left" test -z "$(find "$work/shards" -name '.partial-*')"

# A program folder whose renderer never ends: the tool's time limit, and the
# second Ctrl+C, which must end the tool too.
mkdir -p "$work/prog"
cp "$cli" "$(dirname "$cli")/mendarix-engine" "$work/prog/"
printf '#!/bin/sh\necho $$ > "%s/tool.pid"\nexec sleep 60\n' "$work" >"$work/prog/Trelvex"
printf '#!/bin/sh\nexit 1\n' >"$work/prog/Trelvex1"
chmod +x "$work/prog/Trelvex" "$work/prog/Trelvex1"
"$work/prog/mendarix-cli" repair -o "$work/slow" --tool-timeout 1 "$work/batch/a/report.pdf" >"$work/slow.txt" 2>&1
check "a tool past --tool-timeout is ended and its candidate named" \
    grep -q "report.pdf_image_Rep.pdf: skipped: its tool ran past the time limit" "$work/slow.txt"

rm -f "$work/tool.pid"
"$work/prog/mendarix-cli" repair -o "$work/stopped" --jobs 1 "$work/batch/a/report.pdf" "$work/batch/b/Report.pdf" \
    >"$work/stopped.txt" 2>&1 &
cli_pid=$!
for _ in $(seq 1 600); do [ -s "$work/tool.pid" ] && break; sleep 0.1; done
kill -INT "$cli_pid"; sleep 0.3; kill -INT "$cli_pid"
for _ in $(seq 1 300); do kill -0 "$cli_pid" 2>/dev/null || break; sleep 0.1; done
check "the second Ctrl+C ends the program at once" sh -c "! kill -0 $cli_pid 2>/dev/null"
wait "$cli_pid"
check "the second Ctrl+C exits 130" test $? -eq 130
check "the second Ctrl+C ends the running tool" sh -c "! kill -0 $(cat "$work/tool.pid") 2>/dev/null"
check "the work folder is removed" test -z "$(ls "$work/prog" | grep -v -e mendarix-cli -e mendarix-engine -e Trelvex)"
check "files not reached stay Pending.." grep -q "Report.pdf *Pending\.\." "$work/stopped.txt"
check "the file cut off reads Stopped" grep -q "a/report.pdf *Stopped" "$work/stopped.txt"

# One Ctrl+C during check finishes the file under way and stops: the run's own
# status (1: files were left unchecked), as repair gives it; 130 is a second's.
mkdir -p "$work/many"
for i in $(seq 1 300); do cp "$work/batch/a/report.pdf" "$work/many/copy-$i.pdf"; done
"$cli" check "$work"/many/copy-*.pdf >"$work/checked.txt" 2>&1 &
cli_pid=$!
for _ in $(seq 1 600); do [ -s "$work/checked.txt" ] && break; sleep 0.05; done
kill -INT "$cli_pid"
wait "$cli_pid"
check "one Ctrl+C during check exits with the run's status, 1" test $? -eq 1
check "one Ctrl+C during check leaves the files after it unchecked" test "$(grep -c 'copy-' "$work/checked.txt")" -lt 300

# SIGTERM ends the run at once as the second Ctrl+C does, and exits 143; the
# report says which file was not reached.
rm -f "$work/tool.pid"
"$work/prog/mendarix-cli" repair -o "$work/termed" --jobs 1 --report "$work/termed.jsonl" "$work/batch/a/report.pdf" \
    "$work/batch/b/Report.pdf" >/dev/null 2>&1 &
cli_pid=$!
for _ in $(seq 1 600); do [ -s "$work/tool.pid" ] && break; sleep 0.1; done
kill -TERM "$cli_pid"
wait "$cli_pid"
check "SIGTERM exits 143" test $? -eq 143
check "SIGTERM ends the running tool" sh -c "! kill -0 $(cat "$work/tool.pid") 2>/dev/null"
check "after SIGTERM the report names the file cut off and the one not reached" \
    test "$(jq -r .outcome "$work/termed.jsonl" | tr '\n' ' ')" = "stopped pending "

# A command line killed outright (kill -9) takes its running tool with it.
rm -f "$work/tool.pid"
"$work/prog/mendarix-cli" repair -o "$work/killed" "$work/batch/a/report.pdf" >/dev/null 2>&1 &
cli_pid=$!
for _ in $(seq 1 600); do [ -s "$work/tool.pid" ] && break; sleep 0.1; done
kill -9 "$cli_pid"
wait "$cli_pid" 2>/dev/null
for _ in $(seq 1 300); do kill -0 "$(cat "$work/tool.pid")" 2>/dev/null || break; sleep 0.1; done
check "a killed command line leaves no tool running" sh -c "! kill -0 $(cat "$work/tool.pid") 2>/dev/null"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
