// What the plan check and the library step ask of the plan-file layer: the switch that turns the
// check off, whether the plan being read was written in the other byte order, and whether the open
// is a recovery open (the plan comes back from the global temporary file of an earlier run).
#pragma once

#include <cstdint>

// While set, the plan database check does nothing.
uint8_t SkipPlanCheck();
void SetSkipPlanCheck(uint8_t on);

// Set while the plan being read has the other byte order.
uint8_t PlanReadSwapped();
void SetPlanReadSwapped(uint8_t on);

// Set by the start-up code for the time of a recovery open.
bool PlanRecoveryOpen();
void SetPlanRecoveryOpen(bool on);

void ResetPlanReadState();
