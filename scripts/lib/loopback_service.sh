# shellcheck shell=bash disable=SC2034 # the LOOPBACK_ variables are what a caller reads
# A private OpenSSH service on loopback that stands in for the platform: the
# account git on the service host, key authentication only, every session forced
# into stand_in_service.sh. Nothing outside the given directory changes: sshd runs
# unprivileged and nss_wrapper maps the name git to its uid, so no account is
# created and neither /etc nor anyone's ~/.ssh is read or written.
#
# Source this file, then:
#   loopback_service_start DIR HOST   DIR: an empty private directory
#   loopback_service_stop
# After a start:
#   LOOPBACK_BIN   directory with the `ssh` wrapper; put it first on PATH
#   LOOPBACK_LOG   one line per request: tty=yes|no<TAB>what the server received
#   LOOPBACK_PORT, LOOPBACK_PID, LOOPBACK_SSHD_LOG

LOOPBACK_FIXTURE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
LOOPBACK_SSHD=/usr/sbin/sshd
LOOPBACK_SSH=/usr/bin/ssh
LOOPBACK_HOST_ALIAS=korro-loopback-service

# shellcheck source=SCRIPTDIR/limits.sh
source "$(dirname "${BASH_SOURCE[0]}")/limits.sh"

loopback_fail() {
  echo "loopback service: $*" >&2
  return 1
}

