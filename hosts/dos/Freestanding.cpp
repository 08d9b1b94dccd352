// The few library routines the compiler's output calls on a machine with no C library. Block moves
// are string instructions with explicit 32-bit operands, so they run under size prefixes in real
// mode and reach past 64 KiB through unreal mode's limits (ES equals DS throughout).
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* target, const void* source, size_t count) {
  void* t = target;
  size_t dwords = count >> 2;
  asm volatile("rep movsl (%%esi), %%es:(%%edi)\n\t"
               : "+D"(t), "+S"(source), "+c"(dwords)
               :
               : "memory");
  size_t bytes = count & 3;
  asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(t), "+S"(source), "+c"(bytes) : : "memory");
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  if (reinterpret_cast<uintptr_t>(target) <= reinterpret_cast<uintptr_t>(source) ||
      reinterpret_cast<uintptr_t>(target) >= reinterpret_cast<uintptr_t>(source) + count) {
    return memcpy(target, source, count);
  }
  // Overlapping with the target above: copy from the last byte down.
  void* t = static_cast<uint8_t*>(target) + count - 1;
  const void* s = static_cast<const uint8_t*>(source) + count - 1;
  asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld"
               : "+D"(t), "+S"(s), "+c"(count)
               :
               : "memory");
  return target;
}

void* memset(void* target, int value, size_t count) {
  void* t = target;
  const uint32_t byte = static_cast<uint8_t>(value);
  size_t dwords = count >> 2;
  asm volatile("rep stosl %%eax, %%es:(%%edi)"
               : "+D"(t), "+c"(dwords)
               : "a"(byte * 0x01010101u)
               : "memory");
  size_t bytes = count & 3;
  asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(t), "+c"(bytes) : "a"(byte) : "memory");
  return target;
}

int memcmp(const void* a, const void* b, size_t count) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t k = 0; k < count; ++k) {
    if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
  }
  return 0;
}

// A pure virtual call cannot happen in a correct program; end it with status 255.
void __cxa_pure_virtual() {
  asm volatile("movw $0x4CFF, %%ax\n\tint $0x21" : : : "eax");
  for (;;) {
  }
}
}
