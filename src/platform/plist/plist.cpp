/*
 * Reads and writes property lists through libplist, copying between its node trees and
 * `PlistValue`. `read` loads a file and hands it to `parse`, which checks size and structure
 * before libplist sees the bytes, and then lets a `Converter` copy the resulting tree under the
 * same limits. In the other direction `serialize` builds a tree with `toNode` and turns it into
 * bytes, which `write` puts in place through a temporary file. Root nodes are held by `Node`, and
 * libplist's parsing and serialising run under `ScopedCLocale`.
 */
#include "platform/plist/plist.h"

#include <locale.h>
#include <plist/plist.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

namespace tremoline::platform {
namespace {

// Freeing a node frees its whole subtree, so a `Node` may hold a root but not a child that already
// belongs to a parent.
struct NodeDeleter {
  void operator()(void* node) const {
    if (node) plist_free(static_cast<plist_t>(node));
  }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// libplist reads and writes reals with the C library's locale-dependent number functions: run it
// under the "C" locale on this thread, whatever the process locale is.
class ScopedCLocale {
 public:
  ScopedCLocale() {
    // Created once and kept for the life of the process. `uselocale` changes the calling thread
    // alone, so threads can share the object.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c) previous_ = uselocale(c);
  }
  ~ScopedCLocale() {
    // A null `previous_` means the constructor switched nothing, so there is nothing to restore.
    if (previous_) uselocale(previous_);
  }
  // A copy would restore the locale a second time, perhaps after other code had changed it.
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

std::string describe(std::string_view sourceName) { return std::string(sourceName); }

// libplist parses XML nesting recursively; refuse deep nesting before it sees the text.
void checkXmlDepth(std::string_view text, std::size_t maxDepth, std::string_view sourceName) {
  // A text scan rather than a parse: an opening container tag adds a level and a closing one
  // removes it. With a limit of 2, the third nested "<array>" throws.
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    auto rest = text.substr(i + 1);
    bool closing = !rest.empty() && rest[0] == '/';
    if (closing) rest.remove_prefix(1);
    bool container = rest.starts_with("dict") || rest.starts_with("array");
    if (!container) continue;
    std::size_t end = rest.find('>');
    if (end == std::string_view::npos) return;  // libplist reports the malformed text
    // "<array/>" opens and closes at once, so it must not add a level that no closing tag would
    // remove.
    bool selfClosing = end > 0 && rest[end - 1] == '/';
    if (closing) {
      // A stray closing tag must not wrap the unsigned counter round to a huge depth.
      if (depth > 0) --depth;
    } else if (!selfClosing) {
      if (++depth > maxDepth) {
        throw PlistError("The property list " + describe(sourceName) + " is nested deeper than " +
                         std::to_string(maxDepth) + " levels");
      }
    }
  }
}

// The binary format has no nesting syntax, only references; walk them without recursion to bound the
// depth (and catch reference cycles) before libplist's recursive parser runs.
void checkBinaryStructure(std::span<const std::uint8_t> b, std::size_t maxDepth, std::size_t maxNodes,
                          std::string_view sourceName) {
  auto fail = [&](const std::string& why) {
    throw PlistError("The binary property list " + describe(sourceName) + " is damaged: " + why);
  };
  // The 8-byte header and the 32-byte trailer must both fit, or the trailer reads below would
  // start before the buffer.
  if (b.size() < 8 + 32) fail("too short");
  const std::uint8_t* trailer = b.data() + b.size() - 32;
  std::size_t offsetSize = trailer[6];
  std::size_t refSize = trailer[7];
  // Big-endian read of up to 8 bytes: 01 02 gives 258. Callers check the size and the range first.
  auto be = [](const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  };
  std::uint64_t objectCount = be(trailer + 8, 8);
  std::uint64_t topObject = be(trailer + 16, 8);
  std::uint64_t tableOffset = be(trailer + 24, 8);
  // Comes before the table check, which divides by `offsetSize`, and before `be` is used with
  // either size.
  if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8) fail("bad trailer sizes");
  std::uint64_t dataEnd = b.size() - 32;
  if (objectCount == 0 || topObject >= objectCount) fail("bad object count");
  // Dividing the room avoids a product that could overflow: 10 bytes of table with 2-byte offsets
  // hold at most 5 objects. The comparison with `dataEnd` comes first so that the subtraction
  // cannot wrap.
  if (tableOffset < 8 || tableOffset > dataEnd || objectCount > (dataEnd - tableOffset) / offsetSize) {
    fail("bad offset table");
  }
  // Expects an index below `objectCount`; the top object and each reference are tested for that
  // beforehand. Objects must lie between the header and the offset table.
  auto offsetOf = [&](std::uint64_t index) {
    std::uint64_t off = be(b.data() + tableOffset + index * offsetSize, offsetSize);
    if (off < 8 || off >= tableOffset) fail("object offset out of range");
    return off;
  };
  // libplist 2.2 aborts (an assertion) on reading a key with a NUL character in it.
  auto keyHoldsNul = [&](std::uint64_t off) {
    const std::uint8_t marker = b[off];
    const std::uint8_t kind = marker >> 4;
    if (kind != 0x5 && kind != 0x6) return false;  // not a string: libplist refuses the key itself
    std::uint64_t length = marker & 0xF;
    std::uint64_t pos = off + 1;
    // A low half of 0xF means that the length follows as an integer object, whose own low half
    // gives its width as a power of two: 0x11 announces 2 bytes. Widths above 8 are turned away
    // before `be` reads them.
    if (length == 0xF) {
      if (pos >= tableOffset || (b[pos] >> 4) != 0x1) return false;
      const std::size_t n = std::size_t{1} << (b[pos] & 0xF);
      if (n > 8 || pos + 1 + n > tableOffset) return false;
      length = be(b.data() + pos + 1, n);
      pos += 1 + n;
    }
    const std::uint64_t unit = kind == 0x6 ? 2 : 1;
    if (length > (tableOffset - pos) / unit) return false;  // runs past the data: libplist refuses it
    for (std::uint64_t i = 0; i < length; ++i) {
      // In two-byte text both bytes must be zero: 00 41 is the letter A, not a NUL.
      if (b[pos + i * unit] == 0 && (unit == 1 || b[pos + i * unit + 1] == 0)) return true;
    }
    return false;
  };
  // Reads the container at the offset: its child references, or none for a scalar.
  auto children = [&](std::uint64_t off, std::vector<std::uint64_t>& out) {
    out.clear();
    std::uint8_t marker = b[off];
    std::uint8_t kind = marker >> 4;
    if (kind != 0xA && kind != 0xC && kind != 0xD) return;
    std::uint64_t count = marker & 0xF;
    std::uint64_t pos = off + 1;
    if (count == 0xF) {
      if (pos >= tableOffset) fail("truncated object");
      std::uint8_t intMarker = b[pos];
      if ((intMarker >> 4) != 0x1) fail("bad object length");
      std::size_t n = std::size_t{1} << (intMarker & 0xF);
      if (n > 8 || pos + 1 + n > tableOffset) fail("bad object length");
      count = be(b.data() + pos + 1, n);
      pos += 1 + n;
    }
    // A dictionary stores all its key references and then all its value references, so a count of
    // 3 means 6 references with the keys at 0 to 2.
    std::uint64_t refs = kind == 0xD ? count * 2 : count;
    // The first test bounds `count` by the number of objects, itself bounded by the file size, so
    // the multiplication in the second cannot overflow.
    if (count > objectCount * 2 || pos + refs * refSize > tableOffset) fail("container runs past the data");
    for (std::uint64_t i = 0; i < refs; ++i) {
      std::uint64_t r = be(b.data() + pos + i * refSize, refSize);
      if (r >= objectCount) fail("reference out of range");
      if (kind == 0xD && i < count && keyHoldsNul(offsetOf(r))) fail("a dictionary key holds a NUL character");
      out.push_back(r);
    }
  };
  // Depth-first walk with an explicit stack; an object already on the path is a cycle.
  struct Frame {
    // `next` is the position in `refs` of the child to visit next; once it reaches the end, the
    // object is complete.
    std::uint64_t index;
    std::vector<std::uint64_t> refs;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  // An object starts with neither mark, has `onPath` while it is on the stack, and has `done` once
  // its total is known.
  std::vector<std::uint8_t> onPath(objectCount, 0);
  std::vector<std::uint8_t> done(objectCount, 0);
  // Values the object expands to: libplist copies a shared object at every reference, so a small file
  // can stand for an enormous tree.
  std::vector<std::uint64_t> expanded(objectCount, 0);
  std::vector<std::uint64_t> scratch;
  auto push = [&](std::uint64_t index) {
    if (onPath[index]) fail("reference cycle");
    // A shared object is walked once and its stored total reused, so the work follows the size of
    // the file and not that of the expanded tree.
    if (done[index]) return;
    // The stack height is the nesting depth: with a limit of 2, two containers may be open and a
    // third object is refused.
    if (stack.size() >= maxDepth) {
      throw PlistError("The property list " + describe(sourceName) + " is nested deeper than " +
                       std::to_string(maxDepth) + " levels");
    }
    children(offsetOf(index), scratch);
    onPath[index] = 1;
    stack.push_back({index, scratch, 0});
  };
  push(topObject);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.refs.size()) {
      // The child is copied out and `next` advanced before `push`, which may reallocate the stack
      // and leave `f` dangling.
      std::uint64_t child = f.refs[f.next++];
      push(child);
    } else {
      // The children are finished by now, so their totals are known. A list of ten references to
      // one list of ten scalars counts 1 + 10 * 11 = 111 values. The cap keeps the sum from
      // wrapping.
      std::uint64_t total = 1;
      for (auto r : f.refs) total = std::min<std::uint64_t>(total + expanded[r], UINT64_MAX / 2);
      if (total > maxNodes) {
        throw PlistError("The property list " + describe(sourceName) + " holds more than " + std::to_string(maxNodes) +
                         " values");
      }
      // Results are stored before the pop, which destroys the frame `f` refers to.
      expanded[f.index] = total;
      onPath[f.index] = 0;
      done[f.index] = 1;
      stack.pop_back();
    }
  }
}

// Counts nodes over the whole tree, so each parse needs a fresh one. For XML this is where
// `maxNodes` is enforced; the text scan looks at depth alone.
struct Converter {
  const PlistLimits& limits;
  std::string_view sourceName;
  std::size_t nodes = 0;

