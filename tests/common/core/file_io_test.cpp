// Whole-file writes that never destroy the file they replace, and capped
// reads. The failures are real ones: a folder the writer may not write to
// (in a child process without root's rights) and a disk that is full (a
// file size limit makes the write fail the same way).
#include "common/core/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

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

TEST_F(FileIo, AFolderThatCannotBeWrittenLeavesTheOldFile) {
  const fs::path folder = Path("locked");
  fs::create_directory(folder);
  const fs::path file = folder / "config.dat";
  const Bytes old = Content(300, 5);
  Put(file, old);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);  // the way to it stays open

  // Root may write anywhere: the write runs in a child that gives up root's
  // rights first.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
    const FileWriteResult r = WriteFileAtomically(file.string(), Content(10, 1));
    _exit(r.stage == FileWriteStage::kCreate ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(Slurp(file), old);
  EXPECT_EQ(EntriesIn(folder), 1u);

  const FileWriteResult missing = WriteFileAtomically((Path("nowhere") / "x.dat").string(), Content(1, 0));
  EXPECT_EQ(missing.stage, FileWriteStage::kCreate);
  EXPECT_EQ(missing.error, ENOENT);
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
// writer without end), a device or a folder is refused at once, also behind
// a symbolic link.
TEST_F(FileIo, ReadsNothingButARegularFile) {
  const test::Fifo fifo(Path("pipe.dat").string());
  ASSERT_TRUE(fifo.Made());
  fs::create_symlink("pipe.dat", Path("to-pipe.dat"));
  for (const std::string& path : {fifo.Path(), Path("to-pipe.dat").string(), std::string("/dev/zero"),
                                 std::string("/dev/null"), dir_.Path()}) {
    Bytes bytes = {1};
    const FileReadResult r = ReadFileBytes(path, 100, bytes);
    EXPECT_FALSE(r.ok) << path;
    EXPECT_TRUE(r.notRegularFile) << path;
    EXPECT_TRUE(bytes.empty()) << path;
  }
  EXPECT_FALSE(fifo.Unblocked());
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
