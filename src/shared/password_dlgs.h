// The password dialogs of a shared project: changing a password (the old one asked, the new one
// typed twice) and a new member's password confirmed. Typed texts live only in the dialogs' own
// buffers, which are wiped after use; the password reaches its field as a hash.
#pragma once

#include <cstdint>

// What a password dialog asks: the confirmation of a new password (dialog 1328, item 6), or a change
// (dialog 1315: item 4 the old password, 6 the new one, both hidden), where a field without a
// password so far has items 3 and 4 hidden.
enum class PasswordAsk { confirm, change, changeFromNone };
// True on OK, the typed texts (16 bytes each; oldTyped may be nil unless a change with an old
// password is asked) then filled.
bool PasswordDlg(PasswordAsk ask, char* oldTyped, char* newTyped);
// Changes the password of a field (its salt and format word beside it) until it succeeds or the
// user cancels: the old password must be typed right (556/2), the new one has at least 2
// characters unless allowEmpty and it is empty (556/3), and is typed the same a second time (556/5).
// True with the new password's hash in the field; plainOut (16 bytes, may be nil) then holds the new
// text for a field of the calling dialog, which the caller wipes.
bool ChangePassword(char* field, uint8_t* salt, int16_t* format, bool allowEmpty, char* plainOut);
// A new member's password: one character is refused (556/3); otherwise it must be typed again the
// same in dialog 1328 (556/5). True when it may be used.
bool CheckNewPassword(const char* password);
// The field holds a password (a hash, or a text in the older form).
bool PasswordIsSet(const char* field, int16_t format);
