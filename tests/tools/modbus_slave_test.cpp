// The simulated transducer as a MODBUS slave: over a real pseudo-terminal
// (RTU and ASCII, beside the service protocol) and over loopback TCP, as the
// vqd-sim command serves it; its readings move, its clock can be set, and
// its options parse.
#include "tools/sim/modbus_slave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/core/clock.h"
#include "common/core/tcp_stream.h"
#include "quenor/core/modbus_link.h"
#include "quenor/core/readings.h"
#include "tests/support/served_pty.h"
#include "tools/sim/iec104_sim.h"
#include "tools/sim/monitor_side.h"
#include "tools/sim/pty_server.h"
#include "tools/sim/transducer_sim.h"

namespace vqd::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs serve on a thread until it goes out of scope (before what it serves).
class Serving {
 public:
  // The callable is moved into the thread's own lambda, so the caller's copy may go; whatever it
  // captured by reference must outlive this object.
  explicit Serving(std::function<void()> serve)
      : thread_([this, serve = std::move(serve)] {
          while (!stop_) serve();
        }) {}
  // stop_ is read only between two calls, so the join lasts until the current serve returns. Pass
  // a callable that returns regularly, such as Serve(20); one that blocks would hang the test
  // here.
  ~Serving() {
    stop_ = true;
    thread_.join();
  }

 private:
  // stop_ has to stay ahead of thread_: members are initialised in declaration order, and the
  // thread reads stop_ as soon as it starts.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(ServedSlave, RtuAndAsciiOnThePseudoTerminalBesideTheServiceProtocol) {
  TransducerSim transducer;
  MonitorSideOptions options;
  // The service protocol and the MODBUS slave share one terminal: the transducer is handed to the
  // PtyServer, and MonitorSide is given that same server when it starts.
  MonitorSide modbus(options);
  PtyServer pty(transducer);
  std::string error;
  ASSERT_TRUE(pty.Start(error)) << error;
  ASSERT_TRUE(modbus.Start(pty, error)) << error;
  // This comes after both Start calls, so the setup is complete before the thread begins, and it
  // is destroyed before pty and modbus.
  Serving serving([&] { pty.Serve(20); });

  quenor::SerialLink link;
  ASSERT_EQ(link.Open(pty.SlavePath()), 1);
  ASSERT_EQ(link.SetMode("9600,N,8,1"), 1);
  Bytes reply;
  link.SendRtu(1, quenor::kFnReadInput, 0, {0, 11}, nullptr);
  EXPECT_TRUE(vqd::test::WaitForReply(link));
  EXPECT_EQ(link.ReceiveRtu(reply, nullptr), quenor::kReplyOk);
  // 11 rows of two bytes plus two bytes ahead of them make 24. The ASSERT guards the indexing
  // below.
  ASSERT_EQ(reply.size(), 24u);
  // The high byte comes first, and the cast to int16_t restores the sign before the value is
  // widened to int.
  const int ua = static_cast<int16_t>(reply[2] << 8 | reply[3]);
  EXPECT_NEAR(ua, 5000, 50);

  // ASCII mode goes over seven data bits. The options name no line here, and the slave answers at
  // this setting as well as at the one before.
  ASSERT_EQ(link.SetMode("9600,N,7,2"), 1);
  reply.clear();
  link.SendAscii(1, quenor::kFnReadInput, 0x1E, {0, 3}, nullptr);  // the device time
  EXPECT_TRUE(vqd::test::WaitForReply(link));
  EXPECT_EQ(link.ReceiveAscii(reply, nullptr), quenor::kReplyOk);
  // Three rows are asked for, but they are not equally long: 2, 2 and 3 bytes, after two bytes
  // ahead of them, make 9.
  EXPECT_EQ(reply.size(), 2u + 2 + 2 + 3);
}

