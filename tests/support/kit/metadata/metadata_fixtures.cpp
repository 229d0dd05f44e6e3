/*
 * Builds small media files on disk for tests: gradient images, PNGs with text chunks, zipped
 * SQLite documents, rotated MP4s and linear DNGs. The writers take a full path and work
 * independently, except that tagWithExiftool goes through runProgram, which starts a child process
 * and collects its output. writeRotatedMP4 reports failure by returning false, where the image,
 * PNG, DNG and tagging helpers throw std::runtime_error. MetadataTempFolder ties a folder's life
 * to an object, so files placed in it are removed along with it.
 */
#include "support/kit/metadata/metadata_fixtures.h"

#include <png.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/imaging/cg_image.h"
#include "support/tiff_builder.h"

// POSIX leaves this declaration to the program; posix_spawnp below hands it to the child as its
// environment.
extern char** environ;

namespace tremoline::test {

MetadataTempFolder::MetadataTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tremoline-metadata-XXXXXX").string();
  // mkdtemp replaces the X's inside `pattern` itself, so the string holds the real folder name
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

MetadataTempFolder::~MetadataTempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::pair<int, std::string> runProgram(const std::vector<std::string>& arguments) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes into the pipe; the child's standard error stays that of the test
  // process.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // argv needs writable, null-terminated strings, so it points into this copy, which must stay
  // unchanged until the spawn is done.
  std::vector<std::string> copy = arguments;
  std::vector<char*> argv;
  for (auto& argument : copy) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp looks the program up through PATH and returns the error number itself, with 0 for
  // a started child.
  int status = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The parent's write end is closed by now; were it open, the read loop would never meet end of
  // file. Reading comes before waitpid because a child that fills the pipe blocks until someone
  // drains it.
  std::string output;
  if (status == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    ::waitpid(pid, &status, 0);
  } else {
    // Shaped like a wait status, so that the macros below turn it into exit code 127, the shell's
    // code for a command not found.
    status = 127 << 8;
  }
  ::close(out[0]);
  // A child ended by a signal has no exit code and gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

void writeTestImage(const std::string& path, int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      // Red rises from left to right and green from top to bottom: at width 5, x = 0, 2, 4 gives
      // 0, 127, 255. The max keeps a one-pixel side from dividing by zero.
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
      p[2] = 128;
      p[3] = 255;
    }
  }
  auto image = core::CGImage::fromStraightRGBA(width, height, rgba, core::CGColorSpace::sRGB(),
                                               core::CGImageAlphaInfo::noneSkipLast);
  // The extension is compared as spelled, dot included; whatever is not matched, such as ".jpg" or
  // ".PNG", is written as JPEG.
  std::string extension = std::filesystem::path(path).extension().string();
  bool ok = false;
  if (extension == ".png") {
    ok = image.writePNG(path, false);
  } else if (extension == ".tif" || extension == ".tiff") {
    ok = image.writeTIFF(path, false, false, 0.9);
  } else {
    ok = image.writeJPEG(path, false, false, 0.9);
  }
  if (!ok) throw std::runtime_error("cannot write test image " + path);
}

void writePNGWithText(const std::string& path, const std::vector<std::pair<std::string, std::string>>& before,
                      const std::vector<std::pair<std::string, std::string>>& afterData) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_infop end = png_create_info_struct(png);
  // With no error handler given above, libpng reports errors by jumping back here, so this must be
  // set before the first call that writes.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_info_struct(png, &end);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("libpng failed writing " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, 2, 2, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  auto setText = [&](png_infop target, const std::vector<std::pair<std::string, std::string>>& texts) {
    // png_set_text copies keys and texts into the info struct, so this array may go when the
    // lambda returns, and the const_casts lead to no writes.
    std::vector<png_text> chunks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
      chunks[i].key = const_cast<char*>(texts[i].first.c_str());
      chunks[i].text = const_cast<char*>(texts[i].second.c_str());
      chunks[i].text_length = texts[i].second.size();
    }
    if (!chunks.empty()) png_set_text(png, target, chunks.data(), static_cast<int>(chunks.size()));
  };
  // Position in the file follows from the struct: texts in `info` go out with png_write_info ahead
  // of the pixels, those in `end` with png_write_end after them.
  setText(info, before);
  png_write_info(png, info);
  // One byte per grey pixel, so this is a black and a white one; written twice it fills the 2 by 2
  // image.
  png_byte row[2] = {0, 255};
  png_write_row(png, row);
  png_write_row(png, row);
  setText(end, afterData);
  png_write_end(png, end);
  // The end info first: destroying the write struct clears `png`.
  png_destroy_info_struct(png, &end);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void tagWithExiftool(const std::string& path, const std::vector<std::string>& assignments) {
  // -overwrite_original stops exiftool from leaving a backup copy beside the file.
  std::vector<std::string> arguments{"exiftool", "-q", "-overwrite_original"};
  arguments.insert(arguments.end(), assignments.begin(), assignments.end());
  arguments.push_back(path);
  auto [status, output] = runProgram(arguments);
  if (status != 0) throw std::runtime_error("exiftool failed on " + path + ": " + output);
}

