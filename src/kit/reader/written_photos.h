#pragma once

// What a reader read of its photos is mostly there for the writing of their rows: once a writer
// wrote a part of the catalog, the reader can let it go, so that a large catalog's conversion does
// not hold every photo's metadata and edits to the end.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/metadata/file_types.h"
#include "kit/metadata/photo_color_tag.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// What a run knows of one photo version before the version itself is made.
struct PhotoVersionFacts {
  std::string_view uuid;
  std::string_view masterUuid;
  PhotoColorTag colorTag = PhotoColorTag::clear;
  bool isMasterVersion = true;
  /// A copy's own name; empty for the master's version and a copy without one.
  std::string_view copyName;
};

/// What a run asks of every master while it holds its masters a part at a time, without the master
/// itself: the report's names and paths, the pairs and the order of the writing.
struct MasterFacts {
  std::string uuid;
  /// The catalog's name of the master (`MasterDefinition::fileName`).
  std::optional<std::string> fileName;
  std::optional<std::string> originalFileName;
  std::optional<std::string> masterPath;
  std::optional<std::string> alternateMasterUuid;
  std::optional<std::string> importUuid;
  ImageType fileFormat = ImageType::Unknown;
  bool isTrulyRaw = false;
  bool hasCaptureDate = false;

  /// The texts a look-up fills, the others left none; the format and flags always come. Most
  /// callers want one of them, and making the path or copying the names is most of a look-up.
  enum Texts : unsigned {
    kNoTexts = 0,
    kNames = 1,  ///< `fileName` and `originalFileName`
    kPath = 2,
    kAlternate = 4,
    kImport = 8,
    kAllTexts = 15,
  };
  static MasterFacts of(const MasterDefinition& master, unsigned texts = kAllTexts);
  /// The last component of the path, as `MasterDefinition::masterFileName`.
  std::optional<std::string> masterFileName() const;
  bool operator==(const MasterFacts&) const = default;
};

class LetsWrittenPhotosGo {
 public:
  virtual ~LetsWrittenPhotosGo() = default;
  /// Lets go of the metadata and edits of these masters and of their versions. The objects stay
  /// where they are known, with what later steps ask of them (uuids, names, paths, formats, pairs,
  /// dates); a writer calls this only for photos it reads nothing more of, and the reader is not
  /// read again for them (another run makes a reader of its own).
  virtual void letWrittenPhotosGo(const std::vector<std::string>& masterUuids) = 0;
  /// Said before the reading by a run whose writer takes the photos a part at a time: the reader
  /// may then keep less of each photo and make it again when asked, either for a whole part
  /// (`holdPhotosForWriting`) or photo by photo.
  virtual void willWritePhotosByPart() {}
  /// Reads again what the reader did not keep of these masters and their versions, and keeps it
  /// until they are let go. A writer may call it on a thread of its own for the next part while
  /// the photos of the part before are read, never while any of these are.
  virtual void holdPhotosForWriting(const std::vector<std::string>& /*masterUuids*/) {}
  /// Puts these held masters and their versions back as they were before their hold, for a writer
  /// that wants them again only in a later phase: what the hold read of them goes, and a later hold
  /// (or asking for their versions) reads it again. Answers the uuids of the versions no longer
  /// held; a reader that keeps its versions answers none.
  virtual std::vector<std::string> putHeldPhotosBack(const std::vector<std::string>& /*masterUuids*/) { return {}; }
  /// Hands on the facts of every photo version the reading of the versions would make, in one
  /// reading and without making them, for a run that makes its versions a part at a time. False
  /// for a reader that cannot, or could not read them all: the run then knows them by their objects.
  using PhotoVersionFactsVisit = std::function<void(const PhotoVersionFacts&)>;
  virtual bool forEachPhotoVersionFacts(const PhotoVersionFactsVisit& /*visit*/) { return false; }
  /// Whether `forEachPhotoVersionFacts` is answered at all (it may still fail on a catalog).
  virtual bool givesPhotoVersionFacts() const { return false; }
  /// Hands on the facts of every master it knows (one forgotten not), in the order of their uuids,
  /// without making the masters. False when they cannot be given.
  using MasterFactsVisit = std::function<void(const MasterFacts&)>;
  virtual bool forEachMasterFacts(const MasterFactsVisit& /*visit*/) { return false; }
  /// The facts of one master it knows, with the `texts` asked for; none for an unknown or
  /// forgotten one.
  virtual std::optional<MasterFacts> masterFacts(const std::string& /*uuid*/,
                                                 unsigned /*texts*/ = MasterFacts::kAllTexts) {
    return std::nullopt;
  }
  /// Whether the two above answer now (after the reading of the masters).
  virtual bool givesMasterFacts() const { return false; }
  /// Said by a writer that has planned every photo and reads the catalog whole no more, before it
  /// writes them: the reader may let go of what it keeps only for such readings (a reading after
  /// makes it again). Its photos stay as they are until they are let go.
  virtual void letWholeReadingsGo() {}
  /// Forgets the versions of these written masters altogether, for a run that asks nothing more of
  /// them: the masters stay, but asking for their versions again (by master or the whole list)
  /// throws CatalogError, and a forgotten version is unknown by its uuid. Answers the uuids of the
  /// versions forgotten; a reader that keeps its versions forgets none.
  virtual std::vector<std::string> forgetWrittenVersions(const std::vector<std::string>& /*masterUuids*/) { return {}; }
  /// Forgets these written masters whose versions were forgotten, for a run that knows its masters
  /// by their uuids and asks nothing more of these: they are unknown by their uuids after, and
  /// left out of the lists. Answers the masters forgotten; a reader that keeps its masters forgets none.
  virtual std::vector<std::string> forgetWrittenMasters(const std::vector<std::string>& /*masterUuids*/) { return {}; }
  /// `letWrittenPhotosGo(masterUuids)`, then `forgetWrittenVersions` of those for which
  /// `keepsVersions` is false (of none without it). A reader may do both in one pass over its maps.
  virtual std::vector<std::string> letWrittenPhotosGo(const std::vector<std::string>& masterUuids,
                                                      const std::function<bool(const std::string&)>& keepsVersions) {
    letWrittenPhotosGo(masterUuids);
    if (!keepsVersions) return {};
    std::vector<std::string> released;
    for (const auto& uuid : masterUuids)
      if (!keepsVersions(uuid)) released.push_back(uuid);
    return forgetWrittenVersions(released);
  }
};

