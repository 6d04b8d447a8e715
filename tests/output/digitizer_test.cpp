// The serial digitizer: the calibrated point of a raw one under a direction and a scale, the
// calibrations from clicks, a held button, the calibration record as read, the reference driver's
// packets and the digitizer channel assembling packets from a pty.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "output/digitizer.h"
#include "output/drivers/dgd_driver.h"
#include "platform/win32/serial_ports.h"

namespace digitizer_test {

namespace {

// A calibration as the dialogs make it: the origin clicked at (ox, oy), the x axis towards (ax, ay),
// the scale of 1 m over the raw distance d.
void Calibrate(int32_t ox, int32_t oy, int32_t ax, int32_t ay, int32_t d) {
  CalibrateOrigin(ox, oy, 0);
  CalibrateDirection(ax, ay);
  ASSERT_TRUE(CalibrateScale(1.0, 0, 0, d, 0, 1));
  // The pen lifted, as after the dialogs' clicks: the next press is a new one.
  DigitizerStep(DigitizerState{kDgDecode, 0, ox, oy, 0}, 1);
}

DigitizerState Raw(int32_t x, int32_t y, int16_t button) { return DigitizerState{kDgDecode, button, x, y, 0}; }

TEST(DigitizerPoint, RawMovesBecomeCalibratedMillimetresAlongTheTabletsAxes) {
  struct Case {
    const char* what;
    int32_t axisX, axisY;  // the direction click (origin at 100, 100)
    int16_t divisor;
    int32_t x, y;
    double wantX, wantY;
  };
  // 1 m over 1000 raw units: 1 mm a raw unit (divided by the divisor).
  const Case cases[] = {
      {"no turn, along +x", 200, 100, 1, 150, 100, 50.0, 0.0},
      {"no turn, along +y", 200, 100, 1, 100, 130, 0.0, 30.0},
      {"a quarter turn, along +y gives +x and no y", 100, 200, 1, 100, 140, 40.0, 0.0},
      {"a quarter turn, along +x gives -y", 100, 200, 1, 120, 100, 0.0, -20.0},
      {"half a turn", 0, 100, 1, 110, 120, -10.0, -20.0},
      {"divisor 4 quarters the millimetres", 200, 100, 4, 180, 100, 20.0, 0.0},
      {"divisor 0 counts as 1", 200, 100, 0, 180, 100, 80.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Calibrate(100, 100, c.axisX, c.axisY, 1000);
    EXPECT_EQ(DigitizerStep(Raw(c.x, c.y, 0), c.divisor), 0);
    EXPECT_NEAR(Digitizer().digX, c.wantX, 1e-9);
    EXPECT_NEAR(Digitizer().digY, c.wantY, 1e-9);
  }
}

TEST(DigitizerPoint, AHeldButtonPostsOnceAndAReleaseLetsTheNextPressPost) {
  Calibrate(0, 0, 10, 0, 1000);
  struct Step {
    int32_t x;
    int16_t button;
    int16_t posted;
    double digX;  // the point after the step
  };
  const Step steps[] = {
      {10, 0, 0, 10.0},    // a move: the point follows, nothing posted
      {20, '1', '1', 20.0},  // the press posts its button code
      {30, '1', 0, 20.0},  // held: nothing posted and the point stays the press's
      {40, 0, 0, 40.0},    // released
      {50, '1', '1', 50.0},  // pressed again: posted again
      {60, '2', '2', 60.0},  // another button while the first is held
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.x);
    EXPECT_EQ(DigitizerStep(Raw(s.x, 0, s.button), 1), s.posted);
    EXPECT_NEAR(Digitizer().digX, s.digX, 1e-9);
  }
  // While a calibration dialog waits for its clicks, a press posts nothing.
  Digitizer().calibState = 1;
  EXPECT_EQ(DigitizerStep(Raw(70, 0, 0), 1), 0);
  EXPECT_EQ(DigitizerStep(Raw(70, 0, '1'), 1), 0);
  Digitizer().calibState = 0;
}

TEST(DigitizerCalibration, ScaleDirectionAndOriginFromClicks) {
  Calibrate(0, 0, 10, 0, 1000);
  // 0.5 m over 2000 raw units: 0.25 mm a raw unit.
  ASSERT_TRUE(CalibrateScale(0.5, 0, 0, 2000, 0, 1));
  EXPECT_DOUBLE_EQ(Digitizer().digScale, 0.25);
  ASSERT_TRUE(CalibrateScale(0.5, 100, 100, 1300, 1700, 1));
  EXPECT_DOUBLE_EQ(Digitizer().digScale, 0.25);
  // The divisor divides the raw distance (0 counts as 1).
  ASSERT_TRUE(CalibrateScale(0.5, 0, 0, 2000, 0, 4));
  EXPECT_DOUBLE_EQ(Digitizer().digScale, 1.0);
  ASSERT_TRUE(CalibrateScale(0.5, 0, 0, 2000, 0, 0));
  EXPECT_DOUBLE_EQ(Digitizer().digScale, 0.25);
  // Two equal clicks, or a distance that is no positive number, keep the scale.
  EXPECT_FALSE(CalibrateScale(0.5, 7, 7, 7, 7, 1));
  EXPECT_FALSE(CalibrateScale(0.0, 0, 0, 2000, 0, 1));
  EXPECT_FALSE(CalibrateScale(std::numeric_limits<double>::quiet_NaN(), 0, 0, 2000, 0, 1));
  EXPECT_DOUBLE_EQ(Digitizer().digScale, 0.25);

  CalibrateOrigin(500, 600, 7);
  EXPECT_EQ(Digitizer().digOriginX, 500);
  EXPECT_EQ(Digitizer().digOriginY, 600);
  EXPECT_EQ(Digitizer().digOriginZ, 7);
  CalibrateDirection(500, 700);
  EXPECT_DOUBLE_EQ(Digitizer().digAngle, std::numbers::pi / 2);
  // A direction clicked on the origin itself has no angle: 0.
  CalibrateDirection(500, 600);
  EXPECT_DOUBLE_EQ(Digitizer().digAngle, 0.0);
}

TEST(DigitizerCalibration, ARecordWithABrokenScaleOrAngleGivesTheDefaults) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    DigitizerCalibRec rec;
    bool taken;
  };
  const Case cases[] = {
      {{2, 10, 20, 30, 0.5, 0.25}, true},
      {{2, 10, 20, 30, 0.0, 0.25}, false},
      {{2, 10, 20, 30, nan, 0.25}, false},
      {{2, 10, 20, 30, inf, 0.25}, false},
      {{2, 10, 20, 30, 0.5, nan}, false},
      {{2, 10, 20, 30, 0.5, -inf}, false},
  };
  for (const Case& c : cases) {
    CalibrateOrigin(1, 1, 1);
    TakeCalibRec(c.rec);
    const DigitizerVars& v = Digitizer();
    EXPECT_EQ(v.digOriginX, c.taken ? 10 : 0);
    EXPECT_EQ(v.digOriginZ, c.taken ? 30 : 0);
    EXPECT_DOUBLE_EQ(v.digScale, c.taken ? 0.5 : 1.0);
    EXPECT_DOUBLE_EQ(v.digAngle, c.taken ? 0.25 : 0.0);
    EXPECT_EQ(v.digMode, c.taken ? 2 : 1);
  }
  // A mode outside the ports and the tablet is the first port.
  TakeCalibRec({77, 0, 0, 0, 1.0, 0.0});
  EXPECT_EQ(Digitizer().digMode, 1);
}

