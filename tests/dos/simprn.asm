; SPDX-License-Identifier: Apache-2.0
; SIMPRN.COM: a simulated printer on interrupt 17h, for running escprint
; under DOS (DOSBox) without a printer.
;
;   SIMPRN [LIST]     install, or re-arm the resident copy: empty paper, and
;                     LIST the statuses to answer, one per call
;   SIMPRN /F N [LIST]  install, leaving N KiB (16..512) of conventional
;                     memory free instead of 128
;   SIMPRN /C N [LIST]  as SIMPRN [LIST], and type Ctrl-C on the keyboard
;                     as call N (from 1) is answered, as a user stopping a
;                     held run would; /F and /C may go together
;   SIMPRN /K N [LIST]  as /C N, with the key x (an ordinary key) in place
;                     of Ctrl-C
;   SIMPRN /W FILE    write the bytes the printer took to FILE
;   SIMPRN /T FILE    write the trace of calls to FILE, one line per call:
;                     "function character port status"
;
; LIST reads as escprint's ESCPRINT_SIM_STATUS: statuses 0..255 in decimal
; or 0x-hex, separated by commas or blanks, each optionally followed by *N
; (N from 1 to 4294967295) to answer it N times; once the list is used up
; every call gets 0x90 (not busy, selected). Port 0 answers functions 0
; (print) and 1 (initialise) from the list; function 2 (status) answers what
; the next call would get and uses up nothing. Other ports answer 0x08 (I/O
; error) and unknown functions 0, so that a caller never waits: no call is
; passed on to the BIOS, whose unknown functions may stop an emulator.
;
; A byte is taken when its status has neither time-out nor a fault bit.
; Taken bytes fill conventional memory from the end of the program up to
; 128 KiB (or N KiB) below the top, one byte each; every call that is not
; a byte taken with 0x90 is kept as an event of 9 bytes, from the top of
; that room down. The trace is rebuilt from the two. When the room is full, every further
; call answers 0x30 (out of paper) and is not kept, and /W and /T say so.
; The int 17h handler never calls DOS; /W and /T are a second run of the
; program that finds the resident copy and writes its memory with int 21h.

        cpu     386
        org     100h

PRIVATE_FN      equ 0EFh        ; int 17h AH: "are you SIMPRN", with BX, CX
SIG_BX          equ 'SI'
SIG_CX          equ 'MP'
SIG_OK          equ 'OK'        ; AX answered; ES is the resident copy
MAX_ENTRIES     equ 64          ; a 127-byte command tail holds fewer
EVENT_SIZE      equ 9           ; call number (4), port (2), function, character, status
FREE_KIB        equ 128         ; left free for the programs under test, unless /F
STATUS_READY    equ 90h
STATUS_FULL     equ 30h
TAKEN_MASK      equ 29h         ; time-out, I/O error, out of paper

        jmp     main

; ---- resident ----

signature       db      'SIMPRN 1'
SIG_LEN         equ     $ - signature

; Reset by every install or re-arm, copied whole into the resident copy.
state:
entry_count     dw      0
entry_index     dw      0       ; the next entry to start
repeats_left    dd      0       ; answers of the current entry still due
repeated_status db      0
calls           dd      0       ; calls kept
data_len        dd      0       ; bytes taken
events_low      dd      0       ; offset of the lowest event in the room
dropped         dd      0       ; calls not kept: the room was full
break_at        dd      0       ; the call that types a key; 0: none
typed_key       dw      2E03h   ; its scan code and ASCII: the C key, ^C
entries         times MAX_ENTRIES * 5 db 0      ; status, count (dword)
state_end:

buf_seg         dw      0       ; the room's first paragraph
buf_size        dd      0       ; the room's size in bytes

cur_fn          db      0
cur_char        db      0
cur_port        dw      0
answer          db      0

int17:
        cmp     ah, PRIVATE_FN
        jne     .service
        cmp     bx, SIG_BX
        jne     .service
        cmp     cx, SIG_CX
        jne     .service
        push    cs
        pop     es
        mov     ax, SIG_OK
        iret
.service:
        sti
        pushad
        push    ds
        push    es
        push    cs
        pop     ds
        mov     [cur_fn], ah
        mov     [cur_char], al
        mov     [cur_port], dx
        test    dx, dx
        jnz     .other_port
        cmp     ah, 2
        je      .status
        ja      .unknown
        call    next_status
        jmp     .record
