#pragma once

// The walk over a takeout (each sub-folder of the root with its listing, one level deep), the
// metadata files of one folder, and the ids of person keywords.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/model/generic_entity.h"
#include "kit/takeout/google_photo_models.h"

namespace tremoline::kit {

/// Hands each readable, non-hidden sub-folder of a takeout root, with its non-hidden entries, to a
/// closure. Files in the root and folders further down are not walked.
class GooglePhotoFoldersScanner {
 public:
  using ProcessDirectory =
      std::function<void(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& content)>;

  GooglePhotoFoldersScanner(std::filesystem::path folderUrl, ProcessDirectory processDirectory)
      : folderUrl_(std::move(folderUrl)), processDirectory_(std::move(processDirectory)) {}

  /// Hands each readable folder below the root to `processDirectory`; returns the folders that could
  /// not be read, each with why.
  std::vector<std::pair<std::string, std::string>> scan() const;
  /// The folder's non-hidden entries in the file system's order; empty (and an error logged) when the
  /// folder cannot be listed.
  static std::vector<std::filesystem::path> listDirectoryContent(const std::filesystem::path& folder);

 private:
  std::filesystem::path folderUrl_;
  ProcessDirectory processDirectory_;
};

/// Ids of person keywords by the hash of the name: ids from 1 in the order hashes are first met.
class GooglePhotoKeywordIdGenerator final : public CatalogEntityGenerator {
 public:
  std::int64_t keywordId(const std::string& hash);
  std::int64_t nextLocalId() override { return ++currentId_; }
  std::int64_t currentLocalId() override { return currentId_; }
  /// A takeout makes no entities: throws KitError.
  std::optional<GenericEntity> makeEntity(const std::string& reference, const std::optional<std::string>& category,
                                          const std::optional<std::string>& data) override;

 private:
  std::map<std::string, std::int64_t> idByHashes_;
  std::int64_t currentId_ = 0;
};

/// What the JSON files of one folder give.
struct TakeoutFolderMetadata {
  /// From the last album metadata file in listing order.
  std::optional<GooglePhotoModels::AlbumMetadata> albumMetadata;
  /// Photo metadata by the full path of its JSON file.
  std::map<std::string, GooglePhotoModels::PhotoMetadata> metadataByPath;
  /// One message per file that could not be read or decoded (each names its file).
  std::vector<std::string> failures;
  /// One message per file read without its members of the wrong type (each names the file and them).
  std::vector<std::string> droppedMembers;
};

/// Reads the JSON files of a folder; a bad file is logged ("Could not parse json file at <path>",
/// then the error) and kept out, and the others are still read.
TakeoutFolderMetadata processFolderMetadataFiles(const std::vector<std::filesystem::path>& jsonFiles);
/// The same, each file read by `read` (which throws as `readTakeoutMetadataFile` does).
TakeoutFolderMetadata processFolderMetadataFiles(
    const std::vector<std::filesystem::path>& jsonFiles,
    const std::function<TakeoutMetadataFile(const std::filesystem::path&)>& read);

}  // namespace tremoline::kit
