#pragma once

// The integrity record of a folder tree: one record per folder and per recorded file, each with an
// identity that survives from one reading of the tree to the next, and its JSON document.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tremoline::kit {

/// One folder or file of the tree.
struct FinderFile {
  using Date = std::chrono::system_clock::time_point;
  enum class FileType : int { folder = 0, file = 1 };
  enum class FileStatus : int { active = 0, deleted = 1, unknown = 2 };

  /// Fresh random `uuid` and `catalogIntegrityUuid`.
  FinderFile(std::string name, FileType type, FileStatus status, Date creationDate, Date attributeModificationDate,
             Date contentModificationDate, std::string nodeUuid, std::optional<std::string> parentNodeUuid);
  /// A record for an existing file or folder; absent when the file cannot be examined.
  static std::optional<FinderFile> fromFileSystem(const std::string& path, FileType type,
                                                  std::optional<std::string> parentNodeUuid);

  /// True when the record changed since the date against the stored record of the same item: a
  /// content or attribute date a second or more later, no stored record, another name or parent.
  bool isModified(Date since, const FinderFile* comparedTo) const;
  /// Same name in the same parent folder.
  bool isSamePlace(const FinderFile& other) const;
  /// Identity, place and dates (to the second) agree; id, integrity uuid, type and status are not
  /// compared.
  bool operator==(const FinderFile& other) const;

  std::optional<std::int64_t> id;
  std::string uuid;
  std::string nodeUuid;
  std::optional<std::string> parentNodeUuid;
  std::string catalogIntegrityUuid;
  std::string name;
  FileType type = FileType::file;
  FileStatus status = FileStatus::active;
  Date creationDate;
  Date attributeModificationDate;
  Date contentModificationDate;
};

/// A new random UUID in its 36-character upper-case form.
std::string makeRandomUUIDText();

/// Identity and dates of a file-system object. The node number is the inode; the creation date is the
/// birth time where the file system keeps one (statx), else the earlier of the change and modification
/// times, so tmpfs, NFS and overlay file systems still give a record.
struct FileIdentity {
  std::int64_t nodeNumber = 0;
  FinderFile::Date creationDate;
  FinderFile::Date attributeModificationDate;
  FinderFile::Date contentModificationDate;
  std::uint64_t size = 0;
  bool hasBirthTime = false;
};
std::optional<FileIdentity> fileIdentity(const std::string& path);

/// The whole tree.
class FinderCatalogIntegrity {
 public:
  using Date = FinderFile::Date;
  enum class SchemaVersion : int { unknown = 0, newUuids = 1 };

  FinderCatalogIntegrity(FinderFile rootFolder, std::string rootFolderUrl, Date snapshotDate, Date syncDate);
  /// Absent when no record can be made for the root folder.
  static std::optional<FinderCatalogIntegrity> forRootFolder(const std::string& rootFolderPath);

  void addFolder(const FinderFile& folder);
  void addFile(const FinderFile& file);
  void replaceFile(std::size_t at, const FinderFile& file);
  void setCatalogIntegrityUuid(const std::string& uuid);
  /// Names from the root down to the record, without a leading "/".
  std::string relativePath(const FinderFile& of) const;

  const FinderFile* folder(const std::string& relativePath) const;
  const FinderFile* folderWithNodeUuid(const std::string& nodeUuid) const;
  const FinderFile* file(const std::string& relativePath) const;
  /// The folder record of the folder at the absolute path; the root record for the root.
  const FinderFile* folderAtPath(const std::string& path) const;
  /// Path relative to the root, absent when the path is not below it.
  std::optional<std::string> relativePathOf(const std::string& absolutePath) const;

