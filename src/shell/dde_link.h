// The link through which partner programs reach the program: the service "Murvidax", topic
// "MXLink", item "Murvidax Message" (platform/win32/dde.h carries it over a local socket). A partner
// pokes a message (a four-character code, the size of the reply it reads, the payload) and then
// requests the reply in the same conversation; one message is pending at a time, a poke from another
// conversation meanwhile is answered busy. The server answers the link version, the program's
// version, the working units, the line types, the line-type pop-up's list with its picture and the
// material list of the material pop-ups, notes changed library part files for the next return to the
// front, and takes documents handed over by another start ('mact', then 'odoc' with the file's full
// path).
//
// Every poke is checked before anything is kept: the announced reply size is at most
// kLinkMaxReplySize, each code needs its payload ('dchg' and 'odoc' a path of 1 to 256 bytes, cut
// to 255 and a zero; 'gmcd' 2 bytes of flags; 'glcd' 6 bytes), and a changed-file path is taken only
// inside the loaded library folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/types.h"
#include "platform/win32/dde.h"

constexpr int32_t kLinkMaxReplySize = 1024 * 1024;
constexpr int32_t kLinkMaxChanges = 100;
constexpr int32_t kLinkChangeSize = 256;
constexpr int16_t kLinkUnknownCode = -6001;
constexpr w32::UINT kLinkFormat = w32::CF_PRIVATEFIRST;
constexpr const char* kLinkService = "Murvidax";
constexpr const char* kLinkTopic = "MXLink";
constexpr const char* kLinkItem = "Murvidax Message";

// Starts the server: 0; -1 when the link cannot be initialised, -2 when its names cannot be made
// (both end the start); -3 when the service cannot be registered (another copy serves it and no
// name of this run's own could be had): the program goes on without a link.
int16_t InitLinkServer();
// Stops the server: 0, or -3 when a name could not be freed.
int16_t EndLinkServer();

w32::HDDEDATA LinkDdeCallback(w32::UINT type, w32::UINT format, w32::HCONV conv, w32::HSZ hsz1, w32::HSZ hsz2,
                              w32::HDDEDATA data, w32::ULONG_PTR, w32::ULONG_PTR);
bool IsLinkTopic(w32::HSZ topic, w32::HSZ service);
// Takes a poked message: DDE_FACK, DDE_FBUSY or 0 (not processed), as a data handle value.
w32::HDDEDATA LinkPoke(w32::UINT format, w32::HCONV conv, w32::HSZ topic, w32::HSZ item, w32::HDDEDATA data);
// Runs the pending message of the conversation: its reply as data, or nullptr.
w32::HDDEDATA LinkRequest(w32::UINT format, w32::HCONV conv, w32::HSZ topic, w32::HSZ item);
// Runs one message into the reply handle (grown or cut to the reply's size); 0 on success.
int16_t DoLinkMessage(tb::OSType code, tb::Handle payload, tb::Handle reply);

// The changed library part files: added by 'dchg' (-1 when there is no list, it holds
// kLinkMaxChanges entries or the path is not inside a library folder), counted, and applied when the
// program comes to the front.
int16_t AddLinkChange(tb::Handle payload);
int32_t CountLinkChanges();
// Loads each noted part file again (still inside a library folder) through the editor's hook and
// empties the list: changed parts are drawn anew. The first new part of the kind (0: none wanted),
// else 0.
int32_t ReloadChangedParts(int16_t kind);
// Whether a partner said it returned ('retn') since the last call.
bool TakeLinkPartnerReturned();

// ---- The program as a partner's client ----

// What the program knows of a file kind's partner (stored layout: 220 bytes).
struct LinkFileKind {
  int32_t addOnValue;            // a value of the add-on's file-kind entry (add-on kinds)
  int32_t docKind;               // 6 for kinds 1 and 2, 4 for 3 and 4, 2 for 6; the add-on's value
  char partnerName[32];          // the partner program's file name (add-on kinds)
  char partnerService[32];       // the partner's link service (add-on kinds)
  char kindName[32];             // 'STR#' 420 or the add-on's name
  char kindName2[32];            // the kind's second name
  tb::OSType creator;            // 'CVMX'
  tb::OSType fileType;           // 'DSYM', 'WSYM', 'GSYM', 'LSYM', 'RSYM'; 'ESYM' for add-on kinds
  tb::OSType fileType2;          // the same for the built-in kinds
  int32_t partnerVRefNum;        // the partner program's file: volume (16 bits in 4 bytes),
  int32_t partnerDirID;          // folder
  unsigned char partnerFile[64]; // and name (length-prefixed)
};
static_assert(sizeof(LinkFileKind) == 220 && offsetof(LinkFileKind, kindName) == 72 &&
              offsetof(LinkFileKind, creator) == 136 && offsetof(LinkFileKind, partnerVRefNum) == 148 &&
              offsetof(LinkFileKind, partnerFile) == 156);

// The record of a file kind: true for the built-in library part kinds 1 to 4 and 6 and for the part
// kinds of tool add-ons (13 and up, shell/addon_part_kinds.h); otherwise false with only the creator
// set.
bool MakeLinkFileKind(int16_t kind, LinkFileKind* rec);
// Sends a message to the partner of the kind and reads its reply: 0; -1 for a kind without a record
// or a message that cannot be sent; -2 without a partner program or without a conversation (after
// starting the partner when launch is set).
int16_t SendLinkMessage(int16_t kind, tb::OSType code, const void* payload, int32_t size, void* buffer,
                        int32_t replySize, int32_t* replyLength, bool launch);
int16_t SendLinkMessageLaunch(int16_t kind, tb::OSType code, const void* payload, int32_t size, void* buffer,
                              int32_t replySize, int32_t* replyLength);
// One poke of a message (code, reply size, payload) and the request of its reply (at most maximum
// bytes copied; *length the reply's whole size), with 60 s time-outs: 0, -1 (data), -2 (transaction).
int16_t LinkClientPoke(w32::HCONV conv, tb::OSType code, const void* payload, int32_t size, int32_t replySize);
int16_t LinkClientRequest(w32::HCONV conv, void* buffer, int32_t maximum, int32_t* length);
// 'mact' (the partner started when needed), then the document code with the 256-byte file name.
// A start while another copy of the program runs for this user: when that copy serves the link, it
// is asked to the front ('mact') and handed each document (a full path, 'odoc'); a document it does
// not take is named on the error output. True when a running copy was reached (this start then
// ends); false when none serves the link, or this copy serves it itself.
bool HandDocsToRunningCopy(const std::vector<std::string>& documents);
int16_t SendLinkDocMessage(int16_t kind, tb::OSType code, const char* fileName, bool launch);
int16_t SendLinkNewDoc(int16_t kind, const char* fileName, bool launch);
int16_t SendLinkOpenDoc(int16_t kind, const char* fileName, bool launch);
// Asks a running partner of the kind to quit; a partner that is not running counts as done.
int16_t SendLinkQuit(int16_t kind);
