#include "core/imaging/embedded_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/imaging/cg_image.h"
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

// Quantisation tables as the decoder takes them: whole tables of 8 or 16 bits, numbered below 4.
bool soundQuantisationTables(std::span<const std::uint8_t> d) {
  std::size_t at = 0;
  while (at < d.size()) {
    const std::uint8_t precision = d[at] >> 4, index = d[at] & 0x0F;
    if (precision > 1 || index >= 4) return false;
    at += 1 + 64 * (precision + 1u);
  }
  return at == d.size();
}

// Huffman tables: classes 0 and 1, numbered below 4, at most 256 codes, each table whole.
bool soundHuffmanTables(std::span<const std::uint8_t> d) {
  std::size_t at = 0;
  while (at < d.size()) {
    if (at + 17 > d.size() || (d[at] & 0xEC) != 0) return false;
    std::size_t count = 0;
    for (std::size_t i = 1; i <= 16; ++i) count += d[at + i];
    if (count > 256) return false;
    at += 17 + count;
  }
  return at == d.size();
}

// A frame the decoder and the probe read without question: baseline, extended or progressive, 8
// bits, one, three or four components with sampling factors of 1 to 4. Its component ids are kept
// for the scan header.
bool plainFrame(std::span<const std::uint8_t> d, std::vector<std::uint8_t>& ids) {
  if (d.size() < 6 || d[0] != 8) return false;
  const std::size_t height = static_cast<std::size_t>(d[1]) << 8 | d[2],
                    width = static_cast<std::size_t>(d[3]) << 8 | d[4];
  const std::size_t components = d[5];
  if (height == 0 || width == 0 || height > 65500 || width > 65500) return false;
  if ((components != 1 && components != 3 && components != 4) || d.size() != 6 + 3 * components) return false;
  for (std::size_t i = 0; i < components; ++i) {
    const std::uint8_t h = d[7 + 3 * i] >> 4, v = d[7 + 3 * i] & 0x0F;
    if (h < 1 || h > 4 || v < 1 || v > 4) return false;
    ids.push_back(d[6 + 3 * i]);
  }
  return true;
}

bool plainScanHeader(std::span<const std::uint8_t> d, const std::vector<std::uint8_t>& ids) {
  if (d.empty() || d[0] < 1 || d[0] > 4 || d.size() != 4 + 2 * std::size_t{d[0]}) return false;
  for (std::size_t i = 0; i < d[0]; ++i)
    if (std::find(ids.begin(), ids.end(), d[1 + 2 * i]) == ids.end()) return false;
  return true;
}

