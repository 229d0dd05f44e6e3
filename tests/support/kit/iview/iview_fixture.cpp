/*
 * Turns a model of records, folders and sets into the bytes of a "025i" or wide "030i" catalog,
 * and makes matching media files and damaged variants. build() writes the record count and format
 * tag, the record blocks, the chunks and a trailer that points at the first chunk.
 * standardCatalog() supplies the model; damagedCatalogs() either alters it before building or
 * patches the finished bytes, finding the place with chunkPayload(). Those patches use fixed
 * offsets, so a change of layout in the writers has to be carried over to them.
 */
#include "support/kit/iview/iview_fixture.h"

#include <array>
#include <fstream>
#include <map>
#include <stdexcept>

#include "support/kit/folder_fixture.h"

namespace tremoline::testing::iview {

namespace {

void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put64(Bytes& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v >> 32));
  put32(out, static_cast<std::uint32_t>(v));
}
void putText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
// Overwrites four bytes that must already exist. Neither this nor set16() grows the buffer, so
// callers size it first, as recordBlock() does with its 1024 zeros.
void set32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void set16(Bytes& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v >> 8);
  out[at + 1] = static_cast<std::uint8_t>(v);
}
// The first character goes into the top byte, so put32() writes the text back in reading order:
// "CELL" becomes 0x43454C4C. Going through unsigned char keeps a byte above 0x7F from being
// sign-extended.
std::uint32_t tag(const std::string& text) {
  if (text.size() != 4) throw std::invalid_argument("a tag has four characters: " + text);
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// Decodes by the lead byte: é, the bytes C3 A9, gives 0x03 << 6 | 0x29 = 0xE9. Nothing is
// rejected. A stray continuation byte becomes a code point of its own, and a sequence cut off by
// the end of the text yields the bits read so far.
std::vector<std::uint32_t> codePoints(const std::string& utf8) {
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = c;
    std::size_t length = 1;
    if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      length = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      length = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      length = 4;
    }
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    points.push_back(cp);
    i += length;
  }
  return points;
}

// The Unicode values of the bytes 0x80 to 0xFF in order: the index plus 0x80 is the byte, so
// 0x00C4 at index 0 is byte 0x80. Moving an entry changes how text is encoded.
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

// Layout: 36 zeros, the member count at 36, the uids, the name's length and the name. The length
// counts UTF-16 bytes, not characters, so "Trips" gives 10.
Bytes setPayload(const SetNode& node) {
  Bytes out(36, 0);
  put32(out, static_cast<std::uint32_t>(node.members.size()));
  for (auto member : node.members) put32(out, member);
  const auto name = utf16(node.name);
  put32(out, static_cast<std::uint32_t>(name.size()));
  putText(out, name);
  return out;
}

// The header before the payload takes nine bytes: the 2, four zeros and the payload's length at
// offset 5.
void putNode(Bytes& out, const Bytes& payload) {
  out.push_back(2);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

// A node, its children one level below, then a pop back to its siblings' path.
void putSetTree(Bytes& out, const SetNode& node) {
  putNode(out, setPayload(node));
  if (!node.children.empty()) {
    // Trips with its one child 2004 comes out as node Trips, 1, node 2004, 4, 3, 4. A node without
    // children has no 1 and 3, but still gets its closing 4.
    out.push_back(1);
    for (const auto& child : node.children) putSetTree(out, child);
    out.push_back(3);
  }
  out.push_back(4);
}

// The item header is ten bytes: code, a 16-bit zero and the length. The length counts the byte 1
// as well as the tree, hence the plus one; without it the next item would be looked for one byte
// early.
void putCMRSItem(Bytes& out, const Bytes& tree) {
  put32(out, 162);
  put16(out, 0);
  put32(out, static_cast<std::uint32_t>(tree.size() + 1));
  out.push_back(1);
  out.insert(out.end(), tree.begin(), tree.end());
}

// Writes a folder node at the end of `out` (offsets relative to out's start) and gives its offset.
std::uint32_t putFolder(Bytes& out, const FolderNode& node) {
  // Taken before anything is appended, since the parent needs the place where this node starts.
  const auto at = static_cast<std::uint32_t>(out.size());
  // At most one of the two names is filled; the other keeps the length 0. The 8-bit form holds the
  // bytes of node.name unchanged.
  const std::string name16 = node.utf16Name ? utf16(node.name) : std::string();
  const std::string name8 = node.utf16Name ? std::string() : node.name;
  putText(out, node.badTag ? "fold" : "fldr");
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(name16.size()));
  put32(out, static_cast<std::uint32_t>(name8.size()));
  put32(out, 3);  // a skipped block of three bytes
  // This count lands at offset 20 of the node and the next at 24, where damagedCatalogs() patches
  // the root's. The twelve zeros after them bring the header to 40 bytes.
  put32(out, static_cast<std::uint32_t>(node.items.size()));
  put32(out, static_cast<std::uint32_t>(node.children.size() + node.extraChildOffsets.size()));
  out.resize(out.size() + 12, 0);
  putText(out, name16);
  putText(out, name8);
  putText(out, "xyz");
  // The uids, the name lengths in bytes and the names form three separate runs, so the three loops
  // must visit the items in the same order.
  for (const auto& [uid, file] : node.items) put32(out, uid);
  for (const auto& [uid, file] : node.items) put32(out, static_cast<std::uint32_t>(utf16(file).size()));
  for (const auto& [uid, file] : node.items) putText(out, utf16(file));
  // A child's offset is unknown until it is written, so the slots are reserved as zeros and filled
  // in afterwards. Their place is kept as an index because the recursion grows `out`, which may
  // move its storage.
  const std::size_t offsets = out.size();
  out.resize(out.size() + 4 * (node.children.size() + node.extraChildOffsets.size()), 0);
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const auto child = putFolder(out, node.children[i]);
    set32(out, offsets + 4 * i, child);
  }
  // Extra offsets are stored as given, behind the real children. That is how a cycle or a target
  // past the end gets into a tree.
  for (std::size_t i = 0; i < node.extraChildOffsets.size(); ++i)
    set32(out, offsets + 4 * (node.children.size() + i), node.extraChildOffsets[i]);
  return at;
}

