/*
 * Parses an iView catalog and hands its contents to a delegate as (uid, field name, value)
 * triples. IVParser holds the path and the wanted groups; parse() builds a Walk, which opens the
 * file, checks header against trailer, then follows the chunks and sends each wanted one to the
 * reader for its kind: record table, folder tree, set and keyword trees, or flat set list. A
 * failing step returns a Flaw, which ends the walk and becomes the result, while values already
 * delivered stay delivered. Text in Mac Roman, UTF-16 or UTF-8 passes through the converters at
 * the end, so the delegate receives UTF-8.
 */
#include "kit/iview/iview_parser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <unordered_map>

namespace tremoline::kit {

namespace {

// Packs four characters with the first in the highest byte, as be32() reads them, so a tag from
// the file compares directly: "CELL" is 0x43454C4C. The array type of five characters makes a
// literal of any other length fail to compile.
constexpr std::uint32_t fourCC(const char (&code)[5]) {
  // The step through unsigned char keeps a character of 0x80 or above from being sign-extended
  // over the bytes beside it.
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr std::uint32_t kTag025 = fourCC("025i");
constexpr std::uint32_t kTag030 = fourCC("030i");
constexpr std::uint32_t kCELL = fourCC("CELL");
constexpr std::uint32_t kFSM = fourCC("FSM!");
constexpr std::uint32_t kUSF3 = fourCC("USF3");
constexpr std::uint32_t kCMRS = fourCC("CMRS");
constexpr std::uint32_t kCSET = fourCC("CSET");
constexpr std::uint32_t kFLDR = fourCC("fldr");
constexpr std::uint32_t kJPEG = fourCC("JPEG");
constexpr std::size_t kHeadSize = 1024;
constexpr std::size_t kThumbnailOffset = 214;
constexpr std::size_t kMaximumURL = 1024;

// The big-endian readers build numbers byte by byte, so neither the host's byte order nor the
// alignment of p matters. They check no bounds: the caller must know that 2, 4 or 8 bytes are
// there.
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
std::uint64_t be64(const std::uint8_t* p) { return (static_cast<std::uint64_t>(be32(p)) << 32) | be32(p + 4); }
// The same four bytes read as signed: FF FF FF FF gives -1 here and 4294967295 from be32().
std::int32_t bei32(const std::uint8_t* p) { return static_cast<std::int32_t>(be32(p)); }

// Only a view: it is valid as long as the buffer behind it is neither resized nor freed.
std::string_view chars(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// A text as the catalog may keep it, with its terminating NUL (a camera's EXIF texts have one): it
// ends there, as a UTF-8 text does.
std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Writes one code point in one to four bytes; 0x20AC becomes E2 82 AC. It does not refuse
// surrogates or values above 0x10FFFF, so the converters must replace those before calling.
void appendUTF8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Mac OS Roman 0x80-0xFF.
constexpr std::array<std::uint16_t, 128> kMacRoman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// The high byte of the code is the record and the low byte the dataset, which is how iptc() prints
// a code it has no name for: 0x0232 becomes "2:50".
struct IPTCName {
  std::uint16_t code;
  std::string_view name;
};
// Searched from the top, first match wins. fieldNames() takes its names from here too, so a new
// row is listed there without a further change.
constexpr IPTCName kIPTCNames[] = {
    {0x0205, "IPTC_Title"},
    {0x0207, "IPTC_Status"},
    {0x020C, "IPTC_SubjectReference"},
    {0x020F, "IPTC_PrimaryCategory"},
    {0x0214, "IPTC_Category"},
    {0x0216, "IPTC_Event"},
    {0x0219, "IPTC_Keyword"},
    {0x0226, "IPTC_CountryCode"},
    {0x0228, "IPTC_Instructions"},
    {0x0237, "IPTC_EventDate"},
    {0x0250, "IPTC_Creator"},
    {0x0255, "IPTC_CreatorTitle"},
    {0x025A, "IPTC_City"},
    {0x025C, "IPTC_Location"},
    {0x025F, "IPTC_State"},
    {0x0265, "IPTC_Country"},
    {0x0267, "IPTC_Transmission"},
    {0x0269, "IPTC_Headline"},
    {0x026E, "IPTC_Credit"},
    {0x0273, "IPTC_Source"},
    {0x0274, "IPTC_Copyright"},
    {0x0276, "IPTC_People"},
    {0x0278, "IPTC_Caption"},
    {0x027A, "IPTC_CaptionWriter"},
    {0x02D0, "IPTC_CreatorAddress"},
    {0x02D1, "IPTC_CreatorCity"},
    {0x02D2, "IPTC_CreatorState"},
    {0x02D3, "IPTC_CreatorPostcode"},
    {0x02D4, "IPTC_CreatorCountry"},
    {0x02D5, "IPTC_CreatorPhone"},
    {0x02D6, "IPTC_CreatorEmail"},
    {0x02D7, "IPTC_CreatorURL"},
    {0x02E0, "IPTC_Scene"},
    {0x02E1, "IPTC_IntellectualGenre"},
    {0x02E2, "IPTC_UsageTerms"},
    {0x02E3, "IPTC_URL"},
    {0x0301, "UF_01"},
    {0x0302, "UF_02"},
    {0x0303, "UF_03"},
    {0x0304, "UF_04"},
    {0x0305, "UF_05"},
    {0x0306, "UF_06"},
    {0x0307, "UF_07"},
    {0x0308, "UF_08"},
    {0x0309, "UF_09"},
    {0x030A, "UF_10"},
    {0x030B, "UF_11"},
    {0x030C, "UF_12"},
    {0x030D, "UF_13"},
    {0x030E, "UF_14"},
    {0x030F, "UF_15"},
    {0x0310, "UF_16"},
};

// The fixed upper half 0x6578 keeps 16-bit tags apart from the other 32-bit codes in the EXIF
// section: ex(33434) is 0x6578829A.
constexpr std::uint32_t ex(std::uint16_t tag) { return (0x6578u << 16) | tag; }
constexpr std::uint32_t kGPSLatitudeRef = 0x06770001, kGPSLatitude = 0x06770002, kGPSLongitudeRef = 0x06770003,
                        kGPSLongitude = 0x06770004, kGPSAltitudeRef = 0x06770005, kGPSAltitude = 0x06770006;
constexpr std::uint32_t kMaker = 0xA96D616B, kModel = 0xA96D6F64, kSoftware = 0xA9737772, kFormat = 0xA9666D74;

struct EXIFName {
  std::uint32_t code;
  std::string_view name;
};
// Gives a code its name only. How the payload is read comes from exifPayload(), so a new field
// needs a case there as well, or exif() skips it in spite of its row here.
constexpr EXIFName kEXIFNames[] = {
    {ex(33434), "EXIF_ShutterSpeed"},
    {ex(33437), "EXIF_Aperture"},
    {ex(34850), "EXIF_Program"},
    {ex(34855), "EXIF_ISOSpeed"},
    {ex(36867), "EXIF_CaptureDate"},
    {ex(37380), "EXIF_ExposureBias"},
    {ex(37382), "EXIF_FocusDistance"},
    {ex(37383), "EXIF_MeteringMode"},
    {ex(37384), "EXIF_LightSource"},
    {ex(37385), "EXIF_Flash"},
    {ex(37386), "EXIF_FocalLength"},
    {ex(41495), "EXIF_SensingMethod"},
    {ex(45058), "EXIF_Lens"},
    {ex(45059), "EXIF_FocusMode"},
    {kMaker, "EXIF_Maker"},
    {kModel, "EXIF_Model"},
    {kSoftware, "EXIF_Software"},
    {kGPSLatitudeRef, "GPS_LatitudeRef"},
    {kGPSLatitude, "GPS_Latitude"},
    {kGPSLongitudeRef, "GPS_LongitudeRef"},
    {kGPSLongitude, "GPS_Longitude"},
    {kGPSAltitude, "GPS_Altitude"},
    {kGPSAltitudeRef, "GPS_AltitudeRef"},
    {kJPEG, "INFO_Preview"},
};

// The shape of an entry's payload, which fixes the least number of bytes exif() asks for: 8 for
// rational, 24 for rational3, 2 for int16, 4 for prefixedText. The other kinds accept any length
// without an error.
enum class EXIFPayload { rational, rational3, int16, text, prefixedText, jpeg, anySet, skipped };

EXIFPayload exifPayload(std::uint32_t code) {
  switch (code) {
    case ex(33434):
    case ex(33437):
    case ex(37380):
    case ex(37382):
    case ex(37386):
    case kGPSAltitude:
      return EXIFPayload::rational;
    case kGPSLatitude:
    case kGPSLongitude:
      return EXIFPayload::rational3;
    case ex(34850):
    case ex(34855):
    case ex(37383):
    case ex(37384):
    case ex(37385):
    case ex(41495):
    case ex(45059):
      return EXIFPayload::int16;
    case ex(36867):
    case ex(45058):
    case kGPSLatitudeRef:
    case kGPSLongitudeRef:
      return EXIFPayload::text;
    case kMaker:
    case kModel:
    case kSoftware:
    // This code has no row in kEXIFNames, so its text reaches the delegate under "<?>".
    case kFormat:
      return EXIFPayload::prefixedText;
    case kJPEG:
      return EXIFPayload::jpeg;
    case kGPSAltitudeRef:
      return EXIFPayload::anySet;
    default:
      return EXIFPayload::skipped;
  }
}

// A name of the folder tree as one path component: a "/" in a Mac name is ":" in its path, as the
// Finder shows it; "." and ".." would leave the folder and are refused.
bool pathComponent(std::string& name) {
  for (auto& c : name)
    if (c == '/') c = ':';
  return name != "." && name != "..";
}

// A set name as one component of a set path: a "/" or "\" in the name is kept behind a "\", so
// the reader splits the path only where a level ends; the namesake mark likewise.
std::string setComponent(const std::string& name) {
  // "Black/White" becomes "Black\/White". The backslash is escaped too, since otherwise a name
  // ending in one would seem to escape the separator after it.
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '/' || c == '\\' || c == kIVNamesakeMark) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// A failed step: its status and what was wrong.
struct Flaw {
  // Steps return std::optional<Flaw>: an empty one means success, and a filled one is handed up at
  // once by every caller.
  IVParseStatus status;
  std::string text;
};

std::string hex(std::uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
  return buffer;
}

// A bounded view of bytes already read.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  // The length is compared with what is left, not added to the offset, so a huge value from the
  // file cannot wrap round and pass. With size 10, offset 8 and length 3 the test is 3 <= 2 and
  // fails; a length of 0 at offset 10 passes.
  bool has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
};

// The state of one parse.
class Walk {
 public:
  Walk(const std::string& path, bool wantInfo, bool wantIptc, bool wantExif, bool wantPict, IVParserDelegate* delegate)
      : path_(path),
        wantInfo_(wantInfo),
        wantIptc_(wantIptc),
        wantExif_(wantExif),
        wantPict_(wantPict),
        delegate_(delegate) {}
  ~Walk() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns its file descriptor; a copy would close the same one a second time.
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // open() has to succeed before walk() is called: walk() relies on the descriptor, the file size
  // and the format tag it sets, and on the file being long enough for header and trailer.
  std::optional<Flaw> open();
  std::optional<Flaw> walk();
  std::uint32_t recordCount() const { return recordCount_; }
  std::uint32_t format() const { return format_; }

 private:
  // "030i" catalogs hold 64-bit file offsets, "025i" ones 32-bit. That changes the trailer and the
  // record table, and decides whether "CSET" chunks are read.
  bool wide() const { return format_ == kTag030; }
  std::optional<Flaw> read(std::uint64_t offset, std::size_t length, void* out, const char* what);
  std::optional<Flaw> readBlock(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out,
                                const char* what);
  // The delegate is null when getInfo() builds the Walk, although that path stops after open() and
  // delivers nothing.
  void deliver(std::uint32_t uid, std::string_view name, IVFieldValue value) {
    if (delegate_) delegate_->parsedElement(uid, name, value);
  }
  std::optional<Flaw> records(const std::vector<std::uint8_t>& table);
  std::optional<Flaw> record(std::uint32_t uid, std::uint64_t offset);
  void thumbnail(std::uint32_t uid, Bytes section, std::uint64_t sectionOffset);
  void iptc(std::uint32_t uid, Bytes section);
  std::optional<Flaw> exif(std::uint32_t uid, Bytes section, std::uint64_t sectionOffset);
  std::optional<Flaw> folder(Bytes payload, std::uint64_t offset, const std::string& parentPath, int depth);
  std::optional<Flaw> tree(Bytes data, std::size_t& position, const std::string& startPath, bool topLevel,
                           bool definitions, int depth);
  std::optional<Flaw> cmrs(Bytes payload);
  std::optional<Flaw> cset(Bytes payload);
  std::optional<Flaw> checkPath(const std::string& path, const char* what) const;
  // Sets are known to the reader by their paths only: a later set of a name already used under
  // the same parent gets a component of its own, or the two would become one.
  static std::string distinctSet(std::map<std::string, std::size_t>& seen, const std::string& parentPath,
                                 std::string component) {
    // Counts each name under its parent. The first "Trips" stays "Trips"; the second becomes
    // "Trips", the mark and "2". setComponent() has already put a backslash before any mark inside
    // a real name, so a typed name cannot pass for a numbered one.
    const auto count = ++seen[parentPath + "/" + component];
    if (count > 1) component += kIVNamesakeMark + std::to_string(count);
    return component;
  }
  // A set without a name is a set all the same: its component is the mark and its occurrence
  // alone, which no named set's can be, so its photos keep a set of their own.
  static std::string namelessSet(std::map<std::string, std::size_t>& seen, const std::string& parentPath) {
    return kIVNamesakeMark + std::to_string(++seen[parentPath + "/"]);
  }

  // A reference, not a copy: the caller's string must outlive the Walk. IVParser passes its own
  // member to a Walk that is local to one call.
  const std::string& path_;
  bool wantInfo_, wantIptc_, wantExif_, wantPict_;
  IVParserDelegate* delegate_;
  int fd_ = -1;
  std::uint64_t fileSize_ = 0;
  std::uint32_t recordCount_ = 0;
  std::uint32_t format_ = 0;
  // True once the "@KeywordsSet" node of the current tree has been met; the nodes after it are
  // keywords. It is a member so that nested tree() calls see it, and so it must be reset before
  // each new tree.
  bool keywordMode_ = false;
  // Not cleared between chunks: a set name that comes back under the same parent in a later tree
  // of the same file is still told apart. Trees and flat lists count separately.
  std::map<std::string, std::size_t> treeSets_, flatSets_;
  // Offsets of the folder nodes met in the current folder chunk. They count from the start of the
  // chunk, so walk() empties the set before each one.
  std::set<std::uint64_t> visitedFolders_;
  // Holds the file's bytes from windowStart_ up to windowStart_ + window_.size(); read() keeps the
  // two in step.
  std::vector<std::uint8_t> window_;
  std::uint64_t windowStart_ = 0;
};

// Fills out with exactly length bytes or returns a flaw. The range is tested by subtraction, since
// a 64-bit offset from the file could make offset + length wrap to a small number.
std::optional<Flaw> Walk::read(std::uint64_t offset, std::size_t length, void* out, const char* what) {
  if (offset > fileSize_ || length > fileSize_ - offset)
    return Flaw{IVParseStatus::badSeek, std::string(what) + " at " + hex(offset) + " lies past the end of the file"};
  // An empty record has nothing to copy, and its buffer may have no storage at all.
  if (length == 0) return std::nullopt;
  // The window is 1 MiB, and only requests up to an eighth of it, 131072 bytes, go through it.
  // Larger ones are read straight into the target and leave the window as it was.
  auto* target = static_cast<std::uint8_t*>(out);
  // Records are small and mostly follow one another: they are served from a window of the file
  // read in one call, not a system call each.
  constexpr std::size_t kWindow = 1 << 20;
  if (length <= kWindow / 8) {
    // Reloads unless the request lies wholly inside the window. The new window starts at the
    // requested offset, so reads that move forward profit, and one that steps back before
    // windowStart_ loads it afresh.
    if (offset < windowStart_ || offset + length > windowStart_ + window_.size()) {
      window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, fileSize_ - offset)));
      windowStart_ = offset;
      std::size_t filled = 0;
      while (filled < window_.size()) {
        const auto got =
            ::pread(fd_, window_.data() + filled, window_.size() - filled, static_cast<off_t>(offset + filled));
        // Zero means the end of the file and a negative result an error. Either way the loop stops
        // with what it has, which may still cover this request.
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
      }
      // Shrinks the window to the bytes that really arrived, so that no later read is served from
      // the zeros that resize() put behind them.
      window_.resize(filled);
      if (filled < length) {
        window_.clear();
        return Flaw{IVParseStatus::shortRead, std::string(what) + " at " + hex(offset) + " is cut short"};
      }
    }
    std::memcpy(target, window_.data() + (offset - windowStart_), length);
    return std::nullopt;
  }
  // pread() may return fewer bytes than asked for without having failed, so it is repeated until
  // the block is full. Zero or less before that point is a short read.
  std::size_t done = 0;
  while (done < length) {
    const auto got = ::pread(fd_, target + done, length - done, static_cast<off_t>(offset + done));
    if (got <= 0) return Flaw{IVParseStatus::shortRead, std::string(what) + " at " + hex(offset) + " is cut short"};
    done += static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

// Replaces the contents of out, so one vector can serve for several sections in turn; views into
// its earlier contents are no longer valid afterwards.
std::optional<Flaw> Walk::readBlock(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out,
                                    const char* what) {
  // Sizes come from the file: nothing is allocated before it is known to lie inside it.
  if (offset > fileSize_ || length > fileSize_ - offset)
    return Flaw{IVParseStatus::badSeek, std::string(what) + " at " + hex(offset) + " of " + std::to_string(length) +
                                            " bytes runs past the end of the file"};
  try {
    out.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    return Flaw{IVParseStatus::noMemory,
                std::string("no memory for ") + what + " of " + std::to_string(length) + " bytes"};
  }
  return read(offset, out.size(), out.data(), what);
}

// The limit counts bytes of the finished UTF-8 path, not characters, and a path of exactly the
// limit passes.
std::optional<Flaw> Walk::checkPath(const std::string& path, const char* what) const {
  if (path.size() <= IVParser::kMaximumPathLength) return std::nullopt;
  return Flaw{IVParseStatus::pathTooLong,
              std::string(what) + " is longer than " + std::to_string(IVParser::kMaximumPathLength) + " bytes"};
}

std::optional<Flaw> Walk::open() {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Flaw{IVParseStatus::cannotOpen, "the file cannot be opened"};
  // Only a regular file has a size that the range checks can rely on. On an early return here the
  // destructor still closes the descriptor.
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
    return Flaw{IVParseStatus::cannotOpen, "the file cannot be opened"};
  fileSize_ = static_cast<std::uint64_t>(info.st_size);
  std::uint8_t header[8];
  if (fileSize_ < 8) return Flaw{IVParseStatus::shortRead, "the file is shorter than its header"};
  if (auto flaw = read(0, 8, header, "the header")) return flaw;
  // Both are stored before the trailer is examined, so getInfo() can report the format tag of a
  // file whose trailer is wrong.
  recordCount_ = be32(header);
  format_ = be32(header + 4);
  // The trailer is the format tag followed by the chunk-area offset: 4 + 4 bytes for "025i" and 4
  // + 8 otherwise. An unknown tag is therefore looked for 12 bytes from the end.
  const std::uint64_t back = format_ == kTag025 ? 8 : 12;
  if (fileSize_ < 8 + back) return Flaw{IVParseStatus::badSeek, "the file is too short for its trailer"};
  std::uint8_t trailer[4];
  if (auto flaw = read(fileSize_ - back, 4, trailer, "the trailer")) return flaw;
  if (be32(trailer) != format_) return Flaw{IVParseStatus::badTrailer, "the trailer does not repeat the format tag"};
  return std::nullopt;
}

// Reads where the chunk area begins from the last 4 or 8 bytes of the file, then steps from chunk
// to chunk, each made of a tag, a 32-bit size and that many bytes. Meeting the format tag in place
// of a chunk tag ends the walk with success; running off the end of the file is a flaw.
std::optional<Flaw> Walk::walk() {
  if (format_ != kTag025 && format_ != kTag030)
    return Flaw{IVParseStatus::notCatalog, "the format tag is neither \"025i\" nor \"030i\""};
  std::uint8_t word[8];
  std::uint64_t position = 0;
  if (wide()) {
    if (auto flaw = read(fileSize_ - 8, 8, word, "the chunk-area offset")) return flaw;
    position = be64(word);
  } else {
    if (auto flaw = read(fileSize_ - 4, 4, word, "the chunk-area offset")) return flaw;
    position = be32(word);
  }
  if (position > fileSize_) return Flaw{IVParseStatus::badSeek, "the chunk area lies past the end of the file"};
  for (;;) {
    if (auto flaw = read(position, 4, word, "a chunk tag")) return flaw;
    const auto tag = be32(word);
    if (tag == format_) return std::nullopt;
    if (auto flaw = read(position + 4, 4, word, "a chunk size")) return flaw;
    const std::uint64_t size = be32(word);
    const std::uint64_t payload = position + 8;
    // The two reads above have succeeded, so payload is at most fileSize_ and the subtraction
    // cannot wrap.
    if (size > fileSize_ - payload)
      return Flaw{IVParseStatus::badSeek, "the chunk at " + hex(position) + " runs past the end of the file"};
    // Other chunks are stepped over by their size without being loaded. "CSET" is taken from
    // "025i" catalogs only.
    const bool wanted = tag == kCELL || tag == kFSM || tag == kUSF3 || tag == kCMRS || (tag == kCSET && !wide());
    if (wanted) {
      std::vector<std::uint8_t> data;
      if (auto flaw = readBlock(payload, size, data, "a chunk")) return flaw;
      const Bytes bytes{data.data(), data.size()};
      std::optional<Flaw> flaw;
      if (tag == kCELL) {
        flaw = records(data);
      } else if (tag == kFSM) {
        visitedFolders_.clear();
        // The root folder node is at offset 0 of the chunk, and child offsets count from the same
        // place.
        flaw = folder(bytes, 0, "", 0);
      } else if (tag == kUSF3) {
        // The first byte must be 1 for the tree to be read; otherwise the chunk is passed over
        // without an error. The operations begin at byte 1. With definitions set, the nodes are
        // plain texts and carry no members.
        if (!data.empty() && data[0] == 1) {
          keywordMode_ = false;
          std::size_t at = 1;
          flaw = tree(bytes, at, "", true, true, 0);
        }
      } else if (tag == kCMRS) {
        flaw = cmrs(bytes);
      } else {
        flaw = cset(bytes);
      }
      if (flaw) return flaw;
    }
    // Each step moves on by at least the 8 bytes of the chunk head, so even a run of empty chunks
    // comes to an end.
    position = payload + size;
  }
}

// Each entry holds the record's file offset (4 or 8 bytes), its uid (4 bytes) and the label and
// rating byte; the entries are 12 or 16 bytes apart. The size must match the header's count
// exactly: 100 records need 1200 bytes, or 1600 in a wide catalog.
std::optional<Flaw> Walk::records(const std::vector<std::uint8_t>& table) {
  const std::uint64_t entrySize = wide() ? 16 : 12;
  if (table.size() != static_cast<std::uint64_t>(recordCount_) * entrySize)
    return Flaw{IVParseStatus::badRecordTable, "the record table holds " + std::to_string(table.size()) +
                                                   " bytes for " + std::to_string(recordCount_) + " records"};
  for (std::uint64_t at = 0; at < table.size(); at += entrySize) {
    const std::uint8_t* entry = table.data() + at;
    const std::uint64_t offset = wide() ? be64(entry) : be32(entry);
    const std::uint32_t uid = be32(entry + (wide() ? 8 : 4));
    const std::uint8_t labelAndRating = entry[wide() ? 12 : 8];
    // The low four bits are the label and the high four the rating: 0x52 gives label 2 and rating
    // 5. Zero in either half delivers nothing. Neither depends on the wanted groups.
    if (labelAndRating & 0x0F) deliver(uid, "INFO_Label", static_cast<std::int32_t>(labelAndRating & 0x0F));
    if (labelAndRating >> 4) deliver(uid, "INFO_Rating", static_cast<std::int32_t>(labelAndRating >> 4));
    if (auto flaw = record(uid, offset)) {
      // The uid is put in front here because record() builds its messages without it.
      flaw->text = "record " + std::to_string(uid) + ": " + flaw->text;
      return flaw;
    }
  }
  return std::nullopt;
}

// A record is a head of 1024 bytes followed by four sections in the order thumbnail, IPTC, URL,
// EXIF. Their lengths stand at the end of the head in another order, EXIF first, so the start of a
// section must be summed in file order and not in head order.
std::optional<Flaw> Walk::record(std::uint32_t uid, std::uint64_t offset) {
  std::uint8_t head[kHeadSize];
  if (auto flaw = read(offset, kHeadSize, head, "the record head")) return flaw;
  const std::uint64_t E = be32(head + 1008), T = be32(head + 1012), I = be32(head + 1016), U = be32(head + 1020);
  // The head was read in full, so start does not pass the end of the file and fileSize_ - start
  // cannot wrap. The four lengths are 32-bit values summed in 64 bits, so the sum cannot wrap
  // either.
  const std::uint64_t start = offset + kHeadSize;
  // All four sections must lie inside the file before any of them is read.
  if (T + I + U + E > fileSize_ - start)
    return Flaw{IVParseStatus::badSeek, "the sections of the record at " + hex(offset) + " (" +
                                            std::to_string(T + I + U + E) + " bytes) run past the end of the file"};
  if (wantInfo_) {
    // The C++ type of each argument decides the type the delegate sees: be32() gives an unsigned
    // value and bei32() a signed one. These numbers are delivered even when they are zero, unlike
    // the texts below.
    deliver(uid, "INFO_FileSize", be32(head + 352));
    deliver(uid, "INFO_Width", bei32(head + 356));
    deliver(uid, "INFO_Height", bei32(head + 360));
    deliver(uid, "INFO_Orientation", static_cast<std::uint32_t>(be16(head + 830)));
    deliver(uid, "INFO_Resolution", bei32(head + 364));
    deliver(uid, "INFO_Depth", bei32(head + 372));
    deliver(uid, "INFO_Duration", be32(head + 856));
    // These texts have a length byte in front. The cap of 63 ends the profile at byte 1024, the
    // end of the head; the cap of 31 below ends the encoding at 960, where the profile's length
    // byte stands.
    const std::size_t profileLength = std::min<std::size_t>(head[960], 63);
    if (profileLength) deliver(uid, "INFO_ColorProfile", macRomanToUTF8(chars(head + 961, profileLength)));
    const std::size_t encodingLength = std::min<std::size_t>(head[928], 31);
    if (encodingLength) deliver(uid, "INFO_Encoding", macRomanToUTF8(chars(head + 929, encodingLength)));
    deliver(uid, "INFO_FileType", be32(head + 332));
    deliver(uid, "INFO_CreationDate", be32(head + 836));
    deliver(uid, "INFO_ModificationDate", be32(head + 840));
    // Four characters without a length byte; a zero first byte means there is none.
    if (head[920]) deliver(uid, "INFO_ColorSpace", macRomanToUTF8(chars(head + 920, 4)));
    deliver(uid, "INFO_Tracks", bei32(head + 852));
    deliver(uid, "INFO_Channels", bei32(head + 860));
    // The name may not run into the file type at 332.
    const std::size_t nameLength = std::min<std::size_t>(head[256], 332 - 257);
    if (nameLength) deliver(uid, "INFO_FileName", validUTF8(chars(head + 257, nameLength)));
  }
  // One buffer for all sections: each is delivered before the next overwrites it.
  std::vector<std::uint8_t> section;
  if (wantPict_ && T) {
    if (auto flaw = readBlock(start, T, section, "the thumbnail")) return flaw;
    thumbnail(uid, {section.data(), section.size()}, start);
  }
  if (wantIptc_ && I) {
    if (auto flaw = readBlock(start + T, I, section, "the IPTC section")) return flaw;
    iptc(uid, {section.data(), section.size()});
  }
  if (wantIptc_ && U) {
    // At most 1024 bytes are read, however long the section claims to be. The text ends at the
    // first NUL, or at the end of what was read if there is none.
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(U, kMaximumURL));
    if (auto flaw = readBlock(start + T + I, length, section, "the URL section")) return flaw;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(section.data(), 0, section.size()));
    const std::size_t textLength = end ? static_cast<std::size_t>(end - section.data()) : section.size();
    deliver(uid, "IPTC_URL", macRomanToUTF8(chars(section.data(), textLength)));
  }
  if (wantExif_ && E) {
    if (auto flaw = readBlock(start + T + I + U, E, section, "the EXIF section")) return flaw;
    if (auto flaw = exif(uid, {section.data(), section.size()}, start + T + I + U)) return flaw;
  }
  return std::nullopt;
}

