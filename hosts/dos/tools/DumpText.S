// DUMPTEXT.COM: what the screen holds once a program has ended. TEXT.BIN: the text screen
// (B800:0000, 4000 bytes of characters and attributes) and the BIOS cursor's row and column.
// SCREEN.BIN: the video mode's number, then the graphics frame memory (A000:0000, 64,000 bytes).
// FONT.BIN: the VGA BIOS's 8x8 font for characters 0-127 (interrupt 10h, AX = 1130h, BH = 03h),
// the glyphs its teletype draws in the graphics mode.
    .code16
    .text
    .globl _start
_start:
    movb $0x03, %ah
    xorb %bh, %bh
    int $0x10
    movb %dh, cursor
    movb %dl, cursor + 1
    movb $0x0F, %ah
    int $0x10
    movb %al, mode
    movw $0x1130, %ax
    movb $0x03, %bh
    int $0x10
    movw %es, font_segment
    movw %bp, font_offset
    pushw %ds
    popw %es

    movw $text_name, %dx
    call create
    jc 9f
    movw $0xB800, %ax
    xorw %dx, %dx
    movw $4000, %cx
    call write
    movw %ds, %ax
    movw $cursor, %dx
    movw $2, %cx
    call write
    call close

    movw $screen_name, %dx
    call create
    jc 9f
    movw %ds, %ax
    movw $mode, %dx
    movw $1, %cx
    call write
    movw $0xA000, %ax
    xorw %dx, %dx
    movw $64000, %cx
    call write
    call close

    movw $font_name, %dx
    call create
    jc 9f
    movw font_segment, %ax
    movw font_offset, %dx
    movw $1024, %cx
    call write
    call close
    movw $0x4C00, %ax
    int $0x21
9:  movw $0x4C01, %ax
    int $0x21

// Creates the file named at DX; its handle in BX. Carry set when it cannot.
create:
    movb $0x3C, %ah
    xorw %cx, %cx
    int $0x21
    movw %ax, %bx
    ret

// Writes CX bytes from AX:DX to the file of handle BX.
write:
    pushw %ds
    movw %ax, %ds
    movb $0x40, %ah
    int $0x21
    popw %ds
    ret

close:
    movb $0x3E, %ah
    int $0x21
    ret

text_name: .ascii "TEXT.BIN"
    .byte 0
screen_name: .ascii "SCREEN.BIN"
    .byte 0
font_name: .ascii "FONT.BIN"
    .byte 0
cursor: .byte 0, 0
mode: .byte 0
font_segment: .word 0
font_offset: .word 0
