#include "core/imaging/embedded_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/imaging/detail/vips_bridge.h"
#include "core/imaging/image_source.h"

namespace tremoline::core {

namespace {

using Scan = EmbeddedProfileScan;

// Whether the available part of a payload may be (the start of) `tag`.
bool mayStartWith(std::span<const std::uint8_t> payload, bool complete, std::string_view tag) {
  const std::size_t n = std::min(payload.size(), tag.size());
  if (std::memcmp(payload.data(), tag.data(), n) != 0) return false;
  // A complete payload shorter than the tag is not it.
  return n == tag.size() || !complete;
}

// The decoder reads the segments in front of the first scan, each skipped by its length; its
// profile is only ever the APP2 "ICC_PROFILE" segments among them.
Scan scanJPEG(std::span<const std::uint8_t> d, bool whole) {
  const Scan cut = whole ? Scan::none : Scan::needsMore;
  std::size_t at = 2;
  for (;;) {
    if (at + 2 > d.size()) return cut;
    // The decoder skips stray bytes between segments to the next marker: whatever it finds then is
    // the probe's to say.
    if (d[at] != 0xFF) return Scan::unknown;
    while (d[at + 1] == 0xFF) {
      if (++at + 2 > d.size()) return cut;
    }
    const std::uint8_t marker = d[at + 1];
    at += 2;
    if (marker == 0xDA || marker == 0xD9) return Scan::none;             // the header ends (or there is no picture)
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
    if (marker == 0x00 || marker == 0xD8) return Scan::unknown;
    if (at + 2 > d.size()) return cut;
    const std::size_t length = static_cast<std::size_t>(d[at]) << 8 | d[at + 1];
    if (length < 2) return Scan::unknown;
    if (marker == 0xE2) {
      const std::size_t start = at + 2, end = at + length;
      const auto payload = d.subspan(start, std::min(end, d.size()) - start);
      if (mayStartWith(payload, end <= d.size(), "ICC_PROFILE")) return Scan::unknown;
    }
    at += length;
  }
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The header the decoder reads ends at the first IDAT; an iCCP after it is out of place and ignored.
Scan scanPNG(std::span<const std::uint8_t> d, bool whole) {
  const Scan cut = whole ? Scan::none : Scan::needsMore;
  std::size_t at = 8;
  for (;;) {
    if (at + 8 > d.size()) return cut;
    const std::uint32_t length = bigEndian32(d.data() + at);
    if (length > 0x7FFFFFFFu) return Scan::unknown;
    const std::string_view type(reinterpret_cast<const char*>(d.data() + at + 4), 4);
    if (type == "iCCP") return Scan::unknown;
    if (type == "IDAT") return Scan::none;
    at += std::size_t{12} + length;
  }
}

}  // namespace

EmbeddedProfileScan scanEmbeddedProfile(std::span<const std::uint8_t> head, bool wholeFile) {
  static constexpr std::uint8_t kPNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8) return scanJPEG(head, wholeFile);
  if (head.size() >= sizeof kPNG && std::equal(std::begin(kPNG), std::end(kPNG), head.begin()))
    return scanPNG(head, wholeFile);
  // An empty file gives no source with a picture.
  if (head.empty() && wholeFile) return Scan::none;
  return head.size() < sizeof kPNG && !wholeFile ? Scan::needsMore : Scan::unknown;
}

bool givesNoProfileName(std::string_view url) {
  if (url.rfind("data:", 0) == 0) return false;
  const auto path = localPathFromURL(url);
  if (!path) return true;
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return true;
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  if (size > imaging_detail::kMaxEncodedBytes) return true;
  // Most headers fit the first read; a long one (large metadata blocks) is read further, to a bound.
  constexpr std::size_t kFirst = 64 * 1024, kMost = 4 * 1024 * 1024;
  std::vector<std::uint8_t> head;
  for (std::size_t want = kFirst;; want *= 4) {
    const std::size_t target = static_cast<std::size_t>(std::min<std::uintmax_t>(size, want));
    const std::size_t had = head.size();
    head.resize(target);
    std::size_t done = had;
    while (done < target) {
      const ssize_t n = ::pread(fd, head.data() + done, target - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // changed while read: the probe decides
      done += static_cast<std::size_t>(n);
    }
    const Scan scan = scanEmbeddedProfile(head, target == size);
    if (scan != Scan::needsMore) return scan == Scan::none;
    if (target == size || want >= kMost) return false;
  }
}

}  // namespace tremoline::core
