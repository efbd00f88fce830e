#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Proves the parport and lp bindings against the real Linux drivers: boots
# Debian's own kernel in QEMU with an emulated parallel port, whose output a
# host file captures, and a software USB printer (the printer gadget on the
# dummy host controller, driven by usblp), runs a static escprint there and
# checks what reached each printer, byte for byte.
#
#   tests/qemu/run.sh [BUILD_DIR]      (default: build-qemu)
#
# Needs qemu-system-x86 and apt-get download access to Debian's packages;
# the kernel and busybox are unpacked into BUILD_DIR/cache, never installed.
# Exits 77 (skipped) when QEMU is missing, except in CI, where that fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out=$(mkdir -p "${1:-$top/build-qemu}" && cd "${1:-$top/build-qemu}" && pwd)
fail() { echo "qemu: FAIL: $*" >&2; exit 1; }

if ! command -v qemu-system-x86_64 >/dev/null; then
    [ "${CI:-}" = true ] && fail "qemu-system-x86_64 is missing (apt-get install qemu-system-x86)"
    echo "qemu: skipped: qemu-system-x86_64 is missing (apt-get install qemu-system-x86)"
    exit 77
fi

# Debian's kernel and busybox, fetched once and unpacked into the cache.
cache=$out/cache
kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
download() {
    (cd "$cache/$version/debs" && apt-get download -q "$kernel_package" busybox-static) >/dev/null 2>&1
}
kernel_package=$(kernel_package)
if [ -z "$kernel_package" ]; then
    apt-get update -q >/dev/null 2>&1 || true
    kernel_package=$(kernel_package)
