// Start-up and the machine-level pieces of the DOS build: the entry point, the switch to unreal
// mode, the software-interrupt thunk, and the Ctrl-Break and Ctrl-C handlers.
//
// Memory model: CS = DS = ES = SS = the image segment, the one just past the built-in picture at
// the start of the load module (the header's CS and SS name it), so a C++ pointer is a 32-bit
// offset from that segment's base. Code, near data, the uninitialised data and the stack lie
// below 64 KiB (a 16-bit IP and SP reach them, and clang's absolute operands fit); the picture lies
// just below the base, at offsets just under 4 GiB that the 32-bit address sum wraps round to
// through the 4 GiB limits unreal mode leaves in DS and ES. The frame memory, the text screen and
// DOS memory blocks are ordinary pointers too: linear address minus the image's base.
//
// The C++ code is clang's -m16 output: 32-bit operands behind size prefixes, calll/retl with
// 32-bit return addresses, and ESP used as a base register, so ESP's upper half is kept zero.

// The exit statuses of the start-up's own refusals.
    .set .Lstatus_processor, 2          // an 8086, 8088, 80186 or 286
    .set .Lstatus_v86, 3                // a 386 in virtual 8086 mode

    .code16
    .section .text.entry, "ax"
    .globl _start, dos_check_286, dos_processor_checked
// Up to dos_check_286 the code is 8086 code, so that an 8086 or 8088 (and an 80186) gets the
// message; up to dos_processor_checked it is 286 code. The processor is told apart by FLAGS bits
// 12-15: an 8086 keeps them all set, a 286 in real mode keeps them all clear, a 386 lets them be
// written. DOS enters with CS:IP and SS:SP from the header and DS = ES = the PSP.
_start:
    movw %ds, %cs:dos_psp_segment
    movw %cs, %ax
    movw %ax, %ds
    pushf
    popw %bx                            // the flags as found, put back before going on
    movw %bx, %ax
    andw $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    jne .Lcheck_286                     // a local label: jumps to a global one are not short
.Lbelow_386:
    pushw %bx
    popf
    movw $.Lprocessor_message, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C00 + .Lstatus_processor, %ax
    int $0x21
.Lv86:
    movw $.Lv86_message, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C00 + .Lstatus_v86, %ax
    int $0x21

dos_check_286:
.Lcheck_286:
    // A 386 in virtual 8086 mode may show the flags of a 286 (its monitor decides what POPF
    // changes), so protection is looked at first: a 286 running DOS is in real mode.
    smsw %ax
    testb $1, %al
    jnz .Lv86
    movw %bx, %ax
    orw $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    testw $0xF000, %ax
    jz .Lbelow_386
dos_processor_checked:
    pushw %bx
    popf

    // A 386 in real mode from here.
    cli
    movw %cs, %ax
    movw %ax, %ss
    movl $__stack_top, %esp
    sti
    movw %ax, %cs:dos_image_segment
    movw %ax, %es
    cld

    // Give back what DOS allotted past the image, its uninitialised data and its stack: the heap
    // comes from DOS blocks.
    movw %cs:dos_psp_segment, %es
    movw $__image_paragraphs, %bx
    movb $0x4A, %ah
    int $0x21
    movw %ds, %ax
    movw %ax, %es

    calll dos_enter_unreal

    // Uninitialised data: zero it, whatever memory DOS gave.
    movl $__bss_start, %edi
    movl $__bss_end, %ecx
    subl %edi, %ecx
    xorl %eax, %eax
    rep stosb %al, %es:(%edi)

    // Constructors of objects with static storage, in order.
    movl $__init_array_start, %ebx
.Lctors:
    cmpl $__init_array_end, %ebx
    jae .Lmain
    calll *(%ebx)
    addl $4, %ebx
    jmp .Lctors
.Lmain:
    calll dos_main
    movw $0x4CFF, %ax                   // dos_main does not return; should it, end with 255
    int $0x21

// The switch to unreal mode, shared with the test that runs it on an emulator that enforces
// real-mode limits.
#include "hosts/dos/EnterUnreal.inc"

