#include "kit/reader/catalog_listing.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/secondary_adjustments.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/keywords.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_listing_metadata.h"
#include "kit/reader/catalog_listing_sink.h"
#include "kit/reader/catalog_listing_values.h"
#include "kit/reader/catalog_listing_videos.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/master_chunks.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/streamed_listing_rows.h"
#include "kit/sidecars/finder_file_metadata.h"
#include "platform/dispatch/concurrent_iteration.h"

namespace tremoline::kit {

namespace {

using Fields = std::vector<ListingField>;
using listing_detail::captureDateValue;
using listing_detail::dateValue;
using listing_detail::flagText;
using listing_detail::joinedText;
using listing_detail::lowercase;
using listing_detail::none;
using listing_detail::nonEmpty;
using listing_detail::offsetValue;
using listing_detail::utcText;
using listing_detail::value;

std::string numberText(double number) { return listingNumberText(number); }

template <class Ptr>
void sortByUuid(std::vector<Ptr>& items) {
  std::sort(items.begin(), items.end(), [](const Ptr& a, const Ptr& b) { return a->uuid() < b->uuid(); });
}

// By match key, then identifier: paths and names stay put where a reader makes up new identifiers
// on every load (folder trees).
void sortRows(std::vector<ListingRow>& rows) {
  std::sort(rows.begin(), rows.end(), [](const ListingRow& a, const ListingRow& b) {
    return a.matchKey != b.matchKey ? a.matchKey < b.matchKey : a.key < b.key;
  });
}

// Two rows of one catalog may share a match key (two virtual copies of one name): the later ones in
// key order get "#2", "#3" ..., so pairs stay stable across catalogs that keep the order.
void makeMatchKeysUnique(std::vector<ListingRow>& rows) {
  std::map<std::string, int> seen;
  for (auto& row : rows) {
    const int count = ++seen[row.matchKey];
    if (count > 1) row.matchKey += "#" + std::to_string(count);
  }
}

std::string curveText(const std::optional<Curve>& curve) {
  std::string text;
  if (!curve) return text;
  for (const auto& point : *curve) {
    if (!point) continue;
    if (!text.empty()) text += ' ';
    text += numberText(point->x()) + "," + numberText(point->y());
  }
  return text;
}

// A value that says something: neither absent, nor 0, nor false, nor empty.
bool isSet(const ListingValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return false;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return *whole != 0;
  if (const auto* real = std::get_if<double>(&value)) return *real != 0;
  if (const auto* text = std::get_if<std::string>(&value)) return !text->empty();
  return !std::get<std::vector<std::string>>(value).empty();
}

// Adds the group's fields under "prefix." when at least one of them is set: a group whose values
// are all absent or neutral is no edit, whichever of the two a reader gives.
void addGroup(Fields& fields, const std::string& prefix, Fields group) {
  const bool present =
      std::any_of(group.begin(), group.end(), [](const ListingField& field) { return isSet(field.value); });
  if (!present) return;
  for (auto& field : group) fields.push_back({prefix + "." + field.name, std::move(field.value), {}});
}

// A crop in whole pixels of the master's file: readers keep it in pixels or in fractions of the
// image, and a writer places it on whole pixels.
void addAdjustments(Fields& fields, const ImageAdjustmentStack& stack, std::optional<CGFloat> masterWidth,
                    std::optional<CGFloat> masterHeight) {
  if (const auto crop = stack.cropAdjustment(); crop && crop->hasValues()) {
    const auto scale = [](std::optional<CGFloat> master, double original) {
      return master && *master > 0 && original > 0 ? *master / original : 1.0;
    };
    const double sx = scale(masterWidth, crop->originalSize.width);
    const double sy = scale(masterHeight, crop->originalSize.height);
    const auto pixels = [](double value) { return std::isfinite(value) ? std::round(value) : value; };
    addGroup(fields, "crop",
             {{"enabled", crop->isEnabled, {}},
              {"x", pixels(crop->origin.x * sx), {}},
              {"y", pixels(crop->origin.y * sy), {}},
              {"width", pixels(crop->newSize.width * sx), {}},
              {"height", pixels(crop->newSize.height * sy), {}},
              {"fromRotation", crop->isSyntheticFromRotation, {}}});
  }
  if (const auto straighten = stack.straightenAdjustment(); straighten && straighten->hasValues()) {
    addGroup(fields, "straighten", {{"enabled", straighten->isEnabled, {}}, {"angle", straighten->rotation, {}}});
  }
  if (const auto flip = stack.flipAdjustment(); flip && flip->isFlipped()) {
    addGroup(fields, "flip",
             {{"enabled", flip->isEnabled, {}}, {"type", lowercase(std::string(description(flip->type))), {}}});
  }
  if (const auto develop = stack.developAdjustment()) {
    const auto& d = *develop;
    if (d.presetName) addGroup(fields, "preset", {{"name", value(d.presetName), {}}});
    const auto& l = d.light;
    addGroup(fields, "light",
             {{"exposure", value(l.exposure), {}},
              {"contrast", value(l.contrast), {}},
              {"brightness", value(l.brightness), {}},
              {"highlights", value(l.highlights), {}},
              {"shadows", value(l.shadows), {}},
              {"whites", value(l.whites), {}},
              {"blacks", value(l.blacks), {}},
              {"midcontrast", value(l.midcontrast), {}}});
    addGroup(fields, "color",
             {{"saturation", value(d.color.saturation), {}}, {"vibrance", value(d.color.vibrance), {}}});
    const auto& wb = d.color.wb;
    // "As shot" with offsets of 0 changes nothing: listed as no white balance.
    const auto given = [](const std::optional<double>& v) { return v && *v != 0; };
    if (given(wb.temperature()) || given(wb.tint()) || given(wb.grayWarmth()) || given(wb.skinWarmth()) ||
        wb.xyzRAW() || !wb.isAsShot()) {
      std::optional<std::string> xyz;
      if (const auto& v = wb.xyzRAW())
        xyz = numberText((*v)[0]) + "," + numberText((*v)[1]) + "," + numberText((*v)[2]);
      addGroup(fields, "whiteBalance",
               {{"enabled", wb.isEnabled, {}},
                {"setting", std::string(rawValue(wb.whiteBalance)), {}},
                {"model", rawValue(wb.wbModel()), {}},
                {"temperature", value(wb.temperature()), {}},
                {"tint", value(wb.tint()), {}},
                {"grayWarmth", value(wb.grayWarmth()), {}},
                {"skinWarmth", value(wb.skinWarmth()), {}},
                {"xyz", value(xyz), {}}});
    }
    const auto& t = d.details;
    // Sharpening that is the application's own default is no edit.
    const auto sharpening = [&](const std::optional<double>& v) {
      return t.isDefaultSharpeningForApp ? none() : value(v);
    };
    addGroup(fields, "details",
             {{"sharpening", sharpening(t.sharpening), {}},
              {"sharpeningRadius", sharpening(t.sharpeningRadius), {}},
              {"sharpeningDetail", sharpening(t.sharpeningDetail), {}},
              {"noiseReduction", value(t.noiseReductionAmount), {}},
              {"noiseReductionRadius", value(t.noiseReductionRadius), {}},
              {"noiseReductionDetail", value(t.noiseReductionDetail), {}},
              {"noiseReductionContrast", value(t.noiseReductionContrast), {}},
              {"colorNoiseReduction", value(t.colorNoiseReduction), {}},
              {"colorNoiseReductionDetail", value(t.colorNoiseReductionDetail), {}},
              {"colorNoiseReductionSmoothness", value(t.colorNoiseReductionSmoothness), {}}});
    addGroup(fields, "structure", {{"definition", value(d.structure.definition), {}}});
    addGroup(fields, "effects",
             {{"clarity", value(d.effects.clarity), {}},
              {"dehaze", value(d.effects.dehaze), {}},
              {"texture", value(d.effects.texture), {}}});
    if (d.curves.hasCustomCurves()) {
      // A straight line from black to white changes nothing: it is listed as no curve.
      const auto curve = [](const std::optional<Curve>& c) -> ListingValue {
        const auto text = curveText(c);
        return c && text != "0,0 1,1" ? ListingValue(text) : none();
      };
      addGroup(fields, "curves",
               {{"rgb", curve(d.curves.rgbCurve), {}},
                {"red", curve(d.curves.redCurve), {}},
                {"green", curve(d.curves.greenCurve), {}},
                {"blue", curve(d.curves.blueCurve), {}},
                {"luma", curve(d.curves.lumaCurve), {}}});
    }
    if (d.bwChannelMixer.isEnabled)
      addGroup(fields, "blackAndWhite", listing_detail::blackAndWhiteFields(d.bwChannelMixer));
    const auto& hsl = d.hslChannelMixer;
    if (hsl.hasValues()) {
      const auto mix = [](const std::shared_ptr<ColorMix>& m) -> ListingValue {
        return m ? ListingValue(m->description()) : none();
      };
      addGroup(fields, "hsl",
               {{"hue", mix(hsl.hueColorMix), {}},
                {"saturation", mix(hsl.saturationColorMix), {}},
                {"lightness", mix(hsl.lightnessColorMix), {}},
                {"smoothness", value(hsl.smoothness), {}}});
    }
    if (d.colorGrading && d.colorGrading->hasValues()) {
      const auto& g = *d.colorGrading;
      // The balance and blending are listed where they are not Lightroom's defaults.
      const auto unless = [](std::int64_t number, std::int64_t standard) -> ListingValue {
        return number != standard ? ListingValue(number) : none();
      };
      addGroup(fields, "colorGrading",
               {{"highlights", g.highlights.description(), {}},
                {"midtones", g.midTones.description(), {}},
                {"shadows", g.shadows.description(), {}},
                {"global", g.global.description(), {}},
                {"balance", unless(g.balance, 0), {}},
                {"blending", unless(g.blending, 50), {}}});
    }
    if (d.levels && d.levels->hasValues()) addGroup(fields, "levels", {{"values", d.levels->description(), {}}});
    if (d.vignetting) {
      const auto& v = *d.vignetting;
      addGroup(fields, "vignette",
               {{"amount", value(v.amount), {}},
                {"midpoint", value(v.midpoint), {}},
                {"feather", value(v.feather), {}},
                {"roundness", value(v.roundness), {}},
                {"highlights", value(v.highlights), {}}});
    }
    if (d.devignetting) {
      addGroup(fields, "devignette",
               {{"amount", value(d.devignetting->amount), {}}, {"midpoint", value(d.devignetting->midpoint), {}}});
    }
  }
  if (const auto redEye = stack.redEyeAdjustment(); redEye && redEye->hasValues()) {
    addGroup(fields, "redEye", {{"values", redEye->description(), {}}});
  }
  if (const auto local = stack.localAdjustment(); local && local->hasValues()) {
    addGroup(fields, "local", {{"values", local->description(), {}}});
  }
  if (const auto gradients = stack.gradientBasedCorrections(); gradients && gradients->hasValues()) {
    addGroup(fields, "gradients", {{"values", gradients->description(), {}}});
  }
  if (const auto circles = stack.circularGradientBasedCorrections(); circles && circles->hasValues()) {
    addGroup(fields, "radialGradients", {{"values", circles->description(), {}}});
  }
  if (const auto paint = stack.paintBasedCorrections(); paint && paint->hasValues()) {
    addGroup(fields, "brushes", {{"values", paint->description(), {}}});
  }
  if (stack.hasNonSupportedAdjustments()) fields.push_back({"unsupportedAdjustments", true, {}});
}

struct ListingSource;
void streamMastersAndVersions(ListingSource& source, const ListingSink& sink);

// Everything a listing is built from, read once whatever sections are asked for, so that readers
// which fill their registries while reading (keywords, faces) give every section the same data.
struct ListingSource {
  CatalogHelperPtr reader;
  std::vector<MasterDefinitionPtr> masters;
  std::vector<VersionDefinitionPtr> versions;
  std::vector<VideoMasterDefinitionPtr> videos;
  std::shared_ptr<KeywordManager> keywords;
  /// Instead of `masters` and `versions`, for a reader that hands them over a part at a time.
  std::unique_ptr<StreamedListingRows> streamed;

