// What the plan check asks of the plan-file layer: the switch that turns the check off, whether the
// plan being read was written in the other byte order, and the check of the library parts that
// placed doors, windows, objects, lamps and rooms use.
//
// The plan reader is not built yet: the switches are kept here for it (and tests) to set, and the
// library-part check records its calls.
#pragma once

#include <cstdint>

// While set, the plan database check does nothing.
uint8_t SkipPlanCheck();
void SetSkipPlanCheck(uint8_t on);

// Set while the plan being read has the other byte order.
uint8_t PlanReadSwapped();
void SetPlanReadSwapped(uint8_t on);

// When the plan has windows, doors, objects, lamps or rooms: polls the user break (into *breakFlag
// when given) and checks the library parts they use.
void CheckPlacedLibParts(uint8_t* breakFlag);
// How many times CheckPlacedLibParts went as far as checking parts.
int32_t PlacedLibPartChecks();
void ResetPlanReadState();
