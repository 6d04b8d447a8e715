// The add-on log file: the reports of the add-ons' file operations, kept in one text file in the
// program's per-user settings folder. Add-ons hand texts only, never a path: the file's place is
// fixed here. The file is bounded: an append that would take it past its limit first drops its
// oldest lines, so that the newest reports stay; a single text longer than the limit keeps its start.
// Texts are stored with CR LF line ends; control characters an add-on hands become blanks.
#pragma once

#include <cstdint>
#include <string>

constexpr int64_t kAddOnLogLimit = 256 * 1024;
constexpr const char* kAddOnLogName = "Add-On Log.txt";

// <settings folder>/Add-On Log.txt.
std::string AddOnLogPath();

// A text an add-on handed, made fit for one log line: at most maxChars bytes, cut at the first line
// end or zero, every other control character a blank.
std::string CleanLogLine(const char* text, size_t maxChars);

// Appends text to the log at path (made with owner-only rights when missing; a link or anything but
// a plain file is refused). When the file would pass limit, its oldest part is dropped first (the
// file keeps whole lines). *dropped gets how many bytes went from the file's start (0 when none).
// False when the file cannot be opened or written; the file is then unchanged or holds whole texts.
bool AppendLogText(const std::string& path, const std::string& text, int64_t limit, int64_t* dropped);

// The file's text from offset to its end (empty when offset is at or past the end or the file is
// unreadable), at most limit bytes.
std::string ReadLogFrom(const std::string& path, int64_t offset, int64_t limit);

// The file's size, -1 when missing or not a plain file.
int64_t LogFileSize(const std::string& path);

// Empties the log (a missing file stays missing). False when it cannot be emptied.
bool ClearLogFile(const std::string& path);
