#!/usr/bin/env bash
# run-in-vm.sh --drive {ide,ahci,virtio-scsi,lsi} [--image IMG] [--floppy FLOPPY] [--copy FILE]...
#              [--timeout S] [--vm-dir DIR] -- COMMAND ARGS...
#
# Boots a throw-away QEMU VM whose CD/DVD drive (/dev/sr0, /dev/sg0) holds IMG (or nothing,
# without --image), runs COMMAND there as root and comes back with its stdout, stderr and exit
# status as this script's own. With --floppy, the PC's floppy drive (/dev/fd0) holds FLOPPY, a
# raw disk image of a size a floppy drive knows (1.44 MB: 1,474,560 bytes), write-protected.
#   ide          ATAPI ide-cd on the PC's PIIX IDE
#   ahci         ATAPI ide-cd on the Q35's AHCI
#   virtio-scsi  scsi-cd on virtio-scsi
#   lsi          scsi-cd on the LSI 53c895a
# Each FILE lands in /host, which is the command's working folder and first in its PATH; the
# shared libraries and loader a dynamically linked FILE needs (as ldd names them) are copied to
# the same paths inside. The VM can write nothing of the host: the image is read-only, it has no
# network, and the result comes back over a serial port into a file of this run.
#
# Exit status: the command's; 124 when the VM had not finished after S seconds (default 120)
# and was stopped; 125 when the VM could not be made or gave no result. The VM's parts are built
# (once, cached) by build-vm.sh in DIR, by default $VOLUMINAR_VM_DIR or build/vm of this checkout.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
die() { echo "run-in-vm: $*" >&2; exit 125; }

drive="" image="" floppy="" limit=120
vmdir=${VOLUMINAR_VM_DIR:-$here/../../build/vm}
copies=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --drive) drive=${2:-}; shift 2 ;;
    --image) image=${2:-}; shift 2 ;;
    --floppy) floppy=${2:-}; shift 2 ;;
    --copy) copies+=("${2:-}"); shift 2 ;;
    --timeout) limit=${2:-}; shift 2 ;;
    --vm-dir) vmdir=${2:-}; shift 2 ;;
    --) shift; break ;;
    *) die "unknown option $1 (usage: see the top of run-in-vm.sh)" ;;
  esac
done
[[ $# -gt 0 ]] || die "no command after --"
[[ -z $image || -f $image ]] || die "no image file: '$image'"
[[ -z $floppy || -f $floppy ]] || die "no floppy image file: '$floppy'"
[[ $limit =~ ^[1-9][0-9]*$ ]] || die "--timeout takes whole seconds, not '$limit'"
command -v qemu-system-x86_64 >/dev/null || die "qemu-system-x86_64 is not installed (scripts/install-deps.sh)"

case $drive in
  ide) machine=pc drive_devices=(-device ide-cd,drive=cd,bus=ide.0) ;;
  ahci) machine=q35 drive_devices=(-device ide-cd,drive=cd,bus=ide.0) ;;
  virtio-scsi) machine=pc drive_devices=(-device virtio-scsi-pci,id=scsi -device scsi-cd,drive=cd,bus=scsi.0) ;;
  lsi) machine=pc drive_devices=(-device lsi53c895a,id=scsi -device scsi-cd,drive=cd,bus=scsi.0) ;;
  *) die "--drive is one of ide, ahci, virtio-scsi, lsi (not '$drive')" ;;
esac
# QEMU's drive without a file is an empty tray.
cd_medium=(-drive "if=none,id=cd,media=cdrom${image:+,readonly=on,format=raw,file=${image//,/,,}}")
# The floppy controller is the PC's ISA one, which the Q35 lacks. The kernel's command line
# tells the VM to load the floppy driver: without a floppy its probing would only cost time.
floppy_drive=() kernel_floppy=""
if [[ -n $floppy ]]; then
  [[ $machine == pc ]] || die "--floppy needs a PC machine (--drive ide, virtio-scsi or lsi)"
  floppy_drive=(-drive "if=floppy,index=0,format=raw,readonly=on,file=${floppy//,/,,}")
  kernel_floppy=" run_in_vm.floppy=1"
fi

"$here/build-vm.sh" "$vmdir" || die "the VM's kernel and initramfs could not be made in $vmdir"

run=$(mktemp -d "${TMPDIR:-/tmp}/run-in-vm.XXXXXX")
trap 'rm -rf "$run"' EXIT
stage=$run/stage
mkdir -p "$stage/host" "$stage/run-in-vm"

