/*
 * Packs a folder into a zstd-compressed tar file, unpacks such a file within limits, and seals or
 * opens whole files with a key; packing itself does not encrypt. The small structs at the top
 * release library handles, descriptors and unfinished temporary files when a throw leaves a
 * function. compress and writeFileAtomically follow the same order: write to a hidden name beside
 * the destination, sync, close, rename, and only then keep. unarchive writes straight into the
 * destination folder instead, so it checks an entry's name, type, link target and declared size
 * before passing its header to the disk writer.
 */
#include "core/archive/encrypted_archive_helper.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/module/kesp_core_module.h"
#include "platform/crypto/digest.h"

namespace tremoline::core {
namespace fs = std::filesystem;
using Case = EncryptedArchiveHelper::Error::Case;

namespace {

constexpr int kZstdLevel = 9;

// The library gives null when it has recorded no error, and a std::string must not be built from
// null. The text is copied, so it outlives the handle.
std::string libraryMessage(struct archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown archive error";
}

// Owns a libarchive handle; freeing also closes it (close errors are checked before, where they matter).
struct ReadHandle {
  struct archive* a = archive_read_new();
  ~ReadHandle() { archive_read_free(a); }
};
struct WriteHandle {
  struct archive* a = archive_write_new();
  ~WriteHandle() { archive_write_free(a); }
};
// The library counts a disk writer as a writer, so the same free call releases it; likewise for
// the disk reader below.
struct DiskWriteHandle {
  struct archive* a = archive_write_disk_new();
  ~DiskWriteHandle() { archive_write_free(a); }
};
struct DiskReadHandle {
  struct archive* a = archive_read_disk_new();
  ~DiskReadHandle() { archive_read_free(a); }
};
struct EntryHandle {
  struct archive_entry* e = archive_entry_new();
  ~EntryHandle() { archive_entry_free(e); }
};

// A negative number means that nothing is owned, so a failed open needs no cleanup.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now and reports the result (a failed close may mean lost data).
  int release() {
    int result = ::close(fd);
    // The number is forgotten even when closing failed. Linux has given it up by then, and a
    // second close from the destructor could hit a file opened since.
    fd = -1;
    return result;
  }
};

// A file removed on destruction unless kept.
struct TemporaryFile {
  fs::path path;
  bool keep = false;
  ~TemporaryFile() {
    if (!keep && !path.empty()) {
      // The error_code form keeps a failed removal from throwing out of a destructor, which would
      // end the program.
      std::error_code ec;
      fs::remove(path, ec);
    }
  }
};

// Entry names relative to the archive root: no absolute path, no "..", nothing empty.
std::optional<fs::path> safeRelativePath(const char* name, std::size_t maxLength) {
  if (name == nullptr) return std::nullopt;
  std::string text(name);
  if (text.empty() || text.size() > maxLength || text.front() == '/') return std::nullopt;
  if (text.find('\0') != std::string::npos) return std::nullopt;
  fs::path relative;
  // Rebuilding the path part by part drops "." and the empty part after a trailing slash:
  // "./a//b/" becomes "a/b". Any ".." is refused, even in "a/../b", which would stay inside.
  for (const auto& part : fs::path(text)) {
    const std::string component = part.string();
    if (component.empty() || component == ".") continue;
    if (component == "..") return std::nullopt;
    relative /= part;
  }
  // A name such as "./" has no parts left and stands for the root folder itself.
  if (relative.empty()) return fs::path(".");
  return relative;
}

// A symbolic link placed at `linkPath` (relative to the root) stays inside the root.
bool symlinkStaysInside(const fs::path& linkPath, const char* target) {
  if (target == nullptr || *target == '\0' || target[0] == '/') return false;
  // Holds the folder that the target has reached so far, starting from the one the link sits in. A
  // link at "a/b/link" starts with [a, b]: the target "../../c" ends at [c] and passes, while
  // "../../../c" has to step up from an empty list and is refused.
  std::vector<std::string> parts;
  for (const auto& part : linkPath.parent_path()) {
    if (part != ".") parts.push_back(part.string());
  }
  for (const auto& part : fs::path(target)) {
    const std::string component = part.string();
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(component);
    }
  }
  return true;
}

