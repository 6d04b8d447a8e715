// The add-ons' part of the program's start: loading the add-ons, the exchange option settings, the
// add-on services and the add-ons' data of the preferences (the list of linked views starts in
// addons/linked_views.h).
//
// The add-ons themselves are found and loaded by the add-on manager (addons/addon_manager.h), the
// exchange option records start in addons/exchange_options.h.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The start of the add-on services: the service table's state between calls (no change open, the
// selection walk at its start, no data handle) and the element change log, stopped with stopLog
// (the start-up passes true: the first model build starts it empty), else started empty.
void InitAddOnServices(bool stopLog);
// The add-ons' project data of plans and the preferences (built by the add-on manager): a new
// handle of the record (nil when no add-on has data, or memory is short; the caller disposes it),
// and a stored record handed back to the add-ons (nil: a new plan, every add-on's data dropped). A
// record of another version hands nothing back; a damaged one (a count or a length beyond its
// bytes) is refused whole and hands nothing back either.
tb::Handle PackAddOnData();
void UnpackAddOnData(tb::Handle data);
