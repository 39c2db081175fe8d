; The code segment of four small table programs built from one source, as
; the four tables of the game were: LAYOUT 1 stands for Carnival, 2 to 4 for
; the others. The layouts move, insert and drop routines, move the data
; variables and the segments, and hold a few traps for the matcher: two
; identical routines, routines alike but for their variable, a routine with
; another constant, one that reads another variable in layout 3, and
; routines reached only through a jump table or a handler word.
;
; Names tell the kind of offset: r_ routine, c_ code-segment variable,
; d_ data variable, s_ segment value; q_ a variable whose place cannot be
; told (its routines disagree), n_ code only some layouts have.
; nasm -f bin -DLAYOUT=n layouts.asm writes the code followed by the list of
; its relocated words: their offsets, 0xFFFF, "RLOC" and the list's offset.

bits 16
[map symbols layout.map]

%define RELOCS
; Loads a segment value into a register; DOS relocates the word.
%macro MOVSEG 2
  mov %1, %2
%%word equ $-2
%xdefine RELOCS RELOCS %%word,
%endmacro
; Calls a routine of another segment.
%macro FARCALL 2
  call %1:%2
%%word equ $-2
%xdefine RELOCS RELOCS %%word,
%endmacro

; ---- where the data variables and the segments lie in each layout
%macro DATA_BLOCKS 3
d_ball_x        equ %1 + 0x00
d_ball_y        equ %1 + 0x02
d_speed_x       equ %1 + 0x04
d_speed_y       equ %1 + 0x06
d_ball          equ %1 + 0x08
d_key           equ %1 + 0x0A
d_flip_l        equ %1 + 0x0B
d_flip_r        equ %1 + 0x0C
d_quit          equ %1 + 0x0D
d_handler       equ %2 + 0x00
d_mode          equ %2 + 0x02
d_level         equ %2 + 0x04
d_idle          equ %2 + 0x06
d_hits          equ %2 + 0x08
d_timer         equ %2 + 0x0A
q_moody         equ %2 + 0x10
d_lamps         equ %2 + 0x20
d_text          equ %2 + 0x40
d_score         equ %3 + 0x00
d_score_digits  equ %3 + 0x04
%endmacro

%if LAYOUT == 1
  DATA_BLOCKS 0x2F00, 0x3300, 0x45B0
  d_a     equ 0x330C
  d_b     equ 0x330E
  d_gone  equ 0x3312
  s_data  equ 0x19B5
  s_mask  equ 0x2291
  s_font  equ 0x3A10
  s_sound equ 0x1101
  TWEAK   equ 5
%elif LAYOUT == 2
  DATA_BLOCKS 0x2D10, 0x32C8, 0x4640
  d_a      equ 0x32D4
  d_b      equ 0x32D6
  d_newvar equ 0x32DA
  s_data   equ 0x18CF
  s_mask   equ 0x20A0
  s_font   equ 0x3820
  s_sound  equ 0x1131
  TWEAK    equ 7
%elif LAYOUT == 3
  DATA_BLOCKS 0x29C0, 0x2BE0, 0x3E90
  d_a      equ 0x2BEE                 ; a and b change places
  d_b      equ 0x2BEC
  d_gone   equ 0x2BF2
  d_other  equ 0x2C80
  s_data   equ 0x1896
  s_mask   equ 0x1D51
  s_font   equ 0x3400
  s_sound  equ 0x1067
  TWEAK    equ 0x0100
%else
  DATA_BLOCKS 0x3390, 0x3860, 0x4BA0
  d_a      equ 0x386C
  d_b      equ 0x386E
  d_gone   equ 0x3872
  s_data   equ 0x164D
  s_mask   equ 0x26FF
  s_font   equ 0x4100
  s_sound  equ 0x1145
  TWEAK    equ 9
%endif

%ifndef BULK
  %define BULK 0
%endif
%if LAYOUT == 1
  d_bulk equ 0x5000
%elif LAYOUT == 2
  d_bulk equ 0x5100
%elif LAYOUT == 3
  d_bulk equ 0x4800
%else
  d_bulk equ 0x5300
%endif

%if LAYOUT == 3
  %define MOODY d_other
%else
  %define MOODY q_moody
%endif

; ---- the routines
%macro R_start 0
r_start:
  MOVSEG ax, s_data
  mov ds, ax
  call r_init
  call r_mainloop
  mov ax, 0x4C00
  int 0x21
%endmacro

