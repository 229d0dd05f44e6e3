/*
 * Writes metadata updates back either to an XMP sidecar or into the image file itself.
 * writeVersionMetadata picks the route by the master's file type. On both routes
 * applySidecarUpdate splits each update into keywords, flag or plain field, and callbacks store it
 * and report whether anything was taken; if nothing was, no file is written. Sidecars are edited
 * in memory and then saved. Images are edited as a copy in memory, whose bytes then replace the
 * file through a temporary one.
 */
#include "kit/reader/metadata_write_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/imaging/exiv2_setup.h"
#include "core/util/text_encoding.h"
#include "core/util/time_tracker.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/xml_text_detail.h"
#include "kit/metadata/xmp_file.h"
#include "kit/reader/metadata_sync.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using platform::LogLevel;

namespace {

// Ends and logs a timing record on every way out of a scope.
class ScopedTimer {
 public:
  // Timing runs from construction to the end of the enclosing block, so the object's position
  // decides what is measured.
  explicit ScopedTimer(std::string label) : tracker_(std::move(label)) { tracker_.start(); }
  ~ScopedTimer() {
    tracker_.stop();
    tracker_.logDuration(LogLevel::debug);
  }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  core::TimeTracker tracker_;
};

std::string lowered(const std::string& text) {
  std::string result = text;
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 can be as plain char. Letters are handled byte by byte, so this serves for
  // ordering and not for converting text.
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
  return result;
}

// Duplicates removed, z before a by lower-case form; equal lower-case forms keep their first order.
std::vector<std::string> sortedKeywords(const std::vector<std::string>& keywords) {
  std::vector<std::string> unique;
  for (const auto& keyword : keywords) {
    if (std::find(unique.begin(), unique.end(), keyword) == unique.end()) unique.push_back(keyword);
  }
  // For b, A, a, b the duplicates go first, leaving b, A, a, which is also the sorted result: b
  // comes before a, and A and a compare equal and keep their order. Removing duplicates is
  // case-sensitive, so both A and a stay.
  std::stable_sort(unique.begin(), unique.end(),
                   [](const std::string& a, const std::string& b) { return lowered(a) > lowered(b); });
  return unique;
}

// The overload with an error code does not throw for a path that cannot be examined; such a path
// counts as missing.
bool fileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

}  // namespace

std::string text(MetadataWriteOutcome outcome) {
  switch (outcome) {
    case MetadataWriteOutcome::written:
      return "written";
    case MetadataWriteOutcome::nothingToWrite:
      return "nothing to write";
    case MetadataWriteOutcome::notMasterVersion:
      return "not a master version";
    case MetadataWriteOutcome::masterNotFound:
      return "master not found";
    case MetadataWriteOutcome::masterWithoutPath:
      return "master without a file path";
    case MetadataWriteOutcome::sidecarNotFormable:
      return "no sidecar name for the master path";
    case MetadataWriteOutcome::sidecarUnreadable:
      return "sidecar unreadable";
    case MetadataWriteOutcome::templateUnavailable:
      return "no sidecar template";
    case MetadataWriteOutcome::imageUnreadable:
      return "image file unreadable or without metadata support";
    case MetadataWriteOutcome::writeFailed:
      return "write failed";
  }
  // Reached only for a value outside the enumeration. Without a default label in the switch, a
  // compiler can warn about an outcome that has no text.
  return "unknown";
}

// ---- Sidecar -------------------------------------------------------------------------------

bool writeInsideXmp(const std::string& field, const std::optional<std::string>& value, XmpSideCarDefinition& sideCar) {
  // Set by the callbacks below, so it stays false when the update never reaches one, as with an
  // absent value or a flag that is no number. Keywords and flags count as stored once passed on; a
  // plain field counts only if the sidecar accepts it.
  bool stored = false;
  SidecarFieldWriters writers;
  writers.keywords = [&](const std::vector<std::string>& keywords) {
    sideCar.setKeywords(keywords);
    stored = true;
  };
  writers.flag = [&](PhotoStatusFlag flag) {
    sideCar.setFlag(flag);
    stored = true;
  };
  writers.field = [&](std::string_view name, const std::string& text) {
    stored = sideCar.setValue(std::string(name), text) || stored;
  };
  applySidecarUpdate(field, value, writers);
  return stored;
}

// Gives both spellings of the extension, since they are different files on a case-sensitive file
// system: /p/a.nef gives /p/a.xmp and /p/a.XMP. A path that ends in a slash or in a dot name has
// no file name to build on.
std::optional<std::pair<std::string, std::string>> sideCarPaths(const std::string& masterPath) {
  fs::path path(masterPath);
  if (path.filename().empty() || path.filename() == "." || path.filename() == "..") return std::nullopt;
  auto lower = path, upper = path;
  return std::make_pair(lower.replace_extension("xmp").string(), upper.replace_extension("XMP").string());
}

namespace {

// The existing sidecar, or none; `unreadable` tells that a file exists that is no XMP document.
std::optional<XmpSideCarDefinition> existingSideCar(const std::pair<std::string, std::string>& paths,
                                                    bool& unreadable) {
  unreadable = false;
  // The lower-case name wins when both can be loaded. If it exists but cannot be parsed, the
  // upper-case one is still tried.
  for (const auto* path : {&paths.first, &paths.second}) {
    if (auto document = XMPFile::fromFile(*path)) {
      return XmpSideCarDefinition(*path, std::shared_ptr<XMPFile>(std::move(document)));
    }
  }
  // Tells a damaged sidecar from a missing one, so that the caller does not replace the damaged
  // file with a new document.
  unreadable = fileExists(paths.first) || fileExists(paths.second);
  return std::nullopt;
}

// A failed save leaves as a MetadataSyncError and not as an outcome, so callers of both sidecar
// writers must be ready for an exception.
void saveOrThrow(XmpSideCarDefinition& sideCar, const std::string& subject) {
  try {
    sideCar.save();
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Error writing xmp for " + subject + ", " + error.what());
    throw MetadataSyncError(MetadataSyncError::Case::oneAnnotError, error.what());
  }
}

}  // namespace

// Conditions are checked from the cheapest on, before any file is opened, and the first one that
// fails decides the outcome. The path in the result is filled only when the sidecar was written.
SideCarWriteResult writeMasterVersionMetadataInsideXMP(const VersionDefinition& version,
                                                       const MetadataUpdates& metadataUpdates,
                                                       const MasterLookup& masterLookup) {
  ScopedTimer timer("*** CatalogHelper writeMasterVersionMetadataInsideXMP");
  if (!version.isMasterVersion()) return {MetadataWriteOutcome::notMasterVersion, std::nullopt};
  const auto master = masterLookup ? masterLookup(version.masterUuid()) : nullptr;
  if (!master) return {MetadataWriteOutcome::masterNotFound, std::nullopt};
  const auto masterPath = master->masterPath();
  if (!masterPath) return {MetadataWriteOutcome::masterWithoutPath, std::nullopt};
  const auto paths = sideCarPaths(*masterPath);
  if (!paths) return {MetadataWriteOutcome::sidecarNotFormable, std::nullopt};

  // Nothing to store: no sidecar is created, none is rewritten.
  const bool anyValue = std::any_of(metadataUpdates.begin(), metadataUpdates.end(),
                                    [](const auto& update) { return update.second.has_value(); });
  if (!anyValue) return {MetadataWriteOutcome::nothingToWrite, std::nullopt};

  bool unreadable = false;
  auto sideCar = existingSideCar(*paths, unreadable);
  if (!sideCar) {
    if (unreadable) return {MetadataWriteOutcome::sidecarUnreadable, std::nullopt};
    auto document = XMPFile::sidecarForImage(*masterPath);
    if (!document) {
      TREMOLINE_KIT_LOG(LogLevel::error, "can't create in memory side car for " + *masterPath);
      return {MetadataWriteOutcome::templateUnavailable, std::nullopt};
    }
    // The new document exists in memory only, under the lower-case name. If no update is accepted
    // below, the function returns before the save and no file appears.
    sideCar.emplace(paths->first, std::shared_ptr<XMPFile>(std::move(document)));
  }

  ScopedTimer saveTimer("*** CatalogHelper writeInsideXmp saveUpdate");
  bool stored = false;
  // The call stands left of the || so that it runs for each update; the other way round, the first
  // success would skip the rest.
  for (const auto& [field, value] : metadataUpdates) stored = writeInsideXmp(field, value, *sideCar) || stored;
  if (!stored) return {MetadataWriteOutcome::nothingToWrite, std::nullopt};
  saveOrThrow(*sideCar, version.uuid());
  return {MetadataWriteOutcome::written, sideCar->fullPath()};
}

// Works from the path alone, without a version or a master lookup, and never creates a sidecar: a
// missing one gives nothingToWrite.
MetadataWriteOutcome fastWriteMasterVersionMetadataInsideExistingXMP(const std::string& masterPath,
                                                                     const std::string& field,
                                                                     const std::string& value) {
  const auto paths = sideCarPaths(masterPath);
  if (!paths) return MetadataWriteOutcome::sidecarNotFormable;
  bool unreadable = false;
  auto sideCar = existingSideCar(*paths, unreadable);
  if (!sideCar) return unreadable ? MetadataWriteOutcome::sidecarUnreadable : MetadataWriteOutcome::nothingToWrite;
  if (!writeInsideXmp(field, value, *sideCar)) return MetadataWriteOutcome::nothingToWrite;
  saveOrThrow(*sideCar, masterPath);
  return MetadataWriteOutcome::written;
}

// ---- Image file ----------------------------------------------------------------------------

namespace {

std::optional<std::vector<Exiv2::byte>> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file gives an empty vector here, which writeMetadataInsideImageFile treats as
  // unreadable.
  std::vector<Exiv2::byte> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Writes the bytes beside the file, syncs them, then renames them over it. The original stays whole
// until the rename, which replaces it at once.
bool replaceFileContents(const std::string& path, const std::vector<Exiv2::byte>& bytes,
                         const BeforeFileReplacement& beforeReplacement) {
  const fs::path target(path);
  // The temporary file has to lie in the same folder, because a rename is atomic only within one
  // file system. For /p/a.jpg the pattern is /p/.a.jpg.tremoline-XXXXXX, and mkstemp puts the real
  // name into the same string, which is why the later steps use `pattern` as the path.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".tremoline-XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Cannot create a temporary file beside " + path + ": " + std::strerror(errno));
    return false;
  }
  bool ok = true;
  std::size_t written = 0;
  while (ok && written < bytes.size()) {
    // One call may write fewer bytes than asked, so the loop goes on from `written`. An
    // interrupted call is repeated and not counted as a failure.
    const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      written += static_cast<std::size_t>(n);
  }
  struct stat original {};
  // mkstemp creates the file readable and writable for its owner alone, so the original's
  // permission bits are copied; the mask leaves out the file type bits.
  if (ok && ::stat(path.c_str(), &original) == 0) ::fchmod(fd, original.st_mode & 07777);
  // The data must reach the disk before the rename, or a crash could leave the final name pointing
  // at incomplete contents.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  // The callback gets the path of the finished temporary file while the original is still in
  // place. Throwing a std::exception from it gives up the replacement.
  if (ok && beforeReplacement) {
    try {
      beforeReplacement(pattern);
    } catch (const std::exception& error) {
      TREMOLINE_KIT_LOG(LogLevel::error, "Writing " + path + " was stopped: " + error.what());
      ok = false;
    }
  }
  if (ok && std::rename(pattern.c_str(), path.c_str()) != 0) ok = false;
  // Failures after the file was created meet here, so the temporary file is removed in each case.
  if (!ok) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Cannot rewrite " + path + ": " + std::strerror(errno));
    ::unlink(pattern.c_str());
    return false;
  }
  // The rename itself is durable once the folder is synced.
  const int folder = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  // A folder that cannot be opened or synced does not change the result, since the file has
  // already been replaced.
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

std::vector<std::string> arrayTexts(const Exiv2::Value& value) {
  std::vector<std::string> texts;
  // The index matters: toString() without one joins the whole array into a single text.
  for (long i = 0; i < value.count(); ++i) texts.push_back(value.toString(i));
  return texts;
}

// The hierarchical XMP list takes precedence over the IPTC keywords. If it is present but is not
// an array, the result is empty and the IPTC is not consulted.
std::vector<std::string> imageKeywords(Exiv2::Image& image) {
  auto& xmp = image.xmpData();
  const auto hierarchical = xmp.findKey(Exiv2::XmpKey("Xmp.lr.hierarchicalSubject"));
  if (hierarchical != xmp.end()) {
    const auto type = hierarchical->typeId();
    if (type != Exiv2::xmpBag && type != Exiv2::xmpSeq && type != Exiv2::xmpAlt) return {};
    return arrayTexts(hierarchical->value());
  }
  std::vector<std::string> keywords;
  for (const auto& datum : image.iptcData()) {
    if (datum.key() == "Iptc.Application2.Keywords") keywords.push_back(datum.toString());
  }
  return keywords;
}

// Other programs read an IPTC record that declares no character set as Latin-1, and one that
// declares another set in it: before a UTF-8 text is added, the record's texts are made UTF-8 and it
// declares so.
void declareUTF8(Exiv2::IptcData& iptc) {
  const Exiv2::IptcKey key("Iptc.Envelope.CharacterSet");
  const auto declared = iptc.findKey(key);
  const auto charset = declared == iptc.end() ? std::nullopt : core::iptcCharset(declared->toString());
  // A record already marked as UTF-8 is left alone, so its texts are not converted a second time.
  if (charset == "UTF-8") return;
  for (auto& datum : iptc) {
    // Dates, numbers and binary data are not text and keep their bytes.
    if (datum.typeId() != Exiv2::string) continue;
    const std::string bytes = datum.toString();
    if (std::string text = core::iptcText(bytes, charset); text != bytes) datum.setValue(text);
  }
  iptc[key.key()] = std::string("\x1B%G");
}

// Replaces the keywords in three places: the hierarchical XMP list, the plain XMP list and the
// IPTC record. An empty list clears them and still counts as a change.
bool storeKeywords(Exiv2::Image& image, const std::vector<std::string>& given) {
  // Texts as XMP can hold them: the XMP writer refuses a packet with one it cannot, and the file
  // keeps its old packet.
  std::vector<std::string> keywords;
  for (const auto& keyword : given) keywords.push_back(metadata_detail::xmlCharacters(keyword));
  const auto sorted = sortedKeywords(keywords);
  auto& xmp = image.xmpData();
  const Exiv2::XmpKey key("Xmp.lr.hierarchicalSubject");
  if (auto found = xmp.findKey(key); found != xmp.end()) xmp.erase(found);
  auto bag = Exiv2::Value::create(Exiv2::xmpBag);
  // Each read adds one item to the bag, so the sorted order is kept.
  for (const auto& keyword : sorted) bag->read(keyword);
  xmp.add(key, bag.get());
  // The plain keywords, which most programs read instead, are the last names of the paths; a list
  // left as it was would give back the keywords that were removed.
  const Exiv2::XmpKey plainKey("Xmp.dc.subject");
  if (auto found = xmp.findKey(plainKey); found != xmp.end()) xmp.erase(found);
  auto plain = Exiv2::Value::create(Exiv2::xmpBag);
  std::vector<std::string> leaves;
  for (const auto& keyword : sorted) {
    const auto bar = keyword.rfind('|');
    // "Places|Rome" gives "Rome". If "Trips|Rome" follows, its last name is already in `leaves`
    // and is not added twice; a keyword without a bar is used whole.
    std::string leaf = bar == std::string::npos ? keyword : keyword.substr(bar + 1);
    if (std::find(leaves.begin(), leaves.end(), leaf) != leaves.end()) continue;
    plain->read(leaf);
    leaves.push_back(std::move(leaf));
  }
  xmp.add(plainKey, plain.get());
  auto& iptc = image.iptcData();
  declareUTF8(iptc);
  for (auto it = iptc.begin(); it != iptc.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    it = it->key() == "Iptc.Application2.Keywords" ? iptc.erase(it) : std::next(it);
  }
  // IPTC holds one entry per keyword, and it gets the full paths, not the last names.
  // imageKeywords reads these entries back when the hierarchical list is absent.
  for (const auto& keyword : sorted) {
    Exiv2::StringValue value(keyword);
    iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &value);
  }
  return true;
}