// The reference driver's five-byte packets.
TEST(ReferenceDigitizerDriver, DecodesButtonAndFourteenBitCoordinatesAndRefusesBrokenPackets) {
  DgdtRec settings{};
  std::memcpy(settings.data, "START", 6);
  std::memcpy(settings.data + 40, "STOP", 5);
  struct Case {
    std::vector<uint8_t> packet;
    int32_t result;
    int16_t button;
    int32_t x, y;
  };
  const Case cases[] = {
      {{0x80, 0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0},
      {{0x81, 0x7F, 0x7F, 0x00, 0x01}, 0, '1', 16383, 1},
      {{0x83, 0x0F, 0x50, 0x1F, 0x40}, 0, '3', 2000, 4032},
      {{0x01, 0x00, 0x00, 0x00, 0x00}, kDgdBadPacket, 0, 0, 0},  // no sync bit on the first byte
      {{0x81, 0x80, 0x00, 0x00, 0x00}, kDgdBadPacket, 0, 0, 0},  // a sync bit inside
  };
  for (const Case& c : cases) {
    char buffer[kDigitizerBufSize] = {};
    std::memcpy(buffer, c.packet.data(), c.packet.size());
    DigitizerState state{kDgDecode, 0, -1, -1, -1};
    ASSERT_EQ(DgdBin(&settings, &state, buffer), c.result);
    if (c.result != 0) continue;
    EXPECT_EQ(state.button, c.button);
    EXPECT_EQ(state.x, c.x);
    EXPECT_EQ(state.y, c.y);
    EXPECT_EQ(state.z, 0);
  }
  char buffer[kDigitizerBufSize] = {};
  DigitizerState state{kDgStart, 0, 0, 0, 0};
  ASSERT_EQ(DgdBin(&settings, &state, buffer), 0);
  EXPECT_STREQ(buffer, "START");
  state.command = kDgStop;
  ASSERT_EQ(DgdBin(&settings, &state, buffer), 0);
  EXPECT_STREQ(buffer, "STOP");
  // A text without its end inside its 40 bytes is none.
  std::memset(settings.data, 'A', 40);
  state.command = kDgStart;
  ASSERT_EQ(DgdBin(&settings, &state, buffer), 0);
  EXPECT_STREQ(buffer, "");
  state.command = 9;
  EXPECT_EQ(DgdBin(&settings, &state, buffer), kDgdBadCommand);
}

// COM1 on a pty: what the test writes into its other end is what the digitizer sends.
class DigitizerChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    setenv("MX_PORT_COM1", ptsname(master_), 1);
    w32::PortSettings s{};
    s.port = 1;
    s.baud = 6;
    s.dataBits = 2;
    ASSERT_EQ(w32::OpenPort(1, s), 0);
  }
  void TearDown() override {
    w32::ClosePort(1);
    unsetenv("MX_PORT_COM1");
    if (master_ >= 0) close(master_);
  }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The line discipline hands the bytes on after a moment.
    usleep(20000);
  }
  // The packets read until none is complete.
  std::vector<std::string> Packets(uint8_t framing, uint8_t sync, int16_t length) {
    std::vector<std::string> got;
    char bytes[256];
    while (w32::ReadPortPacket(framing, sync, length, bytes) == 0) {
      EXPECT_EQ(bytes[length], 0) << "a zero byte behind the packet";
      got.emplace_back(bytes, static_cast<size_t>(length));
      if (got.size() > 16) break;
    }
    return got;
  }
  int master_ = -1;
};

