/*
 * Turns a reader's answers about what changed since a reference moment into plain identifier sets,
 * next to the small value types for counts, options and sync results. CatalogIncrementalChange
 * asks its reader on first read and caches the answer, including the fallback after a failure, so
 * an instance describes one comparison and is not refreshed. Answers given as ChangedEntities go
 * through resolve, which combines them with the reader's current identifiers and those of the
 * earlier snapshot. The JSON decoders report bad input as DecodingError.
 */
#include "kit/reader/change_detection.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "kit/model/coding_error.h"
#include "kit/model/model_log.h"

namespace tremoline::kit {

namespace {

// The switch has no default, so a compiler can warn when an enumerator is added without a name
// here; the last return covers values outside the enumerators.
const char* changeErrorName(CatalogHelperChangeError::Case c) {
  switch (c) {
    case CatalogHelperChangeError::Case::failedToAccessHistory:
      return "CatalogHelperChangeError.failedToAccessHistory";
    case CatalogHelperChangeError::Case::failedToComputeFingerprint:
      return "CatalogHelperChangeError.failedToComputeFingerprint";
    case CatalogHelperChangeError::Case::failedToLoadTheCatalog:
      return "CatalogHelperChangeError.failedToLoadTheCatalog";
  }
  return "CatalogHelperChangeError";
}

std::string joinedSorted(const std::set<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += ",";
    out += id;
  }
  return out;
}

// std::set_difference needs both ranges sorted the same way, which std::set guarantees. Results
// arrive in ascending order, so the end of the output is the right insertion hint. {a,b,c} minus
// {b} gives {a,c}.
std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

std::set<std::string> intersect(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
  return out;
}

std::string isoUTC(std::chrono::system_clock::time_point date) {
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  // Rounds down for dates before 1970 too, so that the millisecond part stays within 0 to 999. For
  // -1 ms, (-1 - 999) / 1000 is -1 second and the rest is 999, printed as 23:59:59.999 on
  // 1969-12-31; plain division would give second 0 and rest -1.
  std::time_t seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
  int rest = static_cast<int>(millis - static_cast<long long>(seconds) * 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, rest);
  return buffer;
}

// Keeps log text bounded: a set of 250 identifiers prints the first 100 in sorted order and then "
// and 150 more". An absent set prints "none" while an empty set prints nothing, so unknown and
// unchanged stay distinguishable.
std::string setText(const std::optional<std::set<std::string>>& ids) {
  if (!ids) return "none";
  if (ids->size() < 100) return joinedSorted(*ids);
  std::string out;
  std::size_t i = 0;
  for (const auto& id : *ids) {
    if (i == 100) break;
    if (i > 0) out += ",";
    out += id;
    ++i;
  }
  return out + " and " + std::to_string(ids->size() - 100) + " more";
}

}  // namespace

CatalogHelperChangeError::CatalogHelperChangeError(Case errorCase)
    : KitError(changeErrorName(errorCase)), case_(errorCase) {}

std::int64_t CatalogChangeCounts::total() const {
  std::int64_t sum = 0;
  for (auto value :
       {addedMasters, deletedMasters, addedVersions, deletedVersions, modifiedVersions, structureChanges}) {
    // Each partial sum is checked, because signed overflow is undefined behaviour in C++ and could
    // not be detected reliably after the addition.
    if (__builtin_add_overflow(sum, value, &sum)) throw std::overflow_error("CatalogChangeCounts total overflows");
  }
  return sum;
}

std::string CatalogChangeCounts::description() const {
  return "addedMasters: " + std::to_string(addedMasters) + ", deletedMasters: " + std::to_string(deletedMasters) +
         ", addedVersions: " + std::to_string(addedVersions) + ", deletedVersions: " + std::to_string(deletedVersions) +
         ", modifiedVersions: " + std::to_string(modifiedVersions) +
         ", structureChanges: " + std::to_string(structureChanges);
}

// The set means different things by kind: candidates for some, the changed entities for exact, the
// excluded ones for notIn. A caller must therefore look at kind as well before using it.
std::optional<std::set<std::string>> ChangedEntities::identifiers() const {
  if (kind == Case::someUnknown) return std::nullopt;
  return ids;
}

std::string ChangedEntities::description() const {
  switch (kind) {
    case Case::some:
      return "some in " + joinedSorted(ids);
    case Case::exact:
      return "exact in list[ " + joinedSorted(ids) + "]";
    case Case::notIn:
      return "not in list[ " + joinedSorted(ids) + "]";
    case Case::someUnknown:
      return "unknown list of changes (full diff required)";
  }
  return {};
}

