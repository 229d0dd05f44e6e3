/*
 * Reads the XMP packet and pixel size out of a document that is either a folder or a zip archive
 * holding an SQLite database named metadata.info. open() first copies that database into a private
 * temporary folder, the getters then query the copy through infoBlob, and the destructor deletes
 * the folder. MetaContainer drives the sequence, fills its EXIF and IPTC data from the XMP, and
 * falls back to plain file attributes when a document yields no usable XMP.
 */
#include "kit/metadata/pixelmator_reader.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/util/text_encoding.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/xmp_file.h"
#include "kit/metadata/xmp_metadata.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace {

// Largest unpacked size, 256 MiB, that open() accepts for a database inside an archive.
constexpr int64_t kMaxDatabaseBytes = 256LL * 1024 * 1024;

// Strict decoder: the length must be a multiple of 4, and line breaks or other foreign characters
// give nullopt. Empty text is valid and gives zero bytes. "TWE=" yields the values 19, 22, 4 and
// 0, so the triple is 0x4D6100, and one padding sign drops the last byte, leaving 4D 61.
std::optional<std::vector<uint8_t>> decodeBase64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding counts only as the third or fourth character of the last group; anywhere else '='
      // reaches value() and is refused.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++padding;
      } else {
        // Once a '=' was seen, the group may hold nothing but another '=', so "TW=x" is refused.
        if (padding > 0) return std::nullopt;
        v[k] = value(c);
        if (v[k] < 0) return std::nullopt;
      }
    }
    uint32_t triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<uint8_t>(triple >> 16));
    if (padding < 2) out.push_back(static_cast<uint8_t>(triple >> 8));
    if (padding < 1) out.push_back(static_cast<uint8_t>(triple));
  }
  return out;
}

// The value blob of one document_info key; nullopt for no row or a value that is no blob. Throws
// std::runtime_error on a database error.
std::optional<std::vector<uint8_t>> infoBlob(const std::string& database, const char* key) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, so it must still be closed. The
    // message is copied first because its memory belongs to the connection.
    std::string message = db ? sqlite3_errmsg(db) : "cannot open database";
    sqlite3_close(db);
    throw std::runtime_error(message);
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM document_info WHERE key = ?", -1, &statement, nullptr) != SQLITE_OK) {
    std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error(message);
  }
  // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds because key outlives
  // the statement finalized below.
  sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
  std::optional<std::vector<uint8_t>> result;
  int step = sqlite3_step(statement);
  if (step == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_BLOB) {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 0));
    int size = sqlite3_column_bytes(statement, 0);
    // Copied now, since SQLite's pointer is valid only until the statement is finalized. A
    // zero-length blob gives an empty vector, not nullopt.
    result = std::vector<uint8_t>(bytes, bytes + size);
  } else if (step != SQLITE_ROW && step != SQLITE_DONE) {
    std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    throw std::runtime_error(message);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

}  // namespace

// Returns nullptr on failure. The reader owns the temporary folder from the moment folder_ is set,
// so each later early return also removes the folder and whatever was written to it.
std::unique_ptr<KespPixelmatorReader> KespPixelmatorReader::open(const std::string& pxfilePath) {
  std::unique_ptr<KespPixelmatorReader> reader(new KespPixelmatorReader());
  reader->pxfilePath_ = pxfilePath;
  std::error_code error;
  std::string base = std::filesystem::temp_directory_path(error).string();
  if (error) base = "/tmp";
  std::string pattern = base + "/tremoline-pxd-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return nullptr;  // mode 0700
  reader->folder_ = name.data();
  reader->databasePath_ = reader->folder_ + "/metadata.db";

  // With the error code, a path that cannot be examined counts as no folder and goes on to
  // zip_open, which reports the failure.
  if (std::filesystem::is_directory(pxfilePath, error)) {
    std::filesystem::copy_file(std::filesystem::path(pxfilePath) / "metadata.info", reader->databasePath_, error);
    if (error) return nullptr;
    return reader;
  }
  int zipError = 0;
  zip_t* archive = zip_open(pxfilePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
  if (!archive) return nullptr;
  zip_stat_t info;
  zip_stat_init(&info);
  // The size field has meaning only when its valid bit is set, so the bit is tested before the
  // limit.
  if (zip_stat(archive, "metadata.info", 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE) ||
      info.size > static_cast<zip_uint64_t>(kMaxDatabaseBytes)) {
    zip_close(archive);
    return nullptr;
  }
  zip_file_t* entry = zip_fopen(archive, "metadata.info", 0);
  if (!entry) {
    zip_close(archive);
    return nullptr;
  }
  std::ofstream out(reader->databasePath_, std::ios::binary);
  std::vector<char> buffer(16384);
  bool ok = true;
  zip_uint64_t total = 0;
  while (true) {
    zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    total += static_cast<zip_uint64_t>(n);
    // Holds the entry to its declared size, so the limit checked above also bounds what is written
    // to disk.
    if (total > info.size) {
      ok = false;
      break;
    }
    out.write(buffer.data(), n);
  }
  // Closing the entry checks its CRC-32.
  if (zip_fclose(entry) != 0) ok = false;
  zip_close(archive);
  out.close();
  // Checked after close(), because buffered data may fail to reach the disk only when it is
  // flushed there.
  if (!ok || !out) return nullptr;
  return reader;
}

// folder_ is empty when no temporary folder was created. The error code overload reports a failed
// removal without throwing out of the destructor.
KespPixelmatorReader::~KespPixelmatorReader() {
  if (folder_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

// Path of the data: blob, UTF-8 JSON, nested string, base64, UTF-8 XMP. Database errors are
// logged; a missing row or malformed content gives nullopt silently.
std::optional<std::string> KespPixelmatorReader::getXmp() const {
  std::optional<std::vector<uint8_t>> blob;
  try {
    blob = infoBlob(databasePath_, "metadata-data");
  } catch (const std::exception& error) {
    KespCatalogKitModule::log(platform::LogLevel::severe,
                              [&] { return std::string("Extracting xmp failed with error:") + error.what(); },
                              {"getXmp()", __FILE__, __LINE__});
    return std::nullopt;
  }
  if (!blob) return std::nullopt;
  std::string text(blob->begin(), blob->end());
  if (!core::isValidUTF8(text)) return std::nullopt;
  // With exceptions turned off, bad JSON gives a discarded value that is not an object, so the
  // loop below stops at its first key.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  std::string encoded;
  const nlohmann::json* node = &json;
  for (const char* key : {"versionSpecificInfo", "imageMetadata", "versionSpecificInfo", "xmpData"}) {
    // contains() must come first: operator[] on a const object requires the key to exist.
    if (!node->is_object() || !node->contains(key)) {
      node = nullptr;
      break;
    }
    node = &(*node)[key];
  }
  if (node) {
    if (node->is_string()) encoded = node->get<std::string>();
    if (node->is_number()) encoded = node->dump();
    if (node->is_boolean()) encoded = node->get<bool>() ? "true" : "false";
  }
  // If a key was missing, encoded is still empty and decodes to zero bytes, so the result is an
  // empty string rather than nullopt.
  auto bytes = decodeBase64(encoded);
  if (!bytes) return std::nullopt;
  std::string xmp(bytes->begin(), bytes->end());
  if (!core::isValidUTF8(xmp)) return std::nullopt;
  return xmp;
}

// Returns width, then height. A missing row gives nullopt without a log entry, while a record that
// is too short is thrown and logged like a database error.
std::optional<std::pair<double, double>> KespPixelmatorReader::getSize() const {
  try {
    auto blob = infoBlob(databasePath_, "size");
    if (!blob) return std::nullopt;
    // The second number starts at byte 20 and takes 8 bytes, hence at least 28.
    if (blob->size() < 28) throw std::runtime_error("size record of " + std::to_string(blob->size()) + " bytes");
    // Reads 8 bytes, lowest first, by shifting them in from the highest: A0 0F followed by six
    // zero bytes gives 0x0FA0, which is 4000.
    auto little = [&](size_t offset) {
      uint64_t value = 0;
      for (int i = 7; i >= 0; --i) value = (value << 8) | (*blob)[offset + static_cast<size_t>(i)];
      return value;
    };
    return std::make_pair(static_cast<double>(little(12)), static_cast<double>(little(20)));
  } catch (const std::exception& error) {
    KespCatalogKitModule::log(platform::LogLevel::severe,
                              [&] { return std::string("Extracting size failed with error:") + error.what(); },
                              {"getSize()", __FILE__, __LINE__});
    return std::nullopt;
  }
}

// Succeeds only if the XMP can be read and parsed; a size alone is not used. All other outcomes
// reach the file attributes at the end, by which time the reader and its temporary folder are
// gone.
void MetaContainer::_loadFromPixelmatorFile() {
  if (!imagePath_) return;
  if (auto reader = KespPixelmatorReader::open(*imagePath_)) {
    auto xmpText = reader->getXmp();
    auto size = reader->getSize();
    if (xmpText) {
      if (auto xmp = XMPFile::fromData(*xmpText)) {
        exif = exifFromXMP(*xmp);
        iptc = iptcFromXMP(*xmp);
        // Replaces the keywords iptcFromXMP may have set with those listed under the rdf:Seq form
        // of dc:subject.
        iptc->content.keywords = xmp->valuesAtPath({"dc:subject", "rdf:Seq", "rdf:li"});
        // The database's size takes precedence over dimensions from the XMP, which stay when no
        // size was read.
        if (size) {
          exif->image.pixelHeight = static_cast<int64_t>(size->second);
          exif->image.pixelWidth = static_cast<int64_t>(size->first);
        }
        description = iptc->content.description;
        return;
      }
    }
  }
  _loadFromFileAttributes();
}

}  // namespace tremoline::kit
