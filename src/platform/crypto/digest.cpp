/*
 * Computes MD5, SHA-1 and SHA-256 digests, converts hexadecimal text, draws random bytes and
 * UUIDs, and seals and opens ChaCha20-Poly1305 boxes, all on top of OpenSSL. Digests of memory go
 * through one call, while files are streamed through a Digest object; both take their algorithm
 * from the same lookup. Sealing draws its nonce from the random generator and writes it at the
 * front of the box, where opening reads it back. A failing OpenSSL step surfaces as CryptoError,
 * except a failed algorithm fetch, which falls back to the built-in method.
 */
#include "platform/crypto/digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace tremoline::platform {
namespace {

const EVP_MD* legacyMd(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::md5:
      return EVP_md5();
    case DigestAlgorithm::sha1:
      return EVP_sha1();
    case DigestAlgorithm::sha256:
      return EVP_sha256();
  }
  return EVP_sha256();
}

// Fetched once: OpenSSL 3 otherwise looks the algorithm up again at every start of a digest, which
// costs more than hashing a short text.
const EVP_MD* evpMd(DigestAlgorithm algorithm) {
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
  // A function-local static is initialized once even when several threads arrive together. The
  // fetched methods are kept for the life of the process, so callers never free what they get.
  static const auto fetched = [] {
    std::array<const EVP_MD*, 3> mds{};
    const std::array<const char*, 3> names{"MD5", "SHA1", "SHA256"};
    for (std::size_t i = 0; i < names.size(); ++i) mds[i] = EVP_MD_fetch(nullptr, names[i], nullptr);
    return mds;
  }();
  // These positions must match the order of `names` above; a new algorithm needs a change in both,
  // and in legacyMd.
  const auto index = static_cast<std::size_t>(algorithm == DigestAlgorithm::md5    ? 0
                                              : algorithm == DigestAlgorithm::sha1 ? 1
                                                                                   : 2);
  // A fetch yields null when no loaded provider offers the algorithm; the built-in method is then
  // handed out instead.
  if (fetched[index]) return fetched[index];
#endif
  return legacyMd(algorithm);
}

// Frees the cipher context on every way out, including the throws midway through sealing and
// opening. The allocation may yield null, so users test `ctx` first; freeing null does nothing.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

void checkKey(std::span<const std::uint8_t> key) {
  if (key.size() != kChaChaPolyKeySize) {
    throw CryptoError("A ChaCha20-Poly1305 key must be 32 bytes, not " + std::to_string(key.size()));
  }
}

// EVP takes lengths as int, so a larger size would turn negative or be cut in a plain cast:
// 2147483647 passes, 2147483648 throws.
int toInt(std::size_t n) {
  if (n > static_cast<std::size_t>(INT32_MAX)) throw CryptoError("Data too large to seal in one piece");
  return static_cast<int>(n);
}

}  // namespace

struct Digest::Impl {
  DigestAlgorithm algorithm;
  EVP_MD_CTX* ctx = nullptr;
  explicit Impl(DigestAlgorithm a) : algorithm(a), ctx(EVP_MD_CTX_new()) {
    if (!ctx || EVP_DigestInit_ex(ctx, evpMd(a), nullptr) != 1) {
      // The destructor does not run for an object whose constructor throws, so the context is
      // freed here.
      EVP_MD_CTX_free(ctx);
      throw CryptoError("Cannot start a digest");
    }
  }
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

Digest::Digest(DigestAlgorithm algorithm) : impl_(std::make_unique<Impl>(algorithm)) {}
// Defined here because destroying or moving the unique_ptr needs the complete Impl, which the
// header only declares. A moved-from Digest has no Impl and must be assigned a new one before it
// is fed or finished again.
Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::update(const void* data, std::size_t size) {
  if (size == 0) return;
  if (EVP_DigestUpdate(impl_->ctx, data, size) != 1) throw CryptoError("Digest update failed");
}

Bytes Digest::finish() {
  // Room for the longest digest OpenSSL can produce; the resize below trims it to the real length,
  // such as 20 bytes for SHA-1.
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(impl_->ctx, out.data(), &length) != 1) throw CryptoError("Digest failed");
  out.resize(length);
  // A finalized context accepts no more data until it is initialized again; this makes the object
  // ready for the next message with the same algorithm.
  if (EVP_DigestInit_ex(impl_->ctx, evpMd(impl_->algorithm), nullptr) != 1) throw CryptoError("Digest reset failed");
  return out;
}

std::string Digest::finishHex() { return toHex(finish()); }

std::size_t Digest::length(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::md5:
      return 16;
    case DigestAlgorithm::sha1:
      return 20;
    case DigestAlgorithm::sha256:
      return 32;
  }
  return 0;
}