  // Queries of the records.
  /// The path a record has below the root; absent when its parent is no folder of this tree.
  std::optional<std::string> fileUrl(const FinderFile& of) const;
  /// The record of the folder holding the same node; absent without one.
  const FinderFile* folderWithNodeOf(const FinderFile* record) const;
  /// The stored file that is the same file: node, parent, name and creation and content dates.
  const FinderFile* fileMatching(const FinderFile& record) const;
  /// The stored file where the record would lie in this tree.
  const FinderFile* fileAtLocationOf(const FinderFile& record) const;
  /// The stored record a file carries its identity over from: the same file, else the file at its place.
  const FinderFile* snapshotFile(const FinderFile* record) const;
  /// Uuids of the image and video files, and of the folders (the root's not included).
  std::set<std::string> mediaFileUuids() const;
  std::set<std::string> folderUuids() const;
  /// The same root and the same records, in any order.
  bool operator==(const FinderCatalogIntegrity& other) const;

  SchemaVersion version() const { return version_; }
  const FinderFile& rootFolder() const { return rootFolder_; }
  FinderFile& rootFolder() { return rootFolder_; }
  /// The standardised root folder path.
  const std::string& rootFolderUrl() const { return rootFolderUrl_; }
  const std::vector<FinderFile>& folders() const { return folders_; }
  const std::vector<FinderFile>& files() const { return files_; }
  Date snapshotDate;
  Date syncDate;

  /// The compact JSON document (dates in whole UTC seconds).
  std::string toJSON() const;
  /// Reads the current and the older record form; throws std::runtime_error on a malformed document.
  static FinderCatalogIntegrity fromJSON(const std::string& text);

 private:
  SchemaVersion version_ = SchemaVersion::unknown;
  FinderFile rootFolder_;
  std::string rootFolderUrl_;
  std::vector<FinderFile> folders_;
  std::map<std::string, std::size_t> folderIndexByNodeUuid_;
  std::map<std::string, std::string> folderNodeUuidByPath_;
  std::vector<FinderFile> files_;
  std::map<std::string, std::vector<std::size_t>> filesIndicesByNodeUuid_;
  std::map<std::string, std::size_t> fileIndexByRelativePath_;
  std::map<std::string, std::vector<std::string>> filesNodeUuidsByFolderNodeUuid_;
};

/// The four names of integrity documents.
enum class IntegrityFiles { hiddenIntegrityFile, hiddenBackupIntegrityFile, integrityFile, backupIntegrityFile };
std::string fileName(IntegrityFiles file);
std::optional<IntegrityFiles> integrityFilesFromRawValue(const std::string& name);

/// Reads and writes integrity documents in one folder.
class IntegrityFileParser {
 public:
  IntegrityFileParser(std::string catalogUrl, std::string integrityFolderUrl)
      : catalogUrl_(std::move(catalogUrl)), integrityFolderUrl_(std::move(integrityFolderUrl)) {}
  std::string url(IntegrityFiles file) const;
  bool exists(IntegrityFiles file) const;
  /// Absent when the file is missing; throws on unreadable or malformed files.
  std::optional<FinderCatalogIntegrity> read(IntegrityFiles file) const;
  /// The visible document (copied from the hidden one when only that exists); absent on any failure.
  std::optional<FinderCatalogIntegrity> load() const;
  /// Writes atomically (temporary file then rename); throws std::runtime_error naming the file.
  void write(const std::optional<FinderCatalogIntegrity>& integrity, IntegrityFiles to) const;
  void copy(IntegrityFiles from, IntegrityFiles to) const;
  bool remove(IntegrityFiles file) const;
  const std::string& integrityFolderUrl() const { return integrityFolderUrl_; }

 private:
  std::string catalogUrl_;
  std::string integrityFolderUrl_;
};

/// ISO 8601 date text with whole seconds in UTC ("2024-03-05T14:07:09Z").
std::string iso8601Text(FinderFile::Date date);
/// Reads "yyyy-MM-ddTHH:mm:ss" with optional fraction and "Z" or "+hh:mm"/"-hhmm" zone (UTC when none),
/// independent of the locale.
std::optional<FinderFile::Date> parseISO8601(const std::string& text);

}  // namespace tremoline::kit
