// The record files and the recording countdown.
#include "quenor/core/recorder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/core/text.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/net_time.h"

namespace quenor {
namespace {

namespace fs = std::filesystem;

// Compares record files byte by byte with what the recorder should have written, and checks the
// time column, the duration parser and the countdown by plain calls. The file tests share a
// fixture that gives each a temporary folder, three present quantities and ready-made value texts.
// They create a file, add lines, and read it back from disk once it is closed or has failed.
// Reading is binary, so the CR LF line ends and the Windows-1251 bytes are compared as they stand.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The date is fixed at 5 March 2025, which is why the record names below begin with 05_03.
vqd::UtcTime At(int hour, int minute, int second, int ms) { return vqd::test::Utc(2025, 3, 5, hour, minute, second, ms); }

class RecordFile : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vqd_records_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    base = tmpl;
    // Only the base exists at this point; the records folder is left for the code under test to
    // make.
    folder = base + "/records";
    present.fill(0);
    // These three flags decide the columns: Ua, Ib and F, in that order, in both the heading and
    // the lines.
    present[kQUa] = present[kQIb] = present[kQf] = 1;
  }
  void TearDown() override { fs::remove_all(base); }

  // The codes 5000, 4000 and 5000 stay as they are in code mode; in physical mode they read
  // 57.735, 4.000 and 50.000.
  ReadingTexts Texts(bool physical) {
    Readings r;
    r.codes[kQUa] = 5000;
    r.codes[kQIb] = 4000;
    r.frequency = 5000;
    return FormatReadings(r, DefaultScaleFactors(), physical, false);
  }

  std::string base;
  std::string folder;
  PresentFlags present;
};

TEST_F(RecordFile, HeaderAndLinesInWindows1251WithCrLf) {
  MeasurementRecordFile file;
  ASSERT_TRUE(file.Create(folder, At(14, 7, 9, 0), present)) << file.Error();
  EXPECT_EQ(file.Path(), folder + "/05_03__14_07_09.txt");
  ASSERT_TRUE(file.WriteLine(PcTimeColumn(At(10, 7, 12, 345)), Texts(true), present, true));
  ASSERT_TRUE(file.WriteLine(PcTimeColumn(At(10, 7, 12, 845)), Texts(false), present, false));
  file.Close();
  // The heading repeats the file name without its extension, then comes an empty line. Physical
  // values carry a decimal comma instead of the point in the texts, and every column, the last
  // included, ends with a tab.
  const std::string expected = vqd::Utf8ToCp1251(
      "05_03__14_07_09\r\n\r\n"
      "Время    \tUa\tIb\tF\t\r\n"
      "10:07:12,3\t57,735\t4,000\t50,000\t\r\n"
      "10:07:12,8\t5000\t4000\t5000\t\r\n");
  EXPECT_EQ(ReadFile(folder + "/05_03__14_07_09.txt"), expected);
}

TEST_F(RecordFile, TwoStartsInOneSecondKeepBothFiles) {
  MeasurementRecordFile first;
  ASSERT_TRUE(first.Create(folder, At(14, 7, 9, 100), present));
  ASSERT_TRUE(first.WriteLine("x\t", Texts(false), present, false));
  first.Close();
  MeasurementRecordFile second;
  // Only the milliseconds differ from the first start and the name does not hold them, so the
  // second file needs the suffix _2, which its heading shows too.
  ASSERT_TRUE(second.Create(folder, At(14, 7, 9, 900), present));
  EXPECT_EQ(second.Path(), folder + "/05_03__14_07_09_2.txt");
  // The first file still has its line, so the second start neither emptied it nor wrote into it.
  EXPECT_NE(ReadFile(folder + "/05_03__14_07_09.txt").find("x\t5000"), std::string::npos);
  EXPECT_EQ(ReadFile(second.Path()).substr(0, 17), "05_03__14_07_09_2");
}

TEST_F(RecordFile, FailuresAreReported) {
  // A folder that cannot be made.
  MeasurementRecordFile file;
  // A regular file stands where the parent folder should be, so no folder can be made below it,
  // whatever the user's rights.
  std::ofstream(base + "/plain") << "x";
  EXPECT_FALSE(file.Create(base + "/plain/records", At(1, 2, 3, 0), present));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Error().empty());

  // A write that the file system refuses (the file-size limit reached).
  ASSERT_TRUE(file.Create(folder, At(1, 2, 3, 0), present));
  bool ok = true;
  {
    const vqd::test::FileSizeLimit limit(64);
    for (int i = 0; i < 10 && ok; ++i) ok = file.WriteLine("10:07:12,3\t", Texts(true), present, true);
  }
  EXPECT_FALSE(ok);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Error().empty());
  // What was written ends with a whole line: the one that did not fit left
  // nothing of itself.
  const std::string written = ReadFile(file.Path());
  // With fewer than two bytes the substr below would throw instead of failing the test.
  ASSERT_GE(written.size(), 2u);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
}