// The decoder reads the segments in front of the first scan, each skipped by its length; its
// profile is only ever the APP2 "ICC_PROFILE" segments among them, placed by their sequence number
// (the last of a number wins) and joined from the first while there is no gap.
EmbeddedProfile scanJPEG(std::span<const std::uint8_t> d, bool whole) {
  constexpr std::size_t kSections = 100;
  std::vector<std::span<const std::uint8_t>> sections(kSections);
  bool sawProfile = false, plain = true;
  std::vector<std::uint8_t> frameIds;
  bool sawFrame = false;
  // A file cut short before its picture gives no picture, so no profile either; where a profile
  // segment was seen, that is the probe's to say.
  const auto cut = [&] {
    if (!whole) return EmbeddedProfile{Scan::needsMore, {}};
    return EmbeddedProfile{sawProfile ? Scan::unknown : Scan::none, {}};
  };
  std::size_t at = 2;
  for (;;) {
    if (at + 2 > d.size()) return cut();
    // The decoder skips stray bytes between segments to the next marker: whatever it finds then is
    // the probe's to say.
    if (d[at] != 0xFF) return {Scan::unknown, {}};
    while (d[at + 1] == 0xFF) {
      if (++at + 2 > d.size()) return cut();
    }
    const std::uint8_t marker = d[at + 1];
    at += 2;
    if (marker == 0xD9) return {sawProfile ? Scan::unknown : Scan::none, {}};  // no picture
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {                // markers without a length
      plain = false;
      continue;
    }
    if (marker == 0x00 || marker == 0xD8) return {Scan::unknown, {}};
    if (at + 2 > d.size()) return cut();
    const std::size_t length = static_cast<std::size_t>(d[at]) << 8 | d[at + 1];
    if (length < 2) return {Scan::unknown, {}};
    const std::size_t start = at + 2, end = at + length;
    const auto payload = d.subspan(start, std::min(end, d.size()) - start);
    const bool complete = end <= d.size();
    if (marker == 0xE2 && mayStartWith(payload, complete, "ICC_PROFILE")) {
      sawProfile = true;
      if (!complete) return cut();
      if (payload.size() > 14) {
        const int number = payload[12] - 1;
        if (number >= 0 && static_cast<std::size_t>(number) < kSections) sections[number] = payload.subspan(14);
      }
    } else if (marker == 0xDA) {
      if (!sawProfile) return {Scan::none, {}};
      if (!complete || !plain || !sawFrame || !plainScanHeader(payload, frameIds)) return {Scan::unknown, {}};
      EmbeddedProfile found{Scan::found, {}};
      for (const auto& section : sections) {
        if (section.empty()) break;
        found.icc.insert(found.icc.end(), section.begin(), section.end());
      }
      if (found.icc.empty()) found.scan = Scan::none;
      return found;
    } else if (complete) {
      if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
        plain = plain && !sawFrame && plainFrame(payload, frameIds);
        sawFrame = true;
      } else if (marker == 0xDB) {
        plain = plain && soundQuantisationTables(payload);
      } else if (marker == 0xC4) {
        plain = plain && soundHuffmanTables(payload);
      } else if (marker == 0xDD) {
        plain = plain && payload.size() == 2;
      } else if (!(marker >= 0xE0 && marker <= 0xEF) && marker != 0xFE) {
        plain = false;
      }
    }
    at = end;
  }
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The header the decoder reads ends at the first IDAT; an iCCP after it is out of place and ignored.
EmbeddedProfile scanPNG(std::span<const std::uint8_t> d, bool whole) {
  const EmbeddedProfile cut{whole ? Scan::none : Scan::needsMore, {}};
  std::size_t at = 8;
  for (;;) {
    if (at + 8 > d.size()) return cut;
    const std::uint32_t length = bigEndian32(d.data() + at);
    if (length > 0x7FFFFFFFu) return {Scan::unknown, {}};
    const std::string_view type(reinterpret_cast<const char*>(d.data() + at + 4), 4);
    if (type == "iCCP") return {Scan::unknown, {}};
    if (type == "IDAT") return {Scan::none, {}};
    at += std::size_t{12} + length;
  }
}

}  // namespace

EmbeddedProfile scanEmbeddedProfile(std::span<const std::uint8_t> head, bool wholeFile) {
  static constexpr std::uint8_t kPNG[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8) return scanJPEG(head, wholeFile);
  if (head.size() >= sizeof kPNG && std::equal(std::begin(kPNG), std::end(kPNG), head.begin()))
    return scanPNG(head, wholeFile);
  // An empty file gives no source with a picture.
  if (head.empty() && wholeFile) return {Scan::none, {}};
  return {head.size() < sizeof kPNG && !wholeFile ? Scan::needsMore : Scan::unknown, {}};
}

std::optional<std::optional<std::string>> profileNameFromHead(std::string_view url) {
  using Name = std::optional<std::string>;
  if (url.rfind("data:", 0) == 0) return std::nullopt;
  const auto path = localPathFromURL(url);
  if (!path) return Name();
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Name();
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return Name();
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  if (size > imaging_detail::kMaxEncodedBytes) return Name();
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
      if (n <= 0) return std::nullopt;  // changed while read: the probe decides
      done += static_cast<std::size_t>(n);
    }
    auto scan = scanEmbeddedProfile(head, target == size);
    if (scan.scan == Scan::none) return Name();
    if (scan.scan == Scan::found) {
      // Named as the probe names it.
      const auto space = CGColorSpace::fromICCData(std::move(scan.icc));
      return space ? Name(space->name()) : Name();
    }
    if (scan.scan == Scan::unknown || target == size || want >= kMost) return std::nullopt;
  }
}

}  // namespace tremoline::core