namespace {

// Digests a block already in memory without creating a Digest or its Impl. Empty input is valid
// and gives the digest of the empty message.
Bytes oneShot(DigestAlgorithm algorithm, const void* data, std::size_t size) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(data, size, out.data(), &length, evpMd(algorithm), nullptr) != 1) throw CryptoError("Digest failed");
  out.resize(length);
  return out;
}

}  // namespace

Bytes Digest::of(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes) {
  return oneShot(algorithm, bytes.data(), bytes.size());
}

Bytes Digest::of(DigestAlgorithm algorithm, std::string_view text) {
  return oneShot(algorithm, text.data(), text.size());
}

std::string Digest::hexOf(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes) {
  return toHex(of(algorithm, bytes));
}
std::string Digest::hexOf(DigestAlgorithm algorithm, std::string_view text) { return toHex(of(algorithm, text)); }

Bytes Digest::ofFile(DigestAlgorithm algorithm, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CryptoError("Cannot open " + file.string() + " to compute its digest: " + std::strerror(errno));
  Digest d(algorithm);
  std::vector<char> buffer(1 << 16);
  // A 100000-byte file takes two reads: 65536 bytes, then 34464. The short read sets the
  // end-of-file and fail bits, but gcount still reports its bytes, so they are added before the
  // loop condition ends the loop.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::streamsize got = in.gcount();
    if (got > 0) d.update(buffer.data(), static_cast<std::size_t>(got));
  }
  // Reaching the end also sets the fail bit, so only the bad bit tells a real read error from a
  // normal end. Without this check a partly read file would yield a digest.
  if (in.bad()) throw CryptoError("Cannot read " + file.string() + " to compute its digest");
  return d.finish();
}

std::string Digest::hexOfFile(DigestAlgorithm algorithm, const std::filesystem::path& file) {
  return toHex(ofFile(algorithm, file));
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

Bytes fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) throw CryptoError("Hexadecimal text of odd length");
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw CryptoError(std::string("Not a hexadecimal digit: '") + c + "'");
  };
  Bytes out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167. The even length checked
    // above keeps `i + 1` in range.
    out.push_back(static_cast<std::uint8_t>(value(hex[i]) * 16 + value(hex[i + 1])));
  }
  return out;
}

Bytes randomBytes(std::size_t count) {
  Bytes out(count);
  if (count > 0 && RAND_bytes(out.data(), toInt(count)) != 1) throw CryptoError("The random generator failed");
  return out;
}

std::string uuidText(const Bytes& source) {
  Bytes bytes = source;
  // Works on the copy, so the caller's bytes keep their length; after this the loop can read 16
  // bytes whatever was passed.
  bytes.resize(16);
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36 characters in
    // all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  return text;
}

namespace {

// Bumped in a forked child, so that it never hands out the bytes its parent drew.
std::atomic<unsigned> forkGeneration{0};

}  // namespace

std::string randomUUIDText() {
  // Writers make UUIDs by the hundred thousand: one draw from the generator serves 64 of them.
  struct Pool {
    std::array<std::uint8_t, 16 * 64> bytes{};
    // Starting at the end marks the pool as used up, so a thread's first call fills it.
    std::size_t next = 16 * 64;
    unsigned generation = 0;
  };
  // Registers the fork handler once per process, before any pool is filled. The handler runs in
  // the child only.
  static const bool watchesForks = [] {
    pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1, std::memory_order_relaxed); });
    return true;
  }();
  (void)watchesForks;
  // One pool per thread, so taking bytes from it needs no lock.
  thread_local Pool pool;
  const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
  // After a fork the child holds a copy of the parent's unused bytes; the changed generation makes
  // it discard them and draw anew.
  if (pool.next == pool.bytes.size() || pool.generation != generation) {
    if (RAND_bytes(pool.bytes.data(), static_cast<int>(pool.bytes.size())) != 1)
      throw CryptoError("The random generator failed");
    // Set only after a successful draw: if the generator fails, the pool still counts as stale and
    // the next call tries again.
    pool.next = 0;
    pool.generation = generation;
  }
  Bytes bytes(pool.bytes.begin() + static_cast<std::ptrdiff_t>(pool.next),
              pool.bytes.begin() + static_cast<std::ptrdiff_t>(pool.next + 16));
  pool.next += 16;
  // The high half of byte 6 becomes the version, 4: 0xAB turns into 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  // The top two bits of byte 8 become binary 10, the standard variant: 0xFF turns into 0xBF, so
  // this group starts with 8, 9, A or B.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return uuidText(bytes);
}