.status:
        call    peek_status
        jmp     .record
.other_port:
        mov     al, 08h
        cmp     ah, 2
        jbe     .record
.unknown:
        mov     al, 0
.record:
        mov     [answer], al
        call    record
        mov     eax, [break_at]
        test    eax, eax
        jz      .answer
        cmp     eax, [calls]
        jne     .answer
        mov     dword [break_at], 0
        mov     ah, 05h                 ; into the keyboard buffer
        mov     cx, [typed_key]
        int     16h
.answer:
        pop     es
        pop     ds
        popad
        mov     ah, [cs:answer]
        iret

; al = the status that the list gives this call; uses it up
next_status:
        cmp     dword [repeats_left], 0
        jne     .due
        mov     bx, [entry_index]
        cmp     bx, [entry_count]
        jae     .ready
        inc     word [entry_index]
        imul    bx, bx, 5
        mov     al, [entries + bx]
        mov     [repeated_status], al
        mov     eax, [entries + bx + 1]
        mov     [repeats_left], eax
.due:
        dec     dword [repeats_left]
        mov     al, [repeated_status]
        ret
.ready:
        mov     al, STATUS_READY
        ret

; al = the status that the next call would get; uses up nothing
peek_status:
        mov     al, [repeated_status]
        cmp     dword [repeats_left], 0
        jne     .done
        mov     al, STATUS_READY
        mov     bx, [entry_index]
        cmp     bx, [entry_count]
        jae     .done
        imul    bx, bx, 5
        mov     al, [entries + bx]
.done:
        ret

; es:di = the room's byte at offset eax
far_address:
        mov     edi, eax
        shr     eax, 4
        add     ax, [buf_seg]
        mov     es, ax
        and     di, 15
        ret

; Keeps the call in cur_* answered with [answer], or answers STATUS_FULL.
record:
        xor     ecx, ecx                ; bytes of room the call needs
        xor     bl, bl                  ; 1: a byte taken, 2: an event
        cmp     byte [cur_fn], 0
        jne     .event
        cmp     word [cur_port], 0
        jne     .event
        test    byte [answer], TAKEN_MASK
        jnz     .maybe_event
        or      bl, 1
        inc     cx
.maybe_event:
        cmp     byte [answer], STATUS_READY
        je      .room
.event:
        or      bl, 2
        add     cx, EVENT_SIZE
.room:
        cmp     dword [dropped], 0
        jne     .full
        mov     eax, [events_low]
        sub     eax, [data_len]
        cmp     eax, ecx
        jb      .full
        test    bl, 1
        jz      .no_byte
        mov     eax, [data_len]
        call    far_address
        mov     al, [cur_char]
        mov     [es:di], al
        inc     dword [data_len]
.no_byte:
        test    bl, 2
        jz      .count
        sub     dword [events_low], EVENT_SIZE
        mov     eax, [events_low]
        call    far_address
        mov     eax, [calls]
        mov     [es:di], eax
        mov     ax, [cur_port]
        mov     [es:di + 4], ax
        mov     al, [cur_fn]
        mov     [es:di + 6], al
        mov     al, [cur_char]
        mov     [es:di + 7], al
        mov     al, [answer]
        mov     [es:di + 8], al
.count:
        inc     dword [calls]
        ret
.full:
        inc     dword [dropped]
        mov     byte [answer], STATUS_FULL
        ret

resident_end:

; ---- transient ----

main:
        cld
        ; The command tail, NUL-terminated in place of its CR.
        movzx   bx, byte [80h]
        mov     byte [81h + bx], 0
        mov     si, 81h
        call    skip_blanks
        cmp     byte [si], '/'
        jne     arm
        mov     al, [si + 1]
        or      al, 20h
        cmp     al, 'w'
        je      .write_bytes
        cmp     al, 't'
        je      .write_trace
.option:
        call    skip_blanks
        cmp     byte [si], '/'
        jne     arm
        mov     al, [si + 1]
        or      al, 20h
        add     si, 2
        call    skip_blanks
        cmp     al, 'f'
        je      .free
        cmp     al, 'k'
        jne     .ctrl_c
        mov     word [typed_key], 2D78h ; the X key, ASCII x
        jmp     .typed
.ctrl_c:
        cmp     al, 'c'
        jne     usage
.typed:
        mov     ebx, 0FFFFFFFFh
        call    read_number
        jc      usage
        test    eax, eax
        jz      usage
        mov     [break_at], eax
        jmp     .option_end