  /// With `streamTo`, a reader that reads its masters a part at a time has their rows made for
  /// that sink as they come, and none of them is held.
  /// Without `printMasters` or `printVersions` those rows are not made, only their order.
  bool printMasters = true, printVersions = true;
  /// Streamed, whether the faces' owners and the import sessions' counts are gathered: only their
  /// own sections need them.
  bool streamFaceOwners = true, streamImportCounts = true;

  explicit ListingSource(CatalogHelperPtr r, const ListingSink* streamTo = nullptr, bool masterRows = true,
                         bool versionRows = true, bool faceOwners = true, bool importCounts = true)
      : reader(std::move(r)),
        printMasters(masterRows),
        printVersions(versionRows),
        streamFaceOwners(faceOwners),
        streamImportCounts(importCounts) {
    if (streamTo && dynamic_cast<HasMasterChunks*>(reader.get())) {
      // The rows are made while the catalog is read: they need the keyword tree first.
      if (auto* k = capability<HasKeywords>(reader)) keywords = k->keywordManager();
      streamed = std::make_unique<StreamedListingRows>();
      streamMastersAndVersions(*this, *streamTo);
    } else {
      if (auto* m = capability<HasMasters>(reader)) masters = m->masters(nullptr);
      if (auto* v = capability<HasVersions>(reader)) versions = v->versions(nullptr);
    }
    if (auto* v = capability<HasVideos>(reader)) videos = v->videos(nullptr);
    if (auto* k = capability<HasKeywords>(reader)) keywords = k->keywordManager();
    sortByUuid(masters);
    sortByUuid(versions);
    sortByUuid(videos);
  }

