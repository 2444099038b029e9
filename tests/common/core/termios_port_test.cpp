// The termios backend on real pseudo-terminals. These tests wait for the
// kernel to move bytes between the two ends, each wait ending as soon as the
// bytes are there.
#include "common/core/termios_port.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/core/serial_link.h"
#include "tests/support/scoped_env.h"

// The port's wait for written bytes to leave, before it changes the line
// mode, goes through this stand-in: the next drainFailures calls fail with
// drainErrno, the others are the C library's own.
namespace {
// Counts the failing calls too. TearDown does not reset it, so a test that reads it has to set it
// to zero first.
int drainCalls = 0;
int drainFailures = 0;
int drainErrno = 0;
}  // namespace

// Defined in the test program with C linkage, this takes the place of the C library's function of
// the same name, so the port's own calls arrive here without any hook in the port.
extern "C" int tcdrain(int fd) {
  ++drainCalls;
  if (drainFailures > 0) {
    --drainFailures;
    errno = drainErrno;
    return -1;
  }
  // RTLD_NEXT finds the definition that comes after this one; calling tcdrain by name would only
  // come back here. The lookup is done once, at the first call that is not made to fail.
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "tcdrain"));
  return real(fd);
}

namespace vqd {
namespace {

// Gives each test a fresh pseudo-terminal pair. The port opens the slave by its path and the test
// plays the device on the master. slave_ stays open beside the port, so tests can ask the kernel
// for the settings directly.
class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    const char* name = ttyname(slave_);
    ASSERT_NE(name, nullptr);
    slavePath_ = name;
  }
  void TearDown() override {
    // A test that stops early may leave failures over, which would then hit the drains of the next
    // test.
    drainFailures = 0;
    // CloseMaster sets the descriptor to -1, so it is not closed twice; by then the number could
    // belong to another file.
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  void CloseMaster() {
    close(master_);
    master_ = -1;
  }

  // Reads n bytes from fd, waiting at most maxMs for them in all.
  static std::vector<uint8_t> ReadFd(int fd, size_t n, int maxMs) {
    std::vector<uint8_t> got;
    // One deadline for the whole read: each poll gets just the time left, so bytes that trickle in
    // cannot stretch it. On time-out, hang-up or error the bytes so far are returned, and callers
    // notice the short result by comparing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (got.size() < n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
      uint8_t buf[4096];
      const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), buf, buf + r);
    }
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

TermiosSettings ReadBack(int fd) {
  TermiosSettings s;
  // An ASSERT cannot be used in a function that returns a value, so a failed read is recorded and
  // the default settings are returned.
  EXPECT_TRUE(ReadTermiosSettings(fd, s));
  return s;
}

TEST_F(Pty, ModesReadBackFromTheDriver) {
  TermiosPortOpener opener;
  ScopedPortOpener scope(&opener);
  struct Case {
    const char* text;
    uint32_t baud;
    speed_t standard;  // B-constant, 0 for a rate without one
    bool twoStopBits;
  };
  const Case cases[] = {
      {"9600,N,7,2", 9600, B9600, true},   {"76800,N,8,1", 76800, 0, false}, {"4800,N,8,1", 4800, B4800, false},
      {"19200,E,8,1", 19200, B19200, false}, {"14400,N,8,2", 14400, 0, true}, {"56000,N,8,1", 56000, 0, false},
      {"64000,O,8,1", 64000, 0, false},   {"115200,N,8,1", 115200, B115200, false},
  };
  SerialLink link;
  ASSERT_EQ(link.Open(slavePath_), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(link.SetMode(c.text), 1);
    // Read through the fixture's own descriptor, so this checks what the driver holds and not what
    // the link remembers.
    const TermiosSettings s = ReadBack(slave_);
    EXPECT_EQ(DecodeTermiosSettings(s).baud, c.baud);
    EXPECT_EQ(s.ospeed, c.baud);
    EXPECT_EQ((s.cflag & CSTOPB) != 0, c.twoStopBits);
    termios t;
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    // A rate with a B-constant must be set by that constant. The others, such as 76800, carry the
    // marker from TermiosBaudOther in the CBAUD bits, and the number itself is in ospeed.
    if (c.standard) EXPECT_EQ(cfgetospeed(&t), c.standard);
    else EXPECT_EQ(t.c_cflag & CBAUD, TermiosBaudOther());
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // With VMIN and VTIME both 0 a read returns at once with whatever is queued, which the link
    // needs for reads that do not wait.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(link.LastMode().baud, c.baud);
    EXPECT_FALSE(link.LastMode().dtr);
    EXPECT_TRUE(link.LastMode().rts);
  }
}

