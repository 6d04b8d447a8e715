// The records the program shares with a digitizer driver: the port settings of a digitizer (`Dgdt`,
// 132 bytes, big-endian in a driver file, as stored in a settings file) and the state record the
// driver's entry reads its command from and writes a decoded packet into.
#pragma once

#include <cstdint>

struct DgdtRec {
  int16_t unused0;
  int16_t baud;        // the port settings' indexes (1: 300 ... 9: 57600)
  int16_t unused1;
  int16_t parity;      // 1 none, 2 even, 3 odd
  int16_t unused2;
  int16_t stopBits;    // 1 one, 2 one and a half, 3 two
  int16_t unused3;
  int16_t dataBits;    // 1: 7, 2: 8
  uint16_t framingMask;  // the framing modes offered (bit n - 1 for mode n)
  int16_t framing;     // 1 a packet begins with the sync byte, 2 its first byte has a sync bit set
  int16_t divisor;     // raw coordinates are divided by it (0 counts as 1)
  int16_t unused4;
  int32_t values[6];   // the driver's own values
  uint8_t data[80];    // the driver's own data
  uint8_t sync;        // the sync byte or the sync bit mask
  uint8_t packetLength;  // bytes a packet
  uint8_t unused5[2];
};
static_assert(sizeof(DgdtRec) == 132);

enum DigitizerCommand : int16_t { kDgStart = 1, kDgStop = 2, kDgDecode = 3 };

struct DigitizerState {
  int16_t command;
  int16_t button;  // 0: none
  int32_t x, y, z;  // raw units
};
static_assert(sizeof(DigitizerState) == 16);

// The entry "dgdbin": for commands 1 and 2 the start or stop text into the buffer (empty for none);
// for command 3 the packet in the buffer decoded into the state. 0, or an error code.
using DigitizerEntry = int32_t (*)(const DgdtRec* settings, DigitizerState* state, char* buffer);
// The buffer handed to the entry: a packet of at most 255 bytes and its zero byte, or a command text.
constexpr int kDigitizerBufSize = 256;
