// MergeColumnRuns (wave/ColumnRuns.h) for the 386: the column pass's inner loop, in place of the
// portable ColumnRuns.cpp. The compiler masks each run's 32-bit load and ORs them (two
// instructions a run more); here a run of one or two columns is loaded straight into AL, AH or AX
// over the word, so a row of a two-run word is three instructions, and a row of one run two.
//
// void MergeColumnRuns(const uint8_t* const* from, uint8_t* to, int rows, int starts)
// cdecl with 32-bit return addresses (calll/retl), as clang's -m16 output calls it; EBX, ESI, EDI
// and EBP are kept.
//
// Registers in the loops: ESI, EBX, EDX, EBP the runs' source pointers (run 0 to 3), EDI the
// target, all pointing past the last row; ECX the offset of the current row from there, negative,
// rising by 320 a row to 0; EAX the word. The rows that do not fill a group of four go first, one
// at a time, then four rows to a turn with the row offsets as displacements.
    .code16
    .text

    .set ROW, 320

// One target row at displacement \d for each cut, named by the columns (0 to 3) where its runs
// begin.
.macro row_0 d                      // one run
    movl \d(%esi,%ecx), %eax
    movl %eax, \d(%edi,%ecx)
.endm
.macro row_0_1 d                    // column 0 | 1..3
    movl \d(%ebx,%ecx), %eax
    movb \d(%esi,%ecx), %al
    movl %eax, \d(%edi,%ecx)
.endm
.macro row_0_2 d                    // 0..1 | 2..3
    movl \d(%ebx,%ecx), %eax
    movw \d(%esi,%ecx), %ax
    movl %eax, \d(%edi,%ecx)
.endm
.macro row_0_3 d                    // 0..2 | 3
    movl \d(%esi,%ecx), %eax
    movl %eax, \d(%edi,%ecx)
    movb \d+3(%ebx,%ecx), %al
    movb %al, \d+3(%edi,%ecx)
.endm
.macro row_0_1_2 d                  // 0 | 1 | 2..3
    movl \d(%edx,%ecx), %eax
    movb \d+1(%ebx,%ecx), %ah
    movb \d(%esi,%ecx), %al
    movl %eax, \d(%edi,%ecx)
.endm
.macro row_0_1_3 d                  // 0 | 1..2 | 3
    movl \d(%ebx,%ecx), %eax
    movb \d(%esi,%ecx), %al
    movl %eax, \d(%edi,%ecx)
    movb \d+3(%edx,%ecx), %al
    movb %al, \d+3(%edi,%ecx)
.endm
.macro row_0_2_3 d                  // 0..1 | 2 | 3
    movb \d+3(%edx,%ecx), %ah
    movb \d+2(%ebx,%ecx), %al
    shll $16, %eax
    movw \d(%esi,%ecx), %ax
    movl %eax, \d(%edi,%ecx)
.endm
.macro row_0_1_2_3 d                // 0 | 1 | 2 | 3
    movb \d+3(%ebp,%ecx), %ah
    movb \d+2(%edx,%ecx), %al
    shll $16, %eax
    movb \d+1(%ebx,%ecx), %ah
    movb \d(%esi,%ecx), %al
    movl %eax, \d(%edi,%ecx)
.endm

// The loops for one cut. 28(%esp) holds the offset at which the single rows end.
.macro loops name
merge_\name:
1:  cmpl 28(%esp), %ecx
    jge 2f
    row_\name 0
    addl $ROW, %ecx
    jmp 1b
2:  testl %ecx, %ecx
    jz 4f
3:  row_\name 0
    row_\name ROW
    row_\name 2*ROW
    row_\name 3*ROW
    addl $4*ROW, %ecx
    jnz 3b
4:  jmp merge_done
.endm

    .section .text.MergeColumnRuns,"ax",@progbits
    .globl MergeColumnRuns
    .type MergeColumnRuns, @function
MergeColumnRuns:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    // Arguments past the four saved registers and the return address.
    movl 20(%esp), %eax               // from
    movl 28(%esp), %ecx               // rows
    movl %ecx, %edx
    andl $3, %edx                     // rows that do not fill a group of four
    subl %ecx, %edx
    imull $ROW, %edx, %edx            // -(rows - single rows) * 320: where the single rows end
    imull $ROW, %ecx, %ecx            // rows * 320
    movl %edx, 28(%esp)
    movl 24(%esp), %edi
    addl %ecx, %edi
    // Only the pointers of the runs there are are read by the loops; the others may be anything.
    movl (%eax), %esi
    addl %ecx, %esi
    movl 4(%eax), %ebx
    addl %ecx, %ebx
    movl 8(%eax), %edx
    addl %ecx, %edx
    movl 12(%eax), %ebp
    addl %ecx, %ebp
    negl %ecx
    movl 32(%esp), %eax               // starts: bit 0 always set
    andl $15, %eax
    jmpl *merge_cuts(,%eax,4)

    loops 0
    loops 0_1
    loops 0_2
    loops 0_3
    loops 0_1_2
    loops 0_1_3
    loops 0_2_3
    loops 0_1_2_3

merge_done:
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl
    .size MergeColumnRuns, . - MergeColumnRuns

    .section .rodata.MergeColumnRuns,"a",@progbits
    .p2align 2
// Indexed by starts; the even entries (no run at column 0) cannot happen.
merge_cuts:
    .long merge_0, merge_0, merge_0_1, merge_0_1, merge_0_2, merge_0_2, merge_0_1_2, merge_0_1_2
    .long merge_0_3, merge_0_3, merge_0_1_3, merge_0_1_3, merge_0_2_3, merge_0_2_3
    .long merge_0_1_2_3, merge_0_1_2_3