Bytes sealChaChaPoly(std::span<const std::uint8_t> key, std::span<const std::uint8_t> plaintext,
                     std::span<const std::uint8_t> associatedData) {
  checkKey(key);
  // A nonce must not repeat under one key, as that would break both secrecy and authentication;
  // hence a new one for each box.
  Bytes nonce = randomBytes(kChaChaPolyNonceSize);
  CipherContext c;
  // Started in two steps: the cipher is chosen first, so that the nonce length can be set before
  // the key and nonce are loaded.
  if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(kChaChaPolyNonceSize), nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce.data()) != 1) {
    throw CryptoError("Cannot start ChaCha20-Poly1305 sealing");
  }
  int len = 0;
  // A null output pointer tells EVP that these bytes are authenticated but not encrypted. They
  // must go in before the plaintext, and opening needs the same ones.
  if (!associatedData.empty() &&
      EVP_EncryptUpdate(c.ctx, nullptr, &len, associatedData.data(), toInt(associatedData.size())) != 1) {
    throw CryptoError("ChaCha20-Poly1305 sealing failed");
  }
  // For 100 bytes of plaintext the box has 128: nonce at 0, ciphertext at 12, tag at 112. An empty
  // plaintext gives 28 bytes, still authenticated.
  Bytes out(kChaChaPolyNonceSize + plaintext.size() + kChaChaPolyTagSize);
  std::memcpy(out.data(), nonce.data(), kChaChaPolyNonceSize);
  std::uint8_t* cipher = out.data() + kChaChaPolyNonceSize;
  int written = 0;
  if (!plaintext.empty()) {
    if (EVP_EncryptUpdate(c.ctx, cipher, &len, plaintext.data(), toInt(plaintext.size())) != 1) {
      throw CryptoError("ChaCha20-Poly1305 sealing failed");
    }
    written = len;
  }
  if (EVP_EncryptFinal_ex(c.ctx, cipher + written, &len) != 1) throw CryptoError("ChaCha20-Poly1305 sealing failed");
  written += len;
  // The ciphertext is as long as the plaintext; the tag's place in `out` relies on that.
  if (static_cast<std::size_t>(written) != plaintext.size()) throw CryptoError("ChaCha20-Poly1305 sealing failed");
  // The tag exists only once the final call has been made.
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kChaChaPolyTagSize), cipher + written) != 1) {
    throw CryptoError("ChaCha20-Poly1305 sealing failed");
  }
  return out;
}

Bytes openChaChaPoly(std::span<const std::uint8_t> key, std::span<const std::uint8_t> sealedBox,
                     std::span<const std::uint8_t> associatedData) {
  checkKey(key);
  if (sealedBox.size() < kChaChaPolyNonceSize + kChaChaPolyTagSize) {
    throw CryptoError("The sealed box is too short (" + std::to_string(sealedBox.size()) + " bytes)");
  }
  const std::uint8_t* nonce = sealedBox.data();
  const std::uint8_t* cipher = nonce + kChaChaPolyNonceSize;
  // Cannot wrap below zero, thanks to the size check above: a 128-byte box leaves 100 bytes of
  // ciphertext.
  std::size_t cipherSize = sealedBox.size() - kChaChaPolyNonceSize - kChaChaPolyTagSize;
  Bytes tag(cipher + cipherSize, cipher + cipherSize + kChaChaPolyTagSize);
  CipherContext c;
  if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(kChaChaPolyNonceSize), nullptr) != 1 ||
      EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce) != 1) {
    throw CryptoError("Cannot start ChaCha20-Poly1305 opening");
  }
  int len = 0;
  if (!associatedData.empty() &&
      EVP_DecryptUpdate(c.ctx, nullptr, &len, associatedData.data(), toInt(associatedData.size())) != 1) {
    throw CryptoError("ChaCha20-Poly1305 opening failed");
  }
  Bytes out(cipherSize);
  int written = 0;
  if (cipherSize > 0) {
    if (EVP_DecryptUpdate(c.ctx, out.data(), &len, cipher, toInt(cipherSize)) != 1) {
      throw CryptoError("ChaCha20-Poly1305 opening failed");
    }
    written = len;
  }
  // The expected tag has to be set before the final call, which compares it with the computed one.
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kChaChaPolyTagSize), tag.data()) != 1) {
    throw CryptoError("ChaCha20-Poly1305 opening failed");
  }
  Bytes tail(16);
  // Until this call succeeds, `out` holds decrypted but unverified bytes; on a mismatch they are
  // wiped before the throw.
  if (EVP_DecryptFinal_ex(c.ctx, tail.data(), &len) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    throw CryptoError("The sealed box failed authentication: wrong key or damaged data");
  }
  (void)written;
  return out;
}

}  // namespace tremoline::platform
