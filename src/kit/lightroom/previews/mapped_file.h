#pragma once

// A read-only memory mapping of a whole file: a scan reads only the pages it passes.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/imaging/jpeg_stream_scanner.h"

namespace tremoline::kit::lightroom_detail {

/// Unreadable when the file cannot be opened or mapped; an empty file is readable and empty.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      size_ = static_cast<std::size_t>(info.st_size);
      readable_ = true;
      if (size_ > 0) {
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
          readable_ = false;
          size_ = 0;
        } else {
          data_ = static_cast<const std::uint8_t*>(mapped);
        }
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool readable() const { return readable_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  std::vector<std::uint8_t> copy(const core::JPEGStreamRange& range) const {
    return {data_ + range.begin, data_ + range.end};
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool readable_ = false;
};

}  // namespace tremoline::kit::lightroom_detail
