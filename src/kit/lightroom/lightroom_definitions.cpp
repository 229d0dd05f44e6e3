/*
 * Holds a Lightroom catalog's photos, videos, albums, stacks and faces in memory and rebuilds
 * their bulky parts on demand. The values helper is loaded first, because photo metadata resolves
 * its interned texts through it while being constructed. A master or version can then drop its
 * metadata with deferMetadata and have it made again from the catalog rows through the shared
 * photo source, which in turn hands XMP packets to the XMP store. Closing the source or the store
 * waits for reads in progress; afterwards the source gives nothing and the store throws. Much of
 * the remaining code keeps objects small: common values sit in narrow fields or flags, and rare
 * ones go to a side block that is dropped once empty.
 */
#include "kit/lightroom/lightroom_definitions.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <regex>

#include "core/db/database.h"
#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/path_string_helpers.h"
#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/xml_text_detail.h"
#include "kit/model/catalog_errors.h"
#include "kit/model/hex_bytes.h"
#include "kit/reader/private_folder.h"
#include "kit/reader/written_photos.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/dispatch/background_release.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace {

// Each digest made here hashes a fixed prefix followed by a uuid, so a master and a version with
// the same uuid still get different digests. Changing a prefix changes the digests derived from
// it.
std::string md5Hex(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(text));
}

// Turns a rectangle inside the unit square, so each coordinate is mirrored as 1 minus itself. The
// rectangle x 0.1, y 0.2, width 0.3, height 0.4 turned by 90 becomes 0.4, 0.1, 0.4, 0.3, and
// turning that by 270 gives the first one back. unrotatedRect relies on this pairing.
core::CGRect turned(const core::CGRect& r, int rotation) {
  const double minX = r.minX(), minY = r.minY(), maxX = r.maxX(), maxY = r.maxY();
  const double w = r.width(), h = r.height();
  switch (rotation) {
    case 90:
      return {1 - maxY, minX, h, w};
    case 180:
      return {1 - maxX, 1 - maxY, w, h};
    case 270:
      return {minY, 1 - maxX, h, w};
    default:
      // Any angle other than the three quarter turns, 0 included, leaves the rectangle as it is.
      return r;
  }
}

}  // namespace

// Spells an optional the way Swift prints one: the text abc gives Optional("abc"), and an absent
// text gives nil. Quotes inside the text are not escaped.
std::string optionalDescription(const std::optional<std::string>& text) {
  return text ? "Optional(\"" + *text + "\")" : "nil";
}

// ---- Values helper -------------------------------------------------------------------------

void LightroomCatalogMetadataValuesHelper::load(core::db::Database& db) {
  // Both folder tables are read into locals and moved into the members further down, so an
  // exception while they are read leaves the folders of an earlier load untouched.
  std::map<std::int64_t, AgLibraryRootFolder> roots;
  db.forEachRow("    SELECT * FROM AgLibraryRootFolder", {}, [&](const core::db::Row& row) {
    auto record = AgLibraryRootFolder::decode(row);
    // std::move is only a cast here, so id_local is still readable as the key; the assignment
    // empties the record afterwards. Should two rows share an id, the later one stays.
    roots[record.id_local] = std::move(record);
  });
  std::map<std::int64_t, AgLibraryFolder> folders;
  db.forEachRow("    SELECT * FROM AgLibraryFolder", {}, [&](const core::db::Row& row) {
    auto record = AgLibraryFolder::decode(row);
    folders[record.id_local] = std::move(record);
  });
  // Under a root a Windows machine recorded, a backslash separates folders as "/" does (Lightroom
  // writes "/", other tools backslashes): the paths are kept with "/" alone, so that a folder
  // "2024" followed by a backslash is the folder 2024 below its root in every path made from it,
  // not a folder whose name ends in a backslash.
  const auto withSlashes = [](std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); };
  // Roots come first, since the folder loop below judges each folder by its root's path. Paths
  // that are not Windows paths are skipped because a backslash is an ordinary character in a file
  // name there.
  for (auto& [id, root] : roots) {
    if (!platform::VolumeService::isWindowsRecordedPath(root.absolutePath)) continue;
    withSlashes(root.absolutePath);
    if (root.relativePathFromCatalog) withSlashes(*root.relativePathFromCatalog);
  }
  // The root's path already has its slashes changed at this point, so the Windows test has to
  // recognize a path written with "/" as well. A folder whose root is unknown is left as it is.
  for (auto& [id, folder] : folders) {
    const auto root = roots.find(folder.rootFolder);
    if (root != roots.end() && platform::VolumeService::isWindowsRecordedPath(root->second.absolutePath))
      withSlashes(folder.pathFromRoot);
  }
  _lrRootFolder = std::move(roots);
  _lrFolders = std::move(folders);
  // The indexes are rebuilt from nothing, so no text of an earlier catalog can be found under a
  // reference of the new one.
  internedValues.clear();
  // Each index maps a reference to its record. A table missing from internedValueTables() gets no
  // index, and internedValue then answers none for it without an error.
  for (const auto& table : internedValueTables()) internedValues[table] = createIndex(db, table);
  // The cached maps were resolved from the indexes just replaced, and a reference number means
  // something only within its own catalog. Without this step a photo could receive texts of the
  // catalog loaded before.
  for (auto& shard : internedShards_) {
    std::lock_guard lock(shard.mutex);
    shard.cache.clear();
  }
}

// The hash depends on position: city 3 with country 5 differs from city 5 with country 3, although
// both keys hold the same numbers. The unsigned arithmetic may wrap without harm.
std::size_t LightroomCatalogMetadataValuesHelper::InternedKeyHash::operator()(const InternedKey& key) const {
  std::size_t hash = 0;
  for (const auto value : key) hash = hash * 1000003u ^ std::hash<std::int64_t>{}(value);
  return hash;
}

// Gives photos with the same nine references one shared map instead of a map each, and a null
// pointer where no reference leads to a text. Several threads may call it at once: the lock covers
// looking up and storing, while the texts are resolved outside it.
std::shared_ptr<const LightroomCatalogMetadataValuesHelper::InternedTexts>
LightroomCatalogMetadataValuesHelper::internedTexts(const std::optional<AgHarvestedIptcMetadata>& iptc,
                                                    const std::optional<AgHarvestedExifMetadata>& exif) const {
  // An absent reference and an absent record give no text alike.
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
  // The smallest 64-bit number stands for absent, which keeps a stored reference of 0 a value of
  // its own.
  const auto ref = [&](const std::optional<std::int64_t>& value) { return value.value_or(kNone); };
  // The key has to list each reference that is resolved below. If a text went into the map without
  // its reference in the key, two photos differing only there would share one map. The creator is
  // in neither; the metadata constructor resolves it separately.
  const InternedKey key{iptc ? ref(iptc->cityRef) : kNone,
                        iptc ? ref(iptc->countryRef) : kNone,
                        iptc ? ref(iptc->isoCountryCodeRef) : kNone,
                        iptc ? ref(iptc->jobIdentifierRef) : kNone,
                        iptc ? ref(iptc->locationRef) : kNone,
                        iptc ? ref(iptc->stateRef) : kNone,
                        exif ? ref(exif->cameraModelRef) : kNone,
                        exif ? ref(exif->cameraSNRef) : kNone,
                        exif ? ref(exif->lensRef) : kNone};
  // The hash's high bits pick the shard: its low ones mix only the references' low bits.
  const std::uint64_t mixed = static_cast<std::uint64_t>(InternedKeyHash{}(key)) * 0x9e3779b97f4a7c15ULL;
  // The multiplication carries differences in the low bits upward, and the shift by 32 then takes
  // the shard from that mixed upper half.
  auto& shard = internedShards_[(mixed >> 32) % internedShards_.size()];
  {
    // This lock ends with the block, so other photos of the shard need not wait while the texts
    // are put together.
    std::lock_guard lock(shard.mutex);
    const auto found = shard.cache.find(key);
    if (found != shard.cache.end()) return found->second;
  }
  auto texts = std::make_shared<InternedTexts>();
  // An absent text leaves no entry, while an empty one is stored. A reader of the map can
  // therefore tell the two apart.
  const auto put = [&](const char* name, const std::optional<std::string>& value) {
    if (value) (*texts)[name] = *value;
  };
  if (iptc) {
    put("city", internedValue("AgInternedIptcCity", iptc->cityRef));
    put("country", internedValue("AgInternedIptcCountry", iptc->countryRef));
    put("isoCountryCode", internedValue("AgInternedIptcIsoCountryCode", iptc->isoCountryCodeRef));
    put("jobIdentifier", internedValue("AgInternedIptcJobIdentifier", iptc->jobIdentifierRef));
    put("location", internedValue("AgInternedIptcLocation", iptc->locationRef));
    put("state", internedValue("AgInternedIptcState", iptc->stateRef));
  }
  if (exif) {
    put("cameraModel", internedValue("AgInternedExifCameraModel", exif->cameraModelRef));
    put("cameraSN", internedValue("AgInternedExifCameraSN", exif->cameraSNRef));
    put("lens", internedValue("AgInternedExifLens", exif->lensRef));
  }
  // A map without entries is replaced by a null pointer, which is cached too: the next photo with
  // the same references is answered at once. LightroomPhotoMetadata::internedTexts turns the null
  // into an empty map.
  std::shared_ptr<const InternedTexts> shared;
  if (!texts->empty()) shared = std::move(texts);
  // Locked a second time, since the first lock was given up before the texts were resolved and
  // another thread may have stored the same key meanwhile.
  std::lock_guard lock(shard.mutex);
  // The maps already handed out stay with their photos: a full cache starts again rather than
  // grow with a catalog read a part at a time.
  if (shard.cache.size() >= 8192 / kInternedShards && !shard.cache.count(key)) shard.cache.clear();
  // emplace leaves an existing entry alone. Of two threads that resolved the same key, the later
  // one gets the first one's map and drops its own, so equal keys share one map until the shard is
  // emptied.
  return shard.cache.emplace(key, std::move(shared)).first->second;
}

// Copies the roots in ascending order of id_local, the order of the map that holds them.
std::vector<AgLibraryRootFolder> LightroomCatalogMetadataValuesHelper::allRootFolders() const {
  std::vector<AgLibraryRootFolder> result;
  for (const auto& [id, root] : _lrRootFolder) result.push_back(root);
  return result;
}

// Lists the folders in ascending order of id. A folder whose root was not loaded is left out, so
// the result can be shorter than the folder table.
std::vector<std::string> LightroomCatalogMetadataValuesHelper::allFolderFullPaths() const {
  std::vector<std::string> result;
  for (const auto& [id, folder] : _lrFolders) {
    const auto root = _lrRootFolder.find(folder.rootFolder);
    if (root == _lrRootFolder.end()) continue;
    // One separator between them, "." and ".." resolved and no trailing separator, as a folder's path
    // is written everywhere else; a share keeps its leading "//".
    const auto joined = core::appendingPathComponent(root->second.absolutePath, folder.pathFromRoot);
    // Windows paths go through the volume service, since standardizing them as local paths would
    // not respect their drive or share prefix. Where the service gives no normalized form, the
    // joined path is used rather than losing the folder.
    const auto windows = platform::VolumeService::isWindowsRecordedPath(joined);
    result.push_back(windows ? platform::VolumeService::normalizedRecordedPath(joined).value_or(joined)
                             : core::standardizedPath(joined));
  }
  return result;
}

// Three cases give none alike: no reference, a table that was not indexed, and a reference without
// a row in its table. A dangling reference thus costs one text and not the photo.
std::optional<std::string> LightroomCatalogMetadataValuesHelper::internedValue(
    const std::string& table, const std::optional<std::int64_t>& ref) const {
  if (!ref) return std::nullopt;
  const auto index = internedValues.find(table);
  if (index == internedValues.end()) return std::nullopt;
  const auto entry = index->second.find(*ref);
  if (entry == index->second.end()) return std::nullopt;
  return entry->second.value;
}

// ---- Photo metadata ------------------------------------------------------------------------

