#!/usr/bin/env bash
# Runs one batch of PDF files across machines, into one destination on a file
# system they share: the list is cut into shards in its order, each shard is
# one mendarix-cli run, and the shards' reports are merged in that order.
#
#   scripts/cluster-batch.sh slurm TASKS DEST LIST [MENDARIX-CLI OPTION]...
#       a Slurm job array of TASKS tasks (sbatch --array), each one shard;
#       sbatch's own options come from $MENDARIX_SBATCH, one a line (or, on
#       one line, separated by blanks), and its environment (SBATCH_PARTITION,
#       ...); each task works on as many files at once as it was given CPUs
#   scripts/cluster-batch.sh parallel LOGINS DEST LIST [MENDARIX-CLI OPTION]...
#       GNU parallel over --sshlogin LOGINS (e.g. 8/node1,8/node2), one shard
#       of $MENDARIX_SHARD_FILES files (500) a job slot
#
# LIST names one file a line (NUL-separated with the option -0). The run's
# folder (made in the current folder, so on the shared file system when the
# current folder is) keeps the shards (part-N), each shard's report
# (report-N.jsonl), its log (log-N.txt) and the merged report.jsonl, one line
# a listed file in the list's order. A shard that did not finish (its task
# killed, its node lost) is named; the same command run again finishes those
# shards alone, in the same run folder, and merges the whole report. The
# program is mendarix-cli on the machines' PATH, or $MENDARIX_CLI.
# Exit status: 0 when every shard exited 0, 1 otherwise, 2 on bad usage.
set -euo pipefail
usage() { sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 4 ] || usage
engine=$1 spread=$2 destination=$3 list=$4
shift 4
[ -r "$list" ] || { echo "cluster-batch: cannot read the list $list" >&2; exit 2; }
case $engine in
slurm) [[ $spread =~ ^[1-9][0-9]*$ ]] || usage ;;
parallel)
    [ -n "$spread" ] || usage
    command -v parallel >/dev/null || { echo "cluster-batch: GNU parallel is not installed" >&2; exit 2; }
    ;;
*) usage ;;
esac

# absolute VARIABLE FOLDER: the folder's absolute path, whatever its name holds
# (a trailing newline too, which a command substitution would drop).
absolute() { local path; path=$(cd -- "$2" && pwd -P && printf x) || return 1; printf -v "$1" '%s' "${path%$'\n'x}"; }
# A word for /bin/sh: single-quoted, the quotes within spelled '\''.
quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }

cli=${MENDARIX_CLI:-mendarix-cli}
case $cli in */*) absolute folder "${cli%/*}/" && cli=$folder/${cli##*/} ;; esac
mkdir -p -- "$destination"
absolute destination "$destination"
separator=$'\n'
for option in "$@"; do
    case $option in -0 | --null) separator='' ;; esac
done

# The listed files, in order, without empty entries.
files=()
while IFS= read -r -d "$separator" name || [ -n "$name" ]; do
    [ -n "$name" ] && files+=("$name")
