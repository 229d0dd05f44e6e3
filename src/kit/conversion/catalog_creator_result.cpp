/*
 * Collects the outcome of a catalog conversion, expected and actual counts plus issues, and turns
 * it into summaries, rows and a CSV log. Issues are grouped by category, then by kind, then by
 * affected object; they come in through addIssue or in bulk by merging another result. Objects are
 * not kept as they are: store packs each into a small record of numbers that point into a shared
 * text pool, and load rebuilds it for readers. Those numbers mean something only inside the result
 * that made them, so pool, records, slots, whole objects and entries have to change together. A
 * result is created between reading the source and converting it, since its creation time
 * separates the two timings. Expected counts and task results go in next, then the mismatch and
 * timing issues, and the reports are read last.
 */
#include "kit/conversion/catalog_creator_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "kit/conversion/coordinator_task.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

using engine_detail::fillFormat;
using engine_detail::localized;
using SubCase = CatalogCreatorIssueSubCategory::Case;

// ---- categories -------------------------------------------------------------------------------

std::string localizedName(CatalogCreatorIssueCategory category) {
  // An enumerator with no branch here falls through to the empty string, and its heading in rows
  // and summaries is then blank. A new category needs a branch here and in imageName.
  switch (category) {
    case CatalogCreatorIssueCategory::catalogStructure:
      return localized("CatalogCreatorIssueCategory.Structure");
    case CatalogCreatorIssueCategory::catalogContent:
      return localized("CatalogCreatorIssueCategory.Content");
    case CatalogCreatorIssueCategory::catalogEdits:
      return localized("CatalogCreatorIssueCategory.Edits");
    case CatalogCreatorIssueCategory::catalogUsage:
      return localized("CatalogCreatorIssueCategory.Usage");
    case CatalogCreatorIssueCategory::timing:
      return localized("CatalogCreatorIssueCategory.Timing");
    case CatalogCreatorIssueCategory::taskError:
      return localized("CatalogCreatorIssueCategory.TaskError");
  }
  return {};
}

// These names are fixed and not localized. taskError is the one category whose image name,
// "Warning", differs from the last word of its localization key.
std::string imageName(CatalogCreatorIssueCategory category) {
  switch (category) {
    case CatalogCreatorIssueCategory::catalogStructure:
      return "Structure";
    case CatalogCreatorIssueCategory::catalogContent:
      return "Content";
    case CatalogCreatorIssueCategory::catalogEdits:
      return "Edits";
    case CatalogCreatorIssueCategory::catalogUsage:
      return "Usage";
    case CatalogCreatorIssueCategory::timing:
      return "Timing";
    case CatalogCreatorIssueCategory::taskError:
      return "Warning";
  }
  return {};
}

// Plain names, independent of the language, for description(): a count mismatch there reads
// "Mismatch: master - expected:10 - actual:8". Text for users goes through localizedName instead.
std::string caseName(CatalogObjectType type) {
  switch (type) {
    case CatalogObjectType::library:
      return "library";
    case CatalogObjectType::master:
      return "master";
    case CatalogObjectType::version:
      return "version";
    case CatalogObjectType::videoMaster:
      return "videoMaster";
    case CatalogObjectType::videoVersion:
      return "videoVersion";
    case CatalogObjectType::importSession:
      return "importSession";
    case CatalogObjectType::album:
      return "album";
    case CatalogObjectType::face:
      return "face";
    case CatalogObjectType::project:
      return "project";
    case CatalogObjectType::folder:
      return "folder";
    case CatalogObjectType::keyword:
      return "keyword";
    case CatalogObjectType::preset:
      return "preset";
    case CatalogObjectType::adjustment:
      return "adjustment";
    case CatalogObjectType::stack:
      return "stack";
    case CatalogObjectType::preview:
      return "preview";
  }
  return {};
}

// ---- subcategories ----------------------------------------------------------------------------

namespace {
// Sets the case and the text only. The type, the two counts and ofConvertedItem keep their
// defaults, so a factory that needs them sets them on the returned value, as mismatchCount and
// valueLost do.
CatalogCreatorIssueSubCategory make(SubCase which, std::string text = {}) {
  CatalogCreatorIssueSubCategory s;
  s.which = which;
  s.text = std::move(text);
  return s;
}
}  // namespace

CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::missingConceptInDestination(std::string name) {
  return make(SubCase::missingConceptInDestination, std::move(name));
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::missingFeatureInDestination(std::string name) {
  return make(SubCase::missingFeatureInDestination, std::move(name));
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::extraStructureInDestination(std::string name) {
  return make(SubCase::extraStructureInDestination, std::move(name));
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::corruptedDataInSource() {
  return make(SubCase::corruptedDataInSource);
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::missingDataInSource() {
  return make(SubCase::missingDataInSource);
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::unsupportedMasterFormat(std::string name) {
  return make(SubCase::unsupportedMasterFormat, std::move(name));
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::missingDataInDestination(std::string description) {
  return make(SubCase::missingDataInDestination, std::move(description));
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::missingFile() { return make(SubCase::missingFile); }
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::missingFileInfo() {
  return make(SubCase::missingFileInfo);
}
// The numbers are this kind's identity: comparison and grouping look at type, expected and actual
// and leave the text out. Two mismatches for masters, 10 against 8 and 10 against 9, are therefore
// two kinds.
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::mismatchCount(CatalogObjectType type, int64_t expected,
                                                                             int64_t actual) {
  auto s = make(SubCase::mismatchCount);
  s.type = type;
  s.expected = expected;
  s.actual = actual;
  return s;
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::info(std::string description) {
  return make(SubCase::info, std::move(description));
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::message(std::string content) {
  return make(SubCase::message, std::move(content));
}
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::taskFailed() { return make(SubCase::taskFailed); }
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::lossInDestination(std::string lossText) {
  return make(SubCase::lossInDestination, std::move(lossText));
}

// Shares its case with missingDataInDestination, so it gets the same titles and descriptions. The
// ofConvertedItem flag is what makes operator== tell the two apart.
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::valueLost(std::string description) {
  auto s = make(SubCase::missingDataInDestination, std::move(description));
  s.ofConvertedItem = true;
  return s;
}

// Which fields count depends on the case: the numbers for a count mismatch, the text for the
// others. The fields that a case does not use are not compared.
bool CatalogCreatorIssueSubCategory::operator==(const CatalogCreatorIssueSubCategory& other) const {
  if (which != other.which || ofConvertedItem != other.ofConvertedItem) return false;
  if (which == SubCase::mismatchCount)
    return type == other.type && expected == other.expected && actual == other.actual;
  return text == other.text;
}

// Text in one fixed language, used as the map key in issueCountsByDescription. Changing a prefix
// here changes those keys for whoever looks them up.
std::string CatalogCreatorIssueSubCategory::description() const {
  switch (which) {
    case SubCase::missingConceptInDestination:
      return "Missing Concept: " + text;
    case SubCase::missingFeatureInDestination:
      return "Missing Feature: " + text;
    case SubCase::extraStructureInDestination:
      return "Extra Structure: " + text;
    case SubCase::corruptedDataInSource:
      return "Corrupted Data in Source";
    case SubCase::missingDataInSource:
      return "Missing Data in Source";
    case SubCase::unsupportedMasterFormat:
      return "Unsupported master format: " + text;
    case SubCase::missingDataInDestination:
      return "Missing Data: " + text;
    case SubCase::missingFile:
      return "Missing File";
    case SubCase::missingFileInfo:
      return "Missing File Info";
    case SubCase::mismatchCount:
      return "Mismatch: " + caseName(type) + " - expected:" + std::to_string(expected) +
             " - actual:" + std::to_string(actual);
    case SubCase::info:
      return "Info: " + text;
    case SubCase::message:
      return "Message: " + text;
    case SubCase::taskFailed:
      return "Failed Creation Task";
    case SubCase::lossInDestination:
      return "Loss: " + text;
  }
  return {};
}

std::string CatalogCreatorIssueSubCategory::localizedTitle() const {
  switch (which) {
    case SubCase::missingConceptInDestination:
      return localized("CatalogCreatorIssueSubCategory.MissingConcept");
    case SubCase::missingFeatureInDestination:
      return localized("CatalogCreatorIssueSubCategory.MissingFeatureInDestination");
    case SubCase::extraStructureInDestination:
      return localized("CatalogCreatorIssueSubCategory.ExtraStructureInDestination");
    case SubCase::corruptedDataInSource:
      return localized("CatalogCreatorIssueSubCategory.CorruptedDataInSource");
    case SubCase::missingDataInSource:
      return localized("CatalogCreatorIssueSubCategory.MissingDataInSource");
    case SubCase::unsupportedMasterFormat:
      return localized("CatalogCreatorIssueSubCategory.UnsupportedMasterFormat");
    case SubCase::missingDataInDestination:
      return localized("CatalogCreatorIssueSubCategory.MissingDataInDestination");
    case SubCase::missingFile:
      return localized("CatalogCreatorIssueSubCategory.MissingFile");
    case SubCase::missingFileInfo:
      return localized("CatalogCreatorIssueSubCategory.MissingFileInfo");
    case SubCase::mismatchCount:
      // The only title with values filled in. This kind has an empty localizedDescription, so the
      // title has to carry the numbers, and issueTexts relies on that.
      return fillFormat(localized("CatalogCreatorIssueSubCategory.MismatchCount"),
                        {localizedName(type), static_cast<long long>(expected), static_cast<long long>(actual)});
    case SubCase::info:
      return localized("CatalogCreatorIssueSubCategory.Info");
    case SubCase::message:
      return localized("CatalogCreatorIssueSubCategory.Message");
    case SubCase::taskFailed:
      return localized("CatalogCreatorIssueSubCategory.TaskFailed.ShortDescription");
    case SubCase::lossInDestination:
      return localized("CatalogCreatorIssueSubCategory.LossInDestination");
  }
  return {};
}

std::string CatalogCreatorIssueSubCategory::localizedDescription() const {
  // Most kinds differ only in the format string, so the lambda captures this and fills the entry's
  // own text into whichever one is asked for.
  const auto withText = [this](const char* key) { return fillFormat(localized(key), {text}); };
  switch (which) {
    case SubCase::missingConceptInDestination:
      return withText("CatalogCreatorIssueSubCategory.MissingConcept.Description");
    case SubCase::missingFeatureInDestination:
      return withText("CatalogCreatorIssueSubCategory.MissingFeatureInDestination.Description");
    case SubCase::extraStructureInDestination:
      return withText("CatalogCreatorIssueSubCategory.ExtraStructureInDestination.Description");
    case SubCase::unsupportedMasterFormat:
      return withText("CatalogCreatorIssueSubCategory.UnsupportedMasterFormat.Description");
    case SubCase::missingDataInDestination:
      return withText("CatalogCreatorIssueSubCategory.MissingDataInDestination.Description");
    case SubCase::info:
      return withText("CatalogCreatorIssueSubCategory.Info.Description");
    case SubCase::lossInDestination:
      return withText("CatalogCreatorIssueSubCategory.LossInDestination.Description");
    case SubCase::message:
      // Returned without a format around it: the content is taken as finished text, as with the
      // timings, which addTimings has localized and filled before it makes the message.
      return text;
    case SubCase::taskFailed:
      return localized("CatalogCreatorIssueSubCategory.TaskFailed");
    // For these the title says it all. The empty result also becomes the details column of their
    // rows when the object is of an ordinary kind, see forEachIssueRow.
    case SubCase::corruptedDataInSource:
    case SubCase::missingDataInSource:
    case SubCase::missingFile:
    case SubCase::missingFileInfo:
    case SubCase::mismatchCount:
      return {};
  }
  return {};
}

namespace {
// Gives the format that wraps a bulleted list of texts of one case, or null for a case that has
// none. localizedList checks for null; issueTexts does not, and so may pass only cases that have a
// key here.
const char* withLabelsKey(SubCase which) {
  switch (which) {
    case SubCase::missingConceptInDestination:
      return "CatalogCreatorIssueSubCategory.MissingConcept.WithLabels";
    case SubCase::missingFeatureInDestination:
      return "CatalogCreatorIssueSubCategory.MissingFeatureInDestination.WithLabels";
    case SubCase::extraStructureInDestination:
      return "CatalogCreatorIssueSubCategory.ExtraStructureInDestination.WithLabels";
    case SubCase::unsupportedMasterFormat:
      return "CatalogCreatorIssueSubCategory.UnsupportedMasterFormat.WithLabels";
    case SubCase::missingDataInDestination:
      return "CatalogCreatorIssueSubCategory.MissingDataInDestination.WithLabels";
    case SubCase::info:
      return "CatalogCreatorIssueSubCategory.Info.WithLabels";
    case SubCase::lossInDestination:
      return "CatalogCreatorIssueSubCategory.LossInDestination.WithLabels";
    default:
      return nullptr;
  }
}
}  // namespace

// Only the case of this object is used, not its own text. One kind can thus speak for a whole
// group of the same case, whose texts the caller hands in.
std::string CatalogCreatorIssueSubCategory::localizedList(const std::vector<std::string>& texts, bool sorted) const {
  // Messages are complete sentences and are joined with line breaks alone, without bullets,
  // heading or sorting.
  if (which == SubCase::message) {
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (i > 0) joined += "\n";
      joined += texts[i];
    }
    return joined;
  }
  const char* key = withLabelsKey(which);
  // A case without a list format has no use for the texts: they are dropped and the title stands
  // alone.
  if (key == nullptr) return localizedTitle();
  // Information lines keep the order they were given in, even when the caller asks for sorting.
  // issueTexts treats them the same way.
  const bool sort = which == SubCase::info ? false : sorted;
  return fillFormat(localized(key), {bulletList(texts, sort)});
}

// Takes the list by value, so sorting leaves the caller's order alone. The order is that of
// std::string, by bytes, which puts "Zoo" before "apple". Line breaks go between the items only,
// and an empty list gives an empty string.
std::string bulletList(std::vector<std::string> texts, bool sorted) {
  if (sorted) std::sort(texts.begin(), texts.end());
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += "\n";
    out += "\xE2\x80\xA2 " + texts[i];
  }
  return out;
}

// ---- the result -------------------------------------------------------------------------------

CatalogCreatorResult::CatalogCreatorResult(int64_t masterCount, int64_t versionCount, int64_t videoCount,
                                           int64_t videoVersionCount, int64_t albumsCount, int64_t facesCount,
                                           CatalogCreatorMLUsageState stateOfML)
    : masterCount_{masterCount, 0},
      versionCount_{versionCount, 0},
      videoCount_{videoCount, 0},
      videoVersionCount_{videoVersionCount, 0},
      facesCount_{facesCount, 0},
      albumsCount_{albumsCount, 0},
      creationDate_(Clock::now()),
      stateOfML_(stateOfML) {}

// Several source types can share one code, which is why raw values are compared in groups. A
// source without a code gives nullopt, which a caller can tell from a real code.
std::optional<std::string> modelFamilyCode(const CatalogType& source) {
  const auto raw = source.rawValue();
  if (raw == CatalogType::aperture().rawValue() || raw == CatalogType::migratedAperture().rawValue()) return "AA";
  if (raw == CatalogType::lightroom().rawValue()) return "LR";
  if (raw == CatalogType::luminar4().rawValue() || raw == CatalogType::luminarAI().rawValue() ||
      raw == CatalogType::luminarNeo().rawValue()) {
    return "LU";
  }
  return std::nullopt;
}

// Adds each distinct line once for the life of the result, not just once per call:
// modelShortfalls_ remembers what was seen. The lines "a", "b", "a" give two issues, and a later
// call with "b" adds nothing.
void CatalogCreatorResult::addModelShortfalls(const std::vector<std::string>& lines, const std::string& libraryName) {
  const auto library = CatalogObjectProxy::named(CatalogObjectProxy::Case::library, libraryName);
  for (const auto& line : lines) {
    if (std::find(modelShortfalls_.begin(), modelShortfalls_.end(), line) != modelShortfalls_.end()) continue;
    modelShortfalls_.push_back(line);
    addIssue(CatalogCreatorIssueCategory::catalogEdits, CatalogCreatorIssueSubCategory::info(line), library);
  }
}

// Finds or creates the category, then the entry for the kind, then appends the object's number.
// Categories and entries stay in the order of their first issue, which is the order that
// issueCategories and the rows later show.
void CatalogCreatorResult::addIssue(CatalogCreatorIssueCategory category,
                                    const CatalogCreatorIssueSubCategory& subCategory, CatalogObjectProxy object) {
  auto cat = std::find_if(store_.begin(), store_.end(), [&](const Category& c) { return c.category == category; });
  if (cat == store_.end()) {
    store_.push_back(Category{category, {}, {}, 0});
    // The push_back may have moved the storage, so the iterator is taken afresh instead of being
    // reused.
    cat = store_.end() - 1;
  }
  // A run adds the issues of one kind in a row: the last entry used is found without its key.
  if (cat->lastUsed >= cat->entries.size() || !sameKey(cat->entries[cat->lastUsed].subCategory, subCategory)) {
    // The entry count passed here is the position a new entry will get, so the index and the
    // vector agree only if the push_back follows directly whenever the key is new. For a known key
    // the existing position comes back and nothing is added. A new category starts with lastUsed 0
    // and no entries, so it always takes this path first.
    const auto [at, fresh] = cat->entryIndex.try_emplace(issueKey(subCategory), cat->entries.size());
    if (fresh) cat->entries.push_back(Entry{subCategory, {}});
    cat->lastUsed = at->second;
  }
  cat->entries[cat->lastUsed].objects.push_back(store(std::move(object)));
}

// Whether two kinds give equal keys, without making them.
bool CatalogCreatorResult::sameKey(const CatalogCreatorIssueSubCategory& a, const CatalogCreatorIssueSubCategory& b) {
  // Has to answer exactly as comparing two issueKey results would. If one of the two functions
  // takes in another field, the other must too, or the shortcut in addIssue and the index would
  // put the same kind into different entries.
  if (a.which != b.which) return false;
  if (a.which == CatalogCreatorIssueSubCategory::Case::mismatchCount)
    return a.type == b.type && a.expected == b.expected && a.actual == b.actual;
  return a.text == b.text;
}

// Equal kinds give equal keys: the case with its text, or a count mismatch's numbers.
std::string CatalogCreatorResult::issueKey(const CatalogCreatorIssueSubCategory& subCategory) {
  // The case comes first, as one byte, so that an info and a message with the same text do not
  // fall together. The enumerator has to fit in a char for this to hold.
  std::string key(1, static_cast<char>(subCategory.which));
  if (subCategory.which == CatalogCreatorIssueSubCategory::Case::mismatchCount) {
    // The colons keep the numbers apart: type 1 with 23 expected gives "1:23:", type 12 with 3
    // expected gives "12:3:". Without them both would start with "123".
    key += std::to_string(static_cast<int>(subCategory.type)) + ":" + std::to_string(subCategory.expected) + ":" +
           std::to_string(subCategory.actual);
  } else {
    key += subCategory.text;
  }
  return key;
}

// Copies by rebuilding each object and adding it again, because the stored numbers of one result
// are meaningless in another. The other result must not be this one, since addIssue grows the very
// vectors that are being walked.
void CatalogCreatorResult::addIssuesOf(const CatalogCreatorResult& other) {
  for (const auto& category : other.store_)
    for (const auto& entry : category.entries)
      for (const auto& stored : entry.objects) addIssue(category.category, entry.subCategory, other.load(stored));
}

void CatalogCreatorResult::addIssuesOf(CatalogCreatorResult&& other) {
  // Merging a result into itself would move from and then clear its own storage, so this case does
  // nothing.
  if (&other == this) return;
  // The texts' bytes tell the larger storage: a pool of many short texts (a path split from its
  // name) can be the smaller.
  if (other.texts_.byteCount() <= texts_.byteCount() && other.wholeObjects_.size() <= wholeObjects_.size()) {
    addIssuesOf(static_cast<const CatalogCreatorResult&>(other));
    // Both ways through this method leave the other result without issues. Its counts are neither
    // added here nor reset.
    other.removeAllIssues();
    return;
  }
  // Copying the larger storage held both at once. Instead this result's own objects are named
  // again in `other`'s pool and table (their numbers are private), its whole objects go after
  // `other`'s, and its entries stay in front: the order is the one adding each issue would give.
  const auto wholeBefore = static_cast<std::uint32_t>(other.wholeObjects_.size());
  // Translation table from this result's object numbers to those in the other's table. Going
  // object by object does the pool work once, however many entries refer to the same object.
  std::vector<std::uint32_t> renumbered(objects_.size());
  for (std::size_t number = 0; number < objects_.size(); ++number) {
    StoredObject stored = objects_[number];
    if (stored.whole) {
      stored.first += wholeBefore;
    } else {
      // Pool numbers cannot be carried over, so the text is read from this pool and added to the
      // other, which returns its own number for it.
      stored.first = other.texts_.add(texts_.text(stored.first));
      stored.second = other.texts_.add(texts_.text(stored.second));
      // A pooled tail is itself a list of pool numbers, so copying its bytes would point at the
      // wrong texts. It is spelled out with this pool and encoded again with the other one.
      if (holdsTail(stored)) stored.tail = other.addTail(tailText(stored.tail));
    }
    // The other table may already hold an equal record, in which case its number is reused. Whole
    // objects cannot coincide, as their shifted positions are all new.
    renumbered[number] = other.numberOf(stored);
  }
  // The entries are taken out first and their numbers rewritten, so that they fit the tables moved
  // in below. Until those moves are done, this result's numbers and tables do not belong together.
  auto own = std::move(store_);
  for (auto& category : own)
    for (auto& entry : category.entries)
      for (auto& number : entry.objects) number = renumbered[number];
  other.wholeObjects_.reserve(other.wholeObjects_.size() + wholeObjects_.size());
  // Goes after the other's whole objects, in the original order, to match the offset added above.
  for (auto& object : wholeObjects_) other.wholeObjects_.push_back(std::move(object));
  store_ = std::move(own);
  texts_ = std::move(other.texts_);
  objects_ = std::move(other.objects_);
  objectSlots_ = std::move(other.objectSlots_);
  wholeObjects_ = std::move(other.wholeObjects_);
  // The other's entries need no renumbering, because its tables are now this result's tables. What
  // is left is to join categories and kinds.
  for (auto& theirs : other.store_) {
    auto cat =
        std::find_if(store_.begin(), store_.end(), [&](const Category& c) { return c.category == theirs.category; });
    if (cat == store_.end()) {
      // The category moves over as a unit, so its index and lastUsed still match its entries.
      store_.push_back(std::move(theirs));
      continue;
    }
    for (auto& entry : theirs.entries) {
      // As in addIssue, the index gets the position that the next push_back will fill. Entries are
      // only ever appended, so the positions already held in the index, and lastUsed, stay right.
      const auto [at, fresh] = cat->entryIndex.try_emplace(issueKey(entry.subCategory), cat->entries.size());
      if (fresh) {
        cat->entries.push_back(std::move(entry));
      } else {
        auto& objects = cat->entries[at->second].objects;
        // This result's objects are already in the entry, and the other's go behind them, as if
        // they had been added later.
        objects.insert(objects.end(), entry.objects.begin(), entry.objects.end());
        entry.objects = {};
      }
    }
  }
  // The moved-from containers are valid but in no promised state; clearing them makes the other
  // result properly empty and ready for new issues.
  other.removeAllIssues();
}

namespace {
// Tells whether kind and name are all there is to keep. Anything more would be lost in a compact
// record, so store then falls back to the whole object.
bool holdsNameOnly(const CatalogObjectProxy& object) {
  return object.description.empty() && !object.object && !object.date && !object.reference;
}

// The kind of a stored object, as kept in its byte.
template <typename Stored>
CatalogObjectProxy::Case kindOf(const Stored& stored) {
  return static_cast<CatalogObjectProxy::Case>(stored.kind);
}
}  // namespace

bool CatalogCreatorResult::holdsTail(const StoredObject& stored) {
  using Case = CatalogObjectProxy::Case;
  // Only the general compact form fills the tail field. For the other forms the field is not a
  // pool number and must not be looked up.
  return !stored.whole && kindOf(stored) != Case::taskError && kindOf(stored) != Case::fileOnDisk;
}

std::size_t CatalogCreatorResult::slotOf(const StoredObject& object) const {
  // splitmix64's finaliser over the fields: the numbers of similar items are close together.
  std::uint64_t h = (static_cast<std::uint64_t>(object.first) << 32 | object.second) ^
                    (static_cast<std::uint64_t>(object.tail) << 24) ^
                    (static_cast<std::uint64_t>(object.kind) | static_cast<std::uint64_t>(object.referenceKind) << 8 |
                     static_cast<std::uint64_t>(object.whole) << 16 |
                     static_cast<std::uint64_t>(object.pathEndsInReferenceName) << 17);
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
  h ^= h >> 31;
  // Works as a remainder only because the slot count is a power of two: numberOf starts at 64 and
  // doubles. The table must not be empty here.
  const std::size_t mask = objectSlots_.size() - 1;
  // Probes one slot after the other, wrapping at the end. The loop ends because at least half the
  // slots are free, so it meets either an equal record or an empty slot.
  for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = objectSlots_[slot];
    // Slots hold the object number plus one, which leaves zero to mean empty.
    if (held == 0 || objects_[held - 1] == object) return slot;
  }
}

// Returns the number of an equal record if there is one, else appends the record. An item that has
// many issues is thus held once, with each entry keeping just its number.
std::uint32_t CatalogCreatorResult::numberOf(const StoredObject& object) {
  // At most half the slots taken keeps the probes short.
  if (objectSlots_.empty() || (objects_.size() + 1) * 2 > objectSlots_.size()) {
    // The first table has 64 slots. With 32 objects held, the next one gives 33 * 2 = 66, which is
    // over 64, so the table grows to 128.
    objectSlots_.assign(objectSlots_.empty() ? 64 : objectSlots_.size() * 2, 0);
    // A slot depends on the table size, so every record is placed again. The records are distinct,
    // so slotOf finds an empty slot for each.
    for (std::size_t number = 0; number < objects_.size(); ++number)
      objectSlots_[slotOf(objects_[number])] = static_cast<std::uint32_t>(number + 1);
  }
  // Looked up after any growth, since a slot from the smaller table would be wrong in the new one.
  const std::size_t slot = slotOf(object);
  if (objectSlots_[slot] != 0) return objectSlots_[slot] - 1;
  // The slot stores the number plus one in 32 bits; stopping here keeps that sum from wrapping to
  // zero, which would read as an empty slot.
  if (objects_.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
    throw std::length_error("a conversion's report holds at most 4 billion items");
  objects_.push_back(object);
  objectSlots_[slot] = static_cast<std::uint32_t>(objects_.size());
  return static_cast<std::uint32_t>(objects_.size() - 1);
}

// Chooses the smallest form from which load can give back the same object. Splitting names into
// folder, file name and tail lets the pool share the parts that many items have in common. What
// load rebuilds and what is written here have to be changed together.
std::uint32_t CatalogCreatorResult::store(CatalogObjectProxy&& object) {
  using Case = CatalogObjectProxy::Case;
  StoredObject stored;
  stored.kind = static_cast<std::uint8_t>(object.kind);
  // A missing file is compact only when it has a reference, and that reference is itself just a
  // kind and a name: these are the fields the record has room for.
  const bool plainReference = object.kind == Case::fileOnDisk && object.description.empty() && !object.object &&
                              !object.date && object.reference && holdsNameOnly(*object.reference);
  // A description is allowed here, as the record keeps it in its second text. An error that also
  // names an object, a date or a reference is kept whole.
  const bool plainTaskError = object.kind == Case::taskError && !object.object && !object.date && !object.reference;
  // Each kind in the one shape `load` gives it back in; any other goes whole.
  const bool compact = object.kind == Case::fileOnDisk  ? plainReference
                       : object.kind == Case::taskError ? plainTaskError
                                                        : holdsNameOnly(object);
  if (compact && object.kind == Case::taskError) {
    stored.first = texts_.add(object.name);
    stored.second = texts_.add(object.description);
  } else if (compact && object.kind == Case::fileOnDisk) {
    const std::string_view referenceName = object.reference->name;
    std::string_view path = object.name;
    // A path often ends in the name of the item it belongs to. For "/photos/a.jpg" and the
    // reference "a.jpg" the pool gets "/photos/" and "a.jpg", and the flag tells load to join
    // them. A path equal to the name is left unsplit.
    stored.pathEndsInReferenceName =
        !referenceName.empty() && path.size() > referenceName.size() && path.ends_with(referenceName);
    if (stored.pathEndsInReferenceName) path.remove_suffix(referenceName.size());
    stored.first = texts_.add(path);
    stored.second = texts_.add(referenceName);
    stored.referenceKind = static_cast<std::uint8_t>(object.reference->kind);
  } else if (compact) {
    std::string_view name = object.name;
    const auto colon = name.find(": ");
    // The tail starts at the first ": " and includes it. A name without one gets the empty tail.
    stored.tail = addTail(colon == std::string_view::npos ? std::string_view() : name.substr(colon));
    name = name.substr(0, colon);
    const auto slash = name.rfind('/');
    // The folder part keeps its slash, so joining the pieces needs no separator.
    // "Trips/Rome/a.jpg: HSL" splits at 11 into "Trips/Rome/" and "a.jpg", with ": HSL" as the
    // tail.
    const std::size_t split = slash == std::string_view::npos ? 0 : slash + 1;
    stored.second = texts_.add(name.substr(0, split));
    stored.first = texts_.add(name.substr(split));
  } else {
    // For whole objects the first field is a position in wholeObjects_ and not a pool number. Each
    // gets a new position, so equal whole objects are not merged.
    stored.whole = true;
    stored.first = static_cast<std::uint32_t>(wholeObjects_.size());
    wholeObjects_.push_back(std::move(object));
  }
  return numberOf(stored);
}

CatalogObjectProxy CatalogCreatorResult::load(std::uint32_t number) const {
  using Case = CatalogObjectProxy::Case;
  const StoredObject& stored = objects_[number];
  // The flag must be tested before any text is read, because the first field means something else
  // for a whole object.
  if (stored.whole) return wholeObjects_[stored.first];
  const auto kind = kindOf(stored);
  if (kind == Case::taskError) {
    auto object = CatalogObjectProxy::named(kind, std::string(texts_.text(stored.first)));
    object.description = texts_.text(stored.second);
    return object;
  }
  if (kind == Case::fileOnDisk) {
    std::string referenceName(texts_.text(stored.second));
    std::string path(texts_.text(stored.first));
    // Puts back the ending that store cut off. The reference name is still needed below, so it is
    // moved only afterwards.
    if (stored.pathEndsInReferenceName) path += referenceName;
    auto object = CatalogObjectProxy::named(kind, std::move(path));
    object.reference = std::make_shared<const CatalogObjectProxy>(
        CatalogObjectProxy::named(static_cast<Case>(stored.referenceKind), std::move(referenceName)));
    return object;
  }
  // The folder part sits in the second text and the file name in the first, hence the reversed
  // order.
  std::string name(texts_.text(stored.second));
  name += texts_.text(stored.first);
  name += tailText(stored.tail);
  return CatalogObjectProxy::named(kind, std::move(name));
}

// A tail (": clarity 30, HSL, vignette") is a list of the few values a run loses, in ever new
// combinations and with their numbers: each value is kept once in the pool, and the tail as the
// list of their numbers, seven bits a byte, pooled too. No tail is the empty list.
std::uint32_t CatalogCreatorResult::addTail(std::string_view tail) {
  std::string numbers;
  if (!tail.empty()) {
    // Drops the leading ": ", which tailText writes again. A tail that is not empty must therefore
    // start with those two characters, as the one cut out by store does.
    tail.remove_prefix(2);
    for (;;) {
      const auto comma = tail.find(", ");
      std::uint32_t number = texts_.add(tail.substr(0, comma));
      // The low seven bits go first, and the high bit says that more follow. Number 300 becomes
      // the bytes 0xAC and 0x02: 300 & 0x7f is 44, or 0x2C, with 0x80 added, and 300 >> 7 is 2.
      for (; number >= 0x80; number >>= 7) numbers.push_back(static_cast<char>(0x80 | (number & 0x7f)));
      numbers.push_back(static_cast<char>(number));
      // The last value has no comma behind it. Empty values between commas are kept too, so the
      // tail reads back unchanged.
      if (comma == std::string_view::npos) break;
      tail.remove_prefix(comma + 2);
    }
  }
  return texts_.add(numbers);
}

std::string CatalogCreatorResult::tailText(std::uint32_t tail) const {
  const std::string_view numbers = texts_.text(tail);
  std::string text;
  std::uint32_t number = 0;
  int shift = 0;
  for (const char byte : numbers) {
    // Reads what addTail wrote: 0xAC gives 44, then 0x02 shifted by 7 gives 256, together 300. The
    // cast to unsigned char keeps a byte with its high bit set from being sign-extended.
    number |= static_cast<std::uint32_t>(static_cast<unsigned char>(byte) & 0x7f) << shift;
    shift += 7;
    if ((static_cast<unsigned char>(byte) & 0x80) != 0) continue;
    // The first value brings back the ": " and the later ones the ", ". An empty list never gets
    // here and gives an empty text.
    text += text.empty() ? ": " : ", ";
    text += texts_.text(number);
    number = 0;
    shift = 0;
  }
  return text;
}

// Increments are added before success is looked at, so a failed task still counts for what it
// reports as done. Previews, keywords, extra albums and stacks are plain totals with no expected
// number to compare with.
void CatalogCreatorResult::addTaskResult(const TaskResult& result) {
  if (auto v = result.masterIncrement()) masterCount_.actual += *v;
  if (auto v = result.versionIncrement()) versionCount_.actual += *v;
  if (auto v = result.previewIncrement()) previewsCount_ += *v;
  if (auto v = result.videoMasterIncrement()) videoCount_.actual += *v;
  if (auto v = result.videoVersionIncrement()) videoVersionCount_.actual += *v;
  if (auto v = result.faceIncrement()) facesCount_.actual += *v;
  if (auto v = result.albumIncrement()) albumsCount_.actual += *v;
  if (auto v = result.keywordIncrement()) keywordCount_ += *v;
  if (auto v = result.extraAlbumIncrement()) extraAlbumsCount_ += *v;
  if (auto v = result.stackIncrement()) stackCount_ += *v;
  if (result.success()) return;
  const std::string name = result.failedTaskName().value_or(platform::localized("Not available", "Not available"));
  // With a reason the object is a task error that carries the text. Without one it is a bare task,
  // for which forEachIssueRow writes a general sentence.
  if (auto reason = result.failureReason()) {
    addIssue(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed(),
             CatalogObjectProxy::taskError(name, *reason, result.failureObject()));
  } else {
    addIssue(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed(),
             CatalogObjectProxy::named(CatalogObjectProxy::Case::task, name));
  }
}

// Maps a type to its pair of expected and actual counts. Types without a pair give null, which
// makes setActualCount and addExpectedCount ignore them.
CatalogCreatorCount* CatalogCreatorResult::countFor(CatalogObjectType type) {
  switch (type) {
    case CatalogObjectType::master:
      return &masterCount_;
    case CatalogObjectType::version:
      return &versionCount_;
    case CatalogObjectType::videoMaster:
      return &videoCount_;
    case CatalogObjectType::videoVersion:
      return &videoVersionCount_;
    case CatalogObjectType::album:
      return &albumsCount_;
    case CatalogObjectType::face:
      return &facesCount_;
    default:
      return nullptr;
  }
}

void CatalogCreatorResult::addMismatchCountIssues(const std::string& libraryName,
                                                  const std::optional<std::vector<CatalogObjectType>>& excluding) {
  // The result of countFor is dereferenced without a check, so this list may hold only types that
  // have a count there.
  for (auto type : {CatalogObjectType::master, CatalogObjectType::version, CatalogObjectType::videoMaster,
                    CatalogObjectType::videoVersion, CatalogObjectType::album, CatalogObjectType::face}) {
    // Leaving out the exclusion list and passing an empty one have the same effect: all six types
    // are compared.
    if (excluding && std::find(excluding->begin(), excluding->end(), type) != excluding->end()) continue;
    const CatalogCreatorCount count = *countFor(type);
    if (count.actual == count.expected) continue;
    addIssue(CatalogCreatorIssueCategory::catalogContent,
             CatalogCreatorIssueSubCategory::mismatchCount(type, count.expected, count.actual),
             CatalogObjectProxy::named(CatalogObjectProxy::Case::library, libraryName));
  }
}

// Puts everything into one issue for the library. Items with the counts 3, 0 and 2 give a text
// such as "3 x, 2 y". A reader that does not offer the capability, or has nothing to report, adds
// no issue.
void CatalogCreatorResult::addUncarriedContentIssues(CatalogHelper* reader, const std::string& libraryName) {
  auto* uncarried = capability<HasUncarriedContent>(reader);
  if (!uncarried) return;
  std::string items;
  try {
    for (const auto& item : uncarried->uncarriedItems()) {
      if (item.count <= 0) continue;
      items += (items.empty() ? "" : ", ") + std::to_string(item.count) + " " + item.what;
    }
  } catch (const std::exception& error) {
    // The error text replaces whatever was gathered up to then, so a half-finished list is not
    // shown as complete. The exception goes no further and the report can still be finished.
    items = localizedDescriptionOf(error);
  }
  if (items.empty()) return;
  addIssue(CatalogCreatorIssueCategory::catalogContent,
           CatalogCreatorIssueSubCategory::missingDataInDestination(
               fillFormat(localized("CatalogCreator.Message.NotCarried"), {items})),
           CatalogObjectProxy::named(CatalogObjectProxy::Case::library, libraryName));
}

void CatalogCreatorResult::addTimings(Clock::time_point since, const std::string& libraryName) {
  // Read once and used for both spans that end now, so parsing and conversion time add up to the
  // total.
  const auto end = Clock::now();
  const auto add = [&](const char* key, Clock::time_point from, Clock::time_point to) {
    // No text means no issue: a span that is not a finite number is left out.
    if (auto text = elapsedTimeText(from, to)) {
      addIssue(CatalogCreatorIssueCategory::timing,
               CatalogCreatorIssueSubCategory::message(fillFormat(localized(key), {*text})),
               CatalogObjectProxy::named(CatalogObjectProxy::Case::library, libraryName));
    }
  };
  // The creation time of this result marks the end of reading the source, so the object must be
  // made right after that and before the conversion starts.
  add("Timing.ParsingTime", since, creationDate_);
  add("Timing.ConversionTime", creationDate_, end);
  add("Timing.TotalTime", since, end);
}

std::optional<std::string> CatalogCreatorResult::elapsedTimeText(Clock::time_point from, Clock::time_point to) {
  const double seconds = std::chrono::duration<double>(to - from).count();
  if (!std::isfinite(seconds)) return std::nullopt;
  // Whole days and longer units are dropped, as a calendar breakdown read for its hour part gives.
  const auto total = static_cast<long long>(seconds);
  // For 93784 seconds, a day, 2 hours, 3 minutes and 4 seconds, this gives 26 % 24 = 2, then 1563
  // % 60 = 3 and 93784 % 60 = 4.
  const long long h = (total / 3600) % 24;
  const long long m = (total / 60) % 60;
  const long long s = total % 60;
  if (h >= 1)
    return fillFormat(localized("Timing.ElapsedTimeHHMMSS", "%d hours, %d minutes and %d seconds"), {h, m, s});
  if (m >= 1) return fillFormat(localized("Timing.ElapsedTimeMMSS", "%d minutes and %d seconds"), {m, s});
  if (s >= 1) return fillFormat(localized("Timing.ElapsedTimeSS", "%d seconds"), {s});
  // Reached for spans under a second, as the fraction was cut off above, and also when the end
  // lies before the start, since no part is then above zero.
  return localized("Timing.LessThanASecond");
}

void CatalogCreatorResult::setActualCount(int64_t count, CatalogObjectType type) {
  if (auto* c = countFor(type)) c->actual = count;
}

void CatalogCreatorResult::addExpectedCount(int64_t count, CatalogObjectType type) {
  if (auto* c = countFor(type)) c->expected += count;
}

// The stored numbers refer from entries to records and from records to texts, so these containers
// are emptied together. Counts and creation time stay.
void CatalogCreatorResult::removeAllIssues() {
  store_.clear();
  texts_ = {};
  objects_.clear();
  objectSlots_.clear();
  wholeObjects_.clear();
}

// The pointer leads into store_ and is good only until a category is added or the issues are
// cleared.
const CatalogCreatorResult::Category* CatalogCreatorResult::find(CatalogCreatorIssueCategory category) const {
  for (const auto& c : store_) {
    if (c.category == category) return &c;
  }
  return nullptr;
}

std::vector<CatalogCreatorIssueCategory> CatalogCreatorResult::issueCategories() const {
  std::vector<CatalogCreatorIssueCategory> out;
  for (const auto& c : store_) out.push_back(c.category);
  return out;
}

// The first number is the count of kinds, the second the count of objects over all of them;
// categorySummary relies on that order.
std::pair<size_t, size_t> CatalogCreatorResult::issueCounts(CatalogCreatorIssueCategory category) const {
  const auto* c = find(category);
  if (c == nullptr) return {0, 0};
  size_t objects = 0;
  for (const auto& e : c->entries) objects += e.objects.size();
  return {c->entries.size(), objects};
}

size_t CatalogCreatorResult::issueCount(CatalogCreatorIssueCategory category,
                                        const CatalogCreatorIssueSubCategory& subCategory) const {
  const auto* c = find(category);
  if (c == nullptr) return 0;
  for (const auto& e : c->entries) {
    // Compares with operator==, so the caller must give the same text or, for a mismatch, the same
    // numbers as the issue was added with.
    if (e.subCategory == subCategory) return e.objects.size();
  }
  return 0;
}

std::vector<CatalogObjectProxy> CatalogCreatorResult::issueObjects(
    CatalogCreatorIssueCategory category, const CatalogCreatorIssueSubCategory& subCategory) const {
  const auto* c = find(category);
  if (c == nullptr) return {};
  std::vector<CatalogObjectProxy> objects;
  for (const auto& e : c->entries) {
    if (!(e.subCategory == subCategory)) continue;
    objects.reserve(e.objects.size());
    // The objects are rebuilt copies, so changing them leaves the result as it is.
    for (const auto& stored : e.objects) objects.push_back(load(stored));
    break;
  }
  return objects;
}

std::map<std::string, size_t> CatalogCreatorResult::issueCountsByDescription(
    CatalogCreatorIssueCategory category) const {
  std::map<std::string, size_t> out;
  const auto* c = find(category);
  if (c == nullptr) return out;
  // Adds to the sum rather than setting it, so entries that read the same would be counted
  // together.
  for (const auto& e : c->entries) out[e.subCategory.description()] += e.objects.size();
  return out;
}

std::vector<std::string> CatalogCreatorResult::issueTexts(CatalogCreatorIssueCategory category, bool sorted) const {
  std::vector<std::string> out;
  const auto* c = find(category);
  if (c == nullptr) return out;
  // Collects the texts of kinds that share one heading. The other kinds go straight to the output
  // in the order of their entries, so they come before all grouped lists.
  std::map<SubCase, std::vector<std::string>> pending;
  for (const auto& e : c->entries) {
    const auto& s = e.subCategory;
    switch (s.which) {
      case SubCase::missingConceptInDestination:
      case SubCase::missingFeatureInDestination:
      case SubCase::extraStructureInDestination:
      case SubCase::unsupportedMasterFormat:
      case SubCase::missingDataInDestination:
      case SubCase::info:
      case SubCase::lossInDestination:
        pending[s.which].push_back(s.text);
        break;
      case SubCase::mismatchCount:
        out.push_back(s.localizedTitle());
        break;
      case SubCase::message:
        out.push_back(s.text);
        break;
      case SubCase::taskFailed:
        out.push_back(s.localizedDescription());
        break;
      case SubCase::corruptedDataInSource:
      case SubCase::missingDataInSource:
      case SubCase::missingFile:
      case SubCase::missingFileInfo:
        out.push_back(s.localizedTitle());
        break;
    }
  }
  // Fixes the order of the grouped lists and which of them follow the `sorted` argument. A case
  // that is collected above needs a line here, or its texts never reach the output, and a key in
  // withLabelsKey.
  const std::pair<SubCase, bool> order[] = {
      {SubCase::missingConceptInDestination, sorted},
      {SubCase::missingFeatureInDestination, sorted},
      {SubCase::extraStructureInDestination, sorted},
      {SubCase::missingDataInDestination, sorted},
      {SubCase::lossInDestination, false},
      {SubCase::info, false},
      {SubCase::unsupportedMasterFormat, false},
  };
  for (const auto& [which, sort] : order) {
    auto it = pending.find(which);
    if (it == pending.end() || it->second.empty()) continue;
    out.push_back(fillFormat(localized(withLabelsKey(which)), {bulletList(it->second, sort)}));
  }
  return out;
}

bool CatalogCreatorResult::hasLosses() const {
  for (const auto& category : store_)
    for (const auto& entry : category.entries)
      if (entry.subCategory.which == SubCase::lossInDestination) return true;
  return false;
}

namespace {

// A field of the log must not break its line: tabs and line breaks become blanks.
std::string logField(std::string text) {
  for (auto& ch : text) {
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  }
  return text;
}

}  // namespace

namespace {

// The file a failure names: its first quoted absolute path ("… for '/a/b.jpg': …"), else the path
// that ends it ("No item to copy at /a/b.jpg"). A name may hold an apostrophe ("Mum's party"): the
// quote that closes the path is the one before ": ", else the last.
std::string quotedPathIn(const std::string& text) {
  // The search pattern takes in the slash, so quoted words that are not absolute paths are passed
  // over. The offset then skips the quote alone and keeps the slash.
  if (const auto start = text.find("'/"); start != std::string::npos) {
    // In "for '/a/Mum's party/b.jpg': denied" the apostrophe is not followed by a colon and a
    // blank, so the match is the quote after "b.jpg".
    auto end = text.find("': ", start + 1);
    if (end == std::string::npos) end = text.rfind('\'');
    // If the opening quote is the only one, the backward search finds that same quote. The
    // comparison rejects it and the " at /" form is tried.
    if (end != std::string::npos && end > start) return text.substr(start + 1, end - start - 1);
  }
  // Skips the four characters of " at " and keeps the slash that starts the path.
  if (const auto at = text.find(" at /"); at != std::string::npos) return text.substr(at + 4);
  return {};
}

std::string lastPathComponent(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // A path that ends in a slash gives an empty name; text without a slash is returned as it is.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string csvField(const std::string& text) {
  // Separators, quotes and line breaks would split the field, and blanks at either end may be
  // dropped by a reader, so these call for quoting. The emptiness test guards front() and back().
  const bool plain = text.find_first_of(",\"\r\n") == std::string::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return text;
  std::string out = "\"";
  for (const char ch : text) {
    // A quote inside the field is doubled: 5" disk is written as "5"" disk".
    if (ch == '"') out += '"';
    out += ch;
  }
  return out + "\"";
}

const std::vector<CatalogCreatorIssueCategory>& CatalogCreatorResult::issueLogCategories() {
  // Usage and timing are left out of the log. The list order is also the order of the rows, and
  // the static lives on, so returning a reference is fine.
  static const std::vector<CatalogCreatorIssueCategory> categories{
      CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueCategory::catalogStructure,
      CatalogCreatorIssueCategory::catalogEdits, CatalogCreatorIssueCategory::taskError};
  return categories;
}

std::vector<CatalogCreatorIssueRow> CatalogCreatorResult::issueRows(
    const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories) const {
  std::vector<CatalogCreatorIssueRow> rows;
  // Holds all rows in memory at once. For a large report forEachIssueRow hands them over one at a
  // time.
  forEachIssueRow(categories, [&rows](const CatalogCreatorIssueRow& row) { rows.push_back(row); });
  return rows;
}

void CatalogCreatorResult::forEachIssueRow(const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories,
                                           const std::function<void(const CatalogCreatorIssueRow&)>& visit) const {
  // Without a list the categories come in the order they were first used, with one in the order of
  // the list. Categories that have no issues are skipped.
  const auto list = categories ? *categories : issueCategories();
  for (const auto category : list) {
    const auto* c = find(category);
    if (c == nullptr) continue;
    const std::string categoryName = localizedName(category);
    for (const auto& e : c->entries) {
      // Title and description are the same for all objects of the entry, so they are looked up
      // once and not per row.
      const std::string entryDescription = e.subCategory.localizedDescription();
      const std::string title = e.subCategory.localizedTitle();
      for (const auto& stored : e.objects) {
        const CatalogObjectProxy object = load(stored);
        CatalogCreatorIssueRow row;
        row.category = category;
        row.subCategory = e.subCategory;
        row.categoryName = categoryName;
        row.issueType = title;
        row.objectType = object.localizedTypeName();
        row.catalogObject = object.displayName();
        row.name = row.catalogObject;
        switch (object.kind) {
          case CatalogObjectProxy::Case::fileOnDisk:
            // The reference can be absent in an object that was stored whole; the sentence then
            // has an empty type name.
            row.details =
                fillFormat(localized("CatalogObjectType.FileOnDisk.Missing", "Missing %@ at path: %@"),
                           {object.reference ? object.reference->localizedTypeName() : std::string(), object.name});
            row.path = object.name;
            // An object without a display name is still listed under its file name.
            if (row.name.empty()) row.name = lastPathComponent(object.name);
            break;
          case CatalogObjectProxy::Case::taskError:
            row.details = object.description;
            row.path = quotedPathIn(object.description);
            // The object named by the failure has priority; otherwise the name comes from the path
            // found in the text, and is empty when there is none.
            row.name = object.object.value_or(lastPathComponent(row.path));
            break;
          case CatalogObjectProxy::Case::task:
            row.details = fillFormat(
                localized("CatalogObjectType.Task.UnknownError", "An unkown error was raised when performing '%@'"),
                {object.name});
            // The object here is a task and not an item of the catalog, so the name column stays
            // empty while catalogObject keeps the task.
            row.name.clear();
            break;
          default:
            row.details = entryDescription;
            break;
        }
        // The row lives only for this call, so a visitor that wants to keep it must copy it, as
        // issueRows does.
        visit(row);
      }
    }
  }
}

std::optional<std::string> CatalogCreatorResult::csvData(
    const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories) const {
  std::string text = localized("CatalogCreatorResult.CSV.HeaderColumnNames");
  forEachIssueRow(categories, [&text](const CatalogCreatorIssueRow& row) {
    // Tabs separate the five fields, and logField keeps tabs and line breaks out of them, so each
    // row stays on one line.
    text += logField(row.categoryName) + "\t" + logField(row.issueType) + "\t" + logField(row.objectType) + "\t" +
            logField(row.catalogObject) + "\t" + logField(row.details) + "\n";
  });
  return text;
}

std::string CatalogCreatorResult::issueLogCSV(
    const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories) const {
  std::string text;
  writeIssueLogCSV(categories, [&text](std::string_view line) { text += line; });
  return text;
}

void CatalogCreatorResult::writeIssueLogCSV(const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories,
                                            const std::function<void(std::string_view)>& write) const {
  // The string table's column titles, blanks after the commas dropped, and the two columns a filter needs.
  std::string header = localized("CatalogCreatorResult.CSV.HeaderColumnNames");
  while (!header.empty() && (header.back() == '\n' || header.back() == '\r')) header.pop_back();
  std::vector<std::string> columns;
  for (std::size_t from = 0;;) {
    const auto comma = header.find(',', from);
    // Turns "A, B" into "A" and "B". An empty title line still gives one empty column, since the
    // push comes before the check for the last comma.
    std::string column = header.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    while (!column.empty() && column.front() == ' ') column.erase(column.begin());
    while (!column.empty() && column.back() == ' ') column.pop_back();
    columns.push_back(column);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Rows carry seven fields, ending in name and path. The titles line up only if the string table
  // supplies five before these two.
  columns.push_back(localized("CatalogCreatorResult.CSV.NameColumn", "Name"));
  columns.push_back(localized("CatalogCreatorResult.CSV.PathColumn", "Path"));
  // One buffer for every line: the rows come by the million.
  std::string line;
  const auto add = [&line](const std::string& field, bool first) {
    if (!first) line += ',';
    line += csvField(field);
  };
  for (std::size_t i = 0; i < columns.size(); ++i) add(columns[i], i == 0);
  line += "\r\n";
  write(line);
  forEachIssueRow(categories, [&](const CatalogCreatorIssueRow& row) {
    // Clearing empties the text but does not hand back the buffer. The view given to write is
    // therefore valid only during that call.
    line.clear();
    add(row.categoryName, true);
    for (const auto* field : {&row.issueType, &row.objectType, &row.catalogObject, &row.details, &row.name, &row.path})
      add(*field, false);
    line += "\r\n";
    write(line);
  });
}

void CatalogCreatorResult::writeIssueLog(const std::string& folder) const {
  const std::string path = folder + "/conversion.log.csv";
  // Written beside the log and renamed over it once whole: a failed write keeps the earlier log.
  std::string temporary = folder + "/.conversion.log.csv.XXXXXX";
  // mkstemp replaces the X's in place, so `temporary` holds the real file name from here on. The
  // file sits in the log's own folder because rename cannot cross file systems.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw std::runtime_error("Cannot write the issue log " + path);
  bool failed = false;
  std::string pending;
  // Writes the whole buffer, going on after short writes and interrupted calls. After a failure it
  // only empties the buffer, so the remaining rows pass through without being written and the
  // error is raised once at the end.
  const auto flush = [&] {
    for (std::size_t done = 0; !failed && done < pending.size();) {
      const ssize_t written = ::write(fd, pending.data() + done, pending.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failed = true;
        break;
      }
      done += static_cast<std::size_t>(written);
    }
    pending.clear();
  };
  try {
    writeIssueLogCSV(issueLogCategories(), [&](std::string_view line) {
      pending.append(line);
      // Gathers about 64 KiB per write instead of making a system call for each line. What is left
      // over goes out in the flush after the loop.
      if (pending.size() >= (std::size_t{1} << 16)) flush();
    });
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  flush();
  // mkstemp creates the file readable by its owner only; this gives the log ordinary read
  // permissions before it gets its final name.
  if (::fchmod(fd, 0644) != 0) failed = true;
  // A write error may be reported only when the file is closed, so this counts as a failure too.
  if (::close(fd) != 0) failed = true;
  // The rename is not tried after a failure, so an incomplete file cannot take the place of the
  // log. In either case the temporary file is removed before the error is thrown.
  if (failed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("Cannot write the issue log " + path);
  }
}

std::string CatalogCreatorResult::categorySummary(CatalogCreatorIssueCategory category) const {
  const auto [entries, objects] = issueCounts(category);
  // Ten objects under three kinds read "[10 in 3 subcategories]" after the category name.
  return localizedName(category) + " [" + std::to_string(objects) + " in " + std::to_string(entries) +
         " subcategories]";
}

namespace {
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20) {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(ch)));
          out += buffer;
        } else {
          out.push_back(ch);
        }
    }
  }
  return out + "\"";
}
}  // namespace

std::string CatalogCreatorResult::description() const {
  const auto pair = [](const char* label, const CatalogCreatorCount& c) {
    return std::string(label) + std::to_string(c.actual) + " out of " + std::to_string(c.expected);
  };
  std::string out = std::string("[Cancelled]: ") + (isCancelled_ ? "yes" : "no");
  out += pair("\n[Masters]: ", masterCount_);
  out += pair("\n[Versions]: ", versionCount_);
  out += pair("\n[Videos]: ", videoCount_);
  out += pair("\n[VideoVersions]: ", videoVersionCount_);
  out += pair("\n[Albums]: ", albumsCount_);
  out += pair("\n[Faces]: ", facesCount_);
  out += "\n[Keywords]: " + std::to_string(keywordCount_);
  out += "\n[Stacks]: " + std::to_string(stackCount_);
  out += "\n[Issues]: " + std::to_string(store_.size()) + " categorie(s)\n";
  // Sorted by localized name in a separate list, which makes the text independent of the order in
  // which issues arrived and leaves store_ in its own order for the rows.
  std::vector<std::pair<std::string, CatalogCreatorIssueCategory>> named;
  for (const auto& c : store_) named.emplace_back(localizedName(c.category), c.category);
  std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out += "[";
  for (size_t i = 0; i < named.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(categorySummary(named[i].second));
  }
  out += "]";
  return out;
}

}  // namespace tremoline::kit
