#!/usr/bin/env bash
# Runs one batch of PDF files across machines, into one destination on a file
# system they share: the list is cut into shards in its order, each shard is
# one mendarix-cli run, and the shards' reports are merged in that order.
#
#   scripts/cluster-batch.sh slurm TASKS DEST LIST [MENDARIX-CLI OPTION]...
#       a Slurm job array of TASKS tasks (sbatch --array), each one shard;
#       sbatch's own options come from $MENDARIX_SBATCH (e.g. "--cpus-per-task=8
#       --partition=batch") and its environment (SBATCH_PARTITION, ...); each
#       task works on as many files at once as it was given CPUs
#   scripts/cluster-batch.sh parallel LOGINS DEST LIST [MENDARIX-CLI OPTION]...
#       GNU parallel over --sshlogin LOGINS (e.g. 8/node1,8/node2), one shard
#       of $MENDARIX_SHARD_FILES files (500) a job slot
#
# LIST names one file a line. The run's folder (made in the current folder, so
# on the shared file system when the current folder is) keeps the shards
# (part-NN), each shard's report (report-NN.jsonl), its log (log-NN.txt) and
# the merged report.jsonl, one line a listed file in the list's order. The
# program is mendarix-cli on the machines' PATH, or $MENDARIX_CLI.
# Exit status: 0 when every shard exited 0, 1 otherwise, 2 on bad usage.
set -euo pipefail
usage() { sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 4 ] || usage
engine=$1 spread=$2 destination=$3 list=$4
shift 4
[ -r "$list" ] || { echo "cluster-batch: cannot read the list $list" >&2; exit 2; }
cli=${MENDARIX_CLI:-mendarix-cli}
case $cli in */*) cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli") ;; esac
mkdir -p "$destination"
destination=$(cd "$destination" && pwd)
run=$(mktemp -d "$PWD/mendarix-batch.XXXXXX")
chmod 755 "$run"

grep -v '^$' "$list" >"$run/files" || true
files=$(wc -l <"$run/files")
[ "$files" -gt 0 ] || { echo "cluster-batch: the list $list names no file" >&2; exit 2; }

# Shards in the list's order: part-00 holds the first files, and so on.
shard_count() { local wanted=$1; [ "$wanted" -gt "$files" ] && wanted=$files; echo "$wanted"; }

case $engine in
slurm)
    [[ $spread =~ ^[1-9][0-9]*$ ]] || usage
    shards=$(shard_count "$spread")
    split -n "l/$shards" -d -a 2 "$run/files" "$run/part-"
    # The task's script: every path quoted, no --wrap line to split.
    {
        echo '#!/bin/sh'
        printf 'n=$(printf %%02d "$SLURM_ARRAY_TASK_ID")\n'
        printf 'exec %q repair -o %q --jobs "${SLURM_CPUS_PER_TASK:-1}" --files-from %q/part-$n --report %q/report-$n.jsonl' \
            "$cli" "$destination" "$run" "$run"
        for option in "$@"; do printf ' %q' "$option"; done
        printf ' >%q/log-$n.txt 2>&1\n' "$run"
    } >"$run/task.sh"
    chmod +x "$run/task.sh"
    status=0
    # shellcheck disable=SC2086  # MENDARIX_SBATCH holds several options
    sbatch --wait --array="0-$((shards - 1))" --job-name=mendarix --output=/dev/null ${MENDARIX_SBATCH:-} \
        "$run/task.sh" || status=1
    ;;
parallel)
    [ -n "$spread" ] || usage
    command -v parallel >/dev/null || { echo "cluster-batch: GNU parallel is not installed" >&2; exit 2; }
    status=0
    # One shard a job slot; {#} numbers them in the list's order.
    parallel --pipe -N "${MENDARIX_SHARD_FILES:-500}" --keep-order --sshlogin "$spread" \
        "$(printf '%q repair -o %q --jobs 1 --files-from - --report %q/report-$(printf %%02d $(({#} - 1))).jsonl' \
            "$cli" "$destination" "$run")$(for option in "$@"; do printf ' %q' "$option"; done)" \
        <"$run/files" >"$run/log.txt" 2>&1 || status=1
    ;;
*)
    usage
    ;;
esac

# One report, in the list's order: the shards' reports one after the other.
if ls "$run"/report-*.jsonl >/dev/null 2>&1; then
    jq -c . $(ls "$run"/report-*.jsonl | sort) >"$run/report.jsonl"
fi
merged=$( [ -f "$run/report.jsonl" ] && wc -l <"$run/report.jsonl" || echo 0)
echo "$merged of $files files reported: $run/report.jsonl"
[ "$merged" -eq "$files" ] || status=1
exit "$status"
