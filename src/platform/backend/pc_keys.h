// The keys of a PC keyboard as the program sees them on Linux: the virtual key code of each key, the
// one table that the SDL backend reads real keys through and that headless input scripts name keys by.
//
// Control is the command key: the menus show their shortcuts as "Ctrl+" and a Control chord gives
// the cmdKey modifier. Alt is the option key. The Super (logo) key takes the place of the classic
// keyboard's Control key (the controlKey modifier).
#pragma once

#include <cstdint>

namespace tb {

enum class PCKey : uint8_t {
  none,
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  d0, d1, d2, d3, d4, d5, d6, d7, d8, d9,
  enter, tab, space, backspace, escape, forwardDelete, keypadEnter,
  left, right, down, up, home, end, pageUp, pageDown,
  minus, equals, leftBracket, rightBracket, backslash, semicolon, quote, grave, comma, period, slash,
  leftCtrl, rightCtrl, leftAlt, rightAlt, leftShift, rightShift, leftSuper, rightSuper, capsLock, menu,
  f1, insert,
};

// The virtual key code of the key; kNoKeyCode for none.
constexpr uint8_t kNoKeyCode = 0x7F;
uint8_t VirtualKeyCode(PCKey key);
// The key of a character typed without modifiers (a letter in either case, a digit, the marks on the
// main block, Return, Tab, Space, Backspace, Escape); PCKey::none for other characters.
PCKey PCKeyOfChar(uint8_t charCode);
// The character the key types: shift gives the upper case of letters and the upper marks of the main
// block; 0 for keys that type none (modifiers). The arrows give the classic arrow characters 28-31,
// forward delete 127.
uint8_t CharCodeOf(PCKey key, bool shift);

}  // namespace tb
