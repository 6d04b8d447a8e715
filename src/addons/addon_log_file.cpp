/*
 * Appends to, trims, reads and empties a text file of bounded size. Each call opens the file by
 * its path and closes it again, so nothing is remembered between calls; a caller that keeps an
 * offset into the file must lower it by the dropped count an append reports. An append that fits
 * is written at the end, and one that does not goes through a second file that replaces the first.
 */
#include "addons/addon_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/toolbox/files.h"

namespace {

// Opens the log without following a link; the descriptor or -1 (also for anything but a plain file).
int OpenLogFd(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The check is made on the open descriptor, not on the path, so it describes the very file that
  // will be read or written.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* p, size_t n) {
  // A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
  // interrupted call is repeated; a result of 0 counts as failure, as the loop might otherwise not
  // end.
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAt(int fd, int64_t offset, size_t n, std::string* out) {
  out->assign(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, out->data() + got, n - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  out->resize(got);
  return got == n;
}

}  // namespace

std::string AddOnLogPath() { return tb::GetConfigFolderPath() + "/" + kAddOnLogName; }

std::string CleanLogLine(const char* text, size_t maxChars) {
  std::string line;
  if (text == nullptr) return line;
  for (size_t i = 0; i < maxChars && text[i] != '\0' && text[i] != '\r' && text[i] != '\n'; ++i) {
    // Without the unsigned type, bytes from 128 up could be negative and count as control
    // characters: 0xE9 would be -23 and turn into a blank.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    line.push_back(c < 32 || c == 127 ? ' ' : static_cast<char>(c));
  }
  return line;
}

bool AppendLogText(const std::string& path, const std::string& text, int64_t limit, int64_t* dropped) {
  if (dropped != nullptr) *dropped = 0;
  if (limit <= 0) return false;
  const std::string piece = static_cast<int64_t>(text.size()) > limit ? text.substr(0, static_cast<size_t>(limit)) : text;
  const int fd = OpenLogFd(path, O_RDWR | O_CREAT);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  const int64_t size = st.st_size;
  // With a limit of 1000, a text of 100 bytes and a file of 950, room is 900: the last 900 bytes
  // are read from offset 50.
  const int64_t room = limit - static_cast<int64_t>(piece.size());
  if (size <= room) {
    const bool ok = lseek(fd, 0, SEEK_END) >= 0 && WriteAll(fd, piece.data(), piece.size());
    close(fd);
    return ok;
  }
  // The newest whole lines that leave room for the text go into a new file, which takes the log's
  // place in one step: a failure on the way leaves the old log as it was.
  std::string kept;
  if (room > 0) {
    const int64_t from = size - room;
    if (!ReadAt(fd, from, static_cast<size_t>(room), &kept)) {
      close(fd);
      return false;
    }
    // The cut may fall inside a line, so everything up to the first line end goes. With no line
    // end in the piece, nothing is kept.
    const size_t lineEnd = kept.find('\n');
    kept = lineEnd == std::string::npos ? std::string() : kept.substr(lineEnd + 1);
  }
  close(fd);
  const std::string fresh = path + ".new";
  unlink(fresh.c_str());
  const int out = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return false;
  bool ok = WriteAll(out, kept.data(), kept.size()) && WriteAll(out, piece.data(), piece.size());
  // The close comes first in the expression so that it runs even after a failed write; its own
  // failure counts too.
  ok = close(out) == 0 && ok;
  if (!ok || rename(fresh.c_str(), path.c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  if (dropped != nullptr) *dropped = size - static_cast<int64_t>(kept.size());
  return true;
}

std::string ReadLogFrom(const std::string& path, int64_t offset, int64_t limit) {
  std::string text;
  const int fd = OpenLogFd(path, O_RDONLY);
  if (fd < 0) return text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && offset >= 0 && offset < st.st_size && limit > 0) {
    ReadAt(fd, offset, static_cast<size_t>(std::min<int64_t>(st.st_size - offset, limit)), &text);
  }
  close(fd);
  return text;
}

int64_t LogFileSize(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

bool ClearLogFile(const std::string& path) {
  struct stat st {};
  // A missing file counts as emptied; other failures of lstat do not.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  const int fd = OpenLogFd(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ftruncate(fd, 0) == 0;
  close(fd);
  return ok;
}