.free:
        mov     ebx, 512
        call    read_number
        jc      usage
        cmp     ax, 16
        jb      usage
        shl     ax, 6                   ; KiB to paragraphs
        mov     [free_paras], ax
        mov     byte [free_asked], 1
.option_end:
        mov     cl, [si]
        test    cl, cl
        jz      arm
        call    is_separator
        jne     usage
        jmp     .option
.write_bytes:
        add     si, 2
        jmp     write_bytes
.write_trace:
        add     si, 2
        jmp     write_trace

usage:
        mov     dx, msg_usage
        jmp     fail

; ---- install or re-arm ----

arm:
        mov     [list_text], si
        call    parse_list
        jc      bad_list
        xor     eax, eax
        mov     [entry_index], ax
        mov     [repeats_left], eax
        mov     [calls], eax
        mov     [data_len], eax
        mov     [dropped], eax
        call    find_resident
        jc      install
        mov     dx, msg_resident
        cmp     byte [free_asked], 0
        jne     fail
        mov     eax, [es:buf_size]
        mov     [events_low], eax
        mov     si, state
        mov     di, si
        mov     cx, state_end - state
        cli
        rep movsb
        sti
        jmp     exit_ok

install:
        mov     ax, cs
        add     ax, (resident_end - $$ + 100h + 15) / 16
        mov     [buf_seg], ax
        mov     bx, [2]                 ; the paragraph after our memory
        sub     bx, [free_paras]
        jc      no_memory
        dec     bx                      ; the free block's own header
        jc      no_memory
        sub     bx, ax
        jbe     no_memory
        cmp     bx, 1000h               ; at least 64 KiB of paper
        jb      no_memory
        movzx   eax, bx
        shl     eax, 4
        mov     [buf_size], eax
        mov     [events_low], eax
        mov     dx, int17
        mov     ax, 2517h
        int     21h
        mov     dx, msg_installed
        call    print
        mov     eax, [buf_size]
        call    print_decimal
        mov     dx, msg_bytes
        call    print
        mov     es, [2Ch]               ; the environment is not needed resident
        mov     ah, 49h
        int     21h
        ; Keep from the PSP to the room's end.
        mov     eax, [buf_size]
        shr     eax, 4
        mov     dx, [buf_seg]
        mov     bx, cs
        sub     dx, bx
        add     dx, ax
        mov     ax, 3100h
        int     21h

no_memory:
        mov     dx, msg_memory
        jmp     fail

bad_list:
        mov     dx, msg_list1
        call    print
        mov     dx, [list_text]
        call    print
        mov     dx, msg_list2
        jmp     fail

; ---- the list ----

; si -> NUL-terminated list: fills entries and entry_count; CF when the
; text is not a list
parse_list:
        mov     word [entry_count], 0
.next:
        call    skip_separators
        cmp     byte [si], 0
        je      .end
        mov     ebx, 0FFh
        call    read_number
        jc      .bad
        mov     dl, al
        mov     eax, 1
        cmp     byte [si], '*'
        jne     .ends
        inc     si
        mov     ebx, 0FFFFFFFFh
        call    read_number
        jc      .bad
        test    eax, eax
        jz      .bad
.ends:
        mov     cl, [si]
        test    cl, cl
        jz      .keep
        call    is_separator
        jne     .bad
.keep:
        mov     bx, [entry_count]
        cmp     bx, MAX_ENTRIES
        jae     .bad
        imul    bx, bx, 5
        mov     [entries + bx], dl
        mov     [entries + bx + 1], eax
        inc     word [entry_count]
        jmp     .next
.end:
        clc
        ret
.bad:
        stc
        ret

; ZF when cl is a comma, a blank or a tab
is_separator:
        cmp     cl, ','
        je      .done
        cmp     cl, ' '
        je      .done
        cmp     cl, 9
.done:
        ret

skip_separators:
        mov     cl, [si]
        call    is_separator
        jne     .done
        inc     si
        jmp     skip_separators
.done:
        ret

skip_blanks:
        cmp     byte [si], ' '
        je      .next
        cmp     byte [si], 9
        jne     .done
.next:
        inc     si
        jmp     skip_blanks
.done:
        ret

