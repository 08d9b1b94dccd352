// TESTKEYS.COM: a resident test tool for runs of ENDSCRN.EXE in an emulator.
//
// It reads TESTKEYS.CFG from the current folder and stays resident, hooked on interrupts 16h and
// 10h. Each keystroke test (16h, AH=01h) counts one frame shown: at test c the program has written
// c + 1 frames. At a test it delivers the events whose frame count has come (a keystroke queued
// for 16h to hand out; Ctrl-Break: 0000h queued and interrupt 1Bh raised; the operating system's
// interrupt: 23h raised), and when c lies in the dump range writes the frame memory and the colour
// registers to NNNNN.BIN and NNNNN.PAL (NNNNN = c, the frame's index counted from 0). When the
// program sets mode 3 it writes FINAL.BIN, FINAL.PAL and KEYTESTS.BIN (the test count and the BIOS
// clock at the first and at the last test, for frame rates).
//
// TESTKEYS.CFG, little-endian words: dump from, dump to, paragraphs to leave free (0: all), event
// count, then per event: frames, kind (1 keystroke, 2 Ctrl-Break, 3 interrupt 23h), keystroke.
    .code16
    .text
    .globl _start
_start:
    jmp install

old16: .long 0
old10: .long 0
tests: .long 0
first_ticks: .long 0
last_ticks: .long 0
queue: .space 32
queue_count: .word 0
config:
dump_from: .word 0
dump_to: .word 0
leave_free: .word 0
event_count: .word 0
events: .space 6 * 32
fired: .space 32
name: .ascii "00000.BIN"
    .byte 0
final_name: .ascii "FINAL.BIN"
    .byte 0
tests_name: .ascii "KEYTESTS.BIN"
    .byte 0
dac: .space 768

keyboard:
    cmpb $0x01, %ah
    je key_test
    cmpb $0x00, %ah
    je take
chain16:
    ljmp *%cs:old16

take:
    cmpw $0, %cs:queue_count
    je chain16
    movw %cs:queue, %ax
    pushw %si
    pushw %cx
    xorw %si, %si
1:  movw %cs:queue + 2(%si), %cx          // the rest of the queue moves up one place
    movw %cx, %cs:queue(%si)
    addw $2, %si
    cmpw $30, %si
    jb 1b
    decw %cs:queue_count
    popw %cx
    popw %si
    iretw

key_test:
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    addl $1, tests
    pushw %ds
    xorw %ax, %ax
    movw %ax, %ds
    movl 0x46C, %eax                      // the BIOS clock
    popw %ds
    movl %eax, last_ticks
    cmpl $1, tests
    jne 1f
    movl %eax, first_ticks
1:  // Dump first: the frame on screen is the one the program just wrote.
    movw tests, %ax
    cmpw dump_from, %ax
    jb 2f
    cmpw dump_to, %ax
    ja 2f
    call number_name
    movw $name, %dx
    call dump_frame
2:  // Events whose frame count has come.
    xorw %si, %si
    xorw %di, %di
3:  cmpw event_count, %di
    jae 9f
    cmpb $0, fired(%di)
    jne 8f
    movl tests, %eax
    incl %eax
    movzwl events(%si), %ebx
    cmpl %ebx, %eax
    jb 8f
    movb $1, fired(%di)
    movw events + 2(%si), %ax
    cmpw $1, %ax
    jne 4f
    movw events + 4(%si), %ax
    call enqueue
    jmp 8f
4:  cmpw $2, %ax
    jne 5f
    xorw %ax, %ax
    call enqueue
    pushw %si
    pushw %di
    int $0x1B
    popw %di
    popw %si
    jmp 8f
5:  int $0x23
8:  addw $6, %si
    incw %di
    jmp 3b
9:  popw %es
    popw %ds
    popal
    cmpw $0, %cs:queue_count
    je chain16
    movw %cs:queue, %ax
    pushw %bp
    movw %sp, %bp
    andw $0xFFBF, 6(%bp)                  // ZF clear in the flags iret restores
    popw %bp
    iretw

enqueue:
    movw queue_count, %bx
    cmpw $16, %bx
    jae 1f
    shlw $1, %bx
    movw %ax, queue(%bx)
    incw queue_count
1:  ret

// NNNNN.BIN from the test count in AX.
number_name:
    movw $name + 4, %di
    movw $10, %cx
    movw $5, %bx
1:  xorw %dx, %dx
    divw %cx
    addb $'0', %dl
    movb %dl, (%di)
    decw %di
    decw %bx
    jnz 1b
    movb $'B', name + 6
    movb $'I', name + 7
    movb $'N', name + 8
    ret

// Writes the frame memory to the file named at DX, and the colour registers to the same name
// with .PAL.
dump_frame:
    movw %dx, %bp
    movw $0xA000, %ax
    xorw %si, %si
    movw $64000, %cx
    call write_file
    movb $'P', %ds:6(%bp)
    movb $'A', %ds:7(%bp)
    movb $'L', %ds:8(%bp)
    movw $0x3C7, %dx
    xorb %al, %al
    outb %al, %dx
    movw $0x3C9, %dx
    movw $dac, %di
    movw $768, %cx
1:  inb %dx, %al
    stosb
    loop 1b
    movw %ds, %ax
    movw $dac, %si
    movw $768, %cx
    call write_file
    ret

// Creates the file named at DS:BP and writes CX bytes from AX:SI to it.
write_file:
    pushw %cx
    pushw %ax
    movw %bp, %dx
    movb $0x3C, %ah
    xorw %cx, %cx
    int $0x21
    movw %ax, %bx
    popw %ax
    popw %cx
    jc 1f
    pushw %ds
    movw %ax, %ds
    movw %si, %dx
    movb $0x40, %ah
    int $0x21
    popw %ds
    movb $0x3E, %ah
    int $0x21
1:  ret

video:
    cmpw $0x0003, %ax
    jne chain10
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    cld
    movw $final_name, %dx
    movb $'B', final_name + 6
    movb $'I', final_name + 7
    movb $'N', final_name + 8
    call dump_frame
    movw $tests_name, %bp
    movw %ds, %ax
    movw $tests, %si
    movw $12, %cx
    call write_file
    popw %es
    popw %ds
    popal
chain10:
    ljmp *%cs:old10

resident_end:

install:
    movw $config_name, %dx
    movw $0x3D00, %ax
    int $0x21
    jc no_config
    movw %ax, %bx
    movw $config, %dx
    movw $8 + 6 * 32, %cx
    movb $0x3F, %ah
    int $0x21
    movb $0x3E, %ah
    int $0x21
    movw $0x3516, %ax
    int $0x21
    movw %bx, old16
    movw %es, old16 + 2
    movw $0x3510, %ax
    int $0x21
    movw %bx, old10
    movw %es, old10 + 2
    movw $0x2516, %ax
    movw $keyboard, %dx
    int $0x21
    movw $0x2510, %ax
    movw $video, %dx
    int $0x21
    // Stay resident: the tool itself, or all but leave_free paragraphs of this block.
    movw $resident_end + 15, %dx
    shrw $4, %dx
    movw leave_free, %ax
    testw %ax, %ax
    jz 1f
    movw 2, %bx                          // the segment past this block, from the PSP
    movw %cs, %cx
    subw %cx, %bx
    subw %ax, %bx
    cmpw %dx, %bx
    jbe 1f
    movw %bx, %dx
1:  movw $0x3100, %ax
    int $0x21

no_config:
    movw $no_config_message, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

config_name: .ascii "TESTKEYS.CFG"
    .byte 0
no_config_message: .ascii "TESTKEYS: no TESTKEYS.CFG\r\n$"
