#pragma once

// ON1 Photo RAW's export cache: a leveldb store of preview records beside a folder of JPEG files.
// The store is never opened where ON1 keeps it: it is copied into a private temporary folder
// (mode 0700, a fresh name each time) and the copy is opened, shared by every user in the process,
// and deleted when the last one is gone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tremoline::kit {

class ON1PreviewDatabases {
 public:
  /// One preview record: ON1's preview identifier (also its file name stem) and its size.
  struct PreviewRecord {
    std::string id;
    std::optional<std::int64_t> height;
    std::optional<std::int64_t> width;
    bool operator==(const PreviewRecord&) const = default;
  };

  /// An instance over the shared copy, copying and opening ON1's store when no other instance holds
  /// it; null when the store cannot be copied or opened.
  static std::shared_ptr<ON1PreviewDatabases> make();
  ~ON1PreviewDatabases();
  ON1PreviewDatabases(const ON1PreviewDatabases&) = delete;
  ON1PreviewDatabases& operator=(const ON1PreviewDatabases&) = delete;

  /// The record under "3" + the version's identifier whose "exists" is true; none otherwise.
  std::optional<PreviewRecord> getPreviewData(const std::string& versionUUID) const;
  /// The record a store value (a JSON object) holds when its "exists" is true; none otherwise.
  static std::optional<PreviewRecord> previewRecordFromValue(const std::string& value);
  /// Where the working copy lies while an instance lives.
  std::string dbPath() const;

  /// "~/Library/Application Support/ON1/ON1 Photo RAW 2023/ExportCache/Database.db/", unless set.
  static std::string sourceDatabasePath();
  /// The folder of ON1's preview files: "~/Library/.../ExportCache/Files", unless set.
  static std::string previewFilesFolder();
  /// Other locations (tests, hosts that know better); absent restores the defaults.
  static void setLocations(std::optional<std::string> databasePath, std::optional<std::string> filesFolder);
  /// Instances alive now.
  static std::int64_t instanceCount();

  /// The open copy shared by the instances (its definition is the implementation's).
  struct Shared;

 private:
  ON1PreviewDatabases() = default;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tremoline::kit
