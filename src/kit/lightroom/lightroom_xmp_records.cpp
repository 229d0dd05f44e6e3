// The records of the stored packets of the parts a Lightroom reader keeps for writing.

#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "kit/lightroom/lightroom_definitions.h"

namespace tremoline::kit {

namespace {

// Which of the kept parts holds `image`; none when no part does.
std::optional<std::size_t> partHolding(const std::vector<std::unordered_map<std::int64_t, core::db::Blob>>& kept,
                                       std::int64_t image) {
  for (std::size_t part = 0; part < kept.size(); ++part)
    if (kept[part].count(image)) return part;
  return std::nullopt;
}

// The records a thread was given last; the store's serial tells stores apart.
struct LastRecords {
  std::uint64_t store = 0;
  std::int64_t image = 0;
  std::shared_ptr<const ParsedXmpPacket> records;
};

}  // namespace

std::shared_ptr<const ParsedXmpPacket> LightroomXmpStore::records(std::int64_t image) const {
  // The list of losses tests a version's packet and the writer writes it, on other threads and in
  // either order: the first parses and leaves the records in the part, the second takes them, and
  // waits for them when it asks while the first still parses. A part's records go with it, so they
  // never grow with the catalog.
  // The writer asks for a master's records and then its own version's, one image's, in a row on one
  // thread: the records this thread was given last serve the second ask, and leave what the part
  // holds to the other reader, which would otherwise parse the packet again.
  thread_local LastRecords last;
  const auto given = [&](std::shared_ptr<const ParsedXmpPacket> records) {
    last = {serial_, image, records};
    return records;
  };
  // Made only for the ask that parses; the others take the records or get none.
  std::optional<std::promise<std::shared_ptr<const ParsedXmpPacket>>> parse;
  SharedRecords taken;
  {
    const std::lock_guard keptLock(keptMutex_);
    const auto part = partHolding(kept_, image);
    if (!part) return nullptr;
    if (last.store == serial_ && last.image == image && last.records) return last.records;
    const auto [found, first] = records_[*part].try_emplace(image);
    if (first) {
      found->second = parse.emplace().get_future().share();
    } else {
      if (!found->second.valid()) return nullptr;
      taken = std::exchange(found->second, SharedRecords{});
    }
  }
  // The first ask's failure (a store closed, a row unreadable) is the second's too.
  if (taken.valid()) return given(taken.get());
  try {
    const auto stored = packet(image);
    auto made = stored ? std::make_shared<const ParsedXmpPacket>(parsedXmpPacket(*stored)) : nullptr;
    parse->set_value(made);
    if (!made) return nullptr;
    return given(std::move(made));
  } catch (...) {
    parse->set_exception(std::current_exception());
    throw;
  }
}

}  // namespace tremoline::kit
