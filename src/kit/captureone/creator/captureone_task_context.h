#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/adjustments/ml_model_context.h"
#include "kit/captureone/creator/captureone_catalog_creator_options.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/model_shortfall_record.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_type.h"
#include "kit/model/generic_entity.h"
#include "kit/model/uuid_id_table.h"
#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

class CatalogHelper;
class HasKeywords;
class PhotoRegistry;

/// The membership rows of one table made so far (a photo in a collection), each as its collection's
/// reference and its member's row key: a photo sits in several collections, so a row is kept as a
/// few bytes, not as an entity, and without its own key, which only a folder's placement needs (and
/// keeps, `CaptureOneTaskContext::folderPlacementOfImage`). A member's row key stands for its uuid
/// for the whole run: a key is never given twice, and a member's row taken back takes the
/// memberships made with it. Not thread-safe: the database tasks use it one at a time.
class CaptureOneMemberships {
 public:
  bool contains(const std::string& collection, std::int64_t member) const;
  /// Records the pair; one recorded before stays as it is.
  void add(const std::string& collection, std::int64_t member);
  void remove(const std::string& collection, std::int64_t member);
  std::size_t size() const { return firstCount_ + byPair_.size() + others_.size(); }

 private:
  // A member's first two collections, by its key where keys are dense (the writer numbers its rows
  // upwards): nearly every member sits in its folder and its import session, so the pairs set
  // apart are mostly the albums'.
  static constexpr std::uint32_t kNoCollection = UINT32_MAX;
  static bool dense(std::uint32_t collection, std::int64_t member) {
    return collection != kNoCollection && member >= 0 && member < (std::int64_t{1} << 24);
  }
  bool containsIndex(std::uint32_t collection, std::int64_t member) const;

  // The collection's number and a member key below 2^32 in one word, any other pair apart.
  std::optional<std::uint64_t> packed(std::uint32_t collection, std::int64_t member) const;
  std::optional<std::uint32_t> collectionIndex(const std::string& collection) const;

  // Packed pairs in one array, probed linearly: 8 bytes a slot, where a map's node and bucket took
  // 40, and no allocation per membership. A taken-back pair shifts its followers back.
  class PairSet {
   public:
    bool contains(std::uint64_t pair) const;
    void insert(std::uint64_t pair);
    void erase(std::uint64_t pair);
    std::size_t size() const { return size_; }

   private:
    std::size_t home(std::uint64_t pair) const;
    void grow();
    std::vector<std::uint64_t> slots_;
    std::size_t size_ = 0;
  };
  // The packed pair that marks a free slot; such a pair is kept apart.
  static constexpr std::uint64_t kFreeSlot = UINT64_MAX;

  std::unordered_map<std::string, std::uint32_t> collections_;
  std::vector<std::array<std::uint32_t, 2>> firstOf_;
  std::size_t firstCount_ = 0;
  PairSet byPair_;
  std::set<std::pair<std::uint32_t, std::int64_t>> others_;
};

/// The keys of the image and variant rows made so far, each found by the uuid its row stands for:
/// a run makes one image a master and one variant a version, so a row is kept as a 20-byte slot of
/// a flat table, not as an entity of the generator. Not thread-safe: the database tasks use it one
/// at a time.
class CaptureOneRowKeys {
 public:
  /// Which of the registry's ranks stand for the references.
  enum class Ranks { masters, versions };
  /// Keeps the keys of the references the registry knows by their rank there, 4 bytes each:
  /// nearly every row stands for one of the run's photos, whose uuids the registry holds already.
  /// Before the first key is recorded; the registry outlives the keys.
  void rankBy(const PhotoRegistry& registry, Ranks ranks);
  std::optional<std::int64_t> find(const std::string& reference) const;
  /// The reference's rank in the registry; none for one it does not know.
  std::optional<std::uint32_t> rank(const std::string& reference) const { return rankOf(reference); }
  /// Records the row's key; a reference recorded before takes the new key.
  void set(const std::string& reference, std::int64_t key);
  /// False when the reference was not recorded.
  bool remove(const std::string& reference);
  std::size_t size() const { return ranked_ + byUuid_.size() + byText_.size(); }