// The JPEG begins 214 bytes into the section, and its length is stored at byte 172. A section that
// is too short, a length that does not fit, or data not starting with FF D8 means no thumbnail but
// no error either, so the rest of the record is still read.
void Walk::thumbnail(std::uint32_t uid, Bytes section, std::uint64_t sectionOffset) {
  if (section.size < kThumbnailOffset + 1) return;
  const std::uint64_t length = be32(section.data + 172);
  // 64-bit sums: a length near 2^32 must not wrap.
  if (length + kThumbnailOffset > section.size || length < 2) return;
  const std::uint8_t* jpeg = section.data + kThumbnailOffset;
  if (jpeg[0] != 0xFF || jpeg[1] != 0xD8) return;
  // The image goes out with its position in the file, not in the section: the section's file
  // offset plus 214.
  deliver(uid, "INFO_Thumbnail", IVJPEG{{jpeg, jpeg + length}, sectionOffset + kThumbnailOffset});
}

// Entries are a marker byte, a 2-byte code, a 2-byte length and the text. Marker 0x1C means Mac
// Roman and 0x1D UTF-8. An unknown marker or a text running past the section ends the list
// quietly; the fields before it have been delivered.
void Walk::iptc(std::uint32_t uid, Bytes section) {
  std::size_t at = 0;
  while (section.has(at, 5)) {
    const std::uint8_t marker = section.data[at];
    if (marker != 0x1C && marker != 0x1D) return;
    const std::uint16_t code = be16(section.data + at + 1);
    const std::size_t length = be16(section.data + at + 3);
    if (!section.has(at + 5, length)) return;
    const auto bytes = chars(section.data + at + 5, length);
    // The Mac Roman converter carries a NUL through, so the text is cut before it; validUTF8()
    // stops at a NUL by itself.
    const auto text = marker == 0x1C ? macRomanToUTF8(beforeNul(bytes)) : validUTF8(bytes);
    const auto name = IVParser::iptcFieldName(code);
    deliver(uid, name, text);
    // Kept with its code as well, so that the reader can name what it does not carry.
    if (name == "<?>" && !text.empty())
      deliver(uid, "IPTC_Unknown", std::to_string(code >> 8) + ":" + std::to_string(code & 0xFF) + " " + text);
    at += 5 + length;
  }
}

