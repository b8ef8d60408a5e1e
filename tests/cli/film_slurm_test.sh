#!/usr/bin/env bash
# The recipe of docs/films.md with Slurm, on a cluster of one node started here: munge, slurmctld
# and slurmd with their key, sockets, state and logs in a folder of their own and ports found free,
# so that two runs at once do not meet. The job array of scripts/film-slurm over the ranges of
# --print-jobs writes the same frames as one process rendering the whole film. Every daemon is
# stopped at the end, however the test ends; a cluster that does not start fails the test.
# Usage: film_slurm_test.sh FRACTAL-RENDER FILM-SLURM (as root, as the daemons need)
set -euo pipefail
export FRACTAL_RENDER=$1
film_slurm=$2
work=$(mktemp -d)
daemons=()

stop_cluster() {
    if [[ -n ${SLURM_CONF-} && ${#daemons[@]} -gt 0 ]]; then
        # Running tasks outlive slurmd: cancel them and let them go first.
        scancel --quiet --full --partition=film 2>/dev/null || true
        for _ in $(seq 20); do
            [[ -z $(squeue --noheader 2>/dev/null) ]] && break
            sleep 0.5
        done
    fi
    local pid
    for pid in "${daemons[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${daemons[@]}"; do
        for _ in $(seq 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.5
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_cluster EXIT
# shellcheck source=tests/cli/film_cluster.bash
source "$(dirname "$0")/film_cluster.bash"

# What the daemons said, with the reason the test stops.
fail_cluster() {
    local log
    for log in "$work"/cluster/*.log; do
        echo "--- $(basename "$log"):" >&2
        tail -n 20 "$log" >&2
    done
    fail "$@"
}

[[ $(id -u) -eq 0 ]] || fail "the test starts munge and Slurm's daemons, which need root"
for program in munged munge slurmctld slurmd sbatch squeue sinfo scancel; do
    command -v "$program" >/dev/null ||
        fail "$program is missing: scripts/install-deps installs munge and slurm-wlm"
done

# A port no one listens on, below the kernel's range for outgoing connections.
free_port() {
    local port
    while true; do
        port=$((20000 + RANDOM % 10000))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
    done
    echo "$port"
}

cluster=$work/cluster
mkdir -m 700 "$cluster" "$cluster/state" "$cluster/spool"
head -c 1024 /dev/urandom >"$cluster/munge.key"
chmod 400 "$cluster/munge.key"
munged --foreground --force --key-file="$cluster/munge.key" --socket="$cluster/munge.socket" \
    --pid-file="$cluster/munged.pid" --seed-file="$cluster/munged.seed" \
    >"$cluster/munged.log" 2>&1 &
daemons+=($!)
for _ in $(seq 40); do
    [[ -S $cluster/munge.socket ]] && break
    sleep 0.25
done
munge --socket="$cluster/munge.socket" --no-input >/dev/null 2>&1 ||
    fail_cluster "munged did not start"

controller_port=$(free_port)
node_port=$(free_port)
[[ $node_port != "$controller_port" ]] || node_port=$((controller_port + 1))
cat >"$cluster/slurm.conf" <<EOF
ClusterName=film
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster/munge.socket
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/builtin
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
NodeName=filmnode NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=film Nodes=filmnode Default=YES MaxTime=10 State=UP
EOF
export SLURM_CONF=$cluster/slurm.conf
# In the foreground, logging to standard error, so that each is a child of this shell.
slurmctld -D -i -f "$SLURM_CONF" >"$cluster/slurmctld.log" 2>&1 &
daemons+=($!)
slurmd -D -N filmnode -f "$SLURM_CONF" >"$cluster/slurmd.log" 2>&1 &
daemons+=($!)
for _ in $(seq 60); do
    [[ $(sinfo --noheader --nodes=filmnode --format=%t 2>/dev/null) == idle ]] && break
    sleep 0.5
done
[[ $(sinfo --noheader --nodes=filmnode --format=%t 2>/dev/null) == idle ]] ||
    fail_cluster "the Slurm node did not come up idle: $(sinfo 2>&1 | tr '\n' ' ')"

render_whole
"$FRACTAL_RENDER" "${film[@]}" --print-jobs 4 >"$work/jobs.txt"
tasks=$(wc -l <"$work/jobs.txt")
[[ $tasks -eq 4 ]] || fail "--print-jobs 4 printed $(cat "$work/jobs.txt")"

# From the folder the tasks start in, as a user submits from the shared folder.
mkdir "$work/split"
cd "$work"
timeout 300 sbatch --wait --quiet --array=0-$((tasks - 1)) --output="$work/task-%a.log" \
    "$film_slurm" jobs.txt -- "${film[@]}" -o "$work/split/f%03d.bmp" ||
    {
        for log in "$work"/task-*.log; do
            echo "--- $(basename "$log"):" >&2
            cat "$log" >&2
        done
        fail_cluster "the job array did not finish well"
    }
same_frames "$work/split"
echo "a job array of 4 tasks on Slurm wrote the 12 frames of one process"