TEST(ServedSlave, TcpOnLoopbackWithSplitReplies) {
  MonitorSideOptions options;
  // Each reply is sent in three pieces 20 ms apart, so the receiver must join them and not take
  // the first piece for the whole.
  options.slave.splitParts = 3;
  options.slave.splitGapMs = 20;
  ModbusSlave slave(options.slave);
  ModbusTcpServer server(slave);
  std::string error;
  // Port 0 lets the system choose a free one, so parallel runs do not collide; Port() then tells
  // the client which it was.
  ASSERT_TRUE(server.Start(0, error)) << error;
  Serving serving([&] { server.Serve(20); });

  auto stream = ConnectTcpStream({0x7F000001, server.Port()}, 2000);
  ASSERT_TRUE(stream);
  quenor::SerialLink link;
  Bytes reply;
  link.SendRtu(1, quenor::kFnReadInput, 0, {0, 30}, stream.get());
  // No WaitForReply comes first here: that helper looks at the serial queue, which a reply on the
  // stream does not pass through.
  EXPECT_EQ(link.ReceiveRtu(reply, stream.get()), quenor::kReplyOk);
  // 30 rows of two bytes and the two bytes ahead of them make 62.
  EXPECT_EQ(reply.size(), 62u);
  reply.clear();
  link.SendRtu(1, quenor::kFnReadInput, 0x0200, {0, 1}, stream.get());
  // Nothing is served at 0x0200, so the link reports 102 and not kReplyOk. This is the second
  // request on the link, and its reply carries transaction id 1.
  EXPECT_EQ(link.ReceiveRtu(reply, stream.get()), 102);
  EXPECT_EQ(link.LastReplyFacts().transactionId, 1);
}

// The terminal and the TCP side wait together: within one call that serves
// both for a few seconds, a request on either is answered when it comes.
TEST(ServedSlave, TerminalAndTcpAreServedOnOneWait) {
  TransducerSim transducer;
  ModbusSlave slave;
  PtyServer pty(transducer);
  // One slave is served on both sides: it joins the terminal as an extra device and stands behind
  // the TCP server too.
  pty.AddDevice(slave);
  ModbusTcpServer tcp(slave);
  std::string error;
  ASSERT_TRUE(pty.Start(error)) << error;
  ASSERT_TRUE(tcp.Start(0, error)) << error;
  std::atomic<bool> serving{true};
  std::thread server([&] {
    // A single call serves both sides for up to three seconds; serving turns false only when it
    // returns, which is what the loop below checks.
    pty.Serve(3000, {&tcp});
    serving = false;
  });

  // Eleven rows over each, the TCP side first.
  auto stream = ConnectTcpStream({0x7F000001, tcp.Port()}, 2000);
  quenor::SerialLink serial;
  ASSERT_EQ(serial.Open(pty.SlavePath()), 1);
  ASSERT_EQ(serial.SetMode("9600,N,8,1"), 1);
  // The null entry stands for the terminal: with no stream given, the link uses its serial port.
  for (StreamBackend* over : {stream.get(), static_cast<StreamBackend*>(nullptr)}) {
    Bytes reply;
    serial.SendRtu(1, quenor::kFnReadInput, 0, {0, 11}, over);
    if (!over) {
      EXPECT_TRUE(vqd::test::WaitForReply(serial));
    }
    EXPECT_EQ(serial.ReceiveRtu(reply, over), quenor::kReplyOk);
    EXPECT_EQ(reply.size(), 24u);
    // If one side were served only after the other's wait ran out, the answer would come late and
    // the flag could already be false.
    EXPECT_TRUE(serving) << (over ? "TCP" : "terminal") << " answered only after the other's turn";
  }
  serial.Close();
  stream.reset();
  // The thread uses pty, tcp and serving by reference, so it must be joined before they go out of
  // scope.
  server.join();
}