// Entries are a 4-byte length that counts its own 8-byte head, a 4-byte code and the payload, so a
// length of 20 leaves 12 payload bytes. A zero length, or an entry reaching past the section, ends
// the list without error; a length from 1 to 7 or a payload too short for its kind fails the
// parse.
std::optional<Flaw> Walk::exif(std::uint32_t uid, Bytes section, std::uint64_t sectionOffset) {
  if (section.size == 0) return std::nullopt;
  const std::uint8_t first = section.data[0];
  // The first byte of an entry list is the top byte of a length. One of these letters there would
  // mean an entry of at least 0x43000000 bytes, over a billion, so such a section is not taken as
  // a list.
  if (first == 'C' || first == 'I' || first == 'M') return std::nullopt;
  std::size_t at = 0;
  while (section.has(at, 8)) {
    const std::uint32_t length = be32(section.data + at);
    if (length == 0) return std::nullopt;
    if (length < 8)
      return Flaw{IVParseStatus::overrun,
                  "an EXIF entry of " + std::to_string(length) + " bytes is shorter than its own head"};
    if (!section.has(at, length)) return std::nullopt;
    const std::uint32_t code = be32(section.data + at + 4);
    const std::uint8_t* payload = section.data + at + 8;
    const std::size_t payloadLength = length - 8;
    const auto name = IVParser::exifFieldName(code);
    auto tooShort = [&](std::size_t needed) {
      return Flaw{IVParseStatus::overrun, "the EXIF entry " + std::string(name) + " holds " +
                                              std::to_string(payloadLength) + " bytes, fewer than " +
                                              std::to_string(needed)};
    };
    switch (exifPayload(code)) {
      case EXIFPayload::rational:
        if (payloadLength < 8) return tooShort(8);
        deliver(uid, name, IVRational{bei32(payload), bei32(payload + 4)});
        break;
      case EXIFPayload::rational3:
        if (payloadLength < 24) return tooShort(24);
        deliver(uid, name,
                Rational3{{bei32(payload), bei32(payload + 4)},
                          {bei32(payload + 8), bei32(payload + 12)},
                          {bei32(payload + 16), bei32(payload + 20)}});
        break;
      case EXIFPayload::int16:
        if (payloadLength < 2) return tooShort(2);
        // The step through int16_t keeps the sign: FF FF becomes -1, not 65535.
        deliver(uid, name, static_cast<std::int32_t>(static_cast<std::int16_t>(be16(payload))));
        break;
      case EXIFPayload::text:
        deliver(uid, name, macRomanToUTF8(beforeNul(chars(payload, payloadLength))));
        break;
      case EXIFPayload::prefixedText:
        if (payloadLength < 4) return tooShort(4);
        // The first four bytes are not part of the text and are left out.
        deliver(uid, name, macRomanToUTF8(beforeNul(chars(payload + 4, payloadLength - 4))));
        break;
      case EXIFPayload::jpeg:
        // The preview needs both the EXIF and the picture groups: without the first, record() does
        // not call this method at all. Data without the FF D8 start is dropped without an error.
        if (wantPict_ && payloadLength >= 2 && payload[0] == 0xFF && payload[1] == 0xD8)
          deliver(uid, name, IVJPEG{{payload, payload + payloadLength}, sectionOffset + at + 8});
        break;
      case EXIFPayload::anySet:
        // The layout is not known: only whether any bit is set, so that the reader can say so.
        deliver(uid, name,
                static_cast<std::int32_t>(
                    std::any_of(payload, payload + payloadLength, [](std::uint8_t byte) { return byte != 0; })));
        break;
      case EXIFPayload::skipped:
        break;
    }
    at += length;
  }
  return std::nullopt;
}

