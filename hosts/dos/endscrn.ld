/* ENDSCRN.EXE: an MZ header with no relocations, then the load module: the built-in picture and
   its palette, then code, near data and the initialised data. The uninitialised data and the stack
   follow everything stored, so the file holds no zeros for them; the header's minimum allocation
   covers them.

   Start-up puts the segment just past the picture in CS, DS, ES and SS, and every offset is from
   there: code, near data, uninitialised data and the stack lie below 64 KiB (a 16-bit IP and SP
   reach them, and clang's absolute operands fit). The picture lies just below that segment's base,
   at offsets just under 4 GiB: with unreal mode's 4 GiB limits in DS and ES the 32-bit address
   sum wraps round to it. It is reached only through pointers. The linker places no section that
   ends at 4 GiB itself, so one paragraph lies between the picture and the image segment.
   File offset = load-module offset + 20h. */
OUTPUT_FORMAT("elf32-i386")
ENTRY(_start)

SECTIONS {
  .far (0x100000000 - 0x10 - SIZEOF(.far)) : AT(0x20) {
    *StoredArtwork*(.rodata .rodata.*)
    . = ALIGN(16);
  }
  __far_bytes = SIZEOF(.far) + 0x10;
  __image_segment = __far_bytes >> 4;            /* from the load segment */

  .text 0 : AT(0x20 + __far_bytes) {
    *(.text.entry)
    *(.text .text.*)
  }
  .rodata : {
    *(.rodata .rodata.*)
  }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
  }
  .data : {
    *(.data .data.*)
  }
  __stored_end = .;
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
  /* The PSP, the picture, and everything up to the top of the stack. */
  __image_paragraphs = 0x10 + __image_segment + ((__stack_top + 15) >> 4);
  __file_size = 0x20 + __far_bytes + __stored_end;

  .header 0x200000 : AT(0) {
    SHORT(0x5A4D)                                /* "MZ" */
    SHORT(__file_size & 511)                     /* bytes in the last 512-byte page */
    SHORT((__file_size + 511) >> 9)              /* 512-byte pages */
    SHORT(0)                                     /* relocations */
    SHORT(2)                                     /* header paragraphs */
    SHORT(((__stack_top + 15) >> 4) - (__stored_end >> 4)) /* needed past the load module */
    SHORT(0xFFFF)                                /* paragraphs wanted past the image */
    SHORT(__image_segment)                       /* SS, from the load segment */
    SHORT(__stack_top)                           /* SP */
    SHORT(0)                                     /* checksum */
    SHORT(_start)                                /* IP */
    SHORT(__image_segment)                       /* CS, from the load segment */
    SHORT(0x1C)                                  /* relocation table offset */
    SHORT(0)                                     /* overlay */
    LONG(0)
  }

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
ASSERT(__stack_top < 0x10000, "code, near data and the stack must lie below 64 KiB")
ASSERT(__far_bytes < 0x10000, "the picture must fit below the image segment's base")
