#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/lightroom/lightroom_definitions.h"
#include "kit/model/uuid_table.h"
#include "kit/reader/written_photos.h"

namespace tremoline::kit {

/// What a run writing a part at a time asks of every master of the catalog between its parts
/// (`MasterFacts`), a few bytes each beside the path the record shares with its master: the
/// masters themselves are needed only while their part is held.
class LightroomMasterRecords {
 public:
  /// Keeps the facts of the master (a later one of the same uuid replaces it at `seal`).
  void add(const LightroomMasterDefinition& master);
  /// Room for this many masters added.
  void reserve(std::size_t count) { records_.reserve(count); }
  /// Orders what was added, once, before anything is looked up.
  void seal();
  void forEach(const LetsWrittenPhotosGo::MasterFactsVisit& visit) const;
  /// The master's facts with the `texts` asked for (`MasterFacts::Texts`), the others none.
  std::optional<MasterFacts> find(std::string_view uuid, unsigned texts = MasterFacts::kAllTexts) const;
  /// The master is unknown from now on.
  void erase(std::string_view uuid);
  void letHolesGo() { records_.letHolesGo(); }
  std::size_t size() const { return records_.size(); }

 private:
  // What few masters have.
  struct Rare {
    std::optional<std::string> name;
    std::optional<std::string> originalFileName;
    std::optional<std::string> alternateMasterUuid;
    std::optional<std::string> importUuid;
  };
  struct Record {
    SharedFilePath path;
    std::unique_ptr<const Rare> rare;
    /// The import session whose uuid is this number's text; 0 for none or one kept in `rare`.
    std::uint32_t importId = 0;
    ImageType fileFormat = ImageType::Unknown;
    bool live : 1 = false;
    bool isTrulyRaw : 1 = false;
    bool hasCaptureDate : 1 = false;
    /// The name is the file's name without its extension.
    bool nameIsFileStem : 1 = false;
    explicit operator bool() const { return live; }
  };
  static void factsOf(const UuidKey& key, const Record& record, MasterFacts& facts,
                      unsigned texts = MasterFacts::kAllTexts);
  UuidTable<Record> records_;
};

}  // namespace tremoline::kit