// A node is a 40-byte head, its name in UTF-16 and/or as bytes, a block to skip, the item uids,
// the item name lengths, the item names, and the child offsets. After each checked step "at" stays
// within the payload, so the later "payload.size - at" cannot wrap.
std::optional<Flaw> Walk::folder(Bytes payload, std::uint64_t offset, const std::string& parentPath, int depth) {
  if (depth > IVParser::kMaximumDepth)
    return Flaw{IVParseStatus::badNesting,
                "the folder tree nests deeper than " + std::to_string(IVParser::kMaximumDepth) + " levels"};
  // A second arrival at a node means a cycle or a shared child. Refusing it also bounds the work:
  // without this, a few nodes that point at each other could be walked a vast number of times
  // before the depth limit took effect.
  if (!visitedFolders_.insert(offset).second)
    return Flaw{IVParseStatus::badNesting, "the folder node at " + hex(offset) + " is reached twice"};
  auto past = [&](const char* what) {
    return Flaw{IVParseStatus::overrun,
                std::string(what) + " of the folder node at " + hex(offset) + " runs past the folder tree"};
  };
  if (!payload.has(offset, 40)) return past("the head");
  const std::uint8_t* node = payload.data + offset;
  if (be32(node) != kFLDR)
    return Flaw{IVParseStatus::noFolderTag, "the folder node at " + hex(offset) + " lacks its \"fldr\" tag"};
  const std::uint64_t utf16Length = be32(node + 8), byteLength = be32(node + 12), skipped = be32(node + 16),
                      items = be32(node + 20), children = be32(node + 24);
  std::uint64_t at = offset + 40;
  std::string name;
  if (utf16Length) {
    if (!payload.has(at, utf16Length)) return past("the name");
    name = utf16ToUTF8(chars(payload.data + at, utf16Length));
    at += utf16Length;
  }
  if (byteLength) {
    if (!payload.has(at, byteLength)) return past("the name");
    // The UTF-16 name wins when both are present, but the byte name must still be stepped over to
    // reach what follows it.
    if (!utf16Length) name = validUTF8(chars(payload.data + at, byteLength));
    at += byteLength;
  }
  if (!pathComponent(name))
    return Flaw{IVParseStatus::badName, "the folder node at " + hex(offset) + " is named \"" + name + "\""};
  if (!payload.has(at, skipped)) return past("the skipped block");
  // The bound of 8 bytes per item covers a uid and a name length. They lie in two arrays, not in
  // pairs: for 3 items the uids are at 0, 4 and 8, the lengths at 12, 16 and 20, and the names
  // begin at 24.
  at += skipped;
  // Counts are checked against what is left before anything is read for them.
  if (items > (payload.size - at) / 8) return past("the item list");
  const std::uint8_t* ids = payload.data + at;
  const std::uint8_t* lengths = ids + 4 * items;
  at += 8 * items;
  // The root adds no component, so a folder "Photos" directly below it has the path "/Photos".
  const std::string path = name.empty() || name == "<root>" ? std::string() : parentPath + "/" + name;
  if (auto flaw = checkPath(path, "a folder path")) return flaw;
  for (std::uint64_t i = 0; i < items; ++i) {
    const std::uint32_t uid = be32(ids + 4 * i);
    const std::uint64_t length = be32(lengths + 4 * i);
    // Without a name of its own the item is reported with its folder alone, under another field,
    // and takes no bytes from the name area.
    if (length == 0) {
      deliver(uid, "PATH_Folder", path);
      continue;
    }
    if (!payload.has(at, length)) return past("an item name");
    std::string fileName = utf16ToUTF8(chars(payload.data + at, length));
    at += length;
    if (!pathComponent(fileName))
      return Flaw{IVParseStatus::badName,
                  "a file of the folder node at " + hex(offset) + " is named \"" + fileName + "\""};
    std::string file = path + "/" + fileName;
    if (auto flaw = checkPath(file, "a file path")) return flaw;
    deliver(uid, "PATH_FileTree", std::move(file));
  }
  if (children > (payload.size - at) / 4) return past("the child list");
  for (std::uint64_t i = 0; i < children; ++i) {
    const std::uint64_t child = be32(payload.data + at + 4 * i);
    if (auto flaw = folder(payload, child, path, depth + 1)) return flaw;
  }
  return std::nullopt;
}

