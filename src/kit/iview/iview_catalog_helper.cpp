/*
 * Reads an iView catalog file and answers queries for its photos, videos, sets, keywords, dates
 * and previews. load parses the file once, and processEntities sorts the records into id lists,
 * folders, counts, sets and the keyword tree. The photo and video objects are made later, on first
 * request, by buildMasters and buildVideos. Record and set ids are hashes that include the
 * catalog's uuid, so that uuid has to be settled before the records are processed. The queries
 * guard the shared state with one mutex, which the builders expect their caller to hold.
 */
#include "kit/iview/iview_catalog_helper.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "core/imaging/ml_support.h"
#include "core/util/data_utilities.h"
#include "core/util/date_formatter.h"
#include "core/util/file_path_trie.h"
#include "core/util/imaging_format.h"
#include "kit/iview/iview_metadata.h"
#include "kit/model/catalog_errors.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_signature.h"
#include "kit/reader/skipped_capture_times.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"

namespace tremoline::kit {

namespace {

namespace fs = std::filesystem;

// A path inside a folder, compared by whole components ("/A/B" holds "/A/B/x", not "/A/BC/x").
bool isInside(const std::string& path, const std::string& folder) {
  // The root folder is itself the slash that the last test looks for: for "/A/x" in "/" that test
  // would see 'A' at index 1 and fail. So each absolute path is taken as inside it, and an empty
  // folder is treated as the root.
  if (folder.empty() || folder == "/") return !path.empty() && path.front() == '/';
  // A folder counts as inside itself, which is the one way a path no longer than the folder can
  // match. With the folder "/A/B" (4 characters), "/A/BC/x" passes this prefix test and is turned
  // down below, where path[4] is 'C'.
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return path == folder;
  return path[folder.size()] == '/';
}

std::string parentFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  // "/x.jpg" gives "/" and not an empty text, and so does a name without a slash; the callers can
  // rely on a folder that is not empty.
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lowerExtension(const std::string& path) {
  auto extension = pathExtension(path);
  // The cast to unsigned char comes first because tolower is undefined for a negative char, which
  // a byte of a UTF-8 name can be.
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The first three kinds are photos and share one id list, one folder set and one size total; they
// differ in the counter they raise. A video has its own lists. An unknown entry gets no id in
// either list and is only reported as a loss.
enum class EntityKind { raw, jpeg, video, other, unknown };

// The tests run in order and the first match decides, so an extension that stands in more than one
// table takes the earlier kind, raw before video and video before other images.
EntityKind kindOf(const std::string& path) {
  const auto extension = lowerExtension(path);
  if (isRawFileExtension(extension)) return EntityKind::raw;
  if (extension == "jpg" || extension == "jpeg" || extension == "jpeg2000") return EntityKind::jpeg;
  if (isVideoPath(path)) return EntityKind::video;
  if (isImageFileExtension(extension)) return EntityKind::other;
  return EntityKind::unknown;
}

// The EXIF date wins over the creation date of the file. The result feeds the timeline and the
// catalog's start and end dates; a record with neither date is absent from both.
std::optional<Date> entityDate(const IVEntity& entity) {
  if (auto date = ivEXIFDate(entity)) return date;
  // 0 is the date of a file whose date was never known.
  if (const auto* created = entity.get<std::uint32_t>("INFO_CreationDate"); created && *created != 0)
    return ivDate(*created);
  return std::nullopt;
}

// The local midnight that begins the day of the date.
Date dayOf(Date date) {
  const std::time_t seconds = core::shownSecond(date);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Back by the wall-clock time of the day under the date's offset (mktime reads the zone file again
  // at every call), then onto the midnight's own offset where the clocks changed that day.
  std::time_t midnight = seconds - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  std::tm there{};
  if (localtime_r(&midnight, &there) && there.tm_gmtoff != local.tm_gmtoff) {
    // Example: the clocks went from UTC+1 to UTC+2 during the night and the date is 15:00. Going
    // back 15 hours gives 00:00 at +2, which the zone shows as 23:00 of the day before at +1. The
    // difference of the offsets, 7200 - 3600, moves it one hour on, to 00:00 at +1.
    const std::time_t moved = midnight + (local.tm_gmtoff - there.tm_gmtoff);
    std::tm check{};
    // The moved time is taken only when it reads 00:00 on the same day. Where the clocks change at
    // midnight itself there may be no such time, and the first estimate stays.
    if (localtime_r(&moved, &check) && check.tm_mday == local.tm_mday && check.tm_hour == 0 && check.tm_min == 0)
      midnight = moved;
  }
  return std::chrono::system_clock::from_time_t(midnight);
}

// The names of a set path and each name as the path records it; a "\" keeps the character after
// it in the name, a namesake's occurrence number stays in the recorded name only (a set without a
// name records nothing else), and empty components are passed over.
std::vector<std::pair<std::string, std::string>> setPathComponents(const std::string& path) {
  // Example: "/Trips/A\/B/" gives ("Trips", "Trips") and ("A/B", "A\/B"). The outer slashes close
  // empty components, and the escaped slash goes into the name without ending it.
  std::vector<std::pair<std::string, std::string>> components;
  std::string name, recorded;
  bool occurrence = false;
  // The recorded text decides whether there is a component, not the name: a set recorded with
  // nothing but its occurrence number is kept, with an empty name.
  const auto close = [&] {
    if (!recorded.empty()) components.emplace_back(std::move(name), std::move(recorded));
    name.clear();
    recorded.clear();
    occurrence = false;
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/') {
      close();
    } else if (path[i] == '\\' && i + 1 < path.size()) {
      // The pair is copied unchanged into the recorded text, so an escaped slash there stays
      // distinct from a separator. A backslash at the very end has nothing to escape and is
      // treated below as an ordinary character.
      recorded += path.substr(i, 2);
      if (!occurrence) name.push_back(path[i + 1]);
      ++i;
    } else {
      // From the mark to the next separator, characters go to the recorded text alone. An escaped
      // mark took the branch above and so remains part of the name.
      occurrence = occurrence || path[i] == kIVNamesakeMark;
      recorded.push_back(path[i]);
      if (!occurrence) name.push_back(path[i]);
    }
  }
  // The last component has no slash behind it to close it; after a trailing slash this call adds
  // nothing.
  close();
  return components;
}

// The uuid of a keyword of the catalog's keyword list by the first `count` components of its path:
// one on the top level is the IPTC keyword of its name, a deeper one is known by its path.
std::string keywordListUUID(const std::vector<std::pair<std::string, std::string>>& components, std::size_t count) {
  // The count runs from 1 to the number of components. For "Animals/Dogs", count 1 gives the uuid
  // of the plain keyword "Animals", so the list's keyword and the IPTC keyword become one entry;
  // count 2 gives "KeywordList/Animals/Dogs", which keeps it apart from a "Dogs" elsewhere.
  if (count == 1) return IVCatalogHelper::keywordUUID(components.front().first);
  std::string uuid = "KeywordList";
  // The recorded form is used because its escapes and occurrence numbers keep two different paths
  // from ending in the same uuid.
  for (std::size_t i = 0; i < count; ++i) uuid += "/" + components[i].second;
  return uuid;
}

std::string metres(double value) {
  // A trailing ".0" is dropped: "12.0" becomes "12 m", while "12.5" becomes "12.5 m".
  auto text = core::formatShortest(value);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text + " m";
}

// Keeps the first of repeated texts in its place: b, a, b gives b, a. The set only remembers what
// was seen, since returning it would sort the texts.
std::vector<std::string> uniqueInOrder(const std::vector<std::string>& texts) {
  std::vector<std::string> result;
  std::set<std::string> seen;
  for (const auto& text : texts)
    if (seen.insert(text).second) result.push_back(text);
  return result;
}

std::vector<MasterRootFolder> rootFolders(const std::set<std::string>& folders) {
  core::FilePathTrie trie(true);
  for (const auto& folder : folders) trie.insert(folder);
  auto paths = trie.collectPaths();
  // Sorted so that the order of the roots does not depend on the trie, and because rootFor takes
  // the first match.
  std::sort(paths.begin(), paths.end());
  std::vector<MasterRootFolder> roots;
  for (auto& path : paths) roots.push_back({std::move(path)});
  return roots;
}

// If one root lay inside another, the outer one would be returned, because a path sorts before the
// longer paths that begin with it.
std::optional<MasterRootFolder> rootFor(const std::vector<MasterRootFolder>& roots, const std::string& path) {
  for (const auto& root : roots)
    if (isInside(path, root.path)) return root;
  return std::nullopt;
}

// The folder asked for is part of the answer when it is in the set itself, since isInside counts a
// folder as inside itself.
std::vector<std::string> foldersIn(const std::set<std::string>& folders, const std::string& inFolder) {
  std::vector<std::string> result;
  for (const auto& folder : folders)
    if (isInside(folder, inFolder)) result.push_back(folder);
  return result;
}

}  // namespace

std::shared_ptr<IVCatalogHelper> IVCatalogHelper::make(const std::string& path,
                                                       const CatalogHelperConfiguration& configuration,
                                                       CatalogType kind) {
  std::error_code error;
  // A missing path, a folder or a failed look-up gives null, so a helper made here starts from a
  // file that was there. Its content is not looked at before load.
  if (!fs::is_regular_file(path, error)) return nullptr;
  // readPicture opens the file again long after this call, so the stored path must not depend on
  // the working directory of the process.
  const auto absolute = fs::absolute(path, error).lexically_normal().string();
  return std::make_shared<IVCatalogHelper>(absolute, configuration, std::move(kind));
}

IVCatalogHelper::IVCatalogHelper(std::string path, CatalogHelperConfiguration configuration, CatalogType kind)
    : path_(std::move(path)), configuration_(std::move(configuration)), kind_(std::move(kind)) {}

// Only the last extension goes: a file "Trips.2019.x" is named "Trips.2019".
std::string IVCatalogHelper::getCatalogName() const { return fs::path(path_).stem().string(); }

// Labels 9 to 15 have no colour, so their versions go on unlabelled; ratings above 5 go on as 5
// stars; the edit status, URL and event date are carried nowhere; entries of no media kind are
// left out: each is reported by name.
std::vector<HasReadingLosses::Loss> IVCatalogHelper::readingLosses() const {
  std::lock_guard lock(mutex_);
  std::vector<Loss> losses;
  // Photos and videos share this pass and differ in the object kind they are reported as. The
  // look-ups by at() find their record because processEntities stores a location for each id it
  // puts into either list.
  const auto report = [&](const std::vector<std::uint32_t>& ids, CatalogObjectProxy::Case object) {
    for (const auto id : ids) {
      const auto& entity = *entities_.at(id);
      const auto name = fs::path(located_.at(id).local).filename().string();
      const auto found = entityUUIDs_.find(id);
      const std::string of = found != entityUUIDs_.end() ? found->second : std::string();
      // A label of 0 is not reported although it has no colour either; a loss needs a label other
      // than 0 that colorTag maps to clear.
      const auto* label = entity.get<std::int32_t>("INFO_Label");
      if (label && *label != 0 && colorTag(*label) == PhotoColorTag::clear)
        losses.push_back({Loss::Kind::valueLost, object, name + ": label " + std::to_string(*label),
                          "iView labels 9 to 15, which have no colour", of});
      // The camera's clock, without an offset, may be a wall clock this machine's zone skips.
      if (const auto* taken = entity.get<std::string>("EXIF_CaptureDate");
          taken && isEXIFDateText(*taken) && skippedWallClockDate(*taken))
        losses.push_back(skippedCaptureTimeLoss(object, name, *taken, of));
      if (const auto rating = ivRatingBeyondScale(entity))
        losses.push_back({Loss::Kind::valueLost, object, name + ": rating " + std::to_string(*rating),
                          "iView ratings above 5, which the destination holds as 5 stars", of});
      // A field that is absent or empty has nothing to lose and is passed over; otherwise its
      // value is written into the loss, so the user can still read it there.
      const auto notCarried = [&](const char* field, const std::string& what, const char* message) {
        if (const auto value = entity.text(field); value && !value->empty())
          losses.push_back({Loss::Kind::valueLost, object, name + ": " + what + " " + *value, message, of});
      };
      // The sign of an altitude below sea level may lie in its reference, whose layout is not known.
      if (const auto* reference = entity.get<std::int32_t>("GPS_AltitudeRef"); reference && *reference != 0)
        if (const auto altitude = entity.real("GPS_Altitude"))
          losses.push_back({Loss::Kind::valueLost, object, name + ": altitude " + metres(*altitude),
                            "iView's GPS altitude reference (above or below sea level), which the reader cannot "
                            "read: an altitude below sea level may arrive as above it",
                            of});
      if (const auto* unknown = entity.texts("IPTC_Unknown"))
        for (const auto& field : *unknown)
          losses.push_back({Loss::Kind::valueLost, object, name + ": field " + field,
                            "iView fields of a code the reader does not know, which no destination receives", of});
      // A user field's values become keywords under its name: one without a name has no place.
      for (std::size_t field = customFields_.size(); field < ivUserFieldKeys().size(); ++field)
        if (const auto value = entity.text(ivUserFieldKeys()[field]); value && !value->empty())
          losses.push_back({Loss::Kind::valueLost, object,
                            name + ": user field " + std::to_string(field + 1) + " " + *value,
                            "iView user fields the catalog defines no name for, which no destination receives", of});
      notCarried("IPTC_Status", "status", "iView's Status field (the IPTC edit status), which no destination holds");
      notCarried("IPTC_URL", "URL", "iView's URL field, which the reader carries into no destination");
      notCarried("IPTC_EventDate", "event date",
                 "iView's Event Date field (the IPTC date created), which the reader carries into no destination");
    }
  };
  report(imageIDs_, CatalogObjectProxy::Case::version);
  report(videoIDs_, CatalogObjectProxy::Case::videoVersion);
  // These losses and the two name lists below were gathered by processEntities from records that
  // got no place in the id lists, so the passes above cannot have reported them.
  losses.insert(losses.end(), unreadMediaLosses_.begin(), unreadMediaLosses_.end());
  for (const auto& name : otherAssetNames_)
    losses.push_back({Loss::Kind::leftOut, CatalogObjectProxy::Case::master, name,
                      "iView entries that are neither photos nor videos (documents, sounds, fonts)"});
  for (const auto& name : unplacedNames_)
    losses.push_back({Loss::Kind::unreadable, CatalogObjectProxy::Case::master, name,
                      "iView entries without a file path in the catalog's folder tree, which are left out"});
  return losses;
}

std::string IVCatalogHelper::catalogUUID() const {
  std::lock_guard lock(mutex_);
  return catalogUUID_;
}

// This changes the stored uuid alone. load puts its own choice in its place, and the record and
// set ids hashed during load keep the value they were made with.
void IVCatalogHelper::setCatalogUUID(std::string uuid) {
  std::lock_guard lock(mutex_);
  catalogUUID_ = std::move(uuid);
}

// The trigger is told of masters while buildMasters runs, and a finished build is not repeated. It
// therefore has to be attached before the masters are first asked for.
void IVCatalogHelper::attachMasterTrigger(std::shared_ptr<MasterTrigger> trigger) {
  std::lock_guard lock(mutex_);
  target_ = std::move(trigger);
}

void IVCatalogHelper::detachMasterTrigger() {
  std::lock_guard lock(mutex_);
  target_.reset();
}

// Prefers the id stored by processEntities and otherwise hashes the same two inputs, so both ways
// agree while the catalog uuid stays the same. It takes no lock, because the methods here that
// call it already hold it.
std::string IVCatalogHelper::entityUUID(std::uint32_t forIViewID) const {
  if (const auto found = entityUUIDs_.find(forIViewID); found != entityUUIDs_.end()) return found->second;
  return core::ml::hashedIdentifier(catalogUUID_, std::to_string(forIViewID));
}

// signature needs this because it has no empty answer to give; getInfo, in contrast, returns
// nothing for a catalog that is not loaded.
void IVCatalogHelper::requireLoaded() const {
  if (!loaded_) throw CatalogError::cannotLoad("Catalog is not loaded");
}

bool IVCatalogHelper::load(CatalogLoadingHint hint) {
  std::lock_guard lock(mutex_);
  // A loaded catalog is not parsed again, so a later call returns true whatever its hint. The flag
  // is set as the last step, and a load that throws is therefore not taken for a finished one.
  if (loaded_) return true;
  // The sidecar keeps the catalog's identity; on read-only media it is derived from the path.
  if (const auto uuid = getSidecarUUID())
    catalogUUID_ = *uuid;
  else if (hint == CatalogLoadingHint::standard)
    throw CatalogError::cannotLoad(path_ + ": the catalog has no identifier");
  else
    catalogUUID_ = platform::randomUUIDText();
  auto parsed = parseIVCatalog(path_, hint != CatalogLoadingHint::failable);
  entities_ = std::move(parsed.entities);
  customFields_ = std::move(parsed.customFields);
  // A second parser, with its four switches off, is made for the version text alone.
  databaseVersion_ = IVParser(path_, false, false, false, false).getInfo().formatText();
  // The entities and the custom field names are read from the members, so both must be stored
  // before this call; sets, keywords and memberships are needed only during it and are passed
  // along.
  processEntities(parsed.sets, parsed.keywords, parsed.setMembers);
  loaded_ = true;
  return true;
}

IVLocatedPath IVCatalogHelper::locate(const std::string& recorded) {
  // The first file met in a folder resolves the folder, and the outcome is kept for the files
  // after it. If "/Pics/a.jpg" is found as "/mnt/p/a.jpg", then "/Pics/b.jpg" becomes
  // "/mnt/p/b.jpg" without a new search for the folder.
  const auto folder = parentFolder(recorded);
  // Without a slash rfind gives npos, and npos + 1 wraps round to 0, so the whole text is the
  // name.
  const auto name = recorded.substr(recorded.rfind('/') + 1);
  auto found = folderResolution_.find(folder);
  if (found == folderResolution_.end()) {
    // Resolved once per folder: a lookup per file would read the mount table again and again.
    const auto located = locateIVPath(folder + "/" + name);
    FolderResolution resolution;
    // An offline folder leaves local empty. That is kept too, so its further files are answered as
    // offline without another look-up, unless they are resolved one by one.
    if (located.resolution != "offline") resolution.local.emplace(parentFolder(located.local), located.resolution);
    // Asks whether the volume service has a mapping for something below the folder. In that case
    // the place of one file says nothing certain about its neighbours.
    const auto mapBelow = [](const std::string& root) {
      platform::RecordedPath below;
      below.root = root;
      return catalogVolumeService().hasMapBelow(below);
    };
    const auto drivePath = ivWindowsDrivePath(folder);
    // The folder may also have a Windows drive form, and a mapping may be entered under either
    // spelling, so both are asked.
    resolution.eachFileOnItsOwn = mapBelow(folder) || (drivePath && mapBelow(*drivePath));
    found = folderResolution_.emplace(folder, std::move(resolution)).first;
  }
  // A name may be spelt on disk in another Unicode form or letter case, and a file may be mapped on its own.
  if (found->second.eachFileOnItsOwn) return locateIVPath(recorded);
  // The recorded path stands in for the local one, so that an offline file still has a name and a
  // folder for the lists and reports.
  if (!found->second.local) return {recorded, recorded, "offline"};
  const auto& [localFolder, rule] = *found->second.local;
  // The root folder is left out when joining, since "/" + "/" + name would give a doubled slash.
  std::string local = (localFolder == "/" ? std::string() : localFolder) + "/" + name;
  // When the look-up inside the folder finds no entry for the name, the plainly joined path stays.
  local = platform::VolumeService::resolveInside(localFolder, name).value_or(local);
  return {recorded, std::move(local), rule};
}

void IVCatalogHelper::processEntities(const std::vector<std::string>& setPaths,
                                      const std::vector<std::string>& keywordPaths,
                                      const std::map<std::string, std::vector<std::uint32_t>>& setMembers) {
  // The work runs in a fixed order: first one pass over the records for ids, counts, folders,
  // dates and names, then the sets, then the keywords, then the root folders. The sets have to
  // wait because their members are given as record ids, which only the finished pass can turn into
  // version ids.
  const auto& keys = ivUserFieldKeys();
  if (customFields_.size() > keys.size()) {
    // Only sixteen user fields have a field code; further definitions name nothing.
    KespCatalogKitModule::log(platform::LogLevel::warning, [&] {
      return path_ + ": " + std::to_string(customFields_.size()) +
             " user fields defined, the ones after the 16th are left out";
    });
    // Without this cut the next statement would copy more keys than there are and run past the end
    // of the key list.
    customFields_.resize(keys.size());
  }
  customFieldKeys_.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(customFields_.size()));
  for (const auto& key : customFieldKeys_) customFieldValues_[key];
  std::set<std::string> people, events, keywords, keywordListPaths;
  std::map<std::string, std::vector<std::string>> membersBySet;
  // Translates a record id into the id under which its version appears in a set; records that are
  // neither photo nor video have no entry.
  std::map<std::uint32_t, std::string> memberOfRecord;

