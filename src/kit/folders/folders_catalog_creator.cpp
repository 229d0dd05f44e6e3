#include "kit/folders/folders_catalog_creator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "core/util/file_system_helpers.h"
#include "core/util/path_string_helpers.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/copied_file_names.h"
#include "kit/conversion/export_location.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/left_out_items.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/conversion/master_pairs.h"
#include "kit/conversion/partial_catalog.h"
#include "kit/conversion/preview_import.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/finder/finder_definitions.h"
#include "kit/folders/sidecar_face_regions.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/xml_element.h"
#include "kit/metadata/xmp_file.h"
#include "kit/model/keywords.h"
#include "kit/model/version_preview.h"
#include "kit/reader/engine_support.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/dispatch/concurrent_iteration.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

namespace {

// U+00A6, the broken bar: what a sidecar holds for a bar within a keyword's name.
constexpr std::string_view kBarStandIn = "\xC2\xA6";

std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return (fs::path(a) / b).lexically_normal().string();
}

}  // namespace

double overallProgress(FoldersCreatorProgressSteps step, double fraction) {
  static const double ranges[4][2] = {{0.0, 0.35}, {0.35, 0.4}, {0.4, 0.5}, {0.5, 1.0}};
  const auto& range = ranges[static_cast<int>(step)];
  return range[0] + fraction * (range[1] - range[0]);
}

// ---- options ----

FoldersCatalogCreatorOptions::FoldersCatalogCreatorOptions(std::string outputName, std::string outputFolderPath,
                                                           FolderLayoutType folderLayout)
    : folderLayout_(folderLayout), outputName_(std::move(outputName)), outputFolderPath_(std::move(outputFolderPath)) {}

CatalogType FoldersCatalogCreatorOptions::catalogType() const { return CatalogType::fileSystem(); }

// As the export decides: a tree holds only the files it copies, and a photo's preview, where the
// tree takes previews, stands for a file not at hand.
bool FoldersCatalogCreatorOptions::leavesOutFile(const std::optional<std::string>& path, bool referenced,
                                                 bool video) const {
  if (referenced && !copyReferencedMasterFiles_) return true;
  if (!path) return true;
  std::error_code gone;
  return !fs::exists(*path, gone) && (video || previewImportType_ == PreviewImportType::Never);
}

// ---- XMP tasks ----

namespace {

std::string stemmedSidecarPath(const std::string& copyPath) {
  const fs::path path(copyPath);
  return (path.parent_path() / (path.stem().string() + ".xmp")).string();
}

// The sidecar under the copy's whole name, which the second file of a pair gets ("IMG.JPG.xmp").
std::string fullNameSidecarPath(const std::string& copyPath) {
  const fs::path path(copyPath);
  return (path.parent_path() / (path.filename().string() + ".xmp")).string();
}

}  // namespace

std::string sidecarPathForCopy(const std::string& copyPath, bool avoidExisting) {
  const std::string stemmed = stemmedSidecarPath(copyPath);
  std::error_code error;
  return avoidExisting && fs::exists(stemmed, error) ? fullNameSidecarPath(copyPath) : stemmed;
}

