#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {

/// One tag of an exiftool answer; tags form a singly linked list that the head owns.
struct TagInfo {
  std::array<std::optional<std::string>, 3> group;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> id;
  std::optional<std::string> value;
  std::optional<std::string> numericValue;
  int copyNumber = 0;
  std::unique_ptr<TagInfo> next;

  size_t valueLength() const { return value ? value->size() : 0; }
  size_t numericLength() const { return numericValue ? numericValue->size() : 0; }
  TagInfo() = default;
  TagInfo(const TagInfo&) = delete;
  TagInfo& operator=(const TagInfo&) = delete;
  /// Releases the rest of the list one by one (no recursion).
  ~TagInfo();
};

/// A buffered, non-blocking reader of one of the child's output pipes that cuts the stream into
/// answers at the "{readyNNNNN}" marker lines.
class ExifToolPipe {
 public:
  ExifToolPipe() = default;
  ~ExifToolPipe() { close(); }
  ExifToolPipe(const ExifToolPipe&) = delete;
  ExifToolPipe& operator=(const ExifToolPipe&) = delete;

  void attach(int fd, pid_t pid, size_t blockSize);
  /// Number of the completed answer, 0 for none yet, −1 when the child has ended, −2 on a read error.
  int readAnswer();
  void dropAnswer();
  void close();
  /// The answer last returned (without its marker).
  const std::string& answer() const { return answer_; }
  void setPid(pid_t pid) { pid_ = pid; }
  pid_t pid() const { return pid_; }

 private:
  int checkChild();
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t length_ = 0;
  size_t consumed_ = 0;
  size_t searchFrom_ = 0;
  size_t blockSize_ = 65536;
  std::string answer_;
  pid_t pid_ = -1;
};

/// An exiftool child in stay-open mode: numbered commands, tag reads and writes. Results: n > 0 a
/// command number, 0 nothing yet or timed out, −1 child not running, −2 pipe error, −4 standard-error
/// marker missing, −5 no file, −6 an argument holds a line break. One caller at a time.
class ExifTool {
 public:
  /// Starts `program` (found through PATH when it has no slash) with an argument vector, never a shell.
  explicit ExifTool(const std::string& program = "exiftool",
                    const std::optional<std::string>& extraArgument = std::nullopt);
  /// Stops the child: asks it to leave, waits up to `stopTimeoutSeconds`, then terminates it.
  ~ExifTool();
  ExifTool(const ExifTool&) = delete;
  ExifTool& operator=(const ExifTool&) = delete;

  int sendCommand(const std::optional<std::string>& text);
  int waitForAnswer(double timeoutSeconds);
  int requestInfo(const std::optional<std::string>& file, const std::optional<std::string>& options);
  std::unique_ptr<TagInfo> collectInfo(int commandNumber, double timeoutSeconds);
  std::unique_ptr<TagInfo> readInfo(const std::optional<std::string>& file, const std::optional<std::string>& options,
                                    double timeoutSeconds);
  /// Appends a new value (nullopt deletes the tag); no name empties the queue. Gives the queue length.
  int queueNewValue(const std::optional<std::string>& name, const std::optional<std::string>& value);
  int writeNewValues(const std::optional<std::string>& file, const std::optional<std::string>& options,
                     const TagInfo* list = nullptr);

  int lastResult() const { return lastResult_; }
  const std::string& outputAnswer() const { return output_.answer(); }
  const std::string& errorAnswer() const { return errors_.answer(); }
  pid_t pid() const { return pid_; }
  int commandNumber() const { return commandNumber_; }

  /// The number after `current`: 1 follows 99999.
  static int nextCommandNumber(int current) { return current >= 99999 ? 1 : current + 1; }
  /// Parses the answer text of a tag read (the form asked for by requestInfo).
  static std::unique_ptr<TagInfo> parseAnswer(const std::string& answer);
  /// The argument line of a file: nullopt when it holds CR or LF; "./" before a leading "-".
  static std::optional<std::string> fileArgument(const std::string& path);

  double waitMicroseconds = 1000;
  double stopTimeoutSeconds = 5;

 private:
  bool childEnded();
  int flushPending();
  ExifToolPipe output_;
  ExifToolPipe errors_;
  int inputFd_ = -1;
  pid_t pid_ = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> newValues_;
  std::string pending_;
  int lastResult_ = 0;
  int commandNumber_ = 0;
};

}  // namespace tremoline::kit