  // One list of names is shared by the photo and video masters. It is made after the cut above, so
  // that names and keys match one to one.
  sharedCustomFields_ = std::make_shared<const std::vector<std::string>>(customFields_);
  for (const auto& [id, entityPointer] : entities_) {
    const auto& entity = *entityPointer;
    if (const auto recorded = ivMasterPath(entity)) {
      // The recorded name decides the kind, so a file that is offline is classed just like one
      // that is present.
      const auto kind = kindOf(*recorded);
      const auto* size = entity.get<std::uint32_t>("INFO_FileSize");
      // A record without a size counts as 0 bytes in the totals.
      const std::uint64_t bytes = size ? *size : 0;
      if (kind == EntityKind::unknown) {
        KespCatalogKitModule::log(platform::LogLevel::severe, [&] { return "Unknown asset type " + *recorded; });
        ++counts_.otherAssets;
        // A photo or video of a format no reader reads is named as such, not as a document.
        if (auto loss = unreadMediaFormatLoss(*recorded))
          unreadMediaLosses_.push_back(std::move(*loss));
        else
          otherAssetNames_.push_back(fs::path(*recorded).filename().string());
      } else {
        const auto located = locate(*recorded);
        located_[id] = located;
        const auto folder = parentFolder(located.local);
        if (kind == EntityKind::video) {
          ++counts_.videos;
          videoFolders_.insert(folder);
          videoFilesSize_ += bytes;
          videoIDs_.push_back(id);
        } else {
          ++(kind == EntityKind::raw ? counts_.raw : kind == EntityKind::jpeg ? counts_.jpeg : counts_.other);
          masterFolders_.insert(folder);
          masterFilesSize_ += bytes;
          imageIDs_.push_back(id);
        }
        // Set memberships are known from the entity alone: the version id follows from the record id.
        const auto& uuid = entityUUIDs_[id] = core::ml::hashedIdentifier(catalogUUID_, std::to_string(id));
        // These ids must follow the rule used when the versions are made: a photo version has the
        // MD5 of its master's uuid, a video is entered under the uuid itself. If the two rules
        // drifted apart, sets would name versions nobody finds and previews would miss their
        // record.
        const auto member =
            kind == EntityKind::video ? uuid : platform::Digest::hexOf(platform::DigestAlgorithm::md5, uuid);
        recordByVersion_[member] = id;
        memberOfRecord[id] = member;
      }
    } else if (const auto fileName = entity.text("INFO_FileName"); fileName || entity.find("INFO_FileSize")) {
      // A file's record the folder tree places nowhere (a damaged catalog): no path to find it by.
      unplacedNames_.push_back(fileName && !fileName->empty() ? *fileName : "record " + std::to_string(id));
    }
    // This stands outside the test for a path, so a dated record counts here even if it is no
    // photo or video or has no place in the folder tree.
    if (const auto date = entityDate(entity)) {
      ++timeline_[dayOf(*date)];
      if (!startDate_ || *date < *startDate_) startDate_ = date;
      if (!endDate_ || *date > *endDate_) endDate_ = date;
    }
    // An empty text names no one and nothing: it makes no keyword.
    const auto named = [](std::set<std::string>& into, const std::vector<std::string>* list) {
      // A record without the field gives a null list, which adds nothing; the sets drop names that
      // several records repeat.
      if (list)
        for (const auto& text : *list)
          if (!text.empty()) into.insert(text);
    };
    named(people, entity.texts("IPTC_People"));
    named(events, entity.texts("IPTC_Event"));
    // A keyword the keyword list gives the record stands there, not also on the top level.
    std::set<std::string> listedNames;
    if (const auto* listed = entity.texts("PATH_KeywordTree"))
      for (const auto& listPath : *listed)
        if (const auto components = setPathComponents(listPath); !components.empty()) {
          keywordListPaths.insert(listPath);
          // The last component is the keyword the record carries, the ones before it are its
          // parents. A record listed under "Animals/Dogs" with the IPTC keywords "Dogs" and
          // "Animals" therefore adds only "Animals" to the plain keywords.
          listedNames.insert(components.back().first);
        }
    if (const auto* list = entity.texts("IPTC_Keyword"))
      for (const auto& text : *list)
        if (!text.empty() && !listedNames.count(text)) keywords.insert(text);
    for (const auto& key : customFieldKeys_)
      if (const auto* value = entity.get<std::string>(key); value && !value->empty())
        customFieldValues_[key].insert(*value);
    // This merely makes sure that the set has an entry; the members come from setMembers further
    // down, which knows their order.
    if (const auto* sets = entity.texts("PATH_SetTree"))
      for (const auto& set : uniqueInOrder(*sets)) membersBySet[set];
  }

