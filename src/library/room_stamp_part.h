// The room tool's room-stamp library part, as the plan-file code asks it to be checked.
//
// The room categories' stamp parts and the room tool's default parameters are not built yet: the
// checks are recorded (base/standin_calls.h).
#pragma once

// Validates again the room tool's category attribute and its room-stamp part.
void CheckRoomStampPart();
// The same, and reloads the tool defaults.
void UpdRoomToolPart();
