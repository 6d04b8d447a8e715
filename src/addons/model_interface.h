// The 3D model interface of file-format add-ons: the host pushes the current model to the add-on
// (views, lights, materials, pen colours, the model box, then its bodies one by one) and the add-on
// pulls each body's polygons, edges, vertices and vectors through the model table.
//
// Everything an add-on hands back is checked: item indices outside the current body answer -1111, a
// null pointer answers -1111 and stored data is limited to 16 MB.
#pragma once

#include <cstdint>

#include "murvidax_addon.h"

// Runs a loaded file add-on for the call: exchanges the tables, then writes (operation 1) the current
// model, grouped (by layer, body or material, the model walked once) or body by body, as the
// add-on's options ask, or the same with the views of the last camera path (operation 2, pictures
// along the path: -1111 before the add-on is opened when there is no path); reads (operation 3, into
// the library part editor) the document by its path into model bodies of the current model, or as
// QZL 3D text (TakeReadText), and draws the box of the result into the current 2D output (a read
// that makes no body gives -1111). The first error of a step ends the run; AddOnClose is still called
// once the add-on was opened.
int16_t RunFileAddOn(FileAddOnCall* call);

// The options word as the host uses it (writing or reading).
int32_t NormaliseWriteOptions(int32_t word);
int32_t NormaliseReadOptions(int32_t word);

// The model table as it is handed to the add-on (for the tests of its item callbacks): the current
// body is set by SetApiCurrentBody (0: none).
void FillAddOnModelTable(AddOnModelTable* table, bool writing);
void SetApiCurrentBody(int32_t body);
// The slots of the rendering add-ons' table that this interface serves (the start-up hands it to
// the table's maker): the material colour (37), the current view, lights, materials and the sun
// (83-86), and the items of the body a rendering add-on selects (91-99), numbered and refused as
// the file add-ons' items are.
void FillRenderInterfaceSlots(RenderModelTable* table);
// The data an add-on stored during the last run through PutFileAddOnData (the call's data handle).
