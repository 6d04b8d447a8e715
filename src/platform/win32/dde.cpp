/*
 * Carries conversations between processes over Unix-domain stream sockets, as server and as
 * client. A server binds with DdeNameService, which hands DdePoll to the event wait; each poll
 * accepts peers, collects bytes in Served::in, runs complete frames through gCallback and sends
 * the answers queued in Served::out. A client connects with DdeConnect, then sends one frame and
 * waits for its answer in each DdeClientTransaction. Both sides share the string table gStrings
 * and the conversation counter. The state is plain globals without locks, so calls belong on one
 * thread, after DdeInitializeA and before DdeUninitialize.
 */
#include "platform/win32/dde.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/emulation/run_folder.h"
#include "platform/toolbox/events.h"

namespace w32 {

// Owned by whoever holds the handle when made with new; DdeFreeDataHandle deletes it. The records
// on the stack or in statics below are lent out and must not be passed there.
struct DdeDataRec {
  std::vector<uint8_t> bytes;
  HSZ item = 0;
  UINT format = 0;
};

namespace {

constexpr uint32_t kInstanceId = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kAnswerHeaderSize = 8;
constexpr uint32_t kMaxItemSize = 255;
constexpr DWORD kConnectTimeoutMs = 10000;
constexpr size_t kMaxServiceName = 64;

struct StringEntry {
  std::string text;
  // At 0 the entry is free: StringOf no longer finds it and Intern may reuse its slot, so a
  // released handle number can later stand for another text.
  int uses = 0;
};

// A conversation the server serves: its socket, what has come and what is still to go out.
struct Served {
  // Back at -1 once EndServed has run, which is the mark by which DdePoll drops the entry.
  int fd = -1;
  HCONV conv = 0;
  bool connected = false;
  HSZ topic = 0;
  // Bytes stay in "in" until a whole frame has come, and in "out" until the peer takes them, so
  // neither direction blocks the event loop.
  std::vector<uint8_t> in, out;
};

bool gLive = false;
PFNCALLBACK gCallback = nullptr;
uint32_t gFlags = 0;
UINT gLastError = DMLERR_NO_ERROR;
std::vector<StringEntry> gStrings;  // handle n is entry n - 1
// -1 while no service is registered; DdePoll does nothing then, and DdeNameService refuses a
// second registration while it is set.
int gListen = -1;
std::string gBound;
// The bound socket's path as the process's exit removes it: a plain buffer, so that it is still there
// when the exit handlers run after other statics are gone, and the process that bound it, so that a
// forked child ending does not remove its parent's socket.
char gExitPath[4096] = {};
pid_t gExitPid = 0;
std::vector<Served> gServed;
std::map<HCONV, int> gClients;  // the program's own conversations as a client: their sockets
// Counts for served and client conversations alike, so the two kinds never get the same number
// from a passing of the counter; it starts at 1 because 0 means none.
HCONV gNextConv = 1;

std::string Folded(const std::string& s) {
  std::string f = s;
  for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return f;
}

// The pointer goes into gStrings, so it holds only until the next Intern, which may grow the
// vector or refill a slot.
const StringEntry* StringOf(HSZ hsz) {
  if (hsz == 0 || hsz > gStrings.size() || gStrings[hsz - 1].uses <= 0) return nullptr;
  return &gStrings[hsz - 1];
}

// Each call adds one use that a Release must give back. The first spelling is kept: after "Abc",
// interning "ABC" returns the same handle with uses 2, and its text still reads "Abc".
HSZ Intern(const std::string& text) {
  const std::string key = Folded(text);
  for (size_t i = 0; i < gStrings.size(); ++i) {
    if (gStrings[i].uses > 0 && Folded(gStrings[i].text) == key) {
      ++gStrings[i].uses;
      return static_cast<HSZ>(i + 1);
    }
  }
  // Only after no live entry matched may a free slot be taken; otherwise one text could end up
  // with two handles and comparing handles would fail.
  for (size_t i = 0; i < gStrings.size(); ++i) {
    if (gStrings[i].uses <= 0) {
      gStrings[i] = StringEntry{text, 1};
      return static_cast<HSZ>(i + 1);
    }
  }
  gStrings.push_back(StringEntry{text, 1});
  return static_cast<HSZ>(gStrings.size());
}

void Release(HSZ hsz) {
  if (StringOf(hsz) != nullptr) --gStrings[hsz - 1].uses;
}

// Lowest byte first whatever the machine's order: 0x1062 goes out as 62 10 00 00.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The kernel recorded these credentials when the connection was made, so the peer cannot state
// them itself. A failed query counts as another user.
bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == getuid();
}

// A socket's address. A path longer than an address holds is reached through its folder, opened for
// the time of the bind or connect ("/proc/self/fd/N/name"), so that deep home folders still work.
class SocketAddress {
 public:
  // Leaves Ok() false when no usable address can be made. The object must outlive the bind or
  // connect, since its destructor closes the folder that the /proc path goes through.
  explicit SocketAddress(const std::string& path) {
    addr_.sun_family = AF_UNIX;
    std::string use = path;
    // The comparison is >= because the terminating zero needs a byte too: with a 108-byte
    // sun_path, 107 characters still fit directly.
    if (path.size() >= sizeof addr_.sun_path) {
      const size_t slash = path.find_last_of('/');
      if (slash == std::string::npos || slash == 0) return;
      folder_ = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (folder_ < 0) return;
      use = "/proc/self/fd/" + std::to_string(folder_) + path.substr(slash);
    }
    if (path.empty() || use.size() >= sizeof addr_.sun_path) return;
    std::memcpy(addr_.sun_path, use.c_str(), use.size() + 1);
    ok_ = true;
  }
  ~SocketAddress() {
    if (folder_ >= 0) close(folder_);
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;
  bool Ok() const { return ok_; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t Size() const { return sizeof addr_; }

 private:
  sockaddr_un addr_{};
  int folder_ = -1;
  bool ok_ = false;
};

// Because '/' is not among the allowed characters, a name joined to the link folder cannot lead
// out of it; refusing a leading dot also rules out "..".
bool ServiceNameFits(const std::string& name) {
  if (name.empty() || name.size() > kMaxServiceName || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' || c == ' ';
  });
}

// A folder that only this user reaches: made with mode 0700 when missing; refused when it is a link,
// another user's or open to others.
bool PrivateFolder(const std::string& path) {
  // An existing folder is no error here; the checks below decide whether it will do. Only the last
  // part of the path is made, so a missing parent fails.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  // lstat looks at a link itself and not its target, so a link fails S_ISDIR. Mode 0750 is refused
  // because 0750 & 077 leaves 050.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

using Deadline = std::chrono::steady_clock::time_point;

// A fixed point in time rather than a duration, so several waits in one exchange share a single
// time limit.
Deadline After(DWORD ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

// Waits for the socket to be ready for events until the deadline; false on a time-out or an error.
bool WaitReady(int fd, short events, Deadline end) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p{fd, events, 0};
    // The cap keeps a long wait within poll's int; the loop then waits again. With 150 seconds
    // left it polls for 60, 60 and 30.
    const int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 60000)));
    // A hang-up counts as ready so that the following recv can still fetch the remaining bytes or
    // see the end itself.
    if (n > 0) return (p.revents & (events | POLLHUP)) != 0 && (p.revents & POLLNVAL) == 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool SendAll(int fd, const uint8_t* data, size_t size, Deadline end) {
  while (size > 0) {
    if (!WaitReady(fd, POLLOUT, end)) return false;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. MSG_DONTWAIT keeps the waiting in WaitReady, where the deadline applies.
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size, Deadline end) {
  while (size > 0) {
    if (!WaitReady(fd, POLLIN, end)) return false;
    const ssize_t n = recv(fd, data, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // A peer that closes before size bytes have come is a failure, even when part of them is
    // already in data.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A request for item "abc" gives 16 + 3 = 19 bytes. data may be null when size is 0.
std::vector<uint8_t> Frame(UINT type, UINT format, const std::string& item, const uint8_t* data, size_t size) {
  std::vector<uint8_t> f;
  Put32(&f, type);
  Put32(&f, format);
  Put32(&f, static_cast<uint32_t>(item.size()));
  Put32(&f, static_cast<uint32_t>(size));
  f.insert(f.end(), item.begin(), item.end());
  if (size > 0) f.insert(f.end(), data, data + size);
  return f;
}

// Only queues the answer; FlushServed sends it. A null data writes size 0, which keeps the 8-byte
// answer header complete.
void Answer(Served* s, uint32_t result, const std::vector<uint8_t>* data) {
  Put32(&s->out, result);
  Put32(&s->out, data != nullptr ? static_cast<uint32_t>(data->size()) : 0);
  if (data != nullptr) s->out.insert(s->out.end(), data->begin(), data->end());
}

// The callback comes first, while the conversation number and topic handle are still valid. It is
// told only of conversations it accepted, so a peer that never completed a connect goes silently.
void EndServed(Served* s) {
  if (s->connected && gCallback != nullptr) gCallback(XTYP_DISCONNECT, 0, s->conv, 0, 0, nullptr, 0, 0);
  if (s->topic != 0) Release(s->topic);
  if (s->fd >= 0) close(s->fd);
  s->fd = -1;
  s->connected = false;
  s->topic = 0;
}

// Runs one complete frame of a served conversation; false ends the conversation.
bool RunFrame(Served* s, UINT type, UINT format, const std::string& item, const uint8_t* data, size_t size) {
  if (type == XTYP_CONNECT) {
    // A second connect on the same socket ends the conversation.
    if (s->connected) return false;
    const HSZ topic = Intern(item);
    const HSZ service = Intern(std::string(reinterpret_cast<const char*>(data), size));
    // Any non-null return accepts; the pointer itself is neither read nor freed.
    const bool accepted = gCallback != nullptr && gCallback(XTYP_CONNECT, 0, 0, topic, service, nullptr, 0, 0) != nullptr;
    Release(service);
    if (accepted) {
      s->connected = true;
      // The topic's use from Intern passes to the conversation, and EndServed gives it back. The
      // service handle is needed for this one call only.
      s->topic = topic;
    } else {
      Release(topic);
    }
    Answer(s, accepted ? 1 : 0, nullptr);
    // A refusal also returns false, so the conversation ends after DdePoll has tried to send the
    // answer 0.
    return accepted;
  }
  if (!s->connected) return false;
  const HSZ hItem = Intern(item);
  if (type == XTYP_POKE) {
    // Lives on the stack: the callback may read it during the call but must neither free nor keep
    // the handle.
    DdeDataRec poked;
    poked.bytes.assign(data, data + size);
    poked.item = hItem;
    poked.format = format;
    const HDDEDATA r = gCallback(XTYP_POKE, format, s->conv, s->topic, hItem, &poked, 0, 0);
    // The callback returns its flags in place of a pointer, so the value is converted to a number
    // and never dereferenced or freed.
    Answer(s, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r)), nullptr);
  } else {
    HDDEDATA r = gCallback(XTYP_REQUEST, format, s->conv, s->topic, hItem, nullptr, 0, 0);
    // Data over the reply limit is answered as no data, since a client rejects any larger size.
    // The record is freed in either case, so the callback must return one made with new.
    if (r != nullptr && r->bytes.size() <= kDdeMaxReplySize) {
      Answer(s, 1, &r->bytes);
    } else {
      Answer(s, 0, nullptr);
    }
    if (r != nullptr) DdeFreeDataHandle(r);
  }
  // The item handle ends with the frame; a callback that wants to keep it needs a use of its own.
  Release(hItem);
  return true;
}

// Takes what has come on a served conversation and runs its complete frames; false ends it.
bool ServeInput(Served* s) {
  uint8_t buf[8192];
  for (;;) {
    const ssize_t n = recv(s->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (errno == EINTR) continue;
      return false;
    }
    s->in.insert(s->in.end(), buf, buf + n);
    // Stops reading once more than one largest frame (16 + 255 + 65536 = 65807 bytes) is held, so
    // a fast sender cannot grow the buffer without bound. What remains waits in the socket until
    // the next poll.
    if (s->in.size() > kHeaderSize + kMaxItemSize + kDdeMaxPokeSize) break;
  }
  size_t at = 0;
  bool ok = true;
  while (ok && s->in.size() - at >= kHeaderSize) {
    const uint8_t* h = s->in.data() + at;
    const UINT type = Get32(h), format = Get32(h + 4);
    const uint32_t itemSize = Get32(h + 8), dataSize = Get32(h + 12);
    // Checked from the header alone, before waiting for the body, so a frame with an excessive
    // size is never collected. The limits also keep the size sums below small.
    if ((type != XTYP_CONNECT && type != XTYP_POKE && type != XTYP_REQUEST) || itemSize > kMaxItemSize ||
        dataSize > kDdeMaxPokeSize || (type == XTYP_REQUEST && dataSize != 0)) {
      return false;
    }
    // An incomplete frame stays in the buffer and is tried again when more has come.
    if (s->in.size() - at < kHeaderSize + itemSize + dataSize) break;
    const std::string item(reinterpret_cast<const char*>(h + kHeaderSize), itemSize);
    ok = RunFrame(s, type, format, item, h + kHeaderSize + itemSize, dataSize);
    at += kHeaderSize + itemSize + dataSize;
  }
  // Removed in one go after the loop, because the item and data pointers given to RunFrame point
  // into this buffer.
  s->in.erase(s->in.begin(), s->in.begin() + static_cast<std::ptrdiff_t>(at));
  return ok;
}

// Sends what is waiting to go out as far as the peer takes it now; false on a broken connection or a
// peer that lets its answers pile up.
bool FlushServed(Served* s) {
  while (!s->out.empty()) {
    const ssize_t n = send(s->fd, s->out.data(), s->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return false;
    s->out.erase(s->out.begin(), s->out.begin() + n);
  }
  // The limit is two largest answers with their headers, 33554448 bytes; a peer that leaves more
  // unread loses the conversation.
  return s->out.size() <= 2 * (static_cast<size_t>(kDdeMaxReplySize) + kAnswerHeaderSize);
}

void AcceptNew() {
  for (;;) {
    const int fd = accept4(gListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The listening socket is non-blocking, so this is also the normal way out once no connection
    // is waiting.
    if (fd < 0) return;
    if (!SameUser(fd) || static_cast<int>(gServed.size()) >= kDdeMaxConversations) {
      close(fd);
      continue;
    }
    Served s;
    s.fd = fd;
    s.conv = gNextConv++;
    gServed.push_back(std::move(s));
  }
}

// Whether a program answers on the socket (a socket of a program that ended refuses).
bool SocketLive(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const SocketAddress a(path);
  // Connecting is enough and nothing is sent; the program at the other end sees a conversation
  // that ends before its connect frame.
  const bool live = a.Ok() && connect(fd, a.Get(), a.Size()) == 0;
  close(fd);
  return live;
}

// Binds a listening socket at path, replacing a socket of this user that nobody serves any more.
int BindAt(const std::string& path) {
  const SocketAddress a(path);
  if (!a.Ok()) return -1;
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0) {
    // Anything that is not a socket, belongs to another user or still answers is left alone, and
    // the caller tries another name.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid() || SocketLive(path)) return -1;
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // listen comes last, so no peer can connect before the mode is 0600.
  if (bind(fd, a.Get(), a.Size()) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Set while DdePoll walks gServed. It keeps a callback from starting a nested poll and makes
// StopServing wait, as clearing the vector then would pull it from under the loop.
bool gPolling = false;
bool gStopWhenPolled = false;

void UnlinkBoundAtExit() {
  if (gExitPath[0] != 0 && gExitPid == getpid()) unlink(gExitPath);
  gExitPath[0] = 0;
}

// Every end of the process through exit (a fatal end of the start as well as a quit that never
// reached the link's own end) removes the socket it bound.
void RemoveAtExit(const std::string& path) {
  // The static registers the handler once per process; later registrations only replace the path.
  static const bool registered = std::atexit(UnlinkBoundAtExit) == 0;
  if (!registered || path.size() >= sizeof gExitPath) return;
  std::memcpy(gExitPath, path.c_str(), path.size() + 1);
  gExitPid = getpid();
}

void StopServing() {
  if (gPolling) {
    // Asked from a callback: the conversations in hand go when the poll is over.
    gStopWhenPolled = true;
    return;
  }
  for (Served& s : gServed) EndServed(&s);
  gServed.clear();
  if (gListen >= 0) close(gListen);
  gListen = -1;
  if (!gBound.empty()) unlink(gBound.c_str());
  gBound.clear();
  // Once the socket is unlinked here, the exit handler must not remove a file that another program
  // may since have bound at that path.
  gExitPath[0] = 0;
  tb::SetEventWaitPoll(nullptr);
}

}  // namespace

UINT DdeInitializeA(uint32_t* pidInst, PFNCALLBACK pfnCallback, uint32_t afCmd, uint32_t) {
  if (pidInst == nullptr || pfnCallback == nullptr) return DMLERR_INVALIDPARAMETER;
  if (gLive) return DMLERR_DLL_USAGE;
  gLive = true;
  gCallback = pfnCallback;
  gFlags = afCmd;
  gLastError = DMLERR_NO_ERROR;
  *pidInst = kInstanceId;
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(uint32_t idInst) {
  if (!gLive || idInst != kInstanceId) return 0;
  // Comes before the table and callback are cleared, because EndServed reports to gCallback and
  // releases topics in gStrings.
  StopServing();
  for (auto& c : gClients) close(c.second);
  gClients.clear();
  gStrings.clear();
  gLive = false;
  gCallback = nullptr;
  return 1;
}

HSZ DdeCreateStringHandleA(uint32_t idInst, const char* psz, int) {
  // The length limit is that of a frame's item, so any handle made here can be sent as item or
  // topic.
  if (!gLive || idInst != kInstanceId || psz == nullptr || std::strlen(psz) > kMaxItemSize) return 0;
  return Intern(psz);
}

BOOL DdeFreeStringHandle(uint32_t idInst, HSZ hsz) {
  if (!gLive || idInst != kInstanceId || StringOf(hsz) == nullptr) return 0;
  Release(hsz);
  return 1;
}

int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2) {
  if (hsz1 == hsz2) return 0;
  const StringEntry* a = StringOf(hsz1);
  const StringEntry* b = StringOf(hsz2);
  // A handle without text sorts before one with text. Two live handles that differ never compare
  // as 0, since Intern gives equal texts one handle.
  if (a == nullptr || b == nullptr) return a == nullptr ? -1 : 1;
  const int c = Folded(a->text).compare(Folded(b->text));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

DWORD DdeQueryStringA(uint32_t idInst, HSZ hsz, char* psz, DWORD cchMax, int) {
  const StringEntry* e = idInst == kInstanceId ? StringOf(hsz) : nullptr;
  if (e == nullptr) return 0;
  if (psz != nullptr && cchMax > 0) {
    // For "Hello" and cchMax 4 this copies "Hel" and a zero, and the call still returns 5.
    const size_t n = std::min<size_t>(e->text.size(), cchMax - 1);
    std::memcpy(psz, e->text.data(), n);
    psz[n] = 0;
  }
  return static_cast<DWORD>(e->text.size());
}

HDDEDATA DdeNameService(uint32_t idInst, HSZ hsz1, HSZ, UINT afCmd) {
  // Only a non-null sign of success, shared by all calls; it is static and must not be freed.
  static DdeDataRec done;
  if (!gLive || idInst != kInstanceId) return nullptr;
  if (afCmd == DNS_UNREGISTER) {
    StopServing();
    return &done;
  }
  const StringEntry* service = StringOf(hsz1);
  if (afCmd != DNS_REGISTER || service == nullptr || !ServiceNameFits(service->text) || gListen >= 0) {
    gLastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  const std::string folder = DdeLinkFolder();
  if (folder.empty()) {
    gLastError = DMLERR_SYS_ERROR;
    return nullptr;
  }
  // A second running program serves under a name of its own.
  std::string path = folder + "/" + service->text + ".link";
  int fd = BindAt(path);
  if (fd < 0) {
    // DdeServicePath builds only the plain name, so clients using DdeConnect reach the program
    // that holds that one.
    path = folder + "/" + service->text + "-" + std::to_string(getpid()) + ".link";
    fd = BindAt(path);
  }
  if (fd < 0) {
    gLastError = DMLERR_SYS_ERROR;
    return nullptr;
  }
  gListen = fd;
  gBound = path;
  RemoveAtExit(path);
  tb::SetEventWaitPoll(DdePoll);
  return &done;
}

HDDEDATA DdeCreateDataHandle(uint32_t idInst, const uint8_t* pSrc, DWORD cb, DWORD cbOff, HSZ hszItem, UINT wFmt,
                             UINT) {
  if (!gLive || idInst != kInstanceId || cb > kDdeMaxReplySize) return nullptr;
  auto* d = new DdeDataRec;
  // cb is the size of the whole record, offset included: cb 10 with cbOff 4 gives 4 zero bytes,
  // then 6 from pSrc. An offset beyond cb gives an empty record.
  d->bytes.assign(cbOff <= cb ? cb : 0, 0);
  if (pSrc != nullptr && cbOff < cb) std::memcpy(d->bytes.data() + cbOff, pSrc, cb - cbOff);
  d->item = hszItem;
  d->format = wFmt;
  return d;
}

DWORD DdeGetData(HDDEDATA hData, uint8_t* pDst, DWORD cbMax, DWORD cbOff) {
  if (hData == nullptr || cbOff > hData->bytes.size()) return 0;
  const size_t left = hData->bytes.size() - cbOff;
  if (pDst == nullptr) return static_cast<DWORD>(left);
  const size_t n = std::min<size_t>(left, cbMax);
  if (n > 0) std::memcpy(pDst, hData->bytes.data() + cbOff, n);
  return static_cast<DWORD>(n);
}

BOOL DdeFreeDataHandle(HDDEDATA hData) {
  if (hData == nullptr) return 0;
  delete hData;
  return 1;
}

HCONV DdeConnect(uint32_t idInst, HSZ hszService, HSZ hszTopic, const void*) {
  const StringEntry* service = idInst == kInstanceId && gLive ? StringOf(hszService) : nullptr;
  const StringEntry* topic = service != nullptr ? StringOf(hszTopic) : nullptr;
  if (topic == nullptr || !ServiceNameFits(service->text)) {
    gLastError = DMLERR_INVALIDPARAMETER;
    return 0;
  }
  // An empty path, when no link folder can be had, makes the address below not Ok, so the call
  // ends with DMLERR_NO_CONV_ESTABLISHED.
  const std::string path = DdeServicePath(service->text.c_str());
  gLastError = DMLERR_NO_CONV_ESTABLISHED;
  const SocketAddress a(path);
  // The program serves and waits on one thread, so it could not answer its own connect while
  // waiting here.
  if (!a.Ok() || ((gFlags & CBF_FAIL_SELFCONNECTIONS) != 0 && path == gBound)) return 0;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const Deadline end = After(kConnectTimeoutMs);
  const std::vector<uint8_t> f =
      Frame(XTYP_CONNECT, 0, topic->text, reinterpret_cast<const uint8_t*>(service->text.data()), service->text.size());
  uint8_t answer[kAnswerHeaderSize];
  // The server's user is checked before anything is sent. The socket is recorded in gClients only
  // after an answer of 1; every other outcome closes it.
  if (connect(fd, a.Get(), a.Size()) != 0 || !SameUser(fd) ||
      !SendAll(fd, f.data(), f.size(), end) || !ReadAll(fd, answer, sizeof answer, end) || Get32(answer) != 1) {
    close(fd);
    return 0;
  }
  const HCONV conv = gNextConv++;
  gClients[conv] = fd;
  gLastError = DMLERR_NO_ERROR;
  return conv;
}

BOOL DdeDisconnect(HCONV hConv) {
  // Finds only conversations opened with DdeConnect; the number of a served one returns 0.
  const auto it = gClients.find(hConv);
  if (it == gClients.end()) return 0;
  close(it->second);
  gClients.erase(it);
  return 1;
}

HDDEDATA DdeClientTransaction(const uint8_t* pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, DWORD* pdwResult) {
  // Returned for every acknowledged poke; being static, it must not go to DdeFreeDataHandle,
  // unlike the record a request returns.
  static DdeDataRec acknowledged;
  if (pdwResult != nullptr) *pdwResult = 0;
  const auto it = gClients.find(hConv);
  const StringEntry* item = StringOf(hszItem);
  if (it == gClients.end() || item == nullptr || (wType != XTYP_POKE && wType != XTYP_REQUEST) ||
      (wType == XTYP_POKE && (cbData > kDdeMaxPokeSize || (pData == nullptr && cbData > 0)))) {
    gLastError = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  const int fd = it->second;
  // One deadline covers sending the frame and reading both the answer's header and its data.
  const Deadline end = After(dwTimeout);
  const std::vector<uint8_t> f = Frame(wType, wFmt, item->text, pData, wType == XTYP_POKE ? cbData : 0);
  uint8_t answer[kAnswerHeaderSize];
  if (!SendAll(fd, f.data(), f.size(), end) || !ReadAll(fd, answer, sizeof answer, end)) {
    gLastError = DMLERR_POKEACKTIMEOUT;
    return nullptr;
  }
  const uint32_t result = Get32(answer), size = Get32(answer + 4);
  // Checked before the buffer is allocated, so the size a peer states cannot demand more than the
  // limit.
  if (size > kDdeMaxReplySize) {
    gLastError = DMLERR_SYS_ERROR;
    return nullptr;
  }
  std::vector<uint8_t> data(size);
  if (size > 0 && !ReadAll(fd, data.data(), size, end)) {
    gLastError = DMLERR_POKEACKTIMEOUT;
    return nullptr;
  }
  if (pdwResult != nullptr) *pdwResult = result;
  if (wType == XTYP_POKE) return (result & DDE_FACK) != 0 ? &acknowledged : nullptr;
  if (result != 1) return nullptr;
  auto* d = new DdeDataRec;
  d->bytes = std::move(data);
  d->item = hszItem;
  d->format = wFmt;
  return d;
}

UINT DdeGetLastError(uint32_t) {
  const UINT e = gLastError;
  // Reading resets the error, so a second call in a row returns DMLERR_NO_ERROR.
  gLastError = DMLERR_NO_ERROR;
  return e;
}

void DdePoll() {
  if (gListen < 0 || gPolling) return;
  gPolling = true;
  // New peers join before the loop, because adding to gServed inside it could move the entries
  // being walked.
  AcceptNew();
  for (Served& s : gServed) {
    if (s.fd < 0) continue;
    if (!ServeInput(&s) || !FlushServed(&s)) {
      // What was answered before the end still goes out as far as the peer takes it now.
      FlushServed(&s);
      EndServed(&s);
    }
    if (gStopWhenPolled) break;
  }
  // Ended entries are removed only after the loop, which keeps its iterators and the Served
  // pointers valid.
  gServed.erase(std::remove_if(gServed.begin(), gServed.end(), [](const Served& s) { return s.fd < 0; }),
                gServed.end());
  // Must be cleared before StopServing below, which would otherwise only postpone itself again.
  gPolling = false;
  if (gStopWhenPolled) {
    gStopWhenPolled = false;
    StopServing();
  }
}

std::string DdeLinkFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run != nullptr && run[0] == '/') {
    const std::string folder = std::string(run) + "/murvidax";
    // An absolute XDG_RUNTIME_DIR decides alone: if its folder is not private the result is empty,
    // with no turn to the temporary parent.
    return PrivateFolder(folder) ? folder : std::string();
  }
  const std::string parent = emu::GetTempParentPath();
  return !parent.empty() && PrivateFolder(parent) ? parent : std::string();
}

std::string DdeServicePath(const char* service) {
  if (service == nullptr || !ServiceNameFits(service)) return {};
  const std::string folder = DdeLinkFolder();
  return folder.empty() ? std::string() : folder + "/" + service + ".link";
}

std::string DdeBoundPath() { return gBound; }

}  // namespace w32
