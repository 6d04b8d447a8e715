#include "shared/share_services.h"

namespace {
uint8_t gShareMode = 0;
int16_t gCurMemberId = 0;
MemberIdRange gRange = {0, 0, 0, 0};
uint8_t gMemberOverride = 0;
uint8_t gViewOwner = 0;
}  // namespace

uint8_t ShareMode() { return gShareMode; }
void SetShareMode(uint8_t mode) { gShareMode = mode; }
int16_t CurMemberId() { return gCurMemberId; }
void SetCurMemberId(int16_t id) { gCurMemberId = id; }
MemberIdRange* GetMemberIdRange() { return &gRange; }
uint8_t MemberOverride() { return gMemberOverride; }
void SetMemberOverride(uint8_t on) { gMemberOverride = on; }
uint8_t ViewOwner() { return gViewOwner; }
void SetViewOwner(uint8_t on) { gViewOwner = on; }

void ResetShareState() {
  gShareMode = 0;
  gCurMemberId = 0;
  gRange = {0, 0, 0, 0};
  gMemberOverride = 0;
  gViewOwner = 0;
}
