/*
 * Serves a DDE link to partner programs and also acts as a client, towards partners and towards a
 * running copy of this program. A message takes two transactions: a poke stores its code, reply
 * size and payload in the one pending slot, and a request on the same conversation runs
 * DoLinkMessage on it and returns the reply. InitLinkServer has to succeed first, since the server
 * side and SendLinkMessage use its instance and string handles; HandDocsToRunningCopy opens an
 * instance of its own. Changed library parts that partners report collect in gChanges until
 * ReloadChangedParts works them off.
 */
#include "shell/dde_link.h"

#include "shell/addon_part_kinds.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "M/store/model_materials.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/number_texts.h"
#include "base/folder_lists.h"
#include "base/standin_calls.h"
#include "shell/editor_hooks.h"
#include "platform/backend/display.h"
#include "platform/emulation/startup.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr tb::OSType kTestCode = tb::FourCC("TEST");
constexpr int32_t kLinkVersion = 2;
constexpr int32_t kProgramVersion = 5100;
constexpr int32_t kProgramRelease = 28;
constexpr int32_t kLineEntrySize = 36;
constexpr size_t kPathPayload = 256;

uint32_t gInst = 0;
w32::HSZ gService = 0, gTopic = 0, gItem = 0;
// Paths noted by 'dchg', one zero-padded record of kLinkChangeSize bytes each; the count follows
// from the handle's size. It is null while the link is not running, and then no change is
// accepted.
tb::Handle gChanges = nullptr;
bool gPartnerReturned = false;

// The one pending message.
w32::HCONV gPendingConv = 0;
tb::OSType gPendingCode = 0;
int32_t gPendingReplySize = 0;
// Owned by the pending slot and released by ClearPending, so the message procedures only read it.
tb::Handle gPendingPayload = nullptr;

void ClearPending() {
  if (gPendingPayload != nullptr) tb::DisposeHandle(gPendingPayload);
  gPendingPayload = nullptr;
  gPendingConv = 0;
  gPendingCode = 0;
  gPendingReplySize = 0;
}

// A DDE callback returns flags and truth values in the same pointer-sized result as data handles,
// so the number itself becomes the handle value.
w32::HDDEDATA Flags(w32::UINT flags) { return reinterpret_cast<w32::HDDEDATA>(static_cast<uintptr_t>(flags)); }

bool OnLinkItem(w32::UINT format, w32::HSZ topic, w32::HSZ item) {
  return format == kLinkFormat && gTopic != 0 && w32::DdeCmpStringHandles(topic, gTopic) == 0 &&
         w32::DdeCmpStringHandles(item, gItem) == 0;
}

// The payload that each code needs at least (those that are not listed need none).
size_t NeededPayload(tb::OSType code) {
  // These minimums match what the replies copy out of the payload without looking further: three
  // 16-bit values for 'glcd', one for 'gmcd'. The two path messages need at least one byte.
  if (code == tb::FourCC("glcd")) return 6;
  if (code == tb::FourCC("gmcd")) return 2;
  if (code == tb::FourCC("dchg") || code == tb::FourCC("odoc")) return 1;
  return 0;
}

// A path payload as a C string: at most 255 bytes, the rest cut off.
std::string PathOf(tb::Handle payload) {
  char path[kPathPayload] = {};
  const tb::Size size = payload != nullptr ? tb::GetHandleSize(payload) : 0;
  // The buffer starts zeroed and its last byte is left alone, so a payload without a terminator
  // still ends as a string. Whatever follows a zero byte inside the payload is dropped.
  if (size > 0) std::memcpy(path, *payload, std::min<size_t>(static_cast<size_t>(size), kPathPayload - 1));
  return path;
}

// An absolute path without "." or ".." parts, inside one of the loaded library folders.
bool InLibraryFolder(const std::string& path) {
  // Dot parts are refused because the test further down compares text only: with /lib loaded,
  // /lib/../other/x begins with /lib/ and yet lies outside it.
  if (path.empty() || path[0] != '/' || path.find("/../") != std::string::npos ||
      path.find("/./") != std::string::npos || path.size() < 3 || path.compare(path.size() - 3, 3, "/..") == 0) {
    return false;
  }
  tb::Handle list = ActiveLibList();
  for (int32_t i = 0; list != nullptr && i < CountDirList(list);) {
    int32_t dirID = 0;
    int16_t vRefNum = 0;
    char name[kDirListNameBytes];
    const int32_t found = FindValidDirListItem(list, i, &dirID, &vRefNum, name);
    if (found < 0) break;
    std::string folder;
    if (tb::DirIDToHostPath(vRefNum, dirID, nullptr, &folder) == tb::noErr && !folder.empty()) {
      // The closing slash keeps /lib/parts from matching /lib/parts2/x, and the size test keeps
      // out the folder itself.
      if (folder.back() != '/') folder += '/';
      if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0) return true;
    }
    // The search goes on behind the entry that was found, which need not be the one at i.
    i = found + 1;
  }
  return false;
}

