#include "platform/win32/serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace w32 {

namespace {

struct Channel {
  int fd = -1;
  bool failed = false;
  bool terminal = false;
  std::string queue;    // the spooler's queue (port 8); the bytes go to the job file first
  std::string jobPath;  // the job file
  // The digitizer's packet being read: its bytes so far.
  char packet[256] = {};
  int16_t have = 0;
};
Channel gChannels[2];

}  // namespace

int RunProgramWithin(const std::vector<std::string>& args, int outFd, int seconds) {
  if (args.empty()) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // A group of its own, so that what the program starts in turn goes with it when it is killed.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(seconds, 0));
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      // A program that does not answer in time (a print system that has stopped) is given up.
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    ::poll(nullptr, 0, 10);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The user gave the output up: what the line still holds is dropped and later writes do nothing.
void GiveUpOutput(Channel& c) {
  if (c.terminal) tcflush(c.fd, TCOFLUSH);
  c.failed = true;
}

// A queue name as the spooler's list gives it: printable, no blank, not an option.
bool QueueNameOk(const std::string& name) {
  if (name.empty() || name.size() > 127 || name[0] == '-') return false;
  for (char ch : name) {
    const auto u = static_cast<unsigned char>(ch);
    if (u <= ' ' || u == 127) return false;
  }
  return true;
}

int16_t OpenSpooler(Channel& c, const std::string& queue) {
  c.queue = queue;
  if (c.queue.empty()) {
    const std::vector<std::string> queues = ListSpoolerQueues();
    if (queues.empty()) return -3;
    c.queue = queues.front();
  }
  if (!QueueNameOk(c.queue)) return -3;
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/mxplotXXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return -3;
  c.fd = fd;
  c.jobPath = path;
  return 0;
}

speed_t BaudOf(int16_t index) {
  switch (index) {
    case 1: return B300;
    case 2: return B600;
    case 3: return B1200;
    case 4: return B2400;
    case 5: return B4800;
    case 7: return B19200;
    case 8: return B38400;
    case 9: return B57600;
    default: return B9600;
  }
}

void SetTerminal(int fd, const PortSettings& s) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  cfsetispeed(&t, BaudOf(s.baud));
  cfsetospeed(&t, BaudOf(s.baud));
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | (s.dataBits == 1 ? CS7 : CS8);
  if (s.parity == 2) t.c_cflag |= PARENB;
  if (s.parity == 3) t.c_cflag |= PARENB | PARODD;
  if (s.stopBits == 2 || s.stopBits == 3) t.c_cflag |= CSTOPB;  // no 1.5 stop bits: two
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (s.handshake == 1) t.c_cflag |= CRTSCTS;
  if (s.handshake == 2) {
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = 17;
    t.c_cc[VSTOP] = 19;
  }
  tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

std::string PortPath(int16_t port) {
  static const char* const kVars[] = {"MX_PORT_COM1", "MX_PORT_COM2", "MX_PORT_COM3", "MX_PORT_COM4",
                                      "MX_PORT_LPT1", "MX_PORT_LPT2", "MX_PORT_LPT3"};
  static const char* const kPaths[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3",
                                       "/dev/lp0",   "/dev/lp1",   "/dev/lp2"};
  if (port < 1 || port > 7) return {};
  const char* v = std::getenv(kVars[port - 1]);
  return v != nullptr && v[0] != 0 ? v : kPaths[port - 1];
}

int16_t OpenPort(int16_t channel, const PortSettings& settings) {
  if (channel < 0 || channel > 1) return -3;
  ClosePort(channel);
  if (settings.port == 8) {
    const int16_t err = OpenSpooler(gChannels[channel], settings.queue);
    if (err != 0) ClosePort(channel);
    return err;
  }
  const std::string path = PortPath(settings.port);
  if (path.empty()) return -3;
  // A plain file named as a port is written from its start; a device is never created.
  const int mode = channel == 1 ? O_RDWR : O_WRONLY;
  const int fd = ::open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -3;
  Channel& c = gChannels[channel];
  c.fd = fd;
  c.failed = false;
  c.terminal = isatty(fd) != 0;
  struct stat st {};
  if (c.terminal) {
    SetTerminal(fd, settings);
  } else if (channel == 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    ClosePort(channel);
    return -3;
  }
  return 0;
}

int16_t WritePort(int16_t channel, const char* bytes, int32_t count, bool (*keepWaiting)()) {
  if (channel < 0 || channel > 1) return -3;
  Channel& c = gChannels[channel];
  if (c.fd < 0 || c.failed) return c.failed ? 0 : -3;
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(c.fd, bytes + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      c.failed = true;
      return -3;
    }
    pollfd p{c.fd, POLLOUT, 0};
    if (::poll(&p, 1, 500) == 0 && keepWaiting != nullptr && !keepWaiting()) {
      GiveUpOutput(c);
      return -5;
    }
  }
  return 0;
}