// Runs a list of one-byte operations: 1 opens a nested level, 2 is a node, 3 closes the level, 4
// drops the last name from the path; other values are ignored. Node A, 1, node B, 3, 4, node C
// gives "/A", "/A/B" and "/C". The position is shared by reference, so the outer level goes on
// where the nested one stopped. The end of the data closes every open level.
std::optional<Flaw> Walk::tree(Bytes data, std::size_t& position, const std::string& startPath, bool topLevel,
                               bool definitions, int depth) {
  if (depth > IVParser::kMaximumDepth)
    return Flaw{IVParseStatus::badNesting,
                "a tree nests deeper than " + std::to_string(IVParser::kMaximumDepth) + " levels"};
  // The path of this level. Until a node has been added, lastAppend equals its length, so an early
  // operation 4 changes nothing and cannot cut into the parent's path.
  std::string current = startPath;
  std::size_t lastAppend = current.size();
  while (position < data.size) {
    const std::uint8_t operation = data.data[position++];
    if (operation == 1) {
      if (auto flaw = tree(data, position, current, false, definitions, depth + 1)) return flaw;
    } else if (operation == 2) {
      if (!data.has(position, 8)) return Flaw{IVParseStatus::overrun, "a tree node runs past its tree"};
      // The length is the second of two 4-byte words; the first is not used.
      const std::uint64_t length = be32(data.data + position + 4);
      position += 8;
      if (!data.has(position, length)) return Flaw{IVParseStatus::overrun, "a tree node runs past its tree"};
      const Bytes node{data.data + position, static_cast<std::size_t>(length)};
      // Moves on before the node is looked at, so each "continue" below leaves the position at the
      // next operation.
      position += length;
      if (length == 0) continue;
      if (definitions) {
        deliver(0, "UF_Definition", utf16ToUTF8(chars(node.data, node.size)));
        continue;
      }
      // A set: 36 bytes, member count, members, name length, UTF-16 name.
      if (!node.has(36, 4)) return Flaw{IVParseStatus::overrun, "a set node is shorter than its head"};
      const std::uint64_t members = be32(node.data + 36);
      // The node has at least 40 bytes here, so the subtraction cannot wrap. With 2 members their
      // uids are at 40 and 44, the name length at 48 and the name at 52.
      if (members > (node.size - 40) / 4 || !node.has(40 + 4 * members, 4))
        return Flaw{IVParseStatus::overrun, "the members of a set run past its node"};
      const std::uint64_t nameLength = be32(node.data + 40 + 4 * members);
      if (!node.has(44 + 4 * members, nameLength))
        return Flaw{IVParseStatus::overrun, "the name of a set runs past its node"};
      const std::string name = utf16ToUTF8(chars(node.data + 44 + 4 * members, nameLength));
      std::string component = setComponent(name);
      // Keywords of one name under one parent are one keyword; sets are not.
      if (!keywordMode_ && name.empty())
        component = namelessSet(treeSets_, current);
      else if (!keywordMode_ && !(topLevel && name == "@KeywordsSet"))
        component = distinctSet(treeSets_, current, std::move(component));
      // Members are delivered before the name joins the current path, so the path is built
      // separately here; for a named node it equals the level added further down.
      if (members) {
        const std::string setPath = current + "/" + component;
        if (auto flaw = checkPath(setPath, "a set path")) return flaw;
        const char* field = keywordMode_ ? "PATH_KeywordTree" : "PATH_SetTree";
        for (std::uint64_t i = 0; i < members; ++i) deliver(be32(node.data + 40 + 4 * i), field, setPath);
      }
      // A node without a name makes no level, as iView reads its trees; its photos keep a set.
      if (name.empty()) continue;
      if (topLevel && name == "@KeywordsSet") {
        // The marker node switches the rest of the tree to keywords and adds no level, so keyword
        // paths do not contain "@KeywordsSet". Below the top level the same name is an ordinary
        // set.
        keywordMode_ = true;
        continue;
      }
      // Remembers where this name begins, for operation 4 to cut at. Only the latest is kept: a
      // second 4 in a row has no further effect.
      lastAppend = current.size();
      current += "/" + component;
      if (auto flaw = checkPath(current, "a set path")) return flaw;
      // Listed whether it has members or not: a set or keyword without any is delivered nowhere else.
      deliver(0, keywordMode_ ? "PATH_Keyword" : "PATH_Set", current);
    } else if (operation == 3) {
      return std::nullopt;
    } else if (operation == 4) {
      current.resize(std::min(lastAppend, current.size()));
    }
  }
  return std::nullopt;
}

