/*
 * Packs what is kept of each master into a small record and unpacks it again on request. Texts
 * that can be rebuilt are not stored: a name equal to the stem of the path, or an import uuid that
 * is a plain number. Other texts go into a separate block, allocated only when there is one to
 * hold. Looking up one master and walking them all share the same unpacking step.
 */
#include "kit/lightroom/lightroom_master_records.h"

#include <charconv>

namespace tremoline::kit {

namespace {
// The number of a session uuid that is the text of a number in 32 bits, written as it is made.
std::uint32_t importNumber(const std::optional<std::string>& uuid) {
  // A leading zero is refused because the text is later rebuilt from the number: "007" would come
  // back as "7". "0" is refused too, as 0 stands for no number.
  if (!uuid || uuid->empty() || uuid->front() == '0') return 0;
  std::uint32_t number = 0;
  const auto* end = uuid->data() + uuid->size();
  const auto [at, error] = std::from_chars(uuid->data(), end, number);
  // The whole text must be used up: "12a" stops early and "4294967296" overflows, so both give 0
  // and `add` keeps them as texts.
  return error == std::errc() && at == end ? number : 0;
}
}  // namespace

void LightroomMasterRecords::add(const LightroomMasterDefinition& master) {
  const auto facts = MasterFacts::of(master);
  Record record;
  record.live = true;
  record.path = master._masterPath;
  record.fileFormat = facts.fileFormat;
  record.isTrulyRaw = facts.isTrulyRaw;
  record.hasCaptureDate = facts.hasCaptureDate;
  record.importId = importNumber(facts.importUuid);
  // True only when there is a path, which is why `factsOf` may read the path for the name without
  // checking it.
  record.nameIsFileStem = facts.fileName && record.path && lightroomFileStem(record.path->name()) == *facts.fileName;
  Rare rare;
  if (!record.nameIsFileStem) rare.name = facts.fileName;
  rare.originalFileName = facts.originalFileName;
  rare.alternateMasterUuid = facts.alternateMasterUuid;
  if (record.importId == 0) rare.importUuid = facts.importUuid;
  if (rare.name || rare.originalFileName || rare.alternateMasterUuid || rare.importUuid)
    record.rare = std::make_unique<const Rare>(std::move(rare));
  records_.add(facts.uuid, std::move(record));
}

void LightroomMasterRecords::seal() { records_.seal(); }

// Into `facts` as they were, so that a walk reuses the texts' room from one master to the next.
void LightroomMasterRecords::factsOf(const UuidKey& key, const Record& record, MasterFacts& facts, unsigned texts) {
  // Each field below is either set or reset: a walk passes the same object again, and a field left
  // alone would still hold the previous master's value.
  const auto* rare = record.rare.get();
  const auto assign = [](std::optional<std::string>& to, const std::optional<std::string>& from) {
    if (!from) {
      to.reset();
    } else if (to) {
      to->assign(*from);
    } else {
      to.emplace(*from);
    }
  };
  facts.uuid = key.text();
  if (record.path && (texts & MasterFacts::kPath)) {
    if (!facts.masterPath) facts.masterPath.emplace();
    record.path->textInto(*facts.masterPath);
  } else {
    facts.masterPath.reset();
  }
  if (!(texts & MasterFacts::kNames)) {
    facts.fileName.reset();
  } else if (record.nameIsFileStem) {
    if (!facts.fileName) facts.fileName.emplace();
    facts.fileName->assign(lightroomFileStem(record.path->name()));
  } else {
    assign(facts.fileName, rare ? rare->name : std::nullopt);
  }
  if (!(texts & MasterFacts::kImport)) {
    facts.importUuid.reset();
  } else if (record.importId != 0) {
    facts.importUuid = std::to_string(record.importId);
  } else {
    assign(facts.importUuid, rare ? rare->importUuid : std::nullopt);
  }
  assign(facts.originalFileName, rare && (texts & MasterFacts::kNames) ? rare->originalFileName : std::nullopt);
  assign(facts.alternateMasterUuid,
         rare && (texts & MasterFacts::kAlternate) ? rare->alternateMasterUuid : std::nullopt);
  facts.fileFormat = record.fileFormat;
  facts.isTrulyRaw = record.isTrulyRaw;
  facts.hasCaptureDate = record.hasCaptureDate;
}

void LightroomMasterRecords::forEach(const LetsWrittenPhotosGo::MasterFactsVisit& visit) const {
  // This one object is refilled for each record, so a visitor must copy what it wants to keep.
  MasterFacts facts;
  for (const auto& [key, record] : records_) {
    factsOf(key, record, facts);
    visit(facts);
  }
}

std::optional<MasterFacts> LightroomMasterRecords::find(std::string_view uuid, unsigned texts) const {
  const auto found = records_.find(uuid);
  // No result means an unknown uuid; a text that was not asked for is empty inside a result
  // instead.
  if (found == records_.end()) return std::nullopt;
  MasterFacts facts;
  factsOf(found->first, found->second, facts, texts);
  return facts;
}

void LightroomMasterRecords::erase(std::string_view uuid) { records_.erase(uuid); }

}  // namespace tremoline::kit