loopback_nss_wrapper() {
  local candidate
  for candidate in /usr/lib/*/libnss_wrapper.so /usr/lib64/libnss_wrapper.so /usr/lib/libnss_wrapper.so; do
    if [[ -f $candidate ]]; then
      echo "$candidate"
      return 0
    fi
  done
  loopback_fail "libnss_wrapper.so not found (Debian package libnss-wrapper)"
}

loopback_check_tools() {
  local tool
  for tool in "$LOOPBACK_SSHD" "$LOOPBACK_SSH" /usr/bin/ssh-keygen; do
    [[ -x $tool ]] || loopback_fail "$tool not found (Debian packages openssh-server, openssh-client)" || return 1
  done
  command -v ss >/dev/null || loopback_fail "ss not found (Debian package iproute2)" || return 1
  if ((EUID == 0)); then
    command -v setpriv >/dev/null || loopback_fail "setpriv not found (Debian package util-linux)" || return 1
  fi
}

# Run as root, sshd drops to nobody; otherwise it runs as the caller. A non-root
# sshd can only log in its own uid, which nss_wrapper calls git.
loopback_server_ids() {
  if ((EUID == 0)); then
    LOOPBACK_UID=65534 LOOPBACK_GID=65534
  else
    LOOPBACK_UID="$(id -u)" LOOPBACK_GID="$(id -g)"
  fi
}

loopback_write_server_files() {
  local server="$1" client_pub="$2"
  mkdir -p "$server/home"
  ssh-keygen -q -t ed25519 -N '' -C korro-loopback-host -f "$server/host_ed25519" || return 1
  install -m 0755 "$LOOPBACK_FIXTURE_DIR/stand_in_service.sh" "$server/service.sh"
  printf 'git:x:%s:%s:korro service:%s:/bin/sh\n' "$LOOPBACK_UID" "$LOOPBACK_GID" "$server/home" >"$server/passwd"
  printf 'git:x:%s:\n' "$LOOPBACK_GID" >"$server/group"
  printf 'restrict,pty %s\n' "$(cat "$client_pub")" >"$server/home/authorized_keys"
  : >"$server/requests.log"
  chmod 0600 "$server/host_ed25519" "$server/home/authorized_keys"
  if ((EUID == 0)); then
    chown -R "$LOOPBACK_UID:$LOOPBACK_GID" "$server"
    setpriv "--reuid=$LOOPBACK_UID" "--regid=$LOOPBACK_GID" --clear-groups test -w "$server" ||
      loopback_fail "uid $LOOPBACK_UID cannot reach $server: every directory above it must be searchable by others"
  fi
}

# StrictModes is off because it walks every parent directory up to /, and a
# temporary directory sits under the world-writable /tmp. The files themselves
# live in a directory only the server's uid can write.
loopback_write_sshd_config() {
  local server="$1" port="$2"
  cat >"$server/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $server/host_ed25519
PidFile none
StrictModes no
AuthorizedKeysFile $server/home/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
HostbasedAuthentication no
UsePAM no
AllowUsers git
PermitRootLogin no
PermitUserEnvironment no
ForceCommand '$server/service.sh'
PermitTTY yes
AllowTcpForwarding no
AllowStreamLocalForwarding no
AllowAgentForwarding no
X11Forwarding no
PermitTunnel no
PrintMotd no
PrintLastLog no
UseDNS no
LogLevel VERBOSE
EOF
}

# The wrapper reads only its own config: -F keeps /etc/ssh/ssh_config and
# ~/.ssh/config out. The host key is pinned under an alias, and every other
# host is sent to port 1 on loopback, so nothing can ever leave the machine.
loopback_write_client_files() {
  local client="$1" host="$2" port="$3" host_pub="$4"
  mkdir -p "$client/bin"
  printf '%s %s\n' "$LOOPBACK_HOST_ALIAS" "$(cut -d' ' -f1,2 "$host_pub")" >"$client/known_hosts"
  cat >"$client/ssh_config" <<EOF
Host $host
  HostName 127.0.0.1
  Port $port
  HostKeyAlias $LOOPBACK_HOST_ALIAS
  IdentityFile "$client/id_ed25519"
  IdentitiesOnly yes
  IdentityAgent none
  UserKnownHostsFile "$client/known_hosts"
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  UpdateHostKeys no
  CheckHostIP no
Host *
  HostName 127.0.0.1
  Port 1
  BatchMode yes
  ConnectTimeout 10
  ControlMaster no
  ControlPath none
  ProxyCommand none
  ForwardAgent no
  ForwardX11 no
  PermitLocalCommand no
  LogLevel ERROR
EOF
  printf '#!/bin/sh\nexec %q -F %q "$@"\n' "$LOOPBACK_SSH" "$client/ssh_config" >"$client/bin/ssh"
  chmod 0755 "$client/bin/ssh"
}

loopback_port_in_use() {
  [[ -n $(ss -ltnH "sport = :$1") ]]
}

# Starts sshd in the foreground of a background job so that $! is sshd itself.
loopback_launch_sshd() {
  local server="$1" nss
  nss="$(loopback_nss_wrapper)" || return 1
  local -a run=(env -i PATH=/usr/bin:/bin "LD_PRELOAD=$nss"
    "NSS_WRAPPER_PASSWD=$server/passwd" "NSS_WRAPPER_GROUP=$server/group")
  if ((EUID == 0)); then
    run+=(setpriv "--reuid=$LOOPBACK_UID" "--regid=$LOOPBACK_GID" --clear-groups)
  fi
  "${run[@]}" "$LOOPBACK_SSHD" -D -f "$server/sshd_config" -E "$server/sshd.log" </dev/null &
  LOOPBACK_PID=$!
}

# Waits until sshd listens on the port; fails when it died (a lost race for
# the port, a bad config) or did not come up within about ten seconds (scaled).
loopback_wait_listening() {
  local port="$1" deadline
  deadline=$((SECONDS + $(scaled 10)))
  while ((SECONDS <= deadline)); do
    kill -0 "$LOOPBACK_PID" 2>/dev/null || return 1
    loopback_port_in_use "$port" && return 0
    sleep 0.1
  done
  return 1
}

loopback_service_start() {
  local dir="$1" host="$2" attempt port
  loopback_check_tools || return 1
  loopback_server_ids
  local server="$dir/server" client="$dir/client"
  mkdir -p "$server" "$client"
  chmod 0711 "$dir"
  ssh-keygen -q -t ed25519 -N '' -C korro-loopback-client -f "$client/id_ed25519" || return 1
  loopback_write_server_files "$server" "$client/id_ed25519.pub" || return 1
  for ((attempt = 0; attempt < 20; attempt++)); do
    port=$((20000 + RANDOM % 40000))
    loopback_port_in_use "$port" && continue
    loopback_write_sshd_config "$server" "$port"
    loopback_launch_sshd "$server" || return 1
    if loopback_wait_listening "$port"; then
      loopback_write_client_files "$client" "$host" "$port" "$server/host_ed25519.pub"
      LOOPBACK_PORT=$port
      LOOPBACK_BIN="$client/bin"
      LOOPBACK_LOG="$server/requests.log"
      LOOPBACK_SSHD_LOG="$server/sshd.log"
      return 0
    fi
    loopback_service_stop
    grep -q 'Address already in use' "$server/sshd.log" 2>/dev/null || break
  done
  echo "loopback service: sshd did not start; its log:" >&2
  cat "$server/sshd.log" >&2 2>/dev/null
  return 1
}

loopback_service_stop() {
  [[ -n ${LOOPBACK_PID-} ]] || return 0
  kill "$LOOPBACK_PID" 2>/dev/null
  wait "$LOOPBACK_PID" 2>/dev/null
  LOOPBACK_PID=
  return 0
}
