// A member's reservation written as text: its stories, layers, area, section markers and camera
// paths by name, for the member information and the developer diagnostics.
#pragma once

#include <cstdint>
#include <string>

// Writes the reservation record (rec, within size bytes; an unsound record writes nothing) line by
// line: a line beginning with two tabs gets ten blanks instead, one tab five. With text each line,
// with a CR, is appended to it (a record whose owner is 0 or below is left out); without text the
// lines go to the developer diagnostics (standard error) under an "By owner #n:" heading.
void DumpReservation(std::string* text, const char* rec, int32_t size);
// Every record of the reserve list whose owner is the member, appended to text.
void DumpMemberReservations(std::string* text, const char* reserves, int32_t size, int16_t member);
