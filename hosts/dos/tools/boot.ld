/* A boot sector: loaded at 0:7C00h, 510 bytes of code and data, then the boot signature. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)
SECTIONS {
  .boot 0x7C00 : AT(0) {
    *(.text .text.*) *(.rodata .rodata.*) *(.data .data.*)
    . = 0x7C00 + 0x1FE;
    SHORT(0xAA55)
  }
  /DISCARD/ : { *(.comment) *(.note*) }
}
