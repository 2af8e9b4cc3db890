#!/usr/bin/env bash
# Installs the Debian packages Voluminar needs: `run` what building and running the app and
# the CLI takes, `package` that plus what `make package` takes, `test` (the default) all of it
# and every tool the tests and benchmarks use.
# Idempotent: packages already present are skipped, and nothing runs when all are there.
set -euo pipefail

run_packages=(
  build-essential cmake g++ pkg-config
  qt6-base-dev libmpg123-dev libudev-dev libcli11-dev zlib1g-dev
  libsndfile1-dev libsoxr-dev
)
package_packages=(
  # the CLI's man page, the .deb's library dependencies
  help2man dpkg-dev file
)
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # other people's readers that check our images, and the benchmark peers
  # (genisoimage also brings mkzftree, which makes zisofs-compressed trees)
  xorriso genisoimage p7zip-full libarchive-tools libcdio-utils bchunk cdrdao time
  # audio fixtures and the decoder the MP3 benchmark compares with
  sox libsox-fmt-mp3 lame mpg123 flac vorbis-tools opus-tools id3v2
  # UDF and El Torito checks, and booting images for real
  udftools dumpet qemu-system-x86 dosfstools mtools isolinux syslinux-common
  # hybrid images' partition tables (sgdisk, fdisk)
  gdisk fdisk
  # GRUB rescue images (BIOS + UEFI) and the UEFI firmware that boots them
  grub-common grub-pc-bin grub-efi-amd64-bin ovmf
  # the throw-away test VM's initramfs (tests/vm/build-vm.sh; it downloads the kernel itself)
  busybox-static cpio xz-utils
  # looking at the desktop app on a virtual display: screenshots and scripted clicks
  xvfb xauth imagemagick xdotool
  # the install checks: desktop entry, AppStream, MIME XML, man pages, the .deb
  desktop-file-utils appstream libxml2-utils shared-mime-info man-db lintian
)

set_name=${1:-test}
case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac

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