// Numbers in replies go out in the machine's own byte order. The reply must already reach to at +
// 4, as nothing is checked here.
void Put32(tb::Handle reply, tb::Size at, int32_t v) { std::memcpy(*reply + at, &v, sizeof v); }

// Replies are written at fixed offsets, so each is sized here before anything is stored. The zero
// fill ends the names copied into it and gives unused bytes a defined value. Resizing can move the
// block, so callers take *reply afresh afterwards.
bool SizeReply(tb::Handle reply, tb::Size size) {
  tb::SetHandleSize(reply, size);
  if (tb::MemError() != tb::noErr) return false;
  if (size > 0) std::memset(*reply, 0, static_cast<size_t>(size));
  return true;
}

// 'glin': 36-byte entries with the index at 0, the line type at 2 and up to 31 characters of name
// at 4. An index without a record or name is left out and the entries close up, so the reply is
// cut to the used length at the end: with only 1 and 3 of three indexes in use, 108 bytes shrink
// to 72. Having no line types at all gives -1.
int16_t LineTypesReply(tb::Handle reply) {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLineType, &max) != 0 || max <= 0) {
    SizeReply(reply, 0);
    return -1;
  }
  if (!SizeReply(reply, static_cast<tb::Size>(max) * kLineEntrySize)) return tb::memFullErr;
  tb::Size at = 0;
  for (int16_t i = 1; i <= max; ++i) {
    char name[256] = {};
    const char* rec = GetAttrRecQuick(kAttrLineType, i);
    if (rec == nullptr || GetAttrName(kAttrLineType, i, name) != 0) continue;
    LineTypeRec line{};
    std::memcpy(&line, rec, sizeof line);
    std::memcpy(*reply + at, &i, sizeof i);
    std::memcpy(*reply + at + 2, &line.lineType, sizeof line.lineType);
    std::memcpy(*reply + at + 4, name, std::min<size_t>(std::strlen(name), 31));
    at += kLineEntrySize;
  }
  tb::SetHandleSize(reply, at);
  return 0;
}

// 'gmat': for each material index from 1 to the highest, its 100-byte model material record (as the
// model makes it from the attribute, with no origin and no texture); a free index stays zero.
int16_t MaterialsReply(tb::Handle reply) {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrMaterial, &max) != 0 || max < 0) max = 0;
  const int64_t size = int64_t{max} * m3d::kMaterialRecBytes;
  // LinkPoke limits only the size the partner asks for, while this one follows from the highest
  // index, so the limit is applied again. At 100 bytes a record, a highest index of 250 needs
  // 25000 bytes.
  if (size > kLinkMaxReplySize || !SizeReply(reply, static_cast<tb::Size>(size))) return tb::memFullErr;
  for (int16_t i = 1; i <= max; ++i) {
    const char* rec = GetAttrRec(kAttrMaterial, i);
    if (rec == nullptr) continue;
    int32_t length = 0;
    std::memcpy(&length, rec, sizeof length);
    // A record begins with its own length. One too short for a MaterialRec is passed over before
    // the fixed-size copy, and its slot stays zero like that of a free index.
    if (length < static_cast<int32_t>(sizeof(MaterialRec))) continue;
    m3d::MatDef def{};
    std::memcpy(&def, rec, sizeof def);
    m3d::UmatRec u{};
    m3d::UMatFromMatDef(def, &u, 0);
    // The position gives the index, so gaps are not closed up as they are for line types: material
    // 3 begins at byte 200.
    std::memcpy(*reply + static_cast<size_t>(i - 1) * m3d::kMaterialRecBytes, &u, sizeof u);
  }
  return 0;
}

// 'mxen': the working units as six 16-bit values: length unit, its decimals, the inch fractions'
// denominator, the angle unit, its decimals and the precision of degree-minute-second angles.
int16_t WorkingUnitsReply(tb::Handle reply) {
  if (!SizeReply(reply, 12)) return tb::memFullErr;
  const UnitPrefs& u = GetWorkingUnits();
  const int16_t values[6] = {u.lengthUnit, u.lengthDecimals, u.fracDenom, static_cast<int16_t>(u.angleKind),
                             u.angleDecimals, u.dmsPrecision};
  std::memcpy(*reply, values, sizeof values);
  return 0;
}

