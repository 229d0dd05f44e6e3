#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tremoline::core {

/// The model cache could not give a model folder.
class MLModelArchiveHelperHelper : public std::runtime_error {
 public:
  enum class Case { cannotGetModelUrlFromArchive };
  explicit MLModelArchiveHelperHelper(const std::string& detail)
      : std::runtime_error("cannot get a model from the archive: " + detail) {}
  Case errorCase() const { return Case::cannotGetModelUrlFromArchive; }
};

/// Turns sealed model archives into model folders in a private cache, once per model name.
///
/// The cache is "<$XDG_CACHE_HOME or ~/.cache>/tremoline/.swap", a folder of mode 0700 that
/// must belong to the user. Each model is opened and extracted into a fresh temporary folder
/// inside the cache and renamed into place only when complete, so an entry in the cache is
/// always whole and is reused as it is. The opened (plain) archive is removed afterwards.
class MLModelArchiveHelper {
 public:
  static constexpr const char* decryptedExtension = "decrypted";
  static constexpr const char* encryptedExtension = "encrypted";
  static constexpr const char* swapFolderName = ".swap";

  /// The process-wide helper over the default cache folder.
  static MLModelArchiveHelper& shared();
  /// A helper over a given cache folder.
  explicit MLModelArchiveHelper(std::filesystem::path cacheFolder);
  MLModelArchiveHelper(const MLModelArchiveHelper&) = delete;
  MLModelArchiveHelper& operator=(const MLModelArchiveHelper&) = delete;

  /// "<$XDG_CACHE_HOME or $HOME/.cache>/tremoline/.swap".
  static std::filesystem::path defaultCacheFolder();

  /// The model folder "<cache>/<name>": taken from the cache when there, else opened from the
  /// sealed archive with the key and extracted. `name` must be a plain file name. Requests are
  /// served one at a time; calling this from inside a request throws std::logic_error.
  std::filesystem::path modelUrlFromArchive(const std::filesystem::path& atURL, std::string_view name,
                                            std::span<const std::uint8_t> key);
  /// Removes the cache folder and everything in it.
  void clearCache();

  const std::filesystem::path& temporaryDict() const { return temporaryDict_; }

 private:
  void ensurePrivateFolder() const;

  std::mutex syncQueue_;
  std::filesystem::path temporaryDict_;
};

}  // namespace tremoline::core
