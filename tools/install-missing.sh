#!/usr/bin/env bash
# Installs those of the named Debian packages that are not installed yet, saying which
# before it does.
#   tools/install-missing.sh PACKAGE|LIST...
# An argument holding a '/' is a package list file (tools/packages.txt: one package a line,
# '#' comments); package names never hold one.
set -euo pipefail
wanted=()
for a in "$@"; do
  if [[ $a == */* ]]; then
    [ -r "$a" ] || { echo "install-missing: no package list $a" >&2; exit 2; }
    while read -r p; do
      [ -n "$p" ] && wanted+=("$p")
    done < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$a")
  else
    wanted+=("$a")
  fi
done
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}), or install sudo, then start again." >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "Installing the missing Debian packages (apt-get${SUDO:+ through sudo}): ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
