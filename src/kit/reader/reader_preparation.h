#pragma once

#include <cstddef>
#include <string>

#include "core/util/cancellation.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// What `CatalogHelper::rxPrepare` needs of the conversion coordinator: its cancellation flag and
/// cancel-completion handler, and the four maps it fills. The coordinator is also the cancellation
/// token handed to the reader's whole-family reads.
class PreparationCoordinator : public core::HasCancellation {
 public:
  /// Direct write of the cancelled flag.
  virtual void setCancelled(bool cancelled) = 0;
  /// Calls the cancel-completion handler once and replaces it by one that does nothing.
  virtual void callCancelCompletionHandler() = 0;
  /// Each stores the object under its uuid, replacing an earlier one.
  virtual void registerMasterPhoto(const std::string& uuid, MasterDefinitionPtr master) = 0;
  virtual void registerVersionPhoto(const std::string& uuid, VersionDefinitionPtr version) = 0;
  virtual void registerMasterVideo(const std::string& uuid, VideoMasterDefinitionPtr video) = 0;
  virtual void registerVersionVideo(const std::string& uuid, VideoVersionDefinitionPtr videoVersion) = 0;
  /// Said before that many photos are registered, so that their tables are made once at size.
  virtual void willRegisterPhotos(std::size_t /*masters*/, std::size_t /*versions*/) {}
  /// True where the run makes its photo versions a part at a time and knows them all beforehand
  /// from the reader's facts: the preparation then reads and registers none.
  virtual bool leavesVersionsToParts() const { return false; }
};

}  // namespace tremoline::kit