// 'gmcd': the material list of the material pop-ups (material 0 first when bit 0 of the flags is
// set) behind a 48-byte header: total size, the list's offset (48) and size, the count of entries
// and the name shown for no material. The entries are the settings dialogs' 214-byte records.
constexpr tb::Size kMatListHeader = 48;
constexpr tb::Size kMatEntrySize = 214;
int16_t MaterialListReply(tb::Handle payload, tb::Handle reply) {
  uint16_t flags = 0;
  std::memcpy(&flags, *payload, sizeof flags);
  tb::Handle list = tb::NewHandle(0);
  if (list == nullptr) return tb::memFullErr;
  int32_t count = 0;
  char none[256] = {};
  int16_t result = -1;
  if (GetEditorHooks().linkMaterialList((flags & 1) != 0, list, &count, none)) {
    const tb::Size listSize = static_cast<tb::Size>(count) * kMatEntrySize;
    // Stands until the reply is complete, so a count that does not fit the list and a failed
    // resize both end as out of memory; -1 is left for a hook that returned false.
    result = tb::memFullErr;
    // The hook's count is held against the real size of its list before anything is copied. Two
    // entries give a listSize of 428 and a reply of 476 bytes.
    if (count >= 0 && listSize <= tb::GetHandleSize(list) && SizeReply(reply, kMatListHeader + listSize)) {
      Put32(reply, 0, static_cast<int32_t>(kMatListHeader + listSize));
      Put32(reply, 4, static_cast<int32_t>(kMatListHeader));
      Put32(reply, 8, static_cast<int32_t>(listSize));
      Put32(reply, 12, count);
      std::memcpy(*reply + 16, none, strnlen(none, 31));
      if (listSize > 0) std::memcpy(*reply + kMatListHeader, *list, static_cast<size_t>(listSize));
      result = 0;
    }
  }
  tb::DisposeHandle(list);
  return result;
}

// 'glcd' (16-bit width, height and flags): the line-type pop-up's list, made for a picture 12 pixels
// narrower and 30 lower than asked, with its picture, behind a 32-byte header: total size, the
// entries' offset (32) and size, the picture's offset and size, then the entry count, the sample width
// and the list height. A size that leaves no picture is refused.
constexpr tb::Size kLineListHeader = 32;
constexpr tb::Size kLineEntryBytes = 298;
int16_t LineTypeListReply(tb::Handle payload, tb::Handle reply) {
  int16_t values[3] = {};
  std::memcpy(values, *payload, sizeof values);
  // The values are widened before the subtraction so that small or negative ones cannot wrap. A
  // request for 200 by 100 makes a picture of 188 by 70, and a width of 12 is refused.
  const int32_t width = int32_t{values[0]} - 12, height = int32_t{values[1]} - 30;
  if (width <= 0 || height <= 0) return tb::paramErr;
  tb::Handle list = nullptr;
  tb::PicHandle picture = nullptr;
  int16_t reported[3] = {};
  int16_t err = GetEditorHooks().linkLineTypeList(static_cast<int16_t>(width), static_cast<int16_t>(height),
                                                  static_cast<uint8_t>(values[2] & 1), &list, reported, &picture);
  // A hook that reports success without both a list and a picture is answered as out of memory.
  if (err == 0 && list != nullptr && picture != nullptr) {
    const tb::Size entries = static_cast<tb::Size>(reported[0]) * kLineEntryBytes;
    auto pict = reinterpret_cast<tb::Handle>(picture);
    const tb::Size pictSize = tb::GetHandleSize(pict);
    err = tb::memFullErr;
    // The entry count comes from the hook, so it is checked against the list it returned, and the
    // sum is formed in 64 bits before the limit test. With 10 entries the picture begins at 32 +
    // 2980 = 3012.
    if (reported[0] >= 0 && entries <= tb::GetHandleSize(list) && pictSize > 0 &&
        int64_t{kLineListHeader} + entries + pictSize <= kLinkMaxReplySize &&
        SizeReply(reply, kLineListHeader + entries + pictSize)) {
      Put32(reply, 0, kLineListHeader + entries + pictSize);
      Put32(reply, 4, kLineListHeader);
      Put32(reply, 8, entries);
      Put32(reply, 12, kLineListHeader + entries);
      Put32(reply, 16, pictSize);
      // The three 16-bit values fill bytes 24 to 29; bytes 20 to 23 and 30 to 31 of the header
      // stay zero.
      std::memcpy(*reply + 24, reported, sizeof reported);
      if (entries > 0) std::memcpy(*reply + kLineListHeader, *list, static_cast<size_t>(entries));
      std::memcpy(*reply + kLineListHeader + entries, *pict, static_cast<size_t>(pictSize));
      err = 0;
    }
  } else if (err == 0) {
    err = tb::memFullErr;
  }
  // The list and the picture belong to this procedure once the hook has returned, so each is
  // released if it exists, after an error too.
  if (list != nullptr) tb::DisposeHandle(list);
  if (picture != nullptr) tb::KillPicture(picture);
  return err;
}

}  // namespace