TEST_F(Pty, PortReportsTheModeItSet) {
  auto port = OpenTermiosPort(slavePath_);
  ASSERT_NE(port, nullptr);
  LineMode m;
  m.baud = 76800;
  m.stopBits = StopBits::Two;
  m.dtr = true;
  m.rts = false;
  // A pseudo-terminal has no modem control lines. That must not make the call fail, and the DTR
  // and RTS states read back below are the ones asked for here.
  ASSERT_TRUE(port->SetLineMode(m));
  LineMode got;
  ASSERT_TRUE(port->GetLineMode(got));
  EXPECT_EQ(got.baud, 76800u);
  EXPECT_EQ(got.stopBits, StopBits::Two);
  EXPECT_TRUE(got.dtr);
  EXPECT_FALSE(got.rts);

  // One and a half stop bits do not exist here: refused, nothing changes.
  LineMode half = m;
  // Differs from the rate in force, so a refusal that had already applied part of the mode would
  // show as 9600.
  half.baud = 9600;
  half.stopBits = StopBits::OnePointFive;
  EXPECT_FALSE(port->SetLineMode(half));
  ASSERT_TRUE(port->GetLineMode(got));
  EXPECT_EQ(got.baud, 76800u);
  EXPECT_EQ(got.stopBits, StopBits::Two);
}

TEST_F(Pty, ModeChangesOnlyAfterTheWrittenBytesHaveLeft) {
  auto port = OpenTermiosPort(slavePath_);
  ASSERT_NE(port, nullptr);
  LineMode m;
  m.baud = 76800;
  // A drain interrupted by a signal is waited for again.
  drainCalls = 0;
  // Two interrupted drains and then the real one make the three calls expected below.
  drainFailures = 2;
  drainErrno = EINTR;
  ASSERT_TRUE(port->SetLineMode(m));
  EXPECT_EQ(drainCalls, 3);
  LineMode got;
  ASSERT_TRUE(port->GetLineMode(got));
  EXPECT_EQ(got.baud, 76800u);

  // A drain that fails otherwise: the bytes may still be leaving, so the
  // mode stays.
  LineMode slow = m;
  slow.baud = 4800;
  // Just one failure is armed, so a port that wrongly tried again would succeed and switch to
  // 4800. Only EINTR may be retried; EIO has to end the change.
  drainFailures = 1;
  drainErrno = EIO;
  EXPECT_FALSE(port->SetLineMode(slow));
  ASSERT_TRUE(port->GetLineMode(got));
  EXPECT_EQ(got.baud, 76800u);
}

