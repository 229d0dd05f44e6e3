/*
 * Keeps a catalog's signature on disk as JSON, one file per location and status, and reads the
 * Valid one back. Saving and loading both take their path from fileURL, so a location must yield
 * the same identifier both times for its file to be found. A snapshot saved as Unset is not seen
 * by load, which looks up the Valid name only. Path, write and parse problems reach the caller as
 * SnapshotError.
 */
#include "kit/reader/catalog_snapshot.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/util/file_system_helpers.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using engine_detail::fillFormat;
using engine_detail::localized;

DefaultCatalogSnapshot::DefaultCatalogSnapshot(CatalogLocation location, double timestamp,
                                               std::shared_ptr<CatalogSignature> signature, SnapshotStatus status)
    : catalogLocation_(std::move(location)), timestamp_(timestamp), signature_(std::move(signature)), status_(status) {}

// The status picks the suffix, so the two kinds of one location lie side by side and saving one
// does not overwrite the other.
fs::path DefaultCatalogSnapshot::fileURL(const CatalogLocation& location, SnapshotStatus status) {
  const auto identifier = location.identifier();
  if (!identifier) {
    throw SnapshotError(SnapshotError::Case::snapshotSaveFailed,
                        localized("CatalogSnapshot.Error.CannotBuildFileName"));
  }
  fs::path folder;
  try {
    folder = core::groupContainerFolder(kGroupIdentifier, std::string("Snapshots"));
  } catch (const std::exception& e) {
    throw SnapshotError(SnapshotError::Case::snapshotSaveFailed,
                        fillFormat(localized("CatalogSnapshot.Error.CannotBuildPersistenceURL",
                                             "Cannot build persistence url because of error : %@"),
                                   {std::string(e.what())}));
  }
  return folder / (*identifier + (status == SnapshotStatus::Valid ? ".milestone.csnap" : ".csnap"));
}

// The nested parts are parsed back from their own JSON text so that they are embedded as objects,
// not as quoted strings. A null signature is written as JSON null.
std::string DefaultCatalogSnapshot::encodeJSON() const {
  nlohmann::ordered_json j;
  j["catalogLocation"] = nlohmann::json::parse(catalogLocation_.encodeJSON());
  j["timestamp"] = timestamp_;
  j["signature"] = signature_ ? nlohmann::json::parse(signature_->toJson()) : nlohmann::json();
  j["status"] = static_cast<int>(status_);
  return j.dump(2);
}

fs::path DefaultCatalogSnapshot::save(SnapshotStatus status) {
  if (!catalogLocation_.url()) {
    throw SnapshotError(SnapshotError::Case::snapshotSaveFailed,
                        localized("CatalogSnapshot.Error.UnspecifiedLocation"));
  }
  fs::path file;
  try {
    file = fileURL(catalogLocation_, status);
  } catch (const SnapshotError&) {
    throw SnapshotError(SnapshotError::Case::snapshotSaveFailed,
                        localized("CatalogSnapshot.Error.CannotBuildLocation"));
  }
  const SnapshotStatus previous = status_;
  // encodeJSON reads status_, so the new status has to be in place before the text is built; the
  // previous one is kept to undo this when writing fails.
  status_ = status;
  const std::string text = encodeJSON();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Buffered bytes may be written only on close, so the stream is tested afterwards; a failed
  // open, write or flush all show up in that one test.
  out.close();
  if (!out) {
    status_ = previous;
    throw SnapshotError(
        SnapshotError::Case::snapshotSaveFailed,
        fillFormat(localized("CatalogSnapshot.Error.CannotSaveJSON", "JSON could not be saved because of error: %@"),
                   {"cannot write " + file.string()}));
  }
  return file;
}

std::optional<DefaultCatalogSnapshot> DefaultCatalogSnapshot::load(const CatalogLocation& location) {
  fs::path file;
  try {
    file = fileURL(location, SnapshotStatus::Valid);
  } catch (const SnapshotError&) {
    throw SnapshotError(SnapshotError::Case::snapshotSaveFailed,
                        localized("CatalogSnapshot.Error.CannotBuildLocation"));
  }
  std::error_code ec;
  // A missing file is a normal result, not an error. With the error_code overload a failed check
  // also counts as not existing.
  if (!fs::exists(file, ec)) return std::nullopt;
  const auto fail = [&file](const std::string& why) {
    return SnapshotError(
        SnapshotError::Case::snapshotLoadFailed,
        fillFormat(localized("CatalogSnapshot.Error.CannotLoad", "An error occured when loading the snapshot: %@"),
                   {file.string() + ": " + why}));
  };
  try {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto j = nlohmann::json::parse(buffer.str());
    // The keys are checked first because operator[] on a const json object must not be given a
    // missing key. For a document that is not an object, contains is false, so it is reported as
    // missing "catalogLocation".
    for (const char* key : {"catalogLocation", "timestamp", "signature", "status"}) {
      if (!j.contains(key)) throw std::runtime_error(std::string("missing \"") + key + "\"");
    }
    if (!j["timestamp"].is_number() || !j["status"].is_number_integer())
      throw std::runtime_error("mistyped timestamp or status");
    const int status = j["status"].get<int>();
    // The number is checked before the cast, as the enum names only 0 and 1; a stored 2 ends as a
    // load failure.
    if (status != 0 && status != 1) throw std::runtime_error("unknown status " + std::to_string(status));
    auto loadedLocation = CatalogLocation::decodeJSON(j["catalogLocation"].dump());
    auto signature = CatalogSignature::fromJson(j["signature"].dump());
    return DefaultCatalogSnapshot(std::move(loadedLocation), j["timestamp"].get<double>(), std::move(signature),
                                  static_cast<SnapshotStatus>(status));
  } catch (const std::exception& e) {
    throw fail(e.what());
  }
}

}  // namespace tremoline::kit