std::string CatalogSyncOptions::description() const {
  // A flag is shown as true only when contains finds its bit: a raw value of 12 is 4 + 8, so
  // account and catalog are true, assets and structures false.
  auto flag = [this](std::uint32_t member) { return contains(member) ? "true" : "false"; };
  return std::string("Catalog sync options:\naccount: ") + flag(kAccount) + "\ncatalog: " + flag(kCatalog) +
         "\nassets: " + flag(kAssets) + "\nstructures: " + flag(kStructures);
}

CatalogSyncOptions CatalogSyncOptions::decodeJSON(std::string_view json) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw DecodingError(std::string("CatalogSyncOptions: not JSON: ") + e.what());
  }
  // Negative numbers, fractions and strings all fail this test.
  if (!value.is_number_unsigned()) throw DecodingError("CatalogSyncOptions: expected an unsigned number");
  auto raw = value.get<std::uint64_t>();
  // The value is read as 64 bits so that this test can see what does not fit; narrowing first
  // would turn 4294967296 into 0, the same as no options. Bits without a named option are kept.
  if (raw > 0xFFFFFFFFu) throw DecodingError("CatalogSyncOptions: value out of range");
  return {static_cast<std::uint32_t>(raw)};
}

// The static is built once, on the first call, and each call returns a reference to that same
// object, so callers may hold on to it without copying.
const NeedSyncResult& NeedSyncResult::required() {
  static const NeedSyncResult value{true, std::nullopt, std::nullopt};
  return value;
}

const NeedSyncResult& NeedSyncResult::notRequired() {
  static const NeedSyncResult value{false, std::nullopt, std::nullopt};
  return value;
}

std::string NeedSyncResult::encodeJSON() const {
  nlohmann::ordered_json value;
  value["needsSync"] = needsSync;
  // An absent optional leaves its key out instead of writing null; decodeJSON accepts both forms
  // as absent.
  if (eventsCount) value["eventsCount"] = *eventsCount;
  if (localizedUserInfo) value["localizedUserInfo"] = *localizedUserInfo;
  return value.dump();
}

NeedSyncResult NeedSyncResult::decodeJSON(std::string_view json) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw DecodingError(std::string("NeedSyncResult: not JSON: ") + e.what());
  }
  if (!value.is_object() || !value.contains("needsSync"))
    throw DecodingError("NeedSyncResult: missing key \"needsSync\"");
  if (!value["needsSync"].is_boolean()) throw DecodingError("NeedSyncResult: \"needsSync\" is not a boolean");
  NeedSyncResult result;
  result.needsSync = value["needsSync"].get<bool>();
  // Missing and null both leave the optional empty, but a value of the wrong type is an error and
  // is not ignored.
  if (value.contains("eventsCount") && !value["eventsCount"].is_null()) {
    if (!value["eventsCount"].is_number_integer())
      throw DecodingError("NeedSyncResult: \"eventsCount\" is not an integer");
    result.eventsCount = value["eventsCount"].get<std::int64_t>();
  }
  if (value.contains("localizedUserInfo") && !value["localizedUserInfo"].is_null()) {
    if (!value["localizedUserInfo"].is_string()) {
      throw DecodingError("NeedSyncResult: \"localizedUserInfo\" is not a string");
    }
    result.localizedUserInfo = value["localizedUserInfo"].get<std::string>();
  }
  return result;
}

// Bridges the callback form to a blocking call. There is no timeout, so it must not run on a
// thread that the completion itself needs in order to run. The mutex, condition and flag are
// shared with the callback by shared_ptr, which keeps them alive until the last side has let go,
// even if this function returns while the callback is still finishing.
void AsyncCatalogHelperChangeComparable::prepareForSync(CatalogSyncOptions options) {
  auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto finished = std::make_shared<bool>(false);
  prepareForSync(options, [done, finished] {
    std::lock_guard lock(done->first);
    *finished = true;
    done->second.notify_all();
  });
  // The lock is taken only after the request was started: a reader may run the completion directly
  // inside that call, on this same thread, and would deadlock on a mutex already held here.
  std::unique_lock lock(done->first);
  // The flag in the predicate covers a completion that ran before the wait began, whose
  // notification would otherwise be lost, and also spurious wake-ups.
  done->second.wait(lock, [&finished] { return *finished; });
}

