#include "bios/PcBios.h"

#include "console/Glyphs8x8.h"

namespace endscreen {

namespace {
// The graphics mode holds 40 x 25 character cells of 8 x 8 pixels.
constexpr int kGraphicsTextColumns = 40;
constexpr int kGraphicsTextRows = 25;
}  // namespace

void PcBios::Call(uint8_t vector, Registers& registers) {
  if (vector == 0x10) Video(registers);
  if (vector == 0x16) Keyboard(registers);
}

FarAddress PcBios::FarAddressOf(const void* data) {
  const uint8_t* table = static_cast<const uint8_t*>(data);
  // Pointers into different objects may only be compared for equality: each window begins at a
  // table, and a table handed over again gets its window again.
  for (int s = 0; s < segments_used_; ++s) {
    if (segment_base_[s] == table) return {static_cast<uint16_t>(s), 0};
  }
  // With every window taken, the one handed out longest ago begins at the new table: a real-mode
  // program builds ES:DX for the call it makes, so only recent addresses are still in use.
  int s = segments_used_;
  if (segments_used_ < kSegments) {
    ++segments_used_;
  } else {
    s = oldest_segment_;
    oldest_segment_ = (oldest_segment_ + 1) % kSegments;
  }
  segment_base_[s] = table;
  return {static_cast<uint16_t>(s), 0};
}

const void* PcBios::NearPointer(FarAddress address) const {
  if (address.Segment >= segments_used_) return nullptr;
  return segment_base_[address.Segment] + address.Offset;
}

void PcBios::Video(Registers& r) {
  switch (r.AH()) {
    case 0x00: {  // set video mode; bit 7 of AL would keep the memory, which nothing here asks
      const uint8_t mode = r.AL() & 0x7F;
      if (mode == 0x13 || mode == 0x03) {
        mode_ = static_cast<VideoMode>(mode);
        host_.SetVideoMode(mode_);
      }
      break;
    }
    case 0x02:  // set cursor position
      host_.SetTextCursor({r.DH(), r.DL()});
      break;
    case 0x03: {  // read cursor position and shape
      const TextPosition at = host_.TextCursor();
      r.DX = static_cast<uint16_t>(at.Row << 8 | at.Column);
      r.CX = 0x0607;
      break;
    }
    case 0x08: {  // read character and attribute at the cursor
      const TextPosition at = host_.TextCursor();
      const TextCell cell = host_.TextCells()[at.Row * kTextColumns + at.Column];
      r.AX = static_cast<uint16_t>(cell.Attribute << 8 | cell.Character);
      break;
    }
    case 0x0E:  // teletype output
      Teletype(r.AL(), r.BL());
      break;
    case 0x0F:  // current video mode
      r.SetAL(static_cast<uint8_t>(mode_));
      r.SetAH(mode_ == VideoMode::Text80x25 ? kTextColumns : kGraphicsTextColumns);
      r.BX &= 0x00FF;
      break;
    case 0x10:
      if (r.AL() == 0x12) {  // set block of DAC registers from ES:DX
        const void* table = NearPointer({r.ES, r.DX});
        if (table != nullptr && r.CX != 0 && r.BX + r.CX <= 256) {
          host_.SetColours(r.BX, r.CX, static_cast<const uint8_t*>(table));
        }
      }
      break;
    case 0x12:
      if (r.BL() == 0x36) {  // video refresh control: AL 0 on, 1 off
        host_.SetDisplayShown(r.AL() == 0);
        r.SetAL(0x12);  // function supported
      }
      break;
    default:
      break;
  }
}

void PcBios::Keyboard(Registers& r) {
  switch (r.AH()) {
    case 0x00:
      r.AX = host_.TakeKeystroke();
      break;
    case 0x01:
      if (host_.KeystrokeWaiting()) {
        r.Flags &= static_cast<uint16_t>(~kZeroFlag);
      } else {
        r.Flags |= kZeroFlag;
      }
      break;
    default:
      break;
  }
}

void PcBios::Teletype(uint8_t character, uint8_t colour) {
  TextPosition at = host_.TextCursor();
  const int columns = mode_ == VideoMode::Text80x25 ? kTextColumns : kGraphicsTextColumns;
  const int rows = mode_ == VideoMode::Text80x25 ? kTextRows : kGraphicsTextRows;
  bool line_feed = false;
  switch (character) {
    case 0x07:  // bell: nothing to draw
      return;
    case 0x08:
      if (at.Column > 0) --at.Column;
      break;
    case 0x0D:
      at.Column = 0;
      break;
    case 0x0A:
      line_feed = true;
      break;
    default:
      if (mode_ == VideoMode::Text80x25) {
        host_.TextCells()[at.Row * kTextColumns + at.Column].Character = character;
      } else {
        DrawGlyph(at, character, colour);
      }
      if (++at.Column >= columns) {
        at.Column = 0;
        line_feed = true;
      }
      break;
  }
  if (line_feed) {
    if (at.Row + 1 < rows) {
      ++at.Row;
    } else if (mode_ == VideoMode::Graphics320x200) {
      ScrollGraphicsUp();
    }
  }
  host_.SetTextCursor(at);
}

void PcBios::DrawGlyph(TextPosition at, uint8_t character, uint8_t colour) {
  const uint8_t* glyph = Glyph8x8(character);
  uint8_t* cell = host_.DisplayFrame().Pixels + at.Row * 8 * kFrameColumns + at.Column * 8;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The BIOS writes the whole cell: glyph pixels in the colour, the rest index 0.
      cell[y * kFrameColumns + x] = (glyph[y] & (0x80 >> x)) != 0 ? colour : 0;
    }
  }
}

void PcBios::ScrollGraphicsUp() {
  uint8_t* pixels = host_.DisplayFrame().Pixels;
  constexpr int kLineBytes = 8 * kFrameColumns;
  for (int offset = 0; offset + kLineBytes < kFrameBytes; offset += kLineBytes) {
    __builtin_memcpy(pixels + offset, pixels + offset + kLineBytes, kLineBytes);
  }
  __builtin_memset(pixels + kFrameBytes - kLineBytes, 0, kLineBytes);
}

}  // namespace endscreen
