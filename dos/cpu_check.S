/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The processor check of ESCPRINT.COM's start, apart so that its test
 * program (tests/dos/cputest.S) can link the same code and feed it what
 * the processors below a 386 read back, which no emulator here can be.
 * It runs before anything is known of the processor: 8086 instructions
 * only, which the assembler is told to enforce.
 */
        .section .note.GNU-stack, "", @progbits
        .arch   i8086
        .code16
        .section .text.cpu_check, "ax"

/* Returns on a 386 or later. On an 8086 or 80186 (FLAGS bits 12-15 stay
 * set) or an 80286 in real mode (they stay clear) it says so and ends the
 * program with errorlevel 1. %ax is FLAGS as read back after bits 12-15
 * were written clear, %dx as read back after bits 12-14 were written set;
 * both are changed. */
        .globl  cpu_check
cpu_check:
        andw    $0xf000, %ax
        cmpw    $0xf000, %ax
        je      old_cpu
        testw   $0x7000, %dx
        jz      old_cpu
        ret
old_cpu:
        movw    $old_cpu_text, %dx

/* Prints the '$'-ended message at %dx (AH=09h) and ends the program with
 * errorlevel 1: for the start's refusals, which come before the program's
 * own output can run. */
        .globl  start_fail
start_fail:
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4c01, %ax
        int     $0x21

old_cpu_text:
        .ascii  "escprint: this program needs an 80386 or later processor\r\n$"
