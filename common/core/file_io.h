// Whole-file reads and writes for the settings and configuration files.
//
// A write never destroys the file it replaces: the new content goes to a
// temporary file beside it ("<name>.tmp.XXXXXX", the name cut short where
// the whole would pass the file system's limit of a name), which is flushed
// to the disk and only then renamed over the old one. A write that fails anywhere (folder not
// writable, disk full) removes its temporary file and leaves the old file
// as it was, byte for byte. Only where no temporary file can be made beside
// a file that may be written (a folder its writer may not write to) is the
// file written in place, as a plain create-or-truncate would write it.
//
// Only a regular file is ever replaced or written: a device, FIFO, socket
// or folder in its place is left alone and the write fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vqd {

// Where a write failed.
enum class FileWriteStage {
  kNone,    // written
  kCreate,  // the file could not be created or opened for writing (folder missing or not
            // writable, file not writable, link loop, no regular file)
  kWrite,   // writing, flushing or replacing failed (disk full, ...)
};

struct FileWriteResult {
  FileWriteStage stage = FileWriteStage::kNone;
  int error = 0;  // errno of the failure

  bool ok() const { return stage == FileWriteStage::kNone; }
};

// Replaces the file at path with content. When path is a symbolic link the
// file it leads to is replaced and the link stays. A name longer than a
// file name may be cannot be created (ENAMETOOLONG). A new file gets
// newFileMode less the umask; a replaced file keeps its mode. Fails at
// kCreate, leaving everything as it was, when the file is there and its
// writer may not write it (EACCES, as a truncating open would be refused)
// or it is no regular file (EISDIR for a folder, EINVAL for a device, FIFO
// or socket).
FileWriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> content,
                                    mode_t newFileMode = 0666);

struct FileReadResult {
  bool ok = false;
  int error = 0;      // errno when not ok (ENOENT for a missing file)
  bool cut = false;   // the file is longer than maxBytes: only its start was read
  bool notRegularFile = false;  // the path leads to a folder, FIFO, device or socket: not read
};

// Reads at most maxBytes of the file at path into bytes. Only a regular
// file (also behind a symbolic link) is read; anything else is refused at
// once with notRegularFile, without waiting (a FIFO would wait for a writer)
// and without opening a device.
FileReadResult ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes);

}  // namespace vqd
