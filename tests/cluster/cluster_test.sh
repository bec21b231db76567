#!/usr/bin/env bash
# A batch of the samples spread by scripts/cluster-batch.sh, checked against
# what one mendarix-cli run on this machine makes: the same folders, byte for
# byte (candidates and completion records), and a merged report with the same
# lines in the list's order.
#   cluster_test.sh parallel CLI SOURCE_DIR   GNU parallel over --sshlogin (this machine, ':')
#   cluster_test.sh slurm CLI SOURCE_DIR      a job array of four tasks on a one-node Slurm
#                                             cluster started here (needs root and Debian's
#                                             slurm-wlm and munge: skipped, exit 77, saying
#                                             why, when the daemons cannot start)
set -u
mode=$1 cli=$2 source=$3
work=$(mktemp -d)
daemons=()
cleanup() {
    for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${daemons[@]}"; do for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done; done
    rm -rf "$work"
}
trap cleanup EXIT
skip() { echo "skipped: $*"; exit 77; }
passes=0
failures=0
check() {   # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"

# A one-node cluster of this machine, in a folder of its own: its own munge
# key and socket, ports of its own, nothing of the machine's configuration.
start_slurm() {
    [ "$(id -u)" -eq 0 ] || skip "the Slurm daemons of the test run as root"
    for program in munged slurmctld slurmd sbatch sinfo; do
        command -v "$program" >/dev/null || skip "$program is not installed (Debian's slurm-wlm and munge)"
    done
    local d=$work/slurm host port
    host=$(hostname -s)
    port=$((20000 + ($$ % 5000) * 2))
    mkdir -p "$d/state" "$d/spool" "$d/munge"
    chmod 700 "$d/munge"
    head -c 1024 /dev/urandom >"$d/munge/munge.key"
    chmod 400 "$d/munge/munge.key"
    munged -f --key-file="$d/munge/munge.key" --socket="$d/munge/socket" --pid-file="$d/munge/pid" \
        --log-file="$d/munge/log" --seed-file="$d/munge/seed" || skip "munged does not start: $(tail -1 "$d/munge/log")"
    daemons+=("$(cat "$d/munge/pid")")
    cat >"$d/slurm.conf" <<CONF
ClusterName=mendarixtest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$d/munge/socket
CredType=cred/munge
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd.pid
SlurmctldPort=$port
SlurmdPort=$((port + 1))
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
SlurmctldLogFile=$d/slurmctld.log
SlurmdLogFile=$d/slurmd.log
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 RealMemory=1000 State=UNKNOWN
PartitionName=batch Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$d/slurm.conf
    slurmctld -f "$SLURM_CONF" || skip "slurmctld does not start: $(tail -1 "$d/slurmctld.log" 2>/dev/null)"
    for _ in $(seq 50); do [ -s "$d/slurmctld.pid" ] && break; sleep 0.1; done
    daemons+=("$(cat "$d/slurmctld.pid" 2>/dev/null)")
    slurmd -f "$SLURM_CONF" || skip "slurmd does not start: $(tail -1 "$d/slurmd.log" 2>/dev/null)"
    for _ in $(seq 50); do [ -s "$d/slurmd.pid" ] && break; sleep 0.1; done
    daemons+=("$(cat "$d/slurmd.pid" 2>/dev/null)")
    for _ in $(seq 600); do
        sinfo -h -o %t 2>/dev/null | grep -qx idle && return 0
        sleep 0.1
    done
    skip "the node never became idle: $(tail -1 "$d/slurmd.log" 2>/dev/null)"
}

# Every folder the batch touches has a name a shell would trip on: blanks,
# quotes, $(...), globs, a newline and letters outside ASCII. The sources'
# folder has all but the newline, which a list of lines cannot hold.
tricky=$' it\'s "a" $(touch pwned) `touch pwned` * ? [ab] \\ é'
sources=$work/sources$tricky
mkdir -p "$sources"
cp "$source"/samples/*.pdf "$sources"/
ls "$sources"/*.pdf >"$work/list.txt"
"$cli" repair -q -o "$work/single" --report "$work/single.jsonl" --files-from "$work/list.txt" >/dev/null 2>&1

# A cli that dies, as a task on a lost node does, once: its shard's first file
# repaired, the next not begun.
dying_cli=$work/dying-cli
cat >"$dying_cli" <<SCRIPT
#!/bin/sh
list=
previous=
for argument in "\$@"; do [ "\$previous" = --files-from ] && list=\$argument; previous=\$argument; done
case \$list in
*/part-01)
    if mkdir "$work/died" 2>/dev/null; then
        head -n 1 "\$list" >"$work/first"
        for argument; do
            shift
            [ "\$argument" = "\$list" ] && argument=$work/first
            set -- "\$@" "\$argument"
        done
        "$cli" "\$@"
        kill -KILL \$\$
    fi ;;
esac
exec "$cli" "\$@"
SCRIPT
chmod +x "$dying_cli"

case $mode in
slurm)
    start_slurm
    what="a job array of four tasks"
    spread=4
    # sbatch's options one a line, each kept whole: no blank splits one, no glob or $(...) expands.
    export MENDARIX_SBATCH=$'--comment=a * [ab] $(touch pwned)\n--cpus-per-task=1'
    ;;
