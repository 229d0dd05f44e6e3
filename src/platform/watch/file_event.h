#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tremoline::platform {

/// Flag bits of a file event. Our own values; the names follow the file-system event services the
/// catalog code was written against.
namespace FileEventFlag {
inline constexpr std::uint32_t none = 0;
/// Events were lost (queue overflow): rescan the path.
inline constexpr std::uint32_t mustScanSubDirs = 1u << 0;
/// The watched root itself went away or moved.
inline constexpr std::uint32_t rootChanged = 1u << 1;
inline constexpr std::uint32_t itemCreated = 1u << 8;
inline constexpr std::uint32_t itemRemoved = 1u << 9;
/// Permissions, owner or times changed.
inline constexpr std::uint32_t itemInodeMetaMod = 1u << 10;
/// Moved in or out (both halves of a rename carry it).
inline constexpr std::uint32_t itemRenamed = 1u << 11;
/// Contents written.
inline constexpr std::uint32_t itemModified = 1u << 12;
inline constexpr std::uint32_t itemXattrMod = 1u << 15;
inline constexpr std::uint32_t itemIsFile = 1u << 16;
inline constexpr std::uint32_t itemIsDir = 1u << 17;
inline constexpr std::uint32_t itemIsSymlink = 1u << 18;
}  // namespace FileEventFlag

/// One change: the path it is about, its flag bits and an identifier that grows with each event.
struct FileEvent {
  std::optional<std::string> eventPath;
  std::uint32_t eventFlag = 0;
  std::uint64_t eventId = 0;

  FileEvent(std::optional<std::string> path, std::uint32_t flag, std::uint64_t id)
      : eventPath(std::move(path)), eventFlag(flag), eventId(id) {}

  bool has(std::uint32_t flag) const { return (eventFlag & flag) != 0; }
};

}  // namespace tremoline::platform