// Starts the server in the order DDE needs: the instance, the string handles made in it, and last
// the name registration that lets partners find it. A failing step runs EndLinkServer, so a
// negative result leaves no instance, string handle or change list behind.
int16_t InitLinkServer() {
  // A start after an earlier one in the same process (which did not quit) begins afresh.
  if (gInst != 0 || gChanges != nullptr) EndLinkServer();
  gChanges = tb::NewHandle(0);
  // The flags leave pokes, requests and connects to the callback: notifications are skipped and
  // advise loops refused. Connections from this same instance are refused as well, which matters
  // because SendLinkMessage is a client on it.
  if (w32::DdeInitializeA(&gInst, LinkDdeCallback,
                          w32::CBF_SKIP_ALLNOTIFICATIONS | w32::CBF_FAIL_ADVISES | w32::CBF_FAIL_SELFCONNECTIONS,
                          0) != w32::DMLERR_NO_ERROR) {
    EndLinkServer();
    return -1;
  }
  gService = w32::DdeCreateStringHandleA(gInst, kLinkService, w32::CP_WINANSI);
  gTopic = w32::DdeCreateStringHandleA(gInst, kLinkTopic, w32::CP_WINANSI);
  gItem = w32::DdeCreateStringHandleA(gInst, kLinkItem, w32::CP_WINANSI);
  // A link that did not start keeps nothing of what it made: the program runs (or ends) without it.
  if (gService == 0 || gTopic == 0 || gItem == 0) {
    EndLinkServer();
    return -2;
  }
  if (w32::DdeNameService(gInst, gService, 0, w32::DNS_REGISTER) == nullptr) {
    std::fprintf(stderr, "murvidax: the link for partner programs could not be started; going on without it\n");
    EndLinkServer();
    return -3;
  }
  return 0;
}

// Can be called after a half-finished start or twice, since null and zero values are skipped. The
// string handles are freed before DdeUninitialize because they belong to the instance. One that
// cannot be freed makes the result -3, but the shutdown still runs to its end.
int16_t EndLinkServer() {
  ClearPending();
  if (gChanges != nullptr) tb::DisposeHandle(gChanges);
  gChanges = nullptr;
  if (gInst == 0) return 0;
  w32::DdeNameService(gInst, gService, 0, w32::DNS_UNREGISTER);
  int16_t result = 0;
  for (w32::HSZ* h : {&gService, &gTopic, &gItem}) {
    if (*h != 0 && !w32::DdeFreeStringHandle(gInst, *h)) result = -3;
    *h = 0;
  }
  w32::DdeUninitialize(gInst);
  gInst = 0;
  return result;
}

// DDE calls this for the server's conversations. On a connect hsz1 is the topic and hsz2 the
// service; on a poke or request they are the topic and the item.
w32::HDDEDATA LinkDdeCallback(w32::UINT type, w32::UINT format, w32::HCONV conv, w32::HSZ hsz1, w32::HSZ hsz2,
                              w32::HDDEDATA data, w32::ULONG_PTR, w32::ULONG_PTR) {
  switch (type) {
    case w32::XTYP_CONNECT: return Flags(IsLinkTopic(hsz1, hsz2) ? 1 : 0);
    case w32::XTYP_REQUEST: return LinkRequest(format, conv, hsz1, hsz2);
    case w32::XTYP_POKE: return LinkPoke(format, conv, hsz1, hsz2, data);
    // A partner that went away with its message still pending would keep every other one busy.
    case w32::XTYP_DISCONNECT:
      if (conv == gPendingConv) ClearPending();
      return nullptr;
    default: return nullptr;
  }
}

bool IsLinkTopic(w32::HSZ topic, w32::HSZ service) {
  return gTopic != 0 && w32::DdeCmpStringHandles(topic, gTopic) == 0 &&
         w32::DdeCmpStringHandles(service, gService) == 0;
}

// Stores a message without running it; the work waits for the request. Bytes 0 to 3 hold the code,
// 4 to 7 the reply size, and the payload follows. A further poke on the same conversation replaces
// the unanswered message, while one from another conversation is told that the server is busy.
w32::HDDEDATA LinkPoke(w32::UINT format, w32::HCONV conv, w32::HSZ topic, w32::HSZ item, w32::HDDEDATA data) {
  if (!OnLinkItem(format, topic, item)) return Flags(w32::DDE_FNOTPROCESSED);
  if (gPendingConv != 0 && gPendingConv != conv) return Flags(w32::DDE_FBUSY);
  const w32::DWORD size = w32::DdeGetData(data, nullptr, 0, 0);
  std::vector<uint8_t> bytes(size);
  if (size > 0) w32::DdeGetData(data, bytes.data(), size, 0);
  if (size < 4) return Flags(w32::DDE_FNOTPROCESSED);
  // The code is its four characters in their order; the reply size is in the program's own order.
  const tb::OSType code = static_cast<tb::OSType>(bytes[0]) << 24 | static_cast<tb::OSType>(bytes[1]) << 16 |
                          static_cast<tb::OSType>(bytes[2]) << 8 | bytes[3];
  // The bare test code is acknowledged without touching the pending slot, so no request has to
  // follow it.
  if (size == 4 && code == kTestCode) return Flags(w32::DDE_FACK);
  if (size < 8) return Flags(w32::DDE_FNOTPROCESSED);
  int32_t replySize = 0;
  std::memcpy(&replySize, bytes.data() + 4, 4);
  const size_t payloadSize = size - 8;
  if (replySize < 0 || replySize > kLinkMaxReplySize || payloadSize < NeededPayload(code)) {
    return Flags(w32::DDE_FNOTPROCESSED);
  }
  tb::Handle payload = tb::NewHandle(static_cast<tb::Size>(payloadSize));
  if (payload == nullptr) return Flags(w32::DDE_FNOTPROCESSED);
  if (payloadSize > 0) std::memcpy(*payload, bytes.data() + 8, payloadSize);
  // The older message is dropped only now that the new payload exists, so a poke refused further
  // up leaves it ready to be answered.
  ClearPending();
  gPendingConv = conv;
  gPendingCode = code;
  gPendingReplySize = replySize;
  gPendingPayload = payload;
  return Flags(w32::DDE_FACK);
}