namespace {

// One deflate state per thread, reset for each packet: making a state costs far more than
// deflating a packet of a few kilobytes. A 4 KB window and a small hash table suit such packets,
// and a reset then clears a few kilobytes instead of a hundred.
class PacketDeflater {
 public:
  // Level 1 is zlib's fastest, and window bits of 12 give 2 to the 12th, or 4096 bytes. Because
  // the number is positive, the output carries the zlib header and checksum that uncompress in
  // LightroomStoredXmp::bytes expects; a negative number would leave them out.
  PacketDeflater() { ready_ = deflateInit2(&stream_, 1, Z_DEFLATED, 12, 2, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~PacketDeflater() {
    // A stream whose initialization failed has no state to end.
    if (ready_) deflateEnd(&stream_);
  }
  // zlib's internal state points back at its z_stream, so a copied stream would be refused or
  // would end the same state twice.
  PacketDeflater(const PacketDeflater&) = delete;
  PacketDeflater& operator=(const PacketDeflater&) = delete;

  // The packet deflated into `out`, none when that fails.
  bool deflate(const core::db::Blob& packet, core::db::Blob& out) {
    // The reset starts a new stream but keeps the memory and the parameters from the constructor.
    // It is also needed after a failed packet, whose unfinished state would otherwise run into the
    // next one.
    if (!ready_ || deflateReset(&stream_) != Z_OK) return false;
    // deflateBound gives the most that one packet can need when it is deflated in a single call,
    // which is what the call with Z_FINISH below depends on.
    out.resize(deflateBound(&stream_, static_cast<uLong>(packet.size())));
    // zlib declares its input pointer without const unless told otherwise, but it only reads
    // through it.
    stream_.next_in = const_cast<Bytef*>(packet.data());
    // The caller passes at most 0x7FFFFFFF bytes, so narrowing the sizes to 32 bits loses nothing.
    stream_.avail_in = static_cast<uInt>(packet.size());
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    // The leading colons choose zlib's function; a plain name would find this member instead.
    // Anything but Z_STREAM_END means that the stream is incomplete, and an incomplete stream
    // could not be inflated later.
    if (::deflate(&stream_, Z_FINISH) != Z_STREAM_END) return false;
    // avail_out is the room left over: with a buffer of 1200 bytes and 800 still free, the stream
    // is the first 400.
    out.resize(out.size() - stream_.avail_out);
    return true;
  }

 private:
  // Zeroed before the constructor's body runs, since deflateInit2 reads the allocator members and
  // takes null ones as a request for zlib's own.
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

// Keeps a plain packet, deflated when that pays. The size of the plain packet is recorded before
// anything is moved, because bytes() needs it to make room for inflating. A packet of 1000 bytes
// is stored deflated only if it comes to less than 900.
LightroomStoredXmp::LightroomStoredXmp(core::db::Blob packet) : size_(packet.size()) {
  // The fastest level still shrinks a packet to a third or so; a packet it does not shrink by a
  // tenth is kept as it is.
  if (packet.size() > 64 && packet.size() <= 0x7FFFFFFFULL) {
    // One deflater for each thread lets photos be made on several threads without a lock around
    // zlib.
    thread_local PacketDeflater deflater;
    core::db::Blob deflated;
    if (deflater.deflate(packet, deflated) && deflated.size() < packet.size() - packet.size() / 10) {
      // The buffer was allocated for the worst case, about the size of the packet itself. Without
      // this the capacity would stay and the memory saved would be lost.
      deflated.shrink_to_fit();
      data_ = std::move(deflated);
      deflated_ = true;
      return;
    }
  }
  // Reached for packets that are tiny, larger than the limit, hard to compress or failed to
  // deflate; they are kept plain.
  data_ = std::move(packet);
}

LightroomStoredXmp::LightroomStoredXmp(core::db::Blob packet, core::db::Blob catalogBlob) {
  // The blob gave this packet when it was inflated, so it inflates to it again.
  if (catalogBlob.size() > 4 && catalogBlob.size() < packet.size() - packet.size() / 10 &&
      packet.size() <= 0x7FFFFFFFULL) {
    // Keeps the catalog's own compressed bytes and so spares deflating the packet again. The blob
    // must be the one this packet was inflated from. For a packet of 1000 bytes a blob of 850 is
    // kept, while one of 950 falls through to the other constructor.
    size_ = packet.size();
    data_ = std::move(catalogBlob);
    // The zlib stream begins after the blob's first four bytes, and bytes() skips as many. The
    // size test above makes sure that something follows them.
    streamStart_ = 4;
    deflated_ = true;
    return;
  }
  *this = LightroomStoredXmp(std::move(packet));
}

// Holds no bytes at all, only the image to ask for. Each reading goes to the store, so the store's
// exceptions reach whoever reads the packet.
LightroomStoredXmp::LightroomStoredXmp(std::shared_ptr<const LightroomXmpStore> store, std::int64_t image)
    : store_(std::move(store)), image_(image) {}

// A recorded size of 0 counts as no packet. With a store the size is not consulted, since the
// store decides for itself.
std::optional<core::db::Blob> LightroomStoredXmp::packet() const {
  if (store_) return store_->packet(image_);
  if (size_ == 0) return std::nullopt;
  return bytes();
}

// Makes a new copy on each call, and inflates anew where the packet is kept deflated; nothing
// plain is cached.
core::db::Blob LightroomStoredXmp::bytes() const {
  if (store_) return store_->packet(image_).value_or(core::db::Blob{});
  if (!deflated_) return data_;
  core::db::Blob packet(size_);
  // On the way in length is the room available, on the way out the number of bytes written.
  // Comparing it with size_ afterwards catches a stream that ends early.
  uLongf length = static_cast<uLongf>(size_);
  // A deflated stream already inflated once to this packet: inflating it cannot fail short of memory.
  if (uncompress(packet.data(), &length, data_.data() + streamStart_,
                 static_cast<uLong>(data_.size() - streamStart_)) != Z_OK ||
      length != size_) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, std::string("A Lightroom XMP packet held in memory is damaged"));
    return {};
  }
  return packet;
}

namespace {

// The stored packet a thread read last. A master and its own version share their image's packet and
// a writer makes their metadata one after the other on one thread: the second need not read the row
// again. Keyed by the store's serial, not its address, which a later store may reuse.
struct LastStoredPacket {
  // Serials are given out from 1, so the initial 0 matches no store and a fresh thread starts
  // without a remembered packet.
  std::uint64_t store = 0;
  std::int64_t image = 0;
  core::db::Blob stored;
};

// Relaxed order is enough where it is incremented: the numbers must differ, but they order no
// other memory.
std::atomic<std::uint64_t> nextXmpStoreSerial{1};

}  // namespace

// The catalog's name is kept for error messages only, so that a failure can say which catalog it
// concerns.
LightroomXmpStore::LightroomXmpStore(std::shared_ptr<core::db::DatabaseReader> database, std::string catalogName)
    : database_(std::move(database)),
      catalogName_(std::move(catalogName)),
      serial_(nextXmpStoreSerial.fetch_add(1, std::memory_order_relaxed)) {}

// Looks for the stored blob in three places, the cheapest first: the thread's last packet, the
// kept parts, then the database. The blob is inflated afterwards. A closed store and a failed read
// throw CatalogError, whereas a missing, empty or damaged packet gives none, so a caller can tell
// an unreadable catalog from a photo without XMP.
std::optional<core::db::Blob> LightroomXmpStore::packet(std::int64_t image) const {
  const auto failure = [&](const std::string& reason) {
    return CatalogError(CatalogError::Case::cannotAccessVersion, "The XMP packet of image " + std::to_string(image) +
                                                                     " of the Lightroom catalog '" + catalogName_ +
                                                                     "' cannot be read: " + reason);
  };
  // Set before anything can fail, so it records that a packet was asked for and not that one was
  // found.
  asked_.store(true, std::memory_order_relaxed);
  // Shared, so that many threads can read at once. close() takes the same mutex exclusively and
  // thus waits until no thread is using the database.
  std::shared_lock lock(mutex_);
  // Tested before the caches are consulted, so a closed store throws even for a packet this thread
  // still remembers.
  if (!database_) throw failure("the catalog is no longer loaded");
  std::optional<core::db::Blob> stored;
  // One for each thread and common to all stores, which is why both the store's serial and the
  // image have to match.
  thread_local LastStoredPacket last;
  if (last.store == serial_ && last.image == image) stored = last.stored;
  if (!stored) {
    // keep() changes the parts without taking mutex_, so they need a lock of their own. It is
    // taken after mutex_, in the same order as in close(); the opposite order could deadlock.
    const std::lock_guard keptLock(keptMutex_);
    // Left in place: the list of losses asks for a packet before the part is written, and the
    // writer's preparations ask again, on other threads. The parts kept bound what is held.
    for (const auto& part : kept_) {
      // The blob is copied, because the part may be dropped by keep() as soon as this lock ends.
      if (const auto found = part.find(image); found != part.end()) {
        stored = found->second;
        break;
      }
    }
  }
  if (!stored) {
    try {
      // The row the reading found first for the image: the same query gives it again.
      stored = database_->read([&](core::db::Database& db) -> std::optional<core::db::Blob> {
        auto record = Adobe_AdditionalMetadata::fetch(db, image);
        // An image without a row leaves stored empty and ends as none; only a failing query
        // becomes an exception.
        if (!record) return std::nullopt;
        return std::move(record->xmp);
      });
    } catch (const std::exception& error) {
      throw failure(error.what());
    }
  }
  // A master and its own version ask for one image's packet in a row, a kept one as well.
  if (stored && !(last.store == serial_ && last.image == image)) {
    // Remembered in its stored, still compressed form, so one thread holds on to a single small
    // blob and inflates it again for the second reader.
    last.store = serial_;
    last.image = image;
    last.stored = *stored;
  }
  // The blob is now the thread's own copy. Giving the lock up here means that close() need not
  // wait for the inflating.
  lock.unlock();
  if (!stored || stored->empty()) return std::nullopt;
  try {
    // Whether this is the image's first inflation has to be read and marked under one lock.
    // Otherwise two threads could both take themselves for the first and note its languages twice.
    bool firstTime;
    {
      std::lock_guard guard(inflatedMutex_);
      // One 64-bit word covers 64 images. Image 130 is bit 2 of word 2, since 130 >> 6 is 2 and
      // 130 & 63 is 2. A set of large ids thus costs about a bit for each image.
      const std::uint64_t bit = std::uint64_t{1} << (static_cast<std::uint64_t>(image) & 63);
      auto& bits = inflated_[image >> 6];
      firstTime = (bits & bit) == 0;
      bits |= bit;
    }
    auto packet = firstTime ? MetaUtilities::uncompressedBlob(*stored) : MetaUtilities::reinflatedBlob(*stored);
    // A blob that inflates to nothing is treated like an image without a packet.
    if (packet.empty()) return std::nullopt;
    // Noted on the first inflation alone, so that asking for a packet repeatedly does not record
    // its languages again.
    if (firstTime) languages_.note(image, packet);
    return packet;
  } catch (const CompressedBlobError& error) {
    // A damaged blob loses the catalog's XMP only; the harvested values still apply.
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      "A Lightroom XMP packet cannot be inflated: " + std::string(error.what()));
    return std::nullopt;
  }
}

void LightroomXmpStore::close() {
  // Waits for the readings under way and keeps new ones out. Later calls of packet() find no
  // database and throw.
  std::unique_lock lock(mutex_);
  database_.reset();
  const std::lock_guard keptLock(keptMutex_);
  kept_.clear();
  records_.clear();
}

// Takes the stored blobs of one more part of the images. When kKeptParts parts are held already,
// the oldest goes first, so the memory stays bounded however long the catalog is. An image whose
// part has gone is simply read from the database again.
void LightroomXmpStore::keep(std::unordered_map<std::int64_t, core::db::Blob> stored) {
  const std::lock_guard keptLock(keptMutex_);
  if (kept_.size() >= kKeptParts) {
    // The oldest part is at the front, and its record goes with it: kept_ and records_ describe
    // the same part at the same index.
    kept_.erase(kept_.begin());
    records_.erase(records_.begin());
  }
  kept_.push_back(std::move(stored));
  // An empty record keeps the two lists equally long.
  records_.emplace_back();
}

// The helper is kept by its address alone, so it must live until close() has been called; the
// database, the interner and the XMP store are shared.
LightroomPhotoSource::LightroomPhotoSource(std::shared_ptr<core::db::DatabaseReader> database,
                                           std::shared_ptr<LightroomDevelopInterner> interner,
                                           const LightroomCatalogMetadataValuesHelper& helper,
                                           std::shared_ptr<const LightroomXmpStore> xmpStore,
                                           bool skipReadMetadataFromDisk)
    : database_(std::move(database)),
      interner_(std::move(interner)),
      helper_(&helper),
      xmpStore_(std::move(xmpStore)),
      skipReadMetadataFromDisk_(skipReadMetadataFromDisk) {}

// Reads the rows of a whole part of images in one pass, for record() and metadata() to take later.
// It is an aid and not a condition: without held rows those two query image by image. Each
// successful call replaces the rows of the call before.
void LightroomPhotoSource::holdRows(std::vector<std::int64_t> images, bool withDevelop) {
  // The scans move forward through ascending images, so the ids have to be sorted, and a repeated
  // id would ask a scan for a row it has already passed.
  std::sort(images.begin(), images.end());
  images.erase(std::unique(images.begin(), images.end()), images.end());
  std::unordered_map<std::int64_t, HeldRows> held;
  {
    // Keeps the database open during the scans. The lock ends with the block, before the held rows
    // are exchanged.
    std::shared_lock lock(mutex_);
    if (!database_ || images.empty()) return;
    try {
      database_->read([&](core::db::Database& db) {
        // The scans give each image the row its own query gives; they are asked in ascending order.
        LightroomImageScans scans(db, lightroomKeyList(images));
        held.reserve(images.size());
        for (const auto image : images) {
          auto& rows = held[image];
          if (withDevelop) {
            rows.develop = scans.develop.first(image);
          } else {
            // Marked as taken so that record() queries the image itself. An empty develop row
            // without this mark would read as an image that has no develop settings.
            rows.developTaken = true;
          }
          rows.iptc = scans.iptc.first(image);
          rows.harvestedIptc = scans.harvestedIptc.first(image);
          rows.harvestedExif = scans.harvestedExif.first(image);
        }
      });
    } catch (const std::exception& error) {
      // Not an error for the user: the partly filled map is dropped, the rows held earlier stay in
      // place, and each image is read on its own.
      TREMOLINE_KIT_LOG(platform::LogLevel::debug,
                        "The rows of a part of images are read one by one: " + std::string(error.what()));
      return;
    }
  }
  // The map is filled completely before it is put in place, so readers see either the old part or
  // the new one and no mixture.
  const std::lock_guard heldLock(heldMutex_);
  held_ = std::move(held);
}

void LightroomPhotoSource::letHeldRowsGo() {
  // Declared before the lock and therefore destroyed after it: the rows are freed once the mutex
  // is released, and readers do not wait for that.
  std::unordered_map<std::int64_t, HeldRows> gone;
  const std::lock_guard heldLock(heldMutex_);
  gone.swap(held_);
}

// The outer optional says whether a held row is to be used, the inner one whether the image has
// such a row. An empty outer value sends record() to the database, while an empty inner one is
// already the answer.
std::optional<std::optional<core::db::Row>> LightroomPhotoSource::takeHeldDevelop(std::int64_t image) const {
  const std::lock_guard heldLock(heldMutex_);
  const auto found = held_.find(image);
  // The exchange marks the row as taken while testing the mark. The row is moved out below, so a
  // second request must not find the emptied remains and goes to the database instead.
  if (found == held_.end() || std::exchange(found->second.developTaken, true)) return std::nullopt;
  return std::move(found->second.develop);
}

// Copies the rows and leaves them in place, unlike the develop row, since a master and its version
// both ask for the same image. The develop place of the copy stays empty.
std::optional<LightroomPhotoSource::HeldRows> LightroomPhotoSource::heldMetadata(std::int64_t image) const {
  const std::lock_guard heldLock(heldMutex_);
  const auto found = held_.find(image);
  if (found == held_.end()) return std::nullopt;
  return HeldRows{std::nullopt, found->second.iptc, found->second.harvestedIptc, found->second.harvestedExif};
}

// Gives none in three cases: the source is closed, the image has no row, or the read failed. Only
// the failure is logged.
std::optional<Adobe_imageDevelopSettings> LightroomPhotoSource::record(std::int64_t image) const {
  std::shared_lock lock(mutex_);
  if (!database_) return std::nullopt;
  try {
    // The row the reading found first for the image: the same query gives it again.
    auto row = takeHeldDevelop(image);
    if (!row)
      row = database_->read([&](core::db::Database& db) { return imageRow(db, "Adobe_imageDevelopSettings", image); });
    // The row is in hand, so decoding it need not keep close() waiting.
    lock.unlock();
    // The outer optional is filled by now, from the held rows or from the query. An empty inner
    // one means that the image has no develop settings.
    if (!*row) return std::nullopt;
    return Adobe_imageDevelopSettings::decode(std::move(**row));
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "The develop settings of image " + std::to_string(image) +
                                                     " cannot be read again: " + std::string(error.what()));
    return std::nullopt;
  }
}

