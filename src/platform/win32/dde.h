// Win32 stand-ins for the DDE calls the program makes, over local stream sockets.
//
// A registered service is a Unix-domain socket "<service>.link" in the link folder:
// $XDG_RUNTIME_DIR/murvidax when that variable names an absolute folder, else the program's private
// temporary parent ($XDG_CACHE_HOME/murvidax); the folder is made with mode 0700 and used only when
// it is a real folder of this user with no access for others. When another running program already
// serves the name, the registration takes "<service>-<pid>.link" instead; a socket left by a program
// that ended is replaced.
//
// One connection is one conversation. The server side runs on the program's one thread: the event
// wait of the Event Manager polls the sockets (DdePoll) and the instance's callback runs between
// events. A peer of another user is closed unread (SO_PEERCRED). Every frame is checked before it is
// used: an item of at most 255 bytes, poked data of at most kDdeMaxPokeSize bytes, at most
// kDdeMaxConversations at once; a frame beyond these ends its conversation.
//
// Frames, all numbers little-endian 32-bit: a request is type, format, item size, data size, then
// the item and the data (connect: the topic as item, the service as data); an answer is a result and
// a data size, then the data (connect: 1 accepted; poke: the callback's flags; request: 1 with the
// data, 0 for no data).
//
// The client side (DdeConnect, DdeClientTransaction) waits on its own socket with the time-out given.
// A conversation that ends is reported to the callback as XTYP_DISCONNECT whatever the instance's
// flags, so that a server that keeps state for a conversation can drop it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/file_find.h"

namespace w32 {

using HCONV = uint32_t;  // 0: none
using HSZ = uint32_t;    // 0: none
struct DdeDataRec;
using HDDEDATA = DdeDataRec*;
using UINT = uint32_t;
using ULONG_PTR = uintptr_t;
using PFNCALLBACK = HDDEDATA (*)(UINT uType, UINT uFmt, HCONV hconv, HSZ hsz1, HSZ hsz2, HDDEDATA hdata,
                                 ULONG_PTR dwData1, ULONG_PTR dwData2);

constexpr UINT XTYP_CONNECT = 0x1062;
constexpr UINT XTYP_DISCONNECT = 0x00C2;
constexpr UINT XTYP_POKE = 0x4090;
constexpr UINT XTYP_REQUEST = 0x20B0;
constexpr UINT DDE_FACK = 0x8000;
constexpr UINT DDE_FBUSY = 0x4000;
constexpr UINT DDE_FNOTPROCESSED = 0;
constexpr UINT CBF_FAIL_SELFCONNECTIONS = 0x00001000;
constexpr UINT CBF_FAIL_ADVISES = 0x00004000;
constexpr UINT CBF_SKIP_ALLNOTIFICATIONS = 0x003C0000;
constexpr UINT DNS_REGISTER = 1;
constexpr UINT DNS_UNREGISTER = 2;
constexpr int CP_WINANSI = 1004;
constexpr UINT CF_PRIVATEFIRST = 0x0200;
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
constexpr UINT DMLERR_SYS_ERROR = 0x400F;

constexpr uint32_t kDdeMaxPokeSize = 64 * 1024;
constexpr uint32_t kDdeMaxReplySize = 16 * 1024 * 1024;
constexpr int kDdeMaxConversations = 16;

// The one instance of the run (a second call while one lives fails with DMLERR_DLL_USAGE).
UINT DdeInitializeA(uint32_t* pidInst, PFNCALLBACK pfnCallback, uint32_t afCmd, uint32_t ulRes);
BOOL DdeUninitialize(uint32_t idInst);
// String handles: equal texts (compared without case) give equal handles.
HSZ DdeCreateStringHandleA(uint32_t idInst, const char* psz, int iCodePage);
BOOL DdeFreeStringHandle(uint32_t idInst, HSZ hsz);
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);
// The text of a handle, cut to cchMax - 1 characters; its whole length (0 for no such handle).
DWORD DdeQueryStringA(uint32_t idInst, HSZ hsz, char* psz, DWORD cchMax, int iCodePage);
// Registers (binds the socket and starts polling) or unregisters the service; nullptr on failure.
HDDEDATA DdeNameService(uint32_t idInst, HSZ hsz1, HSZ hsz2, UINT afCmd);
HDDEDATA DdeCreateDataHandle(uint32_t idInst, const uint8_t* pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt,
                             UINT afCmd);
// Copies at most cbMax bytes from offset cbOff; without a buffer answers the size.
DWORD DdeGetData(HDDEDATA hData, uint8_t* pDst, DWORD cbMax, DWORD cbOff);
BOOL DdeFreeDataHandle(HDDEDATA hData);
HCONV DdeConnect(uint32_t idInst, HSZ hszService, HSZ hszTopic, const void* pCC);
BOOL DdeDisconnect(HCONV hConv);
// A poke (pData, cbData) or a request on the conversation, waiting up to dwTimeout ms; a poke
// answers a non-null handle when acknowledged (*pdwResult: the flags), a request the data (the
// caller frees it) or nullptr.
HDDEDATA DdeClientTransaction(const uint8_t* pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, DWORD* pdwResult);
UINT DdeGetLastError(uint32_t idInst);

// The layer's own calls.
// Serves the registered service: takes new connections and runs the frames that have come. The
// Event Manager's wait calls it.
void DdePoll();
// The link folder (made when missing); empty when no private folder can be had.
std::string DdeLinkFolder();
// The socket a client tries for the service.
std::string DdeServicePath(const char* service);
// The socket the registered service is bound to ("" when none).
std::string DdeBoundPath();

}  // namespace w32