// An unreadable file and an empty one both come back without bytes, so callers must look at ok to
// tell them apart. It is lowered first, so that every early return reports failure.
std::vector<std::uint8_t> readWholeFile(const fs::path& path, bool& ok) {
  ok = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  ok = true;
  return bytes;
}

// Writes the bytes under a temporary name beside the destination, then renames it into place.
void writeFileAtomically(const fs::path& destination, std::span<const std::uint8_t> bytes, mode_t mode) {
  // A bare file name has an empty parent. The temporary file must share the destination's folder,
  // since a rename cannot cross file systems: "model.bin" gives the pattern "./.model.bin.XXXXXX".
  fs::path parent = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
  std::string pattern = (parent / ("." + destination.filename().string() + ".XXXXXX")).string();
  // mkstemp() replaces the X's in place, so it needs a writable array with a terminating null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileDescriptor file;
  file.fd = ::mkstemp(name.data());
  if (file.fd < 0) {
    throw fs::filesystem_error("cannot create a file beside", destination,
                               std::error_code(errno, std::generic_category()));
  }
  // From here on a throw removes the file. mkstemp() made it with mode 0600, and fchmod() sets the
  // wanted mode regardless of the umask.
  TemporaryFile temporary{fs::path(name.data())};
  ::fchmod(file.fd, mode);
  // One write() may take only part of the bytes, so the loop goes on from the count written so
  // far. An interrupted call has written nothing and is simply repeated.
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(file.fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw fs::filesystem_error("cannot write", destination, std::error_code(errno, std::generic_category()));
    written += static_cast<std::size_t>(n);
  }
  // Syncing before the rename keeps the final name from pointing at contents that have not reached
  // the disk. When the sync fails, release() is skipped and the destructor closes the file.
  if (::fsync(file.fd) != 0 || file.release() != 0) {
    throw fs::filesystem_error("cannot finish writing", destination, std::error_code(errno, std::generic_category()));
  }
  // Replaces an existing destination in one step. If it throws, keep is still false and the
  // temporary file goes away, leaving the old destination as it was.
  fs::rename(temporary.path, destination);
  temporary.keep = true;
}

// Every entry below the folder, parents before children, in a stable order.
std::vector<fs::path> folderEntries(const fs::path& folder) {
  std::vector<fs::path> entries;
  // Without the follow option, a link to a folder is listed as an entry but not entered, so links
  // cannot lead the walk in circles.
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none);
       it != fs::recursive_directory_iterator(); ++it) {
    // Lexically: fs::relative() would resolve links and name their targets instead.
    entries.push_back(it->path().lexically_relative(folder));
  }
  // A folder's path is the beginning of every path below it, so string order puts it first, though
  // not always directly before its children: "a", "a-b", "a/c". Directory iteration itself
  // promises no order.
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });
  return entries;
}

}  // namespace

// what() joins the reason and the detail with ": ", or uses whichever is present, or a fixed text
// when both are missing. The base class is built before reason_, so the reason is moved only after
// it has been read.
EncryptedArchiveHelper::Error::Error(Case errorCase, std::optional<std::string> reason, const std::string& detail)
    : std::runtime_error(reason ? (detail.empty() ? *reason : *reason + ": " + detail)
                                : (detail.empty() ? std::string("archive error") : detail)),
      case_(errorCase),
      reason_(std::move(reason)) {}