// After one leading byte come items of a 4-byte code, 2 unused bytes, a 4-byte length and the
// data. Only items with code 162 whose data begins with 1 hold a set tree; the rest are stepped
// over.
std::optional<Flaw> Walk::cmrs(Bytes payload) {
  if (payload.size < 2) return std::nullopt;
  std::size_t at = 1;
  while (at < payload.size) {
    if (!payload.has(at, 10)) return Flaw{IVParseStatus::overrun, "a \"CMRS\" item head runs past its chunk"};
    const std::uint32_t code = be32(payload.data + at);
    const std::uint64_t length = be32(payload.data + at + 6);
    at += 10;
    if (!payload.has(at, length)) return Flaw{IVParseStatus::overrun, "a \"CMRS\" item runs past its chunk"};
    if (code == 162 && length > 0 && payload.data[at] == 1) {
      // Each tree starts out with sets; a keyword marker in an earlier item must not carry over.
      keywordMode_ = false;
      std::size_t position = 1;
      if (auto flaw = tree({payload.data + at, static_cast<std::size_t>(length)}, position, "", true, false, 0))
        return flaw;
    }
    at += length;
  }
  return std::nullopt;
}

// Reads a flat list in which each set states its own depth: "Trips" at 0, "Rome" at 1, "Work" at 0
// give "Trips", "Trips/Rome" and "Work". Unlike the paths from tree(), these have no leading "/".
std::optional<Flaw> Walk::cset(Bytes payload) {
  // The latest name seen at each depth; a level never seen is left out of the paths below it.
  std::array<std::optional<std::string>, 256> names;
  std::size_t at = 0;
  while (at < payload.size) {
    if (!payload.has(at, 268)) return Flaw{IVParseStatus::overrun, "a \"CSET\" record runs past its chunk"};
    const std::uint8_t* entry = payload.data + at;
    // The length byte allows at most 255 characters, which end before byte 256 and so inside the
    // 268 bytes checked above.
    std::string name = setComponent(macRomanToUTF8(chars(entry + 1, entry[0])));
    // One byte, so at most 255, which is within the 256 slots of names.
    const std::size_t depth = entry[257];
    const std::uint64_t members = be32(entry + 264);
    if (members > (payload.size - at - 268) / 4)
      return Flaw{IVParseStatus::overrun, "the members of a \"CSET\" record run past its chunk"};
    // A record without members still takes four bytes after its 268-byte head, so it is as long as
    // one with a single member: 272. Three members make 280.
    const std::uint64_t recordLength = members ? 268 + 4 * members : 272;
    if (!payload.has(at, recordLength)) return Flaw{IVParseStatus::overrun, "a \"CSET\" record runs past its chunk"};
    std::string path;
    for (std::size_t level = 0; level < depth; ++level) {
      if (!names[level]) continue;
      path += *names[level];
      path += "/";
    }
    name = name.empty() ? namelessSet(flatSets_, path) : distinctSet(flatSets_, path, std::move(name));
    path += name;
    if (auto flaw = checkPath(path, "a set path")) return flaw;
    // Stores the component after namesakes were told apart, so children go under the right one of
    // two equal names.
    names[depth] = name;
    // Forgets the deeper levels of the branch just left. Otherwise a set at depth 2 coming
    // straight after one at depth 0 would get a parent from the earlier branch.
    for (std::size_t level = depth + 1; level < names.size(); ++level) names[level].reset();
    deliver(0, "PATH_Set", path);
    for (std::uint64_t i = 0; i < members; ++i) deliver(be32(entry + 268 + 4 * i), "PATH_SetTree", path);
    at += recordLength;
  }
  return std::nullopt;
}

}  // namespace