TEST(ServedSlave, Iec104OnLoopbackTakesANewConnectionWhileTheOldOneCloses) {
  // The program closes its connection and opens the next one before the
  // station looks again: the station sees the new connection and the old
  // one's close at once, and serves the new one.
  ModbusSlave slave;
  Iec104TcpServer server(slave, {});
  std::string error;
  ASSERT_TRUE(server.Start(0, error)) << error;
  auto first = ConnectTcpStream({0x7F000001, server.Port()}, 2000);
  ASSERT_TRUE(first);
  // This lets the station take the first connection; without it both would be new to it at the
  // next call.
  server.Serve(50);
  // No Serve call stands between this close and the next connect. The system completes the new
  // connection on the listening socket by itself, so both events are waiting when the station
  // looks.
  first.reset();
  auto second = ConnectTcpStream({0x7F000001, server.Port()}, 2000);
  ASSERT_TRUE(second);
  server.Serve(50);

  const Bytes startDtAct = {0x68, 0x04, 0x07, 0x00, 0x00, 0x00};
  ASSERT_TRUE(second->Send(startDtAct));
  Bytes got;
  // Station and client take turns on this one thread, for at most 100 rounds of 20 ms, about two
  // seconds, and stop once a whole six-byte frame is in.
  for (int i = 0; i < 100 && got.size() < 6; ++i) {
    server.Serve(20);
    uint8_t buf[64];
    size_t n = 0;
    const StreamRead r = second->Receive(buf, sizeof buf, n);
    // A close seen here means the station mixed up the two connections and dropped the new one
    // along with the old.
    ASSERT_NE(r, StreamRead::Closed) << "the new connection was dropped";
    ASSERT_NE(r, StreamRead::Failed);
    // n is 0 in a round where nothing has arrived yet, and then nothing is added.
    got.insert(got.end(), buf, buf + n);
  }
  // The answer differs from the request in its third byte only: 0x07 activates data transfer, 0x0B
  // confirms it.
  EXPECT_EQ(got, (Bytes{0x68, 0x04, 0x0B, 0x00, 0x00, 0x00}));
}

TEST(ModbusSlaveValues, ReadingsMoveAndTheClockCanBeSet) {
  // The readings follow the clock, so with a virtual one the test decides when they move and need
  // not wait.
  VirtualClock clock;
  ScopedClock use(&clock);
  ModbusSlave slave;
  const auto& map = slave.Config().map;
  const ModbusRegister& ua = map[0];
  const int64_t first = slave.ValueOf(ua);
  clock.SleepMs(1500);
  EXPECT_NE(slave.ValueOf(ua), first);
  // The row is looked up by its name, so the test does not depend on its place in the map.
  const auto q = std::find_if(map.begin(), map.end(), [](const ModbusRegister& r) { return r.name.find("(Q)") != std::string::npos; });
  ASSERT_NE(q, map.end());
  EXPECT_LT(slave.ValueOf(*q), 0);  // reactive power flows back

  // A clock write to the tms register moves the device time.
  const auto tms = std::find_if(map.begin(), map.end(), [](const ModbusRegister& r) { return r.name == "Время (tms)"; });
  ASSERT_NE(tms, map.end());
  // Function 16, the start address, a count of 3, then 7 data bytes. 0x7534 is 30004 ms, seen
  // below as second 30; 0x0A is hour 10, 0x05 minute 5, and 0x0F year 15, read as 2015. The high
  // address byte is fixed at 0, so the row must lie below 0x0100.
  Bytes pdu = {16, 0, static_cast<uint8_t>(tms->address), 0, 3, 7, 0x75, 0x34, 0x0A, 0x05, 0x0F, 0x03, 0xC7};
  const auto answer = slave.Answer(1, pdu);
  ASSERT_TRUE(answer);
  // A write is confirmed with its function, start address and count, the first five bytes of the
  // request, without the data.
  EXPECT_EQ(*answer, Bytes(pdu.begin(), pdu.begin() + 5));
  const UtcTime d = slave.DeviceTime();
  EXPECT_EQ(d.year, 2015);
  EXPECT_EQ(d.hour, 10);
  EXPECT_EQ(d.minute, 5);
  EXPECT_EQ(d.second, 30);
  // Broadcasts are carried out silently; other addresses are not heard.
  EXPECT_FALSE(slave.Answer(0, pdu));
  EXPECT_FALSE(slave.Answer(7, {4, 0, 0, 0, 1}));
  // An unsupported function is answered with its own code plus 0x80, 0x2B becoming 0xAB, and
  // exception 1, illegal function.
  EXPECT_EQ(slave.Answer(1, {0x2B, 0x0E}), (Bytes{0xAB, 0x01}));
}