  // A set or keyword without members is named by no entity, only by the catalog's lists.
  for (const auto& set : setPaths) membersBySet[set];
  // Members in the set's own order; a record that is no media file is in no set.
  for (const auto& [set, records] : setMembers) {
    // Indexing also makes an entry for a set that is named by the membership table alone.
    auto& members = membersBySet[set];
    for (const auto record : records)
      if (const auto found = memberOfRecord.find(record); found != memberOfRecord.end())
        members.push_back(found->second);
  }
  // Sets in the catalog's order: its list first, then any named only by a membership.
  std::vector<std::string> setOrder;
  {
    std::set<std::string> listed;
    for (const auto& set : setPaths)
      if (listed.insert(set).second) setOrder.push_back(set);
    // The sets not in the catalog's list follow in the order of their path text, as the map holds
    // them.
    for (const auto& entry : membersBySet)
      if (listed.insert(entry.first).second) setOrder.push_back(entry.first);
  }
  for (const auto& listPath : keywordPaths)
    if (!setPathComponents(listPath).empty()) keywordListPaths.insert(listPath);

  // Sets, with every enclosing set made on the way; one key per path without its outer "/".
  for (const auto& setPath : setOrder) {
    // at() finds an entry for each path: setOrder was made from the list, whose paths were all
    // entered above, and from the keys of this same map.
    const auto& members = membersBySet.at(setPath);
    const auto components = setPathComponents(setPath);
    if (components.empty()) {
      // A path of slashes names no set: its entries stay, outside any set.
      KespCatalogKitModule::log(platform::LogLevel::severe,
                                [&] { return "iView Set='" + setPath + "' should exist for registering version."; });
      continue;
    }
    std::optional<std::string> parent;
    // Example: for "Trips/Rome" the first round makes or finds "Trips" without a parent, the
    // second "Trips/Rome" with the uuid of "Trips" as parent. After the loop parent holds the uuid
    // of "Rome", which gets the members.
    std::string cumulative;
    for (const auto& [component, recorded] : components) {
      // The key is built from the recorded text, in which namesakes side by side differ by their
      // occurrence number. Built from the names they would fall together into one set with one
      // uuid.
      cumulative += (cumulative.empty() ? "" : "/") + recorded;
      auto found = albumUuidsByPath_.find(cumulative);
      if (found == albumUuidsByPath_.end()) {
        auto set =
            std::make_shared<IVCatalogSet>(core::ml::hashedIdentifier(catalogUUID_, cumulative), component, parent);
        albums_[set->uuid()] = set;
        albumOrder_.push_back(set);
        // Numbers start at 1 and follow creation, so an enclosing set has a lower number than the
        // sets inside it.
        set->setOrderNumber(static_cast<std::int64_t>(albumOrder_.size()));
        found = albumUuidsByPath_.emplace(cumulative, set->uuid()).first;
      }
      parent = found->second;
    }
    // parent has a value here because a path without components was skipped above. Two spellings
    // of one path, such as with and without a leading slash, add their members to the same set.
    for (const auto& member : members) albums_.at(*parent)->add(member);
  }