TEST_F(RecordFile, FolderFromTheEnvironment) {
  setenv("VQD_RECORDS", folder.c_str(), 1);
  EXPECT_EQ(RecordFolder(), folder);
  EXPECT_TRUE(MakeRecordFolder());
  EXPECT_TRUE(fs::is_directory(folder));
  unsetenv("VQD_RECORDS");
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied because the setenv that follows may invalidate the pointer getenv returned.
  const std::string saved = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", base.c_str(), 1);
  EXPECT_EQ(RecordFolder(), base + "/vqd/VarkonTXT");
  if (oldXdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST(RecordTime, DeviceOrComputerTime) {
  MonitorConfig config;
  Readings r;
  r.deviceMs = 12340;
  // The hour sits in the high byte and the minute in the low one: 10:07 is 0x0A07.
  r.deviceHourMinute = 10 << 8 | 7;
  const vqd::UtcTime pc = At(10, 7, 12, 345);
  EXPECT_EQ(RecordTimeColumn(config, r, pc), "10:07:12,3\t");
  config.rows = {{"Время (tms)", "0x001E", "2"}};
  EXPECT_EQ(RecordTimeColumn(config, r, pc), "10:07:12,34\t");
  // 59.997 s is cut to 59,99; rounding would give 60,00, which is no valid second.
  r.deviceMs = 59997;
  EXPECT_EQ(RecordTimeColumn(config, r, pc), "10:07:59,99\t");
  // An IEC 60870-5-101 device whose values came without a time tag.
  config.deviceProtocol = 1;
  r.lastAsduType = 9;
  EXPECT_EQ(RecordTimeColumn(config, r, pc), "10:07:12,3\t");
  r.lastAsduType = 36;
  EXPECT_EQ(RecordTimeColumn(config, r, pc), "10:07:59,99\t");
}

TEST(RecordDuration, Texts) {
  // The spaces are optional and the upper bounds are included: 24:60:60 is 86400 + 3600 + 60 =
  // 90060 s. An empty or missing field is refused.
  const struct {
    const char* text;
    bool ok;
    int64_t ms;
  } cases[] = {
      {"00 : 00 : 15", true, 15000},   {"00 : 01 : 30", true, 90000}, {"24:60:60", true, 90060000},
      {"1:2:3", true, 3723000},        {"25 : 00 : 00", false, 0},    {"00 :  : 15", false, 0},
      {"00 : 61 : 00", false, 0},      {"00 : 00", false, 0},         {"", false, 0},
      {"-1 : 00 : 00", false, 0},
  };
  for (const auto& c : cases) {
    int64_t ms = 0;
    EXPECT_EQ(ParseRecordDuration(c.text, ms), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    }
  }
}

TEST(RecordCountdownTest, CountsDownAndEndsOnTheMonotonicDeadline) {
  vqd::VirtualClock clock;
  vqd::ScopedClock use(&clock);
  vqd::UtcTime t = At(23, 59, 45, 0);
  clock.SetUtc(t);
  RecordCountdown countdown;
  EXPECT_FALSE(countdown.Start("25 : 00 : 00"));
  EXPECT_FALSE(countdown.Running());
  ASSERT_TRUE(countdown.Start("00 : 01 : 30"));
  EXPECT_EQ(countdown.RemainingText(), "00 : 01 : 30");
  // At 0.5 s there are 89.5 s left, shown rounded up as 01:30; at 1 s exactly 89 are left and the
  // text changes.
  clock.SleepMs(500);
  EXPECT_FALSE(countdown.Tick());
  EXPECT_EQ(countdown.RemainingText(), "00 : 01 : 30");
  clock.SleepMs(500);
  EXPECT_FALSE(countdown.Tick());
  EXPECT_EQ(countdown.RemainingText(), "00 : 01 : 29");
  // The time of day jumps (midnight passes, the clock is set back): the
  // countdown does not care.
  t.hour = 3;
  clock.SetUtc(t);
  clock.SleepMs(60000);
  EXPECT_FALSE(countdown.Tick());
  EXPECT_EQ(countdown.RemainingText(), "00 : 00 : 29");
  // A tick that comes long after the deadline still ends the run.
  clock.SleepMs(120000);
  // 181 s have passed of 90: the remainder stops at zero and does not go negative.
  EXPECT_TRUE(countdown.Tick());
  EXPECT_EQ(countdown.RemainingText(), "00 : 00 : 00");
  EXPECT_FALSE(countdown.Running());
}

}  // namespace
}  // namespace quenor