TEST(MonitorSideOptionsTest, CommandLine) {
  const char* argv[] = {"vqd-sim", "--tcp", "1502", "--exception", "2", "--split", "3", "--gap", "10",
                        "--line", "9600,N,8,1", "--bad-checksum", "--model", "1001", "--silent-every", "4",
                        "--address", "0", "--port"};
  const int argc = static_cast<int>(std::size(argv));
  MonitorSideOptions options;
  int i = 1;
  // The parser moves i past each value, so the loop visits only option names and ends with i at
  // 16, on --address.
  for (; i < 16; ++i) ASSERT_TRUE(ParseMonitorSideOption(argc, const_cast<char**>(argv), i, options)) << argv[i];
  EXPECT_EQ(options.tcpPort, 1502);
  EXPECT_EQ(options.slave.exceptionCode, 2);
  EXPECT_EQ(options.slave.splitParts, 3);
  EXPECT_EQ(options.slave.splitGapMs, 10);
  ASSERT_TRUE(options.slave.line);
  EXPECT_EQ(options.slave.line->dataBits, 8);
  EXPECT_TRUE(options.slave.badChecksum);
  EXPECT_EQ(options.slave.map.size(), 14u);  // B and T
  EXPECT_EQ(options.slave.silentEvery, 4);
  // 0 is the broadcast address and cannot be a slave's own.
  EXPECT_FALSE(ParseMonitorSideOption(argc, const_cast<char**>(argv), i, options));  // address 0
  // i is set by hand to --port, because the refused call above does not promise where it leaves
  // it.
  i = 18;
  EXPECT_FALSE(ParseMonitorSideOption(argc, const_cast<char**>(argv), i, options));  // not ours
}

