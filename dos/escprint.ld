/* SPDX-License-Identifier: Apache-2.0 */
/*
 * ESCPRINT.COM: one segment, the code and data from offset 100h (behind the
 * PSP), then the zeroed data and the stack, all below 64 KiB.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

dos_psp = 0;
STACK_SIZE = 4096;

PHDRS
{
    code PT_LOAD FLAGS(5);
    data PT_LOAD FLAGS(6);
}

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    } :code
    .data : {
        *(.data .data.*)
        /* Nothing runs static constructors: there must be none. */
        __init_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __init_end = .;
    } :data
    __image_end = .;
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    . = ALIGN(16) + STACK_SIZE;
    __stack_top = .;
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors)
    }
}

__bss_size = __bss_end - __bss_start;
__paragraphs_needed = (__stack_top + 15) / 16;

ASSERT(__init_end == __init_start, "static constructors would never run")
ASSERT(__image_end - 0x100 <= 32768, "ESCPRINT.COM is larger than 32 KiB")
ASSERT(__stack_top <= 0xfff0, "the program does not fit in one 64 KiB segment")
