; The test ROM of reelwright-sync's tests: a game whose reading of the pads is set by its input,
; so the lag of every input row of a movie is known by construction.
;
; From power-on until its first vblank interrupt it reads pad 1 all the time (no lag frame).
; Then, once a frame in its vblank interrupt (the start of an emulator's frame), it either
; reads pad 1 or, while a count of frames to skip is above 0, counts it down without reading
; (a lag frame). A read sets the count from the high nibble of the buttons read, A B Select
; Start (A 8, B 4, Select 2, Start 1): a row with A held is followed by 8 lag rows. The count
; starts from the low nibble of RAM byte $10, which the game never sets before: FCEUX's RAM
; fill at power-on decides it (0 for its default fill and a fill of $00, 15 for $FF).
; Each read also sets the backdrop's colour to the buttons' low six bits, so the pictures of
; two rows with other buttons differ.
;
; SPDX-License-Identifier: GPL-2.0-or-later

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
JOYPAD1   = $4016

skip      = $00        ; frames left to skip reading
buttons   = $01        ; the buttons last read, A in bit 7 ... Right in bit 0
unset     = $10        ; never written: its power-on value starts `skip`

.segment "HEADER"
  .byte "NES", $1A
  .byte 1              ; 16 KiB of PRG ROM
  .byte 1              ; 8 KiB of CHR ROM
  .byte $00, $00       ; mapper 0, horizontal mirroring
  .res 8, $00

.segment "CODE"
reset:
  sei
  cld
  ldx #$FF
  txs
  lda #$00
  sta PPUCTRL
  sta PPUMASK
  lda unset
  and #$0F
  sta skip
  lda #$00
  sta buttons
  ; Two vblanks of the PPU's warm-up, reading the pad meanwhile.
wait1:
  lda JOYPAD1
  bit PPUSTATUS
  bpl wait1
wait2:
  lda JOYPAD1
  bit PPUSTATUS
  bpl wait2
  ; Both name tables filled with tile 1, then their attributes with palette 0.
  lda #$20
  sta PPUADDR
  lda #$00
  sta PPUADDR
  ldy #8               ; 8 pages of 256 bytes: $2000-$27FF
  ldx #0
fill:
  lda JOYPAD1
  lda #$01
  sta PPUDATA
  dex
  bne fill
  dey
  bne fill
  lda #$23
  jsr attributes
  lda #$27
  jsr attributes
  ; The background's palette 0: colours 1-3 of the tile.
  lda #$3F
  sta PPUADDR
  lda #$01
  sta PPUADDR
  lda #$16
  sta PPUDATA
  lda #$2A
  sta PPUDATA
  lda #$12
  sta PPUDATA
  bit PPUSTATUS        ; the vblank flag cleared, so the next interrupt is the next vblank's
  lda #$80
  sta PPUCTRL          ; vblank interrupt on
idle:
  jmp idle             ; from here on the pad is read only in the interrupt

nmi:
  lda skip
  beq read
  dec skip
  jmp show
read:
  lda #$01
  sta JOYPAD1
  lda #$00
  sta JOYPAD1
  ldx #8
bits:
  lda JOYPAD1
  lsr a
  rol buttons
  dex
  bne bits
  lda buttons
  lsr a
  lsr a
  lsr a
  lsr a
  sta skip
  ; The backdrop's colour.
  lda #$3F
  sta PPUADDR
  lda #$00
  sta PPUADDR
  lda buttons
  and #$3F
  sta PPUDATA
show:
  lda #$00
  sta PPUADDR
  sta PPUADDR
  sta PPUSCROLL
  sta PPUSCROLL
  lda #$80
  sta PPUCTRL
  lda #$0A             ; background on, its leftmost column too
  sta PPUMASK
  rti

irq:
  rti

; Sets the 64 attribute bytes of the name table whose attributes begin at page A, $C0.
attributes:
  sta PPUADDR
  lda #$C0
  sta PPUADDR
  ldx #64
  lda #$00
zero:
  sta PPUDATA
  dex
  bne zero
  rts

.segment "VECTORS"
  .word nmi, reset, irq

.segment "CHARS"
  ; Tile 0 empty; tile 1 a border of colour 3, a ring of colour 2 and the backdrop inside.
  .res 16, $00
  .byte $FF, $81, $81, $81, $81, $81, $81, $FF
  .byte $FF, $81, $BD, $A5, $A5, $BD, $81, $FF
  .res 8192 - 32, $00
