#!/bin/busybox sh
# /init of the test VM. Loads the storage modules for the drive kind, waits for the optical
# drive, runs the command that run-in-vm.sh put into /run-in-vm/command from /host, sends its
# exit status, stdout and stderr to the second serial port (the console is the first, where the
# kernel talks too), and powers off.
export PATH=/host:/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

# run-in-vm.sh names the drive kind on the kernel's command line, and whether a floppy is in.
drive=ide
floppy=0
for word in $(cat /proc/cmdline); do
  case $word in
    run_in_vm.drive=*) drive=${word#*=} ;;
    run_in_vm.floppy=*) floppy=${word#*=} ;;
  esac
done
load_modules() {
  while read -r module parameters; do
    insmod "/lib/modules/$module.ko" $parameters || echo "vm-init: cannot load $module"
  done <"$1"
}
load_modules "/etc/modules-$drive"
[ "$floppy" = 1 ] && load_modules /etc/modules-floppy

# STATUS OUT ERR: one header line with the lengths, the bytes of both files, an end line. The
# port is raw so that no byte is translated; closing it waits until every byte has left.
report() {
  exec 3>/dev/ttyS1
  stty raw -echo <&3
  printf '@@run-in-vm-result@@ %d %d %d\n' "$1" "$(wc -c <"$2")" "$(wc -c <"$3")" >&3
  cat "$2" "$3" >&3
  printf '@@run-in-vm-end@@\n' >&3
  exec 3>&-
}

finish() {
  sync
  poweroff -f
  sleep 2
  reboot -f
}

tries=0
while [ ! -b /dev/sr0 ] && [ $tries -lt 300 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
if [ ! -b /dev/sr0 ]; then
  echo "run-in-vm: no /dev/sr0 appeared in the VM within 30 s" >/tmp/err
  : >/tmp/out
  report 125 /tmp/out /tmp/err
  finish
fi

# devtmpfs makes /dev/fd0 once the driver has found the drive, usually while insmod runs.
tries=0
while [ "$floppy" = 1 ] && [ ! -b /dev/fd0 ] && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
if [ "$floppy" = 1 ] && [ ! -b /dev/fd0 ]; then
  echo "run-in-vm: no /dev/fd0 appeared in the VM within 10 s" >/tmp/err
  : >/tmp/out
  report 125 /tmp/out /tmp/err
  finish
fi

cd /host
echo "vm-init: running the command"
sh /run-in-vm/command </dev/null >/tmp/out 2>/tmp/err
status=$?
echo "vm-init: the command ended with $status"
report "$status" /tmp/out /tmp/err
finish