; si -> a number in decimal or 0x-hex, no larger than ebx: eax = its value,
; si moved past it; CF when there is no number or it is too large
read_number:
        push    ecx
        push    edx
        push    edi
        mov     ecx, 10
        cmp     byte [si], '0'
        jne     .first
        mov     al, [si + 1]
        or      al, 20h
        cmp     al, 'x'
        jne     .first
        mov     ecx, 16
        add     si, 2
.first:
        mov     al, [si]
        call    digit_value
        jc      .done
        xor     edi, edi
.digit:
        mov     al, [si]
        call    digit_value
        jc      .end
        xchg    eax, edi
        mul     ecx
        jc      .done
        add     eax, edi
        jc      .done
        cmp     ebx, eax
        jc      .done
        mov     edi, eax
        inc     si
        jmp     .digit
.end:
        mov     eax, edi
        clc
.done:
        pop     edi
        pop     edx
        pop     ecx
        ret

; al = a character, cl = the base: eax = its digit value; CF when it is no
; digit of that base
digit_value:
        cmp     al, '0'
        jb      .no
        cmp     al, '9'
        jbe     .decimal
        or      al, 20h
        cmp     al, 'a'
        jb      .no
        cmp     al, 'f'
        ja      .no
        sub     al, 'a' - 10
        jmp     .check
.decimal:
        sub     al, '0'
.check:
        cmp     al, cl
        jae     .no
        movzx   eax, al
        clc
        ret
.no:
        stc
        ret

; ---- the resident copy ----

; CF when SIMPRN is not resident; else es = the resident copy. The vector
; is looked at first: asking an int 17h that is not ours for a function it
; does not know may stop the emulator.
find_resident:
        mov     ax, 3517h
        int     21h
        cmp     bx, int17
        jne     .none
        mov     si, signature
        mov     di, si
        mov     cx, SIG_LEN
        repe cmpsb
        jne     .none
        mov     ah, PRIVATE_FN
        mov     bx, SIG_BX
        mov     cx, SIG_CX
        int     17h
        cmp     ax, SIG_OK
        jne     .none
        clc
        ret
.none:
        stc
        ret

; The resident copy's state into ours, so that far_address reaches its room;
; fails the run when there is none.
take_resident:
        call    find_resident
        jc      .none
        push    ds
        push    es
        push    ds
        push    es
        pop     ds
        pop     es
        mov     si, state
        mov     di, si
        mov     cx, state_end - state + 6       ; with buf_seg and buf_size
        rep movsb
        pop     es
        pop     ds
        ret
.none:
        mov     dx, msg_absent
        jmp     fail

; si -> blanks and a file name: creates the file, [handle]
create_output:
        call    skip_blanks
        mov     [file_name], si
        mov     di, si
.scan:
        mov     al, [di]
        cmp     al, ' '
        jbe     .end
        inc     di
        jmp     .scan
.end:
        mov     byte [di], 0
        cmp     di, si
        je      usage
        mov     dx, si
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      cannot_write
        mov     [handle], ax
        ret

; ---- /W ----

write_bytes:
        call    create_output
        call    take_resident
        xor     esi, esi                ; bytes written
.chunk:
        mov     ecx, [data_len]
        sub     ecx, esi
        jz      .close
        cmp     ecx, 8000h
        jbe     .write
        mov     ecx, 8000h
.write:
        mov     eax, esi
        shr     eax, 4
        add     ax, [buf_seg]
        push    ds
        mov     bx, [handle]
        mov     ds, ax
        xor     dx, dx
        mov     ah, 40h
        int     21h
        pop     ds
        jc      cannot_write
        cmp     ax, cx
        jne     cannot_write
        add     esi, ecx
        jmp     .chunk
.close:
        jmp     close_output

; ---- /T ----

write_trace:
        call    create_output
        call    take_resident
        mov     word [out_used], 0
        xor     esi, esi                ; the call
        xor     ebp, ebp                ; the next byte taken
        mov     edx, [buf_size]         ; above the next event
.call:
        cmp     esi, [calls]
        jae     .end
        cmp     edx, [events_low]
        jbe     .byte
        lea     eax, [edx - EVENT_SIZE]
        call    far_address
        cmp     [es:di], esi
        jne     .byte
        sub     edx, EVENT_SIZE
        mov     cx, [es:di + 4]
        mov     bl, [es:di + 6]
        mov     bh, [es:di + 7]
        mov     al, [es:di + 8]
        test    bl, bl
        jnz     .line
        test    cx, cx
        jnz     .line
        test    al, TAKEN_MASK
        jnz     .line
        inc     ebp                     ; a byte taken with another status
        jmp     .line