// Answers the message this conversation has pending. Once past the first test the slot is emptied
// whether or not the message worked, which lets other conversations in; asking twice therefore
// gets data once at most. A null result means no data to the client.
w32::HDDEDATA LinkRequest(w32::UINT format, w32::HCONV conv, w32::HSZ topic, w32::HSZ item) {
  if (!OnLinkItem(format, topic, item) || gPendingConv == 0 || conv != gPendingConv) return nullptr;
  w32::HDDEDATA result = nullptr;
  // The size asked for is only a start: the message procedures set their own, and the reply is
  // sent with the size they leave.
  tb::Handle reply = tb::NewHandleClear(gPendingReplySize);
  if (reply != nullptr) {
    if (DoLinkMessage(gPendingCode, gPendingPayload, reply) == 0) {
      // DDE takes a copy of the bytes, so the reply handle can be disposed of right after.
      result = w32::DdeCreateDataHandle(gInst, reinterpret_cast<const uint8_t*>(*reply),
                                        static_cast<w32::DWORD>(tb::GetHandleSize(reply)), 0, gItem, kLinkFormat, 0);
    }
    tb::DisposeHandle(reply);
  }
  ClearPending();
  return result;
}

// Runs one message and leaves its answer in reply, which LinkRequest sends only for a result of 0.
// The fixed-field messages test their payload's size here as well, so a direct call does not
// depend on the checks in LinkPoke.
int16_t DoLinkMessage(tb::OSType code, tb::Handle payload, tb::Handle reply) {
  if (reply == nullptr) return -1;
  if (code == tb::FourCC("vers")) {
    if (!SizeReply(reply, 4)) return tb::memFullErr;
    Put32(reply, 0, kLinkVersion);
    return 0;
  }
  if (code == tb::FourCC("mxve")) {
    if (!SizeReply(reply, 12)) return tb::memFullErr;
    Put32(reply, 0, kProgramVersion);
    Put32(reply, 4, kProgramRelease);
    return 0;
  }
  if (code == tb::FourCC("mxen")) return WorkingUnitsReply(reply);
  if (code == tb::FourCC("glin")) return LineTypesReply(reply);
  if (code == tb::FourCC("gmat")) return MaterialsReply(reply);
  if (code == tb::FourCC("glcd")) return payload != nullptr && tb::GetHandleSize(payload) >= 6
                                             ? LineTypeListReply(payload, reply)
                                             : tb::paramErr;
  if (code == tb::FourCC("gmcd")) return payload != nullptr && tb::GetHandleSize(payload) >= 2
                                             ? MaterialListReply(payload, reply)
                                             : tb::paramErr;
  if (code == tb::FourCC("dchg")) {
    SizeReply(reply, 0);
    return AddLinkChange(payload);
  }
  if (code == tb::FourCC("retn") || code == tb::FourCC("mact")) {
    // 'retn' does what 'mact' does and also leaves a note for TakeLinkPartnerReturned.
    if (code == tb::FourCC("retn")) gPartnerReturned = true;
    tb::RaiseHostWindow();
    SizeReply(reply, 0);
    return 0;
  }
  if (code == tb::FourCC("odoc")) {
    // Another start hands over its document: it opens as a document named on the command line
    // does, through the open-documents event in the main loop's next pass.
    SizeReply(reply, 0);
    const std::string path = PathOf(payload);
    // Only an absolute path is taken, because the sender's working folder is not known here.
    if (path.empty() || path[0] != '/') return tb::paramErr;
    return emu::QueueDocumentEvent({path}, false);
  }
  return kLinkUnknownCode;
}

// Notes one changed part for the next ReloadChangedParts. A full list, a link that is not running
// and a path outside the loaded library folders all give -1. A path noted before is added again.
int16_t AddLinkChange(tb::Handle payload) {
  if (gChanges == nullptr || CountLinkChanges() >= kLinkMaxChanges) return -1;
  const std::string path = PathOf(payload);
  if (!InLibraryFolder(path)) return -1;
  const tb::Size at = tb::GetHandleSize(gChanges);
  tb::SetHandleSize(gChanges, at + kLinkChangeSize);
  if (tb::MemError() != tb::noErr) return tb::MemError();
  // The zeros behind the path end it when the record is read back.
  std::memset(*gChanges + at, 0, kLinkChangeSize);
  std::memcpy(*gChanges + at, path.data(), path.size());
  return 0;
}

