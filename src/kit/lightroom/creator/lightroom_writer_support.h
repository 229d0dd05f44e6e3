#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/text_pool.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/generic_entity.h"
#include "kit/model/packed_uuid_text.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

/// A new random (version 4) UUID as its 36-character upper-case text, the form Lightroom Classic
/// stores in its id_global columns.
std::string lightroomNewUUIDText();
/// A random start for lightroomSequencedUUIDText.
std::uint64_t lightroomUUIDSequenceStart();
/// A new version 4 UUID text whose first 48 bits are `sequence`, then counted up: the ids of one
/// sequence sort as they were drawn, so a unique index on them grows at its end instead of
/// rewriting pages all over itself at every commit. The other 74 bits are random.
std::string lightroomSequencedUUIDText(std::uint64_t& sequence);

/// The text of a key in the kit's string table; the fallback, else the key, when it has none.
std::string lightroomText(std::string_view key, std::string_view fallback = {});
/// The text of a key with its "%@" placeholders filled in order (never printf).
std::string lightroomText(std::string_view key, const std::vector<platform::FormatArg>& arguments);

/// The volume a missing file would be on: that of its nearest existing folder, unless the path
/// names a volume of its own ("/Volumes/<name>/...") that is not mounted.
std::optional<CatalogVolume> lightroomVolumeOfMissingFile(const std::string& path);
/// Whether a referenced file a copying run does not find is missing from an online volume, and so
/// left out; elsewhere (a disk not mounted, another machine's folder) it stays referenced.
bool lightroomFileMissingOnline(const std::string& path);
/// The issue of a file left out so: "The master file is missing from its location on an online volume".
CatalogCreatorIssueSubCategory lightroomMissingInSourceLocation();
/// The loss of a photo or video kept referenced so, converted without its copy.
CatalogCreatorIssueSubCategory lightroomUncopiedOfflineFile();
/// Names a photo or video written as a reference to a file that is not here: `offline`, one a copying
/// run could not copy; otherwise, when not `copied`, one a referencing run finds missing at `path`.
void lightroomNoteUnfoundFile(CatalogCreatorResult& result, bool offline, bool copied, const std::string& path,
                              CatalogObjectProxy object);

/// The main progress while the masters are planned and written a part at a time: the masters
/// planned, the masters written and the videos planned each have a share that only grows, and the
/// run of the closing tasks takes the rest up to the database step, so that the bar never moves
/// back between the parts.
struct LightroomFedProgress {
  static constexpr double kPlannedShare = 0.25, kWrittenShare = 0.25, kVideosShare = 0.05;
  double masterCount = 0;
  double planned = 0, written = 0, videosPlanned = 0;
  /// Where the part being run takes the bar from and to.
  double runFrom = 0, runTo = 0;
  double mastersShare(double count) const { return masterCount > 0 ? count / masterCount : 1.0; }
  double at() const {
    return kPlannedShare * mastersShare(planned) + kWrittenShare * mastersShare(written) + kVideosShare * videosPlanned;
  }
  double ofRun(double partDone) const { return runFrom + partDone * (runTo - runFrom); }
};

/// The file rows of an export by their key, each with the first path it was made for: a second
/// file under the same key is a different file only when its path differs. Kept apart from the
/// entity generator, which would hold a second copy of the key and a whole entity for each file.
/// Every master has a row: the keys and paths lie in pools, without a node or a string each, and a
/// path's folder is kept once for all the files in it.
class LightroomFileRows {
 public:
  struct Found {
    GenericEntity entity;
    bool samePath = false;
  };
  /// The row under `key` (its entity as it was made), and whether it was made for `path`.
  std::optional<Found> find(const std::string& key, const std::string& path) const;
  /// Keeps the first row under a key; a later one under the same key is not kept.
  void add(std::string_view key, const GenericEntity& entity, std::string_view path);
  std::size_t size() const { return rows_.size(); }

 private:
  struct Kept {
    std::int64_t id_local = 0;
    // The path up to its last "/" and the rest, in their pools.
    std::uint32_t folder = 0;
    std::uint32_t name = 0;
    PackedUuidText uuid;
  };
  // Row i is the one under key number i: the pool of the keys is also their index.
  core::TextPool keys_;
  core::TextPool folders_;
  core::TextPool names_;
  // Not a vector: no copy of every row while it grows.
  std::deque<Kept> rows_;
};

}  // namespace tremoline::kit
