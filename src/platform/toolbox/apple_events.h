// The Apple Event Manager: the required events that reach the program, their handlers and the
// descriptors the handlers read.
//
// The emulation queues the events it makes (the start-up event from the command line, 'quit' on a
// termination request or when the host window is closed); the input pump hands the first pending
// one to the Event Manager as a high-level event (message: the event class, where: the event id),
// and AEProcessAppleEvent, called with that event record, runs the installed handler.
//
// Descriptors keep their data in a handle in this layer's own layout (never stored in files): a
// list is a count and its items (type, size, bytes), an Apple event its class, id and parameters
// (keyword, type, size, a read flag, bytes). Every count, size and offset of a descriptor is checked
// before use; a damaged one gives errAECorruptData. Every parameter of an event is required: the
// missed-keyword attribute ('miss') names one that no handler call read yet, and answers
// errAEDescNotFound once all were read (an empty event has none to read).
#pragma once

#include "platform/toolbox/events.h"
#include "platform/toolbox/types.h"

namespace tb {

using AEEventClass = uint32_t;
using AEEventID = uint32_t;
using AEKeyword = uint32_t;
using DescType = uint32_t;

struct AEDesc {
  DescType descriptorType;
  Handle dataHandle;
};
using AEDescList = AEDesc;
using AERecord = AEDesc;
using AppleEvent = AEDesc;

using AEEventHandlerProcPtr = OSErr (*)(const AppleEvent* theAppleEvent, AppleEvent* reply, int32_t handlerRefcon);

constexpr AEEventClass kCoreEventClass = FourCC("aevt");
constexpr AEEventID kAEOpenApplication = FourCC("oapp");
constexpr AEEventID kAEOpenDocuments = FourCC("odoc");
constexpr AEEventID kAEPrintDocuments = FourCC("pdoc");
constexpr AEEventID kAEQuitApplication = FourCC("quit");
constexpr AEKeyword keyDirectObject = FourCC("----");
constexpr AEKeyword keyMissedKeywordAttr = FourCC("miss");
constexpr AEKeyword keyEventClassAttr = FourCC("evcl");
constexpr AEKeyword keyEventIDAttr = FourCC("evid");
constexpr DescType typeWildCard = FourCC("****");
constexpr DescType typeAEList = FourCC("list");
constexpr DescType typeAppleEvent = FourCC("aevt");
constexpr DescType typeFSS = FourCC("fss ");
constexpr DescType typeNull = FourCC("null");
constexpr DescType typeKeyword = FourCC("keyw");
constexpr DescType typeType = FourCC("type");

constexpr OSErr errAECoercionFail = -1700;
constexpr OSErr errAEDescNotFound = -1701;
constexpr OSErr errAECorruptData = -1702;
constexpr OSErr errAEWrongDataType = -1703;
constexpr OSErr errAENotAEDesc = -1704;
constexpr OSErr errAENotAppleEvent = -1707;
constexpr OSErr errAEEventNotHandled = -1708;
constexpr OSErr errAEHandlerNotFound = -1717;
constexpr OSErr errAEIllegalIndex = -1719;

// Handlers: one per class and id (typeWildCard matches any); installing again replaces it.
OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerProcPtr handler,
                            int32_t handlerRefcon, Boolean isSysHandler);
OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerProcPtr handler,
                           Boolean isSysHandler);
// Runs the handler of the pending Apple event that the high-level event record announces; the event
// is disposed of afterwards. No handler: errAEHandlerNotFound.
OSErr AEProcessAppleEvent(const EventRecord* theEventRecord);

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
OSErr AECreateList(const void* factoringPtr, Size factoredSize, Boolean isRecord, AEDescList* resultList);
// Puts an item at index (1-based; 0 or count + 1 appends), replacing the item there.
OSErr AEPutPtr(AEDescList* theAEDescList, int32_t index, DescType typeCode, const void* dataPtr, Size dataSize);
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEDesc* target,
                         int16_t returnID, int32_t transactionID, AppleEvent* result);
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
// A parameter as a new descriptor; desiredType typeWildCard keeps its type, typeAEList makes a list
// of a single item. Reading a parameter marks it as read.
OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result);
OSErr AECountItems(const AEDescList* theAEDescList, int32_t* theCount);
// Copies at most maximumSize bytes of item index (1-based) to dataPtr; actualSize is the item's
// whole size.
OSErr AEGetNthPtr(const AEDescList* theAEDescList, int32_t index, DescType desiredType, AEKeyword* theAEKeyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
// Attributes: 'miss' (the keyword of a required parameter not read yet), 'evcl' and 'evid'.
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEDisposeDesc(AEDesc* theAEDesc);

// The layer's own calls.
// Queues an event for delivery; the queue takes the event's data (the descriptor is emptied).
OSErr QueueAppleEvent(AppleEvent* theAppleEvent);
// Makes and queues a parameterless event of the core class ('oapp', 'quit').
OSErr QueueCoreAppleEvent(AEEventID theAEEventID);
// Posts the first pending event as a high-level event unless one is already waiting in the Event
// Manager's queue (the input pump calls it). True when one was posted.
bool PostPendingAppleEvent();
int CountPendingAppleEvents();
// The class and id of pending event n (0 = the next), for tests; false past the end.
bool GetPendingAppleEvent(int n, AEEventClass* theClass, AEEventID* theID);
// Drops the pending events (the emulation's end); ResetAppleEvents also the handlers.
void ClearPendingAppleEvents();
void ResetAppleEvents();

}  // namespace tb
