// The stand-in BIOS's far addresses: a flat machine's tables handed over as segment and offset.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "bios/PcBios.h"
#include "hosts/headless/HeadlessHost.h"

namespace endscreen {
namespace {

// Sets colour register 0 from the table at a far address, as interrupt 10h function 1012h does,
// and reads back what the host received.
std::array<uint8_t, 3> ColourThrough(PcBios& bios, HeadlessHost& host, FarAddress address) {
  Registers r;
  r.AX = 0x1012;
  r.BX = 0;
  r.CX = 1;
  r.ES = address.Segment;
  r.DX = address.Offset;
  bios.Call(0x10, r);
  const Palette& colours = host.Record().FinalColours;
  return {colours.Bytes[0], colours.Bytes[1], colours.Bytes[2]};
}

TEST(PcBios, EachTableHandedOverIsReachedThroughItsFarAddress) {
  HeadlessHost host(HeadlessSetup{});
  PcBios bios(host);
  Registers mode;
  mode.AX = 0x0013;  // the DAC is set in the graphics mode
  bios.Call(0x10, mode);
  // More tables than the BIOS has windows, each of its own colour, in separate objects.
  std::vector<std::unique_ptr<std::array<uint8_t, 3>>> tables;
  for (uint8_t i = 0; i < 20; ++i) {
    tables.push_back(std::make_unique<std::array<uint8_t, 3>>(
        std::array<uint8_t, 3>{i, static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i / 2)}));
  }
  for (size_t i = 0; i < tables.size(); ++i) {
    const FarAddress address = bios.FarAddressOf(tables[i]->data());
    EXPECT_EQ(ColourThrough(bios, host, address), *tables[i]) << "table " << i;
    // The same table again gets the same address.
    const FarAddress again = bios.FarAddressOf(tables[i]->data());
    EXPECT_EQ(again.Segment, address.Segment) << "table " << i;
    EXPECT_EQ(again.Offset, address.Offset) << "table " << i;
    // The previous table is still reached through its address while it is recent.
    if (i > 0) {
      const FarAddress previous = bios.FarAddressOf(tables[i - 1]->data());
      EXPECT_EQ(ColourThrough(bios, host, previous), *tables[i - 1]) << "table " << i - 1;
    }
  }
}

// The host is called by more than the stand-in BIOS (which checks the range itself): entries past
// the last colour register are dropped, as every host drops them, and write nothing else.
TEST(HeadlessHostColours, EntriesPastTheLastRegisterAreDropped) {
  HeadlessHost host(HeadlessSetup{});
  host.SetVideoMode(VideoMode::Graphics320x200);
  const HeadlessRun before = host.Record();
  std::array<uint8_t, 8 * 3> table{};
  table.fill(0x2A);
  host.SetColours(252, 8, table.data());
  const HeadlessRun& after = host.Record();
  for (int entry = 252; entry < kPaletteEntries; ++entry) {
    EXPECT_EQ(after.FinalColours.Bytes[entry * 3], 0x2A) << "register " << entry;
  }
  EXPECT_EQ(after.Mode, before.Mode);
  EXPECT_EQ(after.Shown, before.Shown);
  for (int i = 0; i < kTextCells; ++i) {
    ASSERT_EQ(after.Text[i].Character, before.Text[i].Character) << "cell " << i;
    ASSERT_EQ(after.Text[i].Attribute, before.Text[i].Attribute) << "cell " << i;
  }
}

}  // namespace
}  // namespace endscreen
