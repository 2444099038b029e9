// The stream seam: the in-memory connection on the virtual clock and the
// POSIX TCP stream on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/core/clock.h"
#include "common/core/memory_stream.h"
#include "common/core/tcp_stream.h"
#include "tests/support/net_time.h"

namespace vqd {
namespace {

using Bytes = std::vector<uint8_t>;

// Answers every buffer with its bytes reversed, 30 ms later.
class Reverser : public StreamDevice {
 public:
  void OnData(MemoryStream& stream, const Bytes& data) override {
    stream.PeerSend(Bytes(data.rbegin(), data.rend()), 30);
  }
  void OnHostShutdown(MemoryStream& stream) override { stream.PeerClose(10); }
};

Bytes ReceiveAll(StreamBackend& s, StreamRead& last) {
  Bytes out(64);
  size_t n = 0;
  last = s.Receive(out.data(), out.size(), n);
  out.resize(n);
  return out;
}

class MemoryConnection : public testing::Test {
 protected:
  MemoryConnection() {
    stream.Attach(&device);
    connector.Bind({0x7F000001, 502}, &stream);
  }
  VirtualClock clock;
  ScopedClock useClock{&clock};
  Reverser device;
  MemoryStream stream;
  MemoryStreamConnector connector;
  ScopedStreamConnector useConnector{&connector};
};

TEST_F(MemoryConnection, SegmentsArriveOnTheClockAndJoin) {
  auto s = GetStreamConnector().Connect({0x7F000001, 502}, 10000);
  ASSERT_TRUE(s);
  EXPECT_FALSE(GetStreamConnector().Connect({0x7F000001, 502}, 10000));  // one at a time
  ASSERT_TRUE(s->Send(Bytes{1, 2, 3}));
  StreamRead r;
  EXPECT_TRUE(ReceiveAll(*s, r).empty());
  EXPECT_EQ(r, StreamRead::NothingYet);
  EXPECT_EQ(s->WaitReadable(10), StreamWait::TimedOut);
  EXPECT_EQ(clock.NowMs(), 10);
  EXPECT_EQ(s->WaitReadable(1000), StreamWait::Readable);
  EXPECT_EQ(clock.NowMs(), 30);
  stream.PeerSend({9});
  EXPECT_EQ(ReceiveAll(*s, r), (Bytes{3, 2, 1, 9}));
  s->ShutdownSend();
  EXPECT_FALSE(s->Send(Bytes{1}));
  EXPECT_EQ(s->WaitReadable(1000), StreamWait::Readable);
  EXPECT_TRUE(ReceiveAll(*s, r).empty());
  EXPECT_EQ(r, StreamRead::Closed);
  EXPECT_EQ(stream.HostSends(), (std::vector<Bytes>{{1, 2, 3}}));
}

// A wait for a late answer takes the clock to its arrival in one step,
// not in a step per few milliseconds; what a device sends meanwhile from an
// event of the clock is seen when it comes.
TEST_F(MemoryConnection, WaitsJumpToTheNextArrival) {
  struct Steps : TimerBackend {
    int count = 0;
    void SetTimer(TimerTarget*, int, int64_t) override {}
    void KillTimer(TimerTarget*, int) override {}
    void KillAllTimers(TimerTarget*) override {}
    void HandlePendingEvents() override { ++count; }
  } steps;
  clock.SetEventLoop(&steps);
  auto s = GetStreamConnector().Connect({0x7F000001, 502}, 10000);
  ASSERT_TRUE(s);
  stream.PeerSend({1}, 4321);
  EXPECT_EQ(s->WaitReadable(5000), StreamWait::Readable);
  EXPECT_EQ(clock.NowMs(), 4321);
  EXPECT_EQ(steps.count, 2);
  StreamRead r;
  ReceiveAll(*s, r);
  clock.Schedule(700, [this] { stream.PeerSend({2}, 50); });
  EXPECT_EQ(s->WaitReadable(5000), StreamWait::Readable);
  EXPECT_EQ(clock.NowMs(), 4321 + 750);
  EXPECT_EQ(s->WaitReadable(5000), StreamWait::Readable);  // still there
  ReceiveAll(*s, r);
  EXPECT_EQ(s->WaitReadable(5000), StreamWait::TimedOut);
  EXPECT_EQ(clock.NowMs(), 4321 + 750 + 5000);
  clock.SetEventLoop(nullptr);
}

TEST_F(MemoryConnection, RefusedUnansweredAndReset) {
  EXPECT_FALSE(GetStreamConnector().Connect({0x0A000001, 502}, 10000));
  EXPECT_EQ(clock.NowMs(), 10000);  // nobody there: the whole time-out
  stream.SetAccept(MemoryStream::Accept::Refuse);
  EXPECT_FALSE(GetStreamConnector().Connect({0x7F000001, 502}, 10000));
  EXPECT_EQ(clock.NowMs(), 10000);
  stream.SetAccept(MemoryStream::Accept::Yes);
  auto s = GetStreamConnector().Connect({0x7F000001, 502}, 10000);
  ASSERT_TRUE(s);
  stream.PeerReset();
  EXPECT_EQ(s->WaitReadable(100), StreamWait::Readable);
  StreamRead r;
  ReceiveAll(*s, r);
  EXPECT_EQ(r, StreamRead::Failed);
  EXPECT_EQ(connector.Requests().size(), 3u);
}

// A device that stops reading: a send hands over what still fits (the
// device sees that part, as a socket takes part of a buffer); the rest
// waits for room on the clock and fails, and the device never sees it.
TEST_F(MemoryConnection, APeerThatStopsReading) {
  stream.SetHostSendLimit(5);
  auto s = stream.Connect(1000);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->Send(Bytes{1, 2, 3}));
  EXPECT_FALSE(s->Send(Bytes{4, 5, 6}, 0));
  const int64_t t0 = clock.NowMs();
  EXPECT_FALSE(s->Send(Bytes{6}));
  EXPECT_EQ(clock.NowMs() - t0, kStreamSendWaitMs);
  EXPECT_FALSE(s->Send(Bytes{6}, 250));
  EXPECT_EQ(clock.NowMs() - t0, kStreamSendWaitMs + 250);
  EXPECT_EQ(stream.HostSends(), (std::vector<Bytes>{{1, 2, 3}, {4, 5}}));
  // Its own segments still come: its answers to what it read, then more.
  stream.PeerSend({7, 8});
  EXPECT_EQ(stream.BytesToHost(), 7u);
  StreamRead r;
  EXPECT_EQ(ReceiveAll(*s, r), (Bytes{3, 2, 1, 5, 4, 7, 8}));
  EXPECT_EQ(stream.BytesToHost(), 0u);
}

// A shutdown from another thread ends a send that waits for room at once,
// on the memory stream (on the virtual clock) and on a TCP socket.
TEST(StreamShutdown, EndsASendWaitingForRoom) {
  {
    VirtualClock clock;
    ScopedClock useClock{&clock};
    MemoryStream stream;
    stream.SetHostSendLimit(0);
    std::unique_ptr<StreamBackend> s = stream.Connect(1000);
    ASSERT_TRUE(s);
    std::atomic<int64_t> endedAt{-1};
    clock.ThreadStarting();
    std::thread sender([&] {
      EXPECT_FALSE(s->Send(Bytes{1}, 60000));
      endedAt = clock.NowMs();
      clock.ThreadEnded();
    });
    clock.SleepMs(500);
    s->ShutdownSend();
    {
      ClockOutsideWait outside(clock);
      sender.join();
    }
    EXPECT_GE(endedAt, 500);
    EXPECT_LT(endedAt, 600);
  }

  // The peer never reads: the sends fill its window and the socket's queue.
  uint16_t port = 0;
  const int listener = test::ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  const int small = 4096;
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  auto s = ConnectTcpStream({0x7F000001, port}, 2000);
  ASSERT_TRUE(s);
  const int peer = accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  const Bytes chunk(64 * 1024, 0x55);
  int chunks = 0;
  while (s->Send(chunk, 200)) ASSERT_LT(++chunks, 2000) << "the queues never filled";
  // More than the queues can ever take.
  const Bytes tooMuch(16 * 1024 * 1024, 0x66);
  std::atomic<bool> done{false};
  std::thread sender([&] {
    EXPECT_FALSE(s->Send(tooMuch, 60000));
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto t0 = std::chrono::steady_clock::now();
  s->ShutdownSend();
  sender.join();
  // Well before the minute the send could have waited.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_TRUE(done);
  close(peer);
  close(listener);
}

TEST(MemoryStreamThreads, HostEndOnAWorkerThread) {
  // Real clock: the worker waits on the host end while this thread plays
  // the device.
  MemoryStream stream;
  auto host = stream.Connect(1000);
  ASSERT_TRUE(host);
  Bytes got;
  std::thread worker([&] {
    while (got.size() < 300) {
      if (host->WaitReadable(2000) != StreamWait::Readable) break;
      uint8_t buf[64];
      size_t n = 0;
      if (host->Receive(buf, sizeof buf, n) != StreamRead::Data) break;
      got.insert(got.end(), buf, buf + n);
      host->Send(buf, n);
    }
  });
  for (int i = 0; i < 100; ++i) stream.PeerSend({1, 2, 3}, 0);
  worker.join();
  EXPECT_EQ(got.size(), 300u);
  size_t echoed = 0;
  for (const Bytes& b : stream.HostSends()) echoed += b.size();
  EXPECT_EQ(echoed, 300u);
}

TEST(TcpStreamTest, LoopbackExchange) {
  uint16_t port = 0;
  const int listener = test::ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  const Ipv4Endpoint to{0x7F000001, port};
  EXPECT_EQ(DescribeEndpoint(to).substr(0, 10), "127.0.0.1:");

  auto s = ConnectTcpStream(to, 2000);
  ASSERT_TRUE(s);
  const int peer = accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  EXPECT_EQ(s->WaitReadable(20), StreamWait::TimedOut);
  ASSERT_TRUE(s->Send(Bytes{1, 2, 3}));
  uint8_t buf[8];
  ASSERT_EQ(recv(peer, buf, sizeof buf, 0), 3);
  ASSERT_EQ(send(peer, "\x07\x08", 2, 0), 2);
  EXPECT_EQ(s->WaitReadable(2000), StreamWait::Readable);
  StreamRead r;
  EXPECT_EQ(ReceiveAll(*s, r), (Bytes{7, 8}));
  s->ShutdownSend();
  EXPECT_EQ(recv(peer, buf, sizeof buf, 0), 0);  // the peer sees the end
  close(peer);
  EXPECT_EQ(s->WaitReadable(2000), StreamWait::Readable);
  ReceiveAll(*s, r);
  EXPECT_EQ(r, StreamRead::Closed);
  close(listener);

  // Nobody listens there any more: refused at once.
  EXPECT_FALSE(ConnectTcpStream(to, 2000));
}

}  // namespace
}  // namespace vqd