  // Keywords: roots 0 to 3, then people, events, keywords and user fields in text order.
  auto root = [&](std::int64_t id, const char* uuid, const char* key, std::optional<CatalogKeywordType> type) {
    return CatalogKeyword(id, uuid, localizedString(key, key), std::nullopt, std::nullopt, true, type);
  };
  // Counting starts above the root ids 0 to 3, so a keyword made here cannot take the id of a
  // root.
  std::int64_t counter = 10;
  auto add = [&](const std::string& uuid, const std::string& name, std::int64_t parent,
                 std::optional<CatalogKeywordType> type) {
    const auto id = counter++;
    kwm_->add(CatalogKeyword(id, uuid, name, parent, std::nullopt, true, type));
    return id;
  };
  for (const auto& text : people) add(personKeywordUUID(text), text, 1, CatalogKeywordType::person);
  for (const auto& text : events) add(eventKeywordUUID(text), text, 0, CatalogKeywordType::event);
  for (const auto& text : keywords) add(keywordUUID(text), text, 2, std::nullopt);
  // The catalog's keyword list, each keyword below its parents.
  for (const auto& listPath : keywordListPaths) {
    const auto components = setPathComponents(listPath);
    std::int64_t parent = 2;
    for (std::size_t count = 1; count <= components.size(); ++count) {
      const auto uuid = keywordListUUID(components, count);
      // A level already known, from the plain keywords or from an earlier path, is reused and its
      // id becomes the parent of the next. After "Animals/Dogs", the path "Animals/Cats" adds only
      // "Cats", below the same "Animals".
      const auto known = kwm_->keyword(uuid);
      parent = known ? known->id : add(uuid, components[count - 1].first, parent, std::nullopt);
    }
  }
  for (std::size_t i = 0; i < customFieldKeys_.size(); ++i) {
    const auto& key = customFieldKeys_[i];
    const auto field = add(key, customFields_[i], 3, std::nullopt);
    // A value's uuid is the field's key, a slash and the value. The same value in two fields thus
    // makes two keywords, and the method keywords looks user fields up by a text used directly as
    // uuid.
    for (const auto& value : customFieldValues_[key]) add(key + "/" + value, value, field, std::nullopt);
  }
  // A root is added when its branch holds something, so a catalog without events shows no empty
  // heading for them. For user fields a defined field is enough, even if no record has a value in
  // it.
  if (!events.empty())
    kwm_->add(root(0, "_iViewKeywordHierarchy.Events_", "iViewKeywordHierarchy.Events", CatalogKeywordType::event));
  if (!people.empty())
    kwm_->add(root(1, "_iViewKeywordHierarchy.People_", "iViewKeywordHierarchy.People", CatalogKeywordType::person));
  if (!keywords.empty() || !keywordListPaths.empty())
    kwm_->add(root(2, "_iViewKeywordHierarchy.Keywords_", "iViewKeywordHierarchy.Keywords", std::nullopt));
  if (!customFieldKeys_.empty())
    kwm_->add(root(3, "_iViewKeywordHierarchy.UserDefined_", "iViewKeywordHierarchy.UserDefined", std::nullopt));

