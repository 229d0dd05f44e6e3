#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::platform {

using Bytes = std::vector<std::uint8_t>;

/// A digest or cipher failure; for files the message names the file.
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class DigestAlgorithm { md5, sha1, sha256 };

/// An incremental message digest (OpenSSL EVP).
class Digest {
 public:
  explicit Digest(DigestAlgorithm algorithm);
  ~Digest();
  Digest(Digest&&) noexcept;
  Digest& operator=(Digest&&) noexcept;

  void update(const void* data, std::size_t size);
  void update(std::string_view text) { update(text.data(), text.size()); }
  void update(std::span<const std::uint8_t> bytes) { update(bytes.data(), bytes.size()); }
  /// The digest of everything added; the object is then reset for reuse.
  Bytes finish();
  std::string finishHex();

  /// Digest length in bytes: 16, 20 or 32.
  static std::size_t length(DigestAlgorithm algorithm);

  static Bytes of(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes);
  static Bytes of(DigestAlgorithm algorithm, std::string_view text);
  static std::string hexOf(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes);
  static std::string hexOf(DigestAlgorithm algorithm, std::string_view text);
  /// Streams the file; throws CryptoError naming the file when it cannot be read.
  static Bytes ofFile(DigestAlgorithm algorithm, const std::filesystem::path& file);
  static std::string hexOfFile(DigestAlgorithm algorithm, const std::filesystem::path& file);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// Lower-case hexadecimal text of the bytes.
std::string toHex(std::span<const std::uint8_t> bytes);
/// The bytes of a hexadecimal text (either case); throws CryptoError on odd length or other characters.
Bytes fromHex(std::string_view hex);

/// Cryptographically random bytes; throws CryptoError when the generator fails.
Bytes randomBytes(std::size_t count);

/// The first 16 bytes (zero-padded) in the standard upper-case UUID text form.
std::string uuidText(const Bytes& bytes);
/// A random (version 4) UUID in upper-case text form.
std::string randomUUIDText();

/// ChaCha20-Poly1305 sizes: 32-byte key, 12-byte nonce, 16-byte tag.
inline constexpr std::size_t kChaChaPolyKeySize = 32;
inline constexpr std::size_t kChaChaPolyNonceSize = 12;
inline constexpr std::size_t kChaChaPolyTagSize = 16;

/// Seals the plaintext with a fresh random nonce: the result is nonce | ciphertext | tag (the
/// "combined" form of a sealed box). Throws CryptoError on a key that is not 32 bytes.
Bytes sealChaChaPoly(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext,
                     std::span<const std::uint8_t> associatedData = {});
/// Opens a combined sealed box; throws CryptoError when it is too short, the key is wrong or any byte
/// was changed (authentication failure). Nothing of a tampered box is returned.
Bytes openChaChaPoly(std::span<const std::uint8_t> key, std::span<const std::uint8_t> sealedBox,
                     std::span<const std::uint8_t> associatedData = {});

}  // namespace tremoline::platform
