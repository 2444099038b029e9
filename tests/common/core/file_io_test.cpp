// Whole-file writes that never destroy the file they replace nor anything
// that is no regular file, and capped reads. The failures are real ones: a
// folder or file the writer may not write to (in a child process without
// root's rights), a disk that is full (a file size limit makes the write
// fail the same way), FIFOs, sockets and device nodes made in the test's
// own folder.
#include "common/core/file_io.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/device_node.h"
#include "tests/support/fifo.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_env.h"

namespace vqd {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes Content(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

Bytes Slurp(const fs::path& p) { return test::FileBytes(p.string()); }
void Put(const fs::path& p, const Bytes& b) { test::PutFileBytes(p.string(), b); }

size_t EntriesIn(const fs::path& dir) { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(stat(p.c_str(), &st), 0);
  return st.st_mode & 0777;
}

class FileIo : public ::testing::Test {
 protected:
  test::TempDir dir_;
  fs::path Path(const char* name) const { return fs::path(dir_.Path()) / name; }
};

TEST_F(FileIo, WritesNewAndReplacesOldFiles) {
  const fs::path file = Path("a.dat");
  const mode_t mask = umask(022);
  ASSERT_TRUE(WriteFileAtomically(file, Content(10, 1)).ok());
  EXPECT_EQ(Slurp(file), Content(10, 1));
  EXPECT_EQ(ModeOf(file), 0644u);  // 0666 less the umask

  // A replaced file keeps its mode; nothing is left beside it.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(file, Content(5000, 2)).ok());
  EXPECT_EQ(Slurp(file), Content(5000, 2));
  EXPECT_EQ(ModeOf(file), 0640u);
  ASSERT_TRUE(WriteFileAtomically(file, {}).ok());
  EXPECT_TRUE(Slurp(file).empty());
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);

  // The mode a new file asks for, less the umask.
  ASSERT_TRUE(WriteFileAtomically(Path("b.reg"), Content(3, 3), 0600).ok());
  EXPECT_EQ(ModeOf(Path("b.reg")), 0600u);
  umask(mask);
}

TEST_F(FileIo, ALinkIsWrittenThroughAndStays) {
  fs::create_directory(Path("real"));
  fs::create_symlink("real/target.dat", Path("link.dat"));
  ASSERT_TRUE(WriteFileAtomically(Path("link.dat"), Content(4, 9)).ok());
  EXPECT_TRUE(fs::is_symlink(Path("link.dat")));
  EXPECT_EQ(Slurp(Path("real") / "target.dat"), Content(4, 9));

  fs::create_symlink("loop2", Path("loop1"));
  fs::create_symlink("loop1", Path("loop2"));
  const FileWriteResult loop = WriteFileAtomically(Path("loop1"), Content(1, 0));
  EXPECT_EQ(loop.stage, FileWriteStage::kCreate);
}

// Runs write in a child process that has given up root's rights (root may
// write anywhere, whatever the permissions say); true when it returned
// what expect says.
template <class Write, class Expect>
bool WrittenWithoutRoot(Write write, Expect expect) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
    _exit(expect(write()) ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder its writer may not write to: no temporary file can be made, so
// a file that may be written is written in place, as a truncating open
// would; one that may not be written, or is not there, cannot be created.
TEST_F(FileIo, AFolderThatCannotBeWrittenTo) {
  const fs::path folder = Path("locked");
  fs::create_directory(folder);
  const fs::path file = folder / "config.dat", mine = folder / "mine.dat";
  const Bytes old = Content(300, 5);
  Put(file, old);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  Put(mine, old);
  ASSERT_EQ(chmod(mine.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);  // the way to it stays open

  auto write = [](const fs::path& p, const Bytes& content) {
    return [p, content] { return WriteFileAtomically(p.string(), content); };
  };
  auto refused = [](const FileWriteResult& r) { return r.stage == FileWriteStage::kCreate && r.error == EACCES; };
  EXPECT_TRUE(WrittenWithoutRoot(write(file, Content(10, 1)), refused));
  EXPECT_TRUE(WrittenWithoutRoot(write(folder / "new.dat", Content(10, 1)), refused));
  EXPECT_TRUE(WrittenWithoutRoot(write(mine, Content(4000, 2)), [](const FileWriteResult& r) { return r.ok(); }));
  EXPECT_TRUE(WrittenWithoutRoot(write(mine, Content(20, 3)), [](const FileWriteResult& r) { return r.ok(); }));
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(Slurp(file), old);
  EXPECT_EQ(Slurp(mine), Content(20, 3));  // cut to the new length
  EXPECT_EQ(ModeOf(mine), 0666u);
  EXPECT_EQ(EntriesIn(folder), 2u);

  const FileWriteResult missing = WriteFileAtomically((Path("nowhere") / "x.dat").string(), Content(1, 0));
  EXPECT_EQ(missing.stage, FileWriteStage::kCreate);
  EXPECT_EQ(missing.error, ENOENT);
}

// A file its writer may not write (mode 0444) in a folder it may write to
// is refused as a truncating open would refuse it, not replaced; also
// behind a link. Root may write it, as it may open it.
TEST_F(FileIo, AFileThatMayNotBeWrittenIsLeftAsItWas) {
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0777), 0);
  const fs::path file = Path("read-only.dat");
  const Bytes old = Content(100, 6);
  Put(file, old);
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  fs::create_symlink("read-only.dat", Path("link.dat"));
  for (const fs::path& p : {file, Path("link.dat")}) {
    EXPECT_TRUE(WrittenWithoutRoot(
        [p] { return WriteFileAtomically(p.string(), Content(10, 1)); },
        [](const FileWriteResult& r) { return r.stage == FileWriteStage::kCreate && r.error == EACCES; }))
        << p;
  }
  EXPECT_EQ(Slurp(file), old);
  EXPECT_EQ(ModeOf(file), 0444u);
  EXPECT_EQ(EntriesIn(dir_.Path()), 2u);
  if (geteuid() == 0) {
    ASSERT_TRUE(WriteFileAtomically(file.string(), Content(10, 1)).ok());
    EXPECT_EQ(Slurp(file), Content(10, 1));
    EXPECT_EQ(ModeOf(file), 0444u);
  }
}

// Nothing but a regular file is replaced: a FIFO, a device node, a socket
// or a folder in the file's place, also at the end of a link, stays as it
// was, the write fails at once (no wait for a FIFO's reader) and leaves no
// temporary file.
TEST_F(FileIo, WritesNothingButARegularFile) {
  const test::Fifo fifo(Path("pipe.dat").string());
  ASSERT_TRUE(fifo.Made());
  fs::create_symlink("pipe.dat", Path("to-pipe.dat"));
  const test::DeviceNode node(Path("zero").string());
  if (node.Made()) fs::create_symlink(node.Path(), Path("to-zero.reg"));
  const fs::path socketPath = Path("socket");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(Path("folder"));
  const size_t entries = EntriesIn(dir_.Path());

  std::vector<std::string> paths = {fifo.Path(), Path("to-pipe.dat").string(), socketPath.string(),
                                    Path("folder").string()};
  if (node.Made()) {
    paths.push_back(node.Path());
    paths.push_back(Path("to-zero.reg").string());
  }
  for (const std::string& path : paths) {
    const FileWriteResult r = WriteFileAtomically(path, Content(21, 8));
    EXPECT_EQ(r.stage, FileWriteStage::kCreate) << path;
    EXPECT_NE(r.error, 0) << path;
    EXPECT_EQ(EntriesIn(dir_.Path()), entries) << path;
  }
  EXPECT_TRUE(fs::is_fifo(fifo.Path()));
  EXPECT_TRUE(fs::is_socket(socketPath));
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_TRUE(fs::is_empty(Path("folder")));
  EXPECT_FALSE(fifo.Unblocked());
  close(sock);
  if (!node.Made()) GTEST_SKIP() << "the device node's case: " << node.WhyNot();
  EXPECT_TRUE(node.StillADevice());
}

TEST_F(FileIo, AFullDiskLeavesTheOldFile) {
  const fs::path file = Path("config.dat");
  const Bytes old = Content(200, 7);
  Put(file, old);

  // Files may grow to 1000 bytes only: the write of 5000 fails.
  FileWriteResult r;
  {
    const test::FullDisk full(1000);
    ASSERT_TRUE(full.ok());
    r = WriteFileAtomically(file, Content(5000, 1));
  }

  EXPECT_EQ(r.stage, FileWriteStage::kWrite);
  EXPECT_EQ(r.error, EFBIG);
  EXPECT_EQ(Slurp(file), old);
  EXPECT_EQ(EntriesIn(dir_.Path()), 1u);
}

TEST_F(FileIo, ReadsUpToTheCap) {
  const fs::path file = Path("in.dat");
  Put(file, Content(10000, 3));
  Bytes bytes;
  FileReadResult r = ReadFileBytes(file, 1 << 20, bytes);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.cut);
  EXPECT_EQ(bytes, Content(10000, 3));