 private:
  static constexpr std::uint32_t kNoKey = UINT32_MAX;
  std::optional<std::uint32_t> rankOf(const std::string& reference) const;

  const PhotoRegistry* registry_ = nullptr;
  Ranks ranks_ = Ranks::masters;
  // A task asks for its own photo's row several times: the last reference's rank saves the search.
  mutable std::string lastReference_;
  mutable std::optional<std::uint32_t> lastRank_;
  mutable bool hasLast_ = false;
  std::vector<std::uint32_t> byRank_;
  std::size_t ranked_ = 0;
  // References that are a uuid in one case, with a key the table holds, are kept as its 16 bytes;
  // any other text (or key) whole.
  UuidIdTable byUuid_;
  std::unordered_map<std::string, std::int64_t> byText_;
};

/// Values kept by an image row's key. The writer numbers its images upwards from the template's
/// few, so a value is a slot of a vector rather than a node of a map (a fifth of the bytes); a key
/// outside that range is kept apart. Not thread-safe: the database tasks use it one at a time.
template <class T>
class CaptureOneByImageKey {
 public:
  const T* find(std::int64_t key) const {
    if (dense(key)) return static_cast<std::size_t>(key) < set_.size() && set_[key] ? &slots_[key] : nullptr;
    const auto found = others_.find(key);
    return found == others_.end() ? nullptr : &found->second;
  }
  /// The key's value, made with T's default when the key has none.
  T& operator[](std::int64_t key) {
    if (!dense(key)) return others_[key];
    grow(key);
    set_[key] = true;
    return slots_[key];
  }
  /// Gives the key its value unless it has one.
  void tryEmplace(std::int64_t key, T value) {
    if (!dense(key)) {
      others_.try_emplace(key, std::move(value));
      return;
    }
    grow(key);
    if (set_[key]) return;
    set_[key] = true;
    slots_[key] = std::move(value);
  }

 private:
  static bool dense(std::int64_t key) { return key >= 0 && key < (std::int64_t{1} << 28); }
  void grow(std::int64_t key) {
    if (static_cast<std::size_t>(key) < slots_.size()) return;
    slots_.resize(static_cast<std::size_t>(key) + 1);
    set_.resize(slots_.size());
  }
  std::vector<T> slots_;
  std::vector<bool> set_;
  std::unordered_map<std::int64_t, T> others_;
};

/// Makes the conversion models of a source kind into Capture One.
using CaptureOneModelFactory = std::function<std::shared_ptr<const MLModelContext>(const CatalogType& source)>;

/// What every Capture One writer task is given besides its own data: the generation written, how
/// develop settings travel, the source kind, the entity generator and the collection counters the
/// collection and import-session tasks share, and the conversion models of the source.
class CaptureOneTaskContext final : public CoordinatorTaskContext, public MLModelContext {
 public:
  CaptureOneTaskContext(CatalogType sourceCatalogType, CaptureOneLibraryVersion targetLibraryVersion,
                        std::shared_ptr<GenericEntityGenerator> entityGenerator, std::string catalogRootPath,
                        bool shouldTransferDevelopSettings, bool adjustDevelopSettingsUsingML,
                        CaptureOneCatalogCreatorOptions options);

  CaptureOneLibraryVersion targetLibraryVersion;
  bool shouldTransferDevelopSettings;
  CatalogType sourceCatalogType;
  std::shared_ptr<GenericEntityGenerator> entityGenerator;
  std::string catalogRootPath;
  bool adjustDevelopSettingsUsingML;
  /// The options of the run, for the tasks that read one of them.
  CaptureOneCatalogCreatorOptions options;