// ---- CatalogIncrementalChange ----

CatalogIncrementalChange::CatalogIncrementalChange(std::shared_ptr<CatalogHelperChangeComparable> catalogValue,
                                                   Date reference,
                                                   std::shared_ptr<const CatalogQuickFingerprint> fingerprintValue,
                                                   std::shared_ptr<const CatalogEntitiesSnapshot> entitiesSnapshot)
    : date(std::chrono::system_clock::now()),
      referenceDate(reference),
      catalog(std::move(catalogValue)),
      fingerprint(std::move(fingerprintValue)),
      entitiesSnapshot_(std::move(entitiesSnapshot)) {}

void CatalogIncrementalChange::logFailure(const char* prefix, const std::exception& error) {
  const std::string message = localizedDescriptionOf(error);
  TREMOLINE_MODEL_LOG(platform::LogLevel::error, std::string(prefix) + catalog->getCatalogName() + " [" +
                                                     catalog->getCatalogType().shortName() +
                                                     "] because of error: " + message);
}

// Reduces an answer to the set of identifiers that really changed, or to nothing when the data
// needed for that is not available. Masters are looked up for deletedMasters and albums for the
// other three rules. An absent result means unknown and must not be read as an empty set.
CatalogIncrementalChange::IdSet CatalogIncrementalChange::resolve(const std::optional<ChangedEntities>& answer,
                                                                  Rule rule) {
  if (!answer) return std::nullopt;
  // An exact answer needs no comparison, so it returns before the reader is asked for its current
  // identifiers.
  if (answer->kind == ChangedEntities::Case::exact) return answer->ids;
  bool masters = rule == Rule::deletedMasters;
  IdSet current;
  if (masters) {
    // Listing identifiers is an optional ability of a reader. Without it current stays absent, and
    // the branches below that need it give up with an absent result.
    if (auto* reader = dynamic_cast<HasMasters*>(catalog.get())) current = reader->masterIds();
  } else {
    if (auto* reader = dynamic_cast<HasAlbums*>(catalog.get())) current = reader->albumIds();
  }
  IdSet snapshot;
  if (entitiesSnapshot_)
    snapshot = masters ? entitiesSnapshot_->masterIdentifiers() : entitiesSnapshot_->albumIdentifiers();
  bool deletion = rule == Rule::deletedMasters || rule == Rule::deletedAlbums;
  switch (answer->kind) {
    case ChangedEntities::Case::some:
      if (!current) return std::nullopt;
      // The answer lists candidates only. A deleted one is no longer in the catalog, an added or
      // modified one still is: with candidates {a,b,c} and current {b,d}, a deletion rule gives
      // {a,c} and the others give {b}.
      return deletion ? minus(answer->ids, *current) : intersect(answer->ids, *current);
    case ChangedEntities::Case::notIn:
      // Here ids holds the entities that did not change. Deleted ones can be found only in the
      // earlier snapshot, since the current identifiers no longer contain them: snapshot {a,b,c}
      // with ids {a,b} gives {c}.
      if (deletion) {
        if (!snapshot) return std::nullopt;
        return minus(*snapshot, answer->ids);
      }
      if (!current) return std::nullopt;
      return minus(*current, answer->ids);
    case ChangedEntities::Case::someUnknown:
      // With no list at all, the two states are compared in full: snapshot {a,b} and current {b,c}
      // give a deleted and c added. A modified album is in both sets, so identifiers alone cannot
      // reveal it and that rule stays unknown.
      if (rule == Rule::modifiedAlbums || !current || !snapshot) return std::nullopt;
      return deletion ? minus(*snapshot, *current) : minus(*current, *snapshot);
    case ChangedEntities::Case::exact:
      break;
  }
  return answer->ids;
}

// Body of a cached getter. The computed mark is set before the expression runs, so a reader that
// throws is logged once and not asked again; the absent value then stands as the answer until a
// setter replaces it. The setters set the same mark, which keeps the reader from being asked at
// all. The macro ends in a return, so nothing placed after it in a function would run.
#define TREMOLINE_LAZY_SET(member, prefix, expression) \
  if (!member.computed) {                              \
    member.computed = true;                            \
    try {                                              \
      member.value = expression;                       \
    } catch (const std::exception& error) {            \
      logFailure(prefix, error);                       \
      member.value = std::nullopt;                     \
    }                                                  \
  }                                                    \
  return member.value;

