// Passwords of a shared project (members, the project, the leader).
//
// A password is kept as a salted Argon2id hash in its 16-byte field, the salt beside it and a
// format word telling the hash from the older form, in which the field held the text itself (plain
// in memory, reversibly scrambled in files). The older form is still read and checked; it becomes
// a hash at the next write of the list (HashOldPasswords).
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kPasswordHashed = 0x4132;
constexpr int32_t kPasswordField = 16;

// Replaces the field's content by the hash of plain with a fresh salt; an empty password clears the
// field (no password). False when hashing failed (nothing changed).
bool SetPassword(const char* plain, char* field, uint8_t* salt, int16_t* format);
// The typed password matches the field, compared in constant time.
bool VerifyPassword(const char* field, const uint8_t* salt, int16_t format, const char* typed);
// The field holds a text in the older form (its bytes are then a password in clear).
bool IsOldPassword(const char* field, int16_t format);
// Hashes every older-form password of a member list in place; false when one could not be hashed.
bool HashOldPasswords(tb::Handle members);