int16_t WaitPortOutput(int16_t channel, bool (*keepWaiting)()) {
  if (channel < 0 || channel > 1) return -3;
  Channel& c = gChannels[channel];
  if (c.fd < 0) return -3;
  if (c.failed || !c.terminal) return 0;
  // The line's output queue is watched rather than drained in one call, so that a device that
  // holds the data back (flow control) leaves the user the choice to give up.
  int pending = 0;
  int quietPolls = 0;
  while (ioctl(c.fd, TIOCOUTQ, &pending) == 0 && pending > 0) {
    ::poll(nullptr, 0, 20);
    if (++quietPolls % 25 == 0 && keepWaiting != nullptr && !keepWaiting()) {
      GiveUpOutput(c);
      return -5;
    }
  }
  return tcdrain(c.fd) == 0 ? 0 : -3;
}

void ClosePort(int16_t channel) {
  if (channel < 0 || channel > 1) return;
  Channel& c = gChannels[channel];
  if (channel == 1 && c.terminal) tcflush(c.fd, TCIOFLUSH);
  if (c.fd >= 0) ::close(c.fd);
  if (!c.jobPath.empty()) ::unlink(c.jobPath.c_str());
  c = Channel{};
}

int16_t ReadPortPacket(uint8_t framing, uint8_t sync, int16_t length, char* bytes) {
  Channel& c = gChannels[1];
  if (c.fd < 0 || bytes == nullptr || length < 1 || length > 255 || (framing != 1 && framing != 2)) {
    return kNoPortInput;
  }
  const auto fits = [&](char ch) {
    const auto u = static_cast<uint8_t>(ch);
    return framing == 1 ? u == sync : (u & sync) != 0;
  };
  // At most one packet's bytes are taken from the line per call: what follows stays for the next.
  while (c.have < length) {
    char ch = 0;
    const ssize_t n = ::read(c.fd, &ch, 1);
    if (n != 1) return kNoPortInput;
    if (c.have == 0) {
      if (fits(ch)) c.packet[c.have++] = ch;
      continue;
    }
    // A first byte inside a packet of marked first bytes means bytes were lost: the packet starts
    // over from it.
    if (framing == 2 && fits(ch)) c.have = 0;
    c.packet[c.have++] = ch;
  }
  std::memcpy(bytes, c.packet, static_cast<size_t>(length));
  bytes[length] = 0;
  c.have = 0;
  return 0;
}

void PurgePortInput() {
  Channel& c = gChannels[1];
  c.have = 0;
  if (c.fd < 0) return;
  if (c.terminal) tcflush(c.fd, TCIFLUSH);
  char buf[256];
  // A line that keeps sending is not followed for ever: what comes later is read as new input.
  for (int i = 0; i < 64 && ::read(c.fd, buf, sizeof buf) > 0; ++i) {
  }
}

std::vector<std::string> ListSpoolerQueues() {
  std::vector<std::string> queues;
  char path[] = "/tmp/mxlpstatXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return queues;
  ::unlink(path);
  if (RunProgramWithin({"lpstat", "-e"}, fd, kSpoolerListSeconds) == 0 && lseek(fd, 0, SEEK_SET) == 0) {
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    // The list is read up to a bound: a spooler with more queues than that lists the first ones.
    while (text.size() < (1u << 20) && (n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    size_t at = 0;
    while (at < text.size() && queues.size() < 256) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (QueueNameOk(line)) queues.push_back(line);
      at = end + 1;
    }
  }
  ::close(fd);
  return queues;
}

int16_t SubmitSpoolerJob(int16_t channel) {
  if (channel < 0 || channel > 1) return -3;
  Channel& c = gChannels[channel];
  if (c.jobPath.empty()) return 0;
  if (c.failed || c.fd < 0 || fsync(c.fd) != 0) return -3;
  return RunProgramWithin({"lp", "-d", c.queue, "-o", "raw", "--", c.jobPath}, -1, kSpoolerJobSeconds) == 0 ? 0 : -3;
}

}  // namespace w32