std::shared_ptr<LightroomPhotoMetadata> LightroomPhotoSource::metadata(std::int64_t image, bool hasXmp,
                                                                       std::optional<Date> captureDate,
                                                                       std::optional<Date> originalDate,
                                                                       std::int64_t rating) const {
  // Held to the end: the values helper is the reader's, and the reader closes this before it goes.
  std::shared_lock lock(mutex_);
  // Tested under the lock before the helper is touched, which is what makes closing the source
  // enough to protect the helper's lifetime.
  if (!database_) return nullptr;
  try {
    std::optional<AgLibraryIPTC> iptc;
    std::optional<AgHarvestedIptcMetadata> harvestedIptc;
    std::optional<AgHarvestedExifMetadata> harvestedExif;
    // When rows are held for the image, an empty one among them means that the catalog has no such
    // row, so the database is not asked again. All three come from the same place, either held or
    // queried.
    if (const auto held = heldMetadata(image)) {
      if (held->iptc) iptc = AgLibraryIPTC::decode(*held->iptc);
      if (held->harvestedIptc) harvestedIptc = AgHarvestedIptcMetadata::decode(*held->harvestedIptc);
      if (held->harvestedExif) harvestedExif = AgHarvestedExifMetadata::decode(*held->harvestedExif);
    } else {
      database_->read([&](core::db::Database& db) {
        iptc = AgLibraryIPTC::fetch(db, image);
        harvestedIptc = AgHarvestedIptcMetadata::fetch(db, image);
        harvestedExif = AgHarvestedExifMetadata::fetch(db, image);
      });
    }
    // No packet is read here. The object only remembers the store and the image, and the bytes are
    // fetched when someone asks for them. A closed store therefore shows at that later moment and
    // not in this call.
    auto xmp = hasXmp && xmpStore_ ? std::make_shared<const LightroomStoredXmp>(xmpStore_, image) : nullptr;
    return std::make_shared<LightroomPhotoMetadata>(
        iptc ? iptc->caption : std::nullopt, iptc ? iptc->copyright : std::nullopt, std::move(harvestedExif),
        std::move(harvestedIptc), std::move(xmp), *helper_, captureDate, originalDate, rating);
  } catch (const std::exception& error) {
    // A failed read costs this one photo its metadata: it is logged and null is returned, which
    // the masters and versions pass on.
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "The metadata of image " + std::to_string(image) +
                                                     " cannot be read again: " + std::string(error.what()));
    return nullptr;
  }
}

void LightroomPhotoSource::close() {
  // Waits for a metadata() still at work, since it uses the helper until it returns. From then on
  // record() gives none and metadata() null.
  std::unique_lock lock(mutex_);
  database_.reset();
  xmpStore_.reset();
}

namespace {

// The catalog stores most packets compressed: inflate once, when the metadata is made.
std::shared_ptr<const LightroomStoredXmp> inflated(std::optional<core::db::Blob> xmp) {
  if (!xmp) return nullptr;
  // An empty blob still makes an object, and its packet() gives none. Only an absent or damaged
  // one gives a null pointer.
  if (xmp->empty()) return std::make_shared<const LightroomStoredXmp>(core::db::Blob());
  try {
    auto packet = MetaUtilities::uncompressedBlob(*xmp);
    // The packet is made from the blob before the blob is moved, so both can be handed over
    // together and the smaller form kept.
    return std::make_shared<const LightroomStoredXmp>(std::move(packet), std::move(*xmp));
  } catch (const CompressedBlobError& error) {
    // A damaged blob loses the catalog's XMP only; the harvested values still apply.
    TREMOLINE_KIT_LOG(platform::LogLevel::error,
                      "A Lightroom XMP packet cannot be inflated: " + std::string(error.what()));
    return nullptr;
  }
}

}  // namespace

// For callers that have the catalog's blob in hand: it is inflated once and the rest is left to
// the constructor below.
LightroomPhotoMetadata::LightroomPhotoMetadata(std::optional<std::string> caption, std::optional<std::string> copyright,
                                               std::optional<AgHarvestedExifMetadata> exifData,
                                               std::optional<AgHarvestedIptcMetadata> iptcData,
                                               std::optional<core::db::Blob> xmp,
                                               const LightroomCatalogMetadataValuesHelper& helper,
                                               std::optional<Date> captureDate, std::optional<Date> originalDate,
                                               std::optional<std::int64_t> rating)
    : LightroomPhotoMetadata(std::move(caption), std::move(copyright), std::move(exifData), std::move(iptcData),
                             inflated(std::move(xmp)), helper, captureDate, originalDate, rating) {}

LightroomPhotoMetadata::LightroomPhotoMetadata(std::optional<std::string> caption, std::optional<std::string> copyright,
                                               std::optional<AgHarvestedExifMetadata> exifData,
                                               std::optional<AgHarvestedIptcMetadata> iptcData,
                                               std::shared_ptr<const LightroomStoredXmp> inflatedXmp,
                                               const LightroomCatalogMetadataValuesHelper& helper,
                                               std::optional<Date> captureDate, std::optional<Date> originalDate,
                                               std::optional<std::int64_t> rating)
    : captureDate_(captureDate), originalDate_(originalDate), rating_(rating) {
  // The rows are gathered in one shared block. Copies of the metadata then share the block, and
  // only the dates, offsets, orientation and rating belong to each copy.
  auto rows = std::make_shared<Rows>();
  rows->caption = std::move(caption);
  rows->copyright = std::move(copyright);
  rows->exifData = std::move(exifData);
  rows->iptcData = std::move(iptcData);
  rows->xmp = std::move(inflatedXmp);
  // Interned texts are resolved now, so the metadata does not keep the helper alive.
  if (rows->iptcData) rows->creator = helper.internedValue("AgInternedIptcCreator", rows->iptcData->creatorRef);
  // Both rows were moved into the block above, so they are read from there and no longer from the
  // parameters.
  rows->internedTexts = helper.internedTexts(rows->iptcData, rows->exifData);
  rows_ = std::move(rows);
}

// Makes a version's metadata from its master's without copying the rows: they describe the same
// image. The orientation is copied along and stays until it is set anew.
LightroomPhotoMetadata::LightroomPhotoMetadata(const LightroomPhotoMetadata& masterRows,
                                               std::optional<Date> captureDate, std::optional<Date> originalDate,
                                               std::optional<std::int64_t> rating)
    : LightroomPhotoMetadata(masterRows) {
  captureDate_ = captureDate;
  originalDate_ = originalDate;
  // The copied offsets belong to the master's dates. Left in place they would be joined to the new
  // ones, so they are dropped until setDateOffsets gives the right pair.
  captureDateOffset_.reset();
  originalDateOffset_.reset();
  rating_ = rating;
}