/// What `make` made last on this thread for this photo (one such memory per place that asks): a
/// photo whose reader let its metadata or edits go is often asked for them several times in a row
/// (the tests of a loss list), and they are made again once for those.
template <class Make>
auto lastRemadeOnThisThread(const void* photo, const std::string& uuid, const std::shared_ptr<const void>& source,
                            Make&& make) -> std::shared_ptr<const typename decltype(make())::element_type> {
  thread_local struct {
    const void* photo = nullptr;
    std::string uuid;
    std::shared_ptr<const void> source;
    std::shared_ptr<const typename decltype(make())::element_type> made;
  } last;
  if (last.photo == photo && last.source == source && last.uuid == uuid) return last.made;
  last.made = make();
  last.photo = photo;
  last.uuid = uuid;
  last.source = source;
  return last.made;
}

/// The uuids of `masters[first, first + count)`, a part of a writer's masters.
inline std::vector<std::string> masterUuidsOf(const std::vector<MasterDefinitionPtr>& masters, std::size_t first,
                                              std::size_t count) {
  std::vector<std::string> uuids;
  for (std::size_t i = first; i < std::min(masters.size(), first + count); ++i)
    if (masters[i]) uuids.push_back(masters[i]->uuid());
  return uuids;
}

/// Erases from a reader's table of masters those of these whose versions were forgotten (a version
/// still held names its master): `LetsWrittenPhotosGo::forgetWrittenMasters` for a table of
/// shared pointers by uuid. Answers the uuids erased.
template <class MasterTable>
std::vector<std::string> eraseMastersWithoutVersions(MasterTable& masters, const std::vector<std::string>& uuids) {
  std::vector<std::string> forgotten;
  for (const auto& uuid : uuids)
    if (const auto found = masters.find(uuid);
        found != masters.end() && found->second && found->second->_versionsForgotten) {
      masters.erase(found);
      forgotten.push_back(uuid);
    }
  masters.letHolesGo();
  return forgotten;
}

/// Asks a reader that lets written photos go to hold these masters before a writer plans them.
inline void holdPhotosForWriting(CatalogHelper* reader, const std::vector<std::string>& masterUuids) {
  if (auto* lets = capability<LetsWrittenPhotosGo>(reader)) lets->holdPhotosForWriting(masterUuids);
}

}  // namespace tremoline::kit
