// The MODBUS master against an independent slave, libmodbus: RTU on a
// pseudo-terminal and MODBUS TCP on loopback, in real time. The slave runs
// on a thread of the test (tests/support/libmodbus_slave.h) and serves a
// small map of input and holding registers.
#include <modbus/modbus.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/core/clock.h"
#include "common/core/tcp_stream.h"
#include "quenor/core/modbus_link.h"
#include "tests/support/libmodbus_slave.h"
#include "tests/support/net_time.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kHoldingStart = 0x20;
constexpr uint16_t kInputs[] = {0x1388, 0xEC78, 0x0FA0, 0x03DB};

// The map of the tests: 4 input registers from 0, 8 holding registers
// from kHoldingStart.
modbus_mapping_t* TestMap() {
  modbus_mapping_t* map = modbus_mapping_new_start_address(0, 0, 0, 0, kHoldingStart, 8, 0, 4);
  for (int i = 0; i < 4; ++i) map->tab_input_registers[i] = kInputs[i];
  return map;
}

// Time for the slave to answer before the reply is collected.
void PollPeriod() { vqd::GetClock().SleepMs(150); }

Bytes FixedTimePayload() {
  Bytes payload = {0, 4, 8};
  AppendTimePayload(payload, vqd::test::Utc(2015, 3, 7, 10, 5, 30, 4));
  return payload;
}

TEST(LibmodbusPeer, RtuOnAPseudoTerminal) {
  int master = -1, slaveFd = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slaveFd, name, nullptr, nullptr), 0);
  {
    // libmodbus speaks on the master side; the monitor opens the terminal.
    vqd::test::LibmodbusSlave slave(modbus_new_rtu("/dev/null", 19200, 'N', 8, 1), TestMap());
    SerialLink link;
    ASSERT_EQ(link.Open(name), 1);
    ASSERT_EQ(link.SetMode("19200,N,8,1"), 1);
    slave.Serve(master);
    Bytes reply;
    link.SendRtu(1, kFnReadInput, 0, {0, 4}, nullptr);
    PollPeriod();
    EXPECT_EQ(link.ReceiveRtu(reply, nullptr), kReplyOk);
    EXPECT_EQ(reply, (Bytes{0x01, 0x04, 0x13, 0x88, 0xEC, 0x78, 0x0F, 0xA0, 0x03, 0xDB}));

    reply.clear();
    link.SendRtu(1, kFnReadInput, 0x0100, {0, 1}, nullptr);
    PollPeriod();
    EXPECT_EQ(link.ReceiveRtu(reply, nullptr), 102);

    reply.clear();
    link.SendRtu(1, kFnWriteMultiple, kHoldingStart, FixedTimePayload(), nullptr);
    PollPeriod();
    EXPECT_EQ(link.ReceiveRtu(reply, nullptr), kReplyOk);
    EXPECT_EQ(reply, (Bytes{0x01, 0x10, 0x00, kHoldingStart, 0x00, 0x04}));
    slave.Stop();
    EXPECT_EQ(slave.Map()->tab_registers[0], 0x7534);
    EXPECT_EQ(slave.Map()->tab_registers[3], 0x000F);
  }
  close(slaveFd);
  close(master);
}

TEST(LibmodbusPeer, TcpOnLoopback) {
  uint16_t port = 0;
  const int listener = vqd::test::ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  {
    vqd::test::LibmodbusSlave slave(modbus_new_tcp("127.0.0.1", port), TestMap());
    slave.Serve(listener, true);
    auto stream = vqd::ConnectTcpStream({0x7F000001, port}, 2000);
    ASSERT_TRUE(stream);
    SerialLink link;
    Bytes reply;
    for (uint16_t id = 0; id < 2; ++id) {
      reply.clear();
      link.SendRtu(1, kFnReadInput, 1, {0, 2}, stream.get());
      EXPECT_EQ(link.ReceiveRtu(reply, stream.get()), kReplyOk);
      EXPECT_EQ(reply, (Bytes{0x01, 0x04, 0xEC, 0x78, 0x0F, 0xA0}));
      EXPECT_EQ(link.LastReplyFacts().transactionId, id);
    }
    reply.clear();
    link.SendRtu(1, kFnReadInput, 0x0100, {0, 1}, stream.get());
    EXPECT_EQ(link.ReceiveRtu(reply, stream.get()), 102);
    EXPECT_EQ(reply, (Bytes{0x01, 0x84, 0x00, 0x00}));

    reply.clear();
    link.SendRtu(1, kFnWriteMultiple, kHoldingStart, FixedTimePayload(), stream.get());
    EXPECT_EQ(link.ReceiveRtu(reply, stream.get()), kReplyOk);
    EXPECT_EQ(reply, (Bytes{0x01, 0x10, 0x00, kHoldingStart, 0x00, 0x04}));
    stream->ShutdownSend();
    slave.Stop();
    EXPECT_EQ(slave.Map()->tab_registers[1], 0x0A05);
  }
  close(listener);
}

}  // namespace
}  // namespace quenor
