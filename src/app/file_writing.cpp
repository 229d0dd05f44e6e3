/*
 * Replaces a file by way of a temporary one in the same folder. The text overload wraps its string
 * as a producer, so both go through one path: gather pieces, write, set the mode, fsync, close,
 * rename. A failure at one of these steps throws, and a local guard then closes and unlinks the
 * temporary file.
 */
#include "app/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tremoline::app {

namespace {

// Pieces are gathered up to this size before each write.
constexpr std::size_t kWriteChunk = 1 << 20;

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, const std::string& text) {
  writeFileAtomically(path, [&text](const TextSink& write) { write(text); });
}

void writeFileAtomically(const std::filesystem::path& path, const std::function<void(const TextSink&)>& produce) {
  // Beside the target because rename cannot cross file systems; mkstemp fills in the X's in place.
  std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  // Until the rename, any way out takes the temporary file away again.
  struct Temporary {
    int& fd;
    const std::string& name;
    bool kept = false;
    ~Temporary() {
      if (fd >= 0) ::close(fd);
      if (!kept) ::unlink(name.c_str());
    }
  } guard{fd, temporary};
  const auto fail = [&](int error) {
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error));
  };
  const auto writeOut = [&](std::string_view text) {
    // write may take only part of the text, so the loop goes on from where it stopped.
    for (std::size_t written = 0; written < text.size();) {
      const auto n = ::write(fd, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(n < 0 ? errno : EIO);
      written += static_cast<std::size_t>(n);
    }
  };
  std::string pending;
  produce([&](std::string_view piece) {
    // With 600 KiB pending, a piece of 500 KiB would pass 1 MiB: the 600 are written and the 500
    // start the next chunk. A piece over 1 MiB goes straight out, after the pending text so that
    // the order holds.
    if (pending.size() + piece.size() > kWriteChunk) {
      writeOut(pending);
      pending.clear();
      if (piece.size() > kWriteChunk) return writeOut(piece);
    }
    pending.append(piece);
  });
  writeOut(pending);
  // mkstemp creates the file with mode 0600, which the rename would carry over to the target.
  if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) fail(errno);
  const int closed = ::close(fd);
  // Cleared before the result is checked, so the guard, which refers to this variable, does not
  // close the number twice.
  fd = -1;
  if (closed != 0) fail(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno);
  guard.kept = true;
}

}  // namespace tremoline::app