  // Made last from the complete folder sets, so the query for the root of a path needs no further
  // work than a search of this list.
  masterRootFolders_ = rootFolders(masterFolders_);
  videoRootFolders_ = rootFolders(videoFolders_);
}

std::optional<CatalogInfo> IVCatalogHelper::getInfo() {
  std::lock_guard lock(mutex_);
  if (!loaded_) return std::nullopt;
  // Both kinds of catalog describe themselves as iView catalogs.
  CatalogInfo info(CatalogType::iViewMedia(), path_);
  info.volume = CatalogVolume::fromURL(path_, false);
  info.databaseVersion = databaseVersion_;
  info.catalogUUID = catalogUUID_;
  CatalogPhotoCount photos;
  photos.rawMasterCount = counts_.raw;
  photos.jpegMasterCount = counts_.jpeg;
  photos.otherMasterCount = counts_.other;
  // Each photo record makes one master and one version, so the versions are the sum of the three
  // master counts.
  photos.versionCount = counts_.raw + counts_.jpeg + counts_.other;
  info.photoCount = photos;
  CatalogVideoCount videos;
  videos.supportedVideoCount = counts_.videos;
  videos.versionCount = counts_.videos;
  info.videoCount = videos;
  info.albumCount = static_cast<std::int64_t>(albums_.size());
  info.startDate = startDate_;
  info.endDate = endDate_;
  std::error_code error;
  const auto size = fs::file_size(path_, error);
  // If the size cannot be read it is left absent, since 0 would claim an empty file.
  info.sizeOnDisk = error ? std::nullopt : std::optional<std::uint64_t>(size);
  return info;
}