const std::map<std::string, std::string>& LightroomPhotoMetadata::internedTexts() const {
  // A static empty map lets the method return a reference even where no texts are held.
  static const LightroomCatalogMetadataValuesHelper::InternedTexts none;
  return rows_->internedTexts ? *rows_->internedTexts : none;
}

std::string LightroomPhotoMetadata::description() const {
  std::string rating;
  if (!rating_) {
    rating = localizedString("Unrated", "Unrated", "Unrated status for the starRating property");
  } else {
    rating = starsText(*rating_);
  }
  return "\U0001F4F8 Adobe Lightroom Metadata (Caption: " + rows_->caption.value_or("Untitled") +
         "), Creator: " + rows_->creator.value_or("Unspecified") +
         ", Copyright: " + rows_->copyright.value_or("Unspecified") + ", Rating: " + rating;
}

// Fetches or inflates the packet again on each call, so a caller that needs it more than once
// should keep the result. A packet held by a store can throw here.
std::optional<std::vector<uint8_t>> LightroomPhotoMetadata::xmp() const {
  if (!rows_->xmp) return std::nullopt;
  return rows_->xmp->packet();
}

// Parses on each call and keeps nothing. None can mean either that there is no packet or that it
// could not be parsed.
std::optional<XMLElement> LightroomPhotoMetadata::xmpDocument() const {
  const auto bytes = xmp();
  if (!bytes) return std::nullopt;
  return XMLElement::parse(std::string(bytes->begin(), bytes->end()));
}

// Gives the parsed document written out compactly, so spacing can differ from the stored bytes; a
// packet that does not parse gives none, though xmp() still returns it.
std::optional<std::string> LightroomPhotoMetadata::xmpString() const {
  const auto document = xmpDocument();
  if (!document) return std::nullopt;
  std::string text;
  metadata_detail::appendCompactSerialization(text, {}, *document);
  return text;
}

void LightroomPhotoMetadata::complete(IPTC& iptc, const KeywordList& keywords, const FaceList& faces) const {
  const auto text = [this](const char* key) { return internedText(key); };
  // Only an absent field counts as a gap: an empty text from the packet is kept and not
  // overwritten.
  const auto fill = [](std::optional<std::string>& field, std::optional<std::string> value) {
    if (!field && value) field = std::move(value);
  };
  // The catalog's own columns keep the tabs its stored packet leaves out, and are what the reader gives.
  if (rows_->caption) iptc.content.description = rows_->caption;
  if (rows_->copyright) iptc.copyright.copyright = rows_->copyright;
  // An empty list of creators counts as missing here. Once this test has failed and the column has
  // a creator, the packet's list is known to hold at least one name, so the branch below can read
  // its front.
  if ((!iptc.contact.creator || iptc.contact.creator->empty()) && rows_->creator) {
    iptc.contact.creator = std::vector<std::string>{*rows_->creator};
  } else if (rows_->creator && iptc.contact.creator->size() == 1 && rows_->creator != iptc.contact.creator->front()) {
    // The packet's one name is the column's without its tabs: the column keeps them.
    std::string untabbed = *rows_->creator;
    // If the column holds Studio, a tab and One, while the packet holds StudioOne, they are equal
    // without the tab and the column's text is taken. Any other difference leaves the packet's
    // name in place.
    std::erase(untabbed, '\t');
    if (untabbed == iptc.contact.creator->front()) iptc.contact.creator = std::vector<std::string>{*rows_->creator};
  }
  fill(iptc.image.city, text("city"));
  fill(iptc.image.country, text("country"));
  fill(iptc.image.countryIsoCode, text("isoCountryCode"));
  fill(iptc.image.stateProvince, text("state"));
  fill(iptc.image.location, text("location"));
  fill(iptc.status.jobIdentifier, text("jobIdentifier"));
  // The catalog's keywords and people are the photo's, whatever its XMP packet last recorded.
  if (keywords && !keywords->empty()) {
    // Replaces the packet's list and does not add to it, so a keyword removed in the catalog does
    // not come back from an old packet. Keywords without a name are passed over.
    std::vector<std::string> names;
    for (const auto& keyword : *keywords)
      if (keyword.name) names.push_back(*keyword.name);
    iptc.content.keywords = std::move(names);
  }
  if (faces && !faces->empty()) iptc.content.faces = *faces;
}

// Fills the EXIF values from the catalog. Dates are taken when the packet has none or has the same
// moment. The UTC offset, the orientation and the flash state replace the packet's when the
// catalog knows them, and nearly everything else only fills gaps.
void LightroomPhotoMetadata::complete(EXIF& exif) const {
  // The catalog's capture time is what Lightroom shows; a packet's copy of it may lack the
  // offset or the subseconds, and a date of the same second is taken as that copy.
  const auto sameSecond = [](const std::optional<MetaDate>& packet, const Date& catalog) {
    // The distance counts in both directions. A packet's 12:00:05 and a catalog's 12:00:05.40 are
    // 0.4 seconds apart and the catalog's is taken; a packet date one hour away is a different
    // time and stays.
    return packet && std::chrono::abs(*packet - catalog) < std::chrono::seconds(1);
  };
  if (captureDate_ && (!exif._captureDate || sameSecond(exif._captureDate, *captureDate_))) {
    exif._captureDate = *captureDate_;
  }
  if (originalDate_ && (!exif._originalDate || sameSecond(exif._originalDate, *originalDate_))) {
    exif._originalDate = *originalDate_;
  }
  // The offset of the original date goes first, but only when that date itself is present;
  // otherwise the capture date's offset is used. If neither is known, the packet's offset stays.
  if (const auto offset = originalDate_ && originalDateOffset_ ? originalDateOffset_ : captureDateOffset_) {
    exif.utcOffset = offset;
  }
  // Here the catalog overrides the packet, as the image may have been turned after the packet was
  // written.
  if (orientation_) exif.image.orientation = orientation_;
  auto find = [this](const char* key) { return internedText(key); };
  if (!exif.photo.model) exif.photo.model = find("cameraModel");
  if (!exif.photo.serialNumber) exif.photo.serialNumber = find("cameraSN");
  if (!exif.photo.lens) exif.photo.lens = find("lens");
  // Without harvested EXIF there is nothing more to add. The dates, the orientation and the
  // interned texts do not need that row and have been handled above.
  if (!rows_->exifData) return;
  // The APEX aperture below is turned into an f-number as 2 to the power of half its value: 4
  // gives 4, and 5 gives 5.657, rounded to 5.66.
  const auto& harvested = *rows_->exifData;
  if (!exif.photo.focalLength) exif.photo.focalLength = harvested.focalLength;
  // Lightroom harvests the aperture and the shutter as APEX values.
  if (!exif.exposure.aperture && harvested.aperture && std::isfinite(*harvested.aperture)) {
    // Rounded to hundredths, as lenses mark their f-numbers: the stored APEX value has six digits.
    exif.exposure.aperture = std::round(std::pow(2.0, *harvested.aperture / 2) * 100) / 100;
  }
  // An APEX shutter value of 7 stands for 1/128 second. Values that are not finite, or that reach
  // 64 in either direction, would give meaningless times, so they are passed over and the exposure
  // time stays unset.
  if (!exif.exposure.exposureTime && harvested.shutterSpeed && std::isfinite(*harvested.shutterSpeed) &&
      std::abs(*harvested.shutterSpeed) < 64) {
    exif.exposure.setShutterSpeedValue(harvested.shutterSpeed);
  }
  // Replaces the packet's flash state, and does nothing when the harvested row leaves it open.
  if (harvested.flashFired) exif.flash.exifFired = *harvested.flashFired;
  if (!exif.exposure.ISO) exif.exposure.ISO = harvested.isoSpeedRating;
  // Both coordinates are taken or neither. If the packet has even one of them the catalog's pair
  // is not used, so a position is not put together from two sources.
  if (!exif.gps.latitude() && !exif.gps.longitude() && harvested.hasGPS.value_or(false) && harvested.gpsLatitude &&
      harvested.gpsLongitude) {
    exif.gps.setLatitude(harvested.gpsLatitude);
    exif.gps.setLongitude(harvested.gpsLongitude);
  }
  // The last resort for a date: neither the packet nor the catalog's capture time gave one. It
  // needs all three parts and is exact to the day only.
  if (!exif._captureDate && harvested.dateYear && harvested.dateMonth && harvested.dateDay) {
    char text[32];
    // Padded with zeros to the form the date parser reads: 2024, 3 and 7 give 2024-03-07. Parts
    // that do not make a date leave the field unset.
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(*harvested.dateYear),
                  static_cast<long long>(*harvested.dateMonth), static_cast<long long>(*harvested.dateDay));
    if (const auto day = recordedDateFromText(text)) exif._captureDate = day->date;
  }
}

std::optional<int> LightroomPhotoMetadata::starRating() const {
  // The column holds stars alone (a reject is the pick column's): a value beyond them arrives as the
  // nearest, and the reader names it.
  if (!rating_ || *rating_ < 0) return std::nullopt;
  // The limit is applied in 64 bits, before the cast, so a huge stored number gives 5 and does not
  // wrap to something else. A stored 3 stays 3, 7 becomes 5, and a negative one has already given
  // none.
  return static_cast<int>(std::min<std::int64_t>(*rating_, 5));
}

// ---- Master --------------------------------------------------------------------------------

const std::string* LightroomDigest::heldText() const {
  // The same byte array holds either the digest's bytes or, in the text form, the address of a
  // string on the heap. The form decides which, so the address may be read in the text form alone.
  if (form_ != Form::text) return nullptr;
  const std::string* text = nullptr;
  // The array is not declared as a pointer and need not be aligned like one; memcpy reads the
  // address without breaking either rule.
  std::memcpy(&text, bytes_.data(), sizeof text);
  return text;
}

void LightroomDigest::release() {
  // Deleting null does nothing, so this serves all forms. Setting the form to none afterwards
  // makes a second release harmless.
  delete heldText();
  bytes_ = {};
  form_ = Form::none;
}

// The bytes are copied first, which in the text form copies the address. The body then replaces it
// with a string of its own; two digests with one address would both delete it.
LightroomDigest::LightroomDigest(const LightroomDigest& other) : bytes_(other.bytes_), form_(other.form_) {
  if (const auto* text = other.heldText()) {
    const auto* copy = new std::string(*text);
    std::memcpy(bytes_.data(), &copy, sizeof copy);
  }
}

LightroomDigest::LightroomDigest(LightroomDigest&& other) noexcept : bytes_(other.bytes_), form_(other.form_) {
  // The source gives its string up. In form none its destructor finds nothing to delete.
  other.bytes_ = {};
  other.form_ = Form::none;
}

LightroomDigest& LightroomDigest::operator=(const LightroomDigest& other) {
  if (this != &other) {
    // The copy is made before this object changes, so if the allocation throws, the old value is
    // still intact.
    LightroomDigest copy(other);
    *this = std::move(copy);
  }
  return *this;
}

LightroomDigest& LightroomDigest::operator=(LightroomDigest&& other) noexcept {
  // Without this test, moving a digest onto itself would free its string and then take over the
  // stale address.
  if (this != &other) {
    release();
    bytes_ = other.bytes_;
    form_ = other.form_;
    other.bytes_ = {};
    other.form_ = Form::none;
  }
  return *this;
}

LightroomDigest::~LightroomDigest() { release(); }

// Stores a text so that the * operator gives back exactly the same. A text that parses as a hex
// digest is packed into its bytes, with the case of its letters remembered in the form; any other
// text is kept whole on the heap. An absent text leaves the digest empty.
LightroomDigest& LightroomDigest::operator=(std::optional<std::string> text) {
  release();
  if (!text) return *this;
  if (const auto parsed = hexBytes(*text, HexLayout::digits)) {
    bytes_ = parsed->bytes;
    form_ = parsed->letters == HexLetters::lower ? Form::lowerHex : Form::upperHex;
  } else {
    const auto* held = new std::string(std::move(*text));
    // The new string's address goes into the array, and from here on the digest owns it until
    // release().
    std::memcpy(bytes_.data(), &held, sizeof held);
    form_ = Form::text;
  }
  return *this;
}

