#!/usr/bin/env bash
# Installs the Debian packages of packages.txt that are missing (as root, or through sudo), of the
# sets named (game, tests), or of every set when none is named.
#   bash scripts/install-packages.sh [SET ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sets=" $* "
for s in "$@"; do
  grep -q "^\[$s\]" "$here/packages.txt" || { echo "no set [$s] in packages.txt" >&2; exit 2; }
done
# The names under the "[set]" lines of the sets asked for.
mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packages.txt" | awk -v sets="$sets" '
  /^\[.*\]$/ { set = substr($0, 2, length($0) - 2); next }
  $0 != "" && (sets == "  " || index(sets, " " set " ")) { print }')
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The number tests run under a decimal-comma locale; make one if the system has none.
case " ${wanted[*]} " in *" locales "*) ;; *) exit 0 ;; esac
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    "${as_root[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    "${as_root[@]}" locale-gen >/dev/null || echo "warning: could not generate de_DE.UTF-8" >&2
  fi
fi