  r = ReadFileBytes(file, 4096, bytes);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.cut);
  const Bytes all = Content(10000, 3);
  EXPECT_EQ(bytes, Bytes(all.begin(), all.begin() + 4096));

  r = ReadFileBytes(Path("missing.dat"), 100, bytes);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ENOENT);
  EXPECT_TRUE(bytes.empty());

  r = ReadFileBytes(dir_.Path(), 100, bytes);  // a folder
  EXPECT_FALSE(r.ok);
}

// Only a regular file is read: a FIFO (whose opening would wait for a
// writer without end), a device (which never ends) or a folder is refused
// at once, also behind a symbolic link.
TEST_F(FileIo, ReadsNothingButARegularFile) {
  const test::Fifo fifo(Path("pipe.dat").string());
  ASSERT_TRUE(fifo.Made());
  fs::create_symlink("pipe.dat", Path("to-pipe.dat"));
  const test::DeviceNode node(Path("zero").string());
  std::vector<std::string> paths = {fifo.Path(), Path("to-pipe.dat").string(), dir_.Path()};
  if (node.Made()) {
    fs::create_symlink("zero", Path("to-zero.dat"));
    paths.push_back(node.Path());
    paths.push_back(Path("to-zero.dat").string());
  }
  for (const std::string& path : paths) {
    Bytes bytes = {1};
    const FileReadResult r = ReadFileBytes(path, 100, bytes);
    EXPECT_FALSE(r.ok) << path;
    EXPECT_TRUE(r.notRegularFile) << path;
    EXPECT_TRUE(bytes.empty()) << path;
  }
  EXPECT_FALSE(fifo.Unblocked());
  if (!node.Made()) GTEST_SKIP() << "the device node's case: " << node.WhyNot();
}