  void count(std::size_t depth) {
    if (++nodes > limits.maxNodes) {
      throw PlistError("The property list " + describe(sourceName) + " holds more than " +
                       std::to_string(limits.maxNodes) + " values");
    }
    if (depth > limits.maxDepth) {
      throw PlistError("The property list " + describe(sourceName) + " is nested deeper than " +
                       std::to_string(limits.maxDepth) + " levels");
    }
  }

  // Copies everything out of the libplist tree, so the result stays valid after the tree is freed.
  // The root has depth 0.
  PlistValue convert(plist_t node, std::size_t depth) {
    count(depth);
    switch (plist_get_node_type(node)) {
      case PLIST_DICT: {
        PlistDict dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
          char* key = nullptr;
          plist_t value = nullptr;
          // A null value marks the end. The key is allocated for the caller, who has to free it.
          plist_dict_next_item(node, it, &key, &value);
          if (!value) {
            std::free(key);
            break;
          }
          std::string k = key ? key : "";
          // Freed before the recursive call, which can throw.
          std::free(key);
          dict.insert_or_assign(std::move(k), convert(value, depth + 1));
        }
        std::free(it);
        return dict;
      }
      case PLIST_ARRAY: {
        PlistArray array;
        uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (uint32_t i = 0; i < n; ++i) array.push_back(convert(plist_array_get_item(node, i), depth + 1));
        return array;
      }
      case PLIST_STRING:
      case PLIST_KEY: {
        uint64_t length = 0;
        // The pointer is borrowed from the node, so the text is copied and not freed. A null
        // pointer gives an empty string.
        const char* p = plist_get_string_ptr(node, &length);
        return std::string(p ? p : "", p ? length : 0);
      }
      case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return v != 0;
      }
      case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // libplist hands the integer out as unsigned; the cast restores the sign, so 2^64 - 1
        // becomes -1. `toNode` does the reverse.
        return static_cast<long long>(static_cast<std::int64_t>(v));
      }
      case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
      }
      case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist hands out the fraction as a positive count for dates before the reference date.
        double fraction = std::fabs(static_cast<double>(usec)) / 1e6;
        // The fraction takes the sign of the seconds: -5 and 250000 microseconds give -5.25.
        return PlistDate{sec < 0 ? static_cast<double>(sec) - fraction : static_cast<double>(sec) + fraction};
      }
      case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        const auto* u = reinterpret_cast<const std::uint8_t*>(p);
        return PlistData(u, u + (p ? length : 0));
      }
      case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        // Kept apart from integers, because keyed archives tell references from numbers by this
        // type.
        return PlistUid{v};
      }
      default:
        throw PlistError("The property list " + describe(sourceName) + " holds a value of unknown type");
    }
  }
};

