#!/usr/bin/env bash
# Installs the Debian package on a clean Debian root made here with
# debootstrap, starts both programs in it without a display, removes the
# package and checks nothing of it is left. Needs root and the network; it is
# kept out of CI.
#
#   scripts/package-check.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
deb=$(ls -t "$build"/sweepling_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  echo "package-check: no package in $build (run make package)" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "package-check: needs root (debootstrap and chroot)" >&2
  exit 2
fi
command -v debootstrap >/dev/null || apt-get install -y --no-install-recommends debootstrap
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
root=$(mktemp -d /var/tmp/sweepling-package-check.XXXXXX)
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "== a clean $suite root in $root"
debootstrap --variant=minbase "$suite" "$root" http://deb.debian.org/debian >/dev/null
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== installing $(basename "$deb") ($(du -h "$deb" | cut -f1))"
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >/dev/null
in_root dpkg -L sweepling

echo "== starting the programs"
in_root sweepling --version
in_root sweepling-cli --version
in_root sweepling-helper --version
in_root sweepling-cli sample-volume /tmp/volume --user demo
status=0
in_root sweepling-cli --root /tmp/volume --user demo --settings /tmp/settings/s.ini scan quick || status=$?
[ "$status" -le 1 ] || { echo "package-check: the scan failed ($status)" >&2; exit 1; }
in_root sweepling-cli --root /tmp/volume --user demo --settings /tmp/settings/s.ini reports list
in_root env QT_QPA_PLATFORM=offscreen timeout 10 sweepling --root /tmp/volume --user demo \
  --settings /tmp/settings/s.ini >/dev/null 2>&1 || status=$?
# The window runs until it is closed: ended by the timeout (124) is a start.
[ "$status" -eq 124 ] || [ "$status" -le 1 ] || { echo "package-check: the window did not start ($status)" >&2; exit 1; }

echo "== removing"
in_root apt-get remove -y -qq sweepling >/dev/null
for program in sweepling sweepling-cli sweepling-helper; do
  if [ -e "$root/usr/bin/$program" ]; then
    echo "package-check: /usr/bin/$program is left after removal" >&2
    exit 1
  fi
done
echo "package-check: installed, started and removed cleanly"