fs::path EncryptedArchiveHelper::compress(const fs::path& folderAtPath, const std::optional<fs::path>& into) {
  std::error_code ec;
  // status() follows links, so a link to a folder is accepted. Any error while looking, not just
  // absence, is reported as noSuchFileOrFolder.
  auto status = fs::status(folderAtPath, ec);
  if (ec || !fs::exists(status)) throw Error(Case::noSuchFileOrFolder, std::nullopt, folderAtPath.string());
  if (!fs::is_directory(status)) throw Error(Case::targetIsNotAFolder, std::nullopt, folderAtPath.string());

  fs::path folder = folderAtPath.lexically_normal();
  // A trailing slash leaves an empty file name: "a/b/../c/" normalises to "a/c/", whose parent
  // path "a/c" gives the name "c".
  if (!folder.has_filename()) folder = folder.parent_path();
  const std::string name = folder.filename().string();
  if (name.empty() || name == "." || name == ".." || folder == folder.root_path()) {
    throw Error(Case::failedToCreateAnArchive, "Failed to open the output stream",
                "the folder " + folderAtPath.string() + " has no name to give its archive");
  }
  fs::path archivePath;
  if (into) {
    // A failure here leaves as fs::filesystem_error, not as Error.
    fs::create_directories(*into);
    archivePath = *into / (name + "." + archiveExtension);
  } else {
    // For a bare relative folder name the parent is empty, which puts the archive in the working
    // directory.
    archivePath = folder.parent_path() / (name + "." + archiveExtension);
  }

  // Written under a temporary name, renamed once complete: never a partial or stale-tailed archive.
  std::string pattern = (archivePath.parent_path() / ("." + archivePath.filename().string() + ".XXXXXX")).string();
  std::vector<char> temporaryName(pattern.begin(), pattern.end());
  temporaryName.push_back('\0');
  FileDescriptor file;
  file.fd = ::mkstemp(temporaryName.data());
  if (file.fd < 0) {
    throw Error(Case::failedToCreateAnArchive, "Failed to open the output stream",
                archivePath.string() + ": " + std::strerror(errno));
  }
  TemporaryFile temporary{fs::path(temporaryName.data())};
  ::fchmod(file.fd, 0644);

  // Declared after the descriptor and the temporary file so that it is destroyed before them:
  // freeing a writer that was not closed may still send output to that descriptor.
  WriteHandle writer;
  // The library's status codes fall as trouble grows, with ARCHIVE_WARN between success and
  // failure. A test for less than ARCHIVE_WARN therefore lets warnings pass, while a test against
  // ARCHIVE_OK does not.
  if (archive_write_add_filter_zstd(writer.a) != ARCHIVE_OK ||
      archive_write_set_filter_option(writer.a, "zstd", "compression-level", std::to_string(kZstdLevel).c_str()) <
          ARCHIVE_WARN) {
    throw Error(Case::failedToCreateAnArchive, "Failed to compress the output stream", libraryMessage(writer.a));
  }
  // This variant of pax adds extended headers only to entries that a plain tar header cannot
  // describe.
  if (archive_write_set_format_pax_restricted(writer.a) != ARCHIVE_OK) {
    throw Error(Case::failedToCreateAnArchive, "Failed to encode the output stream", libraryMessage(writer.a));
  }
  if (archive_write_open_fd(writer.a, file.fd) != ARCHIVE_OK) {
    throw Error(Case::failedToCreateAnArchive, "Failed to open the output stream", libraryMessage(writer.a));
  }
  DiskReadHandle disk;
  archive_read_disk_set_standard_lookup(disk.a);
  // Links are stored as links rather than as what they point to, which matches the lstat() used on
  // each entry below.
  archive_read_disk_set_symlink_physical(disk.a);

  std::vector<fs::path> entries;
  try {
    entries = folderEntries(folderAtPath);
  } catch (const fs::filesystem_error& e) {
    throw Error(Case::failedToCreateAnArchive, "Failed to write the headers", e.what());
  }
  std::vector<char> buffer(1 << 16);
  for (const auto& relative : entries) {
    const fs::path full = folderAtPath / relative;
    struct stat st {};
    // The listing was finished earlier, so an entry that has vanished since then fails the whole
    // pack.
    if (::lstat(full.c_str(), &st) != 0) {
      throw Error(Case::failedToCreateAnArchive, "Failed to write the headers",
                  full.string() + ": " + std::strerror(errno));
    }
    // Sockets cannot be archived and are of no use in a packed folder.
    if (S_ISSOCK(st.st_mode)) continue;
    EntryHandle entry;
    // The source path tells the library where to read the entry's details, as no descriptor is
    // passed. The name stored in the archive is set separately below, so the full path on this
    // machine does not end up in it.
    archive_entry_copy_sourcepath(entry.e, full.c_str());
    if (archive_read_disk_entry_from_file(disk.a, entry.e, -1, &st) < ARCHIVE_WARN) {
      throw Error(Case::failedToCreateAnArchive, "Failed to write the headers", libraryMessage(disk.a));
    }
    archive_entry_set_pathname(entry.e, relative.generic_string().c_str());
    if (archive_write_header(writer.a, entry.e) < ARCHIVE_WARN) {
      throw Error(Case::failedToCreateAnArchive, "Failed to write the headers",
                  relative.string() + ": " + libraryMessage(writer.a));
    }
    // Folders, links and empty files consist of a header alone.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      FileDescriptor input;
      input.fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC);
      if (input.fd < 0) {
        throw Error(Case::failedToCreateAnArchive, "Failed to encode the output stream",
                    full.string() + ": " + std::strerror(errno));
      }
      for (;;) {
        ssize_t n = ::read(input.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          throw Error(Case::failedToCreateAnArchive, "Failed to encode the output stream",
                      full.string() + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        if (archive_write_data(writer.a, buffer.data(), static_cast<size_t>(n)) < 0) {
          throw Error(Case::failedToCreateAnArchive, "Failed to encode the output stream", libraryMessage(writer.a));
        }
      }
    }
  }
  // Closing flushes the compressor; its failure means the archive is incomplete.
  if (archive_write_close(writer.a) != ARCHIVE_OK) {
    throw Error(Case::failedToCreateAnArchive, "Failed to encode the output stream", libraryMessage(writer.a));
  }
  // The writer does not close a descriptor it was handed through archive_write_open_fd(), so it is
  // still open here to be synced and closed. This has to follow archive_write_close(), which
  // writes the last bytes.
  if (::fsync(file.fd) != 0 || file.release() != 0) {
    throw Error(Case::failedToCreateAnArchive, "Failed to open the output stream",
                "cannot finish writing " + archivePath.string() + ": " + std::strerror(errno));
  }
  // The error_code form lets a failed rename be reported as Error, like the other failures of
  // packing.
  std::error_code renameError;
  fs::rename(temporary.path, archivePath, renameError);
  if (renameError) {
    throw Error(Case::failedToCreateAnArchive, "Failed to open the output stream",
                archivePath.string() + ": " + renameError.message());
  }
  // The temporary name no longer exists after the rename, so there is nothing left to remove.
  temporary.keep = true;
  return archivePath;
}

