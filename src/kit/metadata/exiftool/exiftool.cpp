/*
 * Keeps one exiftool process running and talks to it through three pipes, so that many commands
 * share a single start-up. ExifTool numbers each command and writes it as argument lines, holding
 * back in pending_ what the pipe won't take yet. An ExifToolPipe on each output stream cuts the
 * bytes into answers at the numbered markers, and waitForAnswer pairs the two streams by number.
 * parseAnswer turns the text of a read into a TagInfo list. The parent's descriptors are
 * non-blocking, so queued bytes move on only while a caller sends or waits.
 */
#include "kit/metadata/exiftool/exiftool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace tremoline::kit {

namespace {

constexpr size_t kMarkerLength = 13;  // "{ready00042}\n"
// An answer larger than this is not an exiftool tag listing we can use; the reader stops growing.
constexpr size_t kMaxAnswerBytes = 256 * 1024 * 1024;

std::atomic<bool> brokenPipeSeen{false};

void noteBrokenPipe(int) { brokenPipeSeen = true; }

// By default SIGPIPE ends the whole program when a write meets a child that has gone. With a
// handler set, the write fails with EPIPE instead and comes back as -2. A handler or SIG_IGN that
// the host program has set is left alone.
void installBrokenPipeHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction action {};
      action.sa_handler = noteBrokenPipe;
      sigemptyset(&action.sa_mask);
      ::sigaction(SIGPIPE, &action, nullptr);
    }
  });
}

void setNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Undoes backslash escapes in one pass: \x41 becomes A, and a backslash before a character without
// its own case, such as \$, yields just that character. A lone backslash at the end is dropped.
std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 >= text.size()) break;
    char n = text[++i];
    switch (n) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        auto hex = [](char h) -> int {
          if (h >= '0' && h <= '9') return h - '0';
          if (h >= 'a' && h <= 'f') return h - 'a' + 10;
          if (h >= 'A' && h <= 'F') return h - 'A' + 10;
          return -1;
        };
        int value = 0;
        bool ok = true;
        for (int k = 0; k < 2; ++k) {
          if (i + 1 >= text.size()) {
            ok = false;
            break;
          }
          int digit = hex(text[++i]);
          if (digit < 0) ok = false;
          value = value * 16 + (digit < 0 ? 0 : digit);
        }
        out += ok ? static_cast<char>(value) : '\0';
        break;
      }
      default:
        out += n;
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TagInfo::~TagInfo() {
  // Each pass detaches the next node before the old one is deleted, so the old node dies with an
  // empty next. Plain member destruction would nest one call per tag and could exhaust the stack
  // on a long list.
  std::unique_ptr<TagInfo> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

// ---------------------------------------------------------------------------------------------

void ExifToolPipe::attach(int fd, pid_t pid, size_t blockSize) {
  fd_ = fd;
  pid_ = pid;
  blockSize_ = blockSize;
  buffer_.assign(blockSize, 0);
  length_ = consumed_ = searchFrom_ = 0;
  answer_.clear();
  if (fd >= 0) setNonBlocking(fd);
}

void ExifToolPipe::dropAnswer() {
  // One read may bring the start of the next answer too, so the bytes behind the marker move to
  // the front: with 500 held and 480 consumed, the last 20 stay and length_ becomes 20.
  if (consumed_ > 0 && consumed_ <= length_) {
    std::memmove(buffer_.data(), buffer_.data() + consumed_, length_ - consumed_);
    length_ -= consumed_;
  }
  consumed_ = 0;
  searchFrom_ = 0;
  answer_.clear();
}

int ExifToolPipe::checkChild() {
  if (pid_ == -1) return -1;
  int status = 0;
  // The pid is also held by the other pipe and by ExifTool, and whoever calls waitpid first after
  // the exit reaps the child. For the rest the call fails with -1, which is nonzero and so also
  // counts as ended.
  pid_t result = ::waitpid(pid_, &status, WNOHANG);
  if (result == 0) return 0;
  pid_ = -1;
  return -1;
}

// The former answer is dropped on entry, so a caller must use answer() before reading again, even
// if this call then returns 0. A second answer already buffered waits for the next call.
int ExifToolPipe::readAnswer() {
  dropAnswer();
  if (fd_ < 0) return checkChild();
  while (true) {
    if (buffer_.size() - length_ - 1 < 1024) {
      if (buffer_.size() > kMaxAnswerBytes) return -2;
      buffer_.resize(buffer_.size() + length_ + blockSize_);
    }
    size_t room = buffer_.size() - length_ - 1;
    ssize_t n = ::read(fd_, buffer_.data() + length_, room);
    bool wouldBlock = false;
    if (n < 0) {
      // An empty pipe doesn't end the call here, because bytes left from an earlier read may
      // already hold a whole marker. Zero bytes without this flag mean end of file.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        wouldBlock = true;
        n = 0;
      } else {
        return -2;
      }
    }
    bool endOfFile = n == 0 && !wouldBlock;
    length_ += static_cast<size_t>(n);
    buffer_[length_] = 0;
    if (length_ < kMarkerLength) {
      if (n > 0) return 0;
      return checkChild();
    }
    for (size_t pos = searchFrom_; pos + 6 <= length_; ++pos) {
      if (std::memcmp(buffer_.data() + pos, "{ready", 6) != 0) continue;
      if (length_ - pos < kMarkerLength) break;
      const char* m = buffer_.data() + pos;
      if (m[11] != '}') continue;
      size_t extra = 0;
      if (m[12] == '\r') {
        if (length_ - pos < kMarkerLength + 1 || m[13] != '\n') continue;
        extra = 1;
      } else if (m[12] != '\n') {
        continue;
      }
      int number = 0;
      bool digits = true;
      for (int k = 6; k <= 10; ++k) {
        if (m[k] < '0' || m[k] > '9') digits = false;
        number = number * 10 + (m[k] - '0');
      }
      // Zero would read as no answer yet to the caller; nextCommandNumber counts from 1 to 99999,
      // so no command bears it.
      if (!digits || number == 0) continue;
      answer_.assign(buffer_.data(), pos);
      consumed_ = pos + kMarkerLength + extra;
      return number;
    }
    searchFrom_ = length_ >= 5 ? length_ - 5 : 0;
    if (endOfFile) return checkChild();
    if (static_cast<size_t>(n) == room) continue;
    return 0;
  }
}