std::string LightroomDigest::operator*() const {
  if (form_ == Form::upperHex || form_ == Form::lowerHex) {
    // Sized in advance, since spellHexBytes writes through the raw pointer and cannot make the
    // string grow.
    std::string text(hexTextSize(HexLayout::digits), '0');
    spellHexBytes(bytes_, HexLayout::digits, form_ == Form::upperHex, text.data());
    return text;
  }
  if (const auto* text = heldText()) return *text;
  // An empty digest reads as an empty string, so its presence has to be tested before this
  // operator is used.
  return {};
}

// Gives equal texts one shared string, which pays for folders that thousands of files have in
// common.
std::shared_ptr<const std::string> LightroomSharedTexts::text(std::string_view value) {
  std::lock_guard lock(mutex_);
  if (const auto found = texts_.find(value); found != texts_.end()) return found->second;
  auto kept = std::make_shared<const std::string>(value);
  // The key is a view into the kept string and not into the argument, whose memory may be gone
  // after the call. The entry's own pointer keeps that string alive for as long as the key is
  // used.
  texts_.emplace(std::string_view(*kept), kept);
  return kept;
}

// Splits at the last slash so that files of one folder share its text: /a/b/c.jpg becomes the
// shared /a/b and its own c.jpg. A path without a slash has no folder to share and is kept whole.
SharedFilePath LightroomSharedTexts::path(std::string path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ownFilePath(std::move(path));
  auto folder = text(std::string_view(path).substr(0, slash));
  return std::make_shared<const LightroomFilePath>(std::move(folder), path.substr(slash + 1));
}

// Gives one shared path object with an empty name for each folder, or null when the path has no
// slash. setRecordedPath uses it for a recorded path that differs from the master's in its folder
// alone.
SharedFilePath LightroomSharedTexts::folderOf(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return nullptr;
  auto folder = text(path.substr(0, slash));
  // Locked only after text() has returned: text() takes the same mutex, and a std::mutex locked
  // twice by one thread deadlocks.
  std::lock_guard lock(mutex_);
  auto& shared = folders_[*folder];
  if (!shared) shared = std::make_shared<const LightroomFilePath>(std::move(folder), std::string());
  return shared;
}

const std::string* lightroomPathResolution(std::string_view text) {
  // Never let go: the texts are the volume service's rule names and "offline", and the masters
  // that point at them may outlive their reader.
  static std::mutex mutex;
  static std::set<std::string, std::less<>> texts;
  std::lock_guard lock(mutex);
  auto found = texts.find(text);
  if (found == texts.end()) found = texts.emplace(text).first;
  // The nodes of a std::set do not move, so the address stays valid while others are added. Equal
  // texts give the same address, and pathResolutionPlace depends on that, as it compares addresses
  // and not characters.
  return &*found;
}

// Keeps a recorded path in the smallest of three forms: a flag when it equals the master's path, a
// shared folder when only the folder differs, and otherwise a path of its own. The first two refer
// to the master's path, so that has to be set beforehand.
void LightroomMasterDefinition::setRecordedPath(LightroomSharedTexts& texts, const std::string& recorded) {
  // Both marks are cleared before a form is chosen, so nothing of a path recorded earlier is left
  // behind.
  _recordedPathTakesName = false;
  recordedPath.reset();
  _recordedPathIsMasterPath = _masterPath && recorded == _masterPath->text();
  if (_recordedPathIsMasterPath) return;
  // With the master at /Volumes/A/img.dng, a recorded /Volumes/B/img.dng needs /Volumes/B alone,
  // the name being the same. The size comparison requires that the master's path has a folder part
  // and is not a bare name.
  const auto slash = recorded.rfind('/');
  if (_masterPath && slash != std::string::npos &&
      std::string_view(recorded).substr(slash + 1) == _masterPath->name() &&
      _masterPath->text().size() > _masterPath->name().size()) {
    recordedPath = texts.folderOf(recorded);
    _recordedPathTakesName = true;
    return;
  }
  recordedPath = texts.path(recorded);
}

std::string_view lightroomFileStem(std::string_view name) {
  // Only the last dot counts: a.b.dng gives a.b. A name without a dot is returned whole, and .dng
  // gives an empty stem. The result is a view into the argument and must not outlive it.
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

namespace {

// The places of the texts of `lightroomPathResolution`, filled once each and never let go: a
// master keeps a byte of it, read on any thread without a lock.
constexpr std::size_t kPathResolutionPlaces = 255;
std::array<std::atomic<const std::string*>, kPathResolutionPlaces>& pathResolutionPlaces() {
  // Created at its first use with all places null, so code running during static initialization
  // can use it too.
  static std::array<std::atomic<const std::string*>, kPathResolutionPlaces> places{};
  return places;
}

// The place of `text` (1 on), 0 where the places are all taken by others.
std::uint8_t pathResolutionPlace(const std::string* text) {
  // The lock makes finding a free place and taking it one step. Without it two texts could take
  // the same place, and a master would report the wrong one.
  static std::mutex mutex;
  auto& places = pathResolutionPlaces();
  std::lock_guard lock(mutex);
  // Places are filled from the front and not emptied again, so the first null marks the end of
  // those in use and the text cannot be found beyond it.
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto* held = places[i].load(std::memory_order_acquire);
    // The release here pairs with the acquire in pathResolutionText, which reads without the lock:
    // whoever sees the address also sees the finished string.
    if (!held) places[i].store(held = text, std::memory_order_release);
    // Counted from 1, so 0 stays free to mean no place; with 255 places the highest number, 255,
    // still fits a byte.
    if (held == text) return static_cast<std::uint8_t>(i + 1);
  }
  return 0;
}

}  // namespace

std::optional<std::string> LightroomMasterDefinition::fileName() const {
  // setName sets this flag only while there is a master path that gives the name, so the path can
  // be read here without a test.
  if (_nameIsFileStem) return std::string(lightroomFileStem(_masterPath->name()));
  return _uncommon ? _uncommon->name : std::nullopt;
}

// Most names are the stem of the file, such as img1 for img1.dng, and then a flag replaces the
// text. Another name goes to the side block.
void LightroomMasterDefinition::setName(std::optional<std::string> name) {
  _nameIsFileStem = name && _masterPath && lightroomFileStem(_masterPath->name()) == *name;
  if (_nameIsFileStem) name.reset();
  // An existing block is written even without a name; otherwise an earlier name would stay in it
  // and come back once the flag is cleared.
  if (name || _uncommon) madeUncommon().name = std::move(name);
  dropEmptyUncommon();
}

// The name may be derived from the old path, so it is read before the path changes. A master img1
// moved from img1.dng to img2.dng keeps the name img1, which setName now has to store as text.
void LightroomMasterDefinition::setMasterPath(SharedFilePath path) {
  auto name = fileName();
  _masterPath = std::move(path);
  setName(std::move(name));
}

void LightroomMasterDefinition::setAlternateMasterUuid(std::optional<std::string> uuid) {
  // An absent uuid does not create a block for itself, but it must clear the one in an existing
  // block.
  if (uuid || _uncommon) madeUncommon().alternateMasterUuid = std::move(uuid);
  dropEmptyUncommon();
}

// Keeps one byte where the text has a place in the table and the pointer itself in the side block
// where the table is full. The text has to come from lightroomPathResolution, whose strings live
// as long as the program.
void LightroomMasterDefinition::setPathResolution(const std::string* text) {
  _pathResolutionIndex = text ? pathResolutionPlace(text) : 0;
  const auto* apart = text && _pathResolutionIndex == 0 ? text : nullptr;
  if (apart || _uncommon) madeUncommon().pathResolution = apart;
  dropEmptyUncommon();
}

const std::string* LightroomMasterDefinition::pathResolutionText() const {
  // Undoes the counting from 1 and needs no lock, since a place does not change once it is filled.
  if (_pathResolutionIndex != 0) return pathResolutionPlaces()[_pathResolutionIndex - 1].load(std::memory_order_acquire);
  return _uncommon ? _uncommon->pathResolution : nullptr;
}

// Creates the side block when it is first needed. Call it only to store a value or to clear one in
// an existing block, and follow it with dropEmptyUncommon.
LightroomMasterDefinition::Uncommon& LightroomMasterDefinition::madeUncommon() {
  if (!_uncommon) _uncommon = Uncommon{};
  return *_uncommon;
}

// The setters that touch the side block end with this, so a master whose unusual values are all
// cleared carries no block.
void LightroomMasterDefinition::dropEmptyUncommon() {
  if (_uncommon && _uncommon->empty()) _uncommon = std::nullopt;
}

std::string LightroomMasterDefinition::description() const {
  return "Lightroom Classic Master " + fileName().value_or("Unnamed");
}
std::string LightroomMasterDefinition::debugDescription() const {
  return "Lightroom Classic " + fileName().value_or("Unnamed");
}
std::optional<std::string> LightroomMasterDefinition::previewPath() const {
  // Needs the catalog's mark that a smart preview exists, the folder and the file's uuid. Whether
  // the file is on disk is not checked here.
  if (!_hasSmartPreview || !_folders || !fileUuid) return std::nullopt;
  const std::string id = fileUuid.text();
  if (!core::isPlainPathComponent(id)) return std::nullopt;  // catalog text naming a file elsewhere
  // The preview folders are nested by the start of the uuid: ABCD1234 gives A, then ABCD, then
  // ABCD1234.dng below the smart preview folder.
  return core::filesystemJoined(
      core::filesystemJoined(core::filesystemJoined(_folders->smartPreviews, id.substr(0, 1)), id.substr(0, 4)),
      id + ".dng");
}

std::string LightroomMasterDefinition::digest() const { return md5Hex("LRMasterDigest" + _uuid.text()); }
std::optional<std::string> LightroomMasterDefinition::copyright() const {
  // A deferred master may make its metadata for this very call, so the pointer is held in a local
  // until the text has been taken from it.
  const auto metadata = this->metadata();
  return metadata ? metadata->copyright() : std::nullopt;
}
std::optional<std::string> LightroomMasterDefinition::caption() const {
  const auto metadata = this->metadata();
  return metadata ? metadata->caption() : std::nullopt;
}
std::optional<EXIF::EXIFOrientation> LightroomMasterDefinition::orientation() const {
  // A missing orientation counts as AB here. LightroomVersionDefinition::masterOrientation gives
  // none in that case.
  return exifOrientation(lrOrientation.value_or(LRImageOrientation::AB));
}

std::shared_ptr<const PhotoMetadata> LightroomMasterDefinition::metadata() const {
  // Metadata held in the object goes first. It is remade only when it was deferred and a photo
  // source is at hand; otherwise the held pointer is returned, null included.
  if (_metadata || !_metadataDeferred || !_folders || !_folders->photoSource) return _metadata;
  return lastRemadeOnThisThread(this, _uuid.text(), _folders->photoSource, [this] { return remadeMetadata(); });
}

std::shared_ptr<const PhotoMetadata> LightroomMasterDefinition::remadeMetadata() const {
  // The rows do not contain the capture date, the rating or whether there was a packet, so the
  // master kept these when it deferred and passes them in again.
  auto metadata =
      _folders->photoSource->metadata(id_local, _deferredHasXmp, _captureDate, std::nullopt, _deferredRating);
  if (!metadata) return nullptr;
  // The offsets and the orientation are no part of the rows either and have to be set again, or
  // the remade metadata would differ from the first.
  metadata->setDateOffsets(captureDateOffset(), std::nullopt);
  if (lrOrientation) metadata->setOrientation(exifOrientation(*lrOrientation));
  return metadata;
}

