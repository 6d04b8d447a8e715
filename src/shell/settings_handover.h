// The attribute defaults and the hand-over to the settings-dialog library at start-up.
//
// The library asks the program for attributes, previews and pen widths through a table of numbered
// callback slots. The slots the attribute store serves are filled here; the app layer fills those
// served by the dialogs (5, 6, 11, 12, 14) before start-up reaches the hand-over. Slots 9 and 10
// answer the parameter list of the open library-part settings dialog. The library part editor's slots
// (7, 8) are filled by the app layer too; the element settings' callbacks (13, 16) are recorded seams
// until those are built. The hand-over registers each slot with the library, in the library's order of slots.
#pragma once

#include <cstdint>

#include "attributes/attr_store.h"
#include "platform/toolbox/types.h"

struct ObjSelRequest;

// The library's callback slots 1 to 16 (slot 15 stays empty).
struct ZuntCallbacks {
  int16_t (*getAttrMaxInd)(AttrKind kind, int16_t* max);                                        // 1
  int16_t (*getAttrCount)(AttrKind kind, int16_t* count);                                       // 2
  int16_t (*getAttrRec)(AttrKind kind, int16_t index, tb::Ptr* copy);                           // 3
  int16_t (*findAttrByName)(AttrKind kind, int16_t mode, const char* text, int16_t* count, tb::Handle* inds);  // 4
  void (*nextPreviewSlot)(int16_t** slot);                                                      // 5
  // The pen palette control reports a newly picked pen: the width typed for the current pen is
  // stored and the pen becomes the current one.
  void (*penWidthEdit)(int16_t pen);                                                            // 6
  void (*refreshLibEditor)();                                                                   // 7
  int16_t (*getLibEditorWord)();                                                                // 8
  int16_t (*getObjSettingsWord2)();                                                             // 9
  int16_t (*getObjSettingsWord1)();                                                             // 10
  void (*penWidthText)(char* buffer, int16_t pen);                                              // 11
  void (*setItemValue)(int16_t item, int16_t value);                                            // 12
  int32_t (*objSetCallBack)(void* record);                                                      // 13
  int32_t (*matCallBack)(void* record);                                                         // 14
  void* unused15;                                                                               // 15
  int32_t (*objSelCallBack)(ObjSelRequest* request);                                              // 16
};
// The program's procedures for the library's slots.
ZuntCallbacks& ZuntCallbackTable();
// The order in which the slots are registered with the library.
constexpr int16_t kZuntSlotOrder[15] = {3, 1, 4, 6, 2, 5, 11, 13, 14, 12, 16, 7, 8, 9, 10};
// Registers every filled slot of the table with the library, in that order.
void RegisterZuntCallbacks();

// Loads the default attributes (from the preferences file when its header was read) and hands the
// settings-dialog library its callbacks; a failure shows the alert of list 708 item 15 and ends the
// program with exit status 3.
void InitAttrDefaultsAndZunt(int16_t prefsRef, bool headerRead);