  std::int64_t startingIndexOfCatalogUserCollections = 0;
  std::int64_t nextIndexOfUserCollection = 0;
  std::int64_t nextIndexOfImportSession = 0;
  std::int64_t pkOfRecentImportCollection = 0;
  /// The membership row (its key) and folder collection each image was first placed in: a stack
  /// finds its members' folders here instead of searching every membership.
  CaptureOneByImageKey<std::pair<std::int64_t, std::int64_t>> folderPlacementOfImage;
  /// What taking back the rows of copies that did not arrive needs of the schema, found once, at the
  /// first such copy (which also indexes the columns the removals delete by, until the catalog is
  /// closed): the tables whose rows hang on a variant or an image.
  struct UnarrivedRemovalSchema {
    std::vector<std::string> ofVariant;
    std::vector<std::string> ofImage;
  };
  std::optional<UnarrivedRemovalSchema> unarrivedRemovalSchema;
  /// How many variants each image (by its key) was given, for numbering the next: kept apart from
  /// the generator's counters, where one entry per image slowed every other key.
  CaptureOneByImageKey<std::int64_t> variantsOfImage;
  /// The registry's rank of the master whose image holds each variant, by the variant's key (a pair
  /// companion's version lies in the pair's image): a collection finds a forgotten version's image
  /// here rather than in the rows. A variant of a master the registry does not know has none.
  CaptureOneByImageKey<std::uint32_t> imageRankOfVariant;
  /// The rows of "ZIMAGE" (by master uuid) and "ZVARIANT" (by variant uuid) made so far, numbered by
  /// the entity generator. Used by the database tasks only, one at a time.
  CaptureOneRowKeys imageKeys, variantKeys;
  /// Where the keys of a table's rows are kept: the image and variant keys, or none for a table
  /// whose entities the generator keeps.
  CaptureOneRowKeys* rowKeysOf(const std::string& table);
  /// The entity kinds of the tables `CaptureOneCatalogTemplate::kindNotedTables` names: those the
  /// catalog held before the run, then each one a task writes (kept when its write is taken back,
  /// which only costs a longer look-up). None unless the creator gave the catalog's own: the
  /// maxima are then read from every row.
  std::optional<CaptureOneEntityKinds> writtenKinds;
  void noteWrittenKind(std::string_view table, const std::optional<std::int64_t>& kind);
  /// The small kinds already in `writtenKinds`, a bit each, by table (layers, metadata rows): every
  /// such row passes here, nearly all of a kind noted before.
  std::array<std::uint64_t, 2> notedKindBits{};
  /// The path of each keyword a variant was tagged with, by the keyword's uuid: a photo's few
  /// keywords were each searched for in the entity generator, under its lock, for every variant.
  /// Keyword rows are only taken back by a failed keyword task. Used by the database tasks only.
  std::unordered_map<std::string, std::string> keywordPaths;
  /// The rows of "ZIMAGEINCOLLECTION" and "ZVARIANTINCOLLECTION" made so far. Used by the database
  /// tasks only, one at a time.
  CaptureOneMemberships imagesInCollections, variantsInCollections;

  /// The models of the pair (source kind, Capture One), made on first use, once, under a lock;
  /// every later call gives the same objects.
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override;
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override;
  const ExposureGreyMLModel& exposureGreyMLModel() const override;
  std::shared_ptr<const ModelUsage> modelUsage() const override;
  /// Installs the maker of the models (tests give one over their own model folder); returns the
  /// one installed before.
  static CaptureOneModelFactory setModelFactory(CaptureOneModelFactory factory);