TEST(TermiosSettingsBuilder, FramingAndRawMode) {
  struct Case {
    uint32_t baud;
    uint8_t dataBits;
    Parity parity;
    StopBits stop;
    uint32_t size;
    uint32_t parityBits;
  };
  // CMSPAR makes the parity bit a fixed one: with PARODD it is 1, which is mark, and without it 0,
  // which is space.
  const Case cases[] = {
      {9600, 7, Parity::None, StopBits::Two, CS7, 0},
      {19200, 8, Parity::Even, StopBits::One, CS8, PARENB},
      {4800, 8, Parity::Odd, StopBits::One, CS8, PARENB | PARODD},
      {76800, 8, Parity::Mark, StopBits::One, CS8, PARENB | CMSPAR | PARODD},
      {14400, 6, Parity::Space, StopBits::Two, CS6, PARENB | CMSPAR},
      {1200, 5, Parity::None, StopBits::One, CS5, 0},
  };
  // Start from a cooked terminal with flow control and the opposite framing.
  TermiosSettings cooked;
  cooked.iflag = ICRNL | IXON | IXOFF | INPCK | ISTRIP | IGNBRK;
  cooked.oflag = OPOST | ONLCR;
  cooked.lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  // HUPCL is set as a witness: the builder edits the settings it is given and must keep the bits
  // that neither framing nor raw mode concerns.
  cooked.cflag = B38400 | CS8 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL;
  cooked.vmin = 1;
  cooked.vtime = 5;
  cooked.ispeed = cooked.ospeed = 38400;
  for (const Case& c : cases) {
    LineMode m;
    m.baud = c.baud;
    m.dataBits = c.dataBits;
    m.parity = c.parity;
    m.stopBits = c.stop;
    SCOPED_TRACE(DescribeLineMode(m));
    // A copy for each case, so every mode starts from the cooked terminal and not from the result
    // of the case before.
    TermiosSettings s = cooked;
    ASSERT_TRUE(BuildTermiosSettings(m, s));
    EXPECT_EQ(s.cflag & CSIZE, c.size);
    EXPECT_EQ(s.cflag & (PARENB | PARODD | CMSPAR), c.parityBits);
    EXPECT_EQ((s.cflag & CSTOPB) != 0, c.stop == StopBits::Two);
    // CLOCAL makes the driver ignore the carrier line and CREAD turns the receiver on; without
    // CREAD no input would arrive.
    EXPECT_EQ(s.cflag & (CLOCAL | CREAD), static_cast<uint32_t>(CLOCAL | CREAD));
    EXPECT_EQ(s.cflag & CRTSCTS, 0u);
    EXPECT_NE(s.cflag & HUPCL, 0u);  // what raw mode does not concern stays
    EXPECT_EQ(s.iflag & (ICRNL | IXON | IXOFF | INPCK | ISTRIP | IGNBRK), 0u);
    EXPECT_EQ(s.oflag & OPOST, 0u);
    EXPECT_EQ(s.lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(s.vmin, 0);
    EXPECT_EQ(s.vtime, 0);
    EXPECT_EQ(s.ospeed, c.baud);
    // Decoding must undo building, mark and space parity included.
    EXPECT_TRUE(DecodeTermiosSettings(s).SameFraming(m));
  }
}

TEST(TermiosSettingsBuilder, BaudCodes) {
  const std::pair<uint32_t, uint32_t> standard[] = {{1200, B1200}, {4800, B4800}, {9600, B9600},
                                                    {19200, B19200}, {38400, B38400}, {115200, B115200}};
  for (const auto& [baud, code] : standard) {
    TermiosSettings s;
    // The fields not named keep the LineMode defaults, so these have to form a framing the builder
    // accepts.
    ASSERT_TRUE(BuildTermiosSettings(LineMode{.baud = baud}, s));
    EXPECT_EQ(s.cflag & CBAUD, code) << baud;
  }
  for (uint32_t baud : {14400u, 56000u, 64000u, 76800u, 250000u}) {
    TermiosSettings s;
    ASSERT_TRUE(BuildTermiosSettings(LineMode{.baud = baud}, s));
    // The marker is the same for all these rates, so decoding can get the rate only from the speed
    // fields.
    EXPECT_EQ(s.cflag & CBAUD, TermiosBaudOther()) << baud;
    EXPECT_EQ(s.ispeed, baud);
    EXPECT_EQ(s.ospeed, baud);
    EXPECT_EQ(DecodeTermiosSettings(s).baud, baud);
  }
}

TEST(TermiosSettingsBuilder, RefusesWhatTheLineCannotDo) {
  // Each entry spoils one field and keeps the defaults elsewhere, so a refusal can be put down to
  // that field.
  LineMode bad[4];
  bad[0].dataBits = 4;
  bad[1].dataBits = 9;
  bad[2].stopBits = StopBits::OnePointFive;
  bad[3].baud = 0;  // would hang the line up
  for (const LineMode& m : bad) {
    TermiosSettings s;
    // Recognisable earlier settings: a refused mode must leave them as they were, so the caller
    // never ends up with a half-built mix.
    s.cflag = B9600 | CS7;
    s.lflag = ICANON;
    EXPECT_FALSE(BuildTermiosSettings(m, s)) << DescribeLineMode(m);
    EXPECT_EQ(s.cflag, static_cast<uint32_t>(B9600 | CS7));
    EXPECT_EQ(s.lflag, static_cast<uint32_t>(ICANON));
  }
}

TEST_F(Pty, OpenIsExclusiveUntilClosed) {
  auto first = OpenTermiosPort(slavePath_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenTermiosPort(slavePath_), nullptr);
  // Nor can another process have it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit so that it does not run on into the rest of the tests or flush
  // output buffers copied from the parent. Status 0 means the open was refused.
  if (child == 0) _exit(OpenTermiosPort(slavePath_) ? 1 : 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Keeps a child killed by a signal from being taken for a refusal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The fixture still holds slave_, so this is not the last close of the terminal; the exclusive
  // hold has to end with the port itself.
  first.reset();
  auto again = OpenTermiosPort(slavePath_);
  EXPECT_NE(again, nullptr);
}

TEST(TermiosPort, RefusesWhatIsNoTerminal) {
  test::TempDir tmp;
  const std::string& dir = tmp.Path();
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "/COM3";
  const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  // The paths cover a plain file, a device that is no terminal, a directory, a missing name and an
  // empty one. The last string needs its length, 11, because it has a zero byte after the ninth
  // character.
  for (const std::string& path : {file, std::string("/dev/null"), dir, dir + "/missing", std::string(),
                                  std::string("/dev/null\0x", 11)}) {
    EXPECT_EQ(OpenTermiosPort(path), nullptr) << path;
  }
}

TEST_F(Pty, BytesGoBothWaysUntouched) {
  auto port = OpenTermiosPort(slavePath_);
  ASSERT_NE(port, nullptr);
  // Bytes a cooked terminal would translate, swallow or turn into signals.
  const std::vector<uint8_t> bytes = {0x00, 0x0A, 0x0D, 0x03, 0x04, 0x11, 0x13, 0x1A, 0x7F, 0xFF, 0x3A, 0x0D, 0x0A};

  // Starts at 99 so that a call which reports success without storing a count is caught.
  size_t queued = 99;
  ASSERT_TRUE(port->QueuedInput(queued));
  EXPECT_EQ(queued, 0u);
  uint8_t buf[64];
  EXPECT_EQ(port->Read(buf, sizeof buf), 0u);  // nothing there: no waiting

  // No mode has been set on this port, so opening it must already have made the terminal raw; a
  // cooked one would send 0x0A as 0x0D 0x0A.
  ASSERT_TRUE(port->Write(bytes.data(), bytes.size()));
  EXPECT_EQ(ReadFd(master_, bytes.size(), 5000), bytes);

  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  pollfd p{slave_, POLLIN, 0};
  // Bytes may take a moment to cross between the two ends, so this waits until all 13 are queued,
  // for at most 500 rounds of up to 10 ms.
  for (int i = 0; i < 500 && (!port->QueuedInput(queued) || queued < bytes.size()); ++i) poll(&p, 1, 10);
  EXPECT_EQ(queued, bytes.size());
  // A short read must leave the rest in order: 5 of 13 taken, 8 still queued.
  EXPECT_EQ(port->Read(buf, 5), 5u);
  ASSERT_TRUE(port->QueuedInput(queued));
  EXPECT_EQ(queued, bytes.size() - 5);
  ASSERT_EQ(port->Read(buf + 5, sizeof buf - 5), bytes.size() - 5);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + bytes.size()), bytes);
  ASSERT_TRUE(port->QueuedInput(queued));
  EXPECT_EQ(queued, 0u);
}

