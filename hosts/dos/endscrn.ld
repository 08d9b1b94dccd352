/* ENDSCRN.EXE: an MZ header with no relocations, then the load module. The load module's offsets
   are the offsets from the segment DOS loads it at, which start-up puts in CS, DS, ES and SS:
   code, near data, uninitialised data and the stack lie below 64 KiB; the built-in picture
   follows above them, reached through unreal mode. File offset = load-module offset + 20h. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

SECTIONS {
  .text 0 : AT(0x20) {
    *(.text.entry)
    *(.text .text.*)
  }
  .rodata : {
    *(EXCLUDE_FILE(*StoredArtwork*) .rodata EXCLUDE_FILE(*StoredArtwork*) .rodata.*)
  }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
  }
  .data : {
    *(.data .data.*)
  }
  .bss (NOLOAD) : {
    . = ALIGN(4);
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  .stack (NOLOAD) : {
    . = ALIGN(16);
    . += 0x4000;
    __stack_top = .;
  }
  .far ALIGN(16) : AT(ADDR(.far) + 0x20) {
    *(.rodata .rodata.*)
  }
  __image_end = .;
  __image_paragraphs = ((__image_end + 15) >> 4) + 0x10;
  __file_size = __image_end + 0x20;

  .header 0x200000 : AT(0) {
    SHORT(0x5A4D)                                /* "MZ" */
    SHORT(__file_size & 511)                     /* bytes in the last 512-byte page */
    SHORT((__file_size + 511) >> 9)              /* 512-byte pages */
    SHORT(0)                                     /* relocations */
    SHORT(2)                                     /* header paragraphs */
    SHORT(0x10)                                  /* paragraphs needed past the image */
    SHORT(0xFFFF)                                /* paragraphs wanted past the image */
    SHORT(0)                                     /* SS, from the load segment */
    SHORT(__stack_top)                           /* SP */
    SHORT(0)                                     /* checksum */
    SHORT(_start)                                /* IP */
    SHORT(0)                                     /* CS, from the load segment */
    SHORT(0x1C)                                  /* relocation table offset */
    SHORT(0)                                     /* overlay */
    LONG(0)
  }

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
ASSERT(__stack_top < 0x10000, "code, near data and the stack must lie below 64 KiB")
