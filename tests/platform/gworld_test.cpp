// Offscreen worlds, pixel map fields, devices and colour matching.
#include "platform/toolbox/memory.h"
#include "quickdraw_test_fixture.h"

namespace gworld_test {

namespace {

using namespace qdtest;

class GWorlds : public QuickDrawTest {};

TEST_F(GWorlds, PixelMapsCarryTheFieldsTheSystemReads) {
  struct Case {
    int16_t depth;
    int16_t pixelType, cmpSize, tableEntries;
  };
  const Case cases[] = {{32, tb::kRGBDirect, 8, 1}, {16, tb::kRGBDirect, 5, 1}, {8, tb::kIndexedPixel, 8, 256},
                        {4, tb::kIndexedPixel, 4, 16}, {1, tb::kIndexedPixel, 1, 2}};
  for (const Case& c : cases) {
    // The bounds start at neither 0 nor a positive left edge, so code that assumes a zero origin
    // would show. The width is 30 - (-3) = 33 pixels.
    MakeWorld(c.depth, R(-3, 7, 30, 20));
    const tb::PixMap& pm = Map();
    EXPECT_TRUE(pm.rowBytes & tb::kPixMapFlag) << c.depth;
    // The high bits of rowBytes are flags and must be masked off before the value is used as a
    // stride.
    const int rowBytes = pm.rowBytes & tb::kRowBytesMask;
    EXPECT_EQ(rowBytes % 4, 0);
    // Compared in bits so that depths below 8 work: at depth 1, 33 pixels need 33 bits, or 5
    // bytes, and the multiple-of-4 rule makes that at least 8.
    EXPECT_GE(rowBytes * 8, 33 * c.depth);
    EXPECT_EQ(pm.pixelSize, c.depth);
    EXPECT_EQ(pm.pixelType, c.pixelType);
    EXPECT_EQ(pm.cmpSize, c.cmpSize);
    EXPECT_EQ(pm.bounds.left, -3);
    EXPECT_EQ(pm.bounds.top, 7);
    ASSERT_NE(pm.pmTable, nullptr);
    // ctSize holds the last index, not the count, so a 256-entry table stores 255.
    EXPECT_EQ((*pm.pmTable)->ctSize + 1, c.tableEntries);
    EXPECT_EQ(tb::GetPixBaseAddr(tb::GetGWorldPixMap(world_)), pm.baseAddr);
    EXPECT_TRUE(tb::LockPixels(tb::GetGWorldPixMap(world_)));
    EXPECT_EQ(tb::GetPixelsState(tb::GetGWorldPixMap(world_)), tb::pixelsLocked);
    tb::UnlockPixels(tb::GetGWorldPixMap(world_));
    EXPECT_TRUE(Ink().empty()) << "a new world is white at depth " << c.depth;
    // Drawing into it lands in its own pixels, in colour where the depth allows.
    tb::RGBForeColor(&kRed);
    const tb::Rect r = R(0, 10, 4, 12);
    tb::PaintRect(&r);
    // Four columns by two rows, lying inside the bounds, make 8 pixels.
    EXPECT_EQ(Ink().size(), 8u);
    // A depth of 1 has no red to offer, so only the ink count is checked there. The threshold
    // leaves room for a table whose closest red is not full strength.
    if (c.depth >= 4) {
      EXPECT_GT(ColorAt(1, 11).red, 0xC000);
    }
    EXPECT_EQ(world_->portRect.left, -3);
  }
}

TEST_F(GWorlds, WorldsSwitchPortAndDevice) {
  tb::CGrafPtr port;
  tb::GDHandle dev;
  tb::GetGWorld(&port, &dev);
  EXPECT_EQ(port, world_);
  EXPECT_EQ(dev, tb::GetGWorldDevice(world_));
  EXPECT_NE(dev, tb::GetMainDevice());
  tb::GWorldPtr second = nullptr;
  const tb::Rect r = R(0, 0, 10, 10);
  // With noNewDevice the world borrows the device passed in instead of getting one of its own, as
  // world_ did.
  ASSERT_EQ(tb::NewGWorld(&second, 8, &r, nullptr, tb::GetMainDevice(), tb::noNewDevice), tb::noErr);
  EXPECT_EQ(tb::GetGWorldDevice(second), tb::GetMainDevice());
  // A null device selects the one that belongs to the world, which for this world is the main
  // device.
  tb::SetGWorld(second, nullptr);
  tb::GetGWorld(&port, &dev);
  EXPECT_EQ(port, second);
  EXPECT_EQ(dev, tb::GetMainDevice());
  // Makes world_ current again first, so the port being disposed of is not the current one.
  tb::SetGWorld(world_, nullptr);
  tb::DisposeGWorld(second);
}

TEST_F(GWorlds, BadRequestsFailCleanly) {
  // Starts as a non-null junk pointer, so the null checks below prove that a failed call writes
  // the result. It must never be dereferenced.
  tb::GWorldPtr w = reinterpret_cast<tb::GWorldPtr>(1);
  const tb::Rect wide = R(0, 0, 5000, 10);  // 20000 bytes a row at 32 bits
  EXPECT_EQ(tb::NewGWorld(&w, 32, &wide, nullptr, nullptr, 0), tb::paramErr);
  EXPECT_EQ(w, nullptr);
  const tb::Rect r = R(0, 0, 10, 10);
  EXPECT_EQ(tb::NewGWorld(&w, 24, &r, nullptr, nullptr, 0), tb::cDepthErr);
  // Left and right are both 5, so the rectangle has no width.
  const tb::Rect empty = R(5, 5, 5, 9);
  EXPECT_NE(tb::NewGWorld(&w, 8, &empty, nullptr, nullptr, 0), tb::noErr);
  // Out of memory: the world is not made and nothing is left allocated.
  const int64_t used = tb::GetMemoryInUse();
  // Leaves 4000 bytes to spare, while 200 by 200 pixels at 4 bytes each need 160000.
  tb::SetMemoryCeiling(used + 4000);
  const tb::Rect big = R(0, 0, 200, 200);
  EXPECT_EQ(tb::NewGWorld(&w, 32, &big, nullptr, nullptr, 0), tb::memFullErr);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(tb::GetMemoryInUse(), used);
  tb::SetMemoryCeiling(0);
}

TEST_F(GWorlds, UpdateGWorldReducesDepthKeepingThePicture) {
  tb::RGBForeColor(&kRed);
  const tb::Rect left = R(0, 0, 32, 48);
  tb::PaintRect(&left);
  tb::RGBForeColor(&kBlue);
  const tb::Rect dot = R(40, 10, 41, 11);
  tb::PaintRect(&dot);
  tb::GWorldPtr same = world_;
  const tb::Rect bounds = Map().bounds;
  tb::CTabHandle table = tb::GetCTable(8);
  // The result is a set of flags, not an error code: failure shows as gwFlagErr, and the other
  // bits tell what changed.
  const tb::GWorldFlags result = tb::UpdateGWorld(&world_, 8, &bounds, table, nullptr, 0x50000000);
  // The caller still owns the table and disposes of it before any pixel is read, so the colours
  // checked below must not depend on it.
  tb::DisposeCTable(table);
  EXPECT_FALSE(result & tb::gwFlagErr);
  EXPECT_TRUE(result & tb::newDepth);
  // The update works in place: pointers to the world that were taken earlier stay good.
  EXPECT_EQ(world_, same);
  EXPECT_EQ(Map().pixelSize, 8);
  EXPECT_TRUE(ColorAt(5, 5) == kRed) << "pure red is in the standard table";
  EXPECT_TRUE(ColorAt(40, 10) == kBlue);
  EXPECT_TRUE(ColorAt(50, 30) == kWhite);
  // Growing with clipPix keeps the old pixels where they were and whitens the rest.
  const tb::Rect bigger = R(0, 0, 80, 60);
  EXPECT_TRUE(tb::UpdateGWorld(&world_, 0, &bigger, nullptr, nullptr, tb::clipPix) & tb::reallocPix);
  EXPECT_EQ(Map().bounds.right, 80);
  EXPECT_TRUE(ColorAt(5, 5) == kRed);
  EXPECT_TRUE(ColorAt(70, 55) == kWhite);
}

TEST_F(GWorlds, MainDeviceIsTheScreen) {
  tb::GDHandle main = tb::GetMainDevice();
  ASSERT_NE(main, nullptr);
  // The device list holds the screen alone; the offscreen world's own device is not in it.
  EXPECT_EQ(tb::GetDeviceList(), main);
  EXPECT_EQ(tb::GetNextDevice(main), nullptr);
  EXPECT_TRUE(tb::TestDeviceAttribute(main, tb::screenDevice));
  EXPECT_TRUE(tb::TestDeviceAttribute(main, tb::mainScreen));
  EXPECT_TRUE(tb::TestDeviceAttribute(main, tb::gdDevType));
  EXPECT_TRUE(tb::TestDeviceAttribute(main, tb::screenActive));
  EXPECT_FALSE(tb::TestDeviceAttribute(main, tb::noDriver));
  const tb::PixMap& pm = **(*main)->gdPMap;
  EXPECT_EQ(pm.pixelSize, 32);
  EXPECT_EQ(pm.bounds.right, 320);
  EXPECT_EQ(pm.bounds.bottom, 240);
  EXPECT_EQ(tb::qd.screenBits.bounds.right, 320);
  EXPECT_EQ((*main)->gdType, tb::directType);
  // Drawing on the screen through a port opened on it (a port takes the current device's map).
  tb::SetGDevice(main);
  // The port lives on the stack, so it has to be closed before the test returns.
  tb::GrafPort screen;
  tb::OpenPort(&screen);
  const tb::Rect r = R(300, 200, 310, 205);
  tb::PaintRect(&r);
  const auto* base = reinterpret_cast<const uint8_t*>(pm.baseAddr);
  const int rowBytes = pm.rowBytes & 0x3FFF;
  // Row 202 and column 305 lie inside the painted rectangle. Pixels are 4 bytes wide, and the 1
  // steps over the unused first byte to a colour byte. Row 199 is just above the rectangle, so it
  // keeps the white background.
  EXPECT_EQ(base[202 * rowBytes + 305 * 4 + 1], 0) << "black";
  EXPECT_EQ(base[199 * rowBytes + 305 * 4 + 1], 0xFF) << "white";
  tb::ClosePort(&screen);
  tb::SetGWorld(world_, nullptr);
}

TEST_F(GWorlds, ColorIndexesFollowTheCurrentDevice) {
  MakeWorld(8, R(0, 0, 8, 8));
  // The null device makes the world's own 8-bit device current, and that device decides what
  // Color2Index returns.
  tb::SetGWorld(world_, nullptr);
  tb::CTabHandle table = Map().pmTable;
  for (int i : {0, 5, 100, 215, 230, 255}) {
    const tb::RGBColor c = (*table)->ctTable[i].rgb;
    // An exact table colour must come back as its own position, and Index2Color must undo the
    // step.
    EXPECT_EQ(tb::Color2Index(&c), i);
    tb::RGBColor back;
    tb::Index2Color(i, &back);
    EXPECT_TRUE(back == c);
  }
  // Not in the table, so the lookup has to settle on the nearest entry, which is pure red.
  const tb::RGBColor nearRed{0xFE00, 0x0100, 0x0080};
  const int32_t index = tb::Color2Index(&nearRed);
  tb::RGBColor got;
  tb::Index2Color(index, &got);
  EXPECT_TRUE(got == kRed);
  tb::SetGWorld(world_, tb::GetMainDevice());
  tb::SetGDevice(tb::GetMainDevice());
  // A direct device has no table to search: the high byte of each channel is packed instead, so
  // 0xFE00, 0x0100 and 0x0080 give FE, 01 and 00.
  EXPECT_EQ(tb::Color2Index(&nearRed), 0xFE0100);
}

}  // namespace

}  // namespace gworld_test