// Passes the reader's set through without resolve, because this query already answers with plain
// identifiers or nothing.
CatalogIncrementalChange::IdSet CatalogIncrementalChange::addedMasters(){
    TREMOLINE_LAZY_SET(addedMasters_, "Failed to compute added masters for ",
                       catalog->addedMasters(referenceDate, fingerprint))} CatalogIncrementalChange::IdSet
    CatalogIncrementalChange::deletedMasters(){TREMOLINE_LAZY_SET(
        deletedMasters_, "Failed to compute deleted masters for ",
        resolve(catalog->deletedMasters(referenceDate, fingerprint),
                Rule::deletedMasters))} CatalogIncrementalChange::IdSet CatalogIncrementalChange::deletedVersions(){
        // Deleted versions are asked for by date alone; the fingerprint plays no part in this
        // query.
        TREMOLINE_LAZY_SET(deletedVersions_, "Failed to compute deleted versions for ",
                           catalog->deletedVersions(referenceDate))} CatalogIncrementalChange::IdSet
    CatalogIncrementalChange::mastersWithModifiedVersions(){
        TREMOLINE_LAZY_SET(modifiedVersions_, "Failed to compute masters with modified versions for ",
                           catalog->mastersWithModifiedVersions(referenceDate,
                                                                fingerprint))} CatalogIncrementalChange::IdSet
    CatalogIncrementalChange::addedAlbums(){TREMOLINE_LAZY_SET(
        addedAlbums_, "Failed to compute added albums for ",
        resolve(catalog->addedAlbums(referenceDate, fingerprint),
                Rule::addedAlbums))} CatalogIncrementalChange::IdSet CatalogIncrementalChange::modifiedAlbums(){
        // The resolve call is part of the guarded expression, so a failure while listing the
        // current albums is also logged and cached as absent, just like a failure of the query
        // itself.
        TREMOLINE_LAZY_SET(modifiedAlbums_, "Failed to compute modified albums for ",
                           resolve(catalog->modifiedAlbums(referenceDate, fingerprint),
                                   Rule::modifiedAlbums))} CatalogIncrementalChange::IdSet
    CatalogIncrementalChange::deletedAlbums(){
        TREMOLINE_LAZY_SET(deletedAlbums_, "Failed to compute deleted albums for ",
                           resolve(catalog->deletedAlbums(referenceDate, fingerprint),
                                   Rule::deletedAlbums))} CatalogIncrementalChange::IdSet
    CatalogIncrementalChange::mastersWithMetadataChanges() {
  // A reader that does not override this query answers absent, which is cached like any other
  // answer and logs nothing.
  TREMOLINE_LAZY_SET(metadataChanges_, "Failed to compute masters with metadata changes for ",
                     catalog->mastersWithMetadataChanges(referenceDate, fingerprint))
}

#undef TREMOLINE_LAZY_SET

// The optional doubles as the computed mark. A plain bool has no way to say unknown, so a failure
// is stored as true: callers then assume a structure change instead of missing one.
bool CatalogIncrementalChange::hasModifiedStructure() {
  if (!structure_) {
    try {
      structure_ = catalog->hasModifiedStructure(referenceDate, fingerprint);
    } catch (const std::exception& error) {
      logFailure("Failed to compute structure modification for ", error);
      structure_ = true;
    }
  }
  return *structure_;
}

// Not const, because building the text fills the caches: answers not yet read are requested from
// the reader here, which can be slow, and stay fixed afterwards unless a setter replaces them. The
// end of the measured span is the time this object was constructed, not the time of the call.
std::string CatalogIncrementalChange::description() {
  std::string text = "CatalogIncrementalChange\n------------------------\nMeasuring change between ";
  text += isoUTC(referenceDate) + " and " + isoUTC(date);
  text += std::string("\nHas modified structure: ") + (hasModifiedStructure() ? "true" : "false");
  text += "\nAdded masters: " + setText(addedMasters());
  text += "\nDeleted masters: " + setText(deletedMasters());
  text += "\nMasters with modified versions: " + setText(mastersWithModifiedVersions());
  text += "\nMasters with metadata changes: " + setText(mastersWithMetadataChanges());
  text += "\nAdded albums: " + setText(addedAlbums());
  text += "\nModified albums: " + setText(modifiedAlbums());
  text += "\nDeleted albums: " + setText(deletedAlbums());
  return text;
}

}  // namespace tremoline::kit