// A record is a head of 1024 bytes, then the thumbnail, IPTC, URL and EXIF sections. The sizes at
// the end of the head stand in another order, EXIF first, so a section's start comes from adding
// up the sizes in the order of the sections.
Bytes recordBlock(const Record& record) {
  Bytes head(1024, 0);
  // The length byte at 256 and at most 75 bytes of name end at 331, just before the file type at
  // 332. The cut counts bytes, and the name is not converted to Mac Roman.
  const auto name = record.fileName.substr(0, 75);
  head[256] = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), head.begin() + 257);
  set32(head, 332, record.fileType);
  set32(head, 352, record.fileSize);
  set32(head, 356, static_cast<std::uint32_t>(record.width));
  set32(head, 360, static_cast<std::uint32_t>(record.height));
  set32(head, 364, static_cast<std::uint32_t>(record.resolution));
  set32(head, 372, static_cast<std::uint32_t>(record.depth));
  set16(head, 830, record.orientation);
  set32(head, 836, record.creationDate);
  set32(head, 840, record.modificationDate);
  set32(head, 852, static_cast<std::uint32_t>(record.tracks));
  set32(head, 856, record.duration);
  set32(head, 860, static_cast<std::uint32_t>(record.channels));
  // A shorter colour space leaves zeros behind it; a longer one is cut to four bytes.
  for (std::size_t i = 0; i < record.colorSpace.size() && i < 4; ++i)
    head[920 + i] = static_cast<std::uint8_t>(record.colorSpace[i]);
  const auto encoding = macRoman(record.encoding).substr(0, 31);
  head[928] = static_cast<std::uint8_t>(encoding.size());
  std::copy(encoding.begin(), encoding.end(), head.begin() + 929);
  const auto profile = macRoman(record.colorProfile).substr(0, 63);
  head[960] = static_cast<std::uint8_t>(profile.size());
  std::copy(profile.begin(), profile.end(), head.begin() + 961);

  Bytes thumbnail;
  // A raw section replaces the whole thumbnail section, header included. Otherwise 214 bytes with
  // the image's size at 172 come before the image, and a record without a thumbnail gets no
  // section at all.
  if (record.rawThumbnailSection) {
    thumbnail = *record.rawThumbnailSection;
  } else if (!record.thumbnail.empty()) {
    thumbnail.assign(214, 0);
    set32(thumbnail, 172, static_cast<std::uint32_t>(record.thumbnail.size()));
    thumbnail.insert(thumbnail.end(), record.thumbnail.begin(), record.thumbnail.end());
  }
  Bytes iptc;
  for (const auto& entry : record.iptc) {
    // Marker, code and length take five bytes and the text follows without padding, so "London"
    // occupies 11.
    iptc.push_back(entry.marker);
    put16(iptc, entry.code);
    put16(iptc, static_cast<std::uint16_t>(entry.bytes.size()));
    putText(iptc, entry.bytes);
  }
  Bytes url;
  // The closing zero counts in the section's size, so an empty URL is skipped here to give size 0
  // and not 1.
  if (!record.url.empty()) {
    putText(url, macRoman(record.url));
    url.push_back(0);
  }
  Bytes exif;
  if (record.rawExifSection) {
    exif = *record.rawExifSection;
  } else {
    for (const auto& entry : record.exif) {
      // The length includes the entry's own eight bytes of length and code: a rational's
      // eight-byte payload is written with 16. An override changes just this number, not the
      // payload.
      put32(exif, entry.lengthOverride.value_or(static_cast<std::uint32_t>(8 + entry.payload.size())));
      put32(exif, entry.code);
      putText(exif, entry.payload);
    }
  }
  // An override replaces the stated size alone. The sections are still appended in full below, so
  // such a record claims another size than it has.
  set32(head, 1008, record.exifSizeOverride.value_or(static_cast<std::uint32_t>(exif.size())));
  set32(head, 1012, record.thumbnailSizeOverride.value_or(static_cast<std::uint32_t>(thumbnail.size())));
  set32(head, 1016, static_cast<std::uint32_t>(iptc.size()));
  set32(head, 1020, static_cast<std::uint32_t>(url.size()));
  Bytes out = head;
  out.insert(out.end(), thumbnail.begin(), thumbnail.end());
  out.insert(out.end(), iptc.begin(), iptc.end());
  out.insert(out.end(), url.begin(), url.end());
  out.insert(out.end(), exif.begin(), exif.end());
  return out;
}

