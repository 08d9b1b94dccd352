// DUMPTEXT.COM: writes the text screen (B800:0000, 4000 bytes of characters and attributes) and
// the BIOS cursor's row and column to TEXT.BIN.
    .code16
    .text
    .globl _start
_start:
    movb $0x03, %ah
    xorb %bh, %bh
    int $0x10
    movb %dh, cursor
    movb %dl, cursor + 1
    movw $file_name, %dx
    movb $0x3C, %ah
    xorw %cx, %cx
    int $0x21
    jc 1f
    movw %ax, %bx
    pushw %ds
    movw $0xB800, %ax
    movw %ax, %ds
    xorw %dx, %dx
    movw $4000, %cx
    movb $0x40, %ah
    int $0x21
    popw %ds
    movw $cursor, %dx
    movw $2, %cx
    movb $0x40, %ah
    int $0x21
    movb $0x3E, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21
1:  movw $0x4C01, %ax
    int $0x21
file_name: .ascii "TEXT.BIN"
    .byte 0
cursor: .byte 0, 0