  std::string keywordPath(const std::string& uuid) const {
    if (!keywords) return {};
    const auto keyword = keywords->keyword(uuid);
    return keyword ? keywords->path(*keyword) : std::string{};
  }
};

// A row's fields moved in: a braced list would copy every name and text.
template <std::size_t N>
void moveFields(ListingRow& row, ListingField (&fields)[N]) {
  row.fields.reserve(N + 64);
  row.fields.assign(std::make_move_iterator(std::begin(fields)), std::make_move_iterator(std::end(fields)));
}

// What identifies a master across catalogs: the path the catalog records, else its file's name.
std::string masterMatchKey(const MasterDefinition& master) {
  return master.recordedMasterPath().value_or(master.fileName().value_or(master.uuid()));
}

ListingRow masterRow(const MasterDefinition& definition) {
  const auto* master = &definition;
  const auto recorded = master->recordedMasterPath();
  const auto path = master->masterPath();
  // Resolved: mapped onto another path, or found where it was recorded; an offline file is not
  // looked for (its recorded text may climb out of its root).
  std::error_code error;
  const bool found = path && master->pathResolution() != "offline" &&
                     (path != recorded || std::filesystem::is_regular_file(*path, error));
  ListingRow row;
  row.key = master->uuid();
  row.matchKey = masterMatchKey(*master);
  ListingField fields[] = {
      {"uuid", master->uuid(), {}},
      {"name", value(master->fileName()), {}},
      listing_detail::originalNameField(*master),
      {"path", value(recorded), {}},
      {"resolvedPath", found ? ListingValue(*path) : none(), {}},
      // How the path was found: a mapping, the catalog-relative path, a volume, or offline.
      {"resolvedBy", value(master->pathResolution()), {}},
      {"reference", master->fileIsReference(), {}},
      {"format", rawValue(master->fileFormat()), {}},
      {"raw", master->isTrulyRaw(), {}},
      {"size", value(master->fileSize()), {}},
      {"width", value(master->pixelWidth()), {}},
      {"height", value(master->pixelHeight()), {}},
      {"orientation", master->orientation() ? ListingValue(rawValue(*master->orientation())) : none(), {}},
      // The wall clock alone: the offset is listed with the versions, beside their own field.
      {"captureDate", captureDateValue(master->captureDate(), std::nullopt), {}},
      {"importSession", value(master->importUuid()), "imports"},
  };
  moveFields(row, fields);
  return row;
}

std::vector<ListingRow> masterRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  rows.reserve(source.masters.size());
  for (const auto& master : source.masters) rows.push_back(masterRow(*master));
  return rows;
}

// `make(i)` for every i below `count`, handed to `take` in order; made a chunk at a time on every
// processor, after `prepare(begin, end)` has run on this thread for the chunk.
template <typename Made>
void madeInChunks(std::size_t count, const std::function<void(std::size_t, std::size_t)>& prepare,
                  const std::function<Made(std::size_t)>& make, const std::function<void(Made)>& take) {
  constexpr std::size_t kChunk = 2048;
  std::vector<std::optional<Made>> made;
  std::vector<std::size_t> slots;
  for (std::size_t begin = 0; begin < count; begin += kChunk) {
    const std::size_t end = std::min(count, begin + kChunk);
    if (prepare) prepare(begin, end);
    made.assign(end - begin, std::nullopt);
    slots.resize(end - begin);
    for (std::size_t k = 0; k < slots.size(); ++k) slots[k] = k;
    platform::concurrentForEach(slots, [&](std::size_t k) { made[k] = make(begin + k); });
    for (auto& item : made) take(std::move(*item));
  }
}

// The rows of the masters at the indices, in that order, each made into `Made` by `finish`.
template <typename Made>
void forEachMasterRow(const ListingSource& source, const std::vector<std::size_t>& indices,
                      const std::function<Made(ListingRow)>& finish, const std::function<void(Made)>& take) {
  madeInChunks<Made>(
      indices.size(), {}, [&](std::size_t i) { return finish(masterRow(*source.masters[indices[i]])); }, take);
}

ListingRow versionRow(const ListingSource& source, const std::map<std::string, std::string>& masterKeys,
                      const VersionDefinition& versionDefinition, const std::vector<CatalogKeyword>& keywords,
                      const std::shared_ptr<const PhotoMetadata>& metadata, std::shared_ptr<MetaContainer> container);

// The match key of a version's row: its master's, then whether it is the master's own version.
template <class Keys>
std::string versionMatchKey(const Keys& masterKeys, const std::string& master, bool isMasterVersion,
                            const std::optional<std::string>& versionName) {
  const auto masterKey = masterKeys.find(master);
  return (masterKey != masterKeys.end() ? masterKey->second : master) + "|" +
         (isMasterVersion ? std::string("master") : "copy:" + versionName.value_or(""));
}

std::string versionMatchKey(const std::map<std::string, std::string>& masterKeys, const VersionDefinition& version) {
  return versionMatchKey(masterKeys, version.masterUuid(), version.isMasterVersion(), version.versionName());
}

// The rows of the versions at the indices, in that order, each made into `Made` by `finish`.
template <typename Made>
void forEachVersionRow(const ListingSource& source, const std::map<std::string, std::string>& masterKeys,
                       const std::vector<std::size_t>& indices, const std::function<Made(ListingRow)>& finish,
                       const std::function<void(Made)>& take) {
  auto* keywordReader = capability<HasKeywords>(source.reader);
  // A version's metadata container (it parses the version's packet) and its row are made on every
  // processor, as the writers make versions' containers and adjustments; its keywords and metadata
  // are asked of the reader on this thread only.
  struct Asked {
    std::vector<CatalogKeyword> keywords;
    std::shared_ptr<const PhotoMetadata> metadata;
  };
  std::vector<Asked> asked;
  std::size_t chunkBegin = 0;
  madeInChunks<Made>(
      indices.size(),
      [&](std::size_t begin, std::size_t end) {
        chunkBegin = begin;
        asked.assign(end - begin, Asked{});
        for (std::size_t i = begin; i < end; ++i) {
          const auto& version = source.versions[indices[i]];
          auto& item = asked[i - begin];
          if (keywordReader)
            if (auto found = keywordReader->keywords(version.get())) item.keywords = std::move(*found);
          item.metadata = version->metadata();
        }
      },
      [&](std::size_t i) {
        auto& item = asked[i - chunkBegin];
        const auto& version = *source.versions[indices[i]];
        // A file's metadata as the reader merged it (file, sidecars, a takeout's JSON) is the model's;
        // otherwise the container the writers make from the catalog's values.
        std::shared_ptr<MetaContainer> container;
        if (!dynamic_cast<const FinderFileMetadata*>(item.metadata.get()))
          container = MetaUtilities::makeMetaContainer(
              version, false, keywordReader ? KeywordList(item.keywords) : KeywordList{}, std::nullopt);
        auto made = finish(versionRow(source, masterKeys, version, item.keywords, item.metadata, std::move(container)));
        item = Asked{};
        return made;
      },
      take);
}

std::vector<ListingRow> versionRows(const ListingSource& source, const std::map<std::string, std::string>& masterKeys) {
  std::vector<ListingRow> rows;
  rows.reserve(source.versions.size());
  std::vector<std::size_t> all(source.versions.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  forEachVersionRow<ListingRow>(
      source, masterKeys, all, [](ListingRow row) { return row; },
      [&](ListingRow row) { rows.push_back(std::move(row)); });
  return rows;
}

// The identity of a face: its own uuid where it has one, else its person.
std::string faceKey(const DetectedFace& face) {
  const auto* object = dynamic_cast<const CatalogObject*>(&face);
  return object ? object->uuid() : face.faceUuid();
}

void streamMastersAndVersions(ListingSource& source, const ListingSink& sink) {
  auto& out = *source.streamed;
  auto* keywordReader = capability<HasKeywords>(source.reader);
  auto* inVersions = source.streamFaceOwners ? capability<HasFacesInVersions>(source.reader) : nullptr;
  auto* inMasters = source.streamFaceOwners ? capability<HasFacesInMasters>(source.reader) : nullptr;
  const std::map<std::string, std::string> noKeys;
  // A face's owner is the first of the versions (or masters) holding it, by uuid, as the whole
  // lists sorted by uuid give it.
  const auto own = [&](const DetectedFace& face, const char* section, const std::string& uuid) {
    const auto [entry, fresh] = out.faceOwners.try_emplace(faceKey(face), section, uuid);
    if (!fresh && entry->second.first == section && uuid < entry->second.second) entry->second.second = uuid;
  };
  struct Asked {
    VersionDefinitionPtr version;
    std::vector<CatalogKeyword> keywords;
    std::shared_ptr<const PhotoMetadata> metadata;
  };
  // One part with what was asked of the reader for it.
  struct Part {
    std::vector<MasterDefinitionPtr> masters;
    std::vector<Asked> versions;
  };
  // A part's rows are made and spilled while the reader reads the next one; only one part waits.
  const auto print = [&](const std::shared_ptr<Part>& part) {
    auto& asked = part->versions;
    const std::size_t masterCount = part->masters.size();
    std::vector<std::string> masterTexts(masterCount), versionTexts(asked.size());
    // The masters' and the versions' rows on one run of the processors: a run starts a thread each.
    std::vector<std::size_t> slots;
    if (source.printMasters)
      for (std::size_t i = 0; i < masterCount; ++i) slots.push_back(i);
    if (source.printVersions)
      for (std::size_t i = 0; i < asked.size(); ++i) slots.push_back(masterCount + i);
    platform::concurrentForEach(slots, [&](std::size_t slot) {
      if (slot < masterCount) {
        masterTexts[slot] = sink.rowText(masterRow(*part->masters[slot]));
        return;
      }
      auto& item = asked[slot - masterCount];
      const auto& version = *item.version;
      std::shared_ptr<MetaContainer> container;
      if (!dynamic_cast<const FinderFileMetadata*>(item.metadata.get()))
        container = MetaUtilities::makeMetaContainer(
            version, false, keywordReader ? KeywordList(item.keywords) : KeywordList{}, std::nullopt);
      versionTexts[slot - masterCount] =
          sink.rowText(versionRow(source, noKeys, version, item.keywords, item.metadata, std::move(container)));
    });
    for (std::size_t i = 0; i < masterCount; ++i) {
      const auto& master = *part->masters[i];
      out.addMaster(masterMatchKey(master), master.uuid(), masterTexts[i]);
    }
    for (std::size_t i = 0; i < asked.size(); ++i) {
      const auto& version = *asked[i].version;
      out.addVersion(version.uuid(), version.masterUuid(), version.versionName(), version.isMasterVersion(),
                     versionTexts[i]);
    }
  };
  std::future<void> printing;
  const auto waitForPrinting = [&] {
    if (printing.valid()) printing.get();
  };
  try {
    // Parts of 512 masters: two parts are alive at once (one read, one printed), and with every
    // processor's malloc arena holding its share of them, smaller parts keep the peak lower.
    forEachMasterChunk(*source.reader, nullptr, 512, [&](MasterChunk& chunk) {
      // The reader is asked on its own thread only: its keywords, metadata and faces.
      auto part = std::make_shared<Part>();
      part->masters = chunk.masters;
      for (const auto& master : chunk.masters) {
        if (source.streamImportCounts)
          if (const auto id = master->importUuid()) ++out.importCounts[*id];
        if (inMasters)
          for (const auto& face : inMasters->detectedFaces(*master))
            if (face) own(*face, "masters", master->uuid());
      }
      // The versions, master by master in uuid order, as the reader's whole list gives them.
      std::vector<const std::string*> owners;
      owners.reserve(chunk.versions.size());
      for (const auto& entry : chunk.versions) owners.push_back(&entry.first);
      std::sort(owners.begin(), owners.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
      for (const auto* owner : owners) {
        for (const auto& version : chunk.versions.at(*owner)) {
          if (!version) continue;
          Asked item;
          item.version = version;
          if (keywordReader)
            if (auto found = keywordReader->keywords(version.get())) item.keywords = std::move(*found);
          item.metadata = version->metadata();
          if (inVersions)
            for (const auto& face : inVersions->detectedFaces(*version))
              if (face) own(*face, "versions", version->uuid());
          part->versions.push_back(std::move(item));
        }
      }
      waitForPrinting();
      // The part is freed where it was printed: its masters and versions are the last of them.
      printing = std::async(std::launch::async, [&print, part = std::move(part)]() mutable {
        print(part);
        part.reset();
      });
    });
  } catch (...) {
    // The part being printed refers to this frame: it ends before the failure goes on.
    if (printing.valid()) printing.wait();
    throw;
  }
  waitForPrinting();
}

ListingRow versionRow(const ListingSource& source, const std::map<std::string, std::string>& masterKeys,
                      const VersionDefinition& versionDefinition, const std::vector<CatalogKeyword>& keywords,
                      const std::shared_ptr<const PhotoMetadata>& metadata, std::shared_ptr<MetaContainer> container) {
  const auto* version = &versionDefinition;
  std::vector<std::string> paths, people;
  for (const auto& keyword : keywords) {
    const auto path = source.keywords ? source.keywords->path(keyword) : keyword.name.value_or("-");
    paths.push_back(path);
    if (keyword.type == CatalogKeywordType::person) people.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  std::sort(people.begin(), people.end());

  const auto* merged = dynamic_cast<const FinderFileMetadata*>(metadata.get());
  const auto first = [&](auto fromMetadata, auto fromContainer) -> ListingValue {
    if (metadata)
      if (auto v = fromMetadata(*metadata)) return value(v);
    if (container) return value(fromContainer(*container));
    return none();
  };
  const IPTC* iptc = merged && merged->iptc         ? &*merged->iptc
                     : container && container->iptc ? &*container->iptc
                                                    : nullptr;
  const EXIF* exif = merged && merged->exif         ? &*merged->exif
                     : container && container->exif ? &*container->exif
                                                    : nullptr;
  const auto iptcText = [&](auto member) -> ListingValue { return iptc ? value(member(*iptc)) : none(); };
  const auto exifValue = [&](auto member) -> ListingValue { return exif ? value(member(*exif)) : none(); };

  std::optional<std::int64_t> orientation;
  if (exif && exif->image.orientation) orientation = rawValue(*exif->image.orientation);
  if (!orientation && merged && merged->orientation) orientation = rawValue(*merged->orientation);
  if (!orientation && version->masterOrientation()) orientation = rawValue(*version->masterOrientation());

  const auto master = version->masterUuid();
  ListingRow row;
  row.key = version->uuid();
  row.matchKey = versionMatchKey(masterKeys, *version);
  ListingField fields[] = {
      {"uuid", version->uuid(), {}},
      {"master", master, "masters"},
      {"name", value(version->versionName()), {}},
      {"isMaster", version->isMasterVersion(), {}},
      {"rating",
       first([](const PhotoMetadata& m) { return m.starRating(); }, [](const MetaContainer& c) { return c.rating; }),
       {}},
      {"favorite",
       first([](const PhotoMetadata& m) { return m.favorite(); }, [](const MetaContainer& c) { return c.favorite; }),
       {}},
      {"flag", flagText(version->flagStatus()), {}},
      {"label", lowercase(name(version->colorTag())), {}},
      {"title",
       first([](const PhotoMetadata& m) { return m.title(); }, [](const MetaContainer& c) { return c.title; }),
       {}},
      // An empty caption says nothing either (some containers give one for none).
      {"caption",
       first([](const PhotoMetadata& m) { return nonEmpty(m.caption()); },
             [](const MetaContainer& c) { return nonEmpty(c.description); }),
       {}},
      // An empty creator list joins to an empty text, which names no one: listed as none.
      {"creator",
       first([](const PhotoMetadata& m) { return nonEmpty(m.creator()); },
             [](const MetaContainer& c) { return nonEmpty(c.creator); }),
       {}},
      {"copyright",
       first([](const PhotoMetadata& m) { return m.copyright(); }, [](const MetaContainer& c) { return c.rights; }),
       {}},
      {"usageTerms",
       first([](const PhotoMetadata& m) { return m.usageTerms(); },
             [](const MetaContainer& c) { return c.usageTerms; }),
       {}},
      {"headline", iptcText([](const IPTC& i) { return i.content.headline; }), {}},
      {"location", iptcText([](const IPTC& i) { return i.image.location; }), {}},
      {"city", iptcText([](const IPTC& i) { return i.image.city; }), {}},
      {"state", iptcText([](const IPTC& i) { return i.image.stateProvince; }), {}},
      {"country", iptcText([](const IPTC& i) { return i.image.country; }), {}},
      {"countryCode", iptcText([](const IPTC& i) { return i.image.countryIsoCode; }), {}},
      {"jobIdentifier", iptcText([](const IPTC& i) { return i.status.jobIdentifier; }), {}},
      {"instructions", iptcText([](const IPTC& i) { return i.status.instructions; }), {}},
      {"source", iptcText([](const IPTC& i) { return i.status.source; }), {}},
      // An empty list names nothing either; readers differ in giving one or none. A credit line is
      // one text in IPTC and XMP: a list joins as the writers join it.
      {"creditLine", iptcText([](const IPTC& i) { return joinedText(nonEmpty(i.status.creditLine)); }), {}},
      {"category", iptcText([](const IPTC& i) { return i.content.category; }), {}},
      {"supplementalCategories",
       iptcText([](const IPTC& i) { return nonEmpty(i.content.otherCategories); }),
       {},
       false},
      {"intellectualGenre", iptcText([](const IPTC& i) { return nonEmpty(i.image.intellectualGenre); }), {}},
      {"scene", iptcText([](const IPTC& i) { return nonEmpty(i.image.iptcScene); }), {}, false},
      {"subjectCode", iptcText([](const IPTC& i) { return nonEmpty(i.content.subjectCode); }), {}, false},
      {"creatorAddress", iptcText([](const IPTC& i) { return i.contact.address; }), {}},
      {"creatorCity", iptcText([](const IPTC& i) { return i.contact.city; }), {}},
      {"creatorRegion", iptcText([](const IPTC& i) { return i.contact.stateProvince; }), {}},
      {"creatorPostalCode", iptcText([](const IPTC& i) { return i.contact.postalCode; }), {}},
      {"creatorCountry", iptcText([](const IPTC& i) { return i.contact.country; }), {}},
      {"creatorPhone", iptcText([](const IPTC& i) { return i.contact.phone; }), {}},
      {"creatorEmail", iptcText([](const IPTC& i) { return i.contact.email; }), {}},
      {"creatorUrl", iptcText([](const IPTC& i) { return i.contact.website; }), {}},
      {"keywords", paths, {}},
      {"people", people, {}},
      {"captureDate", captureDateValue(version->captureDate(), version->captureDateOffset()), {}},
      {"captureDateOffset", offsetValue(version->captureDateOffset()), {}},
      {"timeZone", exif && exif->timezone ? ListingValue(exif->timezone->identifier) : none(), {}},
      {"latitude", exifValue([](const EXIF& e) { return e.gps.signedLatitude(); }), {}},
      {"longitude", exifValue([](const EXIF& e) { return e.gps.signedLongitude(); }), {}},
      {"altitude", exifValue([](const EXIF& e) { return e.gps.altitude; }), {}},
      {"make", exifValue([](const EXIF& e) { return e.photo.make; }), {}},
      {"camera", exifValue([](const EXIF& e) { return e.photo.model; }), {}},
      {"lens", exifValue([](const EXIF& e) { return e.photo.lens; }), {}},
      {"aperture", exifValue([](const EXIF& e) { return e.exposure.aperture; }), {}},
      {"shutter", exifValue([](const EXIF& e) { return e.exposure.exposureTime; }), {}},
      {"iso", exifValue([](const EXIF& e) { return e.exposure.ISO; }), {}},
      {"focalLength", exifValue([](const EXIF& e) { return e.photo.focalLength; }), {}},
      {"flash", exifValue([](const EXIF& e) { return std::optional<std::int64_t>(e.flash.flashCode()); }), {}},
      {"orientation", value(orientation), {}},
      {"rotation", value(version->rotation()), {}},
      {"width", value(version->pixelWidth()), {}},
      {"height", value(version->pixelHeight()), {}},
  };
  moveFields(row, fields);
  listing_detail::insertFieldsAfter(row.fields, "creatorUrl", listing_detail::iptcDetailFields(iptc));
  listing_detail::insertFieldsAfter(row.fields, "flash", listing_detail::exifDetailFields(exif));
  listing_detail::insertFieldsAfter(row.fields, "people", {listing_detail::peopleShownField(iptc, keywords)});
  auto created = listing_detail::dateCreatedField(iptc, exif, version->captureDate(), version->captureDateOffset());
  listing_detail::insertFieldsAfter(row.fields, "event", {std::move(created)});
  if (const auto stack = version->adjustments())
    addAdjustments(row.fields, *stack, version->masterFileWidth(), version->masterFileHeight());
  return row;
}

// Folders, album sets and projects: "folders" rows; their match key is the path of names.
std::vector<ListingRow> folderRows(const ListingSource& source, std::map<std::string, std::string>& names,
                                   std::map<std::string, std::optional<std::string>>& parents) {
  std::vector<ListingRow> rows;
  const auto add = [&](const Organizable& item, const std::string& kind) {
    names[item.uuid()] = item.name();
    parents[item.uuid()] = item.parentUuid();
    ListingRow row;
    row.key = item.uuid();
    row.fields = {{"uuid", item.uuid(), {}},
                  {"kind", kind, {}},
                  {"name", item.name(), {}},
                  {"parent", value(item.parentUuid()), "folders"}};
    rows.push_back(std::move(row));
  };
  if (auto* folders = capability<HasOrganizationFolders>(source.reader)) {
    auto list = folders->organizationFolders();
    sortByUuid(list);
    for (const auto& folder : list)
      if (folder) add(*folder, "folder");
  }
  if (auto* projects = capability<HasProjects>(source.reader)) {
    auto list = projects->projects();
    sortByUuid(list);
    for (const auto& project : list)
      if (project) add(*project, "project");
  }
  return rows;
}

// "Trips/Portugal": the names from the top folder down; a loop or an unknown parent ends the walk.
std::string organizablePath(const std::string& name, std::optional<std::string> parent,
                            const std::map<std::string, std::string>& names,
                            const std::map<std::string, std::optional<std::string>>& parents) {
  std::string path = name;
  std::set<std::string> visited;
  while (parent && visited.insert(*parent).second) {
    const auto found = names.find(*parent);
    if (found == names.end()) break;
    path = found->second + "/" + path;
    const auto up = parents.find(*parent);
    parent = up == parents.end() ? std::nullopt : up->second;
  }
  return path;
}

std::vector<ListingRow> albumRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  if (auto* albums = capability<HasAlbums>(source.reader)) {
    auto list = albums->albums();
    sortByUuid(list);
    for (const auto& album : list) {
      ListingRow row;
      row.key = album->uuid();
      row.fields = {{"uuid", album->uuid(), {}},
                    {"kind", std::string("album"), {}},
                    {"name", album->name(), {}},
                    {"parent", value(album->parentUuid()), "folders"},
                    // In the album's own order; a set where the catalog keeps no order of its own.
                    // An album may hold videos beside its photos, named by the video or by its version.
                    {"members", album->orderedVersionsUuids(), "versions,videos,videoVersions",
                     album->keepsMemberOrder()},
                    {"query", none(), {}}};
      rows.push_back(std::move(row));
    }
  }
  if (auto* smart = capability<HasSmartAlbums>(source.reader)) {
    auto list = smart->smartAlbums();
    sortByUuid(list);
    for (const auto& album : list) {
      ListingRow row;
      row.key = album->uuid();
      row.fields = {{"uuid", album->uuid(), {}}, {"kind", std::string("smart"), {}},
                    {"name", album->name(), {}}, {"parent", value(album->parentUuid()), "folders"},
                    {"members", none(), {}},     {"query", album->queryString(), {}}};
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::vector<ListingRow> stackRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  auto* stacks = capability<HasStacks>(source.reader);
  if (!stacks) return rows;
  auto list = stacks->stacks();
  sortByUuid(list);
  for (const auto& stack : list) {
    ListingRow row;
    row.key = stack->uuid();
    row.fields = {{"uuid", stack->uuid(), {}},
                  {"expanded", stack->isExpanded(), {}},
                  // A stack may hold a video beside its photos, named by the video or by its version.
                  {"members", stack->versionUuids(), "versions,videos,videoVersions"}};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ListingRow> keywordRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  if (!source.keywords) return rows;
  for (const auto& keyword : source.keywords->allKeywords()) {
    const auto path = source.keywords->path(keyword);
    ListingRow row;
    row.key = path + "\x1f" + keyword.uuid();
    row.matchKey = path;
    row.fields = {
        {"uuid", keyword.uuid(), {}},
        {"path", path, {}},
        {"person", keyword.type == CatalogKeywordType::person, {}},
        {"referenced", keyword.isReferenced, {}},
        {"synonyms", keyword.synonyms, {}},
        {"includeOnExport", keyword.includeOnExport, {}},
    };
    listing_detail::insertFieldsAfter(row.fields, "includeOnExport", listing_detail::keywordExportFields(keyword));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ListingRow> faceRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  auto* faces = capability<HasFaces>(source.reader);
  if (!faces) return rows;
  // Where a face lies: its own record says so, else the reader's faces of each version or master.
  std::map<std::string, std::pair<std::string, std::string>> owners;
  if (source.streamed) owners = source.streamed->faceOwners;
  if (auto* inVersions = capability<HasFacesInVersions>(source.reader); inVersions && !source.streamed) {
    for (const auto& version : source.versions)
      for (const auto& face : inVersions->detectedFaces(*version))
        if (face) owners.emplace(faceKey(*face), std::pair<std::string, std::string>("versions", version->uuid()));
  }
  if (auto* inMasters = capability<HasFacesInMasters>(source.reader); inMasters && !source.streamed) {
    for (const auto& master : source.masters)
      for (const auto& face : inMasters->detectedFaces(*master))
        if (face) owners.emplace(faceKey(*face), std::pair<std::string, std::string>("masters", master->uuid()));
  }
  std::set<std::string> videos;
  for (const auto& video : source.videos) videos.insert(video->uuid());
  for (const auto& face : faces->detectedFaces()) {
    if (!face) continue;
    const auto key = faceKey(*face);
    // On the image as shown, so that one face reads alike from every kind of catalog.
    const auto rect = face->shownRect();
    std::optional<std::string> owner;
    std::string ownerSection = "versions";
    if (const auto* inVersion = dynamic_cast<const DetectedFaceInVersion*>(face.get())) {
      owner = inVersion->versionId();
    } else if (const auto* inMaster = dynamic_cast<const DetectedFaceInMaster*>(face.get())) {
      owner = inMaster->masterId();
      ownerSection = "masters";
    } else if (const auto found = owners.find(key); found != owners.end()) {
      ownerSection = found->second.first;
      owner = found->second.second;
    }
    // Photos finds people in videos too: such a face lies on the video's row.
    if (owner && ownerSection == "masters" && videos.count(*owner)) ownerSection = "videos";
    const auto person = face->faceUuid();
    const auto personPath = source.keywordPath(person);
    ListingRow row;
    row.key = key;
    row.fields = {
        {"id", key, {}},
        {ownerSection.substr(0, ownerSection.size() - 1), value(owner), ownerSection},
        {"person", person.empty() ? none() : ListingValue(person), "keywords"},
        {"personName", personPath.empty() ? none() : ListingValue(personPath), {}},
        {"x", rect.minX(), {}},
        {"y", rect.minY(), {}},
        {"width", rect.width(), {}},
        {"height", rect.height(), {}},
        {"rotation", static_cast<std::int64_t>(face->rotation()), {}},
        {"confidence", value(face->confidence()), {}},
    };
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ListingRow> peopleRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  auto* people = capability<HasPeople>(source.reader);
  if (!people) return rows;
  for (const auto& person : people->people()) {
    if (!person) continue;
    ListingRow row;
    row.key = person->uuid();
    row.matchKey = person->name();
    row.fields = {{"uuid", person->uuid(), {}}, {"name", person->name(), {}}};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ListingRow> importRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  auto* imports = capability<HasImportSessions>(source.reader);
  if (!imports) return rows;
  std::map<std::string, std::int64_t> counts;
  if (source.streamed) counts = source.streamed->importCounts;
  for (const auto& master : source.masters)
    if (const auto id = master->importUuid()) ++counts[*id];
  for (const auto& session : imports->importSessions()) {
    if (!session) continue;
    ListingRow row;
    row.key = session->uuid();
    row.fields = {{"uuid", session->uuid(), {}},
                  {"date", dateValue(session->importDate()), {}},
                  {"masters", counts[session->uuid()], {}}};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ListingRow> timelineRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  auto* timeline = capability<HasTimeline>(source.reader);
  if (!timeline) return rows;
  for (const auto& day : timeline->getPhotoDates()) {
    ListingRow row;
    row.key = utcText(day.date);
    row.matchKey = row.key;
    row.fields = {{"date", row.key, {}}, {"count", day.count, {}}};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ListingRow> volumeRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  auto* volumes = capability<HasVolumes>(source.reader);
  if (!volumes) return rows;
  for (const auto& volume : volumes->fileVolumes()) {
    ListingRow row;
    row.key = volume->url();
    row.matchKey = row.key;
    row.fields = {
        {"url", volume->url(), {}}, {"online", volume->isOnline(), {}}, {"masters", volumes->masterCount(*volume), {}}};
    rows.push_back(std::move(row));
  }
  return rows;
}

// One row per preview of each version, previews from the smallest quality up.
std::vector<ListingRow> previewRows(const ListingSource& source) {
  std::vector<ListingRow> rows;
  auto* previews = capability<HasPreviews>(source.reader);
  if (!previews) return rows;
  for (const auto& version : source.versions) {
    auto found = previews->allPreviews(*version);
    if (!found) continue;
    std::stable_sort(found->begin(), found->end(), [](const auto& a, const auto& b) {
      return static_cast<int>(a.quality()) < static_cast<int>(b.quality());
    });
    int index = 0;
    for (const auto& preview : *found) {
      const auto size = preview.size();
      ListingRow row;
      char position[16];
      std::snprintf(position, sizeof position, "%04d", index++);
      row.key = version->uuid() + "\x1f" + position;
      row.fields = {
          {"version", version->uuid(), "versions"},
          {"quality", text(preview.quality()), {}},
          {"type", rawValue(preview.imageType()), {}},
          {"width", size ? ListingValue(size->width) : none(), {}},
          {"height", size ? ListingValue(size->height) : none(), {}},
          {"bytes", preview.data() ? ListingValue(static_cast<std::int64_t>(preview.data()->size())) : none(), {}},
          {"path", value(preview.path()), {}},
      };
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// The text of a row's field in match-key form: references become their rows' match keys.
std::string matchText(const CatalogListing& listing, const ListingRow& row, const std::string& name) {
  const auto* field = row.field(name);
  if (!field) return {};
  if (const auto* text = std::get_if<std::string>(&field->value))
    return field->references.empty() ? *text : listing.matchKey(field->references, *text);
  if (const auto* list = std::get_if<std::vector<std::string>>(&field->value)) {
    std::string joined;
    for (const auto& item : *list) {
      if (!joined.empty()) joined += ",";
      joined += field->references.empty() ? item : listing.matchKey(field->references, item);
    }
    return joined;
  }
  return listingValueText(field->value);
}

}  // namespace

const ListingField* ListingRow::field(std::string_view name) const {
  for (const auto& field : fields)
    if (field.name == name) return &field;
  return nullptr;
}

const ListingSection* CatalogListing::section(std::string_view name) const {
  for (const auto& section : sections)
    if (section.name == name) return &section;
  return nullptr;
}

std::string CatalogListing::matchKey(const std::string& section, const std::string& identifier) const {
  for (std::size_t from = 0; from <= section.size();) {
    const auto to = std::min(section.find(',', from), section.size());
    const auto keys = matchKeys.find(section.substr(from, to - from));
    if (keys != matchKeys.end())
      if (const auto key = keys->second.find(identifier); key != keys->second.end()) return key->second;
    from = to + 1;
  }
  return identifier;
}

void CatalogListing::refreshVideoVersionKeys() {
  auto& keys = matchKeys["videoVersions"];
  keys.clear();
  const auto& videoKeys = matchKeys["videos"];
  for (const auto& [version, owner] : videoVersions)
    if (const auto video = videoKeys.find(owner.first); video != videoKeys.end())
      keys[version] = video->second + owner.second;
}

const std::vector<std::string>& catalogListingSections() {
  static const std::vector<std::string> sections{"masters",  "versions", "videos", "albums",  "folders",  "stacks",
                                                 "keywords", "faces",    "people", "imports", "timeline", "volumes"};
  return sections;
}

const std::vector<std::string>& optInCatalogListingSections() {
  static const std::vector<std::string> sections{"previews"};
  return sections;
}

namespace {

// A listing whose masters and versions sections may be left without rows (`deferred`): their order
// is kept instead, and the rows are made while they are written, the bulk of a large catalog's
// listing.
struct PlannedListing {
  PlannedListing(const CatalogHelperPtr& reader, const ListingSink* streamTo, bool masterRows, bool versionRows,
                 bool faceOwners, bool importCounts)
      : source(reader, streamTo, masterRows, versionRows, faceOwners, importCounts) {}
  ListingSource source;
  CatalogListing listing;
  bool deferred = false;
  std::vector<std::size_t> masterOrder;
  std::vector<std::size_t> versionOrder;
};

struct Keyed {
  std::string matchKey, key;
  std::size_t index;
};

// The order of rows with these keys and their unique match keys (into `matchKeys`), exactly as
// sortRows and makeMatchKeysUnique would give them for whole rows.
// Without `matchKeys` only the order is made.
template <class Keys = std::map<std::string, std::string>>
std::vector<std::size_t> deferredOrder(std::vector<Keyed> keys, Keys* matchKeys = nullptr) {
  std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    return a.matchKey != b.matchKey ? a.matchKey < b.matchKey : a.key < b.key;
  });
  std::vector<std::size_t> order;
  order.reserve(keys.size());
  // Sorted, a repeated match key follows its first: counting the run numbers its copies.
  int count = 1;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto& keyed = keys[i];
    order.push_back(keyed.index);
    const bool nextRepeats = i + 1 < keys.size() && keys[i + 1].matchKey == keyed.matchKey;
    if (matchKeys) {
      if (count > 1) keyed.matchKey += "#" + std::to_string(count);
      (*matchKeys)[std::move(keyed.key)] = std::move(keyed.matchKey);
    }
    count = nextRepeats ? count + 1 : 1;
  }
  return order;
}

std::unique_ptr<PlannedListing> planListing(const CatalogHelperPtr& reader, const std::set<std::string>& sections,
                                            bool defer, const ListingSink* streamTo = nullptr) {
  const auto& known = catalogListingSections();
  const auto& optIn = optInCatalogListingSections();
  for (const auto& name : sections) {
    if (std::find(known.begin(), known.end(), name) == known.end() &&
        std::find(optIn.begin(), optIn.end(), name) == optIn.end())
      throw std::invalid_argument("unknown listing section " + name);
  }
  const auto wanted = [&](const std::string& name) {
    const bool isOptIn = std::find(optIn.begin(), optIn.end(), name) != optIn.end();
    return (sections.empty() && !isOptIn) || sections.count(name) > 0;
  };

  // Streamed, the masters' and versions' rows are made before any other section is read: a
  // section made after the last one asked for changes nothing printed, and is not made.
  static const std::vector<std::string> madeInOrder{"masters",  "versions", "videos",  "folders", "keywords",
                                                    "albums",   "stacks",   "faces",   "people",  "imports",
                                                    "timeline", "volumes",  "previews"};
  std::size_t lastAsked = 0;
  for (std::size_t i = 0; i < madeInOrder.size(); ++i)
    if (wanted(madeInOrder[i])) lastAsked = i;
  const auto madeIfStreamed = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(madeInOrder.begin(), madeInOrder.end(), name) - madeInOrder.begin()) <=
           lastAsked;
  };

  // The previews are made from the versions themselves: a listing of them holds the versions.
  auto plan =
      std::make_unique<PlannedListing>(reader, defer && !wanted("previews") ? streamTo : nullptr, wanted("masters"),
                                       wanted("versions"), madeIfStreamed("faces"), madeIfStreamed("imports"));
  const ListingSource& source = plan->source;
  std::map<std::string, std::vector<ListingRow>> built;
  CatalogListing& listing = plan->listing;
  const auto keep = [&](const std::string& name, std::vector<ListingRow> rows) {
    sortRows(rows);
    makeMatchKeysUnique(rows);
    auto& keys = listing.matchKeys[name];
    for (const auto& row : rows) {
      const auto* id = row.field("uuid");
      const auto* text = id ? std::get_if<std::string>(&id->value) : nullptr;
      keys[text ? *text : row.key] = row.matchKey;
    }
    built[name] = std::move(rows);
  };

  const std::size_t lastWanted = defer && source.streamed ? lastAsked : madeInOrder.size();
  const auto made = [&](const std::string& name) {
    const auto at = std::find(madeInOrder.begin(), madeInOrder.end(), name) - madeInOrder.begin();
    return static_cast<std::size_t>(at) <= lastWanted;
  };

  // Sections whose match keys others refer to come first: masters, folders, keywords, versions.
  if (defer && source.streamed) {
    plan->deferred = true;
    // The rows name their masters by uuid: the match keys serve only sections made later.
    if (made("videos"))
      plan->source.streamed->order(&listing.matchKeys["masters"], &listing.matchKeys["versions"]);
    else
      plan->source.streamed->order(nullptr, nullptr);
  } else if (defer) {
    plan->deferred = true;
    std::vector<Keyed> keys;
    keys.reserve(source.masters.size());
    for (std::size_t i = 0; i < source.masters.size(); ++i)
      keys.push_back({masterMatchKey(*source.masters[i]), source.masters[i]->uuid(), i});
    plan->masterOrder = deferredOrder(std::move(keys), &listing.matchKeys["masters"]);
    keys.clear();
    keys.reserve(source.versions.size());
    for (std::size_t i = 0; i < source.versions.size(); ++i)
      keys.push_back(
          {versionMatchKey(listing.matchKeys["masters"], *source.versions[i]), source.versions[i]->uuid(), i});
    plan->versionOrder = deferredOrder(std::move(keys), &listing.matchKeys["versions"]);
  } else {
    keep("masters", masterRows(source));
    keep("versions", versionRows(source, listing.matchKeys["masters"]));
  }
  if (made("videos")) {
    keep("videos", listing_detail::videoRows(reader, source.videos, source.keywords));
    // Albums and stacks of some catalogs name a video by its version: each such version is known by
    // its video's row, a copy by that row and its name, as a photo's copy is.
    if (auto* videoVersions = capability<HasVideoVersions>(reader)) {
      const auto& videoKeys = listing.matchKeys["videos"];
      for (const auto& version : videoVersions->videoVersions(nullptr)) {
        if (!version || videoKeys.count(version->uuid()) || !videoKeys.count(version->masterUuid())) continue;
        listing.videoVersions[version->uuid()] = {
            version->masterUuid(), version->isMasterVersion() ? "" : "|copy:" + version->versionName().value_or("")};
      }
      listing.refreshVideoVersionKeys();
    }
  }

  std::map<std::string, std::string> names;
  std::map<std::string, std::optional<std::string>> parents;
  if (made("folders")) {
    auto folders = folderRows(source, names, parents);
    for (auto& row : folders) {
      const auto* name = row.field("name");
      const auto* parent = row.field("parent");
      const auto* parentId = parent ? std::get_if<std::string>(&parent->value) : nullptr;
      row.matchKey = organizablePath(std::get<std::string>(name->value),
                                     parentId ? std::optional<std::string>(*parentId) : std::nullopt, names, parents);
    }
    keep("folders", std::move(folders));
  }
  if (made("keywords")) keep("keywords", keywordRows(source));

  if (made("albums")) {
    auto albums = albumRows(source);
    for (auto& row : albums) {
      const auto* parent = row.field("parent");
      const auto* parentId = parent ? std::get_if<std::string>(&parent->value) : nullptr;
      row.matchKey = std::get<std::string>(row.field("kind")->value) + ":" +
                     organizablePath(std::get<std::string>(row.field("name")->value),
                                     parentId ? std::optional<std::string>(*parentId) : std::nullopt, names, parents);
    }
    keep("albums", std::move(albums));
  }

  if (made("stacks")) {
    auto stacks = stackRows(source);
    for (auto& row : stacks) row.matchKey = matchText(listing, row, "members");
    keep("stacks", std::move(stacks));
  }

  if (made("faces")) {
    auto faces = faceRows(source);
    for (auto& row : faces) {
      // One in a video is told apart from a photo's: a destination may keep regions on photos only.
      const auto* owner = row.field("version") ? row.field("version") : row.field("master");
      if (!owner && (owner = row.field("video"))) row.matchKey = "video:";
      row.matchKey += (owner ? matchText(listing, row, owner->name) : std::string()) + "|" +
                     matchText(listing, row, "personName") + "|" + matchText(listing, row, "x") + "," +
                     matchText(listing, row, "y");
    }
    keep("faces", std::move(faces));
  }
  if (made("people")) keep("people", peopleRows(source));

  if (made("imports")) {
    auto imports = importRows(source);
    for (auto& row : imports) row.matchKey = matchText(listing, row, "date");
    keep("imports", std::move(imports));
  }

  if (made("timeline")) keep("timeline", timelineRows(source));
  if (made("volumes")) keep("volumes", volumeRows(source));
  if (wanted("previews")) {
    auto previews = previewRows(source);
    for (auto& row : previews)
      row.matchKey = matchText(listing, row, "version") + "|" + matchText(listing, row, "quality");
    keep("previews", std::move(previews));
  }

  // A section is printed when the reader has its capability, even with no rows.
  const std::map<std::string, bool> adopted{
      {"masters", capability<HasMasters>(reader) != nullptr},
      {"versions", capability<HasVersions>(reader) != nullptr},
      {"videos", capability<HasVideos>(reader) != nullptr},
      {"albums", capability<HasAlbums>(reader) || capability<HasSmartAlbums>(reader)},
      {"folders", capability<HasOrganizationFolders>(reader) || capability<HasProjects>(reader)},
      {"stacks", capability<HasStacks>(reader) != nullptr},
      {"keywords", capability<HasKeywords>(reader) != nullptr},
      {"faces", capability<HasFaces>(reader) != nullptr},
      {"people", capability<HasPeople>(reader) != nullptr},
      {"imports", capability<HasImportSessions>(reader) != nullptr},
      {"timeline", capability<HasTimeline>(reader) != nullptr},
      {"volumes", capability<HasVolumes>(reader) != nullptr},
      {"previews", capability<HasPreviews>(reader) != nullptr},
  };
  std::vector<std::string> order = known;
  order.insert(order.end(), optIn.begin(), optIn.end());
  for (const auto& name : order) {
    if (!wanted(name) || !adopted.at(name)) continue;
    listing.sections.push_back({name, std::move(built[name])});
  }
  return plan;
}

void writePlanned(const PlannedListing& plan, ListingSink& sink) {
  auto* streamed = plan.source.streamed.get();
  for (const auto& section : plan.listing.sections) {
    if (streamed && section.name == "masters") {
      sink.section(section.name, streamed->masterCount());
      for (std::size_t i = 0; i < streamed->masterCount(); ++i) sink.put(streamed->masterText(i));
      continue;
    }
    if (streamed && section.name == "versions") {
      sink.section(section.name, streamed->versionCount());
      for (std::size_t i = 0; i < streamed->versionCount(); ++i) sink.put(streamed->versionText(i));
      continue;
    }
    if (plan.deferred && section.name == "masters") {
      sink.section(section.name, plan.masterOrder.size());
      forEachMasterRow<std::string>(
          plan.source, plan.masterOrder, [&](const ListingRow& row) { return sink.rowText(row); },
          [&](const std::string& text) { sink.put(text); });
      continue;
    }
    if (plan.deferred && section.name == "versions") {
      sink.section(section.name, plan.versionOrder.size());
      const auto masters = plan.listing.matchKeys.find("masters");
      const std::map<std::string, std::string> none;
      forEachVersionRow<std::string>(
          plan.source, masters != plan.listing.matchKeys.end() ? masters->second : none, plan.versionOrder,
          [&](const ListingRow& row) { return sink.rowText(row); }, [&](const std::string& text) { sink.put(text); });
      continue;
    }
    sink.section(section.name, section.rows.size());
    for (const auto& row : section.rows) sink.put(sink.rowText(row));
  }
  sink.finish();
}

}  // namespace

CatalogListing catalogListing(const CatalogHelperPtr& reader, const std::set<std::string>& sections) {
  return std::move(planListing(reader, sections, false)->listing);
}

void writeListingText(const CatalogHelperPtr& reader, const std::set<std::string>& sections, std::ostream& out) {
  const auto sink = textListingSink(out);
  const auto plan = planListing(reader, sections, true, sink.get());
  writePlanned(*plan, *sink);
}

void writeListingJSON(const CatalogHelperPtr& reader, const std::set<std::string>& sections, std::ostream& out,
                      const std::vector<std::pair<std::string, std::string>>& head) {
  const auto sink = jsonListingSink(out, head);
  const auto plan = planListing(reader, sections, true, sink.get());
  writePlanned(*plan, *sink);
}

}  // namespace tremoline::kit