std::shared_ptr<CatalogSignature> IVCatalogHelper::signature() {
  std::lock_guard lock(mutex_);
  requireLoaded();
  // What the catalog holds, not what has been built of it so far.
  const auto photos = counts_.raw + counts_.jpeg + counts_.other;
  return std::make_shared<CatalogSignature>(false, "iViewMedia", std::string("0"), photos, photos, counts_.videos,
                                            counts_.videos, static_cast<std::int64_t>(albums_.size()), std::nullopt,
                                            startDate_, endDate_);
}

// ---- Masters and versions ----

bool IVCatalogHelper::buildMasters(CancellationToken cancellation) {
  // masters_ holding a value is the mark of a finished build, so later calls cost nothing. The
  // result is false only after a cancellation, which leaves masters_ unset, and the next call
  // starts from the beginning.
  if (masters_) return true;
  const bool skipMetadata = configuration_.contains(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk);
  const bool skipRaw = configuration_.contains(CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk);
  // Both maps are filled aside and moved into the members at the end, so a cancelled build leaves
  // no partial list behind and does not touch versions made earlier.
  std::map<std::string, std::shared_ptr<IVMasterDefinition>> built;
  std::map<std::string, std::shared_ptr<IVVersionDefinition>> versions;
  std::size_t count = 0;
  for (const auto id : imageIDs_) {
    // Reading files takes long for a large catalog: a stop is honoured between two masters.
    if (cancellation && cancellation->isCancelled()) return false;
    auto master = std::make_shared<IVMasterDefinition>(located_.at(id), id, entityUUID(id));
    master->fill(entities_.at(id), sharedCustomFields_);
    if (!skipRaw) master->readRAWProperties();
    if (!skipMetadata) master->readIOProperties(false);
    // A version made earlier for this master (incrementalVersions) is kept.
    const auto versionUuid = platform::Digest::hexOf(platform::DigestAlgorithm::md5, master->uuid());
    if (const auto made = versions_.find(versionUuid); made != versions_.end())
      versions[versionUuid] = made->second;
    else
      versions[versionUuid] = std::make_shared<IVVersionDefinition>(master);
    built[master->uuid()] = master;
    ++count;
    // The share is measured against all records, not just photos: with 30 photos among 40 records
    // the last call reports 0.75.
    if (target_) target_->trigger(master, static_cast<double>(count) / static_cast<double>(entities_.size()));
  }
  masters_ = std::move(built);
  // The map is replaced as a whole, which loses no version of a listed photo because those made
  // before were taken over in the loop.
  versions_ = std::move(versions);
  return true;
}

void IVCatalogHelper::buildVideos() {
  // Videos are built once as well, but in one go: there is no cancellation and no trigger call on
  // the way.
  if (videos_) return;
  // The map is created before the loop, so a catalog without videos also counts as built and the
  // callers may use videos_ directly.
  videos_.emplace();
  for (const auto id : videoIDs_) {
    auto video = std::make_shared<IVVideoMasterDefinition>(located_.at(id), id, entityUUID(id));
    video->fill(entities_.at(id), sharedCustomFields_);
    // A video version is filed under its master's uuid, where a photo version is filed under the
    // MD5 of it. This line must precede the next, which moves the video away.
    videoVersions_[video->uuid()] = std::make_shared<IVVideoVersionDefinition>(video);
    (*videos_)[video->uuid()] = std::move(video);
  }
}

std::vector<std::string> IVCatalogHelper::masterFolders() {
  std::lock_guard lock(mutex_);
  return {masterFolders_.begin(), masterFolders_.end()};
}

std::optional<std::vector<std::string>> IVCatalogHelper::masterFolders(const std::string& inFolder) {
  std::lock_guard lock(mutex_);
  return foldersIn(masterFolders_, inFolder);
}

std::vector<MasterRootFolder> IVCatalogHelper::masterRootFolders() {
  std::lock_guard lock(mutex_);
  return masterRootFolders_;
}

std::optional<MasterRootFolder> IVCatalogHelper::masterRootFolder(const std::string& forMasterPath) {
  std::lock_guard lock(mutex_);
  return rootFor(masterRootFolders_, forMasterPath);
}

std::set<std::string> IVCatalogHelper::masterIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  // The ids follow from the record ids, so this question builds no master.
  for (const auto id : imageIDs_) ids.insert(entityUUID(id));
  return ids;
}

std::vector<MasterDefinitionPtr> IVCatalogHelper::masters(CancellationToken cancellation) {
  std::lock_guard lock(mutex_);
  // An empty list can mean three things: the catalog is not loaded, the build was cancelled, or
  // there are no photos.
  if (!loaded_ || !buildMasters(cancellation)) return {};
  std::vector<MasterDefinitionPtr> list;
  // The list comes in the order of the map's keys, not in the order of the catalog's records.
  for (const auto& [uuid, master] : *masters_) list.push_back(master);
  return list;
}

std::vector<MasterFilePath> IVCatalogHelper::masterFilePaths(CancellationToken) {
  std::lock_guard lock(mutex_);
  std::vector<MasterFilePath> paths;
  if (!loaded_) return paths;
  // Record ids are unique, and so are the uuids made of them: one path per master.
  paths.reserve(imageIDs_.size());
  for (const auto id : imageIDs_) {
    // The location was settled during load, so the paths can be given without building the
    // masters.
    const auto& located = located_.at(id);
    paths.push_back({located.local, located.resolution});
  }
  return paths;
}

FilesSize IVCatalogHelper::masterFilesSize() {
  std::lock_guard lock(mutex_);
  // The total adds up the sizes the catalog recorded, so offline files are included and a file
  // changed since then counts with its old size.
  return FilesSize{masterFilesSize_, 0, false};
}

MasterDefinitionPtr IVCatalogHelper::master(const std::string& forId) {
  std::lock_guard lock(mutex_);
  if (!loaded_) return nullptr;
  // No cancellation is passed, so the build runs to its end and masters_ can be used right after
  // it.
  buildMasters();
  const auto found = masters_->find(forId);
  return found == masters_->end() ? nullptr : found->second;
}

std::set<std::string> IVCatalogHelper::versionIds() {
  std::lock_guard lock(mutex_);
  if (!loaded_) return {};
  // Before the build the map may hold just the versions asked for through incrementalVersions; the
  // build completes it for the remaining photos.
  buildMasters();
  std::set<std::string> ids;
  for (const auto& [uuid, version] : versions_) ids.insert(uuid);
  return ids;
}