// Drops the metadata and keeps just enough to make it again: the rating, whether there was a
// packet, and the source. It does nothing, and so keeps the metadata, when that is of another type
// or no source or folders are there.
void LightroomMasterDefinition::deferMetadata(const std::shared_ptr<const LightroomPhotoSource>& source) {
  const auto* made = dynamic_cast<const LightroomPhotoMetadata*>(_metadata.get());
  if (!made || !source || !_folders) return;
  const std::int64_t rating = made->storedRating().value_or(0);
  // The rating is kept in 32 bits. One outside that range could not be given back unchanged, so
  // such a master keeps its metadata.
  if (rating < std::numeric_limits<std::int32_t>::min() || rating > std::numeric_limits<std::int32_t>::max()) return;
  // withSource returns a shared object, so the masters of one folder set do not each get a copy of
  // it.
  if (_folders->photoSource != source) _folders = _folders->withSource(source);
  _metadataDeferred = true;
  _deferredRating = static_cast<std::int32_t>(rating);
  _deferredHasXmp = made->inflatedXmp() != nullptr;
  // Comes last, because made points into the object freed here and is read for the two values
  // above.
  _metadata.reset();
}

void LightroomMasterDefinition::holdMetadata() {
  // Makes the metadata and keeps it in the master. If the source gives nothing the pointer stays
  // null and the deferral stands, so metadata() tries again later.
  if (!_metadata && _metadataDeferred && _folders && _folders->photoSource) _metadata = remadeMetadata();
}

void LightroomMasterDefinition::letHeldMetadataGo() {
  // Drops only what can be made again; metadata that was not deferred has no other source and
  // stays.
  if (_metadataDeferred && _folders && _folders->photoSource) _metadata.reset();
}

// For a master that has been written: it ends the deferral and frees the metadata. From then on
// metadata() gives null and does not read the catalog again.
void LightroomMasterDefinition::letWrittenBulkGo(platform::BackgroundRelease* release) {
  _metadataDeferred = false;
  letPhotoSourceGo();
  _deferredRating = 0;
  _deferredHasXmp = false;
  // With a release object the metadata is handed over to be gathered there; without one the reset
  // below frees it on this thread.
  if (release) release->gather(std::move(_metadata));
  _metadata.reset();
  if (!_defersIOProperties) _fileProperties.reset();
}

std::shared_ptr<const LightroomMasterFolders> LightroomMasterFolders::make(
    std::weak_ptr<PrivateFolder> previewFolder, std::string smartPreviews,
    std::shared_ptr<const LightroomPhotoSource> photoSource) {
  auto folders = std::make_shared<LightroomMasterFolders>();
  folders->previewFolder = std::move(previewFolder);
  folders->smartPreviews = std::move(smartPreviews);
  if (photoSource) {
    folders->photoSource = std::move(photoSource);
    // Builds a twin without the source, which can take this object's place when the source is let
    // go. The arguments were moved away above, so the twin is made from the members; the inner
    // call has no source and ends the recursion.
    folders->withoutSource = make(folders->previewFolder, folders->smartPreviews, nullptr);
  }
  return folders;
}

std::shared_ptr<const LightroomMasterFolders> LightroomMasterFolders::withSource(
    const std::shared_ptr<const LightroomPhotoSource>& source) const {
  // The method is const and may be called for many masters at once, so the cached object needs the
  // lock.
  std::lock_guard lock(withSourceMutex_);
  // Only the object for the latest source is cached. Asking with another source replaces it, and
  // the masters holding the earlier one keep it alive themselves.
  if (!withSource_ || withSource_->photoSource != source) withSource_ = make(previewFolder, smartPreviews, source);
  return withSource_;
}

std::optional<std::int64_t> LightroomMasterDefinition::importId() const {
  // 0 in the narrow field means that the id is not there, and the side block then has either the
  // id or nothing.
  if (_importIdValue != 0) return _importIdValue;
  return _uncommon ? _uncommon->importId : std::nullopt;
}

void LightroomMasterDefinition::setImportId(std::optional<std::int64_t> id) {
  // Ids from 1 to 4294967295 fit the narrow field. An id of 0 goes to the side block, since 0 in
  // the field would read as absent; negative and larger ids go there as well.
  const bool fits = id && *id > 0 && *id <= std::numeric_limits<std::uint32_t>::max();
  _importIdValue = fits ? static_cast<std::uint32_t>(*id) : 0;
  // A stored id is cleared from the local so that the next line also removes an old one from the
  // side block.
  if (fits) id.reset();
  if (id || _uncommon) madeUncommon().importId = id;
  dropEmptyUncommon();
}

void LightroomMasterDefinition::setFileSize(std::optional<std::uint64_t> size) {
  // Presence has a flag of its own, so a size of 0 bytes stays different from an unknown size.
  _hasFileSize = size.has_value();
  // Up to 4294967295 bytes fit the narrow field. A file of 5000000000 bytes is kept in the side
  // block, with 0 in the field.
  const bool fits = size.value_or(0) <= std::numeric_limits<std::uint32_t>::max();
  _fileSizeValue = fits ? static_cast<std::uint32_t>(size.value_or(0)) : 0;
  if (fits) size.reset();
  if (size || _uncommon) madeUncommon().fileSize = size;
  dropEmptyUncommon();
}

void LightroomMasterDefinition::setFileDimensions(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  // While the pixel size is still derived from other values, it is worked out and stored before
  // the file's dimensions change; otherwise setting the dimensions would silently alter the pixel
  // size as well.
  if (_pixelSizes != PixelSizes::own) {
    // Both are read before _pixelSizes changes, because pixelSize goes by that mode.
    const auto pixelWidth = pixelSize(true);
    const auto pixelHeight = pixelSize(false);
    _pixelSizes = PixelSizes::own;
    // With no pixel size and no side block there is nothing to store, and absent values in an
    // existing block have to be overwritten.
    if (pixelWidth || pixelHeight || _uncommon) {
      auto& uncommon = madeUncommon();
      uncommon.pixelWidth = pixelWidth;
      uncommon.pixelHeight = pixelHeight;
    }
  }
  _fileWidth = width;
  _fileHeight = height;
  dropEmptyUncommon();
}

// ---- Version -------------------------------------------------------------------------------

std::shared_ptr<const PhotoMetadata> LightroomVersionDefinition::metadata() const {
  // Unlike the master's, this does not test for a source beforehand, since deferMetadata refuses
  // to defer without one.
  if (_metadata || !_metadataDeferred) return _metadata;
  return lastRemadeOnThisThread(this, _uuid.text(), photoSource(), [this] { return remadeMetadata(); });
}

// As the reading made it (a master's own version has the master's rows: the same image's).
std::shared_ptr<const PhotoMetadata> LightroomVersionDefinition::remadeMetadata() const {
  // The master supplies the capture date and its offset, so a version without a master cannot
  // remake its metadata.
  const auto& master = _master;
  if (!master) return nullptr;
  // The master's date goes in as the capture date and the version's own as the original one. Both
  // have the same type, so exchanging them would compile and give wrong dates without notice.
  auto metadata = photoSource()->metadata(modelId, _deferredHasXmp, master->_captureDate, _captureDate, _deferredRating);
  if (!metadata) return nullptr;
  // The offsets follow the same order as the dates above, the master's first.
  metadata->setDateOffsets(master->captureDateOffset(), captureDateOffset());
  if (lrOrientation) metadata->setOrientation(exifOrientation(*lrOrientation));
  return metadata;
}

void LightroomVersionDefinition::deferMetadata(std::shared_ptr<const LightroomPhotoSource> source) {
  const auto* made = dynamic_cast<const LightroomPhotoMetadata*>(_metadata.get());
  // A master is required as well, because remadeMetadata returns null without one and the metadata
  // would be lost.
  if (!made || !source || !_master) return;
  const std::int64_t rating = made->storedRating().value_or(0);
  // As for the master: a rating that 32 bits cannot hold keeps its metadata in memory.
  if (rating < std::numeric_limits<std::int32_t>::min() || rating > std::numeric_limits<std::int32_t>::max()) return;
  setPhotoSource(std::move(source));
  _deferredRating = static_cast<std::int32_t>(rating);
  _deferredHasXmp = made->inflatedXmp() != nullptr;
  _metadataDeferred = true;
  // Last again, since made is a plain pointer into this object.
  _metadata.reset();
}

void LightroomVersionDefinition::holdMetadata() {
  // Metadata already held is not made again, and a version that was not deferred is left alone.
  if (!_metadata && _metadataDeferred) _metadata = remadeMetadata();
}

void LightroomVersionDefinition::letWrittenBulkGo(platform::BackgroundRelease* release) {
  // Clears the deferral flags together with the data. A flag left set would make metadata() try to
  // remake it from a source that is gone.
  _metadataDeferred = false;
  _deferredRating = 0;
  _deferredHasXmp = false;
  // The adjustments can be large, so they are handed over as well; the resets below free whatever
  // was not handed over.
  if (release) {
    release->gather(std::move(_metadata));
    release->gather(std::move(_adjustments));
  }
  _metadata.reset();
  _adjustments.reset();
  _adjustmentsDeferred = false;
  setPhotoSource(nullptr);
  // Tested first, because changeRare would otherwise allocate a side block only to drop it again.
  if (keywordTags()) changeRare([](Rare& rare) { rare.keywordTags.reset(); });
}

// Pairs a previews folder with a photo source in one object that many versions share. With a
// source it also builds the twin without it, from the members, as the arguments have been moved
// away.
std::shared_ptr<const LightroomVersionReading> LightroomVersionReading::make(
    std::shared_ptr<const std::string> previewsFolder, std::shared_ptr<const LightroomPhotoSource> photoSource) {
  auto reading = std::make_shared<LightroomVersionReading>();
  reading->previewsFolder = std::move(previewsFolder);
  if (photoSource) {
    reading->photoSource = std::move(photoSource);
    reading->withoutSource = make(reading->previewsFolder, nullptr);
  }
  return reading;
}

const std::shared_ptr<const LightroomPhotoSource>& LightroomVersionDefinition::photoSource() const {
  // The static null pointer allows a reference to be returned for a version without a reading.
  static const std::shared_ptr<const LightroomPhotoSource> none;
  return _reading ? _reading->photoSource : none;
}

// The reading's own pair is taken where it is the one asked for: no block for each version.
void LightroomVersionDefinition::setPhotoSource(std::shared_ptr<const LightroomPhotoSource> source) {
  if (photoSource() == source) return;
  // Letting the source go is the common change after writing, and the ready twin makes it a change
  // of pointer instead of a new object for each version.
  if (!source && _reading && _reading->withoutSource) {
    _reading = _reading->withoutSource;
    return;
  }
  // Copied out before _reading is replaced, since that may free the object that holds it. With
  // neither folder nor source the version keeps no reading.
  auto folder = _reading ? _reading->previewsFolder : nullptr;
  _reading = folder || source ? LightroomVersionReading::make(std::move(folder), std::move(source)) : nullptr;
}

void LightroomVersionDefinition::setPreviewsFolder(std::shared_ptr<const std::string> folder) {
  // Set before the early return: the reading may already have this folder while the version's flag
  // is still off.
  _pyramidInPreviewsFolder = folder != nullptr;
  // Compares the pointers and not the texts. An equal path in another string makes a new reading,
  // which costs memory but is correct.
  if (_reading && _reading->previewsFolder == folder) return;
  // Takes a copy, because photoSource() returns a reference into the reading that is about to be
  // replaced.
  auto source = photoSource();
  _reading = folder || source ? LightroomVersionReading::make(std::move(folder), std::move(source)) : nullptr;
}

// The one way to change the side block: it is created if needed, changed, and dropped when the
// change leaves it empty. The reference is valid only during the callback and must not be kept.
void LightroomVersionDefinition::changeRare(const std::function<void(Rare&)>& change) {
  if (!_rare) _rare = Rare{};
  change(*_rare);
  if (_rare->empty()) _rare = std::nullopt;
}

const SharedFilePath* LightroomVersionDefinition::masterFilePath() const {
  // Returns the address of the master's own member, so it may be used only while the master lives.
  return _master && _master->_masterPath ? &_master->_masterPath : nullptr;
}

bool LightroomVersionDefinition::masterFileIsOffline() const { return _master && _master->isOffline(); }

std::optional<std::string> LightroomVersionDefinition::masterPath() const {
  return _master ? filePathValue(_master->_masterPath) : std::nullopt;
}

std::optional<EXIF::EXIFOrientation> LightroomVersionDefinition::masterOrientation() const {
  // Unknown stays unknown here, where the master's own orientation() assumes AB.
  if (!_master || !_master->lrOrientation) return std::nullopt;
  return exifOrientation(*_master->lrOrientation);
}