// void dos_interrupt(uint32_t vector, Registers* registers): loads the record's ten registers
// (flags excepted), issues interrupt `vector` (10h, 16h or 21h) and writes the registers and the
// flags back. The interrupt number is part of the instruction, so each vector has its own stub,
// reached through a return address pushed on the stack once every register holds its value.
    .globl dos_interrupt
dos_interrupt:
    pushal
    movl 36(%esp), %eax
    movl 40(%esp), %esi
    movl %esi, %cs:.Lrecord
    pushw $.Lafter
    cmpb $0x10, %al
    je .Lvideo
    cmpb $0x16, %al
    je .Lkeyboard
    pushw $.Lint21
    jmp .Lload
.Lvideo:
    pushw $.Lint10
    jmp .Lload
.Lkeyboard:
    pushw $.Lint16
.Lload:
    pushw 14(%esi)                      // DS and SI last: they address the record
    pushw 10(%esi)
    movw 0(%esi), %ax
    movw 2(%esi), %bx
    movw 4(%esi), %cx
    movw 6(%esi), %dx
    movw 8(%esi), %bp
    movw 12(%esi), %di
    movw 16(%esi), %es
    popw %si
    popw %ds
    retw
.Lint10:
    int $0x10
    retw
.Lint16:
    int $0x16
    retw
.Lint21:
    int $0x21
    retw
.Lafter:
    pushfw
    pushw %ds
    pushw %si
    pushw %es
    movw %cs:dos_image_segment, %si
    movw %si, %ds
    movw %si, %es
    movl .Lrecord, %esi
    movw %ax, 0(%esi)
    movw %bx, 2(%esi)
    movw %cx, 4(%esi)
    movw %dx, 6(%esi)
    movw %bp, 8(%esi)
    movw %di, 12(%esi)
    popw 16(%esi)
    popw 10(%esi)
    popw 14(%esi)
    popw 18(%esi)
    cld
    popal
    retl

// The Ctrl-Break (1Bh) and Ctrl-C (23h) vectors point here. Each runs its C++ hook on a stack of
// its own, since the interrupt may come while DOS or the BIOS runs on theirs, with the program's
// segments loaded and the direction flag clear. The Ctrl-C hook ends the run and never returns.
.macro HOOK_ENTRY name, hook, stack
    .globl \name
\name:
    pushal
    pushw %ds
    pushw %es
    movw %ss, %cs:\stack\()_ss
    movl %esp, %cs:\stack\()_esp
    movw %cs:dos_image_segment, %ax
    movw %ax, %ds
    movw %ax, %es
    cli
    movw %ax, %ss
    movl $\stack\()_top, %esp
    sti
    cld
    movl \hook, %eax
    testl %eax, %eax
    jz 1f
    pushl \hook + 4
    calll *%eax
    addl $4, %esp
1:
    cli
    movw %cs:\stack\()_ss, %ss
    movl %cs:\stack\()_esp, %esp
    popw %es
    popw %ds
    popal
    iretw
.endm

    HOOK_ENTRY dos_break_entry, dos_break_hook, .Lbreak_stack
    HOOK_ENTRY dos_ctrl_c_entry, dos_ctrl_c_hook, .Lctrl_c_stack

    .section .rodata.dos_startup, "a"
.Lprocessor_message:
    .ascii "ENDSCRN requires an 80386 or later processor.\r\n$"
.Lv86_message:
    .ascii "ENDSCRN needs a 386 in real mode; a memory manager has put it in virtual 8086 mode."
    .ascii "\r\n$"

    .section .data.dos_startup, "aw"
    .p2align 2
    .globl dos_psp_segment, dos_image_segment
dos_psp_segment: .word 0            // set before the uninitialised data is zeroed
dos_image_segment: .word 0

    .section .bss.dos_startup, "aw", @nobits
    .p2align 2
    .globl dos_break_hook, dos_ctrl_c_hook
.Lrecord: .long 0
dos_break_hook: .long 0, 0
dos_ctrl_c_hook: .long 0, 0
.Lbreak_stack_ss: .word 0
.Lbreak_stack_esp: .long 0
.Lctrl_c_stack_ss: .word 0
.Lctrl_c_stack_esp: .long 0
    .p2align 4
    .space 1024
.Lbreak_stack_top:
    .space 4096
.Lctrl_c_stack_top:
