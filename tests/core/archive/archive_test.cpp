/*
 * Exercises the archive helpers end to end against real files: packing and unpacking folders,
 * sealing files with a key, and the cache that opens a sealed model. The tests of archives and
 * caches share a fixture that gives each its own temporary folder, and they compare names,
 * contents and modes on disk after a call. Hostile or odd archives are written directly with
 * libarchive, while ordinary ones come from the helper itself. Failures are checked by error case
 * or exception type, and often also by what was left on disk. The last test needs no folder and
 * changes an environment variable instead.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "core/archive/encrypted_archive_helper.h"
#include "core/archive/ml_model_archive_helper.h"
#include "core/module/kesp_core_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::core {
namespace {

namespace fs = std::filesystem;
using Case = EncryptedArchiveHelper::Error::Case;

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable string
    // and not a literal.
    std::string pattern = (fs::temp_directory_path() / "archive_test.XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  // remove_all deletes symbolic links themselves and does not follow them, so links made by a test
  // cannot take files elsewhere with them.
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, const std::string& content, fs::perms perms = fs::perms(0644)) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // file before the mode changes. Setting the mode explicitly afterwards also makes it
    // independent of the umask.
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, perms);
  }
  // Gives an empty string for a file that cannot be opened, so a missing file shows up as a
  // content mismatch. Links are followed, which lets tests read through them.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Looks at the path itself, not at a link's target, and drops the file type so the result
  // compares directly with values such as 0600.
  static fs::perms perms(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; }

  // A model folder: files, a subfolder, an executable, a private file and a relative link.
  fs::path makeModelFolder(const fs::path& at) {
    write(at / "model.json", R"({"kind":"linear"})");
    write(at / "weights" / "layer1.bin", std::string(100000, '\x7f'));
    write(at / "run.sh", "#!/bin/sh\n", fs::perms(0755));
    write(at / "secret.txt", "s", fs::perms(0600));
    // No file implies this folder, so it survives a round trip only if folders get entries of
    // their own.
    fs::create_directories(at / "empty");
    // The target is relative to the folder holding the link and is stored as text, so it still
    // resolves after the tree is unpacked elsewhere.
    fs::create_symlink("weights/layer1.bin", at / "current");
    return at;
  }

  // An archive written by hand, for entries our own packer never makes.
  struct RawEntry {
    // Goes into the archive unchecked, so it may be absolute or contain "..".
    std::string path;
    mode_t type;
    std::string content;
    // Target of a symbolic link, or the path of the entry a hard link shares its data with;
    // ignored for other entries.
    std::string link;
    bool hardlink = false;
  };
  // Every call writes the same raw.aar and replaces the previous one, so an archive must be used
  // before the next is made. Entries keep the given order, which matters where a later one depends
  // on an earlier link or file.
  fs::path rawArchive(const std::vector<RawEntry>& entries) {
    fs::path out = root_ / "raw.aar";
    struct archive* a = archive_write_new();
    archive_write_add_filter_zstd(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, out.c_str());
    for (const auto& e : entries) {
      struct archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, e.path.c_str());
      archive_entry_set_filetype(entry, e.type);
      archive_entry_set_perm(entry, 0644);
      // Tested before the type because a hard link is marked by its target and not by a file type:
      // such entries here are declared AE_IFREG.
      if (e.hardlink) {
        archive_entry_set_hardlink(entry, e.link.c_str());
      } else if (e.type == AE_IFLNK) {
        archive_entry_set_symlink(entry, e.link.c_str());
      }
      // The size belongs to the header, so it must be set before the header is written; libarchive
      // accepts no more data for the entry than was declared.
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
      archive_write_header(a, entry);
      if (!e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
      archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
  }

  fs::path root_;
};

// Runs the call and returns the case of the error it throws. Exceptions of other types pass
// through and fail the test. When nothing is thrown, the failure is recorded and zeroDataSize is
// returned, a case no test here expects, so the caller's comparison fails too.
template <class F>
Case errorCaseOf(F&& f) {
  try {
    f();
  } catch (const EncryptedArchiveHelper::Error& e) {
    return e.errorCase();
  }
  ADD_FAILURE() << "no error thrown";
  return Case::zeroDataSize;
}

TEST_F(ArchiveTest, RoundTripKeepsFilesLinksAndModes) {
  fs::path folder = makeModelFolder(root_ / "a" / "Model");
  fs::path archive = EncryptedArchiveHelper::compress(folder, root_ / "b");
  EXPECT_EQ(archive, root_ / "b" / "Model.aar");
  EXPECT_EQ(perms(archive), fs::perms(0644));

  fs::path out = root_ / "out" / "Model";
  EncryptedArchiveHelper::unarchive(archive, out);
  EXPECT_EQ(read(out / "model.json"), R"({"kind":"linear"})");
  EXPECT_EQ(read(out / "weights" / "layer1.bin"), std::string(100000, '\x7f'));
  EXPECT_EQ(perms(out / "run.sh"), fs::perms(0755));
  EXPECT_EQ(perms(out / "secret.txt"), fs::perms(0600));
  EXPECT_TRUE(fs::is_directory(out / "empty"));
  ASSERT_TRUE(fs::is_symlink(out / "current"));
  EXPECT_EQ(fs::read_symlink(out / "current"), "weights/layer1.bin");
  EXPECT_FALSE(fs::exists(out / "Model"));  // the folder itself is not an entry

  // Without a destination the archive lies beside the folder; an older, longer one is replaced whole.
  write(root_ / "a" / "Model.aar", std::string(1 << 20, 'x'));
  EXPECT_EQ(EncryptedArchiveHelper::compress(folder), root_ / "a" / "Model.aar");
  // The old file was 1048576 bytes. Overwriting it in place without truncating would keep that
  // size, so a smaller file shows that no old tail remains.
  EXPECT_LT(fs::file_size(root_ / "a" / "Model.aar"), 1u << 20);
  EncryptedArchiveHelper::unarchive(root_ / "a" / "Model.aar", root_ / "again");
  EXPECT_EQ(read(root_ / "again" / "run.sh"), "#!/bin/sh\n");
  // Only names starting with a dot count as leftovers; the folder and its archive are expected
  // here.
  for (const auto& entry : fs::directory_iterator(root_ / "a")) {
    EXPECT_EQ(entry.path().filename().string().front() != '.', true) << "temporary left: " << entry.path();
  }
}

TEST_F(ArchiveTest, CompressErrors) {
  write(root_ / "file.txt", "x");
  EXPECT_EQ(errorCaseOf([&] { EncryptedArchiveHelper::compress(root_ / "file.txt"); }), Case::targetIsNotAFolder);
  EXPECT_EQ(errorCaseOf([&] { EncryptedArchiveHelper::compress(root_ / "missing"); }), Case::noSuchFileOrFolder);
  // The root folder exists but has no name from which an archive name could be formed.
  EXPECT_EQ(errorCaseOf([&] { EncryptedArchiveHelper::compress("/"); }), Case::failedToCreateAnArchive);
}

TEST_F(ArchiveTest, ExtractingWhatIsNotAnArchiveFails) {
  write(root_ / "text.aar", "this is not an archive at all, just some text");
  write(root_ / "empty.aar", "");
  for (const char* name : {"text.aar", "empty.aar", "missing.aar"}) {
    SCOPED_TRACE(name);
    auto failure = errorCaseOf([&] { EncryptedArchiveHelper::unarchive(root_ / name, root_ / "out"); });
    // Either case is accepted, since bad input may be noticed on opening or only while entries are
    // read.
    EXPECT_TRUE(failure == Case::failedToReadAnArchive || failure == Case::failedToExtractAnArchive);
  }
  // A truncated archive fails too, never reports success.
  fs::path archive = EncryptedArchiveHelper::compress(makeModelFolder(root_ / "M"), root_);
  auto bytes = read(archive);
  write(archive, bytes.substr(0, bytes.size() / 2));
  auto c = errorCaseOf([&] { EncryptedArchiveHelper::unarchive(archive, root_ / "cut"); });
  EXPECT_TRUE(c == Case::failedToReadAnArchive || c == Case::failedToExtractAnArchive);
}

// Each failure carries the reason text of its step; an unreadable stream is also logged.
TEST_F(ArchiveTest, FailuresCarryTheReasonOfTheirStep) {
  // One row of the table: the action to run in its own folder, and the case, reason and severe log
  // line it must produce.
  struct Failure {
    const char* name;
    std::function<void(const fs::path& root)> fail;
    Case errorCase;
    std::string reason;
    std::string severeLine;  // empty when the step logs nothing
  };
  const Failure cases[] = {
      {"folder without a name", [](const fs::path&) { EncryptedArchiveHelper::compress("/"); },
       Case::failedToCreateAnArchive, "Failed to open the output stream", ""},
      {"archive that is not there",
       [](const fs::path& root) { EncryptedArchiveHelper::unarchive(root / "missing.aar", root / "out"); },
       Case::failedToReadAnArchive, "Failed to create the reading stream", ""},
      {"archive that is a folder",
       [](const fs::path& root) {
         fs::create_directories(root / "folder.aar");
         EncryptedArchiveHelper::unarchive(root / "folder.aar", root / "out");
       },
       Case::failedToReadAnArchive, "Failed to create the decode stream", "unable to create decode stream "},
      {"destination that is a file",
       [&](const fs::path& root) {
         const fs::path archive = EncryptedArchiveHelper::compress(makeModelFolder(root / "M"), root / "packed");
         write(root / "taken", "x");
         EncryptedArchiveHelper::unarchive(archive, root / "taken");
       },
       Case::failedToExtractAnArchive, "Unable to create destination directory.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<platform::LogLevel, std::string>> lines;
    // The callback holds a reference to this iteration's lines, so it has to be removed before
    // they go out of scope.
    KespCoreModule::logger()->addCallbackDestination(
        platform::LogLevel::verbose,
        [&](platform::LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    const fs::path root = root_ / c.name;
    fs::create_directories(root);
    try {
      c.fail(root);
      ADD_FAILURE() << "no error thrown";
    } catch (const EncryptedArchiveHelper::Error& e) {
      EXPECT_EQ(e.errorCase(), c.errorCase);
      EXPECT_EQ(e.reason(), c.reason);
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    KespCoreModule::logger()->removeAllDestinations();
    // For a row with no severeLine the search matches any text, so a single severe message of any
    // kind makes this true and the comparison below fails. Such rows thus demand that nothing
    // severe was logged.
    const bool logged = std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
      return line.first == platform::LogLevel::severe && line.second.find(c.severeLine) != std::string::npos;
    });
    EXPECT_EQ(logged, !c.severeLine.empty());
  }
}

TEST_F(ArchiveTest, EntriesLeavingTheDestinationAreRefused) {
  // Lies beside the target folder, so one ".." from the target reaches it. The nested path goes
  // into sub, back to target, then up to root_. The escaping link does the same from target/sub:
  // "../../" is root_, and the next entry tries to write through it.
  const fs::path outside = root_ / "outside.txt";
  struct Bad {
    const char* label;
    std::vector<RawEntry> entries;
  };
  const std::vector<Bad> cases = {
      {"dot-dot", {{"../outside.txt", AE_IFREG, "evil", ""}}},
      {"nested dot-dot", {{"sub/../../outside.txt", AE_IFREG, "evil", ""}}},
      {"absolute", {{outside.string(), AE_IFREG, "evil", ""}}},
      {"absolute link", {{"l", AE_IFLNK, "", root_.string()}, {"l/outside.txt", AE_IFREG, "evil", ""}}},
      {"escaping link", {{"sub/l", AE_IFLNK, "", "../../"}, {"sub/l/outside.txt", AE_IFREG, "evil", ""}}},
      {"escaping hard link", {{"h", AE_IFREG, "", "../outside.txt", true}}},
      {"device", {{"dev", AE_IFCHR, "", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::path archive = rawArchive(c.entries);
    fs::path target = root_ / "target";
    EXPECT_EQ(errorCaseOf([&] { EncryptedArchiveHelper::unarchive(archive, target); }), Case::failedToExtractAnArchive);
    EXPECT_FALSE(fs::exists(outside));
    // Entries unpacked before the refusal may remain, and must not affect the next case.
    fs::remove_all(target);
  }
  // Links that stay inside are fine.
  fs::path fine = rawArchive(
      {{"sub/f", AE_IFREG, "data", ""}, {"sub/l", AE_IFLNK, "", "../sub/f"}, {"h", AE_IFREG, "", "sub/f", true}});
  EncryptedArchiveHelper::unarchive(fine, root_ / "fine");
  // From sub, "../sub/f" climbs to the destination and comes back, so a ".." in a link is accepted
  // as long as the result stays inside.
  EXPECT_EQ(read(root_ / "fine" / "sub" / "l"), "data");
  EXPECT_EQ(read(root_ / "fine" / "h"), "data");
}

TEST_F(ArchiveTest, ExtractionLimits) {
  fs::path archive =
      rawArchive({{"a", AE_IFREG, std::string(1000, 'a'), ""}, {"b", AE_IFREG, std::string(1000, 'b'), ""}});
  ExtractionLimits small;
  // Each file fits alone, but 1000 + 1000 = 2000 bytes exceeds 1500, so the limit applies to the
  // sum.
  small.maxTotalBytes = 1500;
  EXPECT_EQ(errorCaseOf([&] { EncryptedArchiveHelper::unarchive(archive, root_ / "big", small); }),
            Case::failedToExtractAnArchive);
  ExtractionLimits few;
  few.maxEntries = 1;
  EXPECT_EQ(errorCaseOf([&] { EncryptedArchiveHelper::unarchive(archive, root_ / "many", few); }),
            Case::failedToExtractAnArchive);
}

TEST_F(ArchiveTest, SealedFilesDetectTampering) {
  const auto key = platform::randomBytes(32);
  const auto otherKey = platform::randomBytes(32);
  write(root_ / "plain.bin", "model bytes \x01\x02\x03");
  EncryptedArchiveHelper::encrypt(key, root_ / "plain.bin", root_ / "sealed.bin");
  // Sealing adds 28 bytes: the 15 bytes here become 43, so the loop below changes bytes 0, 13 and
  // 42.
  EXPECT_EQ(fs::file_size(root_ / "sealed.bin"), fs::file_size(root_ / "plain.bin") + 28);
  EncryptedArchiveHelper::decrypt(key, root_ / "sealed.bin", root_ / "opened.bin");
  EXPECT_EQ(read(root_ / "opened.bin"), read(root_ / "plain.bin"));

  EXPECT_THROW(EncryptedArchiveHelper::decrypt(otherKey, root_ / "sealed.bin", root_ / "wrong.bin"),
               platform::CryptoError);
  // A failed decryption must not leave an output file, not even a partial one.
  EXPECT_FALSE(fs::exists(root_ / "wrong.bin"));
  const std::string sealed = read(root_ / "sealed.bin");
  for (size_t i : {size_t{0}, size_t{13}, sealed.size() - 1}) {  // nonce, ciphertext, tag
    std::string changed = sealed;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    write(root_ / "tampered.bin", changed);
    EXPECT_THROW(EncryptedArchiveHelper::decrypt(key, root_ / "tampered.bin", root_ / "t.out"), platform::CryptoError);
    EXPECT_FALSE(fs::exists(root_ / "t.out"));
  }
  // One byte less than sealing adds to an empty file, so no valid sealed file is this short.
  write(root_ / "short.bin", std::string(27, 'x'));
  EXPECT_THROW(EncryptedArchiveHelper::decrypt(key, root_ / "short.bin", root_ / "s.out"), platform::CryptoError);

  // A missing input is no error for decrypt: it returns without writing anything, so callers have
  // to check for the output themselves.
  EXPECT_NO_THROW(EncryptedArchiveHelper::decrypt(key, root_ / "missing.bin", root_ / "m.out"));
  EXPECT_FALSE(fs::exists(root_ / "m.out"));
}

TEST_F(ArchiveTest, ModelCacheExtractsOnceIntoAPrivateFolder) {
  const auto key = platform::randomBytes(32);
  fs::path archive = EncryptedArchiveHelper::compress(makeModelFolder(root_ / "src" / "WB"), root_ / "packed");
  fs::path sealed = root_ / "WB.encrypted";
  EncryptedArchiveHelper::encrypt(key, archive, sealed);

  MLModelArchiveHelper cache(root_ / "cache" / "tremoline" / MLModelArchiveHelper::swapFolderName);
  fs::path model = cache.modelUrlFromArchive(sealed, "WB", key);
  EXPECT_EQ(model, cache.temporaryDict() / "WB");
  EXPECT_EQ(read(model / "model.json"), R"({"kind":"linear"})");
  EXPECT_EQ(perms(cache.temporaryDict()), fs::perms(0700));
  // Only the model stays: no plain archive, no staging folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(cache.temporaryDict())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"WB"});

  // With the sealed file gone, the next call can succeed only from the folder already extracted.
  fs::remove(sealed);
  EXPECT_EQ(cache.modelUrlFromArchive(sealed, "WB", key), model);  // cached, archive not read

  // Clearing removes the cache folder itself. The next call therefore needs the archive again and
  // fails, until it is sealed anew and the folder is rebuilt.
  cache.clearCache();
  EXPECT_FALSE(fs::exists(cache.temporaryDict()));
  EXPECT_THROW(cache.modelUrlFromArchive(sealed, "WB", key), EncryptedArchiveHelper::Error);
  EncryptedArchiveHelper::encrypt(key, archive, sealed);
  EXPECT_EQ(cache.modelUrlFromArchive(sealed, "WB", key), model);
  // The name becomes a path below the cache folder, so one that climbs out is refused, with an
  // exception type of its own.
  EXPECT_THROW(cache.modelUrlFromArchive(sealed, "../WB", key), MLModelArchiveHelperHelper);
}

TEST_F(ArchiveTest, FailedModelExtractionLeavesNothingToTrust) {
  const auto key = platform::randomBytes(32);
  fs::path archive = EncryptedArchiveHelper::compress(makeModelFolder(root_ / "src" / "M"), root_);
  auto bytes = read(archive);
  // Cut before sealing, so decryption succeeds and the damage appears only during extraction. The
  // wrong key further down fails one step earlier, hence the different exception type.
  write(root_ / "cut.aar", bytes.substr(0, bytes.size() * 2 / 3));
  EncryptedArchiveHelper::encrypt(key, root_ / "cut.aar", root_ / "cut.sealed");

  MLModelArchiveHelper cache(root_ / "cache");
  EXPECT_THROW(cache.modelUrlFromArchive(root_ / "cut.sealed", "M", key), EncryptedArchiveHelper::Error);
  // is_empty throws on a missing path, so this also requires that the cache folder still exists.
  EXPECT_TRUE(fs::is_empty(cache.temporaryDict()));
  EXPECT_THROW(cache.modelUrlFromArchive(root_ / "cut.sealed", "M", platform::randomBytes(32)), platform::CryptoError);
  EXPECT_TRUE(fs::is_empty(cache.temporaryDict()));

  EncryptedArchiveHelper::encrypt(key, archive, root_ / "good.sealed");
  // Uses the same name as the failed attempts: had they left a folder "M", it could be taken for a
  // cached model.
  fs::path model = cache.modelUrlFromArchive(root_ / "good.sealed", "M", key);
  EXPECT_EQ(read(model / "run.sh"), "#!/bin/sh\n");
}

TEST(MLModelArchiveHelperTest, DefaultCacheFolderFollowsXDG) {
  const char* former = std::getenv("XDG_CACHE_HOME");
  // Copied because setenv may invalidate the pointer from getenv. The optional keeps an unset
  // variable apart from an empty one, so the environment is restored exactly for later tests in
  // this process.
  std::optional<std::string> saved = former ? std::optional<std::string>(former) : std::nullopt;
  setenv("XDG_CACHE_HOME", "/var/cache/someone", 1);
  EXPECT_EQ(MLModelArchiveHelper::defaultCacheFolder(), fs::path("/var/cache/someone/tremoline/.swap"));
  if (saved) {
    setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace
}  // namespace tremoline::core
