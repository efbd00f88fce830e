; SPDX-License-Identifier: Apache-2.0
; TIMEIT PROGRAM.COM [ARGUMENTS]: runs the program and then prints
; "ticks N", the BIOS timer ticks (18.2 a second, 0040:006Ch) that the run
; took; ends with the program's errorlevel.

        cpu     386
        org     100h

TICKS_PER_DAY   equ     1800B0h

        mov     sp, stack_top
        ; Give back all memory past our own stack, for the program to run in.
        mov     bx, (stack_top - $$ + 100h + 15) / 16
        mov     ah, 4Ah
        int     21h
        jc      failed

        movzx   bx, byte [80h]
        mov     byte [81h + bx], 13
        mov     si, 81h
.blank:
        cmp     byte [si], ' '
        jne     .name
        inc     si
        jmp     .blank
.name:
        mov     [program], si
.scan:
        cmp     byte [si], ' '
        jbe     .end
        inc     si
        jmp     .scan
.end:
        ; The rest of our tail, from the blank on, is the program's tail.
        mov     di, tail + 1
        xor     cx, cx
        mov     al, [si]
        mov     byte [si], 0
        cmp     al, 13
        je      .tail_end
        mov     [di], al
        inc     di
        inc     cx
        inc     si
.copy:
        lodsb
        stosb
        cmp     al, 13
        je      .tail_end
        inc     cx
        jmp     .copy
.tail_end:
        mov     byte [di], 13
        mov     [tail], cl

        mov     [block + 4], cs
        mov     [block + 8], cs
        mov     [block + 12], cs
        call    read_ticks
        mov     [start], eax
        mov     [saved_sp], sp
        mov     dx, [program]
        mov     bx, block
        mov     ax, 4B00h
        int     21h
        cli
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, [saved_sp]
        sti
        jc      failed
        call    read_ticks
        sub     eax, [start]
        jnc     .print
        add     eax, TICKS_PER_DAY
.print:
        mov     [elapsed], eax
        mov     dx, msg_ticks
        mov     cx, msg_ticks_len
        call    write
        mov     eax, [elapsed]
        mov     di, number_end
        mov     ebx, 10
.divide:
        xor     edx, edx
        div     ebx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    eax, eax
        jnz     .divide
        mov     dx, di
        mov     cx, number_end + 2
        sub     cx, di
        call    write
        mov     ah, 4Dh
        int     21h
        mov     ah, 4Ch
        int     21h

failed:
        mov     dx, msg_failed
        mov     cx, msg_failed_len
        call    write
        mov     ax, 4CFFh
        int     21h

write:
        mov     bx, 1
        mov     ah, 40h
        int     21h
        ret

read_ticks:
        push    es
        push    40h
        pop     es
        cli
        mov     eax, [es:6Ch]
        sti
        pop     es
        ret

msg_ticks       db      'ticks '
msg_ticks_len   equ     $ - msg_ticks
msg_failed      db      'TIMEIT: cannot run the program', 13, 10
msg_failed_len  equ     $ - msg_failed
number          times 10 db 0
number_end      db      13, 10

program         dw      0
saved_sp        dw      0
start           dd      0
elapsed         dd      0
block           dw      0               ; the environment: ours
                dw      tail, 0         ; the command tail
                dw      5Ch, 0          ; FCBs: ours
                dw      6Ch, 0
tail            times 130 db 0
                times 256 db 0
stack_top:
