// The IEC 60870-5-104 client on its worker thread against the simulated
// station on an in-memory connection, on the virtual clock shared by the
// test (the GUI thread) and the worker; one real-time run on loopback; and
// a capture of the traffic that tshark's IEC 60870-5-104 dissector decodes.
#include "quenor/core/iec104_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/core/memory_stream.h"
#include "common/core/tcp_stream.h"
#include "quenor/core/poll_protocol.h"
#include "tests/support/iec_rows.h"
#include "tools/sim/iec104_sim.h"
#include "tools/sim/pcap_capture.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;

using vqd::test::RowsOf;

bool Contains(const std::vector<Bytes>& sends, const Bytes& frame) {
  for (const Bytes& b : sends)
    if (b == frame) return true;
  return false;
}

TEST(Iec104Apdu, FramesCountersAndReassembly) {
  EXPECT_EQ(BuildSFrame(8), (Bytes{0x68, 4, 1, 0, 0x10, 0}));
  EXPECT_EQ(BuildIFrame(32767, 1, {100}), (Bytes{0x68, 5, 0xFE, 0xFF, 2, 0, 100}));
  EXPECT_EQ(SequenceDistance(3, 32765), 6);  // across the wrap
  EXPECT_EQ(FormatOf(0x43), ApduFormat::U);
  EXPECT_EQ(FormatOf(0x01), ApduFormat::S);
  EXPECT_EQ(FormatOf(0x02), ApduFormat::I);
  // Two APDUs split over three reads, then a bad start byte.
  const Bytes a = BuildUFrame(kTestFrAct), b = BuildIFrame(0, 0, {9, 1, 3, 0, 1, 0, 0, 0, 0, 1, 2, 0});
  Bytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  ApduReassembler r;
  Bytes apdu;
  r.Feed(all.data(), 4);
  EXPECT_EQ(r.Next(apdu), ApduReassembler::Result::NeedMore);
  r.Feed(all.data() + 4, 7);
  ASSERT_EQ(r.Next(apdu), ApduReassembler::Result::Apdu);
  EXPECT_EQ(apdu, a);
  EXPECT_EQ(r.Next(apdu), ApduReassembler::Result::NeedMore);
  r.Feed(all.data() + 11, all.size() - 11);
  ASSERT_EQ(r.Next(apdu), ApduReassembler::Result::Apdu);
  EXPECT_EQ(apdu, b);
  const Bytes bad = {0x67, 4, 1, 0, 0, 0};
  r.Feed(bad.data(), bad.size());
  EXPECT_EQ(r.Next(apdu), ApduReassembler::Result::Bad);
  const Bytes shortLength = {0x68, 2, 1, 0};
  ApduReassembler r2;
  r2.Feed(shortLength.data(), shortLength.size());
  EXPECT_EQ(r2.Next(apdu), ApduReassembler::Result::Bad);
}

class Iec104Worker : public testing::Test {
 protected:
  void Connect(vqd::sim::Iec104SimConfig config, IecPollMode mode, uint8_t group = 0,
               vqd::sim::PcapWriter* pcap = nullptr) {
    device = std::make_unique<vqd::sim::Iec104MemoryDevice>(slave, config, &clock);
    StartOn(*device, mode, group, config.station.groupCodes, pcap);
  }
  // The worker on a connection to station.
  void StartOn(vqd::StreamDevice& station, IecPollMode mode, uint8_t group = 0, const GroupCodes& groupCodes = {},
               vqd::sim::PcapWriter* pcap = nullptr) {
    stream.Attach(&station);
    auto s = stream.Connect(1000);
    ASSERT_TRUE(s);
    if (pcap) s = std::make_unique<vqd::sim::CaptureStream>(std::move(s), *pcap);
    client.onBatch = [this] {
      std::lock_guard<std::mutex> lock(mutex);
      ++batchHooks;
    };
    client.onMessage = [this](const std::string& text, bool stop) {
      std::lock_guard<std::mutex> lock(mutex);
      messages.push_back(text + (stop ? " +Stop" : ""));
    };
    client.onClockResult = [this](Iec104ClockResult r) {
      std::lock_guard<std::mutex> lock(mutex);
      clockResults.push_back(r);
    };
    Iec104Setup setup;
    setup.parse.mode = mode;
    setup.parse.group = group;
    setup.parse.rows = RowsOf(slave);
    setup.parse.groupCodes = groupCodes;
    setup.parse.cyclicRowCount = static_cast<uint16_t>(setup.parse.rows.size());
    ASSERT_TRUE(client.Start(std::move(s), setup));
  }
  bool WaitForBatch(int64_t maxMs) {
    return clock.RunUntil([&] {
      if (auto b = client.TakeBatch()) batches.push_back(*b);
      return !batches.empty();
    }, maxMs);
  }
  std::vector<std::string> Messages() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }
  std::vector<Bytes> Sends() { return stream.HostSends(); }
  std::vector<Iec104ClockResult> ClockResults() {
    std::lock_guard<std::mutex> lock(mutex);
    return clockResults;
  }

  vqd::VirtualClock clock;
  vqd::ScopedClock useClock{&clock};
  vqd::sim::ModbusSlave slave;
  std::unique_ptr<vqd::sim::Iec104MemoryDevice> device;
  vqd::MemoryStream stream;
  Iec104Client client;  // destroyed first: it joins its worker
  std::vector<Iec104Batch> batches;
  std::mutex mutex;
  int batchHooks = 0;
  std::vector<std::string> messages;
  std::vector<Iec104ClockResult> clockResults;
};

TEST_F(Iec104Worker, InterrogationAcknowledgementsAndTheStopHandshake) {
  vqd::sim::Iec104SimConfig config;
  config.station.objectsPerAsdu = 3;  // enough I-frames for an S-frame
  Connect(config, kIecPollGroup);
  ASSERT_TRUE(WaitForBatch(5000));
  const std::vector<Bytes> sends = Sends();
  ASSERT_GE(sends.size(), 3u);
  EXPECT_EQ(sends[0], BuildUFrame(kStartDtAct));
  EXPECT_EQ(sends[1], (Bytes{0x68, 0x0E, 0, 0, 0, 0, 100, 1, 6, 0, 1, 0, 0, 0, 0, 20}));
  EXPECT_EQ(sends[2], BuildSFrame(8));
  EXPECT_EQ(batches[0].answer.size(), 2 + 2 * slave.Config().map.size());
  // The activation termination came with the data: its cause stands (the
  // dialog takes 10 as 20).
  EXPECT_EQ(batches[0].cause, kCauseActivationTerm);
  EXPECT_EQ(batchHooks, 0);  // only mode 2 calls the hook
  // The activation termination brings a new interrogation one poll period
  // later, with the counters as they stand.
  ASSERT_TRUE(clock.RunUntil([&] { return Sends().size() >= 4 && Sends()[3][6] == 100; }, 5000));
  EXPECT_EQ(SendCountOf(Sends()[3]), 1);
  EXPECT_GT(ReceiveCountOf(Sends()[3]), 8);
  const int64_t t0 = clock.NowMs();
  client.Stop();
  EXPECT_LT(clock.NowMs() - t0, 3000);
  EXPECT_TRUE(Contains(Sends(), BuildUFrame(kStopDtAct)));
  EXPECT_FALSE(stream.HostConnected());
  EXPECT_TRUE(client.Finished());
}

TEST_F(Iec104Worker, SlowCyclicDataIsAcknowledgedWithinT2) {
  vqd::sim::Iec104SimConfig config;
  config.station.objectsPerAsdu = 20;
  config.cyclicPeriodMs = 6000;  // fewer than 8 I-frames in the station's t1
  Connect(config, kIecPollLinkLevel);
  clock.RunFor(45000);
  EXPECT_FALSE(device->With([](vqd::sim::Iec104Server& s) { return s.Closed(); }));
  EXPECT_GE(device->With([](vqd::sim::Iec104Server& s) { return s.SFramesReceived(); }), 3);
  EXPECT_GE(batchHooks, 5);
  EXPECT_TRUE(client.TakeBatch().has_value());
  EXPECT_TRUE(Messages().empty());
  client.Stop();
}

TEST_F(Iec104Worker, SplitJoinedAndGroupAnswersComplete) {
  struct Case {
    const char* what;
    int split;
    bool join;
    uint8_t group;
  };
  const Case cases[] = {
      {"APDUs split in three", 3, false, 0},
      {"APDUs joined", 1, true, 0},
      {"group 2 only", 1, false, 2},
  };
  for (const Case& c : cases) {
    vqd::sim::Iec104SimConfig config;
    config.splitParts = c.split;
    config.joinApdus = c.join;
    // Half the rows in group 2, the other half in group 1.
    for (size_t i = 0; i < slave.Config().map.size(); ++i) config.station.groupCodes.push_back(i % 2 ? 21 : 22);
    Connect(config, kIecPollGroup, c.group);
    batches.clear();
    EXPECT_TRUE(WaitForBatch(8000)) << c.what;
    client.Stop();
  }
}

// In the cyclic mode: a negative confirmation of the station then concerns
// the clock command alone (an interrogation refused ends the connection).
TEST_F(Iec104Worker, TestFramesAndTheClockCommand) {
  vqd::sim::Iec104SimConfig config;
  config.testFrame = true;
  config.cyclicPeriodMs = 1000;
  Connect(config, kIecPollLinkLevel);
  ASSERT_TRUE(WaitForBatch(5000));
  EXPECT_TRUE(Contains(Sends(), BuildUFrame(kTestFrCon)));
  const size_t before = Sends().size();
  client.RequestClock();
  ASSERT_TRUE(clock.RunUntil([&] { return !clockResults.empty(); }, 5000));
  EXPECT_EQ(clockResults[0], Iec104ClockResult::Confirmed);
  clock.RunFor(3000);
  // STARTDT again after the clock command.
  const std::vector<Bytes> after = Sends();
  bool clockSent = false, startAgain = false;
  for (size_t i = before; i < after.size(); ++i) {
    clockSent = clockSent || (after[i].size() == 22 && after[i][6] == 103);
    startAgain = startAgain || after[i] == BuildUFrame(kStartDtAct);
  }
  EXPECT_TRUE(clockSent);
  EXPECT_TRUE(startAgain);
  // A negative confirmation is a refusal; silence is no confirmation.
  device->With([](vqd::sim::Iec104Server& s) { return s.Station().Config().negative = true; });
  client.RequestClock();
  ASSERT_TRUE(clock.RunUntil([&] { return clockResults.size() == 2; }, 5000));
  EXPECT_EQ(clockResults[1], Iec104ClockResult::Refused);
  device->With([](vqd::sim::Iec104Server& s) { return s.Config().silent = true; });
  client.RequestClock();
  ASSERT_TRUE(clock.RunUntil([&] { return clockResults.size() == 3; }, 30000));
  EXPECT_EQ(clockResults[2], Iec104ClockResult::NotConfirmed);
  client.Stop();
}

TEST_F(Iec104Worker, SilentPeerEmptyBufferAndStopGivingUp) {
  vqd::sim::Iec104SimConfig config;
  config.silent = true;
  Connect(config, kIecPollLinkLevel);
  ASSERT_TRUE(clock.RunUntil([&] { return !Messages().empty(); }, 20000));
  EXPECT_EQ(Messages()[0], "Буфер обмена пуст +Stop");
  EXPECT_GE(clock.NowMs(), 6 * 1000);
  // Stop: no STOPDT con comes; Stop gives up after its wait.
  const int64_t t0 = clock.NowMs();
  client.Stop();
  EXPECT_GE(clock.NowMs() - t0, Iec104Client::kStopSteps * Iec104Client::kStopStepMs);
  EXPECT_LT(clock.NowMs() - t0, 7000);
  EXPECT_FALSE(stream.HostConnected());
}