TEST_F(DigitizerChannel, APacketSplitOverSeveralReadsIsAssembled) {
  Send({0x81, 0x01});
  EXPECT_TRUE(Packets(2, 0x80, 5).empty());
  Send({0x02});
  EXPECT_TRUE(Packets(2, 0x80, 5).empty());
  Send({0x03, 0x04, 0x82});
  EXPECT_EQ(Packets(2, 0x80, 5), (std::vector<std::string>{"\x81\x01\x02\x03\x04"}));
  // The next packet began with the last byte.
  Send({0x05, 0x06, 0x07, 0x08});
  EXPECT_EQ(Packets(2, 0x80, 5), (std::vector<std::string>{"\x82\x05\x06\x07\x08"}));
}

TEST_F(DigitizerChannel, FirstBytesThatDoNotFitAreDroppedAndALostByteStartsThePacketOver) {
  // Framing 2: bytes without the sync bit before a packet are dropped; a marked byte inside a packet
  // means bytes were lost, and the packet starts over from it.
  Send({0x01, 0x02, 0x81, 0x11, 0x12, 0x83, 0x21, 0x22, 0x23, 0x24});
  EXPECT_EQ(Packets(2, 0x80, 5), (std::vector<std::string>{"\x83\x21\x22\x23\x24"}));
  // Framing 1: a packet begins with the sync byte itself.
  Send({0x41, 0x53, 0x10, 0x53, 0x20});
  EXPECT_EQ(Packets(1, 0x53, 2), (std::vector<std::string>{"\x53\x10", "\x53\x20"}));
  // Lengths and framings outside the ranges read nothing.
  Send({0x81, 0x01});
  char bytes[256];
  EXPECT_EQ(w32::ReadPortPacket(2, 0x80, 0, bytes), w32::kNoPortInput);
  EXPECT_EQ(w32::ReadPortPacket(2, 0x80, 256, bytes), w32::kNoPortInput);
  EXPECT_EQ(w32::ReadPortPacket(3, 0x80, 2, bytes), w32::kNoPortInput);
  // What waits unread is dropped by the purge.
  w32::PurgePortInput();
  EXPECT_TRUE(Packets(2, 0x80, 2).empty());
  Send({0x85, 0x01});
  EXPECT_EQ(Packets(2, 0x80, 2), (std::vector<std::string>{"\x85\x01"}));
}

}  // namespace

}  // namespace digitizer_test