void putChunk(Bytes& out, const std::string& name, const Bytes& payload) {
  put32(out, tag(name));
  put32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace

// Starts from the trailer, whose last eight bytes (four in the narrow format) give the offset of
// the first chunk, then steps from chunk to chunk by their sizes. The result is the index of the
// payload's first byte, so the chunk's size lies four bytes before it. Expects a whole file as
// build() makes it.
std::optional<std::size_t> chunkPayload(const Bytes& bytes, const std::string& name) {
  const auto wanted = tag(name);
  // The format tag stands in bytes 4 to 7; "030i" and "025i" differ at index 5.
  const bool wide = bytes.size() >= 8 && bytes[7] == 'i' && bytes[5] == '3';
  std::size_t at = 0;
  if (wide) {
    for (int i = 0; i < 8; ++i) at = (at << 8) | bytes[bytes.size() - 8 + i];
  } else {
    for (int i = 0; i < 4; ++i) at = (at << 8) | bytes[bytes.size() - 4 + i];
  }
  while (at + 8 <= bytes.size()) {
    std::uint32_t current = 0, size = 0;
    for (int i = 0; i < 4; ++i) current = (current << 8) | bytes[at + i];
    for (int i = 0; i < 4; ++i) size = (size << 8) | bytes[at + 4 + i];
    if (current == wanted) return at + 8;
    // The trailer repeats the format tag where another chunk's tag would stand, so meeting it ends
    // the search.
    if (current == tag(wide ? "030i" : "025i")) return std::nullopt;
    at += 8 + size;
  }
  return std::nullopt;
}

// ASCII passes unchanged, other characters are looked up in kMacRoman, and one that is not there
// becomes '?'. é gives 0x8E, while e followed by a combining accent gives "e?".
std::string macRoman(const std::string& utf8) {
  std::string out;
  for (const auto cp : codePoints(utf8)) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    char byte = '?';
    for (std::size_t i = 0; i < kMacRoman.size(); ++i)
      if (kMacRoman[i] == cp) byte = static_cast<char>(0x80 + i);
    out.push_back(byte);
  }
  return out;
}

