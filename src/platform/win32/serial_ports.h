// Ports for plotter output: serial ports 1 to 4 and parallel ports 5 to 7 are device paths (by
// default /dev/ttyS0 to /dev/ttyS3 and /dev/lp0 to /dev/lp2; MX_PORT_COM1 ... MX_PORT_COM4 and
// MX_PORT_LPT1 ... MX_PORT_LPT3 name others, a plain file among them). A terminal is set to the
// port settings with termios; writes are non-blocking and waited for with a poll that asks the
// caller whether to go on. Port 8 is the printer spooler. Channel 0 is the plotter's (written only),
// channel 1 the digitizer's (read and written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace w32 {

struct PortSettings {
  int16_t port;       // 1-4 serial, 5-7 parallel
  int16_t baud;       // 1: 300 ... 9: 57600; else 9600
  int16_t parity;     // 1 none, 2 even, 3 odd
  int16_t stopBits;   // 1 one, 2 one and a half (two are used), 3 two
  int16_t dataBits;   // 1: 7, 2: 8
  int16_t handshake;  // 1 hardware, 2 XON/XOFF, else none
  std::string queue;  // port 8: the spooler's queue (empty: the first it lists)
};

// The device path of a port (empty for a number outside 1..7).
std::string PortPath(int16_t port);
// Opens channel 0 or 1 on the port: 0, or -3 when it cannot be opened.
int16_t OpenPort(int16_t channel, const PortSettings& settings);
// Writes all bytes; while the device is not ready keepWaiting is asked (nil: wait on). 0, -3 on a
// failure (later writes are dropped until the port is reopened) or -5 when the user cancelled (the
// line's output queue is dropped and later writes do nothing).
int16_t WritePort(int16_t channel, const char* bytes, int32_t count, bool (*keepWaiting)());
// Waits until a terminal has sent everything, asking keepWaiting about every half second while it
// has not (nil: wait on). Nothing to wait for on a failed port or one that is no terminal. 0, -3, or
// -5 when the user gave up (what the line held is dropped, later writes do nothing).
int16_t WaitPortOutput(int16_t channel, bool (*keepWaiting)() = nullptr);
// Ends the channel; a spooler job not submitted is dropped, the digitizer channel's unread input is
// discarded.
void ClosePort(int16_t channel);

// The digitizer channel's packets. framing 1: a packet begins with the byte sync; framing 2: its first
// byte has one of the bits of sync set. A first byte that does not fit is dropped and the next one
// read at once; then the remaining length - 1 bytes are read, over as many calls as they take to
// come. A complete packet is copied into bytes (room for length + 1) with a zero byte behind it: 0.
// -9 while no complete packet is there (nothing waiting, a read error, a closed channel), and for a
// length outside 1..255 or a framing other than 1 and 2.
constexpr int16_t kNoPortInput = -9;
int16_t ReadPortPacket(uint8_t framing, uint8_t sync, int16_t length, char* bytes);
// Drops what the digitizer channel holds unread, with a packet partly read.
void PurgePortInput();

// The spooler (port 8): the bytes of a plot are collected in a job file, which SubmitSpoolerJob
// hands to `lp -d QUEUE -o raw --` (by argument vector, no shell); 0, or -3 when the spooler
// refuses it. The queues are those `lpstat -e` lists (none when it cannot run).
std::vector<std::string> ListSpoolerQueues();
// Runs a program found on PATH with its arguments (no shell, standard input from /dev/null), its
// standard output into outFd when that is 0 or more: its exit status, -1 when it could not run. A
// program still running after the given seconds is killed with what it started: -1 too, so that a
// print system that has stopped answering holds the program up only that long.
int RunProgramWithin(const std::vector<std::string>& args, int outFd, int seconds);
constexpr int kSpoolerListSeconds = 5;
constexpr int kSpoolerJobSeconds = 60;
int16_t SubmitSpoolerJob(int16_t channel);

}  // namespace w32
