// libFuzzer target for the key decoder: any byte stream, with a flush wherever the input has a
// 0xFF byte (the quiet time after which a held ESC is complete), must decode without a fault, and
// the decoder must end in a state from which a flush leaves nothing pending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "hosts/common/KeyDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  endscreen::KeyDecoder decoder;
  std::vector<endscreen::DecodedKey> keys;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      decoder.Flush(keys);
      if (decoder.Pending()) std::abort();
    } else {
      decoder.Feed(data[i], keys);
    }
  }
  decoder.Flush(keys);
  if (decoder.Pending()) std::abort();
  // Every key is a keystroke word or Ctrl-Break, whose word is 0/0; no other key is 0/0.
  for (const endscreen::DecodedKey& key : keys) {
    if (key.Break != (key.Word == 0)) std::abort();
  }
  // No input makes more keys than bytes.
  if (keys.size() > size + 1) std::abort();
  return 0;
}
