// A plotter's switch panel: the banks of switches and number wheels of the device, and how the
// port settings set them. The driver file's record (kept as its bytes, 16-bit fields big-endian):
// four blocks of kind (0 none, 1 bank, 2 wheel), switch count and state at 0; then for each of the
// seven settings (baud, parity, data bits, stop bits, handshake, margin set, a seventh) four masks
// (one per block) and, for choice i, a value byte; from byte 108 the length-prefixed texts: a bank's
// title and one label per switch, a wheel's label.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int32_t kSwitchPanelFixed = 108;
constexpr int32_t kSwitchPanelMax = 1024;

struct SwitchBlock {
  int16_t kind, count;
  uint16_t state;
};

// The settings' choices in record order: baud, parity, data bits, stop bits, handshake, margin
// set, the seventh.
struct SwitchChoices {
  int16_t choice[7];
};

// Whether a record read from a driver file can be shown: its fixed part, kinds 0..2, at most 16
// switches a block and every text the drawing reads inside it.
bool CheckSwitchPanel(const uint8_t* rec, int32_t size);
// The blocks as the choices set them: each setting's value byte puts its bits, lowest first, into
// the switches its masks name, blocks from the fourth to the first, switches from 0 upward. A value
// byte outside the record counts as 0.
void SetSwitches(const uint8_t* rec, int32_t size, const SwitchChoices& c, SwitchBlock blocks[4]);
// Draws the panel from the rectangle's left edge, vertically centred: a bank as a row of switches
// 9 pixels apart (the upper half black when on, the lower when off; bit 0 rightmost) in a frame with
// its title above and labels below; a wheel as its label and the number in a box. The record must
// have passed CheckSwitchPanel.
void DrawSwitchPanel(const tb::Rect& rect, const uint8_t* rec, int32_t size, int16_t baud, int16_t parity,
                     int16_t dataBits, int16_t stopBits, int16_t handshake, int16_t sixth, int16_t seventh);
// Where a bank's switch (by bit) is drawn, for a bank whose frame starts at left and is centred on
// the rectangle: the switch's frame.
tb::Rect SwitchRectOf(const tb::Rect& rect, int16_t bankLeft, int16_t count, int16_t bit);
