/*
 * Writes corrected capture dates into a catalog's image row and, when a packet was supplied, into
 * its stored XMP. `apply` derives the column texts, lets `correctedPacket` produce the new packet
 * text and runs both updates inside one savepoint. `packetFromColumn` goes the other way, turning
 * a stored column into the document that a fix is built with.
 */
#include "kit/lightroom/repair/lightroom_catalog_repairer.h"

#include <sstream>

#include "core/db/database.h"
#include "core/util/data_utilities.h"
#include "core/util/date_formatter.h"
#include "kit/lightroom/tasks/lr_version_metadata_rows.h"
#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {
namespace {

// The two updates find the same photo by different keys: this one by the version's uuid, the next
// by its numeric id.
constexpr const char* kUpdateImage =
    "UPDATE Adobe_images\nSET captureTime = ?, originalCaptureTime = ?\nWHERE id_global = ?";
constexpr const char* kUpdateXMP = "UPDATE Adobe_AdditionalMetadata\nSET xmp = ?\nWHERE image = ?";

std::string localText(Date date) { return core::DataUtilities::isoDateFormatter().string(date); }

}  // namespace

VersionDateFix::VersionDateFix(std::optional<std::string> name, std::int64_t id, std::string uuid,
                               std::optional<Date> versionDate, std::optional<Date> masterDate,
                               std::shared_ptr<pugi::xml_document> packet)
    : versionName(std::move(name)),
      versionId(id),
      versionUuid(std::move(uuid)),
      versionCaptureDate(versionDate),
      masterCaptureDate(masterDate),
      versionXMP(std::move(packet)) {}

// The text is in GMT, unlike the dates written to the packet, which go through `localText`. The
// formatter is built once and reused.
std::string VersionDateFix::description() const {
  std::string date = "-";
  if (versionCaptureDate) {
    static const core::DateFormatter utc("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", core::TimeZone::gmt());
    date = utc.string(*versionCaptureDate);
  }
  return "VersionDateFix for " + versionUuid + " : version Capture Date = " + date;
}

std::string VersionDateFix::correctedPacket(const pugi::xml_document& packet, const std::optional<Date>& versionDate,
                                            const std::optional<Date>& masterDate) {
  // The edits go to a copy, so the caller's packet stays unchanged and can be used again.
  pugi::xml_document copy;
  copy.reset(packet);
  const pugi::xml_node root = copy.document_element();
  // The RDF element may be the root itself or sit directly under a wrapper. pugixml's null nodes
  // accept further lookups, so a packet without either ends with an empty `description` and is
  // written out without date changes.
  pugi::xml_node rdf = root && std::string(root.name()) == "rdf:RDF" ? root : root.child("rdf:RDF");
  pugi::xml_node description = rdf.child("rdf:Description");
  if (description) {
    // A known date overwrites or adds the attribute; a missing one removes it, so that no stale
    // date stays behind.
    const auto set = [&](const char* name, const std::optional<Date>& date) {
      if (date) {
        pugi::xml_attribute attribute = description.attribute(name);
        if (!attribute) attribute = description.append_attribute(name);
        attribute.set_value(localText(*date).c_str());
      } else {
        description.remove_attribute(name);
      }
    };
    // The creation date prefers the master's. With only a version date, the first four attributes
    // all get that date and `xmp:ModifyDate` is removed; with only a master date, the two version
    // attributes are removed.
    const auto created = masterDate ? masterDate : versionDate;
    set("xmp:CreateDate", created);
    set("exif:DateTimeDigitized", created);
    set("exif:DateTimeOriginal", versionDate);
    set("photoshop:DateCreated", versionDate);
    set("xmp:ModifyDate", masterDate);
  }
  std::ostringstream text;
  copy.save(text, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
  return text.str();
}

// Null covers both a blob that cannot be unpacked and text that is not well-formed XML.
// `load_buffer` parses its own copy, so the document stays valid after `text` is gone.
std::shared_ptr<pugi::xml_document> VersionDateFix::packetFromColumn(const std::vector<std::uint8_t>& column) {
  std::vector<std::uint8_t> text;
  try {
    text = MetaUtilities::uncompressedBlob(column);
  } catch (const std::exception&) {
    return nullptr;
  }
  auto document = std::make_shared<pugi::xml_document>();
  if (!document->load_buffer(text.data(), text.size())) return nullptr;
  return document;
}

void VersionDateFix::apply(core::db::Database& db, const RepairContext& /*context*/) {
  // One date is enough; the check comes before the savepoint, so nothing is touched without any.
  if (!versionCaptureDate && !masterCaptureDate) throw CatalogRepairError::invalidFixArguments();
  // The columns hold what the writer's version rows hold: the version's own date as capture time,
  // the master file's date as original capture time when the two differ.
  const auto capture = versionCaptureDate ? versionCaptureDate : masterCaptureDate;
  // A version at 12:00 with a master at 10:00 stores 10:00 here. Equal dates, or just one known
  // date, store NULL.
  const auto original = versionCaptureDate && masterCaptureDate && *versionCaptureDate != *masterCaptureDate
                            ? lightroomCaptureTimeText(masterCaptureDate)
                            : std::nullopt;
  // Both rows change together or not at all.
  db.inSavepoint([&](core::db::Database& d) {
    // Errors are translated inside the savepoint's body and thrown on, so the savepoint still sees
    // the failure, while callers get a `CatalogRepairError`.
    try {
      d.execute(kUpdateImage, {lightroomCaptureTimeText(capture), original, versionUuid});
      // Without a packet only the image row is changed.
      if (versionXMP) {
        const std::string packet = correctedPacket(*versionXMP, versionCaptureDate, masterCaptureDate);
        d.execute(kUpdateXMP, {lightroomXMPBlob(packet), versionId});
      }
    } catch (const CatalogRepairError&) {
      throw;
    } catch (const std::exception& e) {
      throw CatalogRepairError::fixDidFail(localizedDescriptionOf(e));
    }
    return 0;
  });
}

}  // namespace tremoline::kit