TEST_F(Pty, LongWriteWaitsForRoomInTheDriver) {
  auto port = OpenTermiosPort(slavePath_);
  ASSERT_NE(port, nullptr);
  // More than the kernel buffers between the ends, so the write must wait
  // while the other end reads.
  std::vector<uint8_t> big(256 * 1024);
  // The i * 7 part repeats every 256 bytes; adding i >> 8 shifts each block, so a block that is
  // lost or sent twice next to its neighbour shows up.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  std::vector<uint8_t> got;
  // The reader needs its own thread because Write does not return until the driver has taken
  // everything. got belongs to that thread until the join.
  std::thread reader([&] { got = ReadFd(master_, big.size(), 10000); });
  EXPECT_TRUE(port->Write(big.data(), big.size()));
  reader.join();
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
}

TEST_F(Pty, VanishedDeviceFailsWithoutCrashing) {
  auto port = OpenTermiosPort(slavePath_);
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(write(master_, "abc", 3), 3);
  // This hangs up the slave side. From here on each call must report the loss through its return
  // value, even though three bytes were sent before.
  CloseMaster();  // the adapter is pulled out
  size_t queued = 0;
  EXPECT_FALSE(port->QueuedInput(queued));
  uint8_t buf[8];
  EXPECT_EQ(port->Read(buf, sizeof buf), 0u);
  const uint8_t out[] = {1, 2, 3};
  EXPECT_FALSE(port->Write(out, sizeof out));
  LineMode m;
  EXPECT_FALSE(port->GetLineMode(m));
  EXPECT_FALSE(port->SetLineMode(m));

  SerialLink link;  // through the link: no bytes, no crash
  TermiosPortOpener opener;
  ScopedPortOpener scope(&opener);
  // Gives up the exclusive hold first, so the refusal below comes from the vanished device and not
  // from a port that is still in use.
  port.reset();
  EXPECT_EQ(link.Open(slavePath_), 0);
}

// The adapter goes while the link has the port open, with nothing queued:
// the read tells the failure from a quiet line.
TEST_F(Pty, LinkTellsAVanishedDeviceFromAQuietOne) {
  TermiosPortOpener opener;
  ScopedPortOpener scope(&opener);
  SerialLink link;
  ASSERT_EQ(link.Open(slavePath_), 1);
  EXPECT_TRUE(link.ReadAvailable(16).empty());
  EXPECT_FALSE(link.ReadFailed());
  CloseMaster();
  // The result is as empty as it was on the quiet line, so code that polls the link has to ask
  // ReadFailed to notice that the adapter is gone.
  EXPECT_TRUE(link.ReadAvailable(16).empty());
  EXPECT_TRUE(link.ReadFailed());
}

}  // namespace
}  // namespace vqd
