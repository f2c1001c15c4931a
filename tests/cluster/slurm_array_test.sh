#!/usr/bin/env bash
# The Slurm job array of docs/scale-out.md, its blocks run as the document writes them (the
# example folders replaced), on a one-node cluster started here alone: munged with a key of its
# own, slurmctld and slurmd for this host's name, their state in a temporary folder, no cgroups.
#   - The array converts a list of generated clips, one of them long.
#   - The long clip's task, caught converting, is cancelled with SIGTERM (scancel --full): it ends
#     with 143 and leaves nothing of its output, under any name.
#   - The same array submitted again converts exactly that clip and skips the others.
# At the end every input has one whole output, converted once, and no .partial file is left.
# Skips (77) when a daemon cannot start here, with the daemon's own message.
#   slurm_array_test.sh BIN_DIR SCALE_OUT_DOC FIXTURE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=cluster_lib.sh
. "$here/cluster_lib.sh"
setup "$@"
require munged munge slurmctld slurmd sbatch scancel squeue scontrol sinfo

# munge: the key the cluster's daemons and commands share.
mkdir -m 755 "$work/munge"
head -c 1024 /dev/urandom >"$work/munge/munge.key"
chmod 400 "$work/munge/munge.key"
start_daemon munged 10 test -S "$work/munge/socket" -- \
  munged --foreground --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munged.seed"

# One node, this machine under its own name. config_overrides lets it offer 4 CPUs on fewer
# cores, so that two tasks of 2 CPUs run at once.
node=$(hostname -s)
controller_port=$(free_port)
node_port=$(free_port "$controller_port")
mkdir -p "$work/slurm/state" "$work/slurm/spool"
export SLURM_CONF=$work/slurm/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=quorbel-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
MailProg=/bin/true
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmdParameters=config_overrides
ReturnToService=2
KillWait=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
node_idle() { [ "$(sinfo -h -n "$node" -o %T)" = idle ]; }
start_daemon slurmctld 20 scontrol ping -- slurmctld -D
start_daemon slurmd 20 node_idle -- slurmd -D
array_ended() { [ -z "$(squeue -h ${1:+-j "$1"} 2>&1)" ]; }
# Whatever a failed run leaves queued must not outlive the daemons.
cancel_every_job() {
  timeout 5 scancel --full --user "$(id -un)" 2>/dev/null || true
  for _ in $(seq 50); do
    array_ended "" && return
    sleep 0.1
  done
}
cleanup_steps+=(cancel_every_job)
# The document's two blocks: the submission (run in $work) and convert.sbatch.
submission=$(recipe "Slurm job array" 1 | with_path /shared/lib "$work/lib")
recipe "Slurm job array" 2 | with_path /shared/out "$work/out" >"$work/convert.sbatch"
submit() { # prints the array's job id
  local said
  said=$(cd "$work" && bash -euo pipefail -c "$submission") || fail "the submission failed: $said"
  sed -n 's/^Submitted batch job \([0-9]*\)$/\1/p' <<<"$said"
}

make_clips "$work/lib" clip1 clip2 clip3 clip4
make_long_clip "$work/lib/long.avi" 15
inputs=("$work"/lib/*.avi)

# First run: the long clip's task is cancelled as a scheduler preempts it.
first=$(submit)
[ -n "$first" ] || fail "sbatch named no job"
long_task=$(grep -n '/long\.avi$' "$work/files.txt" | cut -d: -f1)
long_partial_written() { [ -s "$work/out/.long.partial.mp4" ]; }
wait_until 60 "output of the long clip's task being written" long_partial_written
# scancel may answer "already completing" (exit 2021 % 256) when the task ends from the signal
# before every part of the request is through; the task's exit code says whether it arrived.
scancel --signal=TERM --full "${first}_$long_task" || true
wait_until 60 "end of array $first" array_ended "$first"
scontrol -o show job "${first}_$long_task" | grep -q 'ExitCode=143:0' ||
  fail "the cancelled task did not end with 143: $(scontrol -o show job "${first}_$long_task")"
left=$(find "$work/out" -name '*long*')
[ -z "$left" ] || fail "the cancelled task left $left"

# Second run: the same submission converts only the rest.
second=$(submit)
wait_until 60 "end of array $second" array_ended "$second"
events() { cat "$work/logs/${1}"_*.out | grep -c "\"event\":\"$2\"" || true; }
if [ "$(events "$second" job)" != 1 ] || [ "$(events "$second" skipped)" != $((${#inputs[@]} - 1)) ]; then
  fail "the second run converted $(events "$second" job) and skipped $(events "$second" skipped) of ${#inputs[@]} inputs, not 1 and the rest"
fi

check_outputs "$work/out" mp4 "${inputs[@]}"
for input in "${inputs[@]}"; do
  output=$work/out/$(basename "${input%.avi}").mp4
  written=$(cat "$work"/logs/*.out | grep -c "\"finished\":true,.*\"output\":\"$output\"" || true)
  [ "$written" = 1 ] || fail "$output was written $written times over both runs"
done
echo "$test_name: ${#inputs[@]} clips converted once each, the cancelled one on the second run, in $SECONDS s"
