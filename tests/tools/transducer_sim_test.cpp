// The simulated transducer's service protocol as the configurator's
// transactions rely on it: identify and refusal, the image with its trailer,
// the write and its echo, the password, the clock on the shared line, and
// the faults that can be switched on.
#include <gtest/gtest.h>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/modbus_ascii.h"
#include "common/core/serial_link.h"
#include "mirtal/core/device_image.h"
#include "mirtal/core/service_protocol.h"
#include "tools/sim/transducer_image.h"
#include "tools/sim/transducer_sim.h"
#include "tests/support/recording_service_host.h"

namespace vqd::sim {
namespace {

using Host = vqd::test::RecordingServiceHost;
using Bytes = std::vector<uint8_t>;
using Fault = TransducerConfig::Fault;

Bytes Rtu(Bytes body) {
  AppendCrc16(body);
  return body;
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TransducerConfig WithModel(unsigned model) {
  TransducerConfig c;
  c.model = model;
  return c;
}

TransducerConfig WithFault(Fault fault) {
  TransducerConfig c;
  c.fault = fault;
  return c;
}

class SimTransducer : public testing::Test {
 protected:
  void SetUp() override {
    opener.Bind("COM1", &line);
    transducer.AttachTo(line);
    ASSERT_EQ(port.Open("COM1"), 1);
  }
  TransducerSim& Device() { return transducer.service; }
  Bytes Ask(const Bytes& frame) {
    port.Write(frame);
    clock.SleepMs(50);
    return port.ReadAvailable(16384);
  }
  void Wake() { ASSERT_NE(mirtal::EnterServiceMode(port, host), mirtal::kNoServiceMode); }
  // The RTU reply without its CRC (which must be right).
  Bytes AskRtu(const Bytes& frame) {
    Bytes reply = Ask(frame);
    EXPECT_TRUE(CheckRtuCrc(reply)) << reply.size();
    if (reply.size() >= 2) reply.resize(reply.size() - 2);
    return reply;
  }
  // The write form of model 4991 in service mode, with a password when given.
  Bytes WriteForm(const std::optional<mirtal::PasswordField>& password = std::nullopt) {
    return mirtal::BuildDeviceImage(FactoryConfiguration(4991, true, false), password).value();
  }

  VirtualClock clock;
  ScopedClock useClock{&clock};
  MemoryLine line;
  MemoryPortOpener opener;
  ScopedPortOpener useOpener{&opener};
  TransducerOnLine transducer;
  SerialLink port;
  Host host;
};

TEST_F(SimTransducer, RefusesAnotherIdWithItsOwnAndSendsImageAndTrailer) {
  Device().Config().deviceId = 0x0104;
  Device().Config().image = {0xAA, 0xBB, 0xCC};
  Device().Config().address = 7;
  Wake();
  EXPECT_EQ(AskRtu(mirtal::IdentifyRequest(true, 0)), (Bytes{0x07, 0xE4, 0x01, 0x04}));
  const uint16_t checksum = Crc16Modbus(Bytes{0xAA, 0xBB, 0xCC});
  const Bytes image = {0x07, 0x64, 0xAA, 0xBB, 0xCC, 2, 3, 0, 1, 5, 0, 0, static_cast<uint8_t>(checksum >> 8),
                       static_cast<uint8_t>(checksum & 0xFF)};
  EXPECT_EQ(AskRtu(mirtal::IdentifyRequest(true, 0x0104)), image);

  Device().Config().trailerLength = 0;
  EXPECT_EQ(AskRtu(mirtal::IdentifyRequest(true, 0x0104)), (Bytes{0x07, 0x64, 0xAA, 0xBB, 0xCC}));
  Device().Config().firmware = {1, 2, 3, 4};
  Device().Config().trailerLength.reset();
  EXPECT_EQ(AskRtu(mirtal::IdentifyRequest(true, 0x0104)).size(), 5u + 8u);
}

// The configurator reads the image and trailer as the transducer meant them:
// on the Ethernet variant the TCP port is read only from an image that
// carries it (a whole trailer after one that does not would be taken for
// the port), the version and the checksum from the trailer.
TEST_F(SimTransducer, TheConfiguratorReadsTheImageAndTrailerAsSent) {
  struct Case {
    unsigned model;
    bool ethernet;
    Bytes firmware;
    std::optional<uint32_t> tcpPort;  // unset: the one shown before stays
    bool checksum;
  };
  constexpr uint32_t kShownBefore = 8080;
  const Case cases[] = {
      {5991, true, {2, 3, 0, 1, 5}, 502, true},
      {4110, true, {2, 3, 0, 1, 5}, 502, true},  // a mapped model's device ID is past 5000
      {4991, true, {2, 3, 0, 1, 5}, std::nullopt, false},
      {4991, true, {2, 3, 0, 1}, std::nullopt, false},
      {4991, false, {2, 3, 0, 1, 5}, std::nullopt, true},
      {401, true, {2, 3, 0, 1, 5}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + (c.ethernet ? " Ethernet" : "") + " " + std::to_string(c.firmware.size()));
    TransducerConfig config = WithModel(c.model);
    config.ethernet = c.ethernet;
    config.firmware = c.firmware;
    TransducerOnLine device(config);
    device.AttachTo(line);
    Wake();
    Bytes readForm = AskRtu(mirtal::IdentifyRequest(true, device.service.DeviceId()));
    ASSERT_GE(readForm.size(), 2u);
    readForm.erase(readForm.begin() + 1);  // the function byte

    mirtal::Configuration shown = FactoryConfiguration(c.model, true, c.ethernet);
    shown.tcpPort = kShownBefore;
    const std::optional<mirtal::ParsedImage> parsed = mirtal::ParseDeviceImage(readForm, shown);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->networkBlock, c.ethernet);
    if (c.ethernet) {
      EXPECT_EQ(parsed->config.tcpPort, c.tcpPort.value_or(kShownBefore));
    }
    EXPECT_EQ(parsed->trailer.version, c.firmware);
    if (c.checksum) {
      EXPECT_EQ(parsed->trailer.checksum, Crc16Modbus(device.service.StoredImage()));
    } else {
      EXPECT_FALSE(parsed->trailer.checksum);
    }
  }
}

TEST_F(SimTransducer, ServiceModeLapsesAndRtuRequestsGoUnanswered) {
  Device().Config().serviceModeMs = 9000;
  Wake();
  clock.SleepMs(9500);
  EXPECT_TRUE(Ask(mirtal::IdentifyRequest(true, 4991)).empty());
}

TEST_F(SimTransducer, ModelsNameThemselvesByTheirDeviceIds) {
  struct Case {
    unsigned model;
    uint16_t id;
  };
  for (const Case& c : {Case{4991, 4991}, Case{401, 401}, Case{4110, 0x5C90}, Case{4213, 0xC677}}) {
    TransducerSim device(WithModel(c.model));
    EXPECT_EQ(device.DeviceId(), c.id) << c.model;
    // The stored image begins with the device code.
    EXPECT_EQ(device.StoredImage()[0] << 8 | device.StoredImage()[1], c.id) << c.model;
  }
}

TEST_F(SimTransducer, LegacyAnswersInModbusAsciiAndAMappedModelToItsNumber) {
  Device().Config().kind = TransducerConfig::Kind::Legacy;
  Device().Config().model = 4110;
  ASSERT_EQ(mirtal::EnterServiceMode(port, host), mirtal::kNoServiceMode);
  EXPECT_EQ(Text(Ask(mirtal::IdentifyRequest(false, 0))), Text(BuildAsciiFrame({0x01, 0xE4, 0x5C, 0x90})));
  const Bytes reply = Ask(mirtal::IdentifyRequest(false, 4110));
  Bytes bytes;
  uint8_t hi = 0, lo = 0;
  ASSERT_TRUE(CheckAsciiLrc(reply));
  DecodeAsciiReply(reply, bytes, hi, lo);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[1], 0x64);
  EXPECT_EQ(bytes[2] << 8 | bytes[3], 0x5C90);
}

TEST_F(SimTransducer, WriteIsStoredAndEchoedUnderTheNewAddress) {
  Wake();
  // Without a password the probe is refused like an image for another
  // transducer: not the 5-byte request for the password.
  EXPECT_EQ(AskRtu(mirtal::PasswordProbe()), (Bytes{0x01, 0xE5, 0x13, 0x7F}));

  Bytes image = WriteForm();
  image[2] = 9;  // new address
  image[5] = 32;  // three-wire
  const Bytes echo = AskRtu(mirtal::WriteRequest(image, true));
  Bytes stored = image;
  stored.erase(stored.begin() + 2);
  EXPECT_EQ(Device().StoredImage(), stored);
  EXPECT_EQ(Device().Config().address, 9);
  Bytes expected = {9, 0x65};
  expected.insert(expected.end(), stored.begin(), stored.end());
  const Bytes trailer = Device().Trailer();
  expected.insert(expected.end(), trailer.begin(), trailer.end());
  EXPECT_EQ(echo, expected);
  EXPECT_EQ(Device().WritesStored(), 1);

  // An image for another transducer.
  image[0] = 0x12;
  EXPECT_EQ(AskRtu(mirtal::WriteRequest(image, true)), (Bytes{9, 0xE5, 0x13, 0x7F}));
  EXPECT_EQ(Device().WritesStored(), 1);
}

// A transducer keeps its configuration in fixed places: an image of another
// length than its layout's is refused with exception code 3 and not stored.
TEST_F(SimTransducer, ImageThatDoesNotFitTheLayoutIsRefused) {
  const Bytes whole = WriteForm();
  ASSERT_EQ(whole.size(), Device().ImageLength());
  const Bytes stored = Device().StoredImage();
  Bytes longer = whole;
  longer.push_back(0);
  const Bytes images[] = {
      Bytes(whole.begin(), whole.end() - 1),
      longer,
      // Without the ratio block and the setpoints.
      Bytes(whole.begin(), whole.end() - 18 - 4 * 30),
      // The layout of the same model without the service mode.
      mirtal::BuildDeviceImage(FactoryConfiguration(4991, false, false), std::nullopt).value(),
  };
  Device().Config().password = "abc";
  Wake();
  for (const Bytes& image : images) {
    SCOPED_TRACE(image.size());
    Bytes withPassword = {'a', 'b', 'c', ' ', ' '};
    withPassword.insert(withPassword.end(), image.begin(), image.end());
    EXPECT_EQ(AskRtu(mirtal::WriteRequest(withPassword, true)), (Bytes{0x01, 0xE5, 0x03}));
  }
  EXPECT_EQ(Device().WritesStored(), 0);
  EXPECT_EQ(Device().StoredImage(), stored);
}

TEST_F(SimTransducer, PasswordIsAskedForCheckedAndChanged) {
  Device().Config().password = "abc";
  Wake();
  EXPECT_EQ(Ask(mirtal::PasswordProbe()), Rtu({0x01, 0xE5, 0x04}));
  const Bytes plain = WriteForm();
  // Without the password, or with a wrong one: exception code 4 alone.
  EXPECT_EQ(AskRtu(mirtal::WriteRequest(plain, true)), (Bytes{0x01, 0xE5, 0x04}));
  EXPECT_EQ(AskRtu(mirtal::WriteRequest(WriteForm(mirtal::PasswordBytes("abd")), true)),
            (Bytes{0x01, 0xE5, 0x04}));
  Bytes withPassword = WriteForm(mirtal::PasswordBytes("abc"));
  EXPECT_EQ(AskRtu(mirtal::WriteRequest(withPassword, true))[1], 0x65);
  EXPECT_EQ(Device().WritesStored(), 1);

  // The change: the whole frame comes back; a wrong current password gets
  // five bytes.
  EXPECT_EQ(Ask(mirtal::PasswordChangeFrame("xyz", "new")).size(), 5u);
  const Bytes change = mirtal::PasswordChangeFrame("abc", "new12");
  EXPECT_EQ(Ask(change), change);
  EXPECT_EQ(Device().Config().password, "new12");
  withPassword = WriteForm(mirtal::PasswordBytes("new12"));
  EXPECT_EQ(AskRtu(mirtal::WriteRequest(withPassword, true))[1], 0x65);

  // The log never shows a password.
  size_t from = 0;
  for (const std::string& entry : Device().LogSince(from)) {
    EXPECT_EQ(entry.find("abc"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("new12"), std::string::npos) << entry;
  }
}

// The log tells only what is wrong: the configurator's wake-up pulses and
// its service frames (a write longer than any MODBUS request) are not
// MODBUS requests to the slave beside the service side, and the monitor's
// polls are not service requests; a request with a bad CRC is still told.
TEST_F(SimTransducer, LogsTellOnlyWhatIsWrong) {
  Wake();
  EXPECT_EQ(AskRtu(mirtal::WriteRequest(WriteForm(), true))[1], 0x65);
  const Bytes read = {0x01, 0x04, 0x00, 0x00, 0x00, 0x02};
  ASSERT_EQ(port.SetMode("9600,N,7,2"), 1);
  clock.SleepMs(100);
  EXPECT_EQ(Ask(BuildAsciiFrame(read)).size(), 1u + 2 * (3 + 4 + 1) + 2);
  ASSERT_EQ(port.SetMode("19200,E,8,1"), 1);
  clock.SleepMs(100);
  EXPECT_EQ(AskRtu(Rtu(read)).size(), 3u + 4);
  Bytes bad = Rtu(read);
  bad.back() ^= 0x01;
  clock.SleepMs(100);
  EXPECT_TRUE(Ask(bad).empty());
  std::vector<std::string> log;
  size_t from = 0;
  for (const std::string& entry : Device().LogSince(from)) log.push_back("service: " + entry);
  from = 0;
  for (const std::string& entry : transducer.modbus.LogSince(from)) log.push_back("MODBUS: " + entry);
  int badCrc = 0;
  for (const std::string& entry : log) {
    EXPECT_EQ(entry.find("not simulated"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("bad LRC"), std::string::npos) << entry;
    if (entry.find("bad CRC") != std::string::npos) ++badCrc;
  }
  EXPECT_EQ(badCrc, 1);
}

TEST_F(SimTransducer, WithoutAPasswordTheChangeTakesBlanksAsTheCurrentOne) {
  Wake();
  const Bytes change = mirtal::PasswordChangeFrame("", "first");
  EXPECT_EQ(Ask(change), change);
  EXPECT_EQ(Ask(mirtal::PasswordProbe()), Rtu({0x01, 0xE5, 0x04}));
}

TEST_F(SimTransducer, ClockIsTheModbusSidesAndCanBeRefused) {
  // Model 4991: "Время (tms)" is register 0x1E.
  const mirtal::ClockRequest request = mirtal::ClockSyncRequest(0x1E, {0, 0, 12, 0, 25, 1, 0x21});
  port.SetMode("9600,N,7,2");
  EXPECT_EQ(Text(Ask(request.frame)), Text(BuildAsciiFrame({0x01, 0x10, 0x00, 0x1E, 0x00, 0x03})));
  transducer.modbus.Config().refuseClock = true;
  EXPECT_EQ(Text(Ask(request.frame)), Text(BuildAsciiFrame({0x01, 0x90, 0x04})));
}

TEST_F(SimTransducer, FaultsOfTheReplies) {
  struct Case {
    Fault fault;
    bool rtu;
    // What the identify reply looks like.
    std::function<bool(const Bytes&)> check;
  };
  const Bytes goodRtu = [&] {
    TransducerSim plain;
    Bytes out = {0x01, 0x64};
    const Bytes image = plain.StoredImage();
    out.insert(out.end(), image.begin(), image.end());
    const Bytes trailer = plain.Trailer();
    out.insert(out.end(), trailer.begin(), trailer.end());
    return Rtu(out);
  }();
  const Case cases[] = {
      {Fault::Silence, true, [](const Bytes& r) { return r.empty(); }},
      {Fault::ShortReply, true, [](const Bytes& r) { return r.size() == 3; }},
      {Fault::BadChecksum, true, [&](const Bytes& r) { return r.size() == goodRtu.size() && !CheckRtuCrc(r); }},
      {Fault::ShortImage, true,
       [&](const Bytes& r) { return CheckRtuCrc(r) && r.size() < goodRtu.size() && r.size() > 4; }},
      {Fault::NoLineFeed, false, [](const Bytes& r) { return r.front() == ':' && r.back() == '\r'; }},
      {Fault::BadStartOnce, false, [](const Bytes& r) { return r.front() == '?' && r.back() == '\n'; }},
      {Fault::BadChecksum, false, [](const Bytes& r) { return r.back() == '\n' && !CheckAsciiLrc(r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    Device().Config().fault = c.fault;
    if (c.rtu) {
      Wake();
      EXPECT_TRUE(c.check(Ask(mirtal::IdentifyRequest(true, 4991))));
    } else {
      port.SetMode("9600,N,7,2");
      EXPECT_TRUE(c.check(Ask(mirtal::IdentifyRequest(false, 4991))));
    }
  }
}

TEST_F(SimTransducer, BadStartsOnceOrTwiceThenGoodReplies) {
  for (Fault fault : {Fault::BadStartOnce, Fault::BadStartTwice}) {
    TransducerOnLine device(WithFault(fault));
    device.AttachTo(line);
    port.SetMode("9600,N,7,2");
    const int bad = fault == Fault::BadStartOnce ? 1 : 2;
    for (int i = 0; i < 3; ++i) {
      const Bytes reply = Ask(mirtal::IdentifyRequest(false, 0));
      EXPECT_EQ(reply.front(), i < bad ? '?' : ':') << i;
    }
    transducer.AttachTo(line);
  }
}

TEST_F(SimTransducer, ShortEchoAfterAWrite) {
  Device().Config().fault = Fault::ShortEcho;
  Wake();
  const Bytes image = WriteForm();
  const Bytes echo = AskRtu(mirtal::WriteRequest(image, true));
  EXPECT_EQ(echo[1], 0x65);
  EXPECT_LT(echo.size(), image.size());
}

// The command prints the log as it grows, however long the simulator runs.
TEST(SimLog, ReadOutGoesOnPastTheEntriesKept) {
  TransducerSim device;
  // A MODBUS ASCII frame with a bad LRC: one log entry each.
  auto badFrame = [&] {
    for (char c : std::string(":0064009D\r\n")) device.Receive(static_cast<uint8_t>(c), TransducerSim::AsciiMode());
  };
  size_t place = 0;
  int printed = 0;
  for (int round = 0; round < 30; ++round) {
    for (int i = 0; i < 100; ++i) badFrame();
    const std::vector<std::string> entries = device.LogSince(place);
    ASSERT_EQ(entries.size(), 100u) << "round " << round;
    EXPECT_EQ(entries.back(), "MODBUS ASCII frame with a bad LRC ignored");
    printed += static_cast<int>(entries.size());
  }
  EXPECT_EQ(printed, 3000);
  EXPECT_TRUE(device.LogSince(place).empty());

  // A reader that falls behind by more than is kept gets the entries kept.
  for (int i = 0; i < 1500; ++i) badFrame();
  EXPECT_EQ(device.LogSince(place).size(), 1000u);
  EXPECT_TRUE(device.LogSince(place).empty());
}

TEST(SimFaults, NamesOfTheCommandLine) {
  EXPECT_EQ(FaultFromName("bad-start-twice"), Fault::BadStartTwice);
  EXPECT_EQ(FaultFromName("short-image"), Fault::ShortImage);
  EXPECT_EQ(FaultFromName("nonsense"), std::nullopt);
  // The names the usage text lists are the names taken.
  const std::string names = FaultNames() + ", ";
  for (size_t at = 0, comma = names.find(", "); comma != std::string::npos; at = comma + 2, comma = names.find(", ", at)) {
    EXPECT_TRUE(FaultFromName(names.substr(at, comma - at))) << names.substr(at, comma - at);
  }
}

}  // namespace
}  // namespace vqd::sim