int32_t CountLinkChanges() { return gChanges != nullptr ? tb::GetHandleSize(gChanges) / kLinkChangeSize : 0; }

// Works off the noted paths in order and then empties the list, including those that could not be
// loaded. The result is the index of the first part that the hook calls new and whose kind
// matches; otherwise it is 0, as it is for kind 0. If known part 12 is followed by new matching
// parts 15 and 16, the result is 15.
int32_t ReloadChangedParts(int16_t kind) {
  const int32_t count = CountLinkChanges();
  int32_t result = 0;
  for (int32_t i = 0; i < count; ++i) {
    // One byte longer than a record, so that even a path filling its record ends with a zero.
    char path[kLinkChangeSize + 1] = {};
    std::memcpy(path, *gChanges + static_cast<tb::Size>(i) * kLinkChangeSize, kLinkChangeSize);
    // The folder may have been taken out of the library since the path was noted.
    tb::FSSpec spec{};
    if (!InLibraryFolder(path) || tb::HostPathToFSSpec(path, &spec) != tb::noErr) continue;
    int16_t partKind = 0;
    bool isNew = false;
    const int32_t index =
        GetEditorHooks().reloadLibPart != nullptr ? GetEditorHooks().reloadLibPart(spec, &partKind, &isNew) : 0;
    if (index <= 0) continue;
    if (isNew && result == 0 && kind != 0 && partKind == kind) result = index;
  }
  if (gChanges != nullptr) tb::SetHandleSize(gChanges, 0);
  return result;
}

// Reading resets the note, so a partner's return is reported once.
bool TakeLinkPartnerReturned() {
  const bool was = gPartnerReturned;
  gPartnerReturned = false;
  return was;
}

namespace {

constexpr int16_t kKindNamesList = 420;
constexpr tb::OSType kCreator = tb::FourCC("CVMX");
constexpr w32::DWORD kLinkTimeoutMs = 60000;
constexpr int kPartnerStartTries = 100;  // 100 ms apart: a partner gets 10 s to serve its link

struct BuiltInKind {
  int16_t kind;
  int32_t docKind;
  int16_t name, name2;  // items of 'STR#' 420 (0: none)
  tb::OSType fileType;
};
constexpr BuiltInKind kBuiltInKinds[] = {
    {1, 6, 1, 2, tb::FourCC("DSYM")}, {2, 6, 3, 4, tb::FourCC("WSYM")}, {3, 4, 5, 0, tb::FourCC("GSYM")},
    {4, 4, 6, 0, tb::FourCC("LSYM")}, {6, 2, 7, 8, tb::FourCC("RSYM")},
};

// Byte 0 of the string is its length. At most 31 characters are copied and no terminator is
// written, so out has to be zeroed beforehand, as MakeLinkFileKind does. Item 0 leaves it empty.
void KindName(int16_t item, char* out) {
  if (item == 0) return;
  tb::Str255 s{};
  tb::GetIndString(s, kKindNamesList, item);
  std::memcpy(out, s + 1, std::min<size_t>(s[0], 31));
}

// Starts the partner program: an existing regular executable file, run directly (no shell).
bool StartPartner(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return false;
  std::string arg0 = path;
  char* const argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  // True says only that the process was started. Whether it serves a link shows in the connection
  // attempts that SendLinkMessage makes afterwards.
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0;
}

}  // namespace

// Fills rec from its defaults, first from the table and then from the add-on part kinds. A kind
// found in neither gives false, with only the creator set.
bool MakeLinkFileKind(int16_t kind, LinkFileKind* rec) {
  if (rec == nullptr) return false;
  *rec = LinkFileKind{};
  rec->creator = kCreator;
  for (const BuiltInKind& k : kBuiltInKinds) {
    if (k.kind != kind) continue;
    rec->docKind = k.docKind;
    KindName(k.name, rec->kindName);
    KindName(k.name2, rec->kindName2);
    rec->fileType = rec->fileType2 = k.fileType;
    return true;
  }
  // A tool add-on's kind: its name, its part file type, its creator code; the add-on's kind code as
  // its value.
  AddOnPartKind part{};
  if (kind > kAddOnPartKindBase && FindAddOnPartKind(kind, &part)) {
    rec->addOnValue = part.kind;
    // Base tools 5 and 6 get the docKind 6 that built-in kinds 1 and 2 have; other tools get the 4
    // of kinds 3 and 4.
    rec->docKind = part.baseTool == 5 || part.baseTool == 6 ? 6 : 4;
    std::memcpy(rec->kindName, part.name, sizeof rec->kindName - 1);
    rec->creator = part.creator;
    rec->fileType = tb::FourCC("ESYM");
    rec->fileType2 = part.fileType;
    return true;
  }
  return false;
}