%macro R_init 0
r_init:
  xor ax, ax
  mov [d_score], ax
  mov [d_ball], ax
  mov word [d_handler], r_idle
  mov byte [cs:c_flag], 0
  call r_clear_lamps
  ret
%endmacro

%macro R_clear_lamps 0
r_clear_lamps:
  mov di, d_lamps
  push ds
  pop es
  mov cx, 32
  xor al, al
  rep stosb
  ret
%endmacro

%macro R_mainloop 0
r_mainloop:
.again:
  call r_read_keys
  call r_move_ball
  call r_run_handler
  call r_dispatch
  call r_tick
  call r_moody2
  cmp byte [d_quit], 0
  je .again
  ret
%endmacro

%macro R_read_keys 0
r_read_keys:
  in al, 0x60
  mov [d_key], al
  cmp al, 0x2A
  jne .right
  call r_flipper_left
.right:
  cmp al, 0x36
  jne .done
  call r_flipper_right
.done:
  ret
%endmacro

%macro R_flipper_left 0
r_flipper_left:
  mov byte [d_flip_l], 1
  call r_twin_a
  ret
%endmacro

%macro R_flipper_right 0
r_flipper_right:
  mov byte [d_flip_r], 1
  call r_twin_b
  ret
%endmacro

; Two routines of the very same bytes.
%macro R_twin_a 0
r_twin_a:
  push ax
  mov al, 0x20
  out 0x20, al
  pop ax
  ret
%endmacro

%macro R_twin_b 0
r_twin_b:
  push ax
  mov al, 0x20
  out 0x20, al
  pop ax
  ret
%endmacro

%macro R_move_ball 0
r_move_ball:
  mov ax, [d_ball_x]
  add ax, [d_speed_x]
  mov [d_ball_x], ax
  mov ax, [d_ball_y]
  add ax, [d_speed_y]
  mov [d_ball_y], ax
  call r_bounce
  ret
%endmacro

%macro R_bounce 0
r_bounce:
  MOVSEG ax, s_mask
  mov es, ax
  mov bx, [d_ball_y]
  mov al, [es:bx]
  test al, al
  jz .free
  neg word [d_speed_y]
  call r_score_add
.free:
  ret
%endmacro

%macro R_score_add 0
r_score_add:
  mov si, d_score_digits
  mov cx, 12
.digit:
  inc byte [si]
  cmp byte [si], 10
  jb .done
  mov byte [si], 0
  inc si
  loop .digit
.done:
  inc word [d_hits]
  ret
%endmacro

%macro R_run_handler 0
r_run_handler:
  mov bx, [d_handler]
  call bx
  ret
%endmacro

; Reached only through the handler word.
%macro R_idle 0
r_idle:
  inc word [d_idle]
  ret
%endmacro

%macro R_idle2 0
r_idle2:
  dec word [d_idle]
  ret
%endmacro

; A jump table in the code segment; the four routines after it are reached
; only through it.
%macro R_dispatch 0
r_dispatch:
  mov bx, [d_mode]
  and bx, 3
  shl bx, 1
  jmp word [cs:bx+c_jumps]
c_jumps:
  dw r_j0, r_j1, r_j2, r_j3
r_j0:
  mov word [d_handler], r_idle2
  ret
r_j1:
  FARCALL s_sound, 0x0003
  ret
r_j2:
  mov ax, [cs:c_counter]
  inc ax
  mov [cs:c_counter], ax
  ret
r_j3:
  call r_tweak
  ret
%endmacro

; Another constant in each layout.
%macro R_tweak 0
r_tweak:
  mov ax, TWEAK
  mov [d_level], ax
  ret
%endmacro

; Layout 3 reads another variable here.
%macro R_moody 0
r_moody:
  mov al, [MOODY]
  inc al
  mov [MOODY], al
  ret
%endmacro

%macro R_moody2 0
r_moody2:
  cmp byte [q_moody], 3
  jb .low
  call r_moody
.low:
  ret
%endmacro

; Alike but for their variable.
%macro R_inc_a 0
r_inc_a:
  inc word [d_a]
  ret
%endmacro

%macro R_inc_b 0
r_inc_b:
  inc word [d_b]
  ret
%endmacro

%macro R_show 0
r_show:
  MOVSEG ax, s_font
  mov es, ax
  mov si, d_text
  mov di, 0x0100
.next:
  lodsb
  test al, al
  jz .end
  stosb
  jmp .next
.end:
  ret
