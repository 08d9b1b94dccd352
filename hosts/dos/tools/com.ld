/* A .COM program: one segment, loaded at offset 100h after its prefix. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
SECTIONS {
  .text 0x100 : { *(.text .text.* .data .data.* .rodata .rodata.*) }
  /DISCARD/ : { *(.comment) *(.note*) }
}
