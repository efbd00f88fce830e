#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# /init of the emulated PC: loads the real parport, lp and USB printer
# drivers, runs escprint against them, and says what it saw on the console,
# one "escprint-qemu:" line each, for the host to check.
export PATH=/bin
# The console is a terminal, but its log is read by a program: no status line.
export TERM=dumb
mount -t devtmpfs none /dev
mount -t proc none /proc
mount -t sysfs none /sys
cd /work
say() { echo "escprint-qemu: $*"; }
load() { for m in "$@"; do insmod "/modules/$m.ko" || say "FAIL insmod $m"; done; }
wait_for() { i=0; while [ ! -e "$1" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done; [ -e "$1" ]; }
checked() { if "$@" >/dev/null 2>&1; then echo PASS; else echo FAIL; fi; }

# The parallel port: QEMU's LPT1 goes to a file on the host.
load parport parport_pc ppdev lp
wait_for /dev/parport0 && wait_for /dev/lp0 || say "FAIL no /dev/parport0 or /dev/lp0"
for port in parport:/dev/parport0 lp:/dev/lp0; do
    for script in examples/letter.prn data.prn; do
        ESCPRINT_LPT1=$port escprint $script >echo.txt
        say "$port $script exit $? echo $(checked cmp echo.txt $script)"
    done
done

# A USB printer: the printer gadget on the dummy host controller, so that
# usblp offers /dev/usb/lp0; the gadget's side is read from /dev/g_printer0.
load configfs usb-common usbcore udc-core libcomposite dummy_hcd usb_f_printer usblp
mount -t configfs none /sys/kernel/config
g=/sys/kernel/config/usb_gadget/printer
mkdir $g $g/strings/0x409 $g/configs/c.1 $g/functions/printer.usb0
echo 0x1d6b >$g/idVendor
echo 0x0104 >$g/idProduct
echo escprint >$g/strings/0x409/manufacturer
echo proof >$g/strings/0x409/product
# The gadget drops the last two characters of the device ID: padded.
echo "MFG:escprint;MDL:proof;CMD:ESCP;CLS:PRINTER;  " >$g/functions/printer.usb0/pnp_string
echo 10 >$g/functions/printer.usb0/q_len
ln -s $g/functions/printer.usb0 $g/configs/c.1/
ls /sys/class/udc >$g/UDC
wait_for /dev/usb/lp0 && wait_for /dev/g_printer0 || say "FAIL no /dev/usb/lp0 or /dev/g_printer0"
size=$(cat data.prn.bytes)

timeout 120 guest_tool read /dev/g_printer0 got.bin "$size" &
ESCPRINT_LPT1=lp:/dev/usb/lp0 escprint data.prn >echo.txt
status=$?
wait
say "usblp bytes exit $status echo $(checked cmp echo.txt data.prn) bytes $(checked cmp got.bin data.prn.out)"

# A reader that stops for 3 s: the run holds, then every byte comes once.
# The file is larger than what the gadget's queue and usblp hold between
# them, so that the run cannot end before the reader goes on.
timeout 120 guest_tool read /dev/g_printer0 got.bin "$(cat hold.prn.bytes)" 1000 3 &
start=$(cut -d. -f1 /proc/uptime)
ESCPRINT_LPT1=lp:/dev/usb/lp0 escprint hold.prn >echo.txt
status=$?
took=$(($(cut -d. -f1 /proc/uptime) - start))
wait
say "usblp hold exit $status seconds $took bytes $(checked cmp got.bin hold.prn.out)"

# Paper empty on a stalled gadget: nobody reads, and the gadget's queue is
# full (a writer stuck on it is killed; its bytes stay queued in usblp).
# escprint's run of three bytes goes to the driver in one write: out of
# paper is reported for the first, and the other two, which the driver
# holds, wait; once paper is back and the gadget reads again, the queue
# drains and the run ends.
timeout 3 cat fill.bin >/dev/usb/lp0
guest_tool status /dev/g_printer0 0x38
ESCPRINT_LPT1=lp:/dev/usb/lp0 escprint paper.prn >paper.txt &
sleep 5
guest_tool status /dev/g_printer0 0x18
timeout 8 cat /dev/g_printer0 >got.bin
wait $!
status=$?
faults=$(grep -c "^  status 0x.. (out of paper" paper.txt)
# What drained: the start of the fill, then the three bytes, the first of
# them reported, which had been queued and printed once paper was back.
length=$(stat -c %s got.bin)
head -c $((length - 3)) fill.bin >want.bin
printf abc >>want.bin
say "usblp paper exit $status faults $faults drained $(checked cmp want.bin got.bin)"

# The benchmark: escprint against cat and against a bare loop of one
# write(2) a byte, the same bytes to the same device, taking turns, the best
# of three each.
least() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
bench() { # PORT DEVICE [BYTES FOR A GADGET READER]
    best_escprint= best_bare= best_cat=
    for round in 1 2 3; do
        [ -n "$3" ] && timeout 300 guest_tool read /dev/g_printer0 /dev/null "$3" &
        ms=$(ESCPRINT_LPT1=$1 guest_tool time /bin/escprint bench.prn | tail -1)
        wait
        best_escprint=$(least "$best_escprint" "$ms")
        [ -n "$3" ] && timeout 300 guest_tool read /dev/g_printer0 /dev/null "$3" &
        ms=$(guest_tool time /bin/guest_tool copy bench.bin "$2" | tail -1)
        wait
        best_bare=$(least "$best_bare" "$ms")
        # ppdev takes no plain write(2) without a claim: no cat there.
        case $2 in /dev/parport*) best_cat=- && continue ;; esac
        [ -n "$3" ] && timeout 300 guest_tool read /dev/g_printer0 /dev/null "$3" &
        ms=$(guest_tool time /bin/sh -c "cat bench.bin >$2" | tail -1)
        wait
        best_cat=$(least "$best_cat" "$ms")
    done
    say "bench $1 escprint_ms $best_escprint bare_ms $best_bare cat_ms $best_cat"
}
bench parport:/dev/parport0 /dev/parport0
bench lp:/dev/lp0 /dev/lp0
bench lp:/dev/usb/lp0 /dev/usb/lp0 "$(cat bench.prn.bytes)"
say "done"
poweroff -f