std::optional<CGFloat> LightroomVersionDefinition::masterPixelWidth() const {
  return _master ? _master->pixelWidth() : std::nullopt;
}

std::optional<CGFloat> LightroomVersionDefinition::masterPixelHeight() const {
  return _master ? _master->pixelHeight() : std::nullopt;
}

namespace {
// A size in whole pixels that 32 bits hold; a negative zero keeps its sign elsewhere.
bool isWholePixels(const std::optional<CGFloat>& value) {
  // An absent size passes, as does 6000. A size of 4000.5, a negative one or one above 4294967295
  // does not, nor does NaN, which fails the first comparison.
  return !value || (*value >= 0 && *value <= std::numeric_limits<std::uint32_t>::max() &&
                    std::floor(*value) == *value && !std::signbit(*value));
}
}  // namespace

// Keeps whole sizes in two 32-bit fields and others as doubles in the side block. One flag serves
// both, so 6000 by 4000.5 puts both numbers into the block and 0 into the fields.
void LightroomVersionDefinition::setMasterFileSize(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  _hasMasterFileWidth = width.has_value();
  _hasMasterFileHeight = height.has_value();
  const bool wide = !isWholePixels(width) || !isWholePixels(height);
  _masterFileSizeIsWide = wide;
  _masterFileWidthValue = wide ? 0 : static_cast<std::uint32_t>(width.value_or(0));
  _masterFileHeightValue = wide ? 0 : static_cast<std::uint32_t>(height.value_or(0));
  // Also entered when the new size is narrow but older wide values are there; they have to be
  // cleared so that the block can be dropped.
  if (wide || (_rare && (_rare->wideMasterFileWidth || _rare->wideMasterFileHeight))) {
    changeRare([&](Rare& rare) {
      rare.wideMasterFileWidth = wide ? PackedOptionalDouble(width) : PackedOptionalDouble();
      rare.wideMasterFileHeight = wide ? PackedOptionalDouble(height) : PackedOptionalDouble();
    });
  }
}

std::optional<CGFloat> LightroomVersionDefinition::masterFileWidth() const {
  if (!_hasMasterFileWidth) return std::nullopt;
  // The wide flag is set only together with the values in the side block, so the block can be read
  // without a test. Code that clears the block must clear the flag as well.
  if (_masterFileSizeIsWide) return _rare->wideMasterFileWidth;
  return static_cast<CGFloat>(_masterFileWidthValue);
}

std::optional<CGFloat> LightroomVersionDefinition::masterFileHeight() const {
  if (!_hasMasterFileHeight) return std::nullopt;
  if (_masterFileSizeIsWide) return _rare->wideMasterFileHeight;
  return static_cast<CGFloat>(_masterFileHeightValue);
}

std::optional<std::int64_t> LightroomVersionDefinition::changeTag() const {
  if (!_hasChangeTag) return std::nullopt;
  // As with the file size, the wide flag promises that the side block is there.
  return _changeTagIsWide ? _rare->wideChangeTag : _changeTagValue;
}

void LightroomVersionDefinition::setChangeTag(std::optional<std::int64_t> tag) {
  _hasChangeTag = tag.has_value();
  // Presence is recorded separately, so an absent tag may share the stored 0 with a tag that
  // really is 0.
  const auto value = tag.value_or(0);
  // Tags between -2147483648 and 2147483647 stay in the narrow field; 3000000000 goes to the side
  // block.
  const bool wide =
      value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max();
  _changeTagIsWide = wide;
  _changeTagValue = wide ? 0 : static_cast<std::int32_t>(value);
  // In the side block 0 means that no wide tag is held. That is unambiguous, since a tag of 0 fits
  // the narrow field.
  if (wide || (_rare && _rare->wideChangeTag != 0))
    changeRare([&](Rare& rare) { rare.wideChangeTag = wide ? value : 0; });
}

void LightroomVersionDefinition::setKeywordTags(std::vector<std::int64_t> tags) {
  // The list is made outside the callback and then moved in, so the side block holds a single
  // pointer.
  auto held = std::make_shared<const std::vector<std::int64_t>>(std::move(tags));
  changeRare([&held](Rare& rare) { rare.keywordTags = std::move(held); });
}

void LightroomVersionDefinition::setVersionName(std::shared_ptr<const std::string> name) {
  changeRare([&name](Rare& rare) { rare.versionName = std::move(name); });
}

// A version whose uuid is also its master's, as the first version of an image can be, stores a
// flag instead of the same uuid twice.
LightroomVersionDefinition::LightroomVersionDefinition(std::string uuid, std::string masterUuid)
    : _uuid(uuid), _masterUuidIsOwn(masterUuid == uuid) {
  if (!_masterUuidIsOwn) _masterUuid = masterUuid;
}

void LightroomVersionDefinition::setFullSizePreviewPath(std::optional<std::string> path) {
  changeRare([&path](Rare& rare) { rare.fullSizePreviewPath = std::move(path); });
}

void LightroomVersionDefinition::setPyramidPreviewPath(std::optional<std::string> path) {
  changeRare([&path](Rare& rare) { rare.pyramidPreviewPath = std::move(path); });
}

std::string LightroomVersionDefinition::description() const {
  return "Lightroom Version-" + std::to_string(_versionNumber) + " " + versionName().value_or("");
}
std::string LightroomVersionDefinition::digest() const {
  // The digest recorded with the version is preferred. The computed one only identifies the
  // version and does not lead to a preview.
  return _digest ? *_digest : md5Hex("LightroomVersionDigest" + _uuid.text());
}

std::optional<std::string> LightroomVersionDefinition::pyramidPreviewPath() const {
  // A path set explicitly goes before one worked out from the previews folder.
  if (_rare && _rare->pyramidPreviewPath) return _rare->pyramidPreviewPath;
  // The path is worked out only for a version marked as having its pyramid in the folder. It needs
  // the recorded digest: the substitute that digest() computes names no preview, so a missing one
  // gives no path.
  const auto* folder = _pyramidInPreviewsFolder && _reading ? _reading->previewsFolder.get() : nullptr;
  const auto relative =
      folder && pyramidUuid && _digest ? pyramidPreviewRelativePath(pyramidUuid.text(), *_digest) : std::nullopt;
  return relative ? std::optional(core::filesystemJoined(*folder, *relative)) : std::nullopt;
}
std::optional<std::string> LightroomVersionDefinition::caption() const {
  const auto metadata = this->metadata();
  return metadata ? metadata->caption() : std::nullopt;
}
std::optional<std::string> LightroomVersionDefinition::copyright() const {
  const auto metadata = this->metadata();
  return metadata ? metadata->copyright() : std::nullopt;
}
std::optional<int> LightroomVersionDefinition::rotation() const {
  // None stands for an unknown orientation and differs from 0 degrees, which is a known upright
  // image.
  if (!lrOrientation) return std::nullopt;
  return degrees(*lrOrientation);
}
std::shared_ptr<const ImageAdjustmentStack> LightroomVersionDefinition::adjustments() const {
  // Follows the same rule as metadata(): what is held goes first, and only deferred adjustments
  // are decoded again.
  if (_adjustments || !_adjustmentsDeferred) return _adjustments;
  return lastRemadeOnThisThread(this, _uuid.text(), photoSource(), [this] { return redecodedAdjustments(); });
}

// Looks in the album's own set and then in those of the albums in _membersOf. It goes one level
// deep: the further albums that those refer to are not searched.
bool LightroomAlbumDefinition::containsVersionUuid(const std::string& uuid) const {
  if (_versionsUuids.contains(uuid)) return true;
  for (const auto& album : _membersOf)
    if (album->_versionsUuids.contains(uuid)) return true;
  return false;
}

// Visits each member once, in ascending key order, although it may be in several sets. The sets
// are merged on the fly, so no combined set is built: an own set of a and c with another of a and
// b gives a, b, c.
void LightroomAlbumDefinition::forEachMember(const std::function<void(const PackedUuidText&)>& visit) const {
  if (_membersOf.empty()) {
    _versionsUuids.forEach(visit);
    return;
  }
  // The album's own set takes part like the others, and each cursor stands on the smallest key of
  // its set that is not yet visited.
  std::vector<UuidKeySet::Cursor> cursors{UuidKeySet::Cursor(_versionsUuids)};
  for (const auto& album : _membersOf) cursors.emplace_back(album->_versionsUuids);
  for (;;) {
    const PackedUuidText* least = nullptr;
    for (const auto& cursor : cursors) {
      const auto* key = cursor.current();
      // Only a strictly smaller key takes over, so among equal keys the one found first is
      // visited.
      if (key && (!least || compare(*key, *least) < 0)) least = key;
    }
    // No cursor has a key left, so all sets are finished.
    if (!least) return;
    visit(*least);
    // A member of several sets is passed in each; the key stays in its set while the others move.
    for (auto& cursor : cursors) {
      // The cursor that supplied the key is left out here: moving it could invalidate the key that
      // the remaining cursors are still compared with.
      const auto* key = cursor.current();
      if (key && key != least && compare(*key, *least) == 0) cursor.next();
    }
    // Now that all comparisons are done, the cursor that supplied the key may move. Without this
    // step the same key would be visited for ever.
    for (auto& cursor : cursors)
      if (cursor.current() == least) cursor.next();
  }
}

std::set<std::string> LightroomAlbumDefinition::versionsUuids() const {
  std::set<std::string> texts;
  // The keys arrive in ascending order, so the end is normally the right place and each insertion
  // is cheap. A wrong hint would cost time but not correctness.
  forEachMember([&texts](const PackedUuidText& key) { texts.emplace_hint(texts.end(), key.text()); });
  return texts;
}

std::vector<std::string> LightroomAlbumDefinition::orderedVersionsUuids() const {
  std::vector<std::string> ordered;
  forEachOrderedVersionUuid([&ordered](const std::string& uuid) { ordered.push_back(uuid); });
  return ordered;
}

// Keeps the order as it is given, repeated and unknown uuids included. They are filtered when the
// order is read, so members may also be added after this call.
void LightroomAlbumDefinition::setOrderedVersionsUuids(const std::vector<std::string>& uuids) {
  _orderedVersionsUuids.clear();
  _orderedVersionsUuids.reserve(uuids.size());
  for (const auto& uuid : uuids) _orderedVersionsUuids.emplace_back(uuid);
}

// Visits the members in the recorded order and then those the order does not mention. With the
// order c, a, c, x and the members a, b and c, it visits c, a, b: the second c is a repeat and x
// is not a member.
void LightroomAlbumDefinition::forEachOrderedVersionUuid(const std::function<void(const std::string&)>& visit) const {
  std::set<std::string> seen;
  for (const auto& packed : _orderedVersionsUuids) {
    auto uuid = packed.text();
    // Membership is tested before the insertion, so the set of seen uuids holds visited members
    // only.
    if (containsVersionUuid(uuid) && seen.insert(uuid).second) visit(uuid);
  }
  // forEachMember passes each member once, so the uuids visited here need not be added to the seen
  // ones.
  forEachMember([&seen, &visit](const PackedUuidText& key) {
    const auto uuid = key.text();
    if (!seen.count(uuid)) visit(uuid);
  });
}

// ---- Videos ------------------------------------------------------------------------------

namespace {
// An absent rotation, 0 and 180 leave width and height as they are. Only the values 90 and 270
// count, so an angle such as -90 would have to be normalized first.
bool quarterTurn(const std::optional<int>& rotation) { return rotation && (*rotation == 90 || *rotation == 270); }
}  // namespace

