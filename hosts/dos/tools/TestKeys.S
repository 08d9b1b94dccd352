// TESTKEYS.COM: a resident test tool for runs of ENDSCRN.EXE in an emulator.
//
// It reads TESTKEYS.CFG from the current folder and stays resident, hooked on interrupts 16h and
// 10h and 08h. Each keystroke test (16h, AH=01h) counts one frame shown: at test c the program has
// written c + 1 frames. At a test it delivers the events whose frame count has come (a keystroke
// queued for 16h to hand out; Ctrl-Break: 0000h queued and interrupt 1Bh raised; the operating
// system's interrupt: 23h raised), and when c is one of the dump points writes the frame memory and
// the colour registers to NNNNN.BIN and NNNNN.PAL (NNNNN = c, the frame's index counted from 0).
// When the program sets mode 3 it writes FINAL.BIN, FINAL.PAL and KEYTESTS.BIN (the test count and
// the BIOS clock at the first and at the last test, for frame rates).
//
// The closing run makes no BIOS call, so its frames are caught on the timer: once the queued keys
// have all been taken and a test finds none, the timer runs at the configured rate, and at each
// tick that does not interrupt a copy into the frame memory (ES:EDI inside it) and finds the frame
// changed (256 sampled pixels) the frame memory goes to Snnnn.BIN (and .PAL), numbered from 1.
// Setting mode 3 ends the snapshots and gives the timer its usual rate back.
//
// TESTKEYS.CFG, little-endian words: paragraphs to leave free (0: all), event count, dump point
// count, timer divisor for the closing run's snapshots (0: none), then 32 events of three words:
// frames, kind (1 keystroke, 2 Ctrl-Break, 3 interrupt 23h, 4 Ctrl-Break at the closing run's
// first snapshot tick), keystroke; then 16 dump points.
    .code16
    .text
    .globl _start
_start:
    jmp install

old16: .long 0
old10: .long 0
old08: .long 0
taken: .byte 0
snap_active: .byte 0
snap_busy: .byte 0
snap_count: .word 0
closing_break: .byte 0
sample: .space 256
tests: .long 0
first_ticks: .long 0
last_ticks: .long 0
queue: .space 32
queue_count: .word 0
config:
leave_free: .word 0
event_count: .word 0
dump_count: .word 0
tick_divisor: .word 0
events: .space 6 * 32
dumps: .space 2 * 16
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
    movb $1, %cs:taken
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
    xorw %si, %si
6:  cmpw dump_count, %si
    jae 7f
    movw %si, %bx
    shlw $1, %bx
    movw dumps(%bx), %ax
    incw %si
    cmpw tests, %ax
    jne 6b
    movw $name + 4, %di
    call number_name
    movw $name, %dx
    call dump_frame
7:  call start_snapshots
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
5:  cmpw $4, %ax
    jne 6f
    movb $1, closing_break                // raised at the closing run's first tick
    jmp 8f
6:  int $0x23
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

// The closing run begins once every queued key has been taken and a test finds none waiting:
// the timer is set to the snapshot rate.
start_snapshots:
    cmpw $0, tick_divisor
    je 1f
    cmpb $0, taken
    je 1f
    cmpb $0, snap_active
    jne 1f
    cmpw $0, queue_count
    jne 1f
    pushw %ds
    xorw %ax, %ax
    movw %ax, %ds
    movw 0x41A, %ax                       // the BIOS keyboard buffer's head and tail
    cmpw 0x41C, %ax
    popw %ds
    jne 1f
    movb $1, snap_active
    movw tick_divisor, %ax
    call set_timer
1:  ret

// Channel 0 of the timer counts down from AX (0: 65536, the BIOS's rate).
set_timer:
    pushw %ax
    movb $0x36, %al
    outb %al, $0x43
    popw %ax
    outb %al, $0x40
    movb %ah, %al
    outb %al, $0x40
    ret

timer:
    pushfw
    lcall *%cs:old08                      // the BIOS's tick and the end of the interrupt
    cmpb $0, %cs:snap_active
    je 9f
    cmpb $0, %cs:snap_busy
    jne 9f
    movb $1, %cs:snap_busy
    pushal
    pushw %ds
    pushw %es
    // The interrupted program's ES:EDI inside the frame memory: a frame is being copied there.
    movw %es, %ax
    movzwl %ax, %eax
    shll $4, %eax
    addl %edi, %eax
    subl $0xA0000, %eax
    cmpl $64000, %eax
    jb 8f
    movw %cs, %ax
    movw %ax, %ds
    movw $0xA000, %ax
    movw %ax, %es
    xorw %bx, %bx
    xorw %si, %si
    xorb %dl, %dl
1:  movb %es:(%bx), %al
    cmpb %al, sample(%si)
    je 2f
    movb %al, sample(%si)
    movb $1, %dl
2:  addw $250, %bx
    incw %si
    cmpw $256, %si
    jb 1b
    testb %dl, %dl
    jz 8f
    cmpw $999, snap_count
    jae 8f
    movw %ds, %ax
    movw %ax, %es
    cld
    incw snap_count
    movw snap_count, %ax
    movw $name + 4, %di
    call number_name
    movb $'S', name
    movw $name, %dx
    call dump_frame
8:  popw %es
    popw %ds
    popal
    cmpb $0, %cs:closing_break
    je 7f
    movb $0, %cs:closing_break
    pushal
    pushw %ds
    movw %cs, %ax
    movw %ax, %ds
    xorw %ax, %ax                         // Ctrl-Break: 0000h queued and interrupt 1Bh raised
    call enqueue
    int $0x1B
    popw %ds
    popal
7:  movb $0, %cs:snap_busy
9:  iretw

// NNNNN.BIN from the number in AX, its last digit at DI.
number_name:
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
    cmpb $0, snap_active
    je 1f
    movb $0, snap_active
    xorw %ax, %ax
    call set_timer
1:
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
    movw $8 + 6 * 32 + 2 * 16, %cx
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
    movw $0x3508, %ax
    int $0x21
    movw %bx, old08
    movw %es, old08 + 2
    movw $0x2516, %ax
    movw $keyboard, %dx
    int $0x21
    movw $0x2508, %ax
    movw $timer, %dx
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
