/*
 * Turns typed passwords into salted hashes and checks typed text against a stored field. The
 * format word beside a field selects the path: hashed fields are recomputed with their own salt,
 * others are compared as text. HashOldPasswords brings a whole member list to the hashed form
 * through SetPassword.
 */
#include "shared/passwords.h"

#include <sodium.h>

#include <cstring>

#include "base/memory_blocks.h"
#include "shared/cohortix_records.h"

namespace {

bool SodiumReady() {
  // The static runs sodium_init once per process; a result of 1 means it was already initialised,
  // so only a negative one is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool HashInto(const char* plain, const uint8_t* salt, unsigned char* out) {
  // The hash fills the field exactly, so the build must stop if the library's minimum output
  // outgrows it or its salt size departs from 16.
  static_assert(crypto_pwhash_SALTBYTES == 16 && crypto_pwhash_BYTES_MIN <= kPasswordField);
  return SodiumReady() &&
         crypto_pwhash(out, kPasswordField, plain, std::strlen(plain), salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                       crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

}  // namespace

bool SetPassword(const char* plain, char* field, uint8_t* salt, int16_t* format) {
  if (plain == nullptr || field == nullptr || salt == nullptr || format == nullptr) return false;
  // Clearing needs no library, so it works even when sodium cannot start.
  if (plain[0] == 0) {
    std::memset(field, 0, kPasswordField);
    std::memset(salt, 0, crypto_pwhash_SALTBYTES);
    *format = 0;
    return true;
  }
  if (!SodiumReady()) return false;
  // Salt and hash are made in locals and copied only once both exist, so a failure never leaves a
  // field with a salt that does not belong to it.
  uint8_t newSalt[crypto_pwhash_SALTBYTES];
  randombytes_buf(newSalt, sizeof newSalt);
  unsigned char hash[kPasswordField];
  if (!HashInto(plain, newSalt, hash)) return false;
  std::memcpy(field, hash, sizeof hash);
  std::memcpy(salt, newSalt, sizeof newSalt);
  *format = kPasswordHashed;
  sodium_memzero(hash, sizeof hash);
  return true;
}

// field must not be null here, unlike in the functions around it.
bool IsOldPassword(const char* field, int16_t format) { return format != kPasswordHashed && field[0] != 0; }

bool VerifyPassword(const char* field, const uint8_t* salt, int16_t format, const char* typed) {
  if (field == nullptr || typed == nullptr || !SodiumReady()) return false;
  if (format == kPasswordHashed) {
    if (salt == nullptr) return false;
    unsigned char hash[kPasswordField];
    if (!HashInto(typed, salt, hash)) return false;
    const bool same = sodium_memcmp(hash, field, kPasswordField) == 0;
    sodium_memzero(hash, sizeof hash);
    return same;
  }
  // The older form: the text up to its zero, compared over the whole field with the typed text
  // laid into a field of the same size (a longer typed text never matches).
  if (std::strlen(typed) >= kPasswordField) return false;
  char want[kPasswordField] = {};
  char have[kPasswordField] = {};
  std::memcpy(want, typed, std::strlen(typed));
  // A text that fills all 16 bytes has no zero, hence the fallback to the whole field. Bytes after
  // a zero are left out, so leftovers there cannot spoil a match.
  const void* zero = std::memchr(field, 0, kPasswordField);
  const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : kPasswordField;
  std::memcpy(have, field, n);
  return sodium_memcmp(want, have, kPasswordField) == 0;
}

// Records are hashed one by one and written back singly. On failure the earlier ones stay hashed,
// and a later call passes over them and goes on from there. A list without records counts as done.
bool HashOldPasswords(tb::Handle members) {
  if (members == nullptr || *members == nullptr) return true;
  const int32_t n = GetHdlSize(members) / kMemberRecSize;
  for (int32_t i = 0; i < n; ++i) {
    MemberRec rec;
    std::memcpy(&rec, *members + i * kMemberRecSize, sizeof rec);
    if (rec.pwFormat == kPasswordHashed) continue;
    char plain[kPasswordField + 1] = {};
    std::memcpy(plain, rec.password, kPasswordField);
    // A record without a password stays without one: the empty text makes SetPassword clear the
    // field and set the format to 0.
    const bool ok = SetPassword(plain, rec.password, rec.pwSalt, &rec.pwFormat);
    sodium_memzero(plain, sizeof plain);
    if (!ok) return false;
    std::memcpy(*members + i * kMemberRecSize, &rec, sizeof rec);
  }
  return true;
}
