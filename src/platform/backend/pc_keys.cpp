/*
 * Translates between keys, virtual key codes and character codes through one constant table that
 * is searched from the top. Two of the lookups go from a key to its row and return one field of
 * it, and the third goes back from a character to the key that types it. They can be chained: the
 * SDL backend turns a printable character into a key here, then asks for the shifted character of
 * that key. Nothing is modified, so the calls may come in any order.
 */
#include "platform/backend/pc_keys.h"

#include "platform/toolbox/events.h"

namespace tb {
namespace {

struct KeyRow {
  PCKey key;
  uint8_t code;     // virtual key code
  uint8_t plain;    // character without shift (0: none)
  uint8_t shifted;  // character with shift
};

// Virtual key codes of the classic keyboard; the right-hand modifiers have codes of their own (the
// program watches some of them) and give the same modifier as the left ones.
constexpr KeyRow kRows[] = {
    {PCKey::a, 0, 'a', 'A'},          {PCKey::s, 1, 's', 'S'},          {PCKey::d, 2, 'd', 'D'},
    {PCKey::f, 3, 'f', 'F'},          {PCKey::h, 4, 'h', 'H'},          {PCKey::g, 5, 'g', 'G'},
    {PCKey::z, 6, 'z', 'Z'},          {PCKey::x, 7, 'x', 'X'},          {PCKey::c, 8, 'c', 'C'},
    {PCKey::v, 9, 'v', 'V'},          {PCKey::b, 11, 'b', 'B'},         {PCKey::q, 12, 'q', 'Q'},
    {PCKey::w, 13, 'w', 'W'},         {PCKey::e, 14, 'e', 'E'},         {PCKey::r, 15, 'r', 'R'},
    {PCKey::y, 16, 'y', 'Y'},         {PCKey::t, 17, 't', 'T'},         {PCKey::d1, 18, '1', '!'},
    {PCKey::d2, 19, '2', '@'},        {PCKey::d3, 20, '3', '#'},        {PCKey::d4, 21, '4', '$'},
    {PCKey::d6, 22, '6', '^'},        {PCKey::d5, 23, '5', '%'},        {PCKey::equals, 24, '=', '+'},
    {PCKey::d9, 25, '9', '('},        {PCKey::d7, 26, '7', '&'},        {PCKey::minus, 27, '-', '_'},
    {PCKey::d8, 28, '8', '*'},        {PCKey::d0, 29, '0', ')'},        {PCKey::rightBracket, 30, ']', '}'},
    {PCKey::o, 31, 'o', 'O'},         {PCKey::u, 32, 'u', 'U'},         {PCKey::leftBracket, 33, '[', '{'},
    {PCKey::i, 34, 'i', 'I'},         {PCKey::p, 35, 'p', 'P'},         {PCKey::enter, 36, 13, 13},
    {PCKey::l, 37, 'l', 'L'},         {PCKey::j, 38, 'j', 'J'},         {PCKey::quote, 39, '\'', '"'},
    {PCKey::k, 40, 'k', 'K'},         {PCKey::semicolon, 41, ';', ':'}, {PCKey::backslash, 42, '\\', '|'},
    {PCKey::comma, 43, ',', '<'},     {PCKey::slash, 44, '/', '?'},     {PCKey::n, 45, 'n', 'N'},
    {PCKey::m, 46, 'm', 'M'},         {PCKey::period, 47, '.', '>'},    {PCKey::tab, 48, 9, 9},
    {PCKey::space, 49, ' ', ' '},     {PCKey::grave, 50, '`', '~'},     {PCKey::backspace, 51, 8, 8},
    {PCKey::escape, 53, 27, 27},      {PCKey::keypadEnter, 76, 3, 3},   {PCKey::home, 115, 1, 1},
    {PCKey::pageUp, 116, 11, 11},     {PCKey::forwardDelete, 117, 127, 127}, {PCKey::end, 119, 4, 4},
    {PCKey::pageDown, 121, 12, 12},   {PCKey::left, 123, 28, 28},       {PCKey::right, 124, 29, 29},
    {PCKey::down, 125, 31, 31},       {PCKey::up, 126, 30, 30},
    {PCKey::f1, 122, 16, 16},  // function keys type the function-key character
    {PCKey::leftCtrl, kCommandKeyCode, 0, 0},     {PCKey::rightCtrl, kRightCommandKeyCode, 0, 0},
    {PCKey::leftShift, kShiftKeyCode, 0, 0},      {PCKey::rightShift, kRightShiftKeyCode, 0, 0},
    {PCKey::leftAlt, kOptionKeyCode, 0, 0},       {PCKey::rightAlt, kRightOptionKeyCode, 0, 0},
    {PCKey::leftSuper, kControlKeyCode, 0, 0},    {PCKey::rightSuper, kRightControlKeyCode, 0, 0},
    {PCKey::capsLock, kCapsLockKeyCode, 0, 0},    {PCKey::menu, kTracingKeyCode, 0, 0},
    {PCKey::insert, kDragKeyCode, 0, 0},
};

// A key without a row, such as PCKey::none, gives null, which both callers turn into their own
// "nothing" value. The pointer leads into the constant table and stays valid.
const KeyRow* RowOf(PCKey key) {
  for (const KeyRow& r : kRows) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

}  // namespace

// The fallback cannot be 0, because 0 is the real code of the A key.
uint8_t VirtualKeyCode(PCKey key) {
  const KeyRow* r = RowOf(key);
  return r != nullptr ? r->code : kNoKeyCode;
}

PCKey PCKeyOfChar(uint8_t charCode) {
  // Modifier rows hold 0 in both character columns, so without this test a 0 would match the first
  // of them and come back as leftCtrl.
  if (charCode == 0) return PCKey::none;
  for (const KeyRow& r : kRows) {
    // Either column may match, so 'a' and 'A' both give PCKey::a, and '!' gives PCKey::d1; the
    // shift state that the character needs is not reported.
    if (r.plain == charCode || r.shifted == charCode) return r.key;
  }
  return PCKey::none;
}

// For example, d2 gives '2' without shift and '@' with it, while Return gives 13 either way
// because its two columns are equal. A result of 0 can mean a modifier key or a key that has no
// row.
uint8_t CharCodeOf(PCKey key, bool shift) {
  const KeyRow* r = RowOf(key);
  if (r == nullptr) return 0;
  return shift ? r->shifted : r->plain;
}

}  // namespace tb