namespace {

// Where the copy task put the file: the name it was given or the source's last component, made safe
// the same way, unless the copy was renamed.
std::string copyPathOf(const std::string& fromPath, const std::string& toFolder,
                       const std::optional<std::string>& copyName, ConversionCoordinator& coordinator) {
  if (auto renamed = coordinator.collision(standardizedFilePath(fromPath))) return *renamed;
  return (fs::path(toFolder) / plannedCopyName(fromPath, copyName)).string();
}

// `path` is the file's name in `folder` when one is given (the folder's descriptor then stands for
// the rest of the path, and `shownPath` names the file in messages), else the whole path.
bool createExclusively(const std::string& path, const std::string& text, FolderNames& names,
                       const DestinationFolder* folder = nullptr, const std::string& shownPath = {}) {
  const std::string& shown = folder ? shownPath : path;
  const fs::path whole(path);
  const int at =
      folder ? folder->descriptor()
             : ::open(whole.has_parent_path() ? whole.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = at < 0 ? errno : createWholeFile(at, folder ? path : whole.filename().string(), text, &names);
  if (!folder && at >= 0) ::close(at);
  if (error == EEXIST) return false;
  if (error != 0) throwUnwrittenFile(shown, "the XMP sidecar " + shown, error, text.size());
  return true;
}

// The sidecar of a copy, at the path `sidecarPathForCopy` gives: a new sidecar is written under a
// hidden name and takes its own only when whole and only when free (which is also the test whether
// the base name is taken), so a killed run leaves no sidecar cut short. Only a full-name sidecar
// this run wrote itself is replaced, through a hidden file, so a reader never sees half a sidecar;
// a file that was there before is kept.
// A copy that did not arrive gets no sidecar: nothing is written beside a missing master.
// Whether `path` is a regular file (not a link) whose whole content is `text`.
bool fileHoldsText(const std::string& path, const std::string& text) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return false;
  if (fs::file_size(path, error) != text.size() || error) return false;
  std::ifstream in(path, std::ios::binary);
  std::string content(text.size(), '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  return in.gcount() == static_cast<std::streamsize>(text.size()) && content == text;
}

// A sidecar this run wrote, written again (in `folder` when given, else by its path): under the
// hidden name of an unfinished copy until whole, which nobody takes for a sidecar and the next run
// into the folder removes.
void replaceSidecar(const std::string& full, const std::string& text, const DestinationFolder* folder = nullptr) {
  const fs::path path(full);
  const int at =
      folder ? folder->descriptor()
             : ::open(path.has_parent_path() ? path.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = at < 0 ? errno : replaceWholeFile(at, path.filename().string(), text);
  if (!folder && at >= 0) ::close(at);
  if (error != 0) throwUnwrittenFile(full, "the XMP sidecar " + full, error, text.size());
}

// Through an opened destination folder holding the copy, the sidecar is made under its plain name
// in that folder, which needs no check of its own. False when the run made no copy to put it beside.
bool writeSidecarBeside(const std::string& copyPath, const std::string& text, ConversionCoordinator& coordinator,
                        const DestinationFolder* folder = nullptr) {
  const bool reused = coordinator.wasReused(copyPath);
  if (!coordinator.wasWrittenByRun(copyPath) && !reused) return false;
  const fs::path path(copyPath);
  const std::string stemmed = stemmedSidecarPath(copyPath);
  const std::string full = fullNameSidecarPath(copyPath);
  // "IMG_1.xmp" is no free name beside "img_1.xmp" on the Mac or PC that opens the tree.
  const auto claims = [&coordinator, folderPath = path.parent_path().string()](const std::string& name) {
    return coordinator.folderNames().claim(folderPath, name);
  };
  if (folder && !reused && folder->holdsPath(path)) {
    const std::string stemmedName = path.stem().string() + ".xmp";
    const std::string fullName = path.filename().string() + ".xmp";
    if (claims(stemmedName) && createExclusively(stemmedName, text, coordinator.folderNames(), folder, stemmed)) {
      coordinator.noteWrittenFile(stemmed);
      return true;
    }
    if (claims(fullName) && createExclusively(fullName, text, coordinator.folderNames(), folder, full)) {
      coordinator.noteWrittenFile(full);
      return true;
    }
    if (!coordinator.wasWrittenByRun(full)) {
      throw std::runtime_error("cannot write the XMP sidecar " + full + ": a file of that name is there already");
    }
    replaceSidecar(full, text, folder);
    return true;
  }
  coordinator.requireInsideDestination(stemmed);
  coordinator.requireInsideDestination(full);
  if (reused) {
    // A merge kept the copy that was there: its sidecar is there already with this text (under the
    // copy's whole name where the other file of a pair took the plain one), or is added.
    if (fileHoldsText(stemmed, text) || fileHoldsText(full, text)) return true;
    if (createExclusively(stemmed, text, coordinator.folderNames())) {
      coordinator.noteWrittenFile(stemmed);
      return true;
    }
    throw std::runtime_error("cannot write the XMP sidecar " + stemmed + ": a different file of that name is there");
  }
  if (claims(path.stem().string() + ".xmp") && createExclusively(stemmed, text, coordinator.folderNames())) {
    coordinator.noteWrittenFile(stemmed);
    return true;
  }
  if (claims(path.filename().string() + ".xmp") && createExclusively(full, text, coordinator.folderNames())) {
    coordinator.noteWrittenFile(full);
    return true;
  }
  if (!coordinator.wasWrittenByRun(full)) {
    throw std::runtime_error("cannot write the XMP sidecar " + full + ": a file of that name is there already");
  }
  replaceSidecar(full, text);
  return true;
}

// A folder-tree source: the file's own values with what its sidecars said laid over them.
std::shared_ptr<MetaContainer> folderTreeContainer(const PhotoDefinition& definition,
                                                   const FinderFileMetadata& values) {
  auto path = definition.masterPath();
  if (!path) return nullptr;
  std::shared_ptr<MetaContainer> container;
  if (values.fileContainer) {
    container = std::make_shared<MetaContainer>(*values.fileContainer);
  } else {
    container = MetaContainer::withImagePath(*path);
    container->_load();
  }
  if (values.title()) container->title = values.title();
  if (const auto stars = values.starRating() ? values.starRating() : values.heldRating) container->rating = *stars;
  if (values.colorTag) container->colorTag = values.colorTag;
  if (!container->iptc) container->iptc = IPTC{};
  if (values.caption()) {
    container->description = values.caption();
    container->iptc->content.description = values.caption();
  }
  if (values.copyright()) {
    container->rights = values.copyright();
    container->iptc->copyright.copyright = values.copyright();
  }
  if (values.creator()) {
    container->creator = values.creator();
    container->iptc->contact.creator = std::vector<std::string>{*values.creator()};
  }
  if (values.usageTerms()) container->iptc->copyright.usageTerms = values.usageTerms();
  // A position or altitude only the sidecar held, laid over the file's as the reader does it.
  if (values.exif) {
    const auto& gps = values.exif->gps;
    const bool position = gps._latitude && gps._longitude;
    if (position || gps.altitude) {
      if (!container->exif) container->exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
      if (position) container->exif->gps = gps;
      if (!container->exif->gps.altitude) container->exif->gps.altitude = gps.altitude;
    }
  }
  return container;
}

// The metadata packet has no keyword or label fields of its own: they are added to the document here.
std::string withKeywordsAndLabel(const std::string& packet, const std::vector<std::string>& keywordPaths,
                                 std::optional<PhotoColorTag> label) {
  if (keywordPaths.empty() && (!label || *label == PhotoColorTag::clear)) return packet;
  auto xmp = XMPFile::fromData(packet);
  if (!xmp) return packet;
  if (!keywordPaths.empty()) {
    std::vector<std::string> leaves;
    for (const auto& path : keywordPaths) {
      const auto bar = path.rfind('|');
      const std::string leaf = bar == std::string::npos ? path : path.substr(bar + 1);
      if (std::find(leaves.begin(), leaves.end(), leaf) == leaves.end()) leaves.push_back(leaf);
    }
    xmp->setValuesAtPath(leaves, {"dc:subject", "rdf:Bag", "rdf:li"});
    xmp->setValuesAtPath(keywordPaths, {"#lr:hierarchicalSubject", "rdf:Bag", "rdf:li"});
  }
  if (label && *label != PhotoColorTag::clear) xmp->setValue(name(*label), "xmp:Label");
  return xmp->text(false);
}

// Any source: the values every definition offers, over what the file itself carries.
std::shared_ptr<MetaContainer> plainContainer(const PhotoDefinition& definition) {
  auto path = definition.masterPath();
  if (!path) return nullptr;
  auto container = MetaContainer::withImagePath(*path);
  container->_load();
  if (auto metadata = definition.metadata()) {
    if (metadata->title()) container->title = metadata->title();
    if (metadata->starRating()) container->rating = *metadata->starRating();
    if (!container->iptc) container->iptc = IPTC{};
    if (metadata->caption()) container->iptc->content.description = metadata->caption();
    if (metadata->copyright()) container->iptc->copyright.copyright = metadata->copyright();
    if (metadata->usageTerms()) container->iptc->copyright.usageTerms = metadata->usageTerms();
    if (metadata->creator()) container->iptc->contact.creator = std::vector<std::string>{*metadata->creator()};
  }
  return container;
}

// A turn the catalog keeps of its own (not the file's) is the sidecar's orientation: a version's
// rotation is the turn it is shown with. A mirrored file stays mirrored, also when only the catalog
// records the file's orientation.
void withShownTurn(MetaContainer& container, const PhotoDefinition& definition) {
  const auto* version = dynamic_cast<const VersionDefinition*>(&definition);
  if (!version) return;
  const auto turn = version->rotation();
  if (!turn) return;
  const auto inPacket = container.exif ? container.exif->image.orientation : std::nullopt;
  const auto recorded = inPacket ? inPacket : version->masterOrientation();
  const bool mirrored = recorded && isMirrored(*recorded);
  const bool sameTurn = recorded && isOwnTurn(*recorded, *turn);
  if (sameTurn) {
    if (!inPacket) {
      if (!container.exif) container.exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
      container.exif->image.orientation = recorded;
    }
    return;
  }
  auto orientation = orientationFromRotationDegrees(*turn);
  if (mirrored) {
    switch (orientation) {
      case EXIF::EXIFOrientation::RightTop:
        orientation = EXIF::EXIFOrientation::LeftTop;
        break;
      case EXIF::EXIFOrientation::BottomRight:
        orientation = EXIF::EXIFOrientation::BottomLeft;
        break;
      case EXIF::EXIFOrientation::LeftBottom:
        orientation = EXIF::EXIFOrientation::RightBottom;
        break;
      default:
        orientation = EXIF::EXIFOrientation::TopRight;
        break;
    }
  }
  if (!container.exif) container.exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
  container.exif->image.orientation = orientation;
}

// A capture time the catalog keeps where the packet's metadata has none (a video's, whose file
// says nothing): its wall clock with the offset the catalog recorded.
void withCatalogDate(MetaContainer& container, const PhotoDefinition& definition) {
  if (container.exif && container.exif->captureDate()) return;
  std::optional<Date> date;
  std::optional<int> offset;
  if (const auto* version = dynamic_cast<const VersionDefinition*>(&definition)) {
    date = version->captureDate();
    offset = version->captureDateOffset();
  } else if (const auto* master = dynamic_cast<const MasterCatalogObject*>(&definition)) {
    date = master->captureDate();
    offset = master->captureDateOffset();
  }
  if (!date) return;
  if (!container.exif) container.exif = EXIF(std::nullopt, std::nullopt, std::nullopt);
  container.exif->setCaptureDate(*date);
  container.exif->utcOffset = offset;
}

// The sidecar document of a definition; absent when nothing can be said of it. With
// `folderTreeOnly`, only for folder-tree sources, whose values are plain copies that any thread
// may read. `people` gets the names of the people it shows.
std::optional<std::string> sidecarText(const PhotoDefinition& definition, ConversionCoordinator& coordinator,
                                       bool folderTreeOnly, std::vector<std::string>* people = nullptr) {
  const auto folderValues = std::dynamic_pointer_cast<const FinderFileMetadata>(definition.metadata());
  if (folderTreeOnly && !folderValues) return std::nullopt;
  KeywordList keywords;
  std::vector<std::string> keywordPaths;
  if (auto* reader = capability<HasKeywords>(coordinator.readerPointer())) {
    keywords = reader->keywords(&definition);
    if (keywords) {
      auto manager = reader->keywordManager();
      // A sidecar parts a path at every bar: one within a name would make it two levels.
      for (const auto& keyword : *keywords)
        keywordPaths.push_back(manager ? manager->pathWithBarsAs(keyword, kBarStandIn)
                                       : KeywordManager::withBarsAs(keyword.name.value_or("-"), kBarStandIn));
    }
  }
  std::shared_ptr<MetaContainer> container;
  if (folderValues) {
    container = folderTreeContainer(definition, *folderValues);
  } else {
    container = MetaUtilities::makeMetaContainer(definition, false, keywords, std::nullopt);
    if (!container) container = plainContainer(definition);
  }
  if (!container) return std::nullopt;
  withShownTurn(*container, definition);
  withCatalogDate(*container, definition);
  // The person keywords are the people the photo shows, which a folder reader takes back.
  if (keywords && container->iptc &&
      (!container->iptc->extended.peopleShown || container->iptc->extended.peopleShown->empty())) {
    std::vector<std::string> people;
    for (const auto& keyword : *keywords)
      if (keyword.type == CatalogKeywordType::person && keyword.name) people.push_back(*keyword.name);
    if (!people.empty()) container->iptc->extended.peopleShown = people;
  }
  std::optional<PhotoColorTag> label = container->colorTag;
  const HasFlags* flags = dynamic_cast<const HasFlags*>(&definition);
  // A video's label is its master version's.
  VideoVersionDefinitionPtr videoVersion;
  if (const auto* video = dynamic_cast<const VideoMasterDefinition*>(&definition); video && !flags)
    if (auto* reader = capability<HasVideoVersions>(coordinator.readerPointer()))
      if ((videoVersion = reader->masterVideoVersion(*video))) flags = videoVersion.get();
  if (flags) {
    label = flags->colorTag();
    // XMP has no pick or reject: a marker keyword carries it, which the folder reader takes back
    // for photos.
    if (flags->flagStatus() != PhotoStatusFlag::none && !videoVersion)
      keywordPaths = replacingFlagKeyword(flags->flagStatus(), keywordPaths);
  }
  if (people && container->iptc && container->iptc->extended.peopleShown)
    *people = *container->iptc->extended.peopleShown;
  return folders_detail::withFaceRegions(
      withKeywordsAndLabel(container->buildXMPString(false), keywordPaths, label),
      folders_detail::faceRegionsDescription(definition, coordinator, keywords, people,
                                             container->exif ? container->exif->image.orientation : std::nullopt));
}

// The names of the people the written sidecar shows; none when none was written.
std::vector<std::string> writeSidecar(const PhotoDefinition& definition, const std::string& fromPath,
                                      const std::string& toFolder, const std::optional<std::string>& copyName,
                                      ConversionCoordinator& coordinator, const DestinationFolder* folder = nullptr) {
  const std::string copyPath = copyPathOf(fromPath, toFolder, copyName, coordinator);
  if (!coordinator.wasWrittenByRun(copyPath) && !coordinator.wasReused(copyPath)) return {};
  std::vector<std::string> people;
  const auto text = sidecarText(definition, coordinator, false, &people);
  if (!text || !writeSidecarBeside(copyPath, *text, coordinator, folder)) return {};
  return people;
}

// For a merge: an existing copy is kept only with its sidecar, which holds the text the run would
// write or is not there yet; the other file of a RAW+JPEG pair has its sidecar under its whole name.
using SidecarDocument = std::function<std::optional<std::string>(ConversionCoordinator&)>;
std::function<bool(const std::string&, ConversionCoordinator&)> keepingSidecar(SidecarDocument document) {
  return [document = std::move(document)](const std::string& existing, ConversionCoordinator& coordinator) {
    if (!document) return true;
    const auto text = document(coordinator);
    if (!text) return true;
    const std::string stemmed = stemmedSidecarPath(existing);
    std::error_code error;
    return !fs::exists(fs::symlink_status(stemmed, error)) || fileHoldsText(stemmed, *text) ||
           fileHoldsText(fullNameSidecarPath(existing), *text);
  };
}

// The definition whose values a master's sidecar carries: its master version when there is one.
std::pair<MasterDefinitionPtr, VersionDefinitionPtr> sidecarDefinition(const std::string& masterUuid,
                                                                       ConversionCoordinator& coordinator) {
  auto found = coordinator.master(masterUuid);
  if (!found) return {nullptr, nullptr};
  VersionDefinitionPtr masterVersion;
  if (auto* versions = capability<HasVersions>(coordinator.readerPointer())) {
    masterVersion = versions->masterVersion(*found);
  }
  return {found, masterVersion};
}

}  // namespace

void FoldersMasterXMPCreationTask::prepare(ConversionCoordinator& coordinator) {
  auto [master, version] = sidecarDefinition(masterUuid_, coordinator);
  if (!master) return;
  const PhotoDefinition& definition = version ? static_cast<const PhotoDefinition&>(*version) : *master;
  preparedText_ = sidecarText(definition, coordinator, true, &preparedPeople_);
}

std::int64_t SidecarPeople::add(const std::vector<std::string>& names) {
  const std::lock_guard lock(mutex_);
  std::int64_t added = 0;
  for (const auto& name : names)
    if (!name.empty() && names_.insert(name).second) ++added;
  return added;
}

std::unique_ptr<TaskResult> FoldersMasterXMPCreationTask::run(CoordinatorTaskContext&,
                                                              ConversionCoordinator& coordinator) {
  try {
    return write(coordinator);
  } catch (const platform::CancellationError&) {
    throw;
  } catch (const std::exception& error) {
    if (!countsMaster) throw;
    if (const auto* path = dynamic_cast<const FilePathError*>(&error);
        path && path->which() == FilePathError::Case::noSpace)
      coordinator.noteOutOfSpace(error.what());
    // The copy arrived without what the catalog says of its photo: the count the copy made goes.
    const std::string copy = copyPathOf(fromPath_, toFolder_, copyName_, coordinator);
    const bool counted = coordinator.wasWrittenByRun(copy) || coordinator.wasReused(copy);
    const std::string reason = localizedDescriptionOf(error);
    TREMOLINE_KIT_LOG(platform::LogLevel::error, "Error in run for file task " + description() + ": " + reason);
    return std::make_unique<BasicTaskResult>(
        BasicTaskResult::failedWithMasterIncrement(counted ? -1 : 0, description(), reason, std::nullopt));
  }
}

std::unique_ptr<TaskResult> FoldersMasterXMPCreationTask::write(ConversionCoordinator& coordinator) {
  std::vector<std::string> people;
  if (preparedText_) {
    if (writeSidecarBeside(copyPathOf(fromPath_, toFolder_, copyName_, coordinator), *preparedText_, coordinator,
                           folder_.get()))
      people = std::move(preparedPeople_);
    preparedText_.reset();
    preparedPeople_.clear();
  } else if (auto [master, version] = sidecarDefinition(masterUuid_, coordinator); master) {
    const PhotoDefinition& definition = version ? static_cast<const PhotoDefinition&>(*version) : *master;
    people = writeSidecar(definition, fromPath_, toFolder_, copyName_, coordinator, folder_.get());
  }
  // A tree keeps its people in the sidecars of the photos that show them.
  if (const auto shown = people_ ? people_->add(people) : 0; shown > 0)
    return std::make_unique<BasicTaskResult>(BasicTaskResult::withFaces(shown));
  return std::make_unique<BasicTaskResult>(true);
}

std::optional<std::string> FoldersMasterXMPCreationTask::documentText(ConversionCoordinator& coordinator) const {
  if (preparedText_) return preparedText_;
  auto [master, version] = sidecarDefinition(masterUuid_, coordinator);
  if (!master) return std::nullopt;
  const PhotoDefinition& definition = version ? static_cast<const PhotoDefinition&>(*version) : *master;
  return sidecarText(definition, coordinator, false);
}

std::unique_ptr<TaskResult> FoldersVideoXMPCreationTask::run(CoordinatorTaskContext&,
                                                             ConversionCoordinator& coordinator) {
  auto found = coordinator.masterVideoUuids().find(videoUuid_);
  if (found != coordinator.masterVideoUuids().end() && found->second) {
    writeSidecar(*found->second, fromPath_, toFolder_, copyName_, coordinator);
  }
  return std::make_unique<BasicTaskResult>(true);
}

std::optional<std::string> copyFileName(const std::string& sourcePath, const std::optional<std::string>& originalName) {
  if (!originalName || originalName->empty()) return std::nullopt;
  // As the other writers name their copies: "Mr. Smith" has a dot but no extension of its own.
  return copiedFileName(*originalName, sourcePath);
}

// ---- the masters' files, several at a time ----

namespace {

// Files written several at a time, until the conversion is cancelled; two processors are left to
// the kernel's own work of creating the files.
platform::ConcurrentOptions fileWorkOptions(const ConversionCoordinator& coordinator) {
  platform::ConcurrentOptions options;
  const std::size_t processors = platform::processorCount();
  options.maxConcurrency = processors > 2 ? processors - 2 : 1;
  options.isCancelled = [&coordinator] { return coordinator.isCancelled(); };
  return options;
}

// What one task of the batch gave: its result, or the error it threw.
struct TaskOutcome {
  std::unique_ptr<TaskResult> result;
  std::exception_ptr error;
  bool ran = false;
};

// One master's copy and, when asked for, its sidecar.
struct MasterFiles {
  std::string folder;
  std::string name;  // the copy's name before any renaming
  std::shared_ptr<PathCopyItemTask> copy;
  std::shared_ptr<FoldersMasterXMPCreationTask> sidecar;
  TaskOutcome copyOutcome, sidecarOutcome;
};

// The destination folders of a batch, each opened once while masters of its are still to come,
// and only a few at a time, so that a layout of thousands of folders holds no thousands of
// descriptors. A folder not opened (past the bound, or failing the check) leaves its files to the
// checks of their own paths.
class OpenDestinationFolders {
 public:
  OpenDestinationFolders(const std::vector<MasterFiles>& masters, const ConversionCoordinator& coordinator)
      : coordinator_(coordinator) {
    for (const auto& files : masters) ++entries_[files.folder].remaining;
  }

  std::shared_ptr<const DestinationFolder> acquire(const std::string& folder) {
    std::lock_guard lock(mutex_);
    auto& entry = entries_[folder];
    if (!entry.tried && open_ < kMostOpen) {
      entry.tried = true;
      entry.folder = DestinationFolder::open(folder, coordinator_);
      if (entry.folder) ++open_;
    }
    return entry.folder;
  }

  void release(const std::string& folder) {
    std::lock_guard lock(mutex_);
    auto& entry = entries_[folder];
    if (entry.remaining > 0) --entry.remaining;
    if (entry.remaining == 0 && entry.folder) {
      entry.folder.reset();
      --open_;
    }
  }

 private:
  static constexpr std::size_t kMostOpen = 64;
  struct Entry {
    std::shared_ptr<const DestinationFolder> folder;
    std::size_t remaining = 0;
    bool tried = false;
  };
  const ConversionCoordinator& coordinator_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::size_t open_ = 0;
};

// The masters' copies and sidecars of a conversion without previews, in the file phase as one
// task. Copies of different names run at once; only masters whose names could meet (one name
// twice in a folder, a name already there, or a name another's renaming could reach) run one by
// one in their order after them, so every copy and sidecar gets the name the plain order gives it.
class FoldersMasterFilesTask final : public FileBasedCoordinatorTask {
 public:
  FoldersMasterFilesTask(std::vector<MasterFiles> masters, CatalogCreatorResult& result,
                         std::function<void(std::size_t, std::size_t)> progress)
      : masters_(std::move(masters)), result_(result), progress_(std::move(progress)) {}
  std::string description() const override { return "FoldersMasterFilesTask"; }

  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override {
    std::vector<MasterFiles*> together, inOrder;
    split(together, inOrder);
    // Names that cannot meet may go in any order: one folder's files together keep few folders open.
    std::stable_sort(together.begin(), together.end(),
                     [](const MasterFiles* a, const MasterFiles* b) { return a->folder < b->folder; });
    OpenDestinationFolders folders(masters_, coordinator);
    std::atomic<std::size_t> done{0};
    std::vector<MasterFiles*> deferred;
    std::mutex deferredMutex;
    const auto mainThread = std::this_thread::get_id();
    try {
      platform::concurrentForEach(
          together,
          [&](MasterFiles* const& item) {
            MasterFiles& files = *item;
            if (files.sidecar) {
              try {
                files.sidecar->prepare(coordinator);
              } catch (const std::exception&) {
              }
              // Other sources' values are read on the task's own thread, in order.
              if (!files.sidecar->hasPreparedText()) {
                std::lock_guard lock(deferredMutex);
                deferred.push_back(&files);
                return;
              }
            }
            runFiles(files, folders, context, coordinator);
            ++done;
            if (std::this_thread::get_id() == mainThread && progress_) progress_(done.load(), masters_.size());
          },
          fileWorkOptions(coordinator));
    } catch (const platform::CancellationError&) {
      // The files not started stay undone; the result tells the cancellation.
    }
    inOrder.insert(inOrder.end(), deferred.begin(), deferred.end());
    std::sort(inOrder.begin(), inOrder.end());
    for (MasterFiles* files : inOrder) {
      if (coordinator.isCancelled()) break;
      runFiles(*files, folders, context, coordinator);
      if (progress_) progress_(++done, masters_.size());
    }
    record();
    return nullptr;
  }

 private:
  // Masters whose copy names cannot meet another's go together; the others in order. A renamed
  // copy is its stem followed by a number, so a name is at risk when it is one of the meeting
  // names followed by digits.
  void split(std::vector<MasterFiles*>& together, std::vector<MasterFiles*>& inOrder) {
    const auto keyOf = [](const MasterFiles& files) {
      // Sidecars are named after the copy's stem or its whole name: what comes before the first
      // dot covers all of them, compared as the file systems that ignore case and composition do.
      return core::fileSystemNameKey(files.folder) + "/" +
             core::fileSystemNameKey(files.name.substr(0, files.name.find('.')));
    };
    std::map<std::string, int> counts;
    for (const auto& files : masters_) ++counts[keyOf(files)];
    // What each destination folder holds already, read once rather than a look-up per copy;
    // absent when the folder cannot be read, which makes all its names meet.
    std::map<std::string, std::optional<std::set<std::string>>> existing;
    const auto namesIn = [&](const std::string& folder) -> const std::optional<std::set<std::string>>& {
      auto [entry, inserted] = existing.try_emplace(core::fileSystemNameKey(folder));
      if (!inserted) return entry->second;
      std::error_code error;
      std::set<std::string> names;
      for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.insert(core::fileSystemNameKey(it->path().filename().string()));
      }
      if (!error || error == std::errc::no_such_file_or_directory) entry->second = std::move(names);
      return entry->second;
    };
    std::set<std::string> meeting;
    for (const auto& files : masters_) {
      const std::string key = keyOf(files);
      const auto& names = namesIn(files.folder);
      if (counts[key] > 1 || !names || names->count(core::fileSystemNameKey(files.name))) meeting.insert(key);
    }
    for (auto& files : masters_) {
      std::string key = keyOf(files);
      bool atRisk = meeting.count(key) > 0;
      for (std::size_t end = key.size();
           !atRisk && end > 0 && std::isdigit(static_cast<unsigned char>(key[end - 1]));) {
        --end;
        atRisk = meeting.count(key.substr(0, end)) > 0;
      }
      (atRisk ? inOrder : together).push_back(&files);
    }
  }

  static void runOne(CoordinatorTask& task, TaskOutcome& outcome, CoordinatorTaskContext& context,
                     ConversionCoordinator& coordinator) {
    outcome.ran = true;
    try {
      if (auto* runnable = dynamic_cast<RunnableCoordinatorTask*>(&task))
        outcome.result = runnable->run(context, coordinator);
    } catch (const FilePathError& error) {
      // A full disk stops the run at once, as the runner stops it at a task of its own.
      if (error.which() == FilePathError::Case::noSpace) coordinator.noteOutOfSpace(error.what());
      outcome.error = std::current_exception();
    } catch (...) {
      outcome.error = std::current_exception();
    }
  }

  static void runFiles(MasterFiles& files, OpenDestinationFolders& folders, CoordinatorTaskContext& context,
                       ConversionCoordinator& coordinator) {
    const auto folder = folders.acquire(files.folder);
    files.copy->writeThrough(folder);
    if (files.sidecar) files.sidecar->writeThrough(folder);
    runOne(*files.copy, files.copyOutcome, context, coordinator);
    // A master that did not arrive gets no sidecar.
    if (files.sidecar && !files.copyOutcome.error) {
      runOne(*files.sidecar, files.sidecarOutcome, context, coordinator);
      const auto& outcome = files.sidecarOutcome;
      if (outcome.error || (outcome.result && !outcome.result->success())) coordinator.noteFailedTask(*files.sidecar);
    }
    files.copy->writeThrough(nullptr);
    if (files.sidecar) files.sidecar->writeThrough(nullptr);
    folders.release(files.folder);
  }

  // Results and failures reach the result in the masters' order, as the file phase reports them.
  void record() {
    const auto add = [&](const CoordinatorTask& task, const TaskOutcome& outcome) {
      if (!outcome.ran) return;
      if (outcome.result) result_.addTaskResult(*outcome.result);
      if (!outcome.error) return;
      std::string description = "unknown error";
      try {
        std::rethrow_exception(outcome.error);
      } catch (const std::exception& error) {
        description = localizedDescriptionOf(error);
      } catch (...) {
      }
      TREMOLINE_KIT_LOG(platform::LogLevel::error, "Error in run for file task " + task.description());
      TREMOLINE_KIT_LOG(platform::LogLevel::error, description);
      result_.addIssue(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed(),
                       CatalogObjectProxy::taskError(task.description(), description, failedTaskItem(task)));
    };
    for (const auto& files : masters_) {
      add(*files.copy, files.copyOutcome);
      if (files.sidecar) add(*files.sidecar, files.sidecarOutcome);
    }
  }

  std::vector<MasterFiles> masters_;
  CatalogCreatorResult& result_;
  std::function<void(std::size_t, std::size_t)> progress_;
};

}  // namespace

// ---- the writer ----

void FoldersCatalogCreator::prepareSidecars(const std::vector<std::shared_ptr<CoordinatorTask>>& tasks,
                                            ConversionCoordinator& coordinator) const {
  // The documents of folder-tree sources are made on several threads; the tasks then only write
  // them, in their order. Other sources make theirs as their tasks run.
  std::vector<FoldersMasterXMPCreationTask*> sidecars;
  for (const auto& task : tasks) {
    if (auto* sidecar = dynamic_cast<FoldersMasterXMPCreationTask*>(task.get())) sidecars.push_back(sidecar);
  }
  if (sidecars.size() < 2) return;
  try {
    platform::concurrentForEach(
        sidecars,
        [&](FoldersMasterXMPCreationTask* const& sidecar) {
          try {
            sidecar->prepare(coordinator);
          } catch (const std::exception&) {
            // The task makes its document again when it runs, and reports what fails then.
          }
        },
        fileWorkOptions(coordinator));
  } catch (const platform::CancellationError&) {
  }
}

bool FoldersCatalogCreator::wantsPreview(const VersionDefinition& version) const {
  const auto grade =
      version.adjustments() ? folderConversionQuality(*version.adjustments()) : AdjustmentConversionQuality::exact;
  return shouldImportPreview(options_.previewImportType(), grade);
}

void FoldersCatalogCreator::addPreviewTasks(const MasterDefinition& master, CatalogHelper* reader,
                                            const std::string& previewsRoot, std::set<std::string>& folderSet,
                                            std::vector<std::shared_ptr<CoordinatorTask>>& tasks,
                                            CatalogCreatorResult& result,
                                            const ConversionCoordinator& coordinator) const {
  auto* versions = capability<HasVersions>(reader);
  auto* previews = capability<HasPreviews>(reader);
  if (!versions || !previews) return;
  const auto list = versions->versions(master);
  if (!list) return;
  for (const auto& version : *list) {
    if (!version || !wantsPreview(*version)) continue;
    const auto preview = makePreviewMaster(coordinator, options_, *version, master, result);
    if (!preview.isUsable()) continue;
    const auto& synthesized = preview.master;
    const auto& path = preview.file;
    std::string folder = previewsRoot;
    for (const auto& component : folderComponents(options_.folderLayout(), master.projectName(), master.captureDate(),
                                                  projectFolders_.get(), master.projectKey())) {
      folder = joined(folder, component);
    }
    folder = standardizedFilePath(folder);
    folderSet.insert(folder);
    // Counted as previews: a preview stands beside its master, it is no version of its own.
    const std::string file = path.value_or(*synthesized->masterPath());
    // The preview's own format names it: "IMG_1.cr2" becomes "IMG_1.jpg", "edited" "edited.jpg",
    // with the options' suffix "edited_pv.jpg".
    std::optional<std::string> name = synthesized->fileName();
    if (name) name = previewFileName(*name, file, synthesized->fileFormat(), options_.previewFileNameSuffix());
    auto copy = std::make_shared<PathCopyItemTask>(file, folder, false, CatalogObjectType::preview, name);
    if (options_.mergeIdenticalFiles_) copy->reuseIdenticalFile(keepingSidecar(nullptr));
    tasks.push_back(std::move(copy));
  }
}

std::shared_ptr<FoldersCatalogCreator> FoldersCatalogCreator::make(const CatalogCreatorOptions* options) {
  const auto* folders = dynamic_cast<const FoldersCatalogCreatorOptions*>(options);
  if (!folders) return nullptr;
  return std::make_shared<FoldersCatalogCreator>(*folders);
}

FoldersCatalogCreator::FoldersCatalogCreator(FoldersCatalogCreatorOptions options)
    : START_MESSAGE(platform::localized("FolderExport.Starting")),
      END_MESSAGE(platform::localized("FolderExport.Complete")),
      options_(std::move(options)) {}

AdjustmentConversionQuality FoldersCatalogCreator::conversionQuality(const CatalogType&,
                                                                     const ImageAdjustmentStack& stack) const {
  return folderConversionQuality(stack);
}

namespace {

// The first of the source's own files (a master's, a video's) inside `tree`, an existing folder a run
// would write into in place: merged into the folder the photos themselves are in, its sidecars and
// copies would change the source.
std::optional<std::string> sourceFileInside(const std::string& tree, CatalogHelper* reader,
                                            ConversionCoordinator& coordinator) {
  std::error_code error;
  const fs::path root = fs::weakly_canonical(tree, error);
  if (error) return std::nullopt;
  std::unordered_map<std::string, bool> folders;
  const auto inside = [&](const std::optional<std::string>& path) {
    if (!path) return false;
    const std::string folder = fs::path(*path).parent_path().string();
    const auto [known, fresh] = folders.try_emplace(folder, false);
    if (fresh) {
      std::error_code ec;
      const auto relative = fs::weakly_canonical(folder, ec).lexically_relative(root);
      known->second = !ec && !relative.empty() && *relative.begin() != "..";
    }
    return known->second;
  };
  if (auto* masters = capability<HasMasters>(reader))
    for (const auto& master : masters->masters(&coordinator))
      if (master && inside(master->masterPath())) return master->masterPath();
  if (auto* videos = capability<HasVideos>(reader))
    for (const auto& video : videos->videos(&coordinator))
      if (video && inside(video->videoPath())) return video->videoPath();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FoldersCatalogCreator::outputCatalogURL() const { return options_.treeFolderPath(); }

namespace {

// The process's file mode mask, read without setting it (umask() would change it for every thread
// for a moment).
mode_t processUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// A new folder "<out>/.<name>.partial-XXXXXX" for a tree that does not exist yet, with the
// permissions an ordinary new folder gets; none when the tree exists already (it is written in
// place, its files taking part in the name-clash rules) or the folder cannot be made.
std::optional<std::string> makeWorkingFolder(const FoldersCatalogCreatorOptions& options) {
  if (options.outputFolderPath().empty()) return std::nullopt;
  std::error_code error;
  const fs::path tree = options.finalTreeFolderPath();
  fs::create_directories(options.outputFolderPath(), error);
  if (!renameCanReplace(tree.string(), options.outputFolderPath())) return std::nullopt;
  std::string pattern =
      (fs::path(options.outputFolderPath()) / ("." + tree.filename().string() + ".partial-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  ::chmod(pattern.c_str(), 0777 & ~processUmask());
  return fs::path(pattern).filename().string();
}

// An offline or deleted file has nothing to copy: reported by its photo or video, as every writer
// does, and logged as skipped.
bool reportedOffline(CatalogCreatorResult& result, CatalogObjectProxy::Case kind, std::string name,
                     const std::string& path, const char* what) {
  if (std::error_code gone; fs::exists(path, gone)) return false;
  result.addIssue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::missingFile(),
                  CatalogObjectProxy::fileOnDisk(CatalogObjectProxy::named(kind, std::move(name)), path));
  TREMOLINE_KIT_LOG(platform::LogLevel::warning,
                    std::string("Skip ") + what + " at path " + path + " because it is offline");
  return true;
}

// A tree holds only the files it copies: a file the source only references stays out of it when the
// options keep such files where they are, and the report names each with the reason.
void reportReferencedLeftOut(CatalogCreatorResult& result, CatalogObjectProxy::Case kind, std::string name,
                             const char* key) {
  result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::missingDataInDestination(platform::localized(key)),
                  CatalogObjectProxy::named(kind, std::move(name)));
}

}  // namespace

void FoldersCatalogCreator::doExport(ConversionCoordinator& coordinator,
                                     CatalogCreatorCompletionHandler completionHandler,
                                     platform::Observer<CatalogCreationState> observer) {
  bool completed = false;
  const auto complete = [&](CatalogCreatorResult& result) {
    if (completed) return;
    completed = true;
    if (completionHandler) completionHandler(std::move(result));
  };
  const auto send = [&](CatalogCreationState state) {
    if (observer.onValue) observer.onValue(state);
  };
  const auto fail = [&](const CatalogCreatorError& error) {
    if (observer.onError) observer.onError(std::make_exception_ptr(error));
  };
  const auto message = [](const std::string& text) {
    CatalogCreationState state;
    state.message = text;
    return state;
  };
  const auto completion = [](uint8_t bits) {
    CatalogCreationState state;
    state.completionStatus = CatalogCreationStateCompletion{bits};
    return state;
  };
  const auto endState = [&] {
    auto state = message(END_MESSAGE);
    state.mainProgress = 1.0;
    send(state);
  };

  auto& reader = coordinator.reader();
  const auto info = reader.getInfo();
  if (!info || !info->photoCount) {
    fail(CatalogCreatorError::inconsistentState());
    CatalogCreatorResult empty(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    complete(empty);
    return;
  }
  {
    auto state = message(START_MESSAGE);
    state.mainProgress = 0.0;
    send(state);
  }
  const auto& configuration = reader.configuration();
  const auto videoCount = info->videoCount.value_or(CatalogVideoCount{});
  CatalogCreatorResult result(info->expectedMasterCount(configuration), info->expectedVersionCount(configuration),
                              options_.ignoreVideos() ? 0 : videoCount.masterVideoCount(), 0, info->albumCount,
                              info->faceCount, CatalogCreatorMLUsageState::Off);
  {
    std::error_code error;
    if (fs::is_directory(options_.finalTreeFolderPath(), error))
      if (const auto held =
              sourceFileInside(options_.finalTreeFolderPath(), coordinator.readerPointer().get(), coordinator)) {
        fail(CatalogCreatorError::cannotCreateDestination(
            "The folder tree " + options_.finalTreeFolderPath() + " holds the source's own file " + *held +
            ": a run writes nothing beside the source's files; choose another folder"));
        complete(result);
        return;
      }
  }
  // A new tree is built under a hidden working name and takes its own name only once complete, so
  // that an interrupted run never leaves something that looks complete. What an unfinished run
  // wrote stays under the working name, reported; the working folder goes only when it is empty.
  options_._workingFolderName = makeWorkingFolder(options_);
  const auto leaveUnfinished = [&](bool cancelled) {
    if (!options_._workingFolderName) return;
    const std::string working = options_.treeFolderPath();
    std::error_code error;
    if (fs::remove(working, error)) {
      options_._workingFolderName.reset();
      return;
    }
    result.addIssue(CatalogCreatorIssueCategory::taskError,
                    CatalogCreatorIssueSubCategory::message(platform::localizedFormat(
                        cancelled ? "Converter.CancelledPartialDestination" : "Converter.UnfinishedPartialDestination",
                        {}, {working})),
                    CatalogObjectProxy::named(CatalogObjectProxy::Case::library, working));
  };
  // A run written in place into an existing tree notes the folders it is about to make; a cancelled
  // or failed run takes away those that stayed empty, and nothing that was there before it.
  std::set<std::string> foldersToMake;
  const auto noteFolderToMake = [&](const std::string& folder) {
    if (options_._workingFolderName) return;
    const fs::path tree = fs::path(options_.finalTreeFolderPath()).lexically_normal();
    std::error_code error;
    for (fs::path path = fs::path(folder).lexically_normal(); path.has_relative_path() && path != tree;
         path = path.parent_path()) {
      if (fs::exists(fs::symlink_status(path, error))) break;
      if (!foldersToMake.insert(path.string()).second) break;
    }
  };
  const auto removeEmptyFoldersMade = [&] {
    std::vector<std::string> made(foldersToMake.begin(), foldersToMake.end());
    // Deepest first: a folder empties once its new subfolders are gone.
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const auto& folder : made) {
      std::error_code error;
      if (!fs::is_directory(fs::symlink_status(folder, error)) || !fs::is_empty(folder, error) || error) continue;
      fs::remove(folder, error);
    }
  };
  const auto endCancelled = [&] {
    coordinator.finishCancellation();
    result.setIsCancelled(true);
    leaveUnfinished(true);
    removeEmptyFoldersMade();
    complete(result);
    endState();
    fail(CatalogCreatorError::cancelled());
  };

  // Every file of the run stays inside the output folder, whatever names the source gives.
  if (const auto root = outputCatalogURL()) coordinator.setDestinationRoot(standardizedFilePath(*root));
  const std::string mastersRoot = standardizedFilePath(options_.masterFolderPath());
  std::set<std::string> folderSet{mastersRoot};
  std::optional<std::string> previewsRoot;
  if (options_.previewImportType() != PreviewImportType::Never) {
    previewsRoot = standardizedFilePath(options_.previewFolderPath());
    folderSet.insert(*previewsRoot);
  }
  const auto readerPointer = coordinator.readerPointer();
  // The coordinator runs file tasks in the order added: folder creations go first.
  std::vector<std::shared_ptr<CoordinatorTask>> masterTasks;
  // Without previews, which take names in one shared folder, the masters' files are one task that
  // copies several at a time.
  std::vector<MasterFiles> batch;
  std::unordered_map<std::string, std::string> standardFolders;
  const auto sidecarPeople = std::make_shared<SidecarPeople>();
  // Where each master's file goes and under which name: a Live Photo's motion goes beside its still.
  struct StillPlace {
    std::string folder, name, source;
  };
  std::unordered_map<std::string, StillPlace> stillPlaces;

  send(message(platform::localized("FolderExport.PreparingMastersAndVersions")));
  send(message(platform::localized("FolderExport.ConvertingMastersAndVersions")));
  if (auto* masters = capability<HasMasters>(readerPointer)) {
    const auto list = masters->masters(&coordinator);
    const double n = static_cast<double>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (coordinator.isCancelled()) {
        endCancelled();
        return;
      }
      CatalogCreationState state;
      state.mainProgress = static_cast<double>(i) / n;
      state.masterProgress =
          overallProgress(FoldersCreatorProgressSteps::mastersAndVersions, static_cast<double>(i) / n);
      send(state);
      const auto& master = list[i];
      if (master->fileIsReference() && !options_.copyReferencedMasterFiles()) {
        reportReferencedLeftOut(result, CatalogObjectProxy::Case::master,
                                lossItemName(*master, master->uuid(), &coordinator),
                                "CatalogCreator.Message.Folders.ReferencedMasterLeftOut");
        coordinator.noteDroppedMaster(master->uuid());
        continue;
      }
      const auto fileName = master->fileName();
      const auto masterPath = master->masterPath();
      if (!fileName || !masterPath) {
        leaveOut(coordinator, result, master->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(),
                 CatalogObjectProxy::named(CatalogObjectProxy::Case::master, master->fileNameOrName()));
        continue;
      }
      if (reportedOffline(result, CatalogObjectProxy::Case::master, lossItemName(*master, master->uuid(), &coordinator),
                          *masterPath, "master")) {
        // Its preview, where the tree takes previews, stands for it.
        if (previewsRoot)
          addPreviewTasks(*master, readerPointer.get(), *previewsRoot, folderSet, masterTasks, result, coordinator);
        if (!previewsRoot) coordinator.noteDroppedMaster(master->uuid());
        continue;
      }
      // An edited copy is a version with a file of its own; the tree keeps only the master's file.
      if (auto* versions = capability<HasVersions>(readerPointer.get()))
        if (const auto list = versions->versions(*master))
          for (const auto& version : *list)
            if (const auto* own = dynamic_cast<const VersionWithOwnFile*>(version.get())) {
              const std::string key = own->ownFileHasMasterBytes()
                                          ? "CatalogCreator.Message.Folders.MissingDataEditedCopySameBytes"
                                          : "CatalogCreator.Message.Folders.MissingDataEditedCopy";
              result.addIssue(
                  CatalogCreatorIssueCategory::catalogContent,
                  CatalogCreatorIssueSubCategory::missingDataInDestination(platform::localized(key)),
                  CatalogObjectProxy::named(CatalogObjectProxy::Case::version, lossItemName(*version, coordinator)));
            }
      std::string folder = mastersRoot;
      for (const auto& component :
           folderComponents(options_.folderLayout(), master->projectName(), master->captureDate(),
                            projectFolders_.get(), master->projectKey())) {
        folder = joined(folder, component);
      }
      // Most masters share a few folders: each is made standard once.
      auto standard = standardFolders.find(folder);
      if (standard == standardFolders.end())
        standard = standardFolders.emplace(folder, standardizedFilePath(folder)).first;
      folder = standard->second;
      folderSet.insert(folder);
      const auto copyName = copyFileName(*masterPath, master->originalFileName());
      stillPlaces[master->uuid()] = {folder, plannedCopyName(*masterPath, copyName), *masterPath};
      // The second file of a RAW+JPEG pair goes beside its raw file; the pair counts as one photo.
      const auto counted =
          isPairCompanion(*master, coordinator) ? std::nullopt : std::optional(CatalogObjectType::master);
      auto copy = std::make_shared<PathCopyItemTask>(*masterPath, folder, false, counted, copyName);
      if (counted) copy->standsFor(master->uuid());
      copy->reportsAs(lossItemName(*master, master->uuid(), &coordinator));
      masterTasks.push_back(copy);
      std::shared_ptr<FoldersMasterXMPCreationTask> sidecar;
      if (options_.exportSidecarXMP()) {
        sidecar = std::make_shared<FoldersMasterXMPCreationTask>(*masterPath, master->uuid(), folder, copyName);
        sidecar->countsMaster = counted.has_value();
        sidecar->countPeopleIn(sidecarPeople);
        masterTasks.push_back(sidecar);
      }
      if (options_.mergeIdenticalFiles_) {
        copy->reuseIdenticalFile(keepingSidecar(
            sidecar ? SidecarDocument([sidecar](ConversionCoordinator& c) { return sidecar->documentText(c); })
                    : SidecarDocument()));
      }
      if (!previewsRoot) {
        MasterFiles files;
        files.folder = folder;
        files.name = plannedCopyName(*masterPath, copyName);
        files.copy = std::move(copy);
        files.sidecar = std::move(sidecar);
        batch.push_back(std::move(files));
      }
      if (previewsRoot) {
        addPreviewTasks(*master, readerPointer.get(), *previewsRoot, folderSet, masterTasks, result, coordinator);
      }
    }
  }
  if (previewsRoot) prepareSidecars(masterTasks, coordinator);
  if (coordinator.isCancelled()) {
    endCancelled();
    return;
  }
  for (const auto& folder : folderSet) {
    noteFolderToMake(folder);
    coordinator.addTask(std::make_shared<PathCreateFolderTask>(folder), CoordinatorTaskType::preTask);
  }
  if (previewsRoot) {
    for (auto& task : masterTasks) coordinator.addTask(std::move(task), CoordinatorTaskType::coreTask);
  } else if (!batch.empty()) {
    const std::string copying = platform::localized("FileExport.CopyingFiles");
    auto progress = [&send, copying](std::size_t done, std::size_t total) {
      CatalogCreationState state;
      state.message = engine_detail::fillFormat(copying, {static_cast<long long>(done), static_cast<long long>(total)});
      state.mainProgress = 0.5 + 0.5 * static_cast<double>(done) / static_cast<double>(total);
      send(state);
    };
    coordinator.addTask(std::make_shared<FoldersMasterFilesTask>(std::move(batch), result, std::move(progress)),
                        CoordinatorTaskType::coreTask);
  }
  masterTasks.clear();
  send(completion(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));

  if (options_.ignoreVideos()) leaveVideosOut(coordinator, result);
  if (!options_.ignoreVideos()) {
    if (auto* videos = capability<HasVideos>(readerPointer)) {
      send(message(platform::localized("FolderExport.PreparingVideos")));
      const auto list = videos->videos(&coordinator);
      send(message(platform::localized("FolderExport.MovingVideos")));
      const std::string videosRoot = standardizedFilePath(options_.videoFolderPath());
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (coordinator.isCancelled()) {
          endCancelled();
          return;
        }
        CatalogCreationState state;
        state.videoProgress = static_cast<double>(i) / static_cast<double>(list.size());
        send(state);
        const auto& video = list[i];
        if (video->fileIsReference() && !options_.copyReferencedMasterFiles()) {
          reportReferencedLeftOut(result, CatalogObjectProxy::Case::videoMaster,
                                  lossItemName(*video, video->uuid(), &coordinator),
                                  "CatalogCreator.Message.Folders.ReferencedVideoLeftOut");
          coordinator.noteDroppedMaster(video->uuid());
          continue;
        }
        const auto videoPath = video->videoPath();
        if (!videoPath) {
          leaveOut(coordinator, result, video->uuid(), CatalogCreatorIssueSubCategory::missingDataInSource(),
                   CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                             lossItemName(*video, video->uuid(), &coordinator)));
          continue;
        }
        if (reportedOffline(result, CatalogObjectProxy::Case::videoMaster,
                            lossItemName(*video, video->uuid(), &coordinator), *videoPath, "video")) {
          coordinator.noteDroppedMaster(video->uuid());
          continue;
        }
        // An edited copy of a video is a version with a file of its own, which the tree does not keep.
        if (auto* videoVersions = capability<HasVideoVersions>(readerPointer.get()))
          if (const auto versions = videoVersions->videoVersions(*video))
            for (const auto& version : *versions)
              if (const auto* own = dynamic_cast<const VersionWithOwnFile*>(version.get())) {
                const std::string key = own->ownFileHasMasterBytes()
                                            ? "CatalogCreator.Message.Folders.MissingDataEditedVideoCopySameBytes"
                                            : "CatalogCreator.Message.Folders.MissingDataEditedVideoCopy";
                result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                                CatalogCreatorIssueSubCategory::missingDataInDestination(platform::localized(key)),
                                CatalogObjectProxy::named(CatalogObjectProxy::Case::videoVersion,
                                                          lossItemName(*version, version->uuid(), coordinator)));
              }
        std::string folder = videosRoot;
        for (const auto& component :
             folderComponents(options_.folderLayout(), video->projectName(), video->captureDate(),
                              projectFolders_.get(), video->projectKey())) {
          folder = joined(folder, component);
        }
        folder = standardizedFilePath(folder);
        auto copyName = copyFileName(*videoPath, video->originalFileName());
        // A Live Photo's motion goes beside its still, named after it; the pair counts as one photo.
        std::optional<CatalogObjectType> counted = CatalogObjectType::videoMaster;
        std::optional<StillPlace> stillPlace;
        if (const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get()))
          if (const auto still = ofStill->stillMasterUuid()) {
            if (const auto place = stillPlaces.find(*still); place != stillPlaces.end()) {
              stillPlace = place->second;
              folder = place->second.folder;
              copyName = fs::path(place->second.name).stem().string() + fs::path(*videoPath).extension().string();
              counted = std::nullopt;
            } else {
              // A folder tree counts no video versions.
              countMotionOnItsOwn(coordinator, result, *video,
                                  CatalogObjectProxy::named(CatalogObjectProxy::Case::videoMaster,
                                                            lossItemName(*video, video->uuid(), &coordinator)),
                                  false);
            }
          }
        noteFolderToMake(folder);
        coordinator.addTask(std::make_shared<FileManagerCreateFolderTask>(folder), CoordinatorTaskType::coreTask);
        auto copy = std::make_shared<PathCopyItemTask>(*videoPath, folder, false, counted, copyName);
        // The still may have been renamed for a name taken: the motion takes the name it was given.
        if (stillPlace)
          copy->nameWhenRun([place = *stillPlace, extension = fs::path(*videoPath).extension().string()](
                                ConversionCoordinator& c) -> std::optional<std::string> {
            return fs::path(copyPathOf(place.source, place.folder, place.name, c)).stem().string() + extension;
          });
        copy->standsFor(video->uuid());
        copy->reportsAs(lossItemName(*video, video->uuid(), &coordinator));
        if (options_.mergeIdenticalFiles_) {
          SidecarDocument document;
          if (options_.exportSidecarXMP()) {
            document = [uuid = video->uuid()](ConversionCoordinator& c) -> std::optional<std::string> {
              const auto found = c.masterVideoUuids().find(uuid);
              if (found == c.masterVideoUuids().end() || !found->second) return std::nullopt;
              return sidecarText(*found->second, c, false);
            };
          }
          copy->reuseIdenticalFile(keepingSidecar(std::move(document)));
        }
        coordinator.addTask(std::move(copy), CoordinatorTaskType::coreTask);
        if (options_.exportSidecarXMP()) {
          coordinator.addTask(
              std::make_shared<FoldersVideoXMPCreationTask>(*videoPath, video->uuid(), folder, copyName),
              CoordinatorTaskType::coreTask);
        }
      }
    }
  }
  send(completion(CatalogCreationStateCompletion::videos));
  send(completion(CatalogCreationStateCompletion::faces));
  send(completion(CatalogCreationStateCompletion::albums));

  FoldersTaskContext context;
  try {
    coordinator.runAllTasks(
        *this, context, [&](const CatalogCreationState& state) { send(state); }, result);
  } catch (const std::exception& error) {
    // The caller learns of the failure and still gets what was done so far.
    leaveUnfinished(false);
    removeEmptyFoldersMade();
    endState();
    fail(CatalogCreatorError::cannotRunCreationSequence(localizedDescriptionOf(error)));
    complete(result);
    return;
  }
  if (coordinator.isCancelled()) {
    endCancelled();
    return;
  }
  // Folders made for copies that failed would stay behind empty.
  if (result.issueCounts(CatalogCreatorIssueCategory::taskError).second > 0) removeEmptyFoldersMade();
  const std::string name = coordinator.sourceCatalogName();
  result.addTimings(coordinator.startPrepareDate(), name);
  // A folder tree holds one file per master: the counts say how many albums and faces found no place
  // there (each master's sidecar carries its version, so versions are not counted), and the other
  // versions' loss is data the destination cannot hold.
  result.addMismatchCountIssues(name, std::vector<CatalogObjectType>{CatalogObjectType::version});
  result.addUncarriedContentIssues(readerPointer.get(), name);
  // Only a source with versions beyond the master versions loses any.
  if (result.versionCount().expected > result.masterCount().expected) {
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::missingDataInDestination(
                        platform::localized("CatalogCreator.Message.Folders.MissingVersions")),
                    CatalogObjectProxy::named(CatalogObjectProxy::Case::library, name));
  }
  addPreviewCountMessage(result, coordinator.readerHasPreviews(), name);
  if (options_._workingFolderName) {
    // rename() takes the place of an empty folder of the final name and refuses any other.
    const std::string working = options_.treeFolderPath();
    const std::string tree = options_.finalTreeFolderPath();
    if (::rename(working.c_str(), tree.c_str()) != 0) {
      const std::string reason = std::strerror(errno);
      leaveUnfinished(false);
      endState();
      fail(CatalogCreatorError::cannotRunCreationSequence("The finished folder tree " + working +
                                                          " could not be renamed to " + tree + ": " + reason));
      complete(result);
      return;
    }
    options_._workingFolderName.reset();
  }
  endState();
  if (observer.onCompleted) observer.onCompleted();
  result.setIsCancelled(false);
  complete(result);
}

FolderConversionOutcome convertIntoFolders(const std::shared_ptr<CatalogHelper>& reader,
                                           const FoldersCatalogCreatorOptions& options,
                                           const std::function<void(const CatalogCreationState&)>& onState,
                                           const std::function<bool()>& cancel) {
  auto run = runConversion(reader, std::make_shared<FoldersCatalogCreator>(options), onState, cancel);
  FolderConversionOutcome outcome;
  outcome.result = std::move(run.result);
  outcome.error = run.error;
  return outcome;
}

}  // namespace tremoline::kit
