// The service table handed to service add-ons (the published header's AddOnServices): what an
// add-on reads of the plan (stories, counts, the selection, single elements, pens, polygons), the
// drafting elements it makes and removes inside one undoable change, its project data, and the
// dialog, font and model services of other parts of the program.
//
// Every record an add-on hands in is untrusted: its size field must cover the type's record, id
// texts and names are cut to end in a zero, polygon counts are checked against each other (contour
// ends ascending, the last one the number of points, fewer arcs than points) before anything is
// stored, coordinates must be finite, stored data is limited to 16 MB.
#pragma once

#include <cstdint>

// The published add-on header's table (sdk/murvidax_addon.h).
struct AddOnServices;

// The table (filled once; every slot set).
const AddOnServices* HostAddOnServices();

// Runs a loaded service add-on: its functions are asked for, the table is handed over, then
// ServiceBegin, ServiceRun with its stored data, ServiceEnd; a change it left open is closed. call is
// the ServiceAddOnCall of the add-on manager (its data handle may be replaced).
int16_t CallServiceAddOn(void* call, int16_t entry);

// The table's state between calls: whether a change is open, and the selection walk.
bool ApiChangeIsOpen();
void ResetApiServiceState();

// Hands the add-on manager the service table and the 3D model interface, and the file-kind layer
// the add-ons' kinds.
void InstallAddOnInterfaces();

// The renderer as the service table reaches it: the add-ons layer owns the table, the application
// fills it at start-up. renderFromPoint renders a picture of the model with the eye at the point
// (the view's target and cone kept) and puts the view state back after: 0, -2222 when the user
// broke the render off, -1111 when it cannot be made (no 3D window, an eye on the target). Unset:
// the slot answers -1111.
struct AddOnRenderHooks {
  int16_t (*renderFromPoint)(double x, double y, double z);
};
void SetAddOnRenderHooks(const AddOnRenderHooks* hooks);  // nil: none

// The data handle of the running service call (for PutAddOnDataCallBack), null outside a run.
void SetApiDataHandle(void** handle);