# copy_to_stage SOURCE DEST: executables lose their debug sections on the way (the initramfs
# is read into the VM's memory; debug info of a test build is most of its size).
copy_to_stage() {
  mkdir -p "$(dirname "$2")"
  if [[ $(head -c 4 "$1" | od -An -tx1 | tr -d ' ') == 7f454c46 ]] && command -v strip >/dev/null &&
     strip --strip-debug -o "$2" "$1" 2>/dev/null; then
    chmod --reference="$1" "$2"
  else
    cp -L "$1" "$2"
  fi
}

for file in "${copies[@]}"; do
  [[ -f $file ]] || die "no file to copy: '$file'"
  [[ ! -e $stage/host/$(basename "$file") ]] || die "two files to copy are named $(basename "$file")"
  copy_to_stage "$file" "$stage/host/$(basename "$file")"
  # ldd fails on what is not a dynamically linked program: such a file needs nothing more.
  libraries=$(LC_ALL=C ldd "$file" 2>/dev/null) || continue
  while read -r line; do
    case $line in
      *"=> not found"*) die "$file needs ${line%% *}, which ldd cannot find" ;;
      *"=> /"*) path=${line#*=> } ;;
      /*) path=$line ;;
      *) continue ;;  # the vDSO and the like: nothing on disk
    esac
    path=${path% (0x*}
    [[ -e $stage$path ]] || copy_to_stage "$path" "$stage$path"
  done <<<"$libraries"
done

# The command as a shell line with every word quoted, for the VM's sh.
{
  printf 'exec'
  for word in "$@"; do
    printf " '%s'" "${word//\'/\'\\\'\'}"
  done
  printf '\n'
} >"$stage/run-in-vm/command"

# The base archive stays as built; the kernel unpacks this run's archive over it.
(cd "$stage" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) >"$run/run.cpio"
cat "$vmdir/base.cpio" "$run/run.cpio" >"$run/initrd"

accel=(-accel tcg)
[[ -r /dev/kvm && -w /dev/kvm ]] && accel=(-accel kvm -cpu host)
# qboot, the minimal firmware QEMU ships, hands over to the kernel a second sooner than SeaBIOS
# under emulation; the VM boots nothing but the kernel.
firmware=()
for rom in /usr/share/qemu/qboot.rom /usr/share/seabios/qboot.rom; do
  if [[ -f $rom ]]; then firmware=(-bios "$rom"); break; fi
done

: >"$run/result"
status=0
timeout -k 5 "$limit" qemu-system-x86_64 -nodefaults -no-user-config -machine "$machine" "${accel[@]}" "${firmware[@]}" \
  -m 1024 -display none -no-reboot \
  -serial "file:$run/console" -serial "file:$run/result" \
  -kernel "$vmdir/kernel" -initrd "$run/initrd" \
  -append "console=ttyS0 quiet panic=-1 rdinit=/init run_in_vm.drive=$drive$kernel_floppy" \
  "${cd_medium[@]}" "${drive_devices[@]}" "${floppy_drive[@]}" </dev/null >"$run/qemu.log" 2>&1 || status=$?

console_tail() {
  echo "--- the VM's console, last lines ---" >&2
  tail -n 20 "$run/console" >&2 2>/dev/null || true
  cat "$run/qemu.log" >&2
}

if [[ $status -eq 124 || $status -eq 137 ]]; then
  if grep -q '^vm-init: running the command' "$run/console" 2>/dev/null; then
    echo "run-in-vm: time-out: the command was still running after $limit s; the VM was stopped" >&2
  else
    echo "run-in-vm: time-out: the VM had not started the command after $limit s; it was stopped" >&2
  fi
  console_tail
  exit 124
fi

# The result: "@@run-in-vm-result@@ STATUS OUTLEN ERRLEN", the bytes of both, an end line.
header=$(head -n 1 "$run/result")
if [[ ! $header =~ ^@@run-in-vm-result@@\ ([0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]]; then
  echo "run-in-vm: the VM ended (QEMU's status $status) without sending a result" >&2
  console_tail
  exit 125
fi
exit_status=${BASH_REMATCH[1]} out_length=${BASH_REMATCH[2]} err_length=${BASH_REMATCH[3]}
body_start=$((${#header} + 2))
trailer=$(tail -c +$((body_start + out_length + err_length)) "$run/result")
if [[ $trailer != "@@run-in-vm-end@@" ]]; then
  echo "run-in-vm: the VM's result was cut short" >&2
  console_tail
  exit 125
fi
# head stops early, so tail may die of SIGPIPE: that is no failure.
tail -c +"$body_start" "$run/result" | head -c "$out_length" || true
tail -c +$((body_start + out_length)) "$run/result" | head -c "$err_length" >&2 || true
exit "$exit_status"