void ExifToolPipe::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  buffer_.shrink_to_fit();
  length_ = consumed_ = searchFrom_ = 0;
}

// ---------------------------------------------------------------------------------------------

ExifTool::ExifTool(const std::string& program, const std::optional<std::string>& extraArgument) {
  installBrokenPipeHandler();
  int in[2], out[2], err[2];
  // Close-on-exec keeps these descriptors out of other programs; the dup2 actions below give the
  // child copies without the flag. If a pipe or the spawn fails, pid_ stays -1 and sendCommand
  // returns -1.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    return;
  }
  std::vector<std::string> arguments{program.empty() ? std::string("exiftool") : program};
  if (extraArgument) arguments.push_back(*extraArgument);
  for (const char* a : {"-stay_open", "true", "-@", "-"}) arguments.emplace_back(a);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t child = -1;
  int status = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  // The child has its own copies now. The parent must close its three, or it would hold the write
  // ends of the output pipes itself and never see end of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (status != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    return;
  }
  pid_ = child;
  output_.attach(out[0], child, 65536);
  errors_.attach(err[0], child, 4096);
  inputFd_ = in[1];
  setNonBlocking(inputFd_);
}

ExifTool::~ExifTool() {
  newValues_.clear();
  pending_.clear();
  if (pid_ != -1) {
    sendCommand(std::string("-stay_open\nfalse\n"));
    flushPending();
  }
  if (inputFd_ >= 0) ::close(inputFd_);
  inputFd_ = -1;
  auto start = std::chrono::steady_clock::now();
  while (pid_ != -1) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != 0) {
      pid_ = -1;
      break;
    }
    // Keep draining the pipes so a child blocked on a full pipe can finish.
    output_.readAnswer();
    errors_.readAnswer();
    if (secondsSince(start) >= stopTimeoutSeconds) {
      ::kill(pid_, SIGTERM);
      // SIGTERM gets one second, checked every 5 ms; then SIGKILL, which can't be caught, lets the
      // blocking wait reap the child.
      auto killStart = std::chrono::steady_clock::now();
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (secondsSince(killStart) > 1) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  output_.close();
  errors_.close();
}

