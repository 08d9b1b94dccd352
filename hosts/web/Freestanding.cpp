// The few library functions a freestanding WebAssembly build of the program needs: the compiler
// emits calls to the four memory routines for copies and clears, and a pure virtual call has to
// land somewhere. Built with -fno-builtin so these loops stay loops instead of calling themselves.
// Words are moved with __builtin_memcpy of four bytes, which the compiler turns into one load or
// store (never a call): reading bytes through a uint32_t pointer would break the aliasing rules.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  if (((reinterpret_cast<uintptr_t>(d) | reinterpret_cast<uintptr_t>(s)) & 3) == 0) {
    for (; count >= 4; count -= 4, d += 4, s += 4) {
      uint32_t word;
      __builtin_memcpy(&word, s, 4);
      __builtin_memcpy(d, &word, 4);
    }
  }
  while (count-- > 0) *d++ = *s++;
  return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  if (d == s || count == 0) return destination;
  // Addresses compared as numbers: the two blocks need not be parts of one object.
  const uintptr_t to = reinterpret_cast<uintptr_t>(d);
  const uintptr_t from = reinterpret_cast<uintptr_t>(s);
  if (to < from || to - from >= count) return memcpy(destination, source, count);
  // Overlapping with the destination above: copy from the end down.
  while (count-- > 0) d[count] = s[count];
  return destination;
}

void* memset(void* destination, int value, size_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto byte = static_cast<uint8_t>(value);
  while (count > 0 && (reinterpret_cast<uintptr_t>(d) & 3) != 0) {
    *d++ = byte;
    --count;
  }
  const uint32_t word = byte * 0x01010101u;
  for (; count >= 4; count -= 4, d += 4) __builtin_memcpy(d, &word, 4);
  while (count-- > 0) *d++ = byte;
  return destination;
}

int memcmp(const void* left, const void* right, size_t count) {
  const auto* a = static_cast<const uint8_t*>(left);
  const auto* b = static_cast<const uint8_t*>(right);
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// Reached only through a broken object; stop the module.
void __cxa_pure_virtual() { __builtin_trap(); }

}  // extern "C"