// The caller owns the returned node. Adding a child to a container passes its ownership to the
// container, so the recursive results need no holder of their own.
plist_t toNode(const PlistValue& value) {
  switch (value.type()) {
    // A container is owned until it is returned: a value that cannot be written throws midway.
    case PlistValue::Type::dict: {
      Node d(plist_new_dict());
      for (const auto& [k, v] : *value.dict()) plist_dict_set_item(d.get(), k.c_str(), toNode(v));
      return d.release();
    }
    case PlistValue::Type::array: {
      Node a(plist_new_array());
      for (const auto& v : *value.array()) plist_array_append_item(a.get(), toNode(v));
      return a.release();
    }
    case PlistValue::Type::string:
      return plist_new_string(value.string()->c_str());
    case PlistValue::Type::integer:
      return plist_new_uint(static_cast<uint64_t>(*value.integer()));
    case PlistValue::Type::real:
      return plist_new_real(*value.real());
    case PlistValue::Type::boolean:
      return plist_new_bool(*value.boolean() ? 1 : 0);
    case PlistValue::Type::date: {
      double s = value.date()->secondsSinceReferenceDate;
      // Rounding down keeps the microseconds from being negative: -5.25 becomes -6 seconds and
      // 750000 microseconds.
      double whole = std::floor(s);
      // Must come before the casts, since converting a double outside the target range is
      // undefined.
      if (!std::isfinite(s) || whole < std::numeric_limits<int32_t>::min() ||
          whole > std::numeric_limits<int32_t>::max()) {
        throw PlistError("A property-list date lies outside the range that can be written");
      }
      auto usec = static_cast<int32_t>(std::lround((s - whole) * 1e6));
      auto sec = static_cast<int64_t>(whole);
      // Rounding can fill up a whole second: 1.9999999 gives second 1 and 1000000 microseconds,
      // which is carried to second 2 and 0. `sec` has 64 bits so that the carry cannot overflow
      // before it is checked.
      if (usec >= 1000000) {
        usec -= 1000000;
        sec += 1;
        if (sec > std::numeric_limits<int32_t>::max()) {
          throw PlistError("A property-list date lies outside the range that can be written");
        }
      }
      return plist_new_date(static_cast<int32_t>(sec), usec);
    }
    case PlistValue::Type::data: {
      const auto& d = *value.data();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case PlistValue::Type::uid:
      return plist_new_uid(value.uid()->value);
  }
  return plist_new_dict();
}

}  // namespace

