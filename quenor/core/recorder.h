// The measurement recorder: one tab-separated text file per Start with a
// header of the present quantities and one line per complete set of
// readings, and the countdown that ends a run after a set duration.
//
// Files are Windows-1251 text with CR LF line ends and a decimal comma in
// physical units, named from the UTC time of their creation,
// "day_month__hour_minute_second.txt", in the record folder.
#pragma once

#include <cstdint>
#include <string>

#include "common/core/clock.h"
#include "quenor/core/monitor_config.h"
#include "quenor/core/readings.h"

namespace quenor {

inline constexpr char kCannotCreateRecordText[] = "Не могу создать файл, ";
inline constexpr char kCannotWriteRecordText[] = "Не могу записать в файл, ";
inline constexpr char kRecordErrorCaption[] = "Увы ошибка";
inline constexpr char kBadDurationText[] = "Задан неверный формат времени";

// The record folder: $VQD_RECORDS when set, else
// $XDG_DATA_HOME/vqd/VarkonTXT (default ~/.local/share/vqd/VarkonTXT).
std::string RecordFolder();
// Makes the record folder and its parents when missing; false when it
// cannot be made.
bool MakeRecordFolder();

// "%.2u_%.2u__%.2u_%.2u_%.2u.txt" of the day, month, hour, minute, second.
std::string RecordFileName(const vqd::UtcTime& t);

// The first column of a record line. The computer's UTC time
// "hh:mm:ss,d\t" (tenths); the device time "hh:mm:ss,ss\t" when the rows
// have a "Время (tms)" row, except for an IEC 60870-5-101 device (port-1
// protocol vqd::kProtocolIec) whose last ASDU carried no time tag
// (kTypeMeasuredNormalized or kTypeMeasuredNoQuality).
std::string PcTimeColumn(const vqd::UtcTime& t);
std::string DeviceTimeColumn(const Readings& readings);
std::string RecordTimeColumn(const MonitorConfig& config, const Readings& readings, const vqd::UtcTime& now);

// A shown text as a record column: in physical mode the point of "%.3f"
// becomes a comma.
std::string RecordValue(const std::string& text, bool physical);

class MeasurementRecordFile {
 public:
  MeasurementRecordFile() = default;
  ~MeasurementRecordFile() { Close(); }
  MeasurementRecordFile(const MeasurementRecordFile&) = delete;
  MeasurementRecordFile& operator=(const MeasurementRecordFile&) = delete;

  // Creates a new file in folder (made when missing) named from now, and
  // writes the title line and the header of the present quantities. An
  // existing file is never replaced: a second file within the same second
  // gets "_2", "_3", ... before ".txt". false when no file could be made
  // (Path() is the path tried, Error() the reason); a file made whose
  // header could not be written is removed again.
  bool Create(const std::string& folder, const vqd::UtcTime& now, const PresentFlags& present);
  // Writes one line, whole or not at all: the time column, then the shown
  // text of every present quantity 0..37. false when the write failed, or
  // when the file is no longer at its path (removed, or its folder): the
  // file is then closed.
  bool WriteLine(const std::string& timeColumn, const ReadingTexts& texts, const PresentFlags& present,
                 bool physical);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  bool WriteText(const std::string& utf8);
  bool StillInPlace() const;

  int fd_ = -1;
  std::string path_;
  std::string error_;
};

// Reads a duration "hh : mm : ss": split at the first two ':', each part a
// decimal number after optional blanks; hours at most 24, minutes and
// seconds at most 60, none empty. false for anything else.
bool ParseRecordDuration(const std::string& text, int64_t& ms);

// The countdown of "Время записи": it ends on a deadline of the monotonic
// clock, however the time of day moves and however late the ticks come.
class RecordCountdown {
 public:
  // Starts from the duration text; false (not running) when the text is
  // wrong. The remaining text starts as the duration text.
  bool Start(const std::string& durationText);
  // A tick of the record timer: true when the time is up (the run ends; the
  // remaining text reads "00 : 00 : 00"), else the remaining text
  // "hh : mm : ss" counts down.
  bool Tick();
  void Stop() { running_ = false; }
  bool Running() const { return running_; }
  const std::string& RemainingText() const { return remaining_; }

 private:
  bool running_ = false;
  int64_t deadlineMs_ = 0;
  std::string remaining_ = "00 : 00 : 00";
};

}  // namespace quenor