// One whole exchange with the partner of a kind: find its file, connect, poke, request and
// disconnect. It needs the instance made by InitLinkServer and gives -1 without it. A partner file
// that cannot be found, or a partner that cannot be reached, gives -2.
int16_t SendLinkMessage(int16_t kind, tb::OSType code, const void* payload, int32_t size, void* buffer,
                        int32_t replySize, int32_t* replyLength, bool launch) {
  if (replyLength != nullptr) *replyLength = 0;
  LinkFileKind rec{};
  if (!MakeLinkFileKind(kind, &rec) || gInst == 0) return -1;
  std::string path;
  // The file name carries its length in byte 0, and a length of 0 or above 63 ends the exchange
  // before a connection is tried.
  if (rec.partnerFile[0] == 0 || rec.partnerFile[0] > 63 ||
      tb::DirIDToHostPath(static_cast<int16_t>(rec.partnerVRefNum), rec.partnerDirID, rec.partnerFile, &path) !=
          tb::noErr) {
    return -2;
  }
  char service[33] = {};
  std::memcpy(service, rec.partnerService, sizeof rec.partnerService);
  const w32::HSZ hService = w32::DdeCreateStringHandleA(gInst, service, w32::CP_WINANSI);
  if (hService == 0) return -2;
  w32::HCONV conv = w32::DdeConnect(gInst, hService, gTopic, nullptr);
  // The partner is started only when it did not answer at once and launch is set. The connection
  // is then tried again until it succeeds or the tries run out.
  if (conv == 0 && launch && StartPartner(path)) {
    for (int i = 0; conv == 0 && i < kPartnerStartTries; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      conv = w32::DdeConnect(gInst, hService, gTopic, nullptr);
    }
  }
  int16_t result = -2;
  if (conv != 0) {
    int32_t length = 0;
    result = LinkClientPoke(conv, code, payload, size, replySize);
    // The request goes over the conversation of the poke, because a server like this one ties the
    // pending message to it. After a failed poke there is nothing to ask for.
    if (result == 0) result = LinkClientRequest(conv, buffer, replySize, &length);
    if (replyLength != nullptr) *replyLength = length;
    w32::DdeDisconnect(conv);
  }
  w32::DdeFreeStringHandle(gInst, hService);
  return result;
}

int16_t SendLinkMessageLaunch(int16_t kind, tb::OSType code, const void* payload, int32_t size, void* buffer,
                              int32_t replySize, int32_t* replyLength) {
  return SendLinkMessage(kind, code, payload, size, buffer, replySize, replyLength, true);
}

namespace {

// A message (its code, the reply size wanted and the payload) poked on the item; 0, -1 for a bad
// payload, -2 when the partner did not take it.
int16_t PokeMessage(w32::HCONV conv, w32::HSZ item, tb::OSType code, const void* payload, int32_t size,
                    int32_t replySize) {
  // Code and reply size take 8 bytes of the largest poke, so the payload may fill only the rest.
  // The negative test comes first, as a negative size would turn into a huge unsigned one.
  if (size < 0 || static_cast<uint32_t>(size) > w32::kDdeMaxPokeSize - 8 || (size > 0 && payload == nullptr)) return -1;
  std::vector<uint8_t> data(static_cast<size_t>(size) + 8);
  // Shifts of 24, 16, 8 and 0 send the characters in reading order, 'odoc' as o, d, o, c, and
  // LinkPoke joins them the same way whatever the machine's byte order.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(code >> (24 - 8 * i));
  std::memcpy(data.data() + 4, &replySize, 4);
  if (size > 0) std::memcpy(data.data() + 8, payload, static_cast<size_t>(size));
  w32::DWORD flags = 0;
  const w32::HDDEDATA r = w32::DdeClientTransaction(data.data(), static_cast<w32::DWORD>(data.size()), conv, item,
                                                    kLinkFormat, w32::XTYP_POKE, kLinkTimeoutMs, &flags);
  // For a poke the result is a truth value and not a data handle, so there is nothing to free.
  return r != nullptr ? 0 : -2;
}

// The reply of the message poked last: up to maximum bytes into buffer, its whole length; 0, or -1
// when there is none.
int16_t RequestReply(w32::HCONV conv, w32::HSZ item, void* buffer, int32_t maximum, int32_t* length) {
  if (length != nullptr) *length = 0;
  w32::DWORD flags = 0;
  const w32::HDDEDATA r =
      w32::DdeClientTransaction(nullptr, 0, conv, item, kLinkFormat, w32::XTYP_REQUEST, kLinkTimeoutMs, &flags);
  if (r == nullptr) return -1;
  const w32::DWORD whole = w32::DdeGetData(r, nullptr, 0, 0);
  if (length != nullptr) *length = static_cast<int32_t>(whole);
  // A length above maximum tells the caller that the reply was cut: of 300 bytes, a buffer of 100
  // gets the first 100 while length says 300.
  if (buffer != nullptr && maximum > 0) w32::DdeGetData(r, static_cast<uint8_t*>(buffer), static_cast<w32::DWORD>(maximum), 0);
  w32::DdeFreeDataHandle(r);
  return 0;
}

// DdeInitialize wants a callback from a pure client too; this one answers nothing.
w32::HDDEDATA NoServerCallback(w32::UINT, w32::UINT, w32::HCONV, w32::HSZ, w32::HSZ, w32::HDDEDATA, w32::ULONG_PTR,
                               w32::ULONG_PTR) {
  return nullptr;
}

}  // namespace

