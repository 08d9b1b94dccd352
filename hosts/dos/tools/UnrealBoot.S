// UNREAL.BIN: a boot sector that runs the DOS start-up's switch to unreal mode on an emulator that
// enforces real-mode segment limits, and reports on the emulator's debug port (E9h).
//
// Three accesses above 64 KiB: through DS before the switch, through DS and ES after it, and
// through both again after a BIOS video mode set. A general protection fault (vector 13) is
// caught by a handler that notes it and resumes at the next step. The one line written says, for
// each, F (faulted) or R (reached, the value written read back through the other register):
// "unreal: before=F after=R mode-set=R" is the only right answer. Then the emulator is told to
// shut down.
    .code16
    .text
    .globl _start
_start:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $0x7C00, %sp
    ljmp $0, $.Lflat                    // CS = 0 whatever segment the BIOS jumped in with
.Lflat:
    movw $fault, 13 * 4
    movw %ax, 13 * 4 + 2
    sti
    cld

    movw $.Lbefore, %bx                 // before: the real-mode limit of 64 KiB holds
    movw $.Lbefore_done, resume
    movl $0x10000, %esi
    movb (%esi), %al
    movb $'R', (%bx)
.Lbefore_done:
    calll dos_enter_unreal
    movw $.Lafter, %bx
    call check_far
    movw $0x0013, %ax
    int $0x10
    movw $0x0003, %ax
    int $0x10
    movw $.Lmode_set, %bx
    call check_far

    movw $.Lline, %si
    movw $0xE9, %dx
    call out_text
    movw $.Lshutdown, %si               // the emulator's shutdown port takes this word
    movw $0x8900, %dx
    call out_text
1:  cli
    hlt
    jmp 1b

// Writes a word through DS at 2 MiB - 4 and reads it back through ES, then the other way round at
// 128 KiB; notes R at BX when both come back.
check_far:
    movw $1f, resume
    movl $0x5AA5C33C, %eax
    movl $0x1FFFFC, %esi
    movl %eax, (%esi)
    cmpl %es:(%esi), %eax
    jne 1f
    notl %eax
    movl $0x20000, %edi
    movl %eax, %es:(%edi)
    cmpl (%edi), %eax
    jne 1f
    movb $'R', (%bx)
1:  ret

// Writes the zero-ended text at SI to port DX.
out_text:
    lodsb
    testb %al, %al
    jz 1f
    outb %al, %dx
    jmp out_text
1:  ret

// General protection: the access is not made; go on at `resume`.
fault:
    pushw %bp
    movw %sp, %bp
    pushw %ax
    movw %cs:resume, %ax
    movw %ax, 2(%bp)
    popw %ax
    popw %bp
    iretw

.Lline: .ascii "unreal: before="
.Lbefore: .ascii "F after="
.Lafter: .ascii "F mode-set="
.Lmode_set: .asciz "F\n"
.Lshutdown: .asciz "Shutdown"
resume: .word 0
dos_image_segment: .word 0

#include "hosts/dos/EnterUnreal.inc"
