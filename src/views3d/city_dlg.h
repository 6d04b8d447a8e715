// The city dialog: the places the sun position is worked out for, kept as city attributes (name,
// latitude, longitude and time zone in minutes). Cities are added, changed and deleted in the
// attribute block at once; Cancel puts the block back as it was when the dialog opened.
#pragma once

#include <cstdint>

#include "geom/sun_position.h"

// Dialog 1208; true for OK, after which the state's city index is the city chosen. The state is
// unchanged otherwise.
bool CityDlg(SunPosState* state);

// How far the current member may change a city in a shared project: 0 freely, 1 not delete it, 2 not
// change it either. 0 outside a shared project, for cities the member made and for members with
// full access; 1 for the project's leader, 2 for other members.
int16_t CityEditState(uint16_t flags);

// The shared project's member rights the dialog reads, filled at start-up; empty entries answer
// false (no full access, not the leader).
struct CityRightsHooks {
  bool (*fullAccess)() = nullptr;
  bool (*isLeader)() = nullptr;
};
void SetCityRightsHooks(const CityRightsHooks& hooks);
