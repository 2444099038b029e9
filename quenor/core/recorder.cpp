/*
 * Turns readings into the columns of a record file, writes that file, and times the run.
 * RecordTimeColumn picks the text that WriteLine puts first; the header and the lines both go
 * through WriteText, which converts UTF-8 to Windows-1251, expands the line ends and writes the
 * bytes. A descriptor of -1 means that no file is open, and a failed write closes the file and
 * keeps its reason in error_. The countdown knows nothing of the file: Tick reports that the time
 * is up, and ending the run is left to its caller.
 */
#include "quenor/core/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/core/config_folder.h"
#include "common/core/format.h"
#include "common/core/protocol_code.h"
#include "common/core/text.h"
#include "common/core/user_folders.h"

namespace quenor {

namespace {

// Text-mode line ends of the records.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// One part of a duration: blanks, then at least one decimal digit; the
// value, or -1 when the part is empty or holds no number.
long long DurationPart(const std::string& part) {
  size_t i = 0;
  while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
  // The digit check refuses signs too, so "-5" gives -1 here and cannot reach the parser as a
  // negative value.
  if (i >= part.size() || part[i] < '0' || part[i] > '9') return -1;
  return vqd::ParseLeadingInt(part.substr(i));
}

}  // namespace

std::string RecordFolder() {
  // A relative path in VQD_RECORDS is passed over like an empty one, and the user data folder is
  // used. The result is empty when that is unknown too.
  if (const char* env = std::getenv("VQD_RECORDS"); env && env[0] == '/') return env;
  const std::string base = vqd::UserDataFolder();
  if (base.empty()) return {};
  return base + "/vqd/VarkonTXT";
}

bool MakeRecordFolder() { return vqd::MakeFolders(RecordFolder(), 0755); }

std::string RecordFileName(const vqd::UtcTime& t) {
  // 7 March, 09:05:02 gives "07_03__09_05_02.txt". The name holds no year, so files of different
  // years can meet; Create then adds its suffix.
  return vqd::Format("%.2u_%.2u__%.2u_%.2u_%.2u.txt", static_cast<unsigned>(t.day), static_cast<unsigned>(t.month),
                     static_cast<unsigned>(t.hour), static_cast<unsigned>(t.minute), static_cast<unsigned>(t.second));
}

std::string PcTimeColumn(const vqd::UtcTime& t) {
  // Tenths are cut, not rounded: 987 ms gives 9, so the digit cannot become 10.
  return vqd::Format("%.2u:%.2u:%.2u,%.1u\t", static_cast<unsigned>(t.hour), static_cast<unsigned>(t.minute),
                     static_cast<unsigned>(t.second), static_cast<unsigned>(t.millisecond / 100));
}

std::string DeviceTimeColumn(const Readings& readings) {
  std::string seconds = SecondsText(readings.deviceMs);
  if (const size_t point = seconds.find('.'); point != std::string::npos) seconds[point] = ',';
  // The hour is in the high byte and the minute in the low one: 0x0E1E gives "14:30:".
  return vqd::Format("%.2d:%.2d:", readings.deviceHourMinute >> 8, readings.deviceHourMinute & 0xFF) + seconds + "\t";
}

std::string RecordTimeColumn(const MonitorConfig& config, const Readings& readings, const vqd::UtcTime& now) {
  const uint8_t type = readings.lastAsduType;
  const bool untimedIec101 = config.deviceProtocol == vqd::kProtocolIec &&
                             (type == kTypeMeasuredNormalized || type == kTypeMeasuredNoQuality);
  if (config.HasDeviceTime() && !untimedIec101) return DeviceTimeColumn(readings);
  return PcTimeColumn(now);
}

std::string RecordValue(const std::string& text, bool physical) {
  std::string out = text;
  // "220.125" has its point fourth from the end and becomes "220,125"; a text with another
  // character there stays as it is. The size test keeps the index from wrapping below zero.
  if (physical && out.size() >= 4 && out[out.size() - 4] == '.') out[out.size() - 4] = ',';
  return out;
}

bool MeasurementRecordFile::Create(const std::string& folder, const vqd::UtcTime& now, const PresentFlags& present) {
  Close();
  error_.clear();
  const std::string name = RecordFileName(now);
  const std::string stem = name.substr(0, name.size() - 4);
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  // Set before the folder is made, so that Path() names the file even when that step fails.
  path_ = dir + name;
  if (!vqd::MakeFolders(folder, 0755)) {
    error_ = std::strerror(errno);
    return false;
  }
  std::string title = stem;
  // The first pass tries the plain name, the later ones "_2" to "_999". If all are taken, fd_
  // stays negative and EEXIST becomes the reported error.
  for (int n = 1; n < 1000; ++n) {
    if (n > 1) {
      title = stem + vqd::Format("_%d", n);
      path_ = dir + title + ".txt";
    }
    // O_EXCL makes the test for an existing file and the creation one step, so a file made by
    // another process in between is not overwritten.
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  std::string header = title + "\n\nВремя    \t";
  // WriteLine walks the quantities in the same order and skips by the same test. It must get the
  // same flags as Create, or values land under the wrong labels.
  for (int q = 0; q < kReadingCount; ++q) {
    if (present[static_cast<size_t>(q)] == 1) header += std::string(RecordLabel(q)) + "\t";
  }
  header += "\n";
  // WriteText has already closed the file when it fails, so removing the name is all that remains.
  if (WriteText(header)) return true;
  // A file without its header is no record: none is left behind.
  unlink(path_.c_str());
  return false;
}

bool MeasurementRecordFile::WriteLine(const std::string& timeColumn, const ReadingTexts& texts,
                                      const PresentFlags& present, bool physical) {
  if (!IsOpen()) return false;
  // Lines written into a file that is no longer there (removed, or its
  // folder) would be lost without a word.
  if (!StillInPlace()) {
    error_ = std::strerror(ENOENT);
    Close();
    return false;
  }
  std::string line = timeColumn;
  for (int q = 0; q < kReadingCount; ++q) {
    if (present[static_cast<size_t>(q)] == 1) line += RecordValue(texts.values[static_cast<size_t>(q)], physical) + "\t";
  }
  line += "\n";
  return WriteText(line);
}

bool MeasurementRecordFile::StillInPlace() const {
  struct stat open {};
  struct stat named {};
  // A deleted file can still be written through its descriptor, so the link count is checked;
  // device and inode then show whether the path still leads to this same file.
  if (fstat(fd_, &open) != 0 || open.st_nlink == 0) return false;
  return stat(path_.c_str(), &named) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool MeasurementRecordFile::WriteText(const std::string& utf8) {
  const std::string bytes = WithCrLf(vqd::Utf8ToCp1251(utf8));
  const off_t start = lseek(fd_, 0, SEEK_CUR);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure as well, since repeating it could loop forever.
    if (n <= 0) {
      error_ = n < 0 ? std::strerror(errno) : "nothing written";
      // A text is written whole or not at all: a full disk leaves no cut
      // line behind.
      if (done > 0 && start >= 0 && ftruncate(fd_, start) != 0) error_ += ", " + std::string(std::strerror(errno));
      // Cutting the file does not move the write offset, so going on with this descriptor could
      // leave a gap of zero bytes.
      Close();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void MeasurementRecordFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool ParseRecordDuration(const std::string& text, int64_t& ms) {
  const size_t c1 = text.find(':');
  if (c1 == std::string::npos) return false;
  const size_t c2 = text.find(':', c1 + 1);
  if (c2 == std::string::npos) return false;
  const long long h = DurationPart(text.substr(0, c1));
  const long long m = DurationPart(text.substr(c1 + 1, c2 - c1 - 1));
  const long long s = DurationPart(text.substr(c2 + 1));
  if (h < 0 || h > 24 || m < 0 || m > 60 || s < 0 || s > 60) return false;
  // "01 : 30 : 05" gives (1 * 60 + 30) * 60 + 5 = 5405 s, so 5405000 ms. The limits are inclusive,
  // and ms is left untouched when the text is refused.
  ms = ((h * 60 + m) * 60 + s) * 1000;
  return true;
}

bool RecordCountdown::Start(const std::string& durationText) {
  // Cleared first, so that a wrong text also ends a countdown already running.
  running_ = false;
  remaining_ = durationText;
  int64_t ms = 0;
  if (!ParseRecordDuration(durationText, ms)) return false;
  deadlineMs_ = vqd::GetClock().NowMs() + ms;
  running_ = true;
  return true;
}

bool RecordCountdown::Tick() {
  if (!running_) return false;
  const int64_t left = deadlineMs_ - vqd::GetClock().NowMs();
  if (left <= 0) {
    running_ = false;
    remaining_ = "00 : 00 : 00";
    return true;
  }
  // Rounded up: 4001 ms left shows 5 seconds, and zero does not appear before the deadline.
  const int64_t seconds = (left + 999) / 1000;
  remaining_ = vqd::Format("%.2d : %.2d : %.2d", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                           static_cast<int>(seconds % 60));
  return false;
}

}  // namespace quenor
