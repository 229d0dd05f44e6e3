/*
 * Supplies what the steps of a Lightroom export share: judging which volume an unfound file
 * belongs to, recording what a conversion loses, making UUID texts, looking up display texts and
 * indexing file rows. The volume search feeds lightroomFileMissingOnline, which tells a file that
 * is gone from one whose disk is away. The UUID functions draw from one random engine per thread,
 * and the sequenced form also advances a counter that the caller owns.
 */
#include "kit/lightroom/creator/lightroom_writer_support.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <random>

#include "kit/conversion/file_tasks.h"

namespace tremoline::kit {

std::optional<CatalogVolume> lightroomVolumeOfMissingFile(const std::string& path) {
  namespace fs = std::filesystem;
  if (auto volume = CatalogVolume::fromURL(path, false)) return volume;
  // Returned at once: the walk below would climb from /Volumes/Photos/a.jpg to a folder that does
  // exist and take its volume for that of the absent disk.
  if (path.rfind("/Volumes/", 0) == 0) return CatalogVolume::fromURL(path, true);
  std::error_code error;
  for (fs::path folder = fs::path(path).parent_path(); !folder.empty(); folder = folder.parent_path()) {
    // The error_code form makes a folder that cannot be examined count as not found instead of
    // throwing.
    if (fs::is_directory(folder, error)) return CatalogVolume::fromURL(folder.string(), false);
    // The parent of a root is the root itself, so without this stop the loop would not end.
    if (folder == folder.root_path()) break;
  }
  return std::nullopt;
}

bool lightroomFileMissingOnline(const std::string& path) {
  const auto volume = lightroomVolumeOfMissingFile(path);
  return volume && volume->isOnline();
}

CatalogCreatorIssueSubCategory lightroomMissingInSourceLocation() {
  return CatalogCreatorIssueSubCategory::missingDataInDestination(
      lightroomText("CatalogCreator.Error.MasterIsMissingInSourceLocation"));
}

CatalogCreatorIssueSubCategory lightroomUncopiedOfflineFile() {
  return CatalogCreatorIssueSubCategory::valueLost(uncopiedOfflineFileText());
}

void lightroomNoteUnfoundFile(CatalogCreatorResult& result, bool offline, bool copied, const std::string& path,
                              CatalogObjectProxy object) {
  std::error_code error;
  // At most one issue is added, and offline wins. The other check uses symlink_status, which does
  // not follow a link, so a link whose target is gone still counts as present.
  if (offline) {
    result.addIssue(CatalogCreatorIssueCategory::catalogContent, lightroomUncopiedOfflineFile(), std::move(object));
  } else if (!copied && !std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    // Kept as the source has it, and named: Lightroom shows it missing until its disk is attached.
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::valueLost(unfoundReferencedFileText()), std::move(object));
  }
}

namespace {

// One engine per thread, so drawing needs no lock; it is seeded from the random device on the
// thread's first use.
std::mt19937_64& uuidEngine() {
  thread_local std::mt19937_64 engine{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  return engine;
}

std::array<std::uint8_t, 16> randomUUIDBytes() {
  std::array<std::uint8_t, 16> bytes{};
  // Two 64-bit draws fill the sixteen bytes, eight at a time.
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    const std::uint64_t value = uuidEngine()();
    for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
  }
  return bytes;
}

std::string uuidText(std::array<std::uint8_t, 16> bytes) {
  // Sets the version and variant bits and keeps the rest: a byte 6 of FF becomes 4F, and a byte 8
  // of FF becomes BF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace

std::string lightroomNewUUIDText() { return uuidText(randomUUIDBytes()); }

std::uint64_t lightroomUUIDSequenceStart() {
  // Below 2^47: the 48 bits cannot run over in any catalog.
  return uuidEngine()() >> 17;
}

std::string lightroomSequencedUUIDText(std::uint64_t& sequence) {
  auto bytes = randomUUIDBytes();
  const std::uint64_t value = sequence++;
  // The highest byte goes first, so that the texts sort like the numbers: 0x0102 starts the text
  // with 00000000-0102. The version bits lie in byte 6, just behind these six.
  for (std::size_t i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * (5 - i)));
  return uuidText(bytes);
}

std::string lightroomText(std::string_view key, std::string_view fallback) {
  return platform::StringTable::shared().lookup(key, fallback);
}

std::string lightroomText(std::string_view key, const std::vector<platform::FormatArg>& arguments) {
  return platform::formatText(lightroomText(key), arguments);
}

namespace {

// Where a path's folder ends and its file name begins: after its last "/".
std::size_t nameStart(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::optional<LightroomFileRows::Found> LightroomFileRows::find(const std::string& key, const std::string& path) const {
  const auto number = keys_.find(key);
  if (!number) return std::nullopt;
  const auto& kept = rows_[*number];
  const std::string_view view(path);
  const std::size_t start = nameStart(view);
  // The entity is put together again from the kept id and uuid and the key asked for; folder and
  // name are compared apart, as they are stored.
  return Found{GenericEntity(kept.id_local, kept.uuid.text(), key, std::nullopt, std::nullopt),
               folders_.text(kept.folder) == view.substr(0, start) && names_.text(kept.name) == view.substr(start)};
}

void LightroomFileRows::add(std::string_view key, const GenericEntity& entity, std::string_view path) {
  // The pool numbers its keys in the order they come, so a new key gets the number rows_.size()
  // and a smaller number means the key has its row already. Keys must be added nowhere else, or
  // the numbers and rows would drift apart.
  if (keys_.add(key) < rows_.size()) return;
  const std::size_t start = nameStart(path);
  rows_.push_back(Kept{entity.id_local, folders_.add(path.substr(0, start)), names_.add(path.substr(start)),
                       PackedUuidText(entity.uuid)});
}

}  // namespace tremoline::kit