std::string LightroomVideoMasterDefinition::description() const {
  return "Video '" + optionalDescription(_name) + "' : format=" + rawValue(_videoFormat) + " uuid=" + _uuid;
}
std::string LightroomVideoMasterDefinition::digest() const { return md5Hex("LightroomVideoDigest" + _uuid); }
std::optional<std::string> LightroomVideoMasterDefinition::fileName() const {
  if (!_videoPath) return std::nullopt;
  // The last part of the path with its extension; a video without a path has no file name.
  return std::filesystem::path(*_videoPath).filename().string();
}
std::optional<CGFloat> LightroomVideoMasterDefinition::pixelWidth() const {
  // A file of 1920 by 1080 turned by 90 is shown 1080 wide and 1920 high, so width and height
  // change places.
  return quarterTurn(_rotation) ? _fileHeight : _fileWidth;
}
std::optional<CGFloat> LightroomVideoMasterDefinition::pixelHeight() const {
  return quarterTurn(_rotation) ? _fileWidth : _fileHeight;
}

std::string LightroomVideoVersionDefinition::description() const {
  return "LightroomVideoVersion-" + std::to_string(_versionNumber) + " " + _versionName.value_or("?") + " for master " +
         _masterUuid;
}
// Uses the same prefix as a photo version, so a video version and a photo version with one uuid
// would have the same digest.
std::string LightroomVideoVersionDefinition::digest() const { return md5Hex("LightroomVersionDigest" + _uuid); }
std::optional<CGFloat> LightroomVideoVersionDefinition::masterPixelWidth() const {
  // The same exchange as in the video master, made from the version's own copies of the size and
  // rotation, so no master is needed.
  return quarterTurn(_masterRotation) ? _masterFileHeight : _masterFileWidth;
}
std::optional<CGFloat> LightroomVideoVersionDefinition::masterPixelHeight() const {
  return quarterTurn(_masterRotation) ? _masterFileWidth : _masterFileHeight;
}

// ---- Structure -----------------------------------------------------------------------------

std::string LightroomImportDefinition::description() const {
  std::optional<std::string> date;
  if (_importDate) date = lightroom_detail::isoMilliseconds(*_importDate) + "Z";
  return "Adobe LR Import Session " + std::to_string(id_local) + ": uuid=" + _uuid +
         " date=" + optionalDescription(date) + " name=" + optionalDescription(name);
}

LightroomAlbumDefinition::LightroomAlbumDefinition(std::string uuid, std::string name,
                                                   std::optional<PhotoColorTag> colorTag)
    : _uuid(std::move(uuid)), _name(std::move(name)), colorTag(colorTag) {}

std::string LightroomAlbumDefinition::description() const {
  return "Lightroom Collection '" + _name + "' : uuid=" + _uuid + ", parentUuid=" + _parentUuid.value_or("unspecified");
}

std::string LightroomOrganizationFolder::description() const {
  return "Lightroom CollectionSet '" + _name + "' : uuid=" + _uuid;
}

// Any number other than 0 and 1 gives none, leaving it to the caller to decide about an unknown
// kind of stack.
std::optional<LightroomStackDefinition::LightroomStackType> LightroomStackDefinition::stackTypeFromRawValue(int raw) {
  if (raw == 0) return LightroomStackType::FolderStack;
  if (raw == 1) return LightroomStackType::CollectionStack;
  return std::nullopt;
}

std::string LightroomStackDefinition::description() const {
  return std::string(type == LightroomStackType::FolderStack ? "Folder" : "Collection") +
         "-LightroomStack (uuid = " + _uuid + ") of size " + std::to_string(_versionUuids.size());
}

// Gives the macOS mount point as a plain path and not as a URL with a scheme: a volume named
// Photos gives /Volumes/Photos.
std::string LightroomFileVolume::url() const { return (std::filesystem::path("/Volumes") / name).string(); }

std::string LightroomFaceDefinition::description() const {
  return "Lightroom Face: uuid=" + uuid + " name=" + name + " full name=" + fullName.value_or("Unset") +
         " email=" + email.value_or("Unset");
}

std::string LightroomFaceDefinition::debugDescription() const {
  return "Lightroom Face: name=" + name + " full name=" + fullName.value_or("Unset") +
         " email=" + email.value_or("Unset");
}

// makeDetectedFace stores the rectangle already turned by _rotation, and this undoes it. Mirroring
// is recorded apart in _mirrored and is not undone here.
core::CGRect LightroomDetectedFace::unrotatedRect() const {
  // Turning back by r is turning on by 360 - r.
  switch (_rotation) {
    case 90:
      return turned(_rect, 270);
    case 180:
      return turned(_rect, 180);
    case 270:
      return turned(_rect, 90);
    default:
      return _rect;
  }
}

std::string LightroomDetectedFace::description() const {
  // The listing shows the rectangle before the turn, and the rotation is printed beside it.
  const auto r = unrotatedRect();
  // Locale-independent digits: the text goes into logs and golden listings.
  const auto fixed = [](double value, int precision) {
    char buffer[64];
    // to_chars writes no terminating zero, so the string's end is taken from the returned pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr);
  };
  // A missing confidence is printed as -1.0, which keeps the number of fields in the listing the
  // same.
  return "Lightroom Detected Face: versionId=" + versionId() + " faceUuid=" + faceUuid() + " rect=(" + fixed(r.minX(), 3) +
         ", " + fixed(r.minY(), 3) + ", " + fixed(r.width(), 3) + ", " + fixed(r.height(), 3) +
         ") \u299E=" + std::to_string(_rotation) + " confidence=" + fixed(_confidence.value_or(-1.0), 1);
}

// Builds a face from its corner coordinates and the image's orientation code. A missing code
// counts as AB, whereas an unknown one gives no face at all, since its rectangle could not be
// placed.
std::optional<LightroomDetectedFace> makeDetectedFace(std::string versionId, std::string faceUuid, double tl_x,
                                                      double tr_x, double bl_y, double tr_y, double br_y,
                                                      const std::optional<std::string>& imageOrientation) {
  const auto code = lrImageOrientationFromRawValue(imageOrientation.value_or("AB"));
  if (!code) return std::nullopt;
  const int rotation = degrees(*code);
  // Changes from coordinates measured from the top to ones measured from the bottom, hence 1 minus
  // the lower edge. With left 0.2, right 0.5, top 0.3 and bottom 0.7 the result is x 0.2, y 0.3,
  // width 0.3, height 0.4.
  const core::CGRect rect(tl_x, 1 - bl_y, tr_x - tl_x, br_y - tr_y);
  // For a rotation of 90 that example is stored as 0.3, 0.2, 0.4, 0.3. The rotation is stored with
  // it, as unrotatedRect needs it to turn the rectangle back.
  LightroomDetectedFace face(versionId, faceUuid, turned(rect, rotation), rotation);
  // The rotation in degrees cannot express a mirrored image, so these four codes are remembered
  // separately.
  face._mirrored = *code == LRImageOrientation::BA || *code == LRImageOrientation::AD ||
                   *code == LRImageOrientation::DC || *code == LRImageOrientation::CB;
  return face;
}

std::string LightroomSmartAlbumDefinition::description() const {
  return "Lightroom Smart Collection '" + _name + "' : uuid=" + _uuid;
}

// ---- Preview cache records ----

namespace {

// Reads a column that a preview record cannot do without. A missing column, an unreadable value
// and NULL each throw LightroomRecordError with the table and column named, so a damaged preview
// database can be diagnosed from the message.
template <class T>
T requiredPreviewColumn(const core::db::Row& row, const char* table, const char* column) {
  // Checked first, so that a database with another layout is reported as such and not as a bad
  // value.
  if (!row.hasColumn(column)) throw LightroomRecordError(table, column, "the column is missing");
  std::optional<T> value;
  try {
    // Read as an optional, so NULL arrives as an empty value and gets its own message below
    // instead of passing for 0 or an empty text.
    value = row.get<T>(std::string_view(column));
  } catch (const std::exception& error) {
    throw LightroomRecordError(table, column, error.what());
  }
  if (!value) throw LightroomRecordError(table, column, "the value is NULL");
  return std::move(*value);
}

// Returns the first key, in the order given, in which the pattern matches anywhere; the match is
// case-sensitive. Among imageId, uuid, digest and orientation the pattern id finds uuid, because
// imageId has a capital I.
std::optional<std::string> firstMatchingKey(const std::vector<std::string>& keys, const std::string& pattern) {
  try {
    // Compiled once, before the loop. An invalid pattern throws at this point, inside the try
    // block.
    const std::regex expression(pattern);
    for (const auto& key : keys) {
      if (std::regex_search(key, expression)) return key;
    }
  } catch (const std::regex_error&) {
    // A pattern that is no regular expression names no key.
  }
  return std::nullopt;
}

}  // namespace

PyramidImageCacheEntry PyramidImageCacheEntry::fromRow(const core::db::Row& row) {
  constexpr const char* table = "ImageCacheEntry";
  PyramidImageCacheEntry entry;
  entry.imageId = requiredPreviewColumn<std::int64_t>(row, table, "imageId");
  entry.uuid = requiredPreviewColumn<std::string>(row, table, "uuid");
  entry.digest = requiredPreviewColumn<std::string>(row, table, "digest");
  // The orientation is optional: a missing column or a NULL leaves it empty. A value that cannot
  // be read still throws, since that points to a damaged row.
  if (row.hasColumn("orientation")) {
    try {
      entry.orientation = row.get<std::string>(std::string_view("orientation"));
    } catch (const std::exception& error) {
      throw LightroomRecordError(table, "orientation", error.what());
    }
  }
  return entry;
}

std::vector<PyramidImageCacheEntry> PyramidImageCacheEntry::fetchAll(core::db::Database& db) {
  std::vector<PyramidImageCacheEntry> entries;
  // An exception from fromRow ends the whole reading, so the result is either complete or not
  // returned at all. The query sets no order, so callers should not rely on one.
  db.forEachRow("SELECT * FROM ImageCacheEntry", {},
                [&](const core::db::Row& row) { entries.push_back(fromRow(row)); });
  return entries;
}

std::vector<std::pair<std::string, core::db::DatabaseValue>> PyramidImageCacheEntry::encoded() const {
  std::vector<std::pair<std::string, core::db::DatabaseValue>> values{{"imageId", core::db::DatabaseValue(imageId)},
                                                                      {"uuid", core::db::DatabaseValue(uuid)},
                                                                      {"digest", core::db::DatabaseValue(digest)}};
  // An unknown orientation is left out and not written as NULL, so the entry can also be stored in
  // a table without that column.
  if (orientation) values.emplace_back("orientation", core::db::DatabaseValue(*orientation));
  return values;
}

std::optional<std::string> PyramidImageCacheEntry::codingKey(const std::string& pattern) {
  // The names here are the columns that fromRow reads and encoded writes. A new column has to be
  // added in all three places.
  return firstMatchingKey({"imageId", "uuid", "digest", "orientation"}, pattern);
}

PyramidPreviewData PyramidPreviewData::fromRow(const core::db::Row& row) {
  constexpr const char* table = "Pyramid";
  // All three columns are required. They are read in the order written, so when several are
  // missing the error names the first.
  return PyramidPreviewData{requiredPreviewColumn<std::string>(row, table, "uuid"),
                            requiredPreviewColumn<std::string>(row, table, "colorProfile"),
                            requiredPreviewColumn<std::string>(row, table, "digest")};
}

std::vector<PyramidPreviewData> PyramidPreviewData::fetchAll(core::db::Database& db) {
  std::vector<PyramidPreviewData> rows;
  // As with the cache entries, one unreadable row stops the reading with an exception.
  db.forEachRow("SELECT * FROM Pyramid", {}, [&](const core::db::Row& row) { rows.push_back(fromRow(row)); });
  return rows;
}

std::vector<std::pair<std::string, core::db::DatabaseValue>> PyramidPreviewData::encoded() const {
  // All three values are present in each record, so none is left out here, unlike the orientation
  // of a cache entry.
  return {{"uuid", core::db::DatabaseValue(uuid)},
          {"colorProfile", core::db::DatabaseValue(colorProfile)},
          {"digest", core::db::DatabaseValue(digest)}};
}

std::optional<std::string> PyramidPreviewData::codingKey(const std::string& pattern) {
  // The order of the names decides between several matches: the pattern d occurs in uuid and in
  // digest and gives uuid.
  return firstMatchingKey({"uuid", "colorProfile", "digest"}, pattern);
}

}  // namespace tremoline::kit
