/*
 * Keeps a snapshot of a folder tree as records of folders and files, answers lookups on it, and
 * stores it as a JSON document. A scan or a decoded document feeds records through addFolder and
 * addFile, which append to two vectors and fill maps holding positions in them; the queries go
 * through those maps. Relative paths are built from the folders already added, so a folder must
 * come after its parent and a file after its folder. IntegrityFileParser moves the document
 * between disk and memory, replacing a file by renaming a finished temporary over it. Dates are
 * written as whole seconds, which is why comparisons allow a difference below one second.
 */
#include "kit/finder/finder_catalog_integrity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/util/date_formatter.h"
#include "kit/metadata/date_digits.h"
#include "kit/metadata/file_types.h"
#include "kit/metadata/metadata_types.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Both parts are added before the cast, so times before 1970 work too: -1 second and 500000000
// nanoseconds give half a second before the epoch.
FinderFile::Date fromTimespec(std::int64_t seconds, std::uint32_t nanoseconds) {
  return FinderFile::Date(std::chrono::duration_cast<FinderFile::Date::duration>(
      std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

// Whether lexical normalisation could change the path (other than its trailing slashes): it is
// asked for every file of a scan, and paths from a listing are nearly always normal already.
bool mayNeedNormalising(const std::string& path) {
  if (path.find("//") != std::string::npos || path.find("/./") != std::string::npos ||
      path.find("/../") != std::string::npos) {
    return true;
  }
  // Dots at the very start or end have a slash on one side only, so the searches above miss them:
  // "../a" and "/a/.." are caught here.
  const auto endsWith = [&](const char* tail) {
    const std::size_t n = std::char_traits<char>::length(tail);
    return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
  };
  return path == "." || path == ".." || path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0 || endsWith("/.") ||
         endsWith("/..");
}

// Gives paths one spelling so they can be compared as plain text: "/a/./b/" and "/a//b" both
// become "/a/b". Normalising keeps a trailing slash, so the loop strips it afterwards, and the
// size check leaves "/" whole. It works on the text alone and does not resolve symbolic links.
std::string standardized(const std::string& path) {
  std::string text = mayNeedNormalising(path) ? fs::path(path).lexically_normal().string() : path;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string makeRandomUUIDText() {
  // One generator per thread, seeded once, so threads need no lock and the seed is not drawn again
  // for each record.
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::uint64_t> distribution;
  std::uint64_t high = distribution(generator);
  std::uint64_t low = distribution(generator);
  // Sets the fixed bits of a version 4 UUID: the third group starts with 4, and the top two bits
  // of the low half are 10, so the fourth group starts with 8, 9, A or B.
  high = (high & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
  low = (low & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
  // 32 digits, 4 hyphens and the closing zero make 37.
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

// Reads node number, size and dates of whatever the path leads to, following symbolic links. Empty
// when neither call can reach the path. Callers that only need to know whether something is there
// can rely on that.
std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct statx status {};
  FileIdentity identity;
  // statx is asked first because plain stat has no field for the birth time.
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT,
              STATX_INO | STATX_MTIME | STATX_CTIME | STATX_BTIME | STATX_SIZE, &status) == 0) {
    identity.nodeNumber = static_cast<std::int64_t>(status.stx_ino);
    identity.size = status.stx_size;
    identity.contentModificationDate = fromTimespec(status.stx_mtime.tv_sec, status.stx_mtime.tv_nsec);
    identity.attributeModificationDate = fromTimespec(status.stx_ctime.tv_sec, status.stx_ctime.tv_nsec);
    // The kernel reports in the mask which fields it really filled; without this test a missing
    // birth time would be taken for a real date.
    if (status.stx_mask & STATX_BTIME) {
      identity.hasBirthTime = true;
      identity.creationDate = fromTimespec(status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
    } else {
      // No birth time (tmpfs, NFS, overlay): the earliest date the file system keeps stands in.
      identity.creationDate = std::min(identity.contentModificationDate, identity.attributeModificationDate);
    }
    return identity;
  }
  // Reached when statx fails for whatever reason, a missing path included, so it is this second
  // call that decides whether there is an identity. Creation is again the earlier of the two
  // dates.
  struct stat plain {};
  if (::stat(path.c_str(), &plain) != 0) return std::nullopt;
  identity.nodeNumber = static_cast<std::int64_t>(plain.st_ino);
  identity.size = static_cast<std::uint64_t>(plain.st_size);
  identity.contentModificationDate = fromTimespec(plain.st_mtim.tv_sec, plain.st_mtim.tv_nsec);
  identity.attributeModificationDate = fromTimespec(plain.st_ctim.tv_sec, plain.st_ctim.tv_nsec);
  identity.creationDate = std::min(identity.contentModificationDate, identity.attributeModificationDate);
  return identity;
}

// Draws a new uuid for each record, so two scans of the same file give different uuids; matching
// across snapshots has to go by node, place and dates. The random catalogIntegrityUuid is only a
// start value that addFolder and addFile replace with the uuid of the root.
FinderFile::FinderFile(std::string name, FileType type, FileStatus status, Date creationDate,
                       Date attributeModificationDate, Date contentModificationDate, std::string nodeUuid,
                       std::optional<std::string> parentNodeUuid)
    : uuid(makeRandomUUIDText()),
      nodeUuid(std::move(nodeUuid)),
      parentNodeUuid(std::move(parentNodeUuid)),
      catalogIntegrityUuid(makeRandomUUIDText()),
      name(std::move(name)),
      type(type),
      status(status),
      creationDate(creationDate),
      attributeModificationDate(attributeModificationDate),
      contentModificationDate(contentModificationDate) {}

// Takes the type from the caller without checking it against the disk. The node number in decimal
// becomes nodeUuid, so node 4711 is "4711", and children name their parent by that text.
std::optional<FinderFile> FinderFile::fromFileSystem(const std::string& path, FileType type,
                                                     std::optional<std::string> parentNodeUuid) {
  auto identity = fileIdentity(path);
  if (!identity) return std::nullopt;
  // The path is standardized first because filename() of "/a/b/" is empty, while that of "/a/b" is
  // "b".
  return FinderFile(fs::path(standardized(path)).filename().string(), type, FileStatus::active, identity->creationDate,
                    identity->attributeModificationDate, identity->contentModificationDate,
                    std::to_string(identity->nodeNumber), std::move(parentNodeUuid));
}

// ---- the tree ----

FinderCatalogIntegrity::FinderCatalogIntegrity(FinderFile rootFolder, std::string rootFolderUrl, Date snapshotDate,
                                               Date syncDate)
    : snapshotDate(snapshotDate),
      syncDate(syncDate),
      rootFolder_(std::move(rootFolder)),
      rootFolderUrl_(standardized(rootFolderUrl)) {}

// Makes a tree holding just the root; folders and files have to be added afterwards. Empty when
// the root cannot be read. Both dates take the same instant, so a new snapshot counts as synced
// when it was taken.
std::optional<FinderCatalogIntegrity> FinderCatalogIntegrity::forRootFolder(const std::string& rootFolderPath) {
  auto root = FinderFile::fromFileSystem(rootFolderPath, FinderFile::FileType::folder, std::nullopt);
  if (!root) return std::nullopt;
  const auto now = std::chrono::system_clock::now();
  return FinderCatalogIntegrity(*root, rootFolderPath, now, now);
}

// The copy takes the root's uuid and the folder type whatever the caller passed. A second folder
// with the same node stays in the vector, but lookups by node then lead to the later one.
void FinderCatalogIntegrity::addFolder(const FinderFile& folder) {
  FinderFile record = folder;
  record.catalogIntegrityUuid = rootFolder_.uuid;
  record.type = FinderFile::FileType::folder;
  const std::size_t position = folders_.size();
  folders_.push_back(record);
  folderIndexByNodeUuid_[record.nodeUuid] = position;
  // Must follow the push and the index entry of the parent: a folder added before its parent is
  // filed under its bare name, "trip" instead of "2024/trip", and is not filed again later.
  folderNodeUuidByPath_[relativePath(record)] = record.nodeUuid;
}

void FinderCatalogIntegrity::addFile(const FinderFile& file) {
  FinderFile record = file;
  record.catalogIntegrityUuid = rootFolder_.uuid;
  record.type = FinderFile::FileType::file;
  const std::size_t position = files_.size();
  files_.push_back(record);
  // A list, not a single position, because several names can share one node, as hard links do. The
  // path map below holds one position per path, and the last file added wins.
  filesIndicesByNodeUuid_[record.nodeUuid].push_back(position);
  if (record.parentNodeUuid) filesNodeUuidsByFolderNodeUuid_[*record.parentNodeUuid].push_back(record.nodeUuid);
  fileIndexByRelativePath_[relativePath(record)] = position;
}

// ---- queries ----

namespace {

// Stored documents keep whole seconds: dates agree within less than a second.
bool sameDate(FinderFile::Date a, FinderFile::Date b) {
  const auto difference = a > b ? a - b : b - a;
  return difference < std::chrono::seconds(1);
}

// Tells whether two records from different snapshots mean the same unchanged file. The uuid is
// left out since it differs from scan to scan, and so is the attribute date, which moves on
// changes such as permissions that leave the content alone.
bool sameFile(const FinderFile& a, const FinderFile& b) {
  return a.nodeUuid == b.nodeUuid && a.parentNodeUuid == b.parentNodeUuid && a.name == b.name &&
         sameDate(a.creationDate, b.creationDate) && sameDate(a.contentModificationDate, b.contentModificationDate);
}

bool isMediaName(const std::string& name) {
  const std::string extension = fs::path(name).extension().string();
  // extension() keeps its dot, so a size below 2 means no extension or a lone dot. A name such as
  // ".jpg" has no extension by the library's rules and is not media.
  if (extension.size() < 2) return false;
  const std::string bare = extension.substr(1);
  return imageTypeFromFileExtension(bare) != ImageType::Unknown ||
         videoTypeFromFileExtension(bare) != VideoType::Unknown;
}

}  // namespace

// True when a date lies a full second or more after since, or when name or parent differ from the
// earlier record. A change 0.9 seconds after since does not count by date, because stored dates
// have lost their fraction. With nothing to compare to, the file counts as modified.
bool FinderFile::isModified(Date since, const FinderFile* comparedTo) const {
  if (contentModificationDate - since >= std::chrono::seconds(1)) return true;
  if (attributeModificationDate - since >= std::chrono::seconds(1)) return true;
  if (!comparedTo) return true;
  return name != comparedTo->name || parentNodeUuid != comparedTo->parentNodeUuid;
}

bool FinderFile::isSamePlace(const FinderFile& other) const {
  return name == other.name && parentNodeUuid == other.parentNodeUuid;
}

// Stricter than sameFile, as it adds the uuid and the attribute date. Status, type and
// catalogIntegrityUuid take no part.
bool FinderFile::operator==(const FinderFile& other) const {
  return uuid == other.uuid && nodeUuid == other.nodeUuid && parentNodeUuid == other.parentNodeUuid &&
         name == other.name && sameDate(creationDate, other.creationDate) &&
         sameDate(contentModificationDate, other.contentModificationDate) &&
         sameDate(attributeModificationDate, other.attributeModificationDate);
}

// Empty when the record names a parent that this tree does not know, since relativePath would
// otherwise place it directly under the root. With root "/r", a file "a.jpg" in folder "b" gives
// "/r/b/a.jpg". Nothing is looked up on disk.
std::optional<std::string> FinderCatalogIntegrity::fileUrl(const FinderFile& of) const {
  const bool placed = !of.parentNodeUuid || *of.parentNodeUuid == rootFolder_.nodeUuid ||
                      folderIndexByNodeUuid_.count(*of.parentNodeUuid) > 0;
  if (!placed) return std::nullopt;
  return (fs::path(rootFolderUrl_) / relativePath(of)).lexically_normal().string();
}

const FinderFile* FinderCatalogIntegrity::folderWithNodeOf(const FinderFile* record) const {
  return record ? folderWithNodeUuid(record->nodeUuid) : nullptr;
}

// Goes through every file with the same node and takes the first that agrees in place and dates
// too, because a node number alone may be shared or reused. The pointer leads into files_, as in
// the other file lookups, and must not be kept across an addFile, which may move the records.
const FinderFile* FinderCatalogIntegrity::fileMatching(const FinderFile& record) const {
  auto found = filesIndicesByNodeUuid_.find(record.nodeUuid);
  if (found == filesIndicesByNodeUuid_.end()) return nullptr;
  for (auto position : found->second) {
    if (position < files_.size() && sameFile(files_[position], record)) return &files_[position];
  }
  return nullptr;
}

const FinderFile* FinderCatalogIntegrity::fileAtLocationOf(const FinderFile& record) const {
  auto url = fileUrl(record);
  if (!url) return nullptr;
  // The way through the absolute path brings the record's place into the spelling used as map key.
  // An empty relative path would mean the root, which is no file.
  auto relative = relativePathOf(*url);
  return relative && !relative->empty() ? file(*relative) : nullptr;
}

// Tries the unchanged file first and its place second. A file edited in place has a new content
// date and fails the first test, but is still found by its path; a file that was moved or renamed
// matches only if another record sits at its new place.
const FinderFile* FinderCatalogIntegrity::snapshotFile(const FinderFile* record) const {
  if (!record) return nullptr;
  if (const auto* same = fileMatching(*record)) return same;
  return fileAtLocationOf(*record);
}

// Decides by the extension of the name alone; no file is opened.
std::set<std::string> FinderCatalogIntegrity::mediaFileUuids() const {
  std::set<std::string> uuids;
  for (const auto& record : files_) {
    if (isMediaName(record.name)) uuids.insert(record.uuid);
  }
  return uuids;
}

std::set<std::string> FinderCatalogIntegrity::folderUuids() const {
  std::set<std::string> uuids;
  for (const auto& record : folders_) uuids.insert(record.uuid);
  return uuids;
}

// Compares the root path and the records, whatever order they were added in. Snapshot date, sync
// date, schema version and the root's own record are not compared.
bool FinderCatalogIntegrity::operator==(const FinderCatalogIntegrity& other) const {
  if (rootFolderUrl_ != other.rootFolderUrl_) return false;
  // The vectors are taken by value on purpose: sorting the originals would break the positions
  // held in the maps.
  const auto sameRecords = [](std::vector<FinderFile> a, std::vector<FinderFile> b) {
    if (a.size() != b.size()) return false;
    const auto byUuid = [](const FinderFile& x, const FinderFile& y) { return x.uuid < y.uuid; };
    std::sort(a.begin(), a.end(), byUuid);
    std::sort(b.begin(), b.end(), byUuid);
    return std::equal(a.begin(), a.end(), b.begin());
  };
  return sameRecords(files_, other.files_) && sameRecords(folders_, other.folders_);
}

// Swaps the record in place and ignores a position past the end. The maps are not rebuilt, so
// lookups stay right only while the new record keeps the node, parent and name of the old one.
void FinderCatalogIntegrity::replaceFile(std::size_t at, const FinderFile& file) {
  if (at < files_.size()) files_[at] = file;
}

// The root's uuid doubles as the id of the whole tree, so both of its fields and every record have
// to change together.
void FinderCatalogIntegrity::setCatalogIntegrityUuid(const std::string& uuid) {
  rootFolder_.uuid = uuid;
  rootFolder_.catalogIntegrityUuid = uuid;
  for (auto& folder : folders_) folder.catalogIntegrityUuid = uuid;
  for (auto& file : files_) file.catalogIntegrityUuid = uuid;
}

// Walks up from the record and puts each folder name in front. The root is not among folders_, so
// reaching its node ends the walk and its name stays out of the path. An unknown parent ends it
// the same way; fileUrl checks for that beforehand.
std::string FinderCatalogIntegrity::relativePath(const FinderFile& of) const {
  std::string path = of.name;
  std::optional<std::string> parent = of.parentNodeUuid;
  std::size_t guard = 0;
  // Bounded by the folder count, so a loop in a damaged document cannot hang the walk.
  while (parent && guard++ <= folders_.size()) {
    auto found = folderIndexByNodeUuid_.find(*parent);
    if (found == folderIndexByNodeUuid_.end() || found->second >= folders_.size()) break;
    const FinderFile& folder = folders_[found->second];
    path = folder.name + "/" + path;
    parent = folder.parentNodeUuid;
  }
  return path;
}

// An empty path means the root. Other paths go from path to node and from node to position, so
// both maps have to agree.
const FinderFile* FinderCatalogIntegrity::folder(const std::string& relativePath) const {
  if (relativePath.empty()) return &rootFolder_;
  auto node = folderNodeUuidByPath_.find(relativePath);
  if (node == folderNodeUuidByPath_.end()) return nullptr;
  return folderWithNodeUuid(node->second);
}

// Searches the added folders only: the root's own node gives null unless it was added as a folder
// too.
const FinderFile* FinderCatalogIntegrity::folderWithNodeUuid(const std::string& nodeUuid) const {
  auto found = folderIndexByNodeUuid_.find(nodeUuid);
  if (found == folderIndexByNodeUuid_.end() || found->second >= folders_.size()) return nullptr;
  return &folders_[found->second];
}

const FinderFile* FinderCatalogIntegrity::file(const std::string& relativePath) const {
  auto found = fileIndexByRelativePath_.find(relativePath);
  if (found == fileIndexByRelativePath_.end() || found->second >= files_.size()) return nullptr;
  return &files_[found->second];
}

// Gives an empty text for the root itself and no value for a path outside it, so callers must tell
// the two apart.
std::optional<std::string> FinderCatalogIntegrity::relativePathOf(const std::string& absolutePath) const {
  const std::string path = standardized(absolutePath);
  if (path == rootFolderUrl_) return std::string();
  // The closing slash keeps neighbours out: with root "/photos", the path "/photos2/a.jpg" does
  // not match. For the root "/" a second slash would match nothing.
  const std::string prefix = rootFolderUrl_ == "/" ? "/" : rootFolderUrl_ + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  return path.substr(prefix.size());
}

const FinderFile* FinderCatalogIntegrity::folderAtPath(const std::string& path) const {
  auto relative = relativePathOf(path);
  if (!relative) return nullptr;
  return folder(*relative);
}

// ---- dates ----

std::string iso8601Text(FinderFile::Date date) {
  const std::time_t seconds = core::shownSecond(date);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// Reads date and time, then an optional fraction, then an optional zone; a text without a zone is
// taken as UTC. Returns no value for a text it cannot read, and leaves it to the caller whether
// that is an error.
std::optional<FinderFile::Date> parseISO8601(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int consumed = 0;
  // %n stores how many characters were read but is not counted in the result, so six means that
  // all the numbers were found.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &consumed) !=
      6) {
    return std::nullopt;
  }
  // Second 60 is let through for leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::size_t position = static_cast<std::size_t>(consumed);
  double fraction = 0;
  if (position < text.size() && text[position] == '.') {
    std::size_t end = position + 1;
    double scale = 0.1;
    // Each digit weighs a tenth of the one before: ".25" gives 0.2 + 0.05. A dot with no digit
    // after it is refused below.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
      fraction += scale * (text[end] - '0');
      scale /= 10;
      ++end;
    }
    if (end == position + 1) return std::nullopt;
    position = end;
  }
  long offsetSeconds = 0;
  if (position < text.size()) {
    const char sign = text[position];
    if (sign == 'Z' && position + 1 == text.size()) {
    } else if (sign == '+' || sign == '-') {
      int zoneHour = 0, zoneMinute = 0;
      const std::string zone = text.substr(position + 1);
      // Tries "02:30" first and "0230" second. On the short form the first pattern stops at the
      // missing colon with one number, so the second one gets its turn.
      if (std::sscanf(zone.c_str(), "%2d:%2d", &zoneHour, &zoneMinute) != 2 &&
          std::sscanf(zone.c_str(), "%2d%2d", &zoneHour, &zoneMinute) != 2) {
        return std::nullopt;
      }
      // The offset is how far local time is ahead of UTC, so it is subtracted below: 12:00 at
      // +02:30 has 9000 seconds taken off and becomes 09:30 UTC.
      offsetSeconds = (zoneHour * 3600L + zoneMinute * 60L) * (sign == '+' ? 1 : -1);
    } else {
      return std::nullopt;
    }
  }
  const std::time_t seconds = utcSecondsOfDigits(year, month, day, hour, minute, second) - offsetSeconds;
  // A year the clock cannot count to (it counts nanoseconds) is no date.
  if (!metaDateHolds(static_cast<double>(seconds))) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds) +
         std::chrono::duration_cast<FinderFile::Date::duration>(std::chrono::duration<double>(fraction));
}

// ---- the document ----

namespace {

// The enums go out as their numbers, so renumbering them would change the meaning of documents
// already stored. A missing parent is written as null, which optionalText reads back as no value.
json encodeRecord(const FinderFile& file) {
  json object = json::object();
  object["uuid"] = file.uuid;
  object["nodeUuid"] = file.nodeUuid;
  object["parentNodeUuid"] = file.parentNodeUuid ? json(*file.parentNodeUuid) : json(nullptr);
  object["name"] = file.name;
  object["status"] = static_cast<int>(file.status);
  object["type"] = static_cast<int>(file.type);
  object["creationDate"] = iso8601Text(file.creationDate);
  object["attributeModificationDate"] = iso8601Text(file.attributeModificationDate);
  object["contentModificationDate"] = iso8601Text(file.contentModificationDate);
  object["catalogIntegrityUuid"] = file.catalogIntegrityUuid;
  return object;
}

// A missing key and a null are both no value, but a value of another type throws, so a damaged
// document is not mistaken for one that leaves the key out.
std::optional<std::string> optionalText(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw std::runtime_error(std::string("integrity value is not a text: ") + key);
  return found->get<std::string>();
}

std::string requiredText(const json& object, const char* key) {
  auto text = optionalText(object, key);
  if (!text) throw std::runtime_error(std::string("integrity key is missing: ") + key);
  return *text;
}

FinderFile::Date requiredDate(const json& object, const char* key) {
  auto date = parseISO8601(requiredText(object, key));
  if (!date) throw std::runtime_error(std::string("integrity date does not parse: ") + key);
  return *date;
}

// The range is checked here because callers cast the number to an enum. Missing and null give the
// fallback, which is not checked itself.
int optionalInt(const json& object, const char* key, int fallback, int minimum, int maximum) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return fallback;
  if (!found->is_number_integer()) throw std::runtime_error(std::string("integrity value is not a number: ") + key);
  const int value = found->get<int>();
  if (value < minimum || value > maximum) throw std::runtime_error(std::string("integrity value out of range: ") + key);
  return value;
}

// The list a record stands in decides its type, not the record. Name, node and dates are required
// and throw when missing; status falls back to 0.
FinderFile decodeRecord(const json& object, FinderFile::FileType listType) {
  if (!object.is_object()) throw std::runtime_error("integrity record is not an object");
  FinderFile::Date creation, attribute, content;
  if (object.contains("fileModificationDate") && !object["fileModificationDate"].is_null()) {
    // Older records carry one date for all three.
    creation = attribute = content = requiredDate(object, "fileModificationDate");
  } else {
    creation = requiredDate(object, "creationDate");
    attribute = requiredDate(object, "attributeModificationDate");
    content = requiredDate(object, "contentModificationDate");
  }
  FinderFile record(requiredText(object, "name"), listType,
                    static_cast<FinderFile::FileStatus>(optionalInt(object, "status", 0, 0, 2)), creation, attribute,
                    content, requiredText(object, "nodeUuid"), optionalText(object, "parentNodeUuid"));
  // Called only for its checks: a type that is no integer or lies outside 0 to 1 throws, while the
  // value itself is dropped.
  optionalInt(object, "type", 1, 0, 1);
  // Without a stored uuid the random one from the constructor stays, so such a record gets another
  // uuid on each load.
  if (auto uuid = optionalText(object, "uuid")) record.uuid = *uuid;
  if (auto integrity = optionalText(object, "catalogIntegrityUuid")) record.catalogIntegrityUuid = *integrity;
  return record;
}

std::string pathFromFileURL(const std::string& url) {
  if (url.rfind("file://", 0) != 0) throw std::runtime_error("integrity root is not a file URL: " + url);
  std::string path;
  const std::string encoded = url.substr(7);
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      const int high = hex(encoded[i + 1]), low = hex(encoded[i + 2]);
      if (high < 0 || low < 0) throw std::runtime_error("integrity root is not a valid file URL: " + url);
      path += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  return path;
}

std::string fileURL(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  // Bytes must be unsigned here: isalnum is not defined for negative values, and the shift has to
  // give an index from 0 to 15. A space becomes "%20", and a letter of two UTF-8 bytes becomes two
  // escapes.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

}  // namespace

// Records are written in the order they were added, which keeps parents ahead of their children
// when fromJSON adds them again.
std::string FinderCatalogIntegrity::toJSON() const {
  json document = json::object();
  document["snapshotDate"] = iso8601Text(snapshotDate);
  document["syncDate"] = iso8601Text(syncDate);
  document["rootFolder"] = encodeRecord(rootFolder_);
  document["rootFolderUrl"] = fileURL(rootFolderUrl_);
  json files = json::array();
  for (const auto& file : files_) files.push_back(encodeRecord(file));
  document["files"] = files;
  json folders = json::array();
  for (const auto& folder : folders_) folders.push_back(encodeRecord(folder));
  document["folders"] = folders;
  document["version"] = static_cast<int>(version_);
  return document.dump();
}

// Rebuilds the maps by adding each record anew, as they are not part of the document. Whatever is
// missing or malformed throws, so the caller gets a whole tree or none.
FinderCatalogIntegrity FinderCatalogIntegrity::fromJSON(const std::string& text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {
    throw std::runtime_error(std::string("integrity document is no JSON: ") + error.what());
  }
  if (!document.is_object()) throw std::runtime_error("integrity document is not an object");
  const auto snapshot = requiredDate(document, "snapshotDate");
  const auto sync = requiredDate(document, "syncDate");
  if (!document.contains("rootFolder")) throw std::runtime_error("integrity key is missing: rootFolder");
  FinderFile root = decodeRecord(document["rootFolder"], FinderFile::FileType::folder);
  // Restores the rule that the root's uuid is also the id of the tree, whatever the document says.
  root.catalogIntegrityUuid = root.uuid;
  std::string rootPath;
  // The root may be given as a file URL or, without one, as a plain path under another key; one of
  // them has to be there.
  if (auto url = optionalText(document, "rootFolderUrl")) {
    rootPath = pathFromFileURL(*url);
  } else {
    rootPath = requiredText(document, "rootFolderPath");
  }
  FinderCatalogIntegrity integrity(root, rootPath, snapshot, sync);
  integrity.version_ = static_cast<SchemaVersion>(optionalInt(document, "version", 0, 0, 1));
  // Both lists must be present, though they may be empty; a document without one is refused rather
  // than read as an empty tree.
  for (const char* key : {"folders", "files"}) {
    if (!document.contains(key) || !document[key].is_array()) {
      throw std::runtime_error(std::string("integrity list is missing: ") + key);
    }
  }
  // Folders first: the relative paths of files are built from them.
  for (const auto& folder : document["folders"])
    integrity.addFolder(decodeRecord(folder, FinderFile::FileType::folder));
  for (const auto& file : document["files"]) integrity.addFile(decodeRecord(file, FinderFile::FileType::file));
  return integrity;
}

// ---- files ----

std::string fileName(IntegrityFiles file) {
  switch (file) {
    case IntegrityFiles::hiddenIntegrityFile:
      return ".kesp-integrity.json";
    case IntegrityFiles::hiddenBackupIntegrityFile:
      return ".kesp-integrity.backup.json";
    case IntegrityFiles::integrityFile:
      return "kesp-integrity.json";
    case IntegrityFiles::backupIntegrityFile:
      return "kesp-integrity.backup.json";
  }
  return {};
}

// Compares with the names fileName gives, so the names are kept in one place. The match is exact,
// case included.
std::optional<IntegrityFiles> integrityFilesFromRawValue(const std::string& name) {
  for (auto file : {IntegrityFiles::hiddenIntegrityFile, IntegrityFiles::hiddenBackupIntegrityFile,
                    IntegrityFiles::integrityFile, IntegrityFiles::backupIntegrityFile}) {
    if (fileName(file) == name) return file;
  }
  return std::nullopt;
}

std::string IntegrityFileParser::url(IntegrityFiles file) const {
  return (fs::path(integrityFolderUrl_) / fileName(file)).string();
}

// An error while checking, such as a folder that may not be entered, counts as not there instead
// of throwing.
bool IntegrityFileParser::exists(IntegrityFiles file) const {
  std::error_code error;
  return fs::exists(url(file), error);
}

// No value means that the file is not there; a file that cannot be opened or decoded throws, with
// its path in the message.
std::optional<FinderCatalogIntegrity> IntegrityFileParser::read(IntegrityFiles file) const {
  if (!exists(file)) return std::nullopt;
  std::ifstream stream(url(file), std::ios::binary);
  if (!stream) throw std::runtime_error("cannot read the integrity file " + url(file));
  std::ostringstream text;
  text << stream.rdbuf();
  try {
    return FinderCatalogIntegrity::fromJSON(text.str());
  } catch (const std::exception& error) {
    throw std::runtime_error(url(file) + ": " + error.what());
  }
}

// When only the hidden file exists, it is first copied to the visible name, and the hidden one
// stays. A failed copy is passed over, since the read then decides. Unlike read, this also gives
// no value for a damaged file, and it does not turn to the backups.
std::optional<FinderCatalogIntegrity> IntegrityFileParser::load() const {
  if (!exists(IntegrityFiles::integrityFile) && exists(IntegrityFiles::hiddenIntegrityFile)) {
    try {
      copy(IntegrityFiles::hiddenIntegrityFile, IntegrityFiles::integrityFile);
    } catch (const std::exception&) {
    }
  }
  try {
    return read(IntegrityFiles::integrityFile);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Without a tree nothing is written and an existing file stays as it is.
void IntegrityFileParser::write(const std::optional<FinderCatalogIntegrity>& integrity, IntegrityFiles to) const {
  if (!integrity) return;
  // The text is made before the disk is touched, so an error in encoding leaves the stored file as
  // it was.
  const std::string text = integrity->toJSON();
  std::error_code error;
  fs::create_directories(integrityFolderUrl_, error);
  const std::string target = url(to);
  // The temporary sits in the same folder, since a rename cannot cross file systems, and its
  // random ending keeps two writers from sharing it.
  const std::string temporary = target + ".tmp-" + makeRandomUUIDText();
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream << text;
    // Pushes the buffered text out so that a full disk shows in the check below. A folder that
    // could not be created shows there too, as the stream then failed to open.
    stream.flush();
    if (!stream) {
      fs::remove(temporary, error);
      throw std::runtime_error("cannot write the integrity file " + target);
    }
  }
  // The block above has closed the stream by now. The rename replaces the target in one step, so a
  // reader finds the old document or the new one, not a half-written one.
  fs::rename(temporary, target, error);
  if (error) {
    fs::remove(temporary, error);
    throw std::runtime_error("cannot write the integrity file " + target);
  }
}

// Overwrites the target and throws when the source is missing or the copy fails.
void IntegrityFileParser::copy(IntegrityFiles from, IntegrityFiles to) const {
  std::error_code error;
  fs::copy_file(url(from), url(to), fs::copy_options::overwrite_existing, error);
  if (error) throw std::runtime_error("cannot copy " + url(from) + " to " + url(to) + ": " + error.message());
}

// True only when a file was really deleted; a missing file and a failed removal both give false.
bool IntegrityFileParser::remove(IntegrityFiles file) const {
  std::error_code error;
  return fs::remove(url(file), error);
}

}  // namespace tremoline::kit