// Input without the binary magic counts as XML, including garbage and short input; `parse` then
// reports it if libplist cannot read it.
PlistFormat Plist::detectFormat(std::span<const std::uint8_t> bytes) {
  static constexpr char kMagic[] = "bplist00";
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0) return PlistFormat::binary;
  return PlistFormat::xml;
}

PlistValue Plist::parse(std::span<const std::uint8_t> bytes, std::string_view sourceName, const PlistLimits& limits) {
  // The second test keeps the cast to libplist's 32-bit length from cutting the size short.
  if (bytes.size() > limits.maxBytes || bytes.size() > std::numeric_limits<uint32_t>::max()) {
    throw PlistError("The property list " + describe(sourceName) + " is larger than " +
                     std::to_string(limits.maxBytes) + " bytes");
  }
  if (bytes.empty()) throw PlistError("The property list " + describe(sourceName) + " is empty");
  ScopedCLocale cLocale;
  plist_t raw = nullptr;
  const char* p = reinterpret_cast<const char*>(bytes.data());
  auto size = static_cast<uint32_t>(bytes.size());
  if (detectFormat(bytes) == PlistFormat::binary) {
    // Has to run before libplist, whose parser recurses with the nesting of the input.
    checkBinaryStructure(bytes, limits.maxDepth, limits.maxNodes, sourceName);
    plist_from_bin(p, size, &raw);
  } else {
    checkXmlDepth(std::string_view(p, bytes.size()), limits.maxDepth, sourceName);
    plist_from_xml(p, size, &raw);
  }
  // Takes ownership at once, so the tree is freed even when the conversion throws.
  Node node(raw);
  if (!raw) throw PlistError("The file " + describe(sourceName) + " is not a valid property list");
  Converter converter{limits, sourceName};
  return converter.convert(raw, 0);
}

