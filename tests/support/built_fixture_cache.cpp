/*
 * Keeps built test fixtures on disk so that the processes of one test binary can share them, and
 * lists folders so that a test can tell whether something was written. A fixture is looked up
 * under a key taken from the running binary, and a file lock covers the whole check and build. A
 * mark file, put in place last, both says that the build finished and stores the path it returned.
 */
#include "support/built_fixture_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tremoline::tests {

namespace fs = std::filesystem;

namespace {

// The running binary's size and modification time: a relinked binary has another.
std::string binaryKey() {
  struct stat status {};
  // /proc/self/exe leads to the running program itself, and stat follows that link, so the numbers
  // are the binary's own.
  if (::stat("/proc/self/exe", &status) != 0) throw std::runtime_error("cannot read the test binary's status");
  std::ostringstream key;
  // The classic locale adds no digit grouping. A size of 4096 becomes "1000", being written in
  // hex.
  key.imbue(std::locale::classic());
  key << std::hex << status.st_size << "-" << status.st_mtim.tv_sec << "-" << status.st_mtim.tv_nsec;
  return key.str();
}

// An exclusive lock on a file, held until the guard goes (or the process ends).
class FileLock {
 public:
  // Close-on-exec keeps a program started during the build from inheriting the descriptor and
  // holding the lock after this guard is gone.
  explicit FileLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path.string());
  }
  ~FileLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

BuiltFixture builtFixture(const fs::path& root, const std::string& name,
                          const std::function<std::string(const fs::path& folder)>& build) {
  const auto key = binaryKey();
  const auto keyed = root / key;
  fs::create_directories(keyed);
  const auto folder = keyed / name;
  const auto done = keyed / (name + ".built");
  // Taken before the mark is looked for: otherwise two processes could both find it absent and
  // build into the same folder.
  FileLock lock(keyed / (name + ".lock"));
  if (fs::exists(done)) return {folder, fileText(done)};
  // A build that did not finish (its process ended) leaves no mark: it is made again.
  fs::remove_all(folder);
  const auto path = build(folder);
  // The mark is written under another name and renamed when complete, so a process that stops
  // midway leaves no half-written path that would pass as a finished build.
  const auto written = keyed / (name + ".built.part");
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << path;
    if (!out.flush()) throw std::runtime_error("cannot write " + written.string());
  }
  fs::rename(written, done);
  // The fixtures of binaries built before this one are of no more use.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root, ignored))
    if (entry.path().filename() != key) fs::remove_all(entry.path(), ignored);
  return {folder, path};
}

std::string folderSnapshot(const fs::path& folder) {
  std::vector<std::string> lines;
  std::error_code error;
  // An error ends the walk instead of throwing, so a folder that does not exist gives an empty
  // listing.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    struct stat status {};
    // lstat describes a link itself and not its target. An entry that vanished since it was listed
    // is skipped.
    if (::lstat(it->path().c_str(), &status) != 0) continue;
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << fs::relative(it->path(), folder).string() << " " << status.st_mode << " " << status.st_size << " "
         << status.st_mtim.tv_sec << "." << status.st_mtim.tv_nsec;
    lines.push_back(line.str());
  }
  // Directory order is not specified; without sorting, two listings of an unchanged folder could
  // differ.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

}  // namespace tremoline::tests
