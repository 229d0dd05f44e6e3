#include "kit/metadata/png_text.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/imaging/library_messages.h"
#include "core/util/text_encoding.h"

namespace tremoline::kit {

namespace {

struct File {
  FILE* handle;
  ~File() {
    if (handle) std::fclose(handle);
  }
};

// libpng reports errors by longjmp; the message is kept for the caller's diagnostic.
void onError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message ? message : "unknown error";
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void pngMessage(const std::string& text, const std::string& path) {
  core::logLibraryMessage("libpng", platform::LogLevel::warning, text, path);
}

}  // namespace

std::optional<std::map<std::string, std::string>> PngImage::readTextChunks(const std::string& path) {
  File file{std::fopen(path.c_str(), "rb")};
  if (!file.handle) {
    pngMessage("Error: Failed to open PNG file", path);
    return std::nullopt;
  }
  // libpng 1.6.39 allocates a text chunk's declared length whatever its chunk limit says: the
  // chunks before the image data are measured here first.
  constexpr std::uint32_t kMaxChunkBytes = 64u * 1024 * 1024;
  unsigned char header[8];
  bool oversized = false;
  const bool signature = std::fread(header, 1, 8, file.handle) == 8;
  while (signature && std::fread(header, 1, 8, file.handle) == 8) {
    const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                                 (std::uint32_t{header[2]} << 8) | header[3];
    oversized = length > kMaxChunkBytes;
    if (oversized || std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "IEND", 4) == 0) break;
    if (std::fseek(file.handle, static_cast<long>(length) + 4, SEEK_CUR) != 0) break;
  }
  if (oversized) {
    pngMessage("Error: Cannot read PNG file: a chunk is larger than " + std::to_string(kMaxChunkBytes) + " bytes",
               path);
    return std::nullopt;
  }
  std::rewind(file.handle);
  std::string error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
  if (!png) {
    // Out of memory: the file is given up, the process goes on.
    pngMessage("Error: Failed to create PNG reader", path);
    return std::nullopt;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    pngMessage("Error: Failed to create PNG info struct", path);
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  // Values live outside the setjmp frame so nothing with a destructor is skipped by the jump.
  static thread_local std::map<std::string, std::string> chunks;
  chunks.clear();
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    pngMessage("cannot read: " + error, path);
    return std::nullopt;
  }
  png_set_user_limits(png, 1 << 20, 1 << 20);
  png_set_chunk_malloc_max(png, 64 * 1024 * 1024);
  png_init_io(png, file.handle);
  png_read_info(png, info);
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  for (int i = 0; i < count; ++i) {
    if (!text[i].key) continue;
    // tEXt chunks are Latin-1, iTXt ones UTF-8; tools write UTF-8 into tEXt as well.
    chunks[core::utf8Text(text[i].key)] =
        text[i].text ? core::utf8Text(std::string_view(text[i].text,
                                                       text[i].text_length ? text[i].text_length : text[i].itxt_length))
                     : std::string();
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return chunks;
}

}  // namespace tremoline::kit