fi
[ -n "$kernel_package" ] || fail "no linux-image-amd64 in apt's lists (apt-get update)"
version=${kernel_package#linux-image-}
if [ ! -e "$cache/$version/ok" ]; then
    rm -rf "$cache/$version"
    mkdir -p "$cache/$version/debs"
    # Lists that have gone stale name a version no longer served: update once.
    download || { apt-get update -q >/dev/null 2>&1 && download; } ||
        fail "apt-get download $kernel_package busybox-static"
    for deb in "$cache/$version"/debs/*.deb; do dpkg-deb -x "$deb" "$cache/$version/root"; done
    touch "$cache/$version/ok"
fi
root=$cache/$version/root
vmlinuz=$root/boot/vmlinuz-$version
modules=$root/lib/modules/$version/kernel

# escprint and the guest's helper, linked static for a guest with no libraries
# (without the PDF output: cairo has no static library).
cmake -S "$top" -B "$out/static" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DESCPRINT_HARDEN=OFF -DESCPRINT_PDF=OFF -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DPNG_LIBRARY_RELEASE="$(g++ -print-file-name=libpng16.a)" \
    -DZLIB_LIBRARY_RELEASE="$(g++ -print-file-name=libz.a)" >"$out/build.log"
# (The linker warns that getaddrinfo wants glibc's libraries at run time:
# the guest resolves no names.)
cmake --build "$out/static" --target escprint >>"$out/build.log" 2>&1 ||
    fail "the static build failed: $out/build.log"
g++ -std=c++17 -O2 -Wall -Wextra -Werror -static -o "$out/static/guest_tool" "$here/guest_tool.cpp"

# The guest's root: busybox, the programs, the drivers and the test data.
initramfs=$out/initramfs
rm -rf "$initramfs"
mkdir -p "$initramfs"/{bin,modules,work,dev,proc,sys}
cp "$root/bin/busybox" "$out/static/escprint" "$out/static/guest_tool" "$initramfs/bin/"
for applet in sh mount insmod sleep cat cmp cut grep head ls ln mkdir echo poweroff sed stat timeout; do
    ln -s busybox "$initramfs/bin/$applet"
done
cp "$here/init.sh" "$initramfs/init"
chmod +x "$initramfs/init"
for m in parport/parport parport/parport_pc char/ppdev char/lp usb/common/usb-common \
    usb/core/usbcore usb/gadget/udc/udc-core usb/gadget/libcomposite usb/gadget/udc/dummy_hcd \
    usb/gadget/function/usb_f_printer usb/class/usblp; do
    cp "$modules/drivers/$m.ko" "$initramfs/modules/"
done
cp "$modules/fs/configfs/configfs.ko" "$initramfs/modules/"

work=$initramfs/work
cp -r "$top/examples" "$work/"
# All 256 byte values and random data; a small file for the paper test; the
# benchmark's bytes; and a fill for the gadget's queue.
for i in $(seq 0 255); do printf "\\$(printf %03o "$i")"; done >"$work/data.bin"
head -c 4096 /dev/urandom >>"$work/data.bin"
printf abc >"$work/abc"
head -c 65536 /dev/urandom >"$work/bench.bin"
head -c 1048576 /dev/urandom >"$work/fill.bin"
printf '@\n-data.bin\nE\n' >"$work/data.prn"
printf -- '-abc\n' >"$work/paper.prn"
printf -- '-bench.bin\n' >"$work/bench.prn"
printf -- '-fill.bin\n' >"$work/hold.prn"
# What each script must send, from escprint itself on the host.
for script in examples/letter.prn data.prn bench.prn hold.prn; do
    (cd "$work" && ESCPRINT_LPT1=file:"$script.out" "$out/static/escprint" "$script" >/dev/null)
    stat -c %s "$work/$script.out" >"$work/$script.bytes"
done
(cd "$initramfs" && find . | "$root/bin/busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$out/initrd.gz"

# Boot. QEMU's file backend takes a byte when STROBE rises with INIT and
# SELECT set, and always reports a ready printer.
rm -f "$out/lpt.out" "$out/console.log"
start=$(date +%s)
timeout 600 qemu-system-x86_64 -accel tcg -M pc -m 512 -display none -no-reboot -nodefaults \
    -kernel "$vmlinuz" -initrd "$out/initrd.gz" \
    -append "console=ttyS0 rdinit=/init panic=-1 quiet" \
    -serial file:"$out/console.log" \
    -chardev file,id=lpt,path="$out/lpt.out" -parallel chardev:lpt ||
    fail "qemu ended with status $? (console: $out/console.log)"
echo "qemu: guest ran in $(($(date +%s) - start)) s"
grep '^escprint-qemu:' "$out/console.log" | tr -d '\r' | sed 's/^/qemu: /'

result=$(grep '^escprint-qemu:' "$out/console.log" | tr -d '\r')
expect() {
    grep -qxF "escprint-qemu: $1" <<<"$result" || fail "expected '$1' (console: $out/console.log)"
}
for port in parport:/dev/parport0 lp:/dev/lp0; do
    for script in examples/letter.prn data.prn; do
        expect "$port $script exit 0 echo PASS"
    done
done
# The runs above, then the benchmark's: three rounds of escprint and the
# bare loop through ppdev, then three of escprint, the bare loop and cat
# through lp.
cat "$work/examples/letter.prn.out" "$work/data.prn.out" "$work/examples/letter.prn.out" \
    "$work/data.prn.out" >"$out/lpt.expected"
for _ in $(seq 15); do cat "$work/bench.bin"; done >>"$out/lpt.expected"
cmp "$out/lpt.out" "$out/lpt.expected" || fail "the parallel port's capture differs: $out/lpt.out"
echo "qemu: parallel port: $(stat -c %s "$out/lpt.out") bytes captured, identical"
expect "usblp bytes exit 0 echo PASS bytes PASS"
grep -qE '^escprint-qemu: usblp hold exit 0 seconds ([3-9]|[1-9][0-9]+) bytes PASS$' <<<"$result" ||
    fail "a stopped reader must hold the run, then every byte comes once"
expect "usblp paper exit 0 faults 1 drained PASS"
expect "done"
echo "qemu: all proofs passed"

# The benchmark's figures: escprint's throughput against cat's and against
# the bare loop's.
grep '^escprint-qemu: bench ' <<<"$result" | while read -r _ _ port _ escprint_ms _ bare_ms _ cat_ms; do
    awk -v p="$port" -v e="$escprint_ms" -v b="$bare_ms" -v c="$cat_ms" \
        -v n="$(cat "$work/bench.prn.bytes")" \
        'BEGIN { if (c == "-") printf "qemu: bench %s: escprint %d ms; bare loop %d ms, ratio %.2f; %.1f kB/s\n", p, e, b, b / e, n / e
                 else printf "qemu: bench %s: escprint %d ms, cat %d ms, ratio %.2f; bare loop %d ms, ratio %.2f; %.1f kB/s\n", p, e, c, c / e, b, b / e, n / e }'
done