// A station that confirms STARTDT and then floods the connection with
// TESTFR act, never reading again: the worker's answers soon fill the
// connection's queues. The answer that finds no room within the pass's send
// budget ends the connection, as the station's close does; before, the
// worker went on answering (each answer waiting for room) and Stop waited
// for it.
TEST_F(Iec104Worker, AStationThatFloodsAndStopsReadingIsLeft) {
  vqd::sim::Iec104SimConfig config;
  config.flood = true;
  Connect(config, kIecPollLinkLevel);
  ASSERT_TRUE(
      clock.RunUntil([&] { return client.Finished(); }, 2 * Iec104Client::kWaitMs + Iec104Client::kSendBudgetMs));
  // STARTDT act and the ten answers that had room; nothing after them.
  EXPECT_EQ(Sends().size(), 11u);
  const int64_t t0 = clock.NowMs();
  client.Stop();
  EXPECT_EQ(clock.NowMs(), t0);
  EXPECT_FALSE(client.Running());
  EXPECT_FALSE(stream.HostConnected());
  EXPECT_TRUE(stream.HostHasShutDown());
  EXPECT_TRUE(Messages().empty());
}

// A station that reads the worker's frames up to some byte and no more,
// while it still sends: its STARTDT con, then a TESTFR act later on.
struct StopsReading : vqd::StreamDevice {
  explicit StopsReading(size_t part) : part(part) {}
  void OnData(vqd::MemoryStream& s, const Bytes& data) override {
    seen += data.size();
    if (data != BuildUFrame(kStartDtAct)) return;
    s.SetHostSendLimit(seen + part);
    s.PeerSend(BuildUFrame(kStartDtCon));
    s.PeerSend(BuildUFrame(kTestFrAct), 300);
  }
  size_t part;  // what it still reads after STARTDT act
  size_t seen = 0;
};

// A frame that does not go out whole (the station took part of it, or
// nothing) ends the connection, as the station's close does: nothing follows
// the part, neither a frame of the pass nor one with the next sequence number.
TEST_F(Iec104Worker, AFrameThatDoesNotGoOutWholeEndsTheConnection) {
  const Bytes interrogation = {0x68, 0x0E, 0, 0, 0, 0, 100, 1, 6, 0, 1, 0, 0, 0, 0, 20};
  for (size_t part : {size_t{5}, size_t{0}}) {
    SCOPED_TRACE(part);
    StopsReading station(part);
    const size_t before = Sends().size();
    StartOn(station, kIecPollGroup);
    ASSERT_TRUE(clock.RunUntil([&] { return client.Finished(); }, 5000));
    std::vector<Bytes> expected = {BuildUFrame(kStartDtAct)};
    if (part > 0) expected.push_back(Bytes(interrogation.begin(), interrogation.begin() + part));
    const std::vector<Bytes> sends = Sends();
    EXPECT_EQ(std::vector<Bytes>(sends.begin() + static_cast<std::ptrdiff_t>(before), sends.end()), expected);
    EXPECT_TRUE(stream.HostHasShutDown());
    const int64_t t0 = clock.NowMs();
    client.Stop();
    EXPECT_EQ(clock.NowMs(), t0);
    EXPECT_FALSE(stream.HostConnected());
    EXPECT_TRUE(Messages().empty());
  }
}

// Closing the window while a send waits for room: the worker is given up and
// leaves at once, without its end sequence.
TEST_F(Iec104Worker, ClosingTheWindowWhileASendWaitsForRoom) {
  StopsReading station(0);
  StartOn(station, kIecPollLinkLevel);
  // STARTDT con, then the TESTFR act whose answer finds no room.
  clock.RunFor(Iec104Client::kWaitMs + 500);
  ASSERT_TRUE(client.Running());
  ASSERT_FALSE(client.Finished());
  const int64_t t0 = clock.NowMs();
  client.Finish();
  client.Stop();
  EXPECT_LT(clock.NowMs() - t0, Iec104Client::kWakeStepMs);
  EXPECT_FALSE(client.Running());
  EXPECT_FALSE(stream.HostConnected());
  EXPECT_EQ(Sends(), std::vector<Bytes>{BuildUFrame(kStartDtAct)});
}

