#include "library/room_stamp_part.h"

#include "base/standin_calls.h"

void CheckRoomStampPart() { RecordStandInCall("CheckRoomStampPart"); }
void UpdRoomToolPart() { RecordStandInCall("UpdRoomToolPart"); }