// The returned string holds bytes, so its size() is twice the number of units, which is what the
// length fields of the catalog store. The flag swaps the bytes of each unit and puts the mark FF
// FE in front.
std::string utf16(const std::string& utf8, bool littleEndianWithMark) {
  std::string out;
  auto unit = [&](std::uint32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    if (littleEndianWithMark) {
      out.push_back(lo);
      out.push_back(hi);
    } else {
      out.push_back(hi);
      out.push_back(lo);
    }
  };
  if (littleEndianWithMark) unit(0xFEFF);
  for (const auto cp : codePoints(utf8)) {
    // A code point above 0xFFFF takes two units: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give 0xD83D and lower ten 0xDE00.
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// The marker tells the encoding, 0x1D for UTF-8 and 0x1C for Mac Roman, so marker and bytes are
// chosen together. Text outside Mac Roman needs asUTF8, or its characters turn into question
// marks.
IPTCEntry iptcText(std::uint16_t code, const std::string& utf8, bool asUTF8) {
  return {static_cast<std::uint8_t>(asUTF8 ? 0x1D : 0x1C), code, asUTF8 ? utf8 : macRoman(utf8)};
}

// Nothing is checked, so 1/0 and 0/0 can be made. A negative numerator is kept in two's
// complement: -1 becomes FF FF FF FF.
EXIFEntry exifRational(std::uint32_t code, std::int32_t num, std::int32_t den) {
  Bytes payload;
  put32(payload, static_cast<std::uint32_t>(num));
  put32(payload, static_cast<std::uint32_t>(den));
  return {code, std::string(payload.begin(), payload.end()), std::nullopt};
}

EXIFEntry exifDMS(std::uint32_t code, std::int32_t d, std::int32_t dd, std::int32_t m, std::int32_t md, std::int32_t s,
                  std::int32_t sd) {
  Bytes payload;
  for (auto v : {d, dd, m, md, s, sd}) put32(payload, static_cast<std::uint32_t>(v));
  return {code, std::string(payload.begin(), payload.end()), std::nullopt};
}

// The value takes the first two bytes of a four-byte payload: 200 becomes 00 C8 00 00.
EXIFEntry exifInt16(std::uint32_t code, std::int16_t value) {
  Bytes payload;
  put16(payload, static_cast<std::uint16_t>(value));
  payload.push_back(0);
  payload.push_back(0);
  return {code, std::string(payload.begin(), payload.end()), std::nullopt};
}

EXIFEntry exifText(std::uint32_t code, const std::string& utf8) { return {code, macRoman(utf8), std::nullopt}; }

// The four zeros in front count in the entry's length, so "Canon" gives 8 + 4 + 5 = 17.
EXIFEntry exifPrefixedText(std::uint32_t code, const std::string& utf8) {
  return {code, std::string(4, '\0') + macRoman(utf8), std::nullopt};
}

EXIFEntry exifPreview(const Bytes& jpeg) { return {kPreview, std::string(jpeg.begin(), jpeg.end()), std::nullopt}; }

// Records come first because their offsets are known only once they are placed. The table of those
// offsets grows beside them and is written afterwards as the CELL chunk. The first record starts
// at 8, behind the count and the format tag.
Bytes build(const Catalog& catalog) {
  const std::string format = catalog.wide ? "030i" : "025i";
  Bytes out;
  put32(out, catalog.recordCountOverride.value_or(static_cast<std::uint32_t>(catalog.records.size())));
  putText(out, format);
  Bytes table;
  for (const auto& record : catalog.records) {
    const auto offset = out.size();
    const auto block = recordBlock(record);
    out.insert(out.end(), block.begin(), block.end());
    if (catalog.wide)
      put64(table, offset);
    else
      put32(table, static_cast<std::uint32_t>(offset));
    put32(table, record.uid);
    // The rating fills the upper four bits and the label the lower: 4 and 1 give 0x41. With three
    // zeros behind it an entry takes 12 bytes, or 16 in the wide format.
    table.push_back(static_cast<std::uint8_t>((record.rating << 4) | (record.label & 0x0F)));
    table.insert(table.end(), catalog.wide ? 3 : 3, 0);
  }
  // Taken before the first chunk is appended, since the trailer has to point at CELL.
  const auto chunkArea = out.size();
  putChunk(out, "CELL", table);
  if (catalog.folders) {
    // A buffer of its own makes the folder offsets count from the start of the chunk's payload and
    // puts the root at 0.
    Bytes tree;
    putFolder(tree, *catalog.folders);
    putChunk(out, "FSM!", tree);
  }
  if (!catalog.userFields.empty()) {
    // One leading byte comes before the nodes. Their payload is the bare UTF-16 name, without the
    // zeros, count and uids of a set node.
    Bytes payload{1};
    for (const auto& field : catalog.userFields) {
      const auto name = utf16(field);
      putNode(payload, Bytes(name.begin(), name.end()));
    }
    putChunk(out, "USF3", payload);
  }
  // Sets and keywords share one chunk as two items of the same code, told apart by the
  // "@KeywordsSet" node that opens the keyword tree. The leading zero byte puts the first item at
  // offset 1.
  if (!catalog.sets.empty() || !catalog.keywords.empty()) {
    Bytes payload{0};
    if (!catalog.sets.empty()) {
      Bytes tree;
      for (const auto& node : catalog.sets) putSetTree(tree, node);
      putCMRSItem(payload, tree);
    }
    // An item of another code, which is passed over.
    put32(payload, 7);
    put16(payload, 0);
    put32(payload, 2);
    payload.push_back(1);
    payload.push_back(2);
    if (!catalog.keywords.empty()) {
      Bytes tree;
      // Written with putNode() directly, so this node has no closing 4, unlike those from
      // putSetTree(); the keyword trees follow straight after it.
      putNode(tree, setPayload(SetNode{"@KeywordsSet", {}, {}}));
      for (const auto& node : catalog.keywords) putSetTree(tree, node);
      putCMRSItem(payload, tree);
    }
    putChunk(out, "CMRS", payload);
  }
  if (!catalog.flatSets.empty()) {
    Bytes payload;
    for (const auto& record : catalog.flatSets) {
      // A flat entry is 268 bytes followed by its uids. Nesting is told by depth and order alone:
      // "2004" with depth 1 right after "Trips" with depth 0 lies inside it, so flatSets must list
      // a parent just before its subsets.
      Bytes entry(268, 0);
      const auto name = macRoman(record.name).substr(0, 255);
      entry[0] = static_cast<std::uint8_t>(name.size());
      std::copy(name.begin(), name.end(), entry.begin() + 1);
      entry[257] = record.depth;
      set32(entry, 264, static_cast<std::uint32_t>(record.members.size()));
      for (auto member : record.members) put32(entry, member);
      // An entry without members keeps room for one uid and takes 272 bytes, as long as an entry
      // with one member; its count stays 0.
      if (record.members.empty()) entry.resize(272, 0);
      payload.insert(payload.end(), entry.begin(), entry.end());
    }
    putChunk(out, "CSET", payload);
  }
  for (const auto& chunk : catalog.extraChunks) putChunk(out, chunk.tag, chunk.payload);
  // The tag and an offset of eight or four bytes make a trailer of 12 or 8 bytes. It must stay
  // last, because chunkPayload() and damagedCatalogs() measure it from the end of the file.
  putText(out, format);
  if (catalog.wide)
    put64(out, chunkArea);
  else
    put32(out, static_cast<std::uint32_t>(chunkArea));
  return out;
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open makes the write fail too, so this one check covers both.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The paths follow the folder tree of standardCatalog(), with the disk and the Photos volume both
// placed directly below `root`. A folder or file renamed here has to be renamed there. File sizes
// do not follow the records: notes.txt has three bytes, its record says 120.
void writeMediaFiles(const std::filesystem::path& root) {
  const auto jpeg = tremoline::testing::datedJpeg("2004:07:01 10:00:00", 1, 16, 12);
  const auto other = tremoline::testing::datedJpeg("2004:07:05 09:00:00", 6, 12, 16);
  const std::filesystem::path trips = root / "Macintosh HD/Users/anna/Pictures/Trips/2004";
  // The camera's values the catalog records of the photo are the file's.
  tremoline::testing::CameraExif camera;
  camera.make = "Canon";
  camera.model = "Canon EOS 10D";
  camera.lens = "EF 50mm f/1.4";
  camera.fNumber = 5.6;
  camera.shutterDivisor = 250;
  camera.focalLength = 50;
  camera.iso = 200;
  camera.flash = 0x19;
  camera.dateTimeOriginal = "2004:07:01 10:00:00";
  camera.orientation = 1;
  write(trips / "IMG_0001.JPG", tremoline::testing::cameraJpeg(camera, 16, 12));
  // A JPEG-bodied stand-in for the raw file, turned by its orientation as the catalog records it.
  write(trips / "IMG_0002.CR2", tremoline::testing::datedJpeg(std::nullopt, 8, 30, 20));
  // The first twelve bytes of an ftyp box that declares 20, with the QuickTime brand; there is no
  // movie data behind them.
  write(trips / "clip.MOV", Bytes{0, 0, 0, 0x14, 'f', 't', 'y', 'p', 'q', 't', ' ', ' '});
  write(trips / "IMG_0006.jpg", other);
  // The accent is a separate combining character, as in standardCatalog(). A precomposed é would
  // be a different name wherever names are compared byte by byte.
  const std::filesystem::path cafe = root / "Macintosh HD/Users/anna/Pictures/Cafe\u0301";
  write(cafe / "写真.tif", jpeg);
  write(cafe / "notes.txt", Bytes{'h', 'i', '\n'});
  write(root / "Photos/scan.png", tremoline::testing::datedJpeg(std::nullopt, std::nullopt, 10, 10));
}

// Start marker, an APP0 segment of length 4, eight bytes counted up from the seed and the end
// marker: 18 bytes with no picture in them. Different seeds tell thumbnails apart.
Bytes fakeJpeg(int seed) {
  Bytes out{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00};
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(seed + i));
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

// Both formats get the same seven records and folders; sets and keywords differ. damagedCatalogs()
// reaches in by position, to records[0] and records[1] and to the root's first two folders, so
// their order must be kept.
Catalog standardCatalog(bool wide, const Bytes& jpeg) {
  Catalog catalog;
  catalog.wide = wide;
  // 2004-07-01 10:00:00 UTC as seconds since 1904.
  constexpr std::uint32_t k1904 = 2082844800u;
  // The sum, 3171520800, fits an unsigned 32-bit number but not a signed one.
  constexpr std::uint32_t kJuly2004 = 1088676000u + k1904;

  Record bridge;
  bridge.uid = 101;
  bridge.label = 1;
  bridge.rating = 4;
  bridge.fileName = "IMG_0001.JPG";
  bridge.fileType = tag("JPEG");
  bridge.fileSize = 2'345'678;
  bridge.width = 4000;
  bridge.height = 3000;
  bridge.resolution = 72;
  bridge.depth = 24;
  bridge.orientation = 18464;  // "H "
  bridge.creationDate = kJuly2004;
  bridge.modificationDate = kJuly2004 + 3600;
  bridge.colorSpace = "sRGB";
  bridge.encoding = "JPEG";
  bridge.colorProfile = "sRGB IEC61966-2.1";
  bridge.thumbnail = jpeg;
  // A field with several values repeats its code, as 0x0219 does for three keywords.
  bridge.iptc = {
      iptcText(0x0205, "Tower Bridge"),
      iptcText(0x0278, "Évening at the Thames, côté sud"),
      iptcText(0x0269, "Bridge at dusk"),
      iptcText(0x0250, "Anna Müller, Ben Åberg"),
      iptcText(0x0255, "Photographer"),
      iptcText(0x0274, "© 2004 Anna Müller"),
      iptcText(0x02E2, "All rights reserved"),
      iptcText(0x0219, "London"),
      iptcText(0x0219, "Bridge"),
      iptcText(0x0219, "Thames"),
      iptcText(0x0276, "Anna"),
      iptcText(0x0276, "Ben"),
      iptcText(0x0216, "Summer trip"),
      iptcText(0x0214, "Travel||x"),
      iptcText(0x0214, "Food"),
      iptcText(0x020F, "TRV"),
      iptcText(0x025C, "Tower Hill"),
      iptcText(0x025A, "London"),
      iptcText(0x025F, "England"),
      iptcText(0x0265, "United Kingdom"),
      iptcText(0x0226, "GBR"),
      iptcText(0x026E, "News , Sport,,Local||Extra"),
      iptcText(0x0273, "Own work"),
      iptcText(0x0228, "No cropping"),
      iptcText(0x027A, "Anna"),
      iptcText(0x02E0, "011900"),
      iptcText(0x02E1, "Travel"),
      iptcText(0x02D1, "Zürich", true),
      iptcText(0x02D6, "anna@example.com", true),
      iptcText(0x0301, "Acme"),
      iptcText(0x0999, "unnamed"),
  };
  bridge.url = "http://example.com/bridge";
  // The exposure 1/250, aperture 56/10, focal length 50/1, ISO 200 and flash 0x19 equal what
  // writeMediaFiles() puts into IMG_0001.JPG, so a change belongs in both places.
  bridge.exif = {
      exifPrefixedText(kMaker, "Canon"),
      exifPrefixedText(kModel, "Canon EOS 10D"),
      exifPrefixedText(kSoftware, "iView MediaPro 3.1"),
      exifText(exCode(45058), "EF 50mm f/1.4"),
      exifText(exCode(36867), "2004:07:01 10:00:00"),
      exifRational(exCode(33434), 1, 250),
      exifRational(exCode(33437), 56, 10),
      exifRational(exCode(37386), 50, 1),
      exifRational(exCode(37380), -1, 3),
      exifRational(exCode(37382), 35, 10),
      exifInt16(exCode(34850), 2),
      exifInt16(exCode(34855), 200),
      exifInt16(exCode(37383), 5),
      exifInt16(exCode(37384), 1),
      exifInt16(exCode(37385), 0x19),
      exifInt16(exCode(41495), 2),
      exifText(kGPSLatitudeRef, "N"),
      exifDMS(kGPSLatitude, 51, 1, 30, 1, 36, 1),
      exifText(kGPSLongitudeRef, "W"),
      exifDMS(kGPSLongitude, 0, 1, 7, 1, 39, 1),
      exifRational(kGPSAltitude, 11, 1),
      // The altitude's sea-level reference, clear: above sea level.
      EXIFEntry{0x06770005, std::string(1, '\0'), std::nullopt},
      exifPreview(jpeg),
  };

  Record raw;
  raw.uid = 102;
  raw.label = 3;
  raw.rating = 15;  // out of range: read as 5 and reported
  raw.fileName = "IMG_0002.CR2";
  raw.fileType = tag("CR2 ");
  raw.fileSize = 8'765'432;
  raw.width = 30;
  raw.height = 20;
  raw.orientation = 22342;  // "WF": 270
  raw.creationDate = kJuly2004 + 86400;
  raw.iptc = {iptcText(0x0219, "London"), iptcText(0x0276, "Anna"), iptcText(0x0302, "Spring")};
  // Zero denominators, 1/0 and 0/0, have no quotient that could be shown as an exposure time or
  // aperture.
  raw.exif = {exifText(exCode(36867), "2004:07:02 11:00:00"), exifRational(exCode(33434), 1, 0),
              exifRational(exCode(33437), 0, 0)};

  Record cjk;
  cjk.uid = 103;
  cjk.fileName = "写真.tif";
  cjk.fileType = tag("TIFF");
  cjk.orientation = 17222;  // "CF": 90
  cjk.creationDate = kJuly2004 + 2 * 86400;
  // "London" stands here under 0x0276 and in the two records before under 0x0219, so the same text
  // occurs under different codes.
  cjk.iptc = {iptcText(0x0205, "東京タワー", true), iptcText(0x0276, "London")};

  Record video;
  video.uid = 104;
  video.label = 4;
  video.fileName = "clip.MOV";
  video.fileType = tag("MooV");
  video.fileSize = 12'000'000;
  video.width = 1920;
  video.height = 1080;
  video.duration = 125;
  video.tracks = 2;
  video.channels = 2;
  video.creationDate = kJuly2004 + 3 * 86400;
  video.iptc = {iptcText(0x0205, "Waves"), iptcText(0x0216, "Summer trip")};

  Record text;
  text.uid = 105;
  text.fileName = "notes.txt";
  text.fileSize = 120;
  text.creationDate = kJuly2004 + 4 * 86400;

  // Its item in the folder "2004" has an empty name, which leaves the record's own fileName as the
  // name in the catalog.
  Record unnamed;
  unnamed.uid = 106;
  unnamed.fileName = "IMG_0006.jpg";
  unnamed.fileSize = 1000;
  unnamed.width = 640;
  unnamed.height = 480;
  unnamed.rating = 2;
  unnamed.label = 8;
  unnamed.creationDate = kJuly2004;
  unnamed.exif = {exifText(exCode(36867), "2004:07:01 10:30:00")};

  Record scan;
  scan.uid = 107;
  scan.fileName = "scan.png";
  scan.fileSize = 500;
  scan.width = 100;
  scan.height = 100;
  scan.label = 4;  // brown, which few destinations have, on a photo
  scan.creationDate = kJuly2004 + 5 * 86400 + 7200;

  catalog.records = {bridge, raw, cjk, video, text, unnamed, scan};

  // Nodes hold their children by value, so the tree is built from the innermost folder outwards; a
  // change to trips after it is copied into its parent would be lost.
  FolderNode trips{"2004", true, {{101, "IMG_0001.JPG"}, {102, "IMG_0002.CR2"}, {104, "clip.MOV"}, {106, ""}},
                   {},     {},   false};
  FolderNode cafe{"Cafe\u0301", false, {{103, "写真.tif"}, {105, "notes.txt"}}, {}, {}, false};
  FolderNode pictures{"Pictures", true, {}, {FolderNode{"Trips", true, {}, {trips}, {}, false}, cafe}, {}, false};
  FolderNode users{"Users", true, {}, {FolderNode{"anna", true, {}, {pictures}, {}, false}}, {}, false};
  FolderNode disk{"Macintosh HD", true, {}, {users}, {}, false};
  FolderNode volumes{"Volumes", true, {}, {FolderNode{"Photos", true, {{107, "scan.png"}}, {}, {}, false}}, {}, false};
  catalog.folders = FolderNode{"<root>", true, {}, {disk, volumes}, {}, false};

  catalog.userFields = {"Client", "Job"};
  if (wide) {
    // The same sets as the flat list below, nested here where that one uses depth. "Empty" has no
    // members of its own but a subset that has, and "Favourites" lists 103 before 101, so its
    // order is not that of the uids.
    catalog.sets = {
        SetNode{"Trips", {101}, {SetNode{"2004", {101, 102, 104}, {}}}},
        SetNode{"Favourites", {103, 101}, {}},
        SetNode{"Empty", {}, {SetNode{"Sub", {106}, {}}}},
    };
    catalog.keywords = {SetNode{"Places", {}, {SetNode{"Paris", {101}, {}}}}};
    // A "CSET" chunk in a "030i" file is passed over.
    catalog.flatSets = {CSETRecord{"Ignored", 0, {101}}};
  } else {
    catalog.flatSets = {
        CSETRecord{"Trips", 0, {101}},
        CSETRecord{"2004", 1, {101, 102, 104}},
        CSETRecord{"Favourites", 0, {103, 101}},
        CSETRecord{"Empty", 0, {}},
        CSETRecord{"Sub", 1, {106}},
    };
  }
  catalog.extraChunks = {Chunk{"XTRA", {1, 2, 3}}};
  return catalog;
}

// Makes `count` records with repeating values: ratings 0 to 5, labels 0 to 8, 50 keywords and 20
// names. Records, folders and sets grow in one pass; a count of 0 leaves one empty folder below
// the root and no sets.
Catalog largeCatalog(int count) {
  Catalog catalog;
  catalog.wide = true;
  constexpr std::uint32_t kStart = 1088676000u + 2082844800u;
  FolderNode root{"<root>", true, {}, {}, {}, false};
  FolderNode disk{"Archive", true, {}, {}, {}, false};
  const auto thumbnail = fakeJpeg(1);
  for (int i = 0; i < count; ++i) {
    // Kept apart from the record, which has been moved away by the time the uid goes into the
    // folder and the set.
    const auto uid = static_cast<std::uint32_t>(1000 + i);
    Record record;
    record.uid = uid;
    record.rating = static_cast<std::uint8_t>(i % 6);
    record.label = static_cast<std::uint8_t>(i % 9);
    record.fileName = "IMG_" + std::to_string(100000 + i) + ".jpg";
    record.fileSize = 1000000u + static_cast<std::uint32_t>(i);
    record.width = 4000;
    record.height = 3000;
    record.creationDate = kStart + static_cast<std::uint32_t>(i) * 600u;
    record.thumbnail = thumbnail;
    record.iptc = {iptcText(0x0205, "Photo " + std::to_string(i)), iptcText(0x0219, "k" + std::to_string(i % 50)),
                   iptcText(0x0276, "p" + std::to_string(i % 20))};
    record.exif = {exifPrefixedText(kMaker, "Canon"), exifRational(exCode(33434), 1, 125),
                   exifDMS(kGPSLatitude, 51, 1, i % 60, 1, 0, 1), exifText(kGPSLatitudeRef, "N")};
    catalog.records.push_back(std::move(record));
    // 500 records to a folder: a count of 1200 gives 500, 500 and 200. As i rises by one, at most
    // one folder is missing at a time, and its set is added with it, so one index serves both
    // lists.
    const std::size_t folder = static_cast<std::size_t>(i / 500);
    if (disk.children.size() <= folder) {
      disk.children.push_back(FolderNode{"Folder " + std::to_string(folder), true, {}, {}, {}, false});
      catalog.sets.push_back(SetNode{"Set " + std::to_string(folder), {}, {}});
    }
    disk.children[folder].items.emplace_back(uid, "IMG_" + std::to_string(100000 + i) + ".jpg");
    catalog.sets[folder].members.push_back(uid);
  }
  // Copied in only now that it is filled; items added to `disk` later would not reach the root.
  root.children.push_back(disk);
  catalog.folders = root;
  return catalog;
}

// Damage comes in two ways. variant() alters a copy of the model and builds it again, so offsets
// and sizes around the change still fit, while the other cases edit the built bytes and leave the
// rest of the file as it was. Each case carries a name for telling failures apart.
std::vector<Damaged> damagedCatalogs(bool wide) {
  const auto good = standardCatalog(wide, fakeJpeg());
  const auto bytes = build(good);
  std::vector<Damaged> list;
  auto variant = [&](const std::string& name, auto change) {
    auto catalog = good;
    change(catalog);
    list.push_back({name, build(catalog)});
  };
  list.push_back({"truncated-half", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2))});
  // Six bytes hold the record count and half of the format tag.
  list.push_back({"truncated-header", Bytes(bytes.begin(), bytes.begin() + 6)});
  {
    auto cut = bytes;
    // The first record's head ends at 1032, so this cut falls behind it. Later bytes move down by
    // 100 while the offsets in the table and the trailer keep their old values.
    cut.erase(cut.begin() + 1500, cut.begin() + 1600);  // a record's sections lose bytes
    list.push_back({"cut-inside", cut});
  }
  {
    auto mismatched = bytes;
    // The first character of the trailer's tag, which no longer equals the one at the start of the
    // file.
    mismatched[mismatched.size() - (wide ? 12 : 8)] = 'X';
    list.push_back({"mismatched-trailer", mismatched});
  }
  {
    auto badTag = bytes;
    const std::string other = "031i";
    std::copy(other.begin(), other.end(), badTag.begin() + 4);
    std::copy(other.begin(), other.end(), badTag.end() - 12);
    list.push_back({"unknown-format", badTag});
  }
  {
    auto offset = bytes;
    // In the narrow format this is the whole offset, in the wide one its lower half; both then
    // read 0xFFFFFFFF.
    for (std::size_t i = 0; i < 4; ++i) offset[offset.size() - 4 + i] = 0xFF;
    list.push_back({"chunk-area-past-end", offset});
  }
  // Claims eight records where the CELL table has seven entries.
  variant("record-count", [](Catalog& c) { c.recordCountOverride = static_cast<std::uint32_t>(c.records.size() + 1); });
  variant("section-past-end", [](Catalog& c) { c.records[0].exifSizeOverride = 0x7FFFFFF0u; });
  // The largest 32-bit size: adding just 1 to it in 32 bits wraps to 0, so a sum of sizes can look
  // small.
  variant("section-4gib", [](Catalog& c) { c.records[1].thumbnailSizeOverride = 0xFFFFFFFFu; });
  variant("no-fldr", [](Catalog& c) { c.folders->children[0].badTag = true; });
  // Offset 0 is the root, so "Volumes" contains the folder that contains it.
  variant("folder-cycle", [](Catalog& c) { c.folders->children[1].extraChildOffsets = {0}; });
  variant("folder-child-past-end", [](Catalog& c) { c.folders->extraChildOffsets = {0x00FFFFFF}; });
  variant("folder-deep", [](Catalog& c) {
    FolderNode node{"d", true, {}, {}, {}, false};
    // Each round wraps the node in a new parent, giving 301 levels.
    for (int i = 0; i < 300; ++i) node = FolderNode{"d", true, {}, {node}, {}, false};
    c.folders->children.push_back(node);
  });
  variant("folder-path-too-long", [](Catalog& c) {
    FolderNode node{std::string(200, 'n'), true, {{101, "x.jpg"}}, {}, {}, false};
    // 61 folders of 200 characters make a path of over 12,000, with the one file at the innermost
    // level.
    for (int i = 0; i < 60; ++i) node = FolderNode{std::string(200, 'n'), true, {}, {node}, {}, false};
    c.folders->children.push_back(node);
  });
  variant("folder-named-dotdot", [](Catalog& c) {
    c.folders->children[0].children.push_back(FolderNode{"..", true, {{101, "x.jpg"}}, {}, {}, false});
  });
  variant("file-named-dot", [](Catalog& c) { c.folders->children[1].children[0].items.emplace_back(105, "."); });
  // Writes over four bytes at a distance from the chunk's payload. The distance is signed because
  // -4 reaches back to the chunk's size. If the chunk is absent, no case is added to the list.
  auto patched = [&](const std::string& name, const std::string& chunk, std::ptrdiff_t at, std::uint32_t value) {
    auto copy = bytes;
    const auto payload = chunkPayload(copy, chunk);
    if (!payload) return;
    set32(copy, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*payload) + at), value);
    list.push_back({name, copy});
  };
  // The root folder claims more items and children than the tree holds.
  patched("folder-items-past-end", "FSM!", 20, 0x10000000u);
  patched("folder-children-past-end", "FSM!", 24, 0x20000000u);
  patched("chunk-size-past-end", "FSM!", -4, 0x7FFFFFF0u);
  // An entry's length counts its own eight-byte header, so 1 to 7 are impossible values. The entry
  // goes in front, ahead of the record's good ones.
  for (std::uint32_t length = 1; length <= 7; ++length)
    variant("exif-length-" + std::to_string(length), [length](Catalog& c) {
      c.records[0].exif.insert(c.records[0].exif.begin(), EXIFEntry{exCode(33434), std::string(8, '\0'), length});
    });
  // Three bytes where a rational has eight. The entry's length, 11, is correct, so the shortage
  // shows only when the value is read.
  variant("exif-rational-short", [](Catalog& c) { c.records[0].exif.push_back(EXIFEntry{exCode(33437), "abc", {}}); });
  // 20 bytes, four short of the 24 that exifDMS() writes.
  variant("exif-gps-short", [](Catalog& c) {
    c.records[0].exif.push_back(EXIFEntry{kGPSLatitude, std::string(20, '\1'), {}});
  });
  variant("exif-int16-short", [](Catalog& c) { c.records[0].exif.push_back(EXIFEntry{exCode(34855), "", {}}); });
  // The distances add up the headers in front: 1 for the chunk's leading byte, 10 for the item
  // header and 1 for the byte before the tree make 12. The node's length is 5 further, at 17, and
  // its member count 9 + 36 further, at 57.
  if (wide) {
    // The first set's member count, its node's length, the first item's length.
    patched("set-members-past-node", "CMRS", 1 + 10 + 1 + 9 + 36, 0x01000000u);
    patched("set-node-past-tree", "CMRS", 1 + 10 + 1 + 5, 0x00FFFFFFu);
    patched("cmrs-item-past-chunk", "CMRS", 1 + 6, 0x7FFFFFFFu);
    variant("tree-deep", [](Catalog& c) {
      SetNode node{"k", {101}, {}};
      for (int i = 0; i < 300; ++i) node = SetNode{"k", {}, {node}};
      c.sets.push_back(node);
    });
  } else {
    // The member count of the first flat entry, "Trips". So many uids of four bytes would need
    // about 64 MiB.
    patched("cset-members-past-chunk", "CSET", 264, 0x00FFFFFFu);
  }
  return list;
}

}  // namespace tremoline::testing::iview
