/*
 * Reads a file in chunks and hands it out in pieces cut at a byte delimiter, each checked or
 * converted to give UTF-8. open() passes the descriptor to the object, whose destructor closes it.
 * nextLine() cuts pieces from a buffer that read() refills until the file ends, and rewind()
 * starts again from the beginning.
 */
#include "core/util/stream_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/util/text_encoding.h"

namespace tremoline::core {
std::unique_ptr<StreamReader> StreamReader::open(const std::string& path, std::string_view delimiter,
                                                 TextEncoding encoding, std::int64_t chunkSize) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<StreamReader>(new StreamReader(fd, std::string(delimiter), encoding, chunkSize));
}

// A chunk size below 1 becomes 1, because a read() of zero bytes returns 0, which nextLine() takes
// for the end of the file.
StreamReader::StreamReader(int fd, std::string delimiter, TextEncoding encoding, std::int64_t chunkSize)
    : fd_(fd), delimPattern_(std::move(delimiter)), encoding_(encoding), chunkSize_(chunkSize < 1 ? 1 : chunkSize) {
  buffer_.reserve(static_cast<size_t>(chunkSize_));
}

StreamReader::~StreamReader() { ::close(fd_); }

std::optional<std::string> StreamReader::decode(std::string_view bytes) const {
  switch (encoding_) {
    case TextEncoding::utf8:
      if (!isValidUTF8(bytes)) return std::nullopt;
      return std::string(bytes);
    case TextEncoding::ascii:
      for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      return std::string(bytes);
    case TextEncoding::isoLatin1:
      return latin1ToUTF8(bytes);
  }
  return std::nullopt;
}

// Absent at the end of the file, and also for a piece that does not decode.
std::optional<std::string> StreamReader::nextLine() {
  if (isAtEOF_) return std::nullopt;
  std::string chunk(static_cast<size_t>(chunkSize_), '\0');
  for (;;) {
    // An empty delimiter never matches; the whole file is then one line.
    size_t match = delimPattern_.empty() ? std::string::npos : buffer_.find(delimPattern_);
    if (match != std::string::npos) {
      auto line = decode(std::string_view(buffer_).substr(0, match));
      buffer_.erase(0, match + delimPattern_.size());
      return line;
    }
    ssize_t n;
    do {
      n = ::read(fd_, chunk.data(), chunk.size());
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      // The unfinished piece stays in front, so a delimiter split between two reads is found by
      // the next search.
      buffer_.append(chunk.data(), static_cast<size_t>(n));
      continue;
    }
    // End of file (a read error ends the file too).
    isAtEOF_ = true;
    // A file that ends with its delimiter gives no extra empty piece.
    if (buffer_.empty()) return std::nullopt;
    auto line = decode(buffer_);
    buffer_.clear();
    return line;
  }
}

void StreamReader::rewind() {
  ::lseek(fd_, 0, SEEK_SET);
  // Bytes read ahead would otherwise come before the start of the file.
  buffer_.clear();
  isAtEOF_ = false;
}

}  // namespace tremoline::core
