#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/util/text_pool.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

class CatalogHelper;

class TaskResult;

/// Whether the conversion of adjustments uses the machine-learning models.
enum class CatalogCreatorMLUsageState : uint8_t { On, Off, disabledByCreator };
inline bool isOn(CatalogCreatorMLUsageState state) { return state == CatalogCreatorMLUsageState::On; }

/// The two-letter code of a source's family of conversion models ("AA", "LR", "LU"); none for the
/// kinds no trained family starts from.
std::optional<std::string> modelFamilyCode(const CatalogType& source);

/// The families of issues of a conversion.
enum class CatalogCreatorIssueCategory : uint8_t {
  catalogStructure,
  catalogContent,
  catalogEdits,
  catalogUsage,
  timing,
  taskError,
};
std::string localizedName(CatalogCreatorIssueCategory category);
/// The name of the category's image resource.
std::string imageName(CatalogCreatorIssueCategory category);

/// One kind of issue, with its payload; equal when case and payload are equal.
struct CatalogCreatorIssueSubCategory {
  enum class Case : uint8_t {
    missingConceptInDestination,
    missingFeatureInDestination,
    extraStructureInDestination,
    corruptedDataInSource,
    missingDataInSource,
    unsupportedMasterFormat,
    missingDataInDestination,
    missingFile,
    missingFileInfo,
    mismatchCount,
    info,
    message,
    taskFailed,
    /// Something the destination cannot hold (`DestinationCapabilities`): an allowed loss, reported
    /// for every item it concerns; a run with one is complete but for the items not converted.
    lossInDestination,
  };

  Case which = Case::taskFailed;
  std::string text;                                     // concept, feature, data, format name, description or content
  CatalogObjectType type = CatalogObjectType::library;  // mismatchCount
  int64_t expected = 0;                                 // mismatchCount
  int64_t actual = 0;                                   // mismatchCount
  /// The item itself was converted; only the value the text names was not (a reader's clamped
  /// rating). The issue reads as its case does; the summary lists it with the losses.
  bool ofConvertedItem = false;

  static CatalogCreatorIssueSubCategory missingConceptInDestination(std::string conceptName);
  static CatalogCreatorIssueSubCategory missingFeatureInDestination(std::string featureName);
  static CatalogCreatorIssueSubCategory extraStructureInDestination(std::string dataName);
  static CatalogCreatorIssueSubCategory corruptedDataInSource();
  static CatalogCreatorIssueSubCategory missingDataInSource();
  static CatalogCreatorIssueSubCategory unsupportedMasterFormat(std::string formatName);
  static CatalogCreatorIssueSubCategory missingDataInDestination(std::string description);
  static CatalogCreatorIssueSubCategory missingFile();
  static CatalogCreatorIssueSubCategory missingFileInfo();
  static CatalogCreatorIssueSubCategory mismatchCount(CatalogObjectType type, int64_t expected, int64_t actual);
  static CatalogCreatorIssueSubCategory info(std::string description);
  static CatalogCreatorIssueSubCategory message(std::string content);
  static CatalogCreatorIssueSubCategory taskFailed();
  static CatalogCreatorIssueSubCategory lossInDestination(std::string lossText);
  /// A value of a converted item that did not arrive (missingDataInDestination, `ofConvertedItem`).
  static CatalogCreatorIssueSubCategory valueLost(std::string description);

  bool operator==(const CatalogCreatorIssueSubCategory& other) const;

  /// Fixed English text.
  std::string description() const;
  std::string localizedTitle() const;
  std::string localizedDescription() const;
  std::string localizedList(const std::vector<std::string>& texts, bool sorted) const;
};

/// The case name of an object kind ("videoMaster").
std::string caseName(CatalogObjectType type);

/// Each text as a "• text" line; sorted in plain string order on request.
std::string bulletList(std::vector<std::string> texts, bool sorted);

/// Expected and actual number of one kind of object.
struct CatalogCreatorCount {
  int64_t expected = 0;
  int64_t actual = 0;
  bool operator==(const CatalogCreatorCount&) const = default;
};

/// One row of the issue log: the five columns of the log, then the photo (or other object) the row is
/// about and its file where the row names one, so that a spreadsheet can filter by either.
struct CatalogCreatorIssueRow {
  CatalogCreatorIssueCategory category = CatalogCreatorIssueCategory::taskError;
  CatalogCreatorIssueSubCategory subCategory;
  std::string categoryName;
  std::string issueType;
  std::string objectType;
  std::string catalogObject;
  std::string details;
  std::string name;
  std::string path;
};

/// Quotes a field as RFC 4180 asks: in double quotes, its own quotes doubled, when it holds a comma, a
/// quote, a line break or blanks at either end; as it is otherwise.
std::string csvField(const std::string& text);

/// The outcome of one conversion: counts, issues, timings, and the issue log.
class CatalogCreatorResult {
 public:
  using Clock = std::chrono::system_clock;

  CatalogCreatorResult(int64_t masterCount, int64_t versionCount, int64_t videoCount, int64_t videoVersionCount,
                       int64_t albumsCount, int64_t facesCount, CatalogCreatorMLUsageState stateOfML);

  void addIssue(CatalogCreatorIssueCategory category, const CatalogCreatorIssueSubCategory& subCategory,
                CatalogObjectProxy object);
  /// Adds every issue of `other`, in its order, as one `addIssue` each would.
  void addIssuesOf(const CatalogCreatorResult& other);
  /// The same, taking over `other`'s storage where it is the larger instead of copying it (a large
  /// run's held losses are most of its report); `other` is left without issues.
  void addIssuesOf(CatalogCreatorResult&& other);
  /// Adds the present increments and, for a failed result, a taskFailed issue.
  void addTaskResult(const TaskResult& result);
  void addMismatchCountIssues(const std::string& libraryName,
                              const std::optional<std::vector<CatalogObjectType>>& excluding = std::nullopt);
  void addTimings(Clock::time_point since, const std::string& libraryName);
  /// One issue for what the source's reader holds but does not read (HasUncarriedContent).
  void addUncarriedContentIssues(CatalogHelper* reader, const std::string& libraryName);
  void setActualCount(int64_t count, CatalogObjectType type);
  /// For what arrives though the source's counts did not hold it as such (a motion without its still).
  void addExpectedCount(int64_t count, CatalogObjectType type);
  void removeAllIssues();

  bool isCancelled() const { return isCancelled_; }
  void setIsCancelled(bool cancelled) { isCancelled_ = cancelled; }
  CatalogCreatorMLUsageState stateOfML() const { return stateOfML_; }
  /// Beside the state: the settings that went without their conversion model in this run, one line
  /// each ("white balance: carried as recorded, no model for Aperture → Lightroom Classic"); each is
  /// also an informational issue of the edits, named after the library.
  const std::vector<std::string>& modelShortfalls() const { return modelShortfalls_; }
  void addModelShortfalls(const std::vector<std::string>& lines, const std::string& libraryName);
  Clock::time_point creationDate() const { return creationDate_; }

  CatalogCreatorCount masterCount() const { return masterCount_; }
  CatalogCreatorCount versionCount() const { return versionCount_; }
  CatalogCreatorCount videoCount() const { return videoCount_; }
  CatalogCreatorCount videoVersionCount() const { return videoVersionCount_; }
  CatalogCreatorCount facesCount() const { return facesCount_; }
  CatalogCreatorCount albumsCount() const { return albumsCount_; }
  int64_t extraAlbumsCount() const { return extraAlbumsCount_; }
  int64_t keywordCount() const { return keywordCount_; }
  int64_t stackCount() const { return stackCount_; }
  int64_t previewsCount() const { return previewsCount_; }

  /// Categories present, in the order their first issue was added.
  std::vector<CatalogCreatorIssueCategory> issueCategories() const;
  size_t issueCategoryCount() const { return store_.size(); }
  /// (number of subcategory entries, number of objects) of one category.
  std::pair<size_t, size_t> issueCounts(CatalogCreatorIssueCategory category) const;
  size_t issueCount(CatalogCreatorIssueCategory category, const CatalogCreatorIssueSubCategory& subCategory) const;
  std::map<std::string, size_t> issueCountsByDescription(CatalogCreatorIssueCategory category) const;
  /// The objects recorded under one subcategory, in the order added.
  std::vector<CatalogObjectProxy> issueObjects(CatalogCreatorIssueCategory category,
                                               const CatalogCreatorIssueSubCategory& subCategory) const;
  std::vector<std::string> issueTexts(CatalogCreatorIssueCategory category, bool sorted) const;
  /// Whether an issue records a loss the destination cannot avoid (lossInDestination).
  bool hasLosses() const;
  /// The issue log: a header, then one tab-separated line per recorded object.
  std::optional<std::string> csvData(
      const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories = std::nullopt) const;
  /// The categories the issue log "conversion.log.csv" holds, in its order.
  static const std::vector<CatalogCreatorIssueCategory>& issueLogCategories();
  /// The rows of the issue log, in the order `csvData` writes them.
  std::vector<CatalogCreatorIssueRow> issueRows(
      const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories = std::nullopt) const;
  /// The same rows, made and handed to `visit` one at a time: a large run has a row per version
  /// and line, too many to hold at once.
  void forEachIssueRow(const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories,
                       const std::function<void(const CatalogCreatorIssueRow&)>& visit) const;
  /// "conversion.log.csv" as a spreadsheet reads it: the log's columns and "Name" and "Path",
  /// comma-separated, quoted as RFC 4180 asks, lines ended by CR LF.
  std::string issueLogCSV(
      const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories = std::nullopt) const;
  /// The same text, handed to `write` a line at a time: a large run's log is never held whole.
  void writeIssueLogCSV(const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories,
                        const std::function<void(std::string_view)>& write) const;
  /// Writes the issue log of the categories the conversion screen shows as "conversion.log.csv" in the folder;
  /// throws std::runtime_error naming the file when it cannot be written, the earlier log then kept.
  void writeIssueLog(const std::string& folder) const;
  std::string description() const;
  std::string categorySummary(CatalogCreatorIssueCategory category) const;

  /// The localized length of an interval, hours, minutes and seconds only; none when it cannot be broken down.
  static std::optional<std::string> elapsedTimeText(Clock::time_point from, Clock::time_point to);

 private:
  // An issue's object as kept: its texts by their numbers in `texts_`, so that an item named by
  // many issues (a version under each loss and shortfall line) holds its name once. An object of
  // another shape (an import session's date, a nested reference) is kept whole in `wholeObjects_`.
  // A name is kept as its folder part, the rest, and what follows a ": " ("2021/IMG_0001.CR2:
  // clarity 30" as "2021/", "IMG_0001.CR2" and ": clarity 30"), a file's path as the part before
  // the name of the item it is of: a large run's items share few folders and lost values, each
  // held once.
  struct StoredObject {
    std::uint32_t first = 0;   // the name (after its last "/"), a path, or the index in `wholeObjects_`
    std::uint32_t second = 0;  // the name's folder part, a taskError's description, or a fileOnDisk's reference's name
    std::uint32_t tail = 0;    // the name's part from its first ": " on, as `addTail` keeps it; 0 for the other shapes
    std::uint8_t kind = 0;
    std::uint8_t referenceKind = 0;
    bool whole = false;
    bool pathEndsInReferenceName = false;  // `first` is a fileOnDisk's path without its reference's name
    bool operator==(const StoredObject&) const = default;
  };
  struct Entry {
    CatalogCreatorIssueSubCategory subCategory;
    // Numbers in `objects_`: an item under many issues is kept once, each issue holds its number.
    std::vector<std::uint32_t> objects;
  };
  struct Category {
    CatalogCreatorIssueCategory category;
    std::vector<Entry> entries;
    // Where each kind of issue is in `entries`: a large run adds an issue of its own text for
    // many items, and looking along the list for each made the run quadratic.
    std::unordered_map<std::string, std::size_t> entryIndex;
    std::size_t lastUsed = 0;  // the entry the last issue went to
  };
  const Category* find(CatalogCreatorIssueCategory category) const;
  static std::string issueKey(const CatalogCreatorIssueSubCategory& subCategory);
  static bool sameKey(const CatalogCreatorIssueSubCategory& a, const CatalogCreatorIssueSubCategory& b);
  std::uint32_t store(CatalogObjectProxy&& object);
  CatalogObjectProxy load(std::uint32_t number) const;
  // The number of an object equal to `object` in `objects_`, added when there is none.
  std::uint32_t numberOf(const StoredObject& object);
  std::size_t slotOf(const StoredObject& object) const;
  // Whether `tail` is one of the object's texts: the names' shape only.
  static bool holdsTail(const StoredObject& stored);
  std::uint32_t addTail(std::string_view tail);
  std::string tailText(std::uint32_t tail) const;
  CatalogCreatorCount* countFor(CatalogObjectType type);

  CatalogCreatorCount masterCount_;
  CatalogCreatorCount versionCount_;
  CatalogCreatorCount videoCount_;
  CatalogCreatorCount videoVersionCount_;
  CatalogCreatorCount facesCount_;
  CatalogCreatorCount albumsCount_;
  int64_t extraAlbumsCount_ = 0;
  int64_t keywordCount_ = 0;
  int64_t stackCount_ = 0;
  Clock::time_point creationDate_;
  int64_t previewsCount_ = 0;
  CatalogCreatorMLUsageState stateOfML_;
  std::vector<std::string> modelShortfalls_;
  bool isCancelled_ = false;
  // Insertion order throughout, so the texts and the issue log are deterministic.
  std::vector<Category> store_;
  core::TextPool texts_;
  // Each object once; a deque, so that a large run's table grows without a copy of itself.
  std::deque<StoredObject> objects_;
  // Open addressing over `objects_` (0 free, else number + 1): no node per object.
  std::vector<std::uint32_t> objectSlots_;
  std::vector<CatalogObjectProxy> wholeObjects_;
};

}  // namespace tremoline::kit