// A station that confirms STOPDT only once every I-frame it sent is
// acknowledged, as the standard has it, also one that still sends a round of
// values after STOPDT act: everything received is acknowledged before STOPDT
// act, and what comes after it at once, so the stop is confirmed within
// about a pass. Before, Stop gave up after its whole wait.
TEST_F(Iec104Worker, StopIsConfirmedOnceEverythingIsAcknowledged) {
  for (const bool dataAtStop : {false, true}) {
    SCOPED_TRACE(dataAtStop ? "data at stop" : "");
    vqd::sim::Iec104SimConfig config;
    config.stopConAfterAck = true;
    config.dataAtStop = dataAtStop;
    Connect(config, kIecPollGroup);
    ASSERT_TRUE(WaitForBatch(5000));
    const int64_t t0 = clock.NowMs();
    client.Stop();
    EXPECT_LT(clock.NowMs() - t0, 2 * Iec104Client::kWaitMs);
    const std::vector<Bytes> sends = Sends();
    const auto stop = std::find(sends.begin(), sends.end(), BuildUFrame(kStopDtAct));
    ASSERT_NE(stop, sends.end());
    ASSERT_NE(stop, sends.begin());
    // Right before STOPDT act, the acknowledgement of all that had come;
    // the last acknowledgement takes in all the station sent, what was on
    // its way at the stop too.
    EXPECT_EQ(FormatOf((*(stop - 1))[2]), ApduFormat::S);
    const auto lastAck =
        std::find_if(sends.rbegin(), sends.rend(), [](const Bytes& b) { return FormatOf(b[2]) == ApduFormat::S; });
    EXPECT_EQ(ReceiveCountOf(*lastAck), device->With([](vqd::sim::Iec104Server& s) { return s.IFramesSent(); }));
    size_t next = 0;
    const std::vector<std::string> log = device->With([&](vqd::sim::Iec104Server& s) { return s.LogSince(next); });
    if (dataAtStop) {
      EXPECT_EQ(std::count(log.begin(), log.end(), "STOPDT confirmed: every I-frame acknowledged"), 1);
    }
    EXPECT_FALSE(device->With([](vqd::sim::Iec104Server& s) { return s.Closed(); }));
    EXPECT_FALSE(stream.HostConnected());
    batches.clear();
  }
}

// An interrogation the station refuses (a negative confirmation, or a cause
// that names what it does not know) is told with the cause's text, as a
// refused read is, and data transfer stops at once. Before, nothing was said
// until the empty waits ran out ("Буфер обмена пуст").
TEST_F(Iec104Worker, ARefusedInterrogationIsTold) {
  struct Case {
    const char* what;
    bool negative;
    uint8_t refuse;
    const char* text;
  };
  const Case cases[] = {
      {"negative confirmation", true, 0, "Ошибка"},
      {"unknown common address", false, kCauseUnknownCommonAddress, "Ошибка"},
      {"unknown IOA", false, kCauseUnknownIoa, "Неизвестный адрес объекта информации"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> lock(mutex);
      messages.clear();
    }
    vqd::sim::Iec104SimConfig config;
    config.station.negative = c.negative;
    config.station.refuseCause = c.refuse;
    Connect(config, kIecPollGroup);
    ASSERT_TRUE(clock.RunUntil([&] { return client.Finished(); }, 3 * Iec104Client::kWaitMs));
    EXPECT_EQ(Messages(), std::vector<std::string>{c.text});
    EXPECT_TRUE(Contains(Sends(), BuildUFrame(kStopDtAct)));
    client.Stop();
  }
}