done <"$list"
[ ${#files[@]} -gt 0 ] || { echo "cluster-batch: the list $list names no file" >&2; exit 2; }

if [ "$engine" = slurm ]; then
    shards=$((spread < ${#files[@]} ? spread : ${#files[@]}))
else
    per_shard=${MENDARIX_SHARD_FILES:-500}
    [[ $per_shard =~ ^[1-9][0-9]*$ ]] || { echo "cluster-batch: MENDARIX_SHARD_FILES must be a count" >&2; exit 2; }
    shards=$(((${#files[@]} + per_shard - 1) / per_shard))
fi
width=${#shards}
[ "$width" -ge 2 ] || width=2
shard_name() { printf "%0${width}d" "$1"; }
first_of() { echo $(($1 * ${#files[@]} / shards)); }   # shard i's first file, balanced

# What identifies this batch: a run folder that holds the same is its unfinished run.
identity() {
    printf '%s\0' "$engine" "$spread" "$destination" "$cli" "$@"
    printf '%s\0' "${files[@]}"
}
earlier_run() {
    local folder
    for folder in $(ls -1td -- mendarix-batch.* 2>/dev/null | grep -v '[^A-Za-z0-9._-]'); do
        [ -d "$folder" ] && [ -O "$folder" ] && [ ! -L "$folder" ] && [ ! -e "$folder/finished" ] || continue
        identity "$@" | cmp -s - "$folder/batch" && { run=$PWD/$folder; return 0; }
    done
    return 1
}

if earlier_run "$@"; then
    echo "cluster-batch: finishing the shards of $run that did not finish"
else
    run=$(mktemp -d "$PWD/mendarix-batch.XXXXXX")
    identity "$@" >"$run/batch"
    for ((i = 0; i < shards; i++)); do
        from=$(first_of "$i") to=$(first_of $((i + 1)))
        printf "%s${separator:-\\0}" "${files[@]:from:to-from}" >"$run/part-$(shard_name "$i")"
    done
fi

# The task: one shard, named by its index, in the shell that runs it. A shard
# that ran to its end leaves done-N with the run's exit status (1 when a file
# of it failed); a killed one leaves none, and is run again with its files'
# finished folders left alone.
{
    echo '#!/bin/sh'
    echo "run=$(quoted "$run")"
    echo "n=\$(printf %0${width}d \"\${1:-\$SLURM_ARRAY_TASK_ID}\")"
    printf '%s repair -o %s --jobs "${SLURM_CPUS_PER_TASK:-1}" --skip-existing' "$(quoted "$cli")" "$(quoted "$destination")"
    printf ' --files-from "$run/part-$n" --report "$run/report-$n.jsonl"'
    for option in "$@"; do printf ' %s' "$(quoted "$option")"; done
    printf ' >"$run/log-$n.txt" 2>&1\n'
    echo 'status=$?'
    echo 'case $status in 0 | 1) echo $status >"$run/done-$n" ;; esac'
    echo 'exit $status'
} >"$run/task.sh"
chmod +x "$run/task.sh"

pending=()
for ((i = 0; i < shards; i++)); do
    [ -e "$run/done-$(shard_name "$i")" ] || pending+=("$i")
done
if [ ${#pending[@]} -gt 0 ]; then
    if [ "$engine" = slurm ]; then
        if [[ ${MENDARIX_SBATCH:-} == *$'\n'* ]]; then
            mapfile -t sbatch_options <<<"$MENDARIX_SBATCH"
        else
            read -r -a sbatch_options <<<"${MENDARIX_SBATCH:-}"
        fi
        indices=$(IFS=,; echo "${pending[*]}")
        sbatch --wait --array="$indices" --job-name=mendarix --output=/dev/null \
            ${sbatch_options[@]+"${sbatch_options[@]}"} "$run/task.sh" || true
    else
        # --sshlogin runs the command in the login shell of each machine: the task's path quoted for it.
        parallel --sshlogin "$spread" "sh $(quoted "$run/task.sh") {}" ::: "${pending[@]}" \
            >>"$run/log.txt" 2>&1 || true
    fi
fi

# One report, in the list's order: the shards' reports one after the other.
status=0
unfinished=0
: >"$run/report.jsonl"
for ((i = 0; i < shards; i++)); do
    n=$(shard_name "$i")
    if [ -e "$run/done-$n" ]; then
        [ "$(cat "$run/done-$n")" = 0 ] || status=1
        jq -c . "$run/report-$n.jsonl" >>"$run/report.jsonl"
    else
        unfinished=$((unfinished + 1))
        echo "cluster-batch: shard $n (files $(($(first_of "$i") + 1)) to $(first_of $((i + 1))) of the list) did not" \
            "finish; its log is $run/log-$n.txt" >&2
    fi
done
merged=$(wc -l <"$run/report.jsonl")
echo "$merged of ${#files[@]} files reported: $run/report.jsonl"
if [ "$unfinished" -gt 0 ]; then
    echo "cluster-batch: $unfinished of $shards shards did not finish: run the same command again to finish them" >&2
    exit 1
fi
touch "$run/finished"
[ "$merged" -eq ${#files[@]} ] || status=1
exit "$status"
