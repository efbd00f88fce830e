; SPDX-License-Identifier: Apache-2.0
; PROBE.COM: calls interrupt 17h as no escprint run does, for SIMPRN's
; tests, and checks that each call leaves every register but AH as it was.
;
;   PROBE         function 2, a byte to port 1, function 7, then 'B' and
;                 'C' to port 0, and function 2 again
;   PROBE FILL    sends 'x' to port 0 until the answer is 0x30 (paper full),
;                 at most 2^20 times
;   PROBE KEY     takes the key waiting in the keyboard buffer, if one is,
;                 and says "key SSAA" (scan code and ASCII, in hex) or
;                 "no key"
;   PROBE TYPE HH...  puts the characters HH (hex, two digits each) into the
;                 keyboard buffer, as if typed, for the next program
;
; After the calls, "key after call N" tells when a key (SIMPRN /C types
; Ctrl-C) first waited in the keyboard buffer. Ends with errorlevel 1 and a
; message when a register changed or FILL never saw 0x30.

        cpu     386
        org     100h

        mov     si, 81h
.blank:
        lodsb
        cmp     al, ' '
        je      .blank
        or      al, 20h
        cmp     al, 'f'
        je      fill
        cmp     al, 'k'
        je      key
        cmp     al, 't'
        je      type

        mov     ax, 0200h
        xor     dx, dx
        call    service
        mov     ax, 0041h
        mov     dx, 1
        call    service
        mov     ax, 0700h
        xor     dx, dx
        call    service
        mov     ax, 0042h
        call    service
        mov     ax, 0043h
        call    service
        mov     ax, 0200h
        call    service
        cmp     byte [key_after], 0
        je      done
        mov     al, [key_after]
        add     [msg_key_call], al
        mov     dx, msg_key
        mov     ah, 9
        int     21h
        jmp     done

fill:
        mov     ecx, 100000h
.byte:
        mov     ax, 0078h
        xor     dx, dx
        push    ecx
        call    service
        pop     ecx
        cmp     ah, 30h
        je      done
        dec     ecx
        jnz     .byte
        mov     dx, msg_never
        jmp     fail

key:
        mov     dx, msg_no_key
        mov     ah, 1
        int     16h
        jz      .say
        xor     ah, ah
        int     16h
        mov     di, msg_key_code
        mov     cx, 4
.digit:
        rol     ax, 4
        mov     bl, al
        and     bl, 0Fh
        add     bl, '0'
        cmp     bl, '9'
        jbe     .put
        add     bl, 'A' - '9' - 1
.put:
        mov     [di], bl
        inc     di
        loop    .digit
        mov     dx, msg_waiting
.say:
        mov     ah, 9
        int     21h
        jmp     done

type:
        lodsb                           ; past "TYPE" to the blank
        cmp     al, ' '
        jne     type
.pair:
        call    hex_digit
        jc      done
        shl     al, 4
        mov     cl, al
        call    hex_digit
        jc      done
        or      cl, al
        xor     ch, ch                  ; no scan code: the character alone
        mov     ah, 5
        int     16h
        jmp     .pair

; The value of the hex digit at [si], si past it; carry at anything else.
hex_digit:
        lodsb
        sub     al, '0'
        jb      .not
        cmp     al, 9
        jbe     .ok
        or      al, 20h                 ; 'A'..'F' and 'a'..'f' alike
        sub     al, 'a' - '0'
        jb      .not
        cmp     al, 5
        ja      .not
        add     al, 10
.ok:
        clc
        ret
.not:
        stc
        ret

; One call of int 17h with ax and dx; fails the run when it changes any
; register but AH.
service:
        mov     ebx, 12345678h
        mov     ecx, 9ABCDEF0h
        mov     esi, 0FEDCBA98h
        mov     edi, 76543210h
        mov     ebp, 0C0FFEE11h
        ror     eax, 16
        mov     ax, 5A5Ah
        ror     eax, 16
        ror     edx, 16
        mov     dx, 0A5A5h
        ror     edx, 16
        mov     [before_ax], eax
        mov     [before_dx], edx
        push    es
        push    ds
        pop     es
        int     17h
        mov     [after_es], es
        pop     es
        cmp     ebx, 12345678h
        jne     changed
        cmp     ecx, 9ABCDEF0h
        jne     changed
        cmp     esi, 0FEDCBA98h
        jne     changed
        cmp     edi, 76543210h
        jne     changed
        cmp     ebp, 0C0FFEE11h
        jne     changed
        cmp     edx, [before_dx]
        jne     changed
        mov     bx, ds
        cmp     [after_es], bx
        jne     changed
        mov     ebx, eax
        xor     ebx, [before_ax]
        and     ebx, 0FFFF00FFh
        jnz     changed
        inc     byte [calls]
        cmp     byte [key_after], 0
        jne     .done
        push    ax
        mov     ah, 1
        int     16h
        pop     ax
        jz      .done
        mov     bl, [calls]
        mov     [key_after], bl
.done:
        ret

changed:
        mov     dx, msg_changed
fail:
        mov     ah, 9
        int     21h
        mov     ax, 4C01h
        int     21h
done:
        mov     ax, 4C00h
        int     21h

msg_changed     db      'PROBE: int 17h changed a register', 13, 10, '$'
msg_never       db      'PROBE: the paper never ran out', 13, 10, '$'
msg_no_key      db      'no key', 13, 10, '$'
msg_waiting     db      'key '
msg_key_code    db      '0000', 13, 10, '$'
msg_key         db      'key after call '
msg_key_call    db      '0', 13, 10, '$'
calls           db      0
key_after       db      0               ; 0: no key seen
before_ax       dd      0
before_dx       dd      0
after_es        dw      0