// Where an image file keeps the fields that have a place there.
const std::vector<std::string>& imageFileKeys(const std::string& field) {
  static const std::map<std::string, std::vector<std::string>> keys = {
      {"Rating", {"Xmp.xmp.Rating"}},
      // Other programs read a file's XMP before its IPTC: a text written to the IPTC alone would
      // show the old text there.
      {"ContactCreator", {"Iptc.Application2.Byline", "Exif.Image.Artist", "Xmp.dc.creator"}},
      {"Title", {"Iptc.Application2.ObjectName", "Xmp.dc.title"}},
      {"Copyright", {"Iptc.Application2.Copyright", "Exif.Image.Copyright", "Xmp.dc.rights"}},
      {"Description", {"Iptc.Application2.Caption", "Exif.Image.ImageDescription", "Xmp.dc.description"}},
      {"UsageTerms", {"Xmp.xmpRights.UsageTerms"}},
  };
  // Returned by reference for a field not in the table, so it must outlive the call. With no keys,
  // applyToImage stores nothing for that field.
  static const std::vector<std::string> none;
  const auto found = keys.find(field);
  return found == keys.end() ? none : found->second;
}

bool storeValue(Exiv2::Image& image, const std::string& key, const std::string& given) {
  const std::string value = metadata_detail::xmlCharacters(given);
  // Tests for a prefix, which picks the metadata family; a key that starts with neither "Xmp." nor
  // "Iptc." goes to Exif.
  if (key.rfind("Xmp.", 0) == 0) {
    auto& xmp = image.xmpData();
    const Exiv2::XmpKey xmpKey(key);
    const auto found = xmp.findKey(xmpKey);
    // Reading a text into a list adds an item: the value is made anew. Of a text in several
    // languages, only the default one is replaced.
    auto fresh = Exiv2::Value::create(Exiv2::XmpProperties::propertyType(xmpKey));
    if (found != xmp.end()) {
      // Both the stored value and the property's registered type must be language alternatives. A
      // title with "x-default" and "de" keeps its "de" text; a value stored in another form is
      // erased and built anew.
      if (const auto* languages = dynamic_cast<const Exiv2::LangAltValue*>(&found->value());
          languages && fresh->typeId() == Exiv2::langAlt) {
        auto kept = std::make_unique<Exiv2::LangAltValue>(*languages);
        kept->value_["x-default"] = value;
        found->setValue(kept.get());
        return true;
      }
      xmp.erase(found);
    }
    if (fresh->typeId() == Exiv2::langAlt) {
      // Set directly, because read() would take a text that begins with lang= as naming a
      // language.
      static_cast<Exiv2::LangAltValue&>(*fresh).value_["x-default"] = value;
    } else if (fresh->read(value) != 0) {
      return false;
    }
    xmp.add(xmpKey, fresh.get());
  } else if (key.rfind("Iptc.", 0) == 0) {
    declareUTF8(image.iptcData());
    // Assigning by key overwrites an existing entry or adds one. The character set is settled
    // first, as the new text is UTF-8.
    image.iptcData()[key] = value;
  } else {
    image.exifData()[key] = value;
  }
  return true;
}

bool applyToImage(Exiv2::Image& image, const std::string& field, const std::optional<std::string>& value) {
  bool stored = false;
  SidecarFieldWriters writers;
  writers.keywords = [&](const std::vector<std::string>& keywords) { stored = storeKeywords(image, keywords); };
  writers.flag = [&](PhotoStatusFlag flag) {
    // An image keeps its flag among the keywords, so the current list is read, its flag keyword is
    // exchanged and the whole list is stored again.
    stored = storeKeywords(image, replacingFlagKeyword(flag, imageKeywords(image)));
  };
  writers.field = [&](std::string_view name, const std::string& text) {
    if (name == "Label") {
      // The text is turned into a colour tag and back, so the label stored is that tag's name and
      // not necessarily the text given.
      stored = storeValue(image, "Xmp.xmp.Label", kit::name(photoColorTagFromColorName(text)));
      return;
    }
    // All keys of the field are tried even after one succeeds, so that the copies agree; one
    // success is enough to count as stored.
    for (const auto& key : imageFileKeys(std::string(name))) stored = storeValue(image, key, text) || stored;
  };
  applySidecarUpdate(field, value, writers);
  return stored;
}

}  // namespace

