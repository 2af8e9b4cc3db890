#!/usr/bin/env bash
# Installs the Debian packages that building and testing Voluminar needs.
# Idempotent: packages already present are skipped, and nothing runs when all are there.
set -euo pipefail

packages=(
  # build
  build-essential cmake g++ pkg-config clang libclang-rt-14-dev
  # libraries
  qt6-base-dev libmpg123-dev libudev-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # other people's readers that check our images, and the benchmark peers
  xorriso genisoimage p7zip-full libarchive-tools libcdio-utils bchunk time
  # audio fixtures and the decoder the MP3 benchmark compares with
  sox libsox-fmt-mp3 lame mpg123
  # UDF and El Torito checks, and booting images for real
  udftools dumpet qemu-system-x86 dosfstools mtools isolinux syslinux-common
  # GRUB rescue images (BIOS + UEFI) and the UEFI firmware that boots them
  grub-common grub-pc-bin grub-efi-amd64-bin ovmf
  # the throw-away test VM's initramfs (tests/vm/build-vm.sh; it downloads the kernel itself)
  busybox-static cpio xz-utils
  # looking at the desktop app on a virtual display: screenshots and scripted clicks
  xvfb xauth imagemagick xdotool
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
