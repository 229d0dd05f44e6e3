#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "kit/model/catalog_definitions.h"
#include "kit/reader/sqlite_catalog_repairer.h"

namespace tremoline::kit {

/// The context of the Lightroom fixes; they need nothing from it.
class LightroomRepairContext final : public RepairContext {};

/// Gives one version of an existing Lightroom Classic catalog corrected capture dates: its image row
/// (captureTime the version's date, originalCaptureTime the master's when the two differ, as the
/// writer stores them) and the dates of its stored XMP packet.
class VersionDateFix final : public CatalogFix {
 public:
  VersionDateFix(std::optional<std::string> versionName, std::int64_t versionId, std::string versionUuid,
                 std::optional<Date> versionCaptureDate, std::optional<Date> masterCaptureDate,
                 std::shared_ptr<pugi::xml_document> versionXMP);

  /// "VersionDateFix for <uuid> : version Capture Date = <UTC time with milliseconds>Z", "-" without date.
  std::string description() const override;
  /// Throws CatalogRepairError invalidFixArguments without any date, fixDidFail when a statement fails.
  void apply(core::db::Database& db, const RepairContext& context) override;

  /// The packet with the five date attributes of its first description set or removed.
  static std::string correctedPacket(const pugi::xml_document& packet, const std::optional<Date>& versionDate,
                                     const std::optional<Date>& masterDate);
  /// The packet of a stored `xmp` column (length-prefixed zlib, or plain text); none when it does not parse.
  static std::shared_ptr<pugi::xml_document> packetFromColumn(const std::vector<std::uint8_t>& column);

  const std::optional<std::string> versionName;
  const std::int64_t versionId;
  const std::string versionUuid;
  const std::optional<Date> versionCaptureDate;
  const std::optional<Date> masterCaptureDate;
  const std::shared_ptr<pugi::xml_document> versionXMP;
};

/// The repairer of a Lightroom Classic catalog file.
class LightroomCatalogRepairer final : public SQLiteCatalogRepairer {
 public:
  explicit LightroomCatalogRepairer(std::string url) : SQLiteCatalogRepairer(std::move(url)) {}
  static std::shared_ptr<LightroomCatalogRepairer> make(const std::string& url) {
    return create<LightroomCatalogRepairer>(url);
  }

  CatalogType getCatalogType() const override { return CatalogType::lightroom(); }
  bool catalogIsAPackage() const override { return false; }
  std::optional<std::string> mainDatabaseUrl() const override { return catalogUrl(); }
  std::shared_ptr<RepairContext> repairContext() override { return std::make_shared<LightroomRepairContext>(); }
};

}  // namespace tremoline::kit
