// The link for partner programs as it is reached from outside: the input is what arrives on one
// connection to the program's link socket. The server reads its frames (type, format, item size,
// data size, the item, the data), hands connects, pokes and requests to the link's handling (its
// topic and item checks, the message code, the reply size and the payload a code needs, then the
// message itself) and answers each frame. Whatever arrives, the answers that go out are whole (a
// result word, a size no larger than the reply limit, that many bytes), the server ends the
// conversation when the peer goes, and it takes the next connection.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "platform/win32/dde.h"
#include "shell/dde_link.h"

namespace {

constexpr int kPolls = 8;

// The link server of this process, started once in a private run folder of the scratch folder.
bool StartServer() {
  static const bool started = [] {
    const std::string run = mxfuzz::ScratchDir() + "/run";
    if (mkdir(run.c_str(), 0700) != 0 && errno != EEXIST) return false;
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    if (InitLinkServer() != 0) return false;
    std::atexit([] { EndLinkServer(); });
    return !w32::DdeBoundPath().empty();
  }();
  return started;
}

int Connect() {
  const std::string path = w32::DdeBoundPath();
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// Sends what is left of out as far as the socket takes it; reads what has come into in. False once
// the server has closed the connection.
bool Exchange(int fd, std::string* out, std::string* in) {
  while (!out->empty()) {
    const ssize_t n = send(fd, out->data(), out->size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    out->erase(0, static_cast<size_t>(n));
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      in->append(buf, static_cast<size_t>(n));
      continue;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
}

uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

// The answers, one after another: each whole, none above the reply limit.
void CheckAnswers(const std::string& in) {
  size_t at = 0;
  while (at < in.size()) {
    if (in.size() - at < 8) std::abort();
    const uint32_t size = Get32(in, at + 4);
    if (size > w32::kDdeMaxReplySize || in.size() - at - 8 < size) std::abort();
    at += 8 + size;
  }
}

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

std::string Frame(uint32_t type, uint32_t format, const std::string& item, const std::string& data) {
  std::string f;
  Put32(&f, type);
  Put32(&f, format);
  Put32(&f, static_cast<uint32_t>(item.size()));
  Put32(&f, static_cast<uint32_t>(data.size()));
  return f + item + data;
}

// A poke of a message (its code, the reply size in the program's order, the payload) and the request
// that takes its reply.
std::string Message(const char* code, int32_t replySize, const std::string& payload) {
  std::string data(code, 4);
  data.append(reinterpret_cast<const char*>(&replySize), 4);
  data += payload;
  return Frame(w32::XTYP_POKE, kLinkFormat, kLinkItem, data) + Frame(w32::XTYP_REQUEST, kLinkFormat, kLinkItem, "");
}

}  // namespace

MX_FUZZ_TARGET(link_wire) {
  if (!StartServer()) std::abort();
  const int fd = Connect();
  if (fd < 0) std::abort();
  std::string out(reinterpret_cast<const char*>(data), size), in;
  bool open = true;
  for (int i = 0; i < kPolls && open; ++i) {
    w32::DdePoll();
    open = Exchange(fd, &out, &in);
  }
  CheckAnswers(in);
  close(fd);
  // The server sees the peer go and ends the conversation.
  w32::DdePoll();
  // It still takes a connection and answers a well-formed connect.
  const int next = Connect();
  if (next < 0) std::abort();
  std::string hello = Frame(w32::XTYP_CONNECT, 0, kLinkTopic, kLinkService), answer;
  for (int i = 0; i < kPolls && answer.size() < 8; ++i) {
    w32::DdePoll();
    if (!Exchange(next, &hello, &answer)) break;
  }
  if (answer.size() < 8 || Get32(answer, 0) != 1) std::abort();
  close(next);
  w32::DdePoll();
  return 0;
}

MX_FUZZ_SEEDS(link_wire) {
  const std::string connect = Frame(w32::XTYP_CONNECT, 0, kLinkTopic, kLinkService);
  out.Add("version", connect + Message("vers", 4, "") + Message("mxve", 12, ""));
  out.Add("units_and_line_types", connect + Message("mxen", 64, "") + Message("glin", 4096, ""));
  out.Add("line_type_list", connect + Message("glcd", 65536, std::string("\1\0\0\0\0\0", 6)));
  out.Add("material_list", connect + Message("gmcd", 65536, std::string("\0\0", 2)));
  out.Add("changed_part", connect + Message("dchg", 0, "/tmp/no/such/library/Table.mpo"));
  out.Add("returned", connect + Message("retn", 0, "") + Message("mact", 0, ""));
  out.Add("unknown_code", connect + Message("zzzz", 16, "abc"));
  out.Add("request_first", connect + Frame(w32::XTYP_REQUEST, kLinkFormat, kLinkItem, ""));
  out.Add("wrong_topic", Frame(w32::XTYP_CONNECT, 0, "Other", kLinkService) + Message("vers", 4, ""));
  out.Add("no_connect", Message("vers", 4, ""));
  out.Add("oversized_item", connect + Frame(w32::XTYP_POKE, kLinkFormat, std::string(300, 'i'), "vers"));
  out.Add("reply_too_large", connect + Message("vers", 0x7FFFFFFF, ""));
  out.Add("cut_frame", connect + Message("vers", 4, "").substr(0, 21));
}
