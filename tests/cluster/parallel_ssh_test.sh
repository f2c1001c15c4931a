#!/usr/bin/env bash
# The GNU parallel over SSH recipes of docs/scale-out.md, run as the document writes them (the
# example folders replaced), with node1 and node2 two machines of an sshd started here alone on
# 127.0.0.1: its host key, the user's key and the client's configuration are the test's own
# (PARALLEL_SSH="ssh -F ..."), and each node logs in to a home folder of its own.
#   - Without shared storage: parallel copies each clip to a node and the output back; every
#     output decodes and nothing stays on the nodes.
#   - On shared storage: both nodes and the local machine take jobs from one list; each input is
#     converted once, every output is whole, no .partial file is left.
# Skips (77) when sshd cannot start here, with its own message.
#   parallel_ssh_test.sh BIN_DIR SCALE_OUT_DOC FIXTURE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=cluster_lib.sh
. "$here/cluster_lib.sh"
setup "$@"
require parallel ssh ssh-keygen rsync sshd
# sshd starts itself anew for each connection: it wants its absolute path.
sshd=$(command -v sshd)

# sshd insists on its privilege separation folder, which only its service would make. It stays:
# another sshd (another run of this test, the machine's own) may be using it by then.
if [ ! -d /run/sshd ] && [ "$(id -u)" = 0 ]; then
  mkdir -p -m 755 /run/sshd
fi

ssh_dir=$work/ssh
nodes=$work/nodes
mkdir -m 700 "$ssh_dir"
mkdir -p "$nodes/node1" "$nodes/node2"
ssh-keygen -q -t ed25519 -N '' -C quorbel-test-host -f "$ssh_dir/host_key"
ssh-keygen -q -t ed25519 -N '' -C quorbel-test-user -f "$ssh_dir/user_key"
cp "$ssh_dir/user_key.pub" "$ssh_dir/authorized_keys"
echo "quorbel-test-node $(cut -d' ' -f1,2 "$ssh_dir/host_key.pub")" >"$ssh_dir/known_hosts"

# A node's session: its own home folder as the working folder, the build's programs installed.
cat >"$ssh_dir/node-session" <<EOF
#!/bin/sh
HOME=$nodes/\$QUORBEL_NODE
PATH=$bin:\$PATH
export HOME PATH
cd "\$HOME" || exit 1
exec "\$SHELL" -c "\$SSH_ORIGINAL_COMMAND"
EOF
chmod 755 "$ssh_dir/node-session"

# shellcheck disable=SC2119 # no port is taken yet
port=$(free_port)
cat >"$ssh_dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $ssh_dir/host_key
PidFile $ssh_dir/sshd.pid
AuthorizedKeysFile $ssh_dir/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
AcceptEnv QUORBEL_NODE
# The shell that starts the session reads ~/.bashrc (Debian's bash does under sshd): the nodes'
# own, not the account's.
SetEnv HOME=$nodes
ForceCommand $ssh_dir/node-session
EOF
# A socket's path has at most 107 bytes and ssh adds 17 while it makes one: the connections' sockets
# live in a short folder of their own, wherever TMPDIR puts $work.
connections=$(mktemp -d /tmp/quorbel-ssh.XXXXXX)
cleanup_steps+=("rm -rf $connections")
cat >"$ssh_dir/config" <<EOF
Host node1
  SetEnv QUORBEL_NODE=node1
Host node2
  SetEnv QUORBEL_NODE=node2
Host *
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh_dir/user_key
  IdentitiesOnly yes
  HostKeyAlias quorbel-test-node
  UserKnownHostsFile $ssh_dir/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  LogLevel ERROR
  # One connection per node, its sessions multiplexed, as parallel's --controlmaster would.
  ControlMaster auto
  ControlPath $connections/%n
  ControlPersist 60
EOF
ssh_command=(ssh -F "$ssh_dir/config")
export PARALLEL_SSH="${ssh_command[*]}"
export PARALLEL_HOME=$work/parallel-home
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port"); }
start_daemon sshd 15 listening -- "$sshd" -D -e -f "$ssh_dir/sshd_config"
close_connections() {
  "${ssh_command[@]}" -O exit node1 2>/dev/null
  "${ssh_command[@]}" -O exit node2 2>/dev/null
}
cleanup_steps+=(close_connections)
if ! timeout 30 "${ssh_command[@]}" node1 true 2>"$work/login.err"; then
  # A locked account, or one without a shell, is this machine's; the rest is the test's fault.
  if grep -q "not allowed because" "$work/sshd.log"; then skip "sshd: $(grep "not allowed because" "$work/sshd.log")"; fi
  fail "cannot log in to node1: $(cat "$work/login.err") $(tail -n 5 "$work/sshd.log")"
fi

mkdir "$work/lib"
make_clips "$work/lib" clip1 clip2 clip3 clip4 clip5 clip6
inputs=("$work"/lib/*.avi)
run_recipe() { # SECTION N, with the replaced paths after
  local section=$1 block=$2 text
  shift 2
  text=$(recipe "$section" "$block")
  while [ $# -gt 0 ]; do
    text=$(with_path "$1" "$2" <<<"$text")
    shift 2
  done
  (cd "$work" && bash -euo pipefail -c "$text") >"$work/recipe.out" 2>&1 ||
    fail "the recipe failed: $text
$(cat "$work/recipe.out")"
}

# Without shared storage: lib/*.avi relative to $work, copied to the nodes' homes and back.
run_recipe "GNU parallel over SSH" 2
diff <(for input in "${inputs[@]}"; do basename "$input" && basename "${input%.avi}.mp4"; done | LC_ALL=C sort) \
  <(names_in "$work/lib") >&2 ||
  fail "lib does not hold each clip and its output alone (- expected, + found): $(cat "$work/recipe.out")"
for input in "${inputs[@]}"; do
  input_ms=$(duration_ms "$input")
  check_whole "${input%.avi}.mp4" "$input_ms"
done
left=$(find "$nodes" -type f)
[ -z "$left" ] || fail "the nodes kept $left"
rm "$work"/lib/*.mp4

# Shared storage: absolute folders that every node sees, a job log of who did what.
run_recipe "GNU parallel over SSH" 1 /mnt/lib "$work/lib" /mnt/out "$work/out"
check_outputs "$work/out" mp4 "${inputs[@]}"
# The job log: a header, then one line per job (Seq Host Starttime JobRuntime Send Receive
# Exitval Signal Command).
log=$work/convert.log
[ "$(tail -n +2 "$log" | awk -F'\t' '$7 == 0 && $8 == 0' | wc -l)" = "${#inputs[@]}" ] ||
  fail "not one successful job per input: $(cat "$log")"
for input in "${inputs[@]}"; do
  [ "$(grep -c -F " $input " "$log")" = 1 ] || fail "$input was not converted exactly once: $(cat "$log")"
done
tail -n +2 "$log" | cut -f2 | grep -q node || fail "no job ran on a node: $(cat "$log")"
echo "$test_name: ${#inputs[@]} clips converted over SSH, copied and on shared storage, in $SECONDS s"