bool ExifTool::childEnded() {
  if (pid_ == -1) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != 0) {
    pid_ = -1;
    output_.setPid(-1);
    errors_.setPid(-1);
    return true;
  }
  return false;
}

int ExifTool::flushPending() {
  while (!pending_.empty()) {
    // A full pipe is no failure: the result is 0 with bytes still queued, so callers test pending_
    // itself to learn whether all is sent.
    ssize_t n = ::write(inputFd_, pending_.data(), pending_.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      if (errno == EINTR) continue;
      return -2;
    }
    pending_.erase(0, static_cast<size_t>(n));
  }
  return 0;
}

int ExifTool::sendCommand(const std::optional<std::string>& text) {
  if (pid_ == -1 || childEnded()) return -1;
  if (flushPending() < 0) return -2;
  // Without text the call only pushes queued bytes: 0 means all sent, otherwise the latest
  // command's number comes back. waitForAnswer relies on this to get a long command through.
  if (!text) return pending_.empty() ? 0 : commandNumber_;
  int number = nextCommandNumber(commandNumber_);
  // The command number, five digits, twice: the ready mark to wait for, and the execution.
  char suffix[64];
  // For 42 the lines are -echo4, {ready00042} and -execute00042. The first two put the marker on
  // standard error, the last makes exiftool print the same marker on standard output. The suffix
  // takes 35 of the 64 characters.
  std::snprintf(suffix, sizeof suffix, "\n-echo4\n{ready%.5d}\n-execute%.5d\n", number, number);
  std::string block = *text + suffix;
  // Older bytes must go first; a direct write here would land in the middle of an earlier command.
  if (!pending_.empty()) {
    pending_ += block;
  } else {
    ssize_t n = ::write(inputFd_, block.data(), block.size());
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -2;
      pending_ = block;
    } else if (static_cast<size_t>(n) < block.size()) {
      pending_ = block.substr(static_cast<size_t>(n));
    }
  }
  commandNumber_ = number;
  return number;
}

