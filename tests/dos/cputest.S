/* SPDX-License-Identifier: Apache-2.0 */
/*
 * CPUTEST.COM: ESCPRINT.COM's processor check (dos/cpu_check.S, linked
 * in unchanged) fed the FLAGS values that a processor reads back, for the
 * processors that DOSBox cannot be:
 *
 *   CPUTEST CLEARED SET
 *
 * CLEARED is FLAGS as read back after bits 12-15 were written clear, SET
 * as read back after bits 12-14 were written set, each in hex. Says
 * "passed" with errorlevel 0 when the check lets the program go on; the
 * check itself ends it otherwise. Anything else on the command line:
 * "usage" and errorlevel 2.
 */
        .section .note.GNU-stack, "", @progbits
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        movw    $0x81, %si
        call    read_hex
        jc      usage
        pushw   %ax
        call    read_hex
        jc      usage
        cmpb    $'\r', (%si)
        jne     usage
        movw    %ax, %dx
        popw    %ax
        call    cpu_check
        movw    $passed_text, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4c00, %ax
        int     $0x21
usage:
        movw    $usage_text, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4c02, %ax
        int     $0x21

/* Reads blanks and 1 to 4 hex digits at %si into %ax, leaving %si at the
 * blank or CR after them; CF when there are none or more, or another
 * character ends them. */
read_hex:
        cmpb    $' ', (%si)
        jne     1f
        incw    %si
        jmp     read_hex
1:      xorw    %ax, %ax
        xorw    %cx, %cx
2:      movb    (%si), %bl
        subb    $'0', %bl
        cmpb    $9, %bl
        jbe     3f
        movb    (%si), %bl
        orb     $0x20, %bl
        subb    $'a' - 10, %bl
        cmpb    $10, %bl
        jb      4f
        cmpb    $15, %bl
        ja      4f
3:      shlw    $4, %ax
        orb     %bl, %al
        incw    %si
        incw    %cx
        jmp     2b
4:      cmpw    $1, %cx
        jb      5f
        cmpw    $4, %cx
        ja      5f
        cmpb    $' ', (%si)
        je      6f
        cmpb    $'\r', (%si)
        je      6f
5:      stc
        ret
6:      clc
        ret

passed_text:
        .ascii  "passed\r\n$"
usage_text:
        .ascii  "usage: CPUTEST CLEARED SET\r\n$"
