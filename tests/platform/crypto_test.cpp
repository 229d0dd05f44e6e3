/*
 * Checks digests, random UUIDs, hex text and ChaCha20-Poly1305 boxes through their public calls.
 * Digests and one box are compared with published values, since a round trip alone would miss a
 * mistake made the same way in both directions. The other tests cover round trips, uniqueness, and
 * input that must end in CryptoError. Each test builds its own data; one writes to a temporary
 * folder and one forks.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "platform/crypto/digest.h"
#include "temp_dir.h"

namespace tremoline::platform {
namespace {

using testing_support::TempDir;
using testing_support::writeFile;

TEST(Digest, KnownVectors) {
  struct Case {
    DigestAlgorithm algorithm;
    std::string input;
    const char* hex;
  };
  // The empty inputs cover finishing without any update. The last one is 56 bytes long: with the
  // padding byte and the 8-byte length it needs 65 bytes, so SHA-256 must pad into a second
  // 64-byte block.
  const std::vector<Case> cases = {
      {DigestAlgorithm::md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {DigestAlgorithm::md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {DigestAlgorithm::sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {DigestAlgorithm::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {DigestAlgorithm::sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {DigestAlgorithm::sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {DigestAlgorithm::sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Digest::hexOf(c.algorithm, c.input), c.hex) << c.input;
    EXPECT_EQ(Digest::of(c.algorithm, c.input).size(), Digest::length(c.algorithm));
  }
}

TEST(Digest, IncrementalAndFileDigestsMatchOneShot) {
  std::string big(300000, '\0');
  // The values wrap at 256, and since 7 is odd all 256 byte values occur before the pattern
  // repeats.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Digest d(DigestAlgorithm::sha256);
  // 1000 is no multiple of the 64-byte block (15 blocks and 40 bytes), so the second update must
  // continue a partly filled block.
  d.update(std::string_view(big).substr(0, 1000));
  d.update(std::string_view(big).substr(1000));
  std::string expected = Digest::hexOf(DigestAlgorithm::sha256, big);
  EXPECT_EQ(d.finishHex(), expected);
  // The object is reset after finish.
  d.update("abc");
  EXPECT_EQ(d.finishHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  TempDir dir;
  writeFile(dir / "blob.bin", big);
  EXPECT_EQ(Digest::hexOfFile(DigestAlgorithm::sha256, dir / "blob.bin"), expected);
  try {
    Digest::hexOfFile(DigestAlgorithm::md5, dir / "absent.bin");
    FAIL() << "expected CryptoError";
  } catch (const CryptoError& e) {
    // The message must name the file that could not be read.
    EXPECT_NE(std::string(e.what()).find("absent.bin"), std::string::npos);
  }
}

// UUIDs are drawn in blocks: every one is still a fresh version-4 UUID, across blocks, threads and
// a forked child, which must not repeat what its parent hands out next.
TEST(RandomUUID, IsVersionFourAndNeverRepeatsAcrossBlocksThreadsAndForks) {
  std::set<std::string> seen;
  std::vector<std::string> other(300);
  // The worker writes only to its own vector and the sets are merged after the join, so no lock is
  // needed here.
  std::thread worker([&] {
    for (auto& text : other) text = randomUUIDText();
  });
  for (int i = 0; i < 300; ++i) seen.insert(randomUUIDText());
  worker.join();
  seen.insert(other.begin(), other.end());
  // A set drops duplicates: 300 from each thread make 600 only if none repeats.
  EXPECT_EQ(seen.size(), 600u);
  for (const auto& text : seen) {
    ASSERT_EQ(text.size(), 36u) << text;
    // In the 8-4-4-4-12 layout, index 14 holds the version and index 19 the variant, whose leading
    // bits 10 leave only 8, 9, A or B.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
  }
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child has a copy of the parent's memory, including what is left of a drawn block. It
    // leaves through _exit so that it does not run the remaining tests.
    const std::string text = randomUUIDText();
    (void)!::write(pipe[1], text.data(), text.size());
    ::_exit(0);
  }
  const std::string mine = randomUUIDText();
  char buffer[36];
  ASSERT_EQ(::read(pipe[0], buffer, sizeof buffer), 36);
  ::waitpid(child, nullptr, 0);
  ::close(pipe[0]);
  ::close(pipe[1]);
  EXPECT_NE(std::string(buffer, sizeof buffer), mine);
}

TEST(Hex, RoundTripAndBadText) {
  Bytes bytes = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(toHex(bytes), "000fa0ff");
  // Either case is read, while toHex writes lower case.
  EXPECT_EQ(fromHex("000FA0ff"), bytes);
  // An odd number of digits is refused, and so are characters that are not hex digits.
  EXPECT_THROW(fromHex("abc"), CryptoError);
  EXPECT_THROW(fromHex("zz"), CryptoError);
}

TEST(ChaChaPoly, SealsAndOpens) {
  Bytes key = randomBytes(32);
  // Nothing, one byte, exactly one 64-byte cipher block, and many blocks.
  for (std::size_t size : {0u, 1u, 64u, 100000u}) {
    Bytes plain = randomBytes(size);
    Bytes box = sealChaChaPoly(key, plain);
    EXPECT_EQ(box.size(), size + kChaChaPolyNonceSize + kChaChaPolyTagSize);
    EXPECT_EQ(openChaChaPoly(key, box), plain);
  }
  // Fresh nonces: the same plaintext seals differently.
  Bytes plain = {1, 2, 3};
  EXPECT_NE(sealChaChaPoly(key, plain), sealChaChaPoly(key, plain));
}

TEST(ChaChaPoly, OpensAKnownBoxFromTheStandardTestVector) {
  // RFC 8439 section 2.8.2: nonce | ciphertext | tag of the "Ladies and Gentlemen" text.
  Bytes key = fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  // The additional data is authenticated but not carried in the box, so the opener must supply it
  // again.
  Bytes aad = fromHex("50515253c0c1c2c3c4c5c6c7");
  Bytes box = fromHex(
      "070000004041424344454647"
      "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e06"
      "0b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d265"
      "86cec64b6116"
      "1ae10b594f09e26a7e902ecbd0600691");
  Bytes plain = openChaChaPoly(key, box, aad);
  std::string text(plain.begin(), plain.end());
  EXPECT_EQ(text.substr(0, 33), "Ladies and Gentlemen of the class");
}

TEST(ChaChaPoly, TamperingWrongKeyAndShortBoxesFail) {
  Bytes key = randomBytes(32);
  Bytes plain(200, 0x5a);
  Bytes box = sealChaChaPoly(key, plain);
  // The box is 12 + 200 + 16 = 228 bytes: 0 and 11 lie in the nonce, 12 and 100 in the ciphertext,
  // and 227 in the tag.
  for (std::size_t index : {std::size_t{0}, std::size_t{11}, std::size_t{12}, std::size_t{100}, box.size() - 1}) {
    Bytes damaged = box;
    damaged[index] ^= 0x01;
    EXPECT_THROW(openChaChaPoly(key, damaged), CryptoError) << "byte " << index;
  }
  Bytes truncated(box.begin(), box.end() - 1);
  EXPECT_THROW(openChaChaPoly(key, truncated), CryptoError);
  // One byte less than the 28 that nonce and tag take even for an empty plaintext.
  EXPECT_THROW(openChaChaPoly(key, Bytes(27)), CryptoError);
  EXPECT_THROW(openChaChaPoly(randomBytes(32), box), CryptoError);
  EXPECT_THROW(sealChaChaPoly(Bytes(16), plain), CryptoError);
  Bytes aad = {9, 9};
  Bytes withAad = sealChaChaPoly(key, plain, aad);
  EXPECT_EQ(openChaChaPoly(key, withAad, aad), plain);
  // The right key and an undamaged box are not enough when the additional data is left out.
  EXPECT_THROW(openChaChaPoly(key, withAad), CryptoError);
}

}  // namespace
}  // namespace tremoline::platform