// This and LinkClientRequest use the server's item handle, so they work only on conversations of
// that instance and while the link is running.
int16_t LinkClientPoke(w32::HCONV conv, tb::OSType code, const void* payload, int32_t size, int32_t replySize) {
  return PokeMessage(conv, gItem, code, payload, size, replySize);
}

int16_t LinkClientRequest(w32::HCONV conv, void* buffer, int32_t maximum, int32_t* length) {
  return RequestReply(conv, gItem, buffer, maximum, length);
}

// Looks for a copy that already serves the link, brings its window forward and sends it one 'odoc'
// for each path. True means that a copy was reached, even when it turned a document down; such a
// document is named on stderr and the rest are still sent.
bool HandDocsToRunningCopy(const std::vector<std::string>& documents) {
  if (gInst != 0) return false;  // this copy serves the link itself
  uint32_t inst = 0;
  if (w32::DdeInitializeA(&inst, NoServerCallback, 0, 0) != w32::DMLERR_NO_ERROR) return false;
  const w32::HSZ service = w32::DdeCreateStringHandleA(inst, kLinkService, w32::CP_WINANSI);
  const w32::HSZ topic = w32::DdeCreateStringHandleA(inst, kLinkTopic, w32::CP_WINANSI);
  const w32::HSZ item = w32::DdeCreateStringHandleA(inst, kLinkItem, w32::CP_WINANSI);
  const w32::HCONV conv = service != 0 && topic != 0 && item != 0 ? w32::DdeConnect(inst, service, topic, nullptr) : 0;
  if (conv != 0) {
    int32_t length = 0;
    // A request follows the poke although no data is wanted, because the message runs only on the
    // request. The poke alone would leave it pending.
    if (PokeMessage(conv, item, tb::FourCC("mact"), nullptr, 0, 0) == 0) RequestReply(conv, item, nullptr, 0, &length);
    for (const std::string& doc : documents) {
      char path[kPathPayload] = {};
      // A path of 256 bytes or more would arrive cut off and name a different file, so it is
      // reported and not sent.
      const bool fits = doc.size() < kPathPayload;
      if (fits) std::memcpy(path, doc.data(), doc.size());
      if (!fits || PokeMessage(conv, item, tb::FourCC("odoc"), path, sizeof path, 0) != 0 ||
          RequestReply(conv, item, nullptr, 0, &length) != 0) {
        std::fprintf(stderr, "murvidax: the running copy did not take %s\n", doc.c_str());
      }
    }
    w32::DdeDisconnect(conv);
  }
  for (w32::HSZ h : {service, topic, item}) {
    if (h != 0) w32::DdeFreeStringHandle(inst, h);
  }
  w32::DdeUninitialize(inst);
  return conv != 0;
}

// Sends 'mact' first, starting the partner if it is not running, so that it is up and in front
// when the document message arrives. If that fails, its result is returned and no document is
// sent.
int16_t SendLinkDocMessage(int16_t kind, tb::OSType code, const char* fileName, bool launch) {
  int32_t length = 0;
  int16_t result = SendLinkMessage(kind, tb::FourCC("mact"), nullptr, 0, nullptr, 0, &length, true);
  if (result != 0) return result;
  // The name travels as a fixed block of 256 zero-padded bytes: null becomes an empty name, and a
  // longer one is cut at 255.
  char name[kPathPayload] = {};
  if (fileName != nullptr) std::memcpy(name, fileName, std::min(std::strlen(fileName), kPathPayload - 1));
  result = SendLinkMessage(kind, code, name, sizeof name, nullptr, 0, &length, launch);
  return result;
}

int16_t SendLinkNewDoc(int16_t kind, const char* fileName, bool launch) {
  return SendLinkDocMessage(kind, tb::FourCC("ndoc"), fileName, launch);
}

int16_t SendLinkOpenDoc(int16_t kind, const char* fileName, bool launch) {
  return SendLinkDocMessage(kind, tb::FourCC("odoc"), fileName, launch);
}

int16_t SendLinkQuit(int16_t kind) {
  LinkFileKind rec{};
  if (!MakeLinkFileKind(kind, &rec)) return 0;
  int32_t length = 0;
  const int16_t result = SendLinkMessage(kind, tb::FourCC("quit"), nullptr, 0, nullptr, 0, &length, false);
  // A partner that was not reached or did not take the message counts as done, since launch is off
  // and none is started merely to be told to quit. Other errors are passed on.
  return result == -2 ? 0 : result;
}
