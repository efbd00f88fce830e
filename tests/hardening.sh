#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Checks that the binary is built as Debian hardens its programs: PIE, full
# RELRO (relro and bind now), stack protector, fortified library calls.
binary=$1
fail=0
check() {
    if ! printf '%s\n' "$2" | grep -Eq "$3"; then
        echo "hardening: $binary: $1 missing"
        fail=1
    fi
}
header=$(readelf -h "$binary") || exit 1
program=$(readelf -lW "$binary")
dynamic=$(readelf -dW "$binary")
symbols=$(readelf --dyn-syms -W "$binary")
check "PIE" "$header" 'Type: +DYN'
check "RELRO" "$program" 'GNU_RELRO'
check "bind now" "$dynamic" 'BIND_NOW|FLAGS_1.*NOW'
check "stack protector" "$symbols" '__stack_chk_fail'
check "_FORTIFY_SOURCE" "$symbols" '__[a-z]+_chk'
exit $fail
