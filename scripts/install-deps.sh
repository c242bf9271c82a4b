#!/bin/bash
# Installs the Debian packages of the layers asked for, when any of them is
# missing. Safe to run again. Each layer is one list, one package a line, in
# scripts/packages/:
#   run    building and running the run-time, its tools and the demo
#   tests  the test suite (and the fuzz targets)
#   bench  the benchmarks' peers
# Usage: scripts/install-deps.sh [run] [tests] [bench]   (default: all three)
set -e
here="$(cd "$(dirname "$0")" && pwd)"
layers=("$@")
[ ${#layers[@]} -gt 0 ] || layers=(run tests bench)
PKGS=()
for layer in "${layers[@]}"; do
  list="$here/packages/$layer.txt"
  [ -f "$list" ] || { echo "install-deps.sh: no layer '$layer' (scripts/packages/*.txt)" >&2; exit 2; }
  while read -r p _; do
    case "$p" in ''|'#'*) continue ;; esac
    PKGS+=("$p")
  done < "$list"
done
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