// A zero denominator gives no value, so callers must handle the empty result. The division is done
// in double: 1/4 is 0.25.
std::optional<double> IVRational::value() const {
  if (dent == 0) return std::nullopt;
  return static_cast<double>(num) / static_cast<double>(dent);
}

// The largest output is six numbers of 11 characters, five separators and the NUL, 72 bytes, so 96
// are enough. The fractions are printed as stored, zero denominators included.
std::string Rational3::text() const {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%d/%d %d/%d %d/%d", value1.num, value1.dent, value2.num, value2.dent,
                value3.num, value3.dent);
  return buffer;
}

// Takes the three values as degrees, minutes and seconds: 41/1 53/1 2400/100 is 41 + 53/60 +
// 24/3600, about 41.89. One zero denominator leaves the whole without a value. The hemisphere is
// not applied here; it is delivered as a field of its own.
std::optional<double> Rational3::degrees() const {
  const auto d = value1.value(), m = value2.value(), s = value3.value();
  if (!d || !m || !s) return std::nullopt;
  return *d + *m / 60.0 + *s / 3600.0;
}

// The numbers follow the order of the alternatives in IVFieldValue, so the two must change
// together. An alternative added at the end without a case here would be reported as jpeg.
IVFieldType fieldType(const IVFieldValue& value) {
  switch (value.index()) {
    case 0:
      return IVFieldType::text;
    case 1:
      return IVFieldType::int32;
    case 2:
      return IVFieldType::uint32;
    case 3:
      return IVFieldType::rational;
    case 4:
      return IVFieldType::rational3;
    default:
      return IVFieldType::jpeg;
  }
}

// Undoes fourCC(), highest byte first: 0x30323569 gives "025i". Zero means that no tag was read
// and gives an empty text.
std::string IVCInfo::formatText() const {
  if (format == 0) return {};
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text.push_back(static_cast<char>((format >> shift) & 0xFF));
  return text;
}

IVParser::IVParser(std::string path, bool wantInfo, bool wantIptc, bool wantExif, bool wantPict)
    : path_(std::move(path)), wantInfo_(wantInfo), wantIptc_(wantIptc), wantExif_(wantExif), wantPict_(wantPict) {}