void EncryptedArchiveHelper::unarchive(const fs::path& sourceFilePath, const fs::path& destinationFilePath,
                                       const ExtractionLimits& limits) {
  fs::path parent = destinationFilePath.parent_path();
  if (!parent.empty() && !fs::exists(parent)) fs::create_directories(parent);

  FileDescriptor file;
  file.fd = ::open(sourceFilePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    throw Error(Case::failedToReadAnArchive, "Failed to create the reading stream",
                sourceFilePath.string() + ": " + std::strerror(errno));
  }
  ReadHandle reader;
  // Archives compressed with xz or gzip are accepted besides zstd, and the library tells them
  // apart by content. A warning here would mean that it relies on an external program, which the
  // comparison with ARCHIVE_OK rules out.
  if (archive_read_support_filter_zstd(reader.a) != ARCHIVE_OK ||
      archive_read_support_filter_xz(reader.a) != ARCHIVE_OK ||
      archive_read_support_filter_gzip(reader.a) != ARCHIVE_OK) {
    throw Error(Case::failedToReadAnArchive, "Failed to create the decompression stream", libraryMessage(reader.a));
  }
  archive_read_support_format_tar(reader.a);
  if (archive_read_open_fd(reader.a, file.fd, 1 << 16) != ARCHIVE_OK) {
    const std::string message = libraryMessage(reader.a);
    TREMOLINE_CORE_LOG(platform::LogLevel::severe, "unable to create decode stream " + sourceFilePath.string());
    throw Error(Case::failedToReadAnArchive, "Failed to create the decode stream",
                sourceFilePath.string() + ": " + message);
  }

  std::error_code ec;
  // canonical() below needs an existing path, so the folder has to be created first.
  if (!fs::exists(destinationFilePath, ec)) {
    fs::create_directory(destinationFilePath, ec);
    if (ec) {
      throw Error(Case::failedToExtractAnArchive, "Unable to create destination directory.",
                  destinationFilePath.string() + ": " + ec.message());
    }
  }
  // Resolve the folder itself so the on-disk symlink checks only look below it.
  const fs::path root = fs::canonical(destinationFilePath, ec);
  if (ec || !fs::is_directory(root)) {
    throw Error(Case::failedToExtractAnArchive, "Unable to create destination directory.",
                destinationFilePath.string());
  }

  DiskWriteHandle target;
  // Entry names are checked above and made absolute below the resolved root; the library also
  // refuses to write through a link on disk and any ".." that slips through.
  const int flags =
      ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT;
  if (archive_write_disk_set_options(target.a, flags) != ARCHIVE_OK) {
    throw Error(Case::failedToExtractAnArchive, "Failed to extract the stream", libraryMessage(target.a));
  }

  // Builds the error without throwing it, so that each throw stays visible where the entry is
  // refused.
  auto refuse = [&](const std::string& what) {
    return Error(Case::failedToExtractAnArchive, "Failed to extract the stream",
                 sourceFilePath.string() + ": refused entry " + what);
  };
  std::uint64_t entries = 0;
  std::uint64_t totalBytes = 0;
  struct archive_entry* entry = nullptr;
  for (;;) {
    int status = archive_read_next_header(reader.a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      throw Error(Case::failedToExtractAnArchive, "Failed to extract the stream",
                  sourceFilePath.string() + ": " + libraryMessage(reader.a));
    }
    // Counted before the comparison, so exactly maxEntries entries are allowed: with a limit of 3
    // the fourth is refused.
    if (++entries > limits.maxEntries)
      throw refuse("beyond the limit of " + std::to_string(limits.maxEntries) + " entries");
    const char* rawName = archive_entry_pathname(entry);
    auto relative = safeRelativePath(rawName, limits.maxPathLength);
    if (!relative) throw refuse(std::string("\"") + (rawName ? rawName : "") + "\" (outside the destination)");

    const char* hardlink = archive_entry_hardlink(entry);
    // A hard link entry may carry no file type of its own, so it is handled as a regular file
    // instead of failing the type check below.
    const auto type = hardlink != nullptr ? AE_IFREG : archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      throw refuse("\"" + relative->string() + "\" (not a file)");
    if (type == AE_IFLNK && !symlinkStaysInside(*relative, archive_entry_symlink(entry))) {
      throw refuse("\"" + relative->string() + "\" (link pointing outside the destination)");
    }
    // A hard link names its target from the archive root, not from the link's own folder as a
    // symbolic link does. It therefore passes the same check as an entry name and is made absolute
    // below the same root.
    if (hardlink != nullptr) {
      auto linked = safeRelativePath(hardlink, limits.maxPathLength);
      if (!linked) throw refuse("\"" + relative->string() + "\" (link pointing outside the destination)");
      archive_entry_copy_hardlink(entry, (root / *linked).c_str());
    }
    if (archive_entry_size_is_set(entry)) {
      // A negative size counts as 0, since converting it to unsigned would give a huge number.
      const auto size = static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
      totalBytes += size;
      // Compared after every addition and before anything of this entry is written: with a limit
      // of 100, sizes of 60 and 50 stop at the second entry. Under the default limit the sum
      // cannot wrap, as a single size stays below 2^63.
      if (totalBytes > limits.maxTotalBytes) throw refuse("\"" + relative->string() + "\" (archive too large)");
    }
    // Keeps the read, write and execute bits and drops set-user-id, set-group-id and sticky: 04755
    // becomes 0755.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    // With an absolute name the result does not depend on the working directory.
    archive_entry_copy_pathname(entry, (root / *relative).c_str());

    if (archive_write_header(target.a, entry) < ARCHIVE_WARN) {
      throw Error(Case::failedToExtractAnArchive, "Failed to extract the stream",
                  relative->string() + ": " + libraryMessage(target.a));
    }
    // Hard links come through here as well; one without data ends at the first read.
    if (type == AE_IFREG) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      std::uint64_t entryBytes = 0;
      for (;;) {
        int r = archive_read_data_block(reader.a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
          throw Error(Case::failedToExtractAnArchive, "Failed to extract the stream",
                      relative->string() + ": " + libraryMessage(reader.a));
        }
        // Counts the bytes actually unpacked, as an entry need not declare its size. The check
        // comes before the write, so the block that crosses the limit does not reach the disk.
        entryBytes += size;
        if (entryBytes > limits.maxTotalBytes) throw refuse("\"" + relative->string() + "\" (archive too large)");
        // The offset is passed on because blocks of a sparse file need not adjoin; the gaps
        // between them are holes.
        if (archive_write_data_block(target.a, block, size, offset) < ARCHIVE_WARN) {
          throw Error(Case::failedToExtractAnArchive, "Failed to extract the stream",
                      relative->string() + ": " + libraryMessage(target.a));
        }
      }
    }
    if (archive_write_finish_entry(target.a) < ARCHIVE_WARN) {
      throw Error(Case::failedToExtractAnArchive, "Failed to extract the stream",
                  relative->string() + ": " + libraryMessage(target.a));
    }
  }
  // Closing applies the deferred folder modes and times; its failure is an incomplete extraction.
  if (archive_write_close(target.a) < ARCHIVE_WARN) {
    throw Error(Case::failedToExtractAnArchive, "Failed to extract the stream",
                destinationFilePath.string() + ": " + libraryMessage(target.a));
  }
}

void EncryptedArchiveHelper::encrypt(std::span<const std::uint8_t> key, const fs::path& sourcePath,
                                     const fs::path& destinationPath) {
  bool ok = false;
  auto plain = readWholeFile(sourcePath, ok);
  if (!ok) {
    throw fs::filesystem_error("cannot read", sourcePath, std::make_error_code(std::errc::io_error));
  }
  auto sealed = platform::sealChaChaPoly(key, plain);
  // Sealing is finished before the destination is touched, so a throw from it leaves an existing
  // file unchanged.
  writeFileAtomically(destinationPath, sealed, 0644);
}

void EncryptedArchiveHelper::decrypt(std::span<const std::uint8_t> key, const fs::path& sourcePath,
                                     const fs::path& destinationPath) {
  bool ok = false;
  auto sealed = readWholeFile(sourcePath, ok);
  // The caller gets no sign of this skip, and an older destination file stays as it was.
  if (!ok) return;
  auto plain = platform::openChaChaPoly(key, sealed);
  // The opened contents are readable by their owner alone, unlike the sealed file, which gets
  // 0644.
  writeFileAtomically(destinationPath, plain, 0600);
}

}  // namespace tremoline::core
