; SPDX-License-Identifier: Apache-2.0
; BARE.COM N: the least that N bytes through interrupt 17h can cost. It
; initialises printer port 0, then sends N bytes, byte i being i mod 256,
; offering each again while the port answers with a time-out, as escprint
; does. The baseline of the DOS benchmark.

        cpu     386
        org     100h

        movzx   bx, byte [80h]
        mov     byte [81h + bx], 0
        mov     si, 81h
        xor     ebp, ebp                ; N
.blank:
        lodsb
        cmp     al, ' '
        je      .blank
.digit:
        sub     al, '0'
        cmp     al, 9
        ja      .parsed
        imul    ebp, ebp, 10
        movzx   eax, al
        add     ebp, eax
        lodsb
        jmp     .digit
.parsed:
        mov     ax, 100h
        xor     dx, dx
        int     17h
        xor     ecx, ecx                ; i
.byte:
        cmp     ecx, ebp
        jae     .done
.again:
        mov     al, cl
        mov     ah, 0
        int     17h
        test    ah, 1
        jnz     .again
        inc     ecx
        jmp     .byte
.done:
        mov     ax, 4C00h
        int     21h
