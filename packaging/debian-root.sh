# Sourced by the packaging checks: a fresh, throw-away copy of a minimal Debian 12 root.
#   debian_root_fresh PRISTINE   makes PRISTINE with debootstrap once (never changed
#                                afterwards), copies it to a new $R, mounts proc, dev and
#                                dev/pts there and removes it all on exit
#   debian_root_bind HOST_DIR DIR_IN_ROOT   one more bind mount, undone on exit
#   in_root COMMAND...           runs in $R with a clean environment, as root
# MIRROR (default deb.debian.org) is where debootstrap fetches from.
MIRROR=${MIRROR:-http://deb.debian.org/debian}
_debian_root_mounts=()

debian_root_fresh() {
  local pristine="$1"
  if [ ! -x "$pristine/usr/bin/apt-get" ]; then
    command -v debootstrap > /dev/null || apt-get install -y debootstrap
    debootstrap --variant=minbase bookworm "$pristine" "$MIRROR"
  fi
  R=$(mktemp -d /tmp/qor-clean.XXXXXX)
  trap _debian_root_cleanup EXIT
  cp -a "$pristine/." "$R/"
  mount -t proc proc "$R/proc" && _debian_root_mounts+=(proc)
  mount --bind /dev "$R/dev" && _debian_root_mounts+=(dev)
  mount --bind /dev/pts "$R/dev/pts" && _debian_root_mounts+=(dev/pts)
  cp /etc/resolv.conf "$R/etc/resolv.conf"
}

debian_root_bind() {
  mkdir -p "$R/$2"
  mount --bind "$1" "$R/$2" && _debian_root_mounts+=("$2")
}

_debian_root_cleanup() {
  local i
  for ((i = ${#_debian_root_mounts[@]} - 1; i >= 0; i--)); do
    umount -l "$R/${_debian_root_mounts[i]}" 2> /dev/null || true
  done
  rm -rf --one-file-system "$R"
}

in_root() { chroot "$R" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
