// The attribute defaults and the hand-over to the settings-dialog library at start-up.
//
// The library asks the program for attributes, previews and pen widths through a table of numbered
// callback slots. The slots the attribute store serves are filled here; the app layer fills those
// served by the editor's dialogs before start-up reaches the hand-over. Slots whose routines are not
// built yet stay null.
#pragma once

#include <cstdint>

#include "attributes/attr_store.h"
#include "platform/toolbox/types.h"

// The library's callback slots 1 to 16 (slot 15 stays empty).
struct ZuntCallbacks {
  int16_t (*getAttrMaxInd)(AttrKind kind, int16_t* max);                                        // 1
  int16_t (*getAttrCount)(AttrKind kind, int16_t* count);                                       // 2
  int16_t (*getAttrRec)(AttrKind kind, int16_t index, tb::Ptr* copy);                           // 3
  int16_t (*findAttrByName)(AttrKind kind, int16_t mode, const char* text, int16_t* count, tb::Handle* inds);  // 4
  int16_t (*nextPreviewSlot)();                                                                 // 5
  // The pen palette control reports a newly picked pen: the width typed for the current pen is
  // stored and the pen becomes the current one.
  void (*penWidthEdit)(int16_t pen);                                                            // 6
  void (*refreshLibEditor)();                                                                   // 7
  int16_t (*getLibEditorWord)();                                                                // 8
  int16_t (*getObjSettingsWord2)();                                                             // 9
  int16_t (*getObjSettingsWord1)();                                                             // 10
  void (*penWidthText)(char* buffer, int16_t pen);                                              // 11
  void (*setItemValue)(int16_t item, double value);                                             // 12
  int32_t (*objSetCallBack)(void* record);                                                      // 13
  int32_t (*matCallBack)(void* record);                                                         // 14
  void* unused15;                                                                               // 15
  int32_t (*objSelCallBack)(void* record);                                                      // 16
};
// The table the library is handed (it keeps its address for the run).
ZuntCallbacks& ZuntCallbackTable();

// Loads the default attributes (from the preferences file when its header was read) and hands the
// settings-dialog library its callbacks; a failure shows the alert of list 708 item 15 and ends the
// program with exit status 3.
void InitAttrDefaultsAndZunt(int16_t prefsRef, bool headerRead);
