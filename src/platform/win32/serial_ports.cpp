#include "platform/win32/serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace w32 {

namespace {

struct Channel {
  int fd = -1;
  bool failed = false;
  bool terminal = false;
};
Channel gChannels[2];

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
  const std::string path = PortPath(settings.port);
  if (path.empty()) return -3;
  // A plain file named as a port is written from its start; a device is never created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -3;
  Channel& c = gChannels[channel];
  c.fd = fd;
  c.failed = false;
  c.terminal = isatty(fd) != 0;
  struct stat st {};
  if (c.terminal) {
    SetTerminal(fd, settings);
  } else if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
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
    if (::poll(&p, 1, 500) == 0 && keepWaiting != nullptr && !keepWaiting()) return -5;
  }
  return 0;
}

int16_t WaitPortOutput(int16_t channel) {
  if (channel < 0 || channel > 1) return -3;
  Channel& c = gChannels[channel];
  if (c.fd < 0) return -3;
  if (c.terminal && tcdrain(c.fd) != 0) return -3;
  return 0;
}

void ClosePort(int16_t channel) {
  if (channel < 0 || channel > 1) return;
  Channel& c = gChannels[channel];
  if (c.fd >= 0) ::close(c.fd);
  c = Channel{};
}

}  // namespace w32
