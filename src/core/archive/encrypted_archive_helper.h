#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace tremoline::core {

/// Bounds of one extraction, against archives that would fill the disk.
struct ExtractionLimits {
  std::uint64_t maxEntries = 1'000'000;
  std::uint64_t maxTotalBytes = 64ull << 30;
  std::size_t maxPathLength = 4096;
};

/// Packs a folder into one compressed archive and unpacks such archives; seals and opens whole
/// files with ChaCha20-Poly1305.
///
/// The archive is a POSIX (pax) tar stream compressed with zstd. Apple Archive and LZFSE are
/// not available on Linux; the file keeps the ".aar" name of the original packed models.
class EncryptedArchiveHelper {
 public:
  EncryptedArchiveHelper() = delete;

  /// The errors of packing, unpacking and the model cache.
  class Error : public std::runtime_error {
   public:
    enum class Case {
      failedToCreateAnArchive,
      failedToReadAnArchive,
      failedToExtractAnArchive,
      unableToCreateDecodeStream,
      unableToGetHeaderField,
      zeroDataSize,
      unableToCreateFileStream,
      unableToCreateEncryptionStream,
      unableToCreateDecryptionContext,
      noSuchFileOrFolder,
      targetIsNotAFolder,
    };

    /// `detail` (the file, the library's message) goes into what() only.
    Error(Case errorCase, std::optional<std::string> reason, const std::string& detail = {});
    Case errorCase() const { return case_; }
    /// The reason text of the cases that carry one ("Failed to open the output stream").
    const std::optional<std::string>& reason() const { return reason_; }

   private:
    Case case_;
    std::optional<std::string> reason_;
  };

  /// The extension of packed folders.
  static constexpr const char* archiveExtension = "aar";

  /// Packs the contents of the folder (entries relative to it) into "<folder name>.aar", in
  /// `into` (created when missing) or beside the folder. The archive is written under a temporary
  /// name and renamed when complete, so a failure leaves no partial archive. Returns its path.
  static std::filesystem::path compress(const std::filesystem::path& folderAtPath,
                                        const std::optional<std::filesystem::path>& into = std::nullopt);

  /// Unpacks an archive into the folder (created when missing). Refuses, before writing them,
  /// entries with absolute paths or ".." components, links that point outside the folder,
  /// devices, and archives beyond the limits. Files, folders, links and modes are restored
  /// (set-id bits cleared); owners are not. A failure may leave a partly extracted folder.
  static void unarchive(const std::filesystem::path& sourceFilePath, const std::filesystem::path& destinationFilePath,
                        const ExtractionLimits& limits = {});

  /// Seals the whole file with the 256-bit key and a fresh nonce into nonce | ciphertext | tag
  /// at the destination (replaced atomically). Read and write failures are thrown.
  static void encrypt(std::span<const std::uint8_t> key, const std::filesystem::path& sourcePath,
                      const std::filesystem::path& destinationPath);
  /// Opens a sealed file into the destination. A source that cannot be read is skipped without
  /// an error; a file that is not a sealed box, the wrong key or altered data throw
  /// platform::CryptoError and write nothing.
  static void decrypt(std::span<const std::uint8_t> key, const std::filesystem::path& sourcePath,
                      const std::filesystem::path& destinationPath);
};

}  // namespace tremoline::core