.byte:
        mov     eax, ebp
        call    far_address
        mov     bh, [es:di]
        inc     ebp
        xor     bl, bl
        xor     cx, cx
        mov     al, STATUS_READY
.line:
        push    edx
        call    trace_line
        pop     edx
        inc     esi
        jmp     .call
.end:
        call    flush_trace
        jmp     close_output

; bl function, bh character, cx port, al status: one line of the trace
trace_line:
        push    eax
        movzx   eax, bl
        call    put_decimal
        call    put_space
        movzx   eax, bh
        call    put_decimal
        call    put_space
        movzx   eax, cx
        call    put_decimal
        call    put_space
        pop     eax
        movzx   eax, al
        call    put_decimal
        mov     al, 10
        call    put_char
        cmp     word [out_used], OUT_SIZE - 64
        jb      .done
        call    flush_trace
.done:
        ret

put_space:
        mov     al, ' '
put_char:
        mov     di, [out_used]
        mov     [out_buffer + di], al
        inc     word [out_used]
        ret

; eax: appended in decimal
put_decimal:
        push    ebx
        push    ecx
        push    edx
        mov     ebx, 10
        xor     cx, cx
.divide:
        xor     edx, edx
        div     ebx
        push    dx
        inc     cx
        test    eax, eax
        jnz     .divide
.digit:
        pop     ax
        add     al, '0'
        call    put_char
        loop    .digit
        pop     edx
        pop     ecx
        pop     ebx
        ret

flush_trace:
        mov     cx, [out_used]
        jcxz    .done
        mov     bx, [handle]
        mov     dx, out_buffer
        mov     ah, 40h
        int     21h
        jc      cannot_write
        cmp     ax, cx
        jne     cannot_write
        mov     word [out_used], 0
.done:
        ret

close_output:
        mov     bx, [handle]
        mov     ah, 3Eh
        int     21h
        jc      cannot_write
        cmp     dword [dropped], 0
        je      exit_ok
        mov     dx, msg_full
        call    print
        mov     eax, [dropped]
        call    print_decimal
        mov     dx, msg_full2
        jmp     fail

cannot_write:
        mov     dx, msg_write
        call    print
        mov     dx, [file_name]
        call    print
        mov     dx, msg_quote_end
        jmp     fail

; ---- output and exit ----

; dx -> NUL-terminated text, to standard output
print:
        push    ax
        push    bx
        push    cx
        push    di
        mov     di, dx
.end:
        cmp     byte [di], 0
        je      .write
        inc     di
        jmp     .end
.write:
        mov     cx, di
        sub     cx, dx
        mov     bx, 1
        mov     ah, 40h
        int     21h
        pop     di
        pop     cx
        pop     bx
        pop     ax
        ret

; eax, in decimal, to standard output
print_decimal:
        mov     word [out_used], 0
        call    put_decimal
        mov     di, [out_used]
        mov     byte [out_buffer + di], 0
        mov     dx, out_buffer
        jmp     print

; dx -> the message that ends the run with errorlevel 1
fail:
        call    print
        mov     ax, 4C01h
        int     21h

exit_ok:
        mov     ax, 4C00h
        int     21h

msg_usage       db      'usage: SIMPRN [/F KiB] [/C call | /K call] [status list] | SIMPRN /W file | SIMPRN /T file', 13, 10, 0
msg_list1       db      "SIMPRN: '", 0
msg_list2       db      "' is not a status list (such as 0x01*3,0x28,144)", 13, 10, 0
msg_memory      db      'SIMPRN: not enough memory', 13, 10, 0
msg_absent      db      'SIMPRN: not installed', 13, 10, 0
msg_resident    db      'SIMPRN: already installed: /F is for installing', 13, 10, 0
msg_installed   db      'SIMPRN: installed, paper for ', 0
msg_bytes       db      ' bytes', 13, 10, 0
msg_full        db      'SIMPRN: out of paper, calls not kept: ', 0
msg_full2       db      13, 10, 0
msg_write       db      "SIMPRN: cannot write '", 0
msg_quote_end   db      "'", 13, 10, 0

list_text       dw      0
free_paras      dw      FREE_KIB * 64
free_asked      db      0
file_name       dw      0
handle          dw      0
out_used        dw      0
OUT_SIZE        equ     4096
out_buffer:     ; OUT_SIZE bytes past the end of the file, inside the 64 KiB
