// The PC keyboard as the program sees it: the key codes and characters of the keys, the command key
// under Control, and headless scripts that type keys as the SDL backend gives them.
#include "platform/backend/pc_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/backend/headless.h"
#include "platform/toolbox/events.h"

namespace pc_keys_test {

namespace {

// The first and last keys bound the loop below, which steps through every integer between them.
// The enumerators must therefore run without gaps, and a key added outside this range would go
// unchecked.
constexpr tb::PCKey kFirstKey = tb::PCKey::a;
constexpr tb::PCKey kLastKey = tb::PCKey::menu;

TEST(PCKeys, EveryKeyHasAKeyCodeOfItsOwn) {
  std::set<uint8_t> codes;
  for (int k = static_cast<int>(kFirstKey); k <= static_cast<int>(kLastKey); ++k) {
    const uint8_t code = tb::VirtualKeyCode(static_cast<tb::PCKey>(k));
    EXPECT_LT(code, 128) << "key " << k;
    EXPECT_NE(code, tb::kNoKeyCode) << "key " << k;
    // insert reports false in second when the code is already in the set, which exposes two keys
    // sharing one code.
    EXPECT_TRUE(codes.insert(code).second) << "key " << k << " shares code " << int{code};
  }
  EXPECT_EQ(tb::VirtualKeyCode(tb::PCKey::none), tb::kNoKeyCode);
}

TEST(PCKeys, ModifierKeysGiveTheModifiersOfTheClassicKeyboard) {
  ASSERT_TRUE(tb::StartHeadless(64, 64));
  const struct {
    tb::PCKey key;
    tb::EventModifiers modifier;
  } cases[] = {
      {tb::PCKey::leftCtrl, tb::cmdKey},      {tb::PCKey::rightCtrl, tb::cmdKey},
      {tb::PCKey::leftShift, tb::shiftKey},   {tb::PCKey::rightShift, tb::shiftKey},
      {tb::PCKey::leftAlt, tb::optionKey},    {tb::PCKey::rightAlt, tb::optionKey},
      {tb::PCKey::leftSuper, tb::controlKey}, {tb::PCKey::rightSuper, tb::controlKey},
      {tb::PCKey::capsLock, tb::alphaLock},
      // The tracing key: held, it is only in the key map; a click with it stays a plain click.
      {tb::PCKey::menu, 0},
  };
  for (const auto& c : cases) {
    tb::PressKey(0, tb::VirtualKeyCode(c.key));
    // btnState is set while the mouse button is up, so it is masked out to leave just the modifier
    // of the held key.
    EXPECT_EQ(tb::GetModifiers() & ~tb::btnState, c.modifier) << static_cast<int>(c.key);
    EXPECT_EQ(tb::CountQueuedEvents(), 0) << "a modifier key posts nothing";
    tb::ReleaseKey(tb::VirtualKeyCode(c.key));
    // Nothing but the mouse bit may remain after the release, or the next case would start with a
    // leftover modifier. This holds for Caps Lock too, which here acts while held and does not
    // latch.
    EXPECT_EQ(tb::GetModifiers(), tb::btnState);
  }
  EXPECT_EQ(tb::VirtualKeyCode(tb::PCKey::leftCtrl), tb::kCommandKeyCode) << "Control is the command key";
  EXPECT_EQ(tb::VirtualKeyCode(tb::PCKey::menu), 54) << "the Menu key is key 54, the tools' tracing key";
  EXPECT_EQ(tb::VirtualKeyCode(tb::PCKey::f1), 0x7A) << "F1 is key 0x7A, the key dialogs take as a help request";
  tb::PressKey(0, tb::VirtualKeyCode(tb::PCKey::menu));
  tb::KeyMap keys{};
  tb::GetKeys(keys);
  // The key map has one bit per key code: 54 / 8 is byte 6 and 54 % 8 is bit 6, so the mask is
  // 0x40.
  EXPECT_NE(keys[54 / 8] & (1u << (54 % 8)), 0u) << "the key map shows it held";
  tb::ReleaseKey(tb::VirtualKeyCode(tb::PCKey::menu));
  tb::StopHeadless();
}

TEST(PCKeys, CharactersFollowTheStandardLayout) {
  const struct {
    tb::PCKey key;
    uint8_t plain, shifted;
  } cases[] = {
      {tb::PCKey::z, 'z', 'Z'},        {tb::PCKey::d1, '1', '!'},       {tb::PCKey::period, '.', '>'},
      {tb::PCKey::enter, 13, 13},      {tb::PCKey::escape, 27, 27},     {tb::PCKey::left, 28, 28},
      {tb::PCKey::up, 30, 30},         {tb::PCKey::forwardDelete, 127, 127},
      {tb::PCKey::keypadEnter, 3, 3},  {tb::PCKey::leftCtrl, 0, 0},     {tb::PCKey::f1, 16, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tb::CharCodeOf(c.key, false), c.plain) << static_cast<int>(c.key);
    EXPECT_EQ(tb::CharCodeOf(c.key, true), c.shifted) << static_cast<int>(c.key);
  }
  // Every printable character of the main block comes back to its key.
  for (int ch = 32; ch < 127; ++ch) {
    const tb::PCKey key = tb::PCKeyOfChar(static_cast<uint8_t>(ch));
    ASSERT_NE(key, tb::PCKey::none) << static_cast<char>(ch);
    // If the plain character of the key is not the one asked for, it must be the shifted one. For
    // '!' the key is d1, whose plain character is '1', so upper is true and the check expects '!'
    // with Shift; for 'z' it stays false.
    const bool upper = tb::CharCodeOf(key, false) != ch;
    EXPECT_EQ(tb::CharCodeOf(key, upper), ch) << static_cast<char>(ch);
  }
}

TEST(PCKeys, AScriptedShortcutIsAControlChordWithTheCommandModifier) {
  ASSERT_TRUE(tb::StartHeadless(64, 64));
  tb::ScriptCtrlShortcut('z');
  tb::ScriptPCKeyType(tb::PCKey::d5, true);
  std::string seen;
  tb::EventRecord e;
  // The script is played out by polling, and rounds that bring no key-down are skipped. The limit
  // of 20 ends the test even if an expected key never arrives.
  for (int i = 0; i < 20; ++i) {
    if (!tb::GetNextEvent(tb::everyEvent, &e) || e.what != tb::keyDown) continue;
    // The message carries the character in its low byte and the key code in the byte above: 'z' on
    // key 6 is 0x067A.
    const auto ch = static_cast<char>(e.message & tb::charCodeMask);
    const auto code = static_cast<int>((e.message & tb::keyCodeMask) >> 8);
    seen += std::string(1, ch) + "/" + std::to_string(code) + ((e.modifiers & tb::cmdKey) ? "/cmd" : "") +
            ((e.modifiers & tb::shiftKey) ? "/shift" : "") + " ";
  }
  // The command key leaves the character a lower-case 'z', while Shift turns the 5 into '%'.
  // Control and Shift themselves add no entries, since modifier keys post no events.
  EXPECT_EQ(seen, "z/6/cmd %/23/shift ");
  tb::KeyMap keys;
  tb::GetKeys(keys);
  // A script that failed to release Control or Shift would leave a bit set here.
  for (uint8_t b : keys) EXPECT_EQ(b, 0) << "every key is up again";
  tb::StopHeadless();
}

}  // namespace

}  // namespace pc_keys_test
