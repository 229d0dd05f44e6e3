#pragma once

// The tree of an Aperture library (folders, projects, albums), its stacks and its volumes.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// The root of the tree an item hangs from: "AllProjectsItem" heads projects, "TopLevelAlbums" albums.
OrganizableRootType apertureRootType(const std::optional<std::string>& parentUuid);

/// A row of RKAlbum with the members of its "apalbum" property list.
class ApertureAlbumDefinition final : public AlbumDefinition {
 public:
  ApertureAlbumDefinition(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                          std::optional<std::int64_t> orderNumber)
      : uuid_(std::move(uuid)),
        name_(std::move(name)),
        parentUuid_(std::move(parentUuid)),
        orderNumber_(orderNumber),
        typeOfRoot_(apertureRootType(parentUuid_)) {}

  /// Absent when the property list was not read.
  std::optional<std::set<std::string>> versionUuids;
  /// The members in the order the user arranged them; absent when the album is sorted by a key.
  std::optional<std::vector<std::string>> arrangedVersionUuids;

  std::string uuid() const override { return uuid_; }
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return orderNumber_; }
  OrganizableRootType typeOfRoot() const override { return typeOfRoot_; }
  std::set<std::string> versionsUuids() const override { return versionUuids.value_or(std::set<std::string>{}); }
  std::vector<std::string> orderedVersionsUuids() const override {
    return arrangedVersionUuids ? *arrangedVersionUuids : AlbumDefinition::orderedVersionsUuids();
  }
  bool keepsMemberOrder() const override { return arrangedVersionUuids.has_value(); }
  std::string description() const override;
  std::string debugDescription() const override { return "Aperture " + description(); }

 private:
  std::string uuid_;
  std::string name_;
  std::optional<std::string> parentUuid_;
  std::optional<std::int64_t> orderNumber_;
  OrganizableRootType typeOfRoot_;
};

/// A folder or project of RKFolder.
template <class Base>
class ApertureFolderItem final : public Base {
 public:
  ApertureFolderItem(std::string uuid, std::string name, std::optional<std::string> parentUuid,
                     std::optional<std::int64_t> orderNumber)
      : uuid_(std::move(uuid)),
        name_(std::move(name)),
        parentUuid_(std::move(parentUuid)),
        orderNumber_(orderNumber),
        typeOfRoot_(apertureRootType(parentUuid_)) {}

  std::string uuid() const override { return uuid_; }
  std::optional<std::string> parentUuid() const override { return parentUuid_; }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> orderNumber() const override { return orderNumber_; }
  OrganizableRootType typeOfRoot() const override { return typeOfRoot_; }
  std::string description() const override {
    if constexpr (std::is_same_v<Base, ProjectDefinition>) {
      return "Aperture Project '" + name_ + "' : uuid=" + uuid_;
    } else {
      return "Aperture Folder '" + name_ + "' : uuid=" + uuid_;
    }
  }

 private:
  std::string uuid_;
  std::string name_;
  std::optional<std::string> parentUuid_;
  std::optional<std::int64_t> orderNumber_;
  OrganizableRootType typeOfRoot_;
};

using ApertureProjectDefinition = ApertureFolderItem<ProjectDefinition>;
using ApertureOrganizationFolder = ApertureFolderItem<OrganizationFolder>;

/// A row of RKVolume: a disk the library's referenced files lie on, known by its name.
class ApertureFileVolume final : public FileVolume {
 public:
  ApertureFileVolume(std::string uuid, std::optional<std::string> diskUuid, std::string name, bool isOnline)
      : uuid_(std::move(uuid)), diskUuid_(std::move(diskUuid)), name_(std::move(name)), isOnline_(isOnline) {}

  std::string uuid() const override { return uuid_; }
  const std::optional<std::string>& diskUuid() const { return diskUuid_; }
  const std::string& name() const { return name_; }
  bool isOnline() const override { return isOnline_; }
  /// "/Volumes/<name>".
  std::string url() const override { return "/Volumes/" + name_; }
  std::string description() const override { return "Aperture File Volume '" + name_ + "'"; }
  std::string debugDescription() const override { return description() + " with url:" + url(); }
  bool operator==(const ApertureFileVolume& other) const { return uuid_ == other.uuid_; }
  /// By name alone.
  bool operator<(const ApertureFileVolume& other) const { return name_ < other.name_; }

 private:
  std::string uuid_;
  std::optional<std::string> diskUuid_;
  std::string name_;
  bool isOnline_;
};

/// The members of one stack of RKStackContent, in their order.
class ApertureStackDefinition final : public StackDefinition {
 public:
  explicit ApertureStackDefinition(std::string uuid) : uuid_(std::move(uuid)) {}

  std::vector<std::string> _versionUuids;
  bool isExpanded_ = false;

  std::string uuid() const override { return uuid_; }
  std::vector<std::string> versionUuids() const override { return _versionUuids; }
  bool isExpanded() const override { return isExpanded_; }
  std::string description() const override {
    return "ApertureStack (uuid = " + uuid_ + ") of size " + std::to_string(_versionUuids.size());
  }

 private:
  std::string uuid_;
};

}  // namespace tremoline::kit