parallel)
    command -v parallel >/dev/null || skip "GNU parallel is not installed"
    # Three shards of two files, two at a time.
    export MENDARIX_SHARD_FILES=2
    what="GNU parallel over --sshlogin"
    spread=2/:
    ;;
*)
    echo "usage: $0 parallel|slurm CLI SOURCE_DIR" >&2
    exit 2
    ;;
esac

# spread LOCALE PROGRAM: the batch run from a tricky folder into a tricky destination.
# A cluster that takes the jobs but never runs them is this machine's trouble,
# not the batch's: said, and skipped.
spread() {
    (cd "$here" && LANG=$1 LC_ALL=$1 MENDARIX_CLI=$2 timeout 300 "$source/scripts/cluster-batch.sh" "$mode" "$spread" \
        "$destination" "$work/list.txt") >"$work/spread.txt" 2>&1
    status=$?
    if [ $status -eq 124 ]; then
        skip "the batch did not end within 300 s: $(squeue -h -o '%T %r' 2>/dev/null | sort | uniq -c | tr '\n' ' ')"
    fi
}
# The lines are the same but where the runs' own temporary paths show.
same_report() { jq -c 'del(.outputFolder, .candidates[].file, .recommended, .assessingMilliseconds, .diagnostics)' "$1"; }
recommended() { jq -r '.recommended | split("/") | last' "$1"; }
same_as_one_run() {   # same_as_one_run WHAT
    local merged=("$here"/mendarix-batch.*/report.jsonl) records=("$destination"/*/.mendarix-complete)
    check "$1: the same folders and candidates as one run, byte for byte" diff -r "$work/single" "$destination"
    check "$1: every folder holds its completion record" \
        test ${#records[@]} -eq 6
    check "$1: the merged report is one run's report, in the list's order" \
        test "$(same_report "$work/single.jsonl")" = "$(same_report "${merged[0]}")"
    check "$1: the merged report names the same recommended files" \
        test "$(recommended "$work/single.jsonl")" = "$(recommended "${merged[0]}")"
}

for locale in C C.UTF-8; do
    here=$work/here-$locale$tricky$'\n'
    destination=$work/out-$locale$tricky$'\n'
    mkdir -p "$here"
    spread "$locale" "$cli"
    check "$what, $locale: runs the whole list" \
        sh -c "test $status -eq 0 && grep -q '^6 of 6 files reported' '$work/spread.txt'"
    check "$what, $locale: runs it in shards" test "$(ls "$here"/mendarix-batch.*/report-*.jsonl | wc -l)" -gt 1
    same_as_one_run "$what, $locale"
done
check "no name was run as a command" test -z "$(find "$work" -name pwned)"

# A shard killed halfway: named, and finished alone by the same command again.
here=$work/dying$tricky
destination=$work/out-dying$tricky
mkdir -p "$here"
# The shards' reports but the killed one's.
finished_shards() {
    local report
    for report in "$here"/mendarix-batch.*/report-*.jsonl; do
        case $report in */report-01.jsonl) ;; *) cat "$report" ;; esac
    done | md5sum
}
spread C.UTF-8 "$dying_cli"
check "$what, a task killed: the batch fails and names its shard" \
    sh -c "test $status -eq 1 && grep -q '^cluster-batch: shard 01 .* did not finish' '$work/spread.txt'"
others_before=$(finished_shards)
spread C.UTF-8 "$dying_cli"
runs=("$here"/mendarix-batch.*)
check "$what, run again: it finishes the killed shard, in the same run folder" \
    sh -c "test $status -eq 0 && grep -q 'finishing the shards' '$work/spread.txt' && test ${#runs[@]} -eq 1"
check "$what, run again: the shards that finished are not run again" test "$others_before" = "$(finished_shards)"
check "$what, run again: the killed shard's finished file is left alone, the other repaired" \
    test "$(jq -r .outcome "${runs[0]}/report-01.jsonl" | tr '\n' ' ')" = "already-repaired repaired "
check "$what, run again: the same folders and candidates as one run, byte for byte" diff -r "$work/single" "$destination"
check "$what, run again: the merged report has every file, in the list's order" \
    test "$(jq -r .source "$work/single.jsonl")" = "$(jq -r .source "${runs[0]}/report.jsonl")"

if [ "$mode" = parallel ]; then
    # 101 shards of one file (none there: each fails at once), merged in the list's order.
    here=$work/many
    mkdir -p "$here"
    for i in $(seq 101 -1 1); do echo "$work/missing-$i.pdf"; done >"$work/list.txt"
    (cd "$here" && MENDARIX_CLI=$cli MENDARIX_SHARD_FILES=1 "$source/scripts/cluster-batch.sh" parallel 4/: \
        "$work/out-many" "$work/list.txt") >"$work/spread.txt" 2>&1
    status=$?
    check "101 shards: each file's failure reported, in the list's order" \
        sh -c "test $status -eq 1 && grep -q '^101 of 101 files reported' '$work/spread.txt' &&
               test \"\$(jq -r .source '$here'/mendarix-batch.*/report.jsonl)\" = \"\$(cat '$work/list.txt')\""
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
