#!/usr/bin/env bash
# build-vm.sh OUTDIR: the parts of the throw-away test VM that run-in-vm.sh boots.
#
# OUTDIR/kernel    Debian's kernel: the uncompressed vmlinux (QEMU boots it through its PVH
#                  entry, seconds faster under TCG than the compressed one), else the vmlinuz
# OUTDIR/base.cpio busybox, the optical drive, floppy and storage modules and the /init of
#                  vm-init.sh
# OUTDIR/ready     made last; the parts are reused while it is newer than this script and
#                  vm-init.sh
#
# The kernel package is fetched with `apt-get download` and unpacked here, never installed.
# Several test processes may ask at once: the first builds, the others wait on the lock.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
die() { echo "build-vm: $*" >&2; exit 1; }

[[ $# -eq 1 ]] || die "usage: build-vm.sh OUTDIR"
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)

up_to_date() {
  [[ -f $out/ready && -f $out/kernel && -f $out/base.cpio && $out/ready -nt $here/build-vm.sh &&
     $out/ready -nt $here/vm-init.sh ]]
}
up_to_date && exit 0

exec 9>"$out/.lock"
flock 9
up_to_date && exit 0

for tool in apt-get apt-cache dpkg-deb cpio xz; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/install-deps.sh)"
done
busybox=$(command -v busybox || true)
[[ -n $busybox ]] || die "busybox is not installed (scripts/install-deps.sh: busybox-static)"
# A dynamically linked busybox would need its libraries inside the VM too.
if LC_ALL=C ldd "$busybox" >/dev/null 2>&1; then
  die "$busybox is not the static busybox (install busybox-static)"
fi

rm -f "$out/ready"
work=$(mktemp -d "$out/build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- the kernel package: the one the metapackage linux-image-amd64 points at ------------------
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -n1
}
package=$(kernel_package)
if [[ -z $package && $(id -u) -eq 0 ]]; then
  apt-get update -q >&2 || true
  package=$(kernel_package)
fi
[[ -n $package ]] || die "apt knows no linux-image-amd64 (run apt-get update)"

deb=$(ls "$out"/"$package"_*.deb 2>/dev/null | head -n1 || true)
if [[ -z $deb ]]; then
  rm -f "$out"/linux-image-*.deb
  # apt's download user cannot write into folders it does not own; the root fallback is fine.
  if ! (cd "$work" && apt-get download -q "$package" >&2); then
    if [[ $(id -u) -eq 0 ]]; then
      apt-get update -q >&2 || true
      (cd "$work" && apt-get download -q "$package" >&2) || die "could not download $package"
    else
      die "could not download $package"
    fi
  fi
  mv "$work"/"$package"_*.deb "$out"/
  deb=$(ls "$out"/"$package"_*.deb | head -n1)
fi

unpacked=$work/package
dpkg-deb -x "$deb" "$unpacked"
vmlinuz=$(ls "$unpacked"/boot/vmlinuz-* | head -n1)
version=${vmlinuz##*/vmlinuz-}
moddir=$unpacked/lib/modules/$version

# --- vmlinux: the ELF image inside the bzImage, found by the compressor's magic ----------------
extract_vmlinux() {
  local offsets offset
  offsets=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$vmlinuz" | cut -d: -f1 || true)
  for offset in $offsets; do
    # xz stops at the stream's end, so tail may die of SIGPIPE: only xz's status counts.
    tail -c +$((offset + 1)) "$vmlinuz" | xz -dc --single-stream >"$work/vmlinux" 2>/dev/null
    if [[ ${PIPESTATUS[1]} -eq 0 && $(head -c 4 "$work/vmlinux" | od -An -tx1 | tr -d ' ') == 7f454c46 ]]; then
      return 0
    fi
  done
  return 1
}
if extract_vmlinux && grep -q '^CONFIG_PVH=y' "$unpacked/boot/config-$version"; then
  cp "$work/vmlinux" "$work/kernel"
else
  cp "$vmlinuz" "$work/kernel"
fi

# --- the initramfs ---------------------------------------------------------------------------
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,tmp,host,lib/modules,etc}
cp "$busybox" "$root/bin/busybox"
for applet in $("$busybox" --list); do
  [[ $applet == busybox ]] || ln -s busybox "$root/bin/$applet"
done
cp "$here/vm-init.sh" "$root/init"
chmod 755 "$root/init" "$root/bin/busybox"

# Modules by the name the kernel knows them (dashes and underscores are the same).
declare -A module_file=()
while IFS= read -r -d '' file; do
  name=${file##*/}
  name=${name%%.ko*}
  module_file[${name//-/_}]=$file
done < <(find "$moddir/kernel" -name '*.ko*' -print0)

module_info() {  # module_info FILE FIELD
  local file=$1
  case $file in
    *.ko.xz) xz -dc "$file" ;;
    *.ko.zst) zstd -dc "$file" ;;
    *.ko.gz) gzip -dc "$file" ;;
    *) cat "$file" ;;
  esac | tr '\0' '\n' | LC_ALL=C grep -a "^$2=" | head -n1 | cut -d= -f2-
}

# Depth first, each module after what it needs: the order the VM loads them in. Every module
# is copied (uncompressed: busybox's insmod may not read xz) once.
declare -A placed=() copied=()
order=()
place() {
  local name=${1//-/_} needed
  [[ -n ${placed[$name]:-} ]] && return 0
  placed[$name]=1
  local file=${module_file[$name]:-}
  if [[ -z $file ]]; then
    # Built into this kernel: nothing to load.
    grep -q "/${name}.ko" "$moddir/modules.builtin" 2>/dev/null || grep -q "/${name//_/-}.ko" "$moddir/modules.builtin" 2>/dev/null ||
      die "kernel $version has no module $name"
    return 0
  fi
  needed=$(module_info "$file" depends)
  local dep
  for dep in ${needed//,/ }; do place "$dep"; done
  if [[ -z ${copied[$name]:-} ]]; then
    case $file in
      *.ko.xz) xz -dc "$file" >"$root/lib/modules/$name.ko" ;;
      *.ko.zst) zstd -dc "$file" >"$root/lib/modules/$name.ko" ;;
      *.ko.gz) gzip -dc "$file" >"$root/lib/modules/$name.ko" ;;
      *) cp "$file" "$root/lib/modules/$name.ko" ;;
    esac
    copied[$name]=1
  fi
  order+=("$name")
}

# /etc/modules-KIND: what the VM with that drive kind loads, one module a line with its
# parameters. SCSI and the optical drive first, then the kind's host adapter only (probing the
# others costs seconds under emulation), then the file systems a test may mount. The LSI driver
# would let the bus settle for 3 s after its reset, time QEMU's bus does not need.
declare -A adapter=([ide]=ata_piix [ahci]=ahci [virtio-scsi]="virtio_pci virtio_scsi" [lsi]=sym53c8xx)
for kind in "${!adapter[@]}"; do
  placed=() order=()
  for module in scsi_mod sr_mod cdrom sg ${adapter[$kind]} isofs udf; do
    place "$module"
  done
  for name in "${order[@]}"; do
    case $name in
      sym53c8xx) echo "$name settle=0" ;;
      *) echo "$name" ;;
    esac
  done >"$root/etc/modules-$kind"
done
# /etc/modules-floppy: loaded besides when the VM has a floppy drive.
placed=() order=()
place floppy
for name in "${order[@]}"; do echo "$name"; done >"$root/etc/modules-floppy"

(cd "$root" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) >"$work/base.cpio"

mv "$work/kernel" "$out/kernel"
mv "$work/base.cpio" "$out/base.cpio"
echo "$version" >"$out/ready"