TEST_F(Iec104Worker, PeerCloseEndsTheWorker) {
  vqd::sim::Iec104SimConfig config;
  config.closeAfter = 2;
  Connect(config, kIecPollGroup);
  ASSERT_TRUE(clock.RunUntil([&] { return client.Finished(); }, 10000));
  EXPECT_FALSE(stream.HostConnected());
  const int64_t t0 = clock.NowMs();
  client.Stop();
  EXPECT_EQ(clock.NowMs(), t0);  // nothing left to wait for
}

TEST_F(Iec104Worker, ABadStartByteEndsTheConnection) {
  struct Garbage : vqd::StreamDevice {
    void OnData(vqd::MemoryStream& s, const Bytes& data) override {
      if (data == BuildUFrame(kStartDtAct)) s.PeerSend({0x68, 4, 0x0B, 0, 0, 0, 0x67, 4, 0x43, 0, 0, 0});
    }
  } garbage;
  StartOn(garbage, kIecPollLinkLevel);
  ASSERT_TRUE(clock.RunUntil([&] { return client.Finished(); }, 10000));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Ошибка при приеме стартового байта +Stop"}));
  client.Stop();
}

// The capture of a session decoded by an independent dissector.
TEST_F(Iec104Worker, TsharkDecodesTheTraffic) {
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "tshark is not installed (Debian package tshark): the capture is not checked";
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vqd_iec104_" + std::to_string(::getpid()) + ".pcap")).string();
  {
    vqd::sim::PcapWriter pcap(path, kIec104Port);
    ASSERT_TRUE(pcap.Ok());
    vqd::sim::Iec104SimConfig config;
    config.testFrame = true;
    config.splitParts = 2;
    config.station.dataType = kTypeMeasuredNormalizedCp56;
    config.station.objectsPerAsdu = 4;
    Connect(config, kIecPollGroup, 0, &pcap);
    ASSERT_TRUE(WaitForBatch(5000));
    client.RequestClock();
    ASSERT_TRUE(clock.RunUntil([&] { return !clockResults.empty(); }, 5000));
    client.Stop();
    EXPECT_GT(pcap.Packets(), 20);
  }
  const std::string base = "tshark -n -r " + path + " -d tcp.port==2404,iec60870_104 ";
  auto run = [](const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  };
  EXPECT_EQ(run(base + "-Y '_ws.malformed || _ws.expert.severity >= error' 2>&1 | grep -v '^Running as user'"), "");
  const std::string types = run(base + "-Y iec60870_asdu -T fields -e iec60870_asdu.typeid 2>&1");
  EXPECT_NE(types.find("100"), std::string::npos) << types;
  EXPECT_NE(types.find("34"), std::string::npos) << types;
  EXPECT_NE(types.find("103"), std::string::npos) << types;
  const std::string utypes = run(base + "-Y 'iec60870_104.type == 3' -T fields -e iec60870_104.utype 2>&1");
  EXPECT_NE(utypes.find("0x00000010"), std::string::npos) << utypes;  // TESTFR act
  if (!HasFailure()) std::filesystem::remove(path);
}

TEST(Iec104Loopback, RealTimeSessionOverTcp) {
  vqd::sim::ModbusSlave slave;
  vqd::sim::Iec104TcpServer server(slave, {});
  std::string error;
  ASSERT_TRUE(server.Start(0, error)) << error;
  std::atomic<bool> done{false};
  std::thread serving([&] {
    while (!done) server.Serve(20);
  });
  auto s = vqd::ConnectTcpStream({0x7F000001, server.Port()}, 2000);
  ASSERT_TRUE(s);
  Iec104Client client;
  Iec104Setup setup;
  setup.parse.mode = kIecPollGroup;
  setup.parse.rows = RowsOf(slave);
  ASSERT_TRUE(client.Start(std::move(s), setup));
  std::optional<Iec104Batch> batch;
  for (int i = 0; i < 100 && !batch; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    batch = client.TakeBatch();
  }
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->answer.size(), 2 + 2 * slave.Config().map.size());
  client.Stop();
  EXPECT_TRUE(client.Finished());
  done = true;
  serving.join();
}

}  // namespace
}  // namespace quenor