%endmacro

%macro R_sound 0
r_sound:
  mov al, [cs:c_flag]
  test al, al
  jz .quiet
  mov dx, 0x0388
  out dx, al
.quiet:
  ret
%endmacro

%macro C_vars 0
c_flag:
  db 0
c_counter:
  dw 0
%endmacro

%macro R_timer 0
r_timer:
  inc byte [d_timer]
  cmp byte [d_timer], 60
  jb .wait
  mov byte [d_timer], 0
  call r_inc_a
.wait:
  ret
%endmacro

%macro R_tick 0
r_tick:
  call r_timer
  call r_inc_b
  call r_sound
  call r_show
  ret
%endmacro

; Only some layouts have these.
%macro R_gone 0
r_gone:
  mov word [d_gone], 0x1234
  ret
%endmacro

%macro N_new1 0
n_new1:
  mov word [d_newvar], 1
  add word [d_newvar], 2
  ret
%endmacro

%macro N_new2 0
n_new2:
  xor cx, cx
  mov dx, 0x03DA
.wait:
  in al, dx
  test al, 8
  jz .wait
  ret
%endmacro

; Where layout 1 has r_gone, layout 2 has a routine of the same shape in
; another place: nothing but its variable tells them apart.
%macro N_lookalike 0
n_lookalike:
  mov word [d_newvar], 0x4321
  ret
%endmacro

%macro N_new3 0
n_new3:
  mov ax, 0x0013
  int 0x10
  ret
%endmacro

; A run of BULK generated routines, each calling the one before, that
; moves as one block: programs of a realistic size for timing.
%macro BULK_RUN 0
  %assign i 0
  %rep BULK
r_bulk%[i]:
    mov ax, [d_bulk + (i % 64) * 2]
    add ax, i
    %if i % 3 == 0
    xor ax, [d_bulk + ((i * 5) % 64) * 2]
    %endif
    mov [d_bulk + ((i * 7) % 64) * 2], ax
    %if i > 0
      %assign j i - 1
    call r_bulk%[j]
    %endif
    ret
    %assign i i + 1
  %endrep
%endmacro

; ---- the order of the routines in each layout
%if LAYOUT == 1
  R_start
  R_init
  R_clear_lamps
  R_mainloop
  R_read_keys
  R_flipper_left
  R_flipper_right
  R_twin_a
  R_twin_b
  R_move_ball
  R_bounce
  R_score_add
  R_run_handler
  R_idle
  R_idle2
  R_dispatch
  R_tweak
  R_moody
  R_moody2
  R_inc_a
  R_inc_b
  R_show
  BULK_RUN
  R_sound
  C_vars
  R_timer
  R_tick
  R_gone
%elif LAYOUT == 2
  R_start
  BULK_RUN
  R_init
  R_mainloop
  R_clear_lamps
  N_new1
  N_lookalike
  R_read_keys
  R_flipper_right
  R_flipper_left
  R_twin_b
  R_twin_a
  R_bounce
  R_move_ball
  R_score_add
  R_idle2
  R_idle
  R_run_handler
  R_tweak
  R_dispatch
  R_moody
  R_moody2
  R_inc_b
  R_inc_a
  R_sound
  C_vars
  R_show
  N_new2
  R_timer
  R_tick
%elif LAYOUT == 3
  R_start
  N_new3
  R_init
  R_clear_lamps
  R_mainloop
  R_read_keys
  R_flipper_left
  R_twin_a
  R_flipper_right
  R_twin_b
  R_move_ball
  R_bounce
  R_score_add
  R_run_handler
  R_idle
  R_idle2
  R_dispatch
  R_tweak
  R_moody
  R_moody2
  R_inc_b
  R_inc_a
  R_show
  R_sound
  C_vars
  R_timer
  R_tick
  R_gone
  BULK_RUN
%else
  R_start
  R_init
  R_clear_lamps
  N_new2
  R_mainloop
  BULK_RUN
  R_read_keys
  R_twin_b
  R_flipper_left
  R_flipper_right
  R_twin_a
  R_move_ball
  R_bounce
  R_score_add
  R_run_handler
  R_idle
  R_idle2
  R_dispatch
  R_tweak
  R_moody2
  R_moody
  R_inc_a
  R_inc_b
  R_show
  R_sound
  C_vars
  R_timer
  R_tick
  R_gone
%endif

relocations:
  dw RELOCS 0xFFFF
  db "RLOC"
  dw relocations
