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

ls "$source"/samples/*.pdf >"$work/list.txt"
"$cli" repair -q -o "$work/single" --report "$work/single.jsonl" $(cat "$work/list.txt") >/dev/null 2>&1
case $mode in
slurm)
    start_slurm
    # A cluster that takes the jobs but never runs them is this machine's
    # trouble, not the batch's: said, and skipped.
    (cd "$work" && MENDARIX_CLI=$cli timeout 300 "$source/scripts/cluster-batch.sh" slurm 4 "$work/spread" \
        "$work/list.txt") >"$work/spread.txt" 2>&1
    status=$?
    if [ $status -eq 124 ]; then
        skip "the job array did not end within 300 s: $(squeue -h -o '%T %r' 2>/dev/null | sort | uniq -c | tr '\n' ' ')"
    fi
    what="a job array of four tasks"
    ;;
parallel)
    command -v parallel >/dev/null || skip "GNU parallel is not installed"
    # Three shards of two files, two at a time.
    (cd "$work" && MENDARIX_CLI=$cli MENDARIX_SHARD_FILES=2 "$source/scripts/cluster-batch.sh" parallel 2/: \
        "$work/spread" "$work/list.txt") \
        >"$work/spread.txt" 2>&1
    status=$?
    what="GNU parallel over --sshlogin"
    ;;
*)
    echo "usage: $0 parallel|slurm CLI SOURCE_DIR" >&2
    exit 2
    ;;
esac
check "$what runs the whole list" sh -c "test $status -eq 0 && grep -q '^6 of 6 files reported' '$work/spread.txt'"
check "$what runs it in shards" test "$(ls "$work"/mendarix-batch.*/report-*.jsonl | wc -l)" -gt 1
check "$what makes what one run makes: the same folders and candidates, byte for byte" \
    diff -r "$work/single" "$work/spread"
check "every folder holds its completion record" \
    test "$(ls "$work"/spread/*/.mendarix-complete | wc -l)" -eq 6
# The lines are the same but where the runs' own temporary paths show.
same_report() { jq -c 'del(.outputFolder, .candidates[].file, .recommended, .assessingMilliseconds, .diagnostics)' "$1"; }
check "the shards' reports, merged by jq, are one run's report, in the list's order" \
    test "$(same_report "$work/single.jsonl")" = "$(same_report "$work"/mendarix-batch.*/report.jsonl)"
check "the merged report names the same recommended files" \
    test "$(jq -r '.recommended | sub(".*/"; "")' "$work/single.jsonl")" = \
         "$(jq -r '.recommended | sub(".*/"; "")' "$work"/mendarix-batch.*/report.jsonl)"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