// Gives the next finished answer, whichever command it belongs to, so callers must compare the
// number. After that, up to one second beyond the timeout goes to the matching marker on standard
// error.
int ExifTool::waitForAnswer(double timeoutSeconds) {
  auto start = std::chrono::steady_clock::now();
  sendCommand(std::nullopt);
  int result = output_.readAnswer();
  while (result == 0) {
    if (secondsSince(start) >= timeoutSeconds) {
      lastResult_ = 0;
      return 0;
    }
    sendCommand(std::nullopt);
    if (pending_.empty())
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(waitMicroseconds)));
    result = output_.readAnswer();
  }
  if (result > 0) {
    int wanted = result;
    auto errorStart = std::chrono::steady_clock::now();
    result = -4;
    while (secondsSince(errorStart) < 1.0) {
      int fromErrors = errors_.readAnswer();
      if (fromErrors == wanted) {
        result = wanted;
        break;
      }
      if (fromErrors < 0) {
        result = fromErrors;
        break;
      }
      // A positive number other than wanted belongs to another command and is skipped without a
      // pause.
      if (fromErrors == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  lastResult_ = result;
  return result;
}

std::optional<std::string> ExifTool::fileArgument(const std::string& path) {
  // One argument per line: a line break in a path would smuggle extra arguments into the stream.
  if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  // exiftool would take a leading dash for an option; ./-a.jpg names the same file as -a.jpg.
  if (path[0] == '-') return "./" + path;
  return path;
}

int ExifTool::requestInfo(const std::optional<std::string>& file, const std::optional<std::string>& options) {
  if (!file) return -5;
  auto argument = fileArgument(*file);
  if (!argument) return -6;
  // parseAnswer depends on these options: -php and -l give one block per tag, and the group
  // families fill the front of each key. The colon before 0 keeps exiftool from shortening the
  // group part, so the positions stay fixed.
  std::string text = *argument + "\n-php\n-l\n-G:0:1:2:4\n-D\n-sep\n, \n";
  if (options) text += *options + "\n";
  return sendCommand(text);
}

std::unique_ptr<TagInfo> ExifTool::collectInfo(int commandNumber, double timeoutSeconds) {
  // A positive number waits for that command and passes over other answers, 0 takes the next
  // answer, and a negative one parses the answer already held without waiting. Each wait gets only
  // the time that is left.
  if (commandNumber >= 0) {
    auto start = std::chrono::steady_clock::now();
    while (true) {
      double left = timeoutSeconds - secondsSince(start);
      if (left <= 0) return nullptr;
      int result = waitForAnswer(left);
      if (result < 1) return nullptr;
      if (result == commandNumber || commandNumber == 0) break;
    }
  } else if (lastResult_ < 1) {
    return nullptr;
  }
  return parseAnswer(output_.answer());
}

std::unique_ptr<TagInfo> ExifTool::readInfo(const std::optional<std::string>& file,
                                            const std::optional<std::string>& options, double timeoutSeconds) {
  int command = requestInfo(file, options);
  // An error code must stop here, since collectInfo would take a negative number as a request for
  // the answer already held.
  if (command <= 0) return nullptr;
  return collectInfo(command, timeoutSeconds);
}

// Outside a block a quoted key opens a tag, inside one it names a property, and a line without a
// quote, such as the closing bracket, ends the block. A line cut short inside its key stops the
// parse, and the tags gathered so far are returned.
std::unique_ptr<TagInfo> ExifTool::parseAnswer(const std::string& answer) {
  if (answer.empty() || answer.find('\n') == std::string::npos) return nullptr;
  std::unique_ptr<TagInfo> head;
  TagInfo* last = nullptr;
  TagInfo* current = nullptr;
  auto append = [&](std::unique_ptr<TagInfo> tag) {
    TagInfo* raw = tag.get();
    if (last) {
      last->next = std::move(tag);
    } else {
      head = std::move(tag);
    }
    last = raw;
    return raw;
  };
  auto finishBlock = [&] {
    if (current) {
      if (!current->value) current->value = std::string();
      // A block without num takes val for both, so photoMetadataFromInfo can read numericValue
      // alone.
      if (!current->numericValue) current->numericValue = current->value;
    }
    current = nullptr;
  };
  size_t start = 0;
  bool inBlock = false;
  while (true) {
    size_t end = answer.find('\n', start);
    if (end == std::string::npos) break;
    std::string line = answer.substr(start, end - start);
    start = end + 1;
    size_t quote = line.find('"');
    if (quote == std::string::npos) {
      finishBlock();
      inBlock = false;
      continue;
    }
    size_t close = line.find('"', quote + 1);
    if (close == std::string::npos) break;
    std::string key = line.substr(quote + 1, close - quote - 1);
    if (!inBlock) {
      auto tag = std::make_unique<TagInfo>();
      size_t fieldStart = 0;
      int field = 0;
      while (true) {
        size_t colon = key.find(':', fieldStart);
        if (colon == std::string::npos) {
          tag->name = key.substr(fieldStart);
          break;
        }
        std::string part = key.substr(fieldStart, colon - fieldStart);
        // EXIF:IFD0:Image:Copy1:Make gives the groups EXIF, IFD0 and Image, copyNumber 1 and the
        // name Make; the name is what follows the last colon.
        if (field < 3) {
          tag->group[field] = part;
        } else if (part.rfind("Copy", 0) == 0) {
          tag->copyNumber = std::atoi(part.c_str() + 4);
        }
        ++field;
        fieldStart = colon + 1;
      }
      if (tag->name == "SourceFile") {
        std::string rest = line;
        if (!rest.empty() && rest.back() == '\r') rest.pop_back();
        if (!rest.empty() && rest.back() == ',') rest.pop_back();
        size_t valueStart = close + 6;
        if (rest.empty() || rest.back() != '"' || valueStart > rest.size() - 1) continue;
        tag->value = rest.substr(valueStart, rest.size() - 1 - valueStart);
        tag->numericValue = tag->value;
        append(std::move(tag));
        continue;
      }
      current = append(std::move(tag));
      inBlock = true;
      continue;
    }
    // A property line: "name" => value or "name" => "value",
    size_t valueStart = close + 5;
    if (valueStart < line.size() && line[valueStart] == '"') ++valueStart;
    if (valueStart > line.size()) break;
    size_t valueEnd = line.size();
    // The order counts: carriage return, comma, then quote, each at most once. With "Canon", the
    // comma goes first and the quote after it, leaving Canon; an unquoted 271, becomes 271.
    if (valueEnd > valueStart && line[valueEnd - 1] == '\r') --valueEnd;
    if (valueEnd > valueStart && line[valueEnd - 1] == ',') --valueEnd;
    if (valueEnd > valueStart && line[valueEnd - 1] == '"') --valueEnd;
    if (valueEnd < valueStart) break;
    std::string value = unescape(line.substr(valueStart, valueEnd - valueStart));
    if (!current) continue;
    if (key == "desc") current->description = value;
    if (key == "id") current->id = value;
    if (key == "num") current->numericValue = value;
    if (key == "val") current->value = value;
  }
  finishBlock();
  return head;
}

int ExifTool::queueNewValue(const std::optional<std::string>& name, const std::optional<std::string>& value) {
  if (!name) {
    newValues_.clear();
    return 0;
  }
  // An empty value is stored as nullopt and so deletes the tag too. Repeated names are kept as
  // separate entries.
  newValues_.emplace_back(*name, value && !value->empty() ? value : std::nullopt);
  return static_cast<int>(newValues_.size());
}

int ExifTool::writeNewValues(const std::optional<std::string>& file, const std::optional<std::string>& options,
                             const TagInfo* list) {
  if (!file) return -5;
  auto argument = fileArgument(*file);
  if (!argument) return -6;
  std::string text = *argument + "\n";
  bool entities = false;
  // Arguments are one per line, so line breaks in a value travel as entities. The ampersand must
  // be encoded as well, or text that already looks like an entity would be changed. The flag set
  // here adds -ex once the values are built.
  auto encode = [&](const std::string& value) {
    std::string out;
    for (char c : value) {
      if (c == '\0') {
        out += "&#00;";
        entities = true;
      } else if (c == '&') {
        out += "&amp;";
        entities = true;
      } else if (c == '\n') {
        out += "&#10;";
        entities = true;
      } else if (c == '\r') {
        out += "&#13;";
        entities = true;
      } else {
        out += c;
      }
    }
    return out;
  };
  auto validName = [](const std::string& name) {
    return !name.empty() && name.size() <= 100 && name != "SourceFile" &&
           name.find_first_of("\r\n=") == std::string::npos;
  };
  if (list) {
    for (const TagInfo* tag = list; tag; tag = tag->next.get()) {
      if (!tag->name || !validName(*tag->name)) continue;
      text += "-";
      // Each group goes in front with its family number: EXIF and IFD0 for Make give
      // -0EXIF:1IFD0:Make. A missing or unfit group is left out.
      for (int i = 0; i < 3; ++i) {
        const auto& group = tag->group[i];
        if (group && group->size() < 100 && group->find_first_of("\r\n") == std::string::npos) {
          text += std::to_string(i) + *group + ":";
        }
      }
      text += *tag->name;
      if (tag->value) {
        text += "=" + encode(*tag->value);
      } else if (tag->numericValue) {
        // The form #= hands exiftool the raw number without conversion from display text. It is
        // used only if value is missing; with neither, the tag is deleted.
        text += "#=" + encode(*tag->numericValue);
      } else {
        text += "=";
      }
      text += "\n";
    }
  } else {
    for (const auto& [name, value] : newValues_) {
      if (!validName(name)) continue;
      text += "-" + name + "=" + (value ? encode(*value) : std::string()) + "\n";
    }
  }
  if (entities) text += "-ex\n";
  text += "-sep\n, \n";
  if (options) text += *options + "\n";
  return sendCommand(text);
}

}  // namespace tremoline::kit