MetadataWriteOutcome writeMetadataInsideImageFile(const std::string& path, const MetadataUpdates& metadataUpdates,
                                                  const BeforeFileReplacement& beforeReplacement) {
  core::ensureExiv2();
  // A master reached through a symbolic link is rewritten where it lies, keeping the link.
  std::error_code linkError;
  const std::string target = fs::is_symlink(path, linkError) ? fs::canonical(path, linkError).string() : path;
  // Covers both calls above, for example a link whose target no longer exists, for which canonical
  // fails.
  if (linkError) return MetadataWriteOutcome::imageUnreadable;
  const auto bytes = readWholeFile(target);
  if (!bytes || bytes->empty()) return MetadataWriteOutcome::imageUnreadable;
  try {
    // The image is opened from the bytes in memory, so the edits and writeMetadata below change
    // that copy and not the file on disk.
    auto image = Exiv2::ImageFactory::open(bytes->data(), static_cast<long>(bytes->size()));
    if (image.get() == nullptr) return MetadataWriteOutcome::imageUnreadable;
    image->readMetadata();
    bool changed = false;
    for (const auto& [field, value] : metadataUpdates) changed = applyToImage(*image, field, value) || changed;
    if (!changed) return MetadataWriteOutcome::nothingToWrite;
    image->writeMetadata();
    auto& io = image->io();
    // The buffer's position is not at the start after reading and writing, and the copy below
    // needs the bytes from the first one on.
    io.seek(0, Exiv2::BasicIo::beg);
    std::vector<Exiv2::byte> rewritten(io.size());
    if (!rewritten.empty() &&
        io.read(rewritten.data(), static_cast<long>(rewritten.size())) != static_cast<long>(rewritten.size())) {
      return MetadataWriteOutcome::writeFailed;
    }
    return replaceFileContents(target, rewritten, beforeReplacement) ? MetadataWriteOutcome::written
                                                                     : MetadataWriteOutcome::writeFailed;
  } catch (const Exiv2::AnyError& error) {
    // An Exiv2 error at any step, encoding the new metadata included, ends here with the file on
    // disk unchanged.
    TREMOLINE_KIT_LOG(LogLevel::error, "Cannot write the metadata of " + path + ": " + error.what());
    return MetadataWriteOutcome::imageUnreadable;
  }
}

// The global setting and the reader's own must both allow writing into images; otherwise the
// sidecar is used whatever the file type.
bool writesIntoImageFile(const std::optional<std::string>& masterPath, bool readerMustWriteInNonRawFiles) {
  if (!KespCatalogKitModule::mustWriteInNonRawFiles() || !readerMustWriteInNonRawFiles) return false;
  // Used when there is no path at all. A path without an extension is looked up with an empty
  // string instead, and /p/a.JPG with "JPG", without the dot.
  std::optional<std::string> extension = std::string("arw");
  if (masterPath) {
    const auto ext = fs::path(*masterPath).extension().string();
    extension = ext.empty() ? std::string() : ext.substr(1);
  }
  switch (imageTypeFromFileExtension(extension)) {
    case ImageType::JPG:
    case ImageType::TIFF:
    case ImageType::PNG:
    case ImageType::HEIC:
    case ImageType::GIF:
    case ImageType::BMP:
    case ImageType::WEBP:
    case ImageType::PDF:
    // An unrecognised type goes the image route as well, where a file that Exiv2 cannot open ends
    // as imageUnreadable. Types not listed here go to the sidecar.
    case ImageType::Unknown:
      return true;
    default:
      return false;
  }
}

// The route is chosen by the version's own master path, while the file to write is found through
// the lookup. On the image route a missing master is reported before a version that is not the
// master version; the sidecar route checks these the other way round.
MetadataWriteOutcome writeVersionMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates,
                                          const MasterLookup& masterLookup, bool readerMustWriteInNonRawFiles,
                                          const char* sidecarTimerLabel) {
  if (!writesIntoImageFile(version.masterPath(), readerMustWriteInNonRawFiles)) {
    std::optional<ScopedTimer> timer;
    // The label may be null, and then no timing is logged. The timer is declared outside the
    // condition so that it lasts until the sidecar is written.
    if (sidecarTimerLabel) timer.emplace(sidecarTimerLabel);
    return writeMasterVersionMetadataInsideXMP(version, metadataUpdates, masterLookup).outcome;
  }
  const auto master = masterLookup ? masterLookup(version.masterUuid()) : nullptr;
  if (!master) return MetadataWriteOutcome::masterNotFound;
  const auto path = master->masterPath();
  if (!path) return MetadataWriteOutcome::masterWithoutPath;
  if (!version.isMasterVersion()) return MetadataWriteOutcome::notMasterVersion;
  return writeMetadataInsideImageFile(*path, metadataUpdates);
}

}  // namespace tremoline::kit