// Each option alone: a value in its range lands where it belongs (and the
// option counts as given), one outside it or none at all is refused.
TEST(MonitorSideOptionsTest, EachOptionTakesItsRangeOnly) {
  using Options = MonitorSideOptions;
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const Options&)> holds;  // empty: refused
  };
  // Many options come in pairs at the edge of their range, such as --split with 64 taken and 65
  // refused. In the --iec-sizes case the order changes: 2,3,2 on the command line is
  // IecAsduSizes{2, 2, 3}, the 3 moving to last place.
  const Case cases[] = {
      {{"--bad-checksum"}, [](const Options& o) { return o.slave.badChecksum; }},
      {{"--refuse-clock"}, [](const Options& o) { return o.slave.refuseClock; }},
      {{"--address", "247"}, [](const Options& o) { return o.slave.address == 247; }},
      {{"--address", "248"}, {}},
      {{"--address", "1x"}, {}},
      {{"--model", "401"}, [](const Options& o) { return o.slave.map.size() == BuiltInRegisterMap(401).size(); }},
      {{"--model", "3"}, {}},
      {{"--model", "10000"}, {}},
      {{"--line", "19200,E,8,1"}, [](const Options& o) { return o.slave.line && o.slave.line->baud == 19200; }},
      {{"--line", "fast"}, {}},
      {{"--tcp", "65535"}, [](const Options& o) { return o.tcpPort == 65535; }},
      {{"--tcp", "0"}, {}},
      {{"--delay", "60000"}, [](const Options& o) { return o.slave.answerDelayMs == 60000; }},
      {{"--delay", "60001"}, {}},
      {{"--exception", "255"}, [](const Options& o) { return o.slave.exceptionCode == 255; }},
      {{"--exception", "0"}, {}},
      {{"--silent-every", "1000000"}, [](const Options& o) { return o.slave.silentEvery == 1000000; }},
      {{"--silent-every", "0"}, {}},
      {{"--split", "64"}, [](const Options& o) { return o.slave.splitParts == 64; }},
      {{"--split", "65"}, {}},
      {{"--gap", "0"}, [](const Options& o) { return o.slave.splitGapMs == 0; }},
      {{"--gap", "-1"}, {}},
      {{"--config", "a.dat"}, [](const Options& o) { return o.configFile == "a.dat"; }},
      {{"--config", ""}, {}},
      {{"--iec101"}, [](const Options& o) { return o.iec101; }},
      {{"--iec-no-data"}, [](const Options& o) { return o.iec101Config.noData; }},
      {{"--iec-acd"}, [](const Options& o) { return o.iec101Config.acd; }},
      {{"--iec-dfc"}, [](const Options& o) { return o.iec101Config.dfc; }},
      {{"--iec-negative"},
       [](const Options& o) { return o.iec101Config.station.negative && o.iec104Config.station.negative; }},
      {{"--iec-silent"}, [](const Options& o) { return o.iec101Config.silent && o.iec104Config.silent; }},
      {{"--iec-join"}, [](const Options& o) { return o.iec104Config.joinApdus; }},
      {{"--iec-flood"}, [](const Options& o) { return o.iec104Config.flood; }},
      {{"--iec-class1"}, [](const Options& o) { return o.iec101Config.class1; }},
      {{"--iec-stop-after-ack"}, [](const Options& o) { return o.iec104Config.stopConAfterAck; }},
      {{"--iec-data-at-stop"}, [](const Options& o) { return o.iec104Config.dataAtStop; }},
      {{"--iec-sizes", "2,3,2"},
       [](const Options& o) { return o.iec101Config.station.sizes == quenor::IecAsduSizes{2, 2, 3}; }},
      {{"--iec-sizes", "2,4,1"}, {}},
      {{"--iec-sizes", "2,3"}, {}},
      {{"--iec-type", "21"},
       [](const Options& o) { return o.iec101Config.station.dataType == 21 && o.iec104Config.station.dataType == 21; }},
      {{"--iec-type", "10"}, {}},
      {{"--iec104", "2404"}, [](const Options& o) { return o.iec104Port == 2404; }},
      {{"--iec104", "0"}, {}},
      {{"--iec-cyclic", "100"},
       [](const Options& o) { return o.iec104Config.cyclicPeriodMs == 100 && o.iec101Config.cyclicPeriodMs == 100; }},
      {{"--iec-cyclic", "99"}, {}},
      {{"--iec-e5", "7"}, [](const Options& o) { return o.iec101Config.singleCharBits == 7; }},
      {{"--iec-e5", "8"}, {}},
      {{"--iec-refuse", "47"},
       [](const Options& o) {
         // One option must reach both the IEC 101 and the IEC 104 station; setting only one of
         // them would fail here.
         return o.iec101Config.station.refuseCause == 47 && o.iec104Config.station.refuseCause == 47;
       }},
      {{"--iec-refuse", "43"}, {}},
      {{"--iec-split", "64"}, [](const Options& o) { return o.iec104Config.splitParts == 64; }},
      {{"--iec-split", "65"}, {}},
      {{"--iec-close-after", "1000000"}, [](const Options& o) { return o.iec104Config.closeAfter == 1000000; }},
      {{"--iec-close-after", "0"}, {}},
      {{"--iec-nothing"}, {}},
      {{"--port"}, {}},
  };
  for (const Case& c : cases) {
    // argv needs writable strings and the cases are const, so each case works on a copy that
    // outlives both passes.
    std::vector<std::string> args = c.args;
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    // An option with a value is tried a second time with the value left out, which must be refused
    // even where the value itself is good. A plain switch has nothing to leave out and skips that
    // pass.
    for (const bool withValue : {true, false}) {
      if (!withValue && args.size() < 2) continue;
      std::vector<char*> argv = {const_cast<char*>("vqd-sim")};
      for (size_t a = 0; a < (withValue ? args.size() : 1); ++a) argv.push_back(args[a].data());
      // The options are fresh in each pass, so nothing set by one case can make another hold.
      Options options;
      int i = 1;
      const bool taken = ParseMonitorSideOption(static_cast<int>(argv.size()), argv.data(), i, options);
      if (!withValue) {
        EXPECT_FALSE(taken) << "without its value";
        continue;
      }
      // An empty function converts to false, which marks the cases that expect a refusal.
      EXPECT_EQ(taken, static_cast<bool>(c.holds));
      // Calling an empty std::function throws, so a refused case must stop before holds is called.
      if (!taken) continue;
      EXPECT_TRUE(c.holds(options));
      // i must rest on the last argument used, 1 for a switch and 2 for an option with a value, so
      // that a caller's ++i reaches the next option.
      EXPECT_EQ(i, static_cast<int>(argv.size()) - 1);
      EXPECT_EQ(options.given.count(args[0]), 1u);
    }
  }
}

}  // namespace
}  // namespace vqd::sim