std::vector<VersionDefinitionPtr> IVCatalogHelper::versions(CancellationToken cancellation) {
  std::lock_guard lock(mutex_);
  if (!loaded_ || !buildMasters(cancellation)) return {};
  std::vector<VersionDefinitionPtr> list;
  for (const auto& [uuid, version] : versions_) list.push_back(version);
  return list;
}

std::optional<std::vector<VersionDefinitionPtr>> IVCatalogHelper::versions(const MasterDefinition& forMaster) {
  std::lock_guard lock(mutex_);
  // A master of another reader, or a catalog not loaded, gives no value. A photo of this catalog
  // gives a list of exactly one version.
  if (!dynamic_cast<const IVMasterDefinition*>(&forMaster) || !loaded_) return std::nullopt;
  buildMasters();
  const auto found = versions_.find(platform::Digest::hexOf(platform::DigestAlgorithm::md5, forMaster.uuid()));
  if (found == versions_.end()) return std::nullopt;
  return std::vector<VersionDefinitionPtr>{found->second};
}

std::optional<std::vector<VersionDefinitionPtr>> IVCatalogHelper::incrementalVersions(
    const MasterDefinition& forMaster) {
  std::lock_guard lock(mutex_);
  // This makes the version of a single master without starting buildMasters.
  const auto* master = dynamic_cast<const IVMasterDefinition*>(&forMaster);
  if (!master) return std::nullopt;
  const auto uuid = platform::Digest::hexOf(platform::DigestAlgorithm::md5, master->uuid());
  // A repeated call returns the version made the first time, so callers share one object per
  // photo.
  if (const auto found = versions_.find(uuid); found != versions_.end())
    return std::vector<VersionDefinitionPtr>{found->second};
  // The version reads its master live: it gets the reader's own master where there is one.
  std::shared_ptr<const IVMasterDefinition> owner;
  if (masters_)
    if (const auto built = masters_->find(master->uuid()); built != masters_->end()) owner = built->second;
  // The argument is a reference that carries no ownership, so the version gets a copy of the
  // master to keep alive for itself.
  if (!owner) owner = std::make_shared<IVMasterDefinition>(*master);
  auto version = std::make_shared<IVVersionDefinition>(owner);
  // Filed under the same id that buildMasters computes, which is how that method finds and keeps
  // this version.
  versions_[uuid] = version;
  return std::vector<VersionDefinitionPtr>{version};
}

std::optional<std::int64_t> IVCatalogHelper::incrementalMasterCount() {
  std::lock_guard lock(mutex_);
  // masters_ is set at the end of the build, so this is 0 until then and the full number
  // afterwards, with no values in between.
  return masters_ ? static_cast<std::int64_t>(masters_->size()) : 0;
}

VersionDefinitionPtr IVCatalogHelper::version(const std::string& forId) {
  std::lock_guard lock(mutex_);
  if (!loaded_) return nullptr;
  buildMasters();
  const auto found = versions_.find(forId);
  return found == versions_.end() ? nullptr : found->second;
}

bool IVCatalogHelper::hasVersion(const std::string& forId) {
  std::lock_guard lock(mutex_);
  if (!loaded_) return false;
  // The answer comes from the built map, so a first question about one id pays for building all
  // photos.
  buildMasters();
  return versions_.count(forId) > 0;
}

// ---- Videos ----

std::vector<VideoMasterDefinitionPtr> IVCatalogHelper::videos(CancellationToken) {
  std::lock_guard lock(mutex_);
  if (!loaded_) return {};
  buildVideos();
  std::vector<VideoMasterDefinitionPtr> list;
  for (const auto& [uuid, video] : *videos_) list.push_back(video);
  return list;
}

std::set<std::string> IVCatalogHelper::videoIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto id : videoIDs_) ids.insert(entityUUID(id));
  return ids;
}

VideoMasterDefinitionPtr IVCatalogHelper::video(const std::string& forId) {
  std::lock_guard lock(mutex_);
  if (!loaded_) return nullptr;
  buildVideos();
  const auto found = videos_->find(forId);
  return found == videos_->end() ? nullptr : found->second;
}

std::vector<std::string> IVCatalogHelper::videoFolders() {
  std::lock_guard lock(mutex_);
  return {videoFolders_.begin(), videoFolders_.end()};
}

std::optional<std::vector<std::string>> IVCatalogHelper::videoFolders(const std::string& inFolder) {
  std::lock_guard lock(mutex_);
  return foldersIn(videoFolders_, inFolder);
}

std::vector<MasterRootFolder> IVCatalogHelper::videoRootFolders() {
  std::lock_guard lock(mutex_);
  return videoRootFolders_;
}

std::optional<MasterRootFolder> IVCatalogHelper::videoRootFolder(const std::string& forVideoPath) {
  std::lock_guard lock(mutex_);
  return rootFor(videoRootFolders_, forVideoPath);
}

std::set<std::string> IVCatalogHelper::videoVersionIds() {
  std::lock_guard lock(mutex_);
  if (!loaded_) return {};
  buildVideos();
  std::set<std::string> ids;
  // The ids given out are the uuids of the video masters, and processEntities uses the same ones
  // for videos in sets.
  for (const auto& [uuid, version] : videoVersions_) ids.insert(uuid);
  return ids;
}

std::vector<VideoVersionDefinitionPtr> IVCatalogHelper::videoVersions(CancellationToken) {
  std::lock_guard lock(mutex_);
  if (!loaded_) return {};
  buildVideos();
  std::vector<VideoVersionDefinitionPtr> list;
  for (const auto& [uuid, version] : videoVersions_) list.push_back(version);
  return list;
}

std::optional<std::vector<VideoVersionDefinitionPtr>> IVCatalogHelper::videoVersions(
    const VideoMasterDefinition& forVideo) {
  std::lock_guard lock(mutex_);
  if (!dynamic_cast<const IVVideoMasterDefinition*>(&forVideo) || !loaded_) return std::nullopt;
  buildVideos();
  // No MD5 is taken here, in contrast to versions for a photo, since buildVideos files the version
  // under the plain uuid.
  const auto found = videoVersions_.find(forVideo.uuid());
  if (found == videoVersions_.end()) return std::nullopt;
  return std::vector<VideoVersionDefinitionPtr>{found->second};
}

VideoVersionDefinitionPtr IVCatalogHelper::videoVersion(const std::string& forId) {
  std::lock_guard lock(mutex_);
  if (!loaded_) return nullptr;
  buildVideos();
  const auto found = videoVersions_.find(forId);
  return found == videoVersions_.end() ? nullptr : found->second;
}

// ---- Sets ----