PlistValue Plist::parse(std::string_view bytes, std::string_view sourceName, const PlistLimits& limits) {
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), sourceName, limits);
}

PlistValue Plist::read(const std::filesystem::path& file, const PlistLimits& limits) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) throw PlistError("Cannot read the property list " + file.string() + ": " + ec.message());
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (size > limits.maxBytes) {
    throw PlistError("The property list " + file.string() + " is larger than " + std::to_string(limits.maxBytes) +
                     " bytes");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PlistError("Cannot open the property list " + file.string());
  PlistData bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank after its size was taken gives a short read and is refused, not parsed with
  // zero bytes at its end.
  if (static_cast<std::uintmax_t>(in.gcount()) != size)
    throw PlistError("Cannot read the property list " + file.string());
  return parse(bytes, file.string(), limits);
}

PlistData Plist::serialize(const PlistValue& value, PlistFormat format) {
  // Numbers become text in the libplist calls below, so the tree can be built before the locale is
  // switched. A value that cannot be written throws here.
  Node node(toNode(value));
  ScopedCLocale cLocale;
  char* out = nullptr;
  uint32_t length = 0;
  if (format == PlistFormat::binary) {
    plist_to_bin(static_cast<plist_t>(node.get()), &out, &length);
  } else {
    plist_to_xml(static_cast<plist_t>(node.get()), &out, &length);
  }
  if (!out) throw PlistError("Cannot serialise the property list");
  // Copied into our own buffer, because libplist's memory must go back through the free function
  // that matches the format.
  PlistData bytes(reinterpret_cast<std::uint8_t*>(out), reinterpret_cast<std::uint8_t*>(out) + length);
  if (format == PlistFormat::binary) {
    plist_to_bin_free(out);
  } else {
    plist_to_xml_free(out);
  }
  return bytes;
}

std::string Plist::toXml(const PlistValue& value) {
  auto bytes = serialize(value, PlistFormat::xml);
  return std::string(bytes.begin(), bytes.end());
}

void Plist::write(const PlistValue& value, const std::filesystem::path& file, PlistFormat format) {
  // Serialising first means that a value that cannot be written leaves the disk untouched.
  PlistData bytes = serialize(value, format);
  // The temporary file lies beside the target, so the rename stays within one directory and
  // replaces the old file in one step. Until then the old contents remain in place. The process id
  // keeps two processes from sharing a temporary name.
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw PlistError("Cannot write the property list " + file.string());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out so that a full disk shows in the test below. The inner scope then
    // closes the stream before the rename.
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp);
      throw PlistError("Cannot write the property list " + file.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  // The target was not replaced, so the temporary file is removed before the error is reported.
  if (ec) {
    std::filesystem::remove(temp);
    throw PlistError("Cannot write the property list " + file.string() + ": " + ec.message());
  }
}

}  // namespace tremoline::platform