void writePixelmatorDocument(const std::string& path, const std::string& xmp, uint64_t width, uint64_t height) {
  std::string database = path + ".metadata.info";
  sqlite3* db = nullptr;
  sqlite3_open(database.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE document_info (key TEXT, value BLOB)", nullptr, nullptr, nullptr);
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  // Three bytes make 24 bits, cut into four 6-bit indexes. A lone "M" (0x4D) gives 19 and 16, so
  // "TQ", and the two absent bytes become "==". The uint8_t casts keep bytes above 0x7F from
  // sign-extending over the others.
  for (size_t i = 0; i < xmp.size(); i += 3) {
    uint32_t n = static_cast<uint8_t>(xmp[i]) << 16;
    if (i + 1 < xmp.size()) n |= static_cast<uint8_t>(xmp[i + 1]) << 8;
    if (i + 2 < xmp.size()) n |= static_cast<uint8_t>(xmp[i + 2]);
    base64 += alphabet[(n >> 18) & 63];
    base64 += alphabet[(n >> 12) & 63];
    base64 += i + 1 < xmp.size() ? alphabet[(n >> 6) & 63] : '=';
    base64 += i + 2 < xmp.size() ? alphabet[n & 63] : '=';
  }
  std::string json =
      R"({"versionSpecificInfo":{"imageMetadata":{"versionSpecificInfo":{"xmpData":")" + base64 + R"("}}},"other":1})";
  // Twelve filler bytes, then width at 12 and height at 20, both 64-bit little-endian, which ends
  // exactly at 28. A width of 4000 (0x0FA0) starts A0 0F.
  std::vector<uint8_t> size(28, 0xAB);
  for (int i = 0; i < 8; ++i) {
    size[12 + i] = static_cast<uint8_t>(width >> (8 * i));
    size[20 + i] = static_cast<uint8_t>(height >> (8 * i));
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO document_info (key, value) VALUES (?, ?)", -1, &statement, nullptr);
  sqlite3_bind_text(statement, 1, "metadata-data", -1, SQLITE_STATIC);
  sqlite3_bind_blob(statement, 2, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
  sqlite3_step(statement);
  // A stepped statement must be reset before it takes new bindings.
  sqlite3_reset(statement);
  sqlite3_bind_text(statement, 1, "size", -1, SQLITE_STATIC);
  sqlite3_bind_blob(statement, 2, size.data(), static_cast<int>(size.size()), SQLITE_TRANSIENT);
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  sqlite3_close(db);

  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  // libzip reads the database only in zip_close, so the file has to be complete and closed here
  // and may be removed only after that call.
  zip_source_t* source = zip_source_file(archive, database.c_str(), 0, -1);
  zip_file_add(archive, "metadata.info", source, ZIP_FL_OVERWRITE);
  zip_close(archive);
  std::filesystem::remove(database);
}

bool writeRotatedMP4(const std::string& path, int width, int height, double rotationDegrees, int frames) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) return false;
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "mp4", path.c_str()) < 0) return false;
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = width;
  context->height = height;
  context->time_base = AVRational{1, 25};
  context->framerate = AVRational{25, 1};
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  context->bit_rate = 400000;
  // Such containers keep the codec's headers outside the packets; the encoder must know this
  // before it is opened.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  bool ok = avcodec_open2(context, codec, nullptr) >= 0;
  if (ok) {
    // Copied after opening, when the encoder has filled in its header data.
    avcodec_parameters_from_context(stream->codecpar, context);
    stream->time_base = context->time_base;
    // The display matrix is nine 32-bit integers and has to be on the stream before the file
    // header is written.
    auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * 4));
    av_display_rotation_set(matrix, rotationDegrees);
    ok = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
  }
  if (ok) {
    AVFrame* frame = av_frame_alloc();
    frame->format = context->pix_fmt;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // One round more than there are frames: the last sends a null frame, which makes the encoder
    // give up the packets it still holds.
    for (int i = 0; i <= frames; ++i) {
      AVFrame* input = nullptr;
      if (i < frames) {
        // The encoder may still refer to the previous picture's buffer, so it must not be
        // overwritten in place.
        av_frame_make_writable(frame);
        for (int plane = 0; plane < 3; ++plane) {
          // In YUV420P the two chroma planes have half the rows of luma.
          int h = plane == 0 ? height : height / 2;
          for (int y = 0; y < h; ++y)
            std::memset(frame->data[plane] + y * frame->linesize[plane], 100 + i % 100, frame->linesize[plane]);
        }
        frame->pts = i;
        input = frame;
      }
      avcodec_send_frame(context, input);
      // A frame may yield no packet or several, so packets are taken until the encoder has none
      // ready.
      while (avcodec_receive_packet(context, packet) == 0) {
        // Writing the header may have changed the stream's time base, so timestamps counted in
        // 1/25 s are converted.
        av_packet_rescale_ts(packet, context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        av_interleaved_write_frame(format, packet);
      }
    }
    av_write_trailer(format);
    av_packet_free(&packet);
    av_frame_free(&frame);
  }
  avcodec_free_context(&context);
  // The output was opened here, not by the format context, so it is closed before the context is
  // freed.
  if (format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  return ok;
}

}  // namespace tremoline::test

namespace tremoline::test {

void writeLinearDNG(const std::string& path, int width, int height, const std::vector<double>& colorMatrix,
                    int illuminant, const std::vector<double>& asShotNeutral) {
  using namespace tremoline::testing;
  const auto pixels = linearRawPixels(width, height);
  auto entries = linearRawEntries(width, height, pixels.size(), colorMatrix, illuminant, asShotNeutral);
  // One IFD at 8, its out-of-line values after it, then the pixels.
  const size_t stripOffset = 8 + tiffIfdSize(entries);
  // The pixel offset is known only once the IFD is measured, and this replacement must leave that
  // size unchanged: 300 bytes of IFD put the pixels at 308.
  entries[kLinearRawStripOffsetIndex] = tiffLongs(273, {static_cast<uint32_t>(stripOffset)});
  // Little-endian TIFF mark and the number 42; with the offset added next, the header fills the 8
  // bytes counted above.
  std::vector<uint8_t> out{'I', 'I', 42, 0};
  putTiff32(out, 8);
  const auto ifd = tiffIfdBytes(entries, 8, 0);
  out.insert(out.end(), ifd.begin(), ifd.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
}

}  // namespace tremoline::test
