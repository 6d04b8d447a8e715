// What the 3D window's editing needs of the model beside its arrays: the element index each body was
// built from (its element kind is the body's kind code) and how many bodies the 3D window has already
// registered its hotspots for. The model builder fills the indexes as it makes bodies.
#pragma once

#include <cstdint>

// The element index of body (1-based); 0 when none was recorded.
int32_t GetBodyElemIndex(int32_t body);
// False when memory is short or the body number is outside 1..kMaxModelItems.
bool SetBodyElemIndex(int32_t body, int32_t elemIndex);
void ResetBodyElems();

int32_t GetRegisteredBodyNum();
void SetRegisteredBodyNum(int32_t n);