// Reads header and trailer only, so it is cheap even for a large catalog. No error is returned: a
// file that cannot be opened leaves the fields of IVCInfo as they were constructed.
IVCInfo IVParser::getInfo() const {
  Walk walk(path_, true, false, false, false, nullptr);
  IVCInfo info;
  const auto flaw = walk.open();
  // These two flaws can arise in open() only after the tag was read, so the format is still worth
  // reporting. The record count is given only when the trailer confirmed the tag.
  if (!flaw || flaw->status == IVParseStatus::badTrailer || flaw->status == IVParseStatus::badSeek)
    info.format = walk.format();
  if (!flaw) info.fileCount = static_cast<std::int16_t>(walk.recordCount() & 0xFFFF);
  return info;
}

// Opens the file anew on each call and keeps nothing between calls. On a failure the delegate may
// already have received many values, so the caller must look at the status before treating them as
// complete.
IVParseResult IVParser::parse(IVParserDelegate& delegate) const {
  Walk walk(path_, wantInfo_, wantIptc_, wantExif_, wantPict_, &delegate);
  auto flaw = walk.open();
  if (!flaw) flaw = walk.walk();
  if (!flaw) return {};
  return {flaw->status, std::move(flaw->text)};
}

// Names the fields that one uid, or uid 0 for the lists, may receive several times. A delegate
// that keeps one value per field would lose all but one of these.
bool IVParser::isRepeatingField(std::string_view name) {
  static const std::set<std::string_view> names{
      "IPTC_Keyword",     "IPTC_Category", "IPTC_Scene", "IPTC_Event",   "IPTC_People",   "IPTC_SubjectReference",
      "PATH_KeywordTree", "PATH_SetTree",  "PATH_Set",   "PATH_Keyword", "UF_Definition", "IPTC_Unknown"};
  return names.count(name) > 0;
}

std::string_view IVParser::iptcFieldName(std::uint16_t code) {
  for (const auto& entry : kIPTCNames)
    if (entry.code == code) return entry.name;
  // iptc() compares with this exact text to decide whether to send "IPTC_Unknown" as well, so the
  // two must stay the same.
  return "<?>";
}

std::string_view IVParser::exifFieldName(std::uint32_t code) {
  for (const auto& entry : kEXIFNames)
    if (entry.code == code) return entry.name;
  return "<?>";
}

const std::vector<std::string_view>& IVParser::fieldNames() {
  // Built on the first call and kept for the life of the program. The names written out here are
  // those that are in neither table, so a new name used directly in a deliver() call has to be
  // added by hand.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> list{"INFO_Label",        "INFO_Rating",
                                       "INFO_FileSize",     "INFO_Width",
                                       "INFO_Height",       "INFO_Orientation",
                                       "INFO_Resolution",   "INFO_Depth",
                                       "INFO_Duration",     "INFO_ColorProfile",
                                       "INFO_Encoding",     "INFO_FileType",
                                       "INFO_CreationDate", "INFO_ModificationDate",
                                       "INFO_ColorSpace",   "INFO_Tracks",
                                       "INFO_Channels",     "INFO_FileName",
                                       "INFO_Thumbnail",    "PATH_FileTree",
                                       "PATH_Folder",       "PATH_SetTree",
                                       "PATH_Set",          "PATH_KeywordTree",
                                       "UF_Definition",     "<?>"};
    list.push_back("PATH_Keyword");
    list.push_back("IPTC_Unknown");
    for (const auto& entry : kIPTCNames) list.push_back(entry.name);
    for (const auto& entry : kEXIFNames) list.push_back(entry.name);
    // std::unique() removes only neighbours that are equal, so the sort has to come first.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
  }();
  return names;
}

std::string macRomanToUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Each byte has a character, so this cannot fail. Below 0x80 it is ASCII; 0x8E takes entry 14,
    // which is 0x00E9, and is written as C3 A9.
    appendUTF8(out, byte < 0x80 ? byte : kMacRoman[byte - 0x80]);
  }
  return out;
}

// A byte order mark at the start sets the order and is left out; without one the text is taken as
// big-endian. An odd last byte is ignored.
std::string utf16ToUTF8(std::string_view bytes) {
  std::size_t at = 0;
  bool little = false;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      little = true;
      at = 2;
    } else if (b0 == 0xFE && b1 == 0xFF) {
      at = 2;
    }
  }
  // Reads bytes i and i + 1; both callers check first that the second one exists.
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return little ? (b << 8) | a : (a << 8) | b;
  };
  std::string out;
  out.reserve(bytes.size());
  for (; at + 1 < bytes.size(); at += 2) {
    std::uint32_t cp = unit(at);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (at + 3 < bytes.size()) {
        const std::uint32_t low = unit(at + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // Joins a surrogate pair: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
          // extra step of 2 passes over the second half.
          appendUTF8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
          at += 2;
          continue;
        }
      }
      // A high half without its partner becomes the replacement character. The unit after it is
      // not consumed and is read on its own in the next round.
      cp = 0xFFFD;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    // Names end at a NUL where the catalog pads them.
    if (cp == 0) break;
    appendUTF8(out, cp);
  }
  return out;
}

// Copies well-formed sequences unchanged and puts U+FFFD in place of each byte that does not begin
// one, so the result is valid UTF-8 whatever comes in. It stops at the first NUL.
std::string validUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0) break;
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      cp = c & 0x07;
    }
    // A length of 0 means a byte that cannot begin a sequence. The size test comes before the loop
    // so that a sequence cut off at the end is not read past it.
    bool valid = length > 0 && i + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (valid) {
      // Each length has a least value, which refuses overlong forms: C0 AF decodes to 0x2F, below
      // 0x80, and yields two replacement characters. Surrogates and values above 0x10FFFF are
      // refused as well.
      const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
      valid = cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (valid) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      appendUTF8(out, 0xFFFD);
      // Moves on by one byte only, so a good character right after a broken start byte is kept: C3
      // 41 gives U+FFFD and "A".
      ++i;
    }
  }
  return out;
}

// A general text for each status; the text in a parse result is more exact, with offsets and
// sizes. The switch has no default, so a compiler can warn when a new status lacks a case, and the
// last return covers values outside the enumeration.
std::string_view describe(IVParseStatus status) {
  switch (status) {
    case IVParseStatus::ok:
      return "success";
    case IVParseStatus::cannotOpen:
      return "the file cannot be opened";
    case IVParseStatus::badTrailer:
      return "the trailer does not repeat the format tag";
    case IVParseStatus::shortRead:
      return "a read came up short";
    case IVParseStatus::badSeek:
      return "a position lies outside the file";
    case IVParseStatus::noFolderTag:
      return "a folder node lacks its tag";
    case IVParseStatus::noMemory:
      return "no memory for a section";
    case IVParseStatus::badRecordTable:
      return "the record table does not match the record count";
    case IVParseStatus::notCatalog:
      return "not an iView catalog";
    case IVParseStatus::overrun:
      return "a structure runs past its container";
    case IVParseStatus::badNesting:
      return "the folder tree cycles or nests too deep";
    case IVParseStatus::pathTooLong:
      return "a path is too long";
    case IVParseStatus::badName:
      return "a folder or file is named \".\" or \"..\"";
  }
  return "unknown";
}

}  // namespace tremoline::kit
