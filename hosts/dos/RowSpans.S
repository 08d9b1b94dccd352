// ShiftRowSpans (wave/RowSpans.h) for the 386, in place of the portable RowSpans.cpp: each row's
// gaps and copy as string moves of four bytes and at most three single ones, the loop's state in
// EBX (the phase) and EBP (the rows left) and the row pointers in the argument slots.
//
// void ShiftRowSpans(const uint8_t* from, uint8_t* to, int rows, unsigned phase,
//                    const uint16_t* span_length, const uint16_t* source_offset,
//                    const uint16_t* target_offset)
// cdecl with 32-bit return addresses (calll/retl); EBX, ESI, EDI and EBP are kept. ES equals DS
// (unreal mode's limits), and the direction flag is clear, as everywhere in the program.
    .code16
    .set ROW, 320
    // The arguments past the four saved registers and the return address.
    .set FROM, 20
    .set TO, 24
    .set ROWS, 28
    .set PHASE, 32
    .set LENGTH, 36
    .set SOURCE_OFFSET, 40
    .set TARGET_OFFSET, 44

    .section .text.ShiftRowSpans,"ax",@progbits
    .globl ShiftRowSpans
    .type ShiftRowSpans, @function
ShiftRowSpans:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl ROWS(%esp), %ebp
    testl %ebp, %ebp
    jle 2f
    movzbl PHASE(%esp), %ebx
1:  movl TARGET_OFFSET(%esp), %edx
    movzwl (%edx,%ebx,2), %edx        // the gap before the span
    movl TO(%esp), %edi
    xorl %eax, %eax
    movl %edx, %ecx
    shrl $2, %ecx
    rep stosl %eax, %es:(%edi)
    movl %edx, %ecx
    andl $3, %ecx
    rep stosb %al, %es:(%edi)
    movl LENGTH(%esp), %ecx
    movzwl (%ecx,%ebx,2), %ecx        // the span
    addl %ecx, %edx                   // where the gap after it begins
    movl SOURCE_OFFSET(%esp), %esi
    movzwl (%esi,%ebx,2), %esi
    addl FROM(%esp), %esi
    movl %ecx, %eax
    shrl $2, %ecx
    rep movsl (%esi), %es:(%edi)
    movl %eax, %ecx
    andl $3, %ecx
    rep movsb (%esi), %es:(%edi)
    movl $ROW, %ecx
    subl %edx, %ecx                   // the gap after the span
    xorl %eax, %eax
    movl %ecx, %edx
    shrl $2, %ecx
    rep stosl %eax, %es:(%edi)
    movl %edx, %ecx
    andl $3, %ecx
    rep stosb %al, %es:(%edi)
    subl $ROW, TO(%esp)
    subl $ROW, FROM(%esp)
    decb %bl
    decl %ebp
    jnz 1b
2:  popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .size ShiftRowSpans, . - ShiftRowSpans