// A file name may have up to 255 bytes; the temporary file beside it must
// fit that limit too, whatever the name's length.
TEST_F(FileIo, WritesUnderNamesUpToTheLongestThereIs) {
  // "я" is two bytes: 125 of them and "a.dat" are 255 bytes.
  std::string cyrillic;
  for (int i = 0; i < 125; ++i) cyrillic += "я";
  cyrillic += "a.dat";
  for (const std::string& name : {std::string(240, 'a') + ".dat", std::string(241, 'b') + ".dat",
                                 std::string(246, 'c') + ".dat", std::string(251, 'd') + ".dat", cyrillic}) {
    const fs::path file = fs::path(dir_.Path()) / name;
    ASSERT_LE(name.size(), 255u);
    const FileWriteResult r = WriteFileAtomically(file.string(), Content(100, 4));
    EXPECT_TRUE(r.ok()) << name.size() << " bytes: errno " << r.error;
    EXPECT_EQ(Slurp(file), Content(100, 4)) << name.size();
    // Replaced again: nothing is left beside it.
    EXPECT_TRUE(WriteFileAtomically(file.string(), Content(50, 5)).ok()) << name.size();
    EXPECT_EQ(Slurp(file), Content(50, 5)) << name.size();
    fs::remove(file);
    EXPECT_EQ(EntriesIn(dir_.Path()), 0u) << name.size();
  }
  // One byte more is no name: the file cannot be created.
  const FileWriteResult tooLong =
      WriteFileAtomically((fs::path(dir_.Path()) / std::string(256, 'e')).string(), Content(1, 0));
  EXPECT_EQ(tooLong.stage, FileWriteStage::kCreate);
  EXPECT_EQ(tooLong.error, ENAMETOOLONG);
  EXPECT_EQ(EntriesIn(dir_.Path()), 0u);
}

}  // namespace
}  // namespace vqd
