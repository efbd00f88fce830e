/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The start of ESCPRINT.COM. DOS loads a .COM at offset 100h of one segment,
 * behind its PSP, with CS = DS = ES = SS and the stack at the top of what it
 * gave the program. Until the processor has been found to be a 386 or later
 * only 8086 instructions may run here, which `.arch i8086` has the
 * assembler hold to: the compiled code uses 32-bit registers throughout.
 */
        .section .note.GNU-stack, "", @progbits
        .code16
        .section .startup, "ax"
        .globl _start
_start:
        .arch   push
        .arch   i8086
        /* Whether FLAGS bits 12-15 can be changed: cpu_check tells a 386
         * from what an 8086 or a 286 reads back. */
        pushf
        popw    %cx
        movw    %cx, %ax
        andw    $0x0fff, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        movw    %cx, %dx
        orw     $0x7000, %dx
        pushw   %dx
        popf
        pushf
        popw    %dx
        pushw   %cx
        popf
        call    cpu_check
        .arch   pop

        /* MS-DOS 1 answers with major version 0 and knows no AH=4Ch. */
        movw    $0x3000, %ax
        int     $0x21
        cmpb    $2, %al
        jb      old_dos

        /* PSP offset 2: the first segment past the memory DOS gave. */
        movw    2, %ax
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $0x1000, %ax
        jae     enough_memory
        cmpw    $__paragraphs_needed, %ax
        jb      no_memory
enough_memory:

        /* Ctrl-C or Ctrl-Break ends the run with errorlevel 1: DOS's own
         * handler would end it with 0, as if it had gone well. */
        movw    $0x2523, %ax
        movw    $on_break, %dx
        int     $0x21

        movl    $__stack_top, %esp
        xorl    %ebp, %ebp
        cld
        movw    $__bss_start, %di
        movw    $__bss_size, %cx
        xorb    %al, %al
        rep stosb

        calll   dos_split_command_line
        pushl   $dos_argv
        pushl   %eax
        calll   main
        pushl   %eax
        calll   exit

/* Called by DOS on its own stack, where a DOS call is allowed. DOS has
 * shown "^C"; what standard output still held is dropped. */
on_break:
        movw    $0x4c01, %ax
        int     $0x21

no_memory:
        movw    $no_memory_text, %dx
        jmp     start_fail
old_dos:
        movw    $old_dos_text, %dx
        movb    $0x09, %ah
        int     $0x21
        int     $0x20

/* AH=09h prints up to the '$'. These and cpu_check's are the only messages
 * that cannot come from the program's own message table, which needs the
 * 386 to run. */
no_memory_text:
        .ascii  "escprint: not enough memory\r\n$"
old_dos_text:
        .ascii  "escprint: this program needs MS-DOS 2.0 or later\r\n$"
