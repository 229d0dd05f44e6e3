#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::core {

/// Text encodings a StreamReader can decode lines from.
enum class TextEncoding { utf8, ascii, isoLatin1 };

/// Reads a text file line by line in chunks, without loading it whole.
class StreamReader {
 public:
  /// A reader of the file, or null when it cannot be opened for reading. The delimiter is
  /// matched as UTF-8 bytes whatever the encoding.
  static std::unique_ptr<StreamReader> open(const std::string& path, std::string_view delimiter = "\n",
                                            TextEncoding encoding = TextEncoding::utf8, std::int64_t chunkSize = 4096);
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  /// The next line without its delimiter. Absent at the end of the file, and also for a line
  /// whose bytes are not valid in the encoding (that line is consumed; check isAtEOF()).
  std::optional<std::string> nextLine();
  /// Starts again from the first line.
  void rewind();
  bool isAtEOF() const { return isAtEOF_; }

 private:
  StreamReader(int fd, std::string delimiter, TextEncoding encoding, std::int64_t chunkSize);
  std::optional<std::string> decode(std::string_view bytes) const;

  int fd_;
  std::string delimPattern_;
  TextEncoding encoding_;
  std::int64_t chunkSize_;
  std::string buffer_;
  bool isAtEOF_ = false;
};

}  // namespace tremoline::core