std::set<std::string> IVCatalogHelper::albumIds() {
  std::lock_guard lock(mutex_);
  std::set<std::string> ids;
  for (const auto& [uuid, set] : albums_) ids.insert(uuid);
  return ids;
}

std::vector<AlbumDefinitionPtr> IVCatalogHelper::albums() {
  std::lock_guard lock(mutex_);
  std::vector<AlbumDefinitionPtr> list;
  // albumOrder_ keeps the order of creation, which follows the catalog's list with each enclosing
  // set ahead of those inside it; albums_ serves the look-up by id.
  for (const auto& set : albumOrder_) list.push_back(set);
  return list;
}

AlbumDefinitionPtr IVCatalogHelper::album(const std::string& forId) {
  std::lock_guard lock(mutex_);
  const auto found = albums_.find(forId);
  return found == albums_.end() ? nullptr : found->second;
}

std::optional<bool> IVCatalogHelper::isRootAlbum(const std::string& forId) {
  std::lock_guard lock(mutex_);
  const auto found = albums_.find(forId);
  // An unknown id gives no value, so it can be told from a set that exists but lies inside
  // another.
  if (found == albums_.end()) return std::nullopt;
  return !found->second->parentUuid().has_value();
}

std::vector<std::string> IVCatalogHelper::folderIds() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  // Each iView set serves as album and as folder at once, so the folder ids are those of the
  // albums.
  for (const auto& [uuid, set] : albums_) ids.push_back(uuid);
  return ids;
}

OrganizationFolderPtr IVCatalogHelper::folder(const std::string& forId) {
  std::lock_guard lock(mutex_);
  const auto found = albums_.find(forId);
  return found == albums_.end() ? nullptr : found->second;
}

// The lock is left to isRootAlbum, which takes it.
std::optional<bool> IVCatalogHelper::isRootFolder(const std::string& forId) { return isRootAlbum(forId); }

// ---- Keywords, timeline, previews ----

std::optional<std::vector<CatalogKeyword>> IVCatalogHelper::keywords(const PhotoDefinition* forPhoto) {
  if (!forPhoto) return std::nullopt;
  // Only metadata made from an iView record can be answered for; for other photos there is no
  // value, which differs from an empty list for a photo without keywords.
  const auto metadata = std::dynamic_pointer_cast<const IVEntityMetadata>(forPhoto->metadata());
  if (!metadata) return std::nullopt;
  std::lock_guard lock(mutex_);
  std::vector<CatalogKeyword> list;
  const auto content = metadata->iptc().content;
  // Texts the keyword tree does not hold are passed over. Without a function for the uuid the text
  // itself is the uuid, which is how user fields are looked up.
  auto take = [&](const IPTC::Texts& texts, std::string (*uuidOf)(const std::string&)) {
    if (!texts) return;
    for (const auto& text : *texts)
      if (auto keyword = kwm_->keyword(uuidOf ? uuidOf(text) : text)) list.push_back(*keyword);
  };
  // The keyword list's keywords of the photo stand for its IPTC keywords of their names.
  std::set<std::string> listedNames;
  std::vector<CatalogKeyword> listed;
  if (const auto* paths = metadata->keywordListPaths())
    for (const auto& path : uniqueInOrder(*paths)) {
      const auto components = setPathComponents(path);
      if (components.empty()) continue;
      // With the full number of components this is the uuid of the deepest keyword; its parents
      // are not listed for the photo and can be reached through the tree.
      if (auto keyword = kwm_->keyword(keywordListUUID(components, components.size()))) listed.push_back(*keyword);
      // The name is noted to leave out the IPTC keyword of that name below, in step with
      // processEntities, which makes no plain keyword from such a record.
      listedNames.insert(components.back().first);
    }
  if (content.keywords)
    for (const auto& text : *content.keywords)
      if (!listedNames.count(text))
        if (auto keyword = kwm_->keyword(keywordUUID(text))) list.push_back(*keyword);
  list.insert(list.end(), listed.begin(), listed.end());
  take(content.events, &eventKeywordUUID);
  take(content.faces, &personKeywordUUID);
  take(content.userfields, nullptr);
  return list;
}

std::vector<core::CountOnDate> IVCatalogHelper::getPhotoDates() {
  std::lock_guard lock(mutex_);
  std::vector<core::CountOnDate> dates;
  // Each date is the local midnight made by dayOf, with the number of records that fall on that
  // day.
  for (const auto& [date, count] : timeline_) dates.emplace_back(date, count);
  return dates;
}

std::optional<std::vector<std::uint8_t>> IVCatalogHelper::readPicture(const IVPictureLocation& location) const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(location.length);
  std::size_t done = 0;
  // pread may deliver less than was asked for, so the loop goes on from where it stopped. The end
  // of the file (0) or an error (-1) ends it with done short of the length, and the test below
  // then rejects the picture.
  while (done < bytes.size()) {
    const auto got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(location.offset + done));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // The file may have changed since it was parsed: only a JPEG that is still there is handed out.
  if (done != bytes.size() || bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  return bytes;
}

std::optional<std::vector<VersionPreview>> IVCatalogHelper::allPreviews(const VersionDefinition& forVersion) {
  std::lock_guard lock(mutex_);
  const auto record = recordByVersion_.find(forVersion.uuid());
  // A version unknown to this catalog gives no value; a known one whose pictures are absent or
  // unreadable gives an empty list.
  if (record == recordByVersion_.end()) return std::nullopt;
  const auto& entity = *entities_.at(record->second);
  std::vector<VersionPreview> previews;
  for (const auto& [name, quality] :
       {std::pair{"INFO_Thumbnail", PreviewQuality::smallSize}, std::pair{"INFO_Preview", PreviewQuality::largeSize}}) {
    const auto* location = entity.get<IVPictureLocation>(name);
    if (!location) continue;
    // The bytes come from the catalog file itself, so a preview can be had even when the photo is
    // offline.
    auto bytes = readPicture(*location);
    if (!bytes) continue;
    previews.push_back(VersionPreview::withDegrees(forVersion.uuid(), quality, ImageType::JPG, std::nullopt,
                                                   std::nullopt, std::move(bytes), PreviewDataType::jpegData,
                                                   std::nullopt, std::nullopt));
  }
  return previews;
}

bool IVCatalogHelper::hasPreview(const VersionDefinition& forVersion) {
  std::lock_guard lock(mutex_);
  const auto record = recordByVersion_.find(forVersion.uuid());
  if (record == recordByVersion_.end()) return false;
  const auto& entity = *entities_.at(record->second);
  // This asks whether the record names a picture and reads nothing, so allPreviews can still
  // return an empty list afterwards if the bytes cannot be read.
  return entity.find("INFO_Thumbnail") || entity.find("INFO_Preview");
}

}  // namespace tremoline::kit