  /// Notes that a version's develop settings asked these members without a model. Thread-safe.
  void recordModelShortfall(const std::string& versionUuid, const std::set<std::string>& members);
  /// The same, with the name the report gives the version, taken while its part is written: the
  /// run forgets a written version before the report is made.
  void recordModelShortfall(const std::string& versionUuid, std::set<std::string>&& members,
                            const std::optional<std::string>& name);
  /// The members each version went without, by version uuid.
  std::map<std::string, std::set<std::string>> modelShortfallsByVersion() const;
  /// The same, one version at a time in the order of their uuids, without a copy, with the name
  /// recorded with it. `visit` runs under the record's lock: it must not record nor ask again.
  void forEachModelShortfall(
      const std::function<void(const std::string& versionUuid, const std::set<std::string>& members,
                               std::optional<std::string_view> name)>& visit) const;
  /// Lets the versions' shortfalls go, once the report's lines are made of them.
  void letModelShortfallsGo() { shortfalls_.clear(); }
  /// Lets go of the keys of the rows written, once every task ran: the report needs none of them,
  /// and they are the most of what the writer kept through the run.
  void letWrittenRowsGo();
  /// The same for the style made from a preset, by the preset's name.
  void recordPresetModelShortfall(const std::string& presetName, const std::set<std::string>& members);
  std::map<std::string, std::set<std::string>> modelShortfallsByPreset() const;

  /// "CaptureOneTaskContext with catalogRootPath <path> for version <name>".
  std::string description() const override;
  /// The day folder ("yyyy/MM/dd", on the machine's clock) of an image imported at `date`; a
  /// session's images share their date, so the last one made is kept.
  const std::string& sidecarDay(std::chrono::system_clock::time_point date);

  /// The run's reader as a keyword source, and whether it knows people: looked up once, since a
  /// cast across a reader's many bases cost more than the rest of a photo's keyword text.
  struct ReaderCapabilities {
    HasKeywords* keywords = nullptr;
    bool people = false;
  };
  const ReaderCapabilities& readerCapabilities(CatalogHelper* reader) const;

 private:
  const MLModelContext& models() const;

  mutable std::once_flag modelsOnce_;
  mutable std::shared_ptr<const MLModelContext> models_;
  mutable std::once_flag readerOnce_;
  mutable ReaderCapabilities reader_;
  ModelShortfallRecord shortfalls_;
  ModelShortfallRecord presetShortfalls_;
  std::optional<std::chrono::system_clock::time_point> lastSidecarDate_;
  std::string lastSidecarDay_;
};

/// The references under which the tasks find again the entities they made.
struct CaptureOneEntityKey final : CatalogEntityKey {
  enum class Case {
    folderCollection,
    pathLocation,
    imageInCollection,
    variantInCollection,
    presetKeywordInSource,
    presetDefinitionUUIDInSource
  };
  Case which;
  std::string first;
  std::string second;

  static CaptureOneEntityKey folderCollection(std::string folderPath) {
    return {Case::folderCollection, std::move(folderPath), {}};
  }
  static CaptureOneEntityKey imageInCollection(std::string catalogObjectUUID, std::string masterUUID) {
    return {Case::imageInCollection, std::move(catalogObjectUUID), std::move(masterUUID)};
  }
  static CaptureOneEntityKey variantInCollection(std::string catalogObjectUUID, std::string variantUUID) {
    return {Case::variantInCollection, std::move(catalogObjectUUID), std::move(variantUUID)};
  }
  static CaptureOneEntityKey presetKeywordInSource(std::string name) {
    return {Case::presetKeywordInSource, std::move(name), {}};
  }
  static CaptureOneEntityKey presetDefinitionUUIDInSource(std::string name) {
    return {Case::presetDefinitionUUIDInSource, std::move(name), {}};
  }
  CaptureOneEntityKey(Case c, std::string a, std::string b) : which(c), first(std::move(a)), second(std::move(b)) {}

  std::string entityKey() const override;
};

/// "/private/tmp/..." is "/tmp/..." (the first is where the second really lies on a Mac).
std::string withoutPrivateTmp(std::string path);

/// Capture One date columns count seconds since 1970 on the user's wall clock.
struct C1DateHelper {
  static double c1Time(std::chrono::system_clock::time_point date);
  static std::chrono::system_clock::time_point date(double c1Time);
};

}  // namespace tremoline::kit
