// The procedures that the lower layers are handed at start-up: the database's story, step-database
// and undo services, the window list's, the 3D model's services to the big arrays, the grow zone, the
// add-on service entries, the report procedures, the story lookups' alerts and member names, and the
// geometry's arc tolerance and screen scale.
#pragma once

// The core's hooks (base/core_hooks.h): the event loop's break poll, the shared project's member
// and areas, the edit-right notes, and the database's alerts, document titles, change listeners,
// selection marks, undo-step services, library binding and stored-polygon check. Part of
// InstallLayerServices.
void InstallCoreHooks();
void InstallLayerServices();
