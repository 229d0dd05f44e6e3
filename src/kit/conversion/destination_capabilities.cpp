/*
 * Builds a table with one row per destination catalog kind and generation. Each row lists the
 * features that destination cannot take over whole, with wording for the user, the listing fields
 * each loss explains, and the tests or item lists that find the affected objects of a run. Small
 * builders make the losses several destinations share, and row builders for folder trees,
 * Lightroom, Capture One, Luminar and Apple Photos join them with their own entries. `all` builds
 * the rows once, `of` picks one by kind and generation, and `loss` and `keeps` query it. Row order
 * matters: it decides which generation stands in for an unlisted one.
 */
#include "kit/conversion/destination_capabilities.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <type_traits>

#include "kit/adjustments/captureone_develop_losses.h"
#include "kit/adjustments/develop_loss_words.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/secondary_adjustments.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_loss_items.h"
#include "kit/conversion/file_geometry.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/conversion/master_pairs.h"
#include "kit/model/keywords.h"
#include "kit/model/smart_album_rules.h"

namespace tremoline::kit {

namespace {

using Feature = DestinationFeature;
using namespace loss_items;

// The listing's groups of develop values.
std::vector<LossField> developFields() {
  // Each group name becomes a wildcard over its values: "crop" gives "crop.*". The folder trees
  // and Luminar Neo, which take over no develop settings, use this whole list. Rows that carry
  // part of an edit name their fields one by one instead, so that a difference in a carried value
  // is not put down to a known loss.
  std::vector<LossField> fields;
  for (const char* group :
       {"crop",    "straighten", "flip",       "preset", "light",         "color",     "whiteBalance",
        "details", "structure",  "effects",    "curves", "blackAndWhite", "hsl",       "colorGrading",
        "levels",  "vignette",   "devignette", "redEye", "local",         "gradients", "radialGradients",
        "brushes"})
    fields.push_back({"versions", std::string(group) + ".*"});
  // This is one field and not a group, so it is added without the ".*" the loop appends.
  fields.push_back({"versions", "unsupportedAdjustments"});
  return fields;
}

// The values of Photos' own black and white, which a mix of channels has no place for.
std::vector<LossField> photosBlackAndWhiteFields() {
  // The names come out as "blackAndWhite.strength" and so on. The channel mix is not among them,
  // because the Lightroom row reports no loss of a mix; the Capture One and Luminar rows add
  // "blackAndWhite.mix" beside these themselves.
  std::vector<LossField> fields;
  for (const char* field : {"strength", "tone", "neutralGamma", "grain", "color"})
    fields.push_back({"versions", std::string("blackAndWhite.") + field});
  return fields;
}

// The loss reaches past the rows of faces and people. A person also shows in the people of a
// version or video and in the person mark of a keyword, so those columns are listed too, with the
// person scope, and their differences are explained by this one entry.
DestinationLoss facesLoss(std::string reason) {
  return {Feature::faces,
          "Face regions and people",
          std::move(reason),
          {{"faces", "", "", false, LossScope::person},
           {"people", ""},
           {"versions", "people", "", false, LossScope::person},
           {"videos", "people", "", false, LossScope::person},
           {"keywords", "person", "", false, LossScope::person}}};
}

// A person keyword of a photo becomes one of the names of people Luminar keeps, which are the
// persons the photo shows.
DestinationLoss luminarFacesLoss() {
  // Starts from the shared face loss, so a field added there reaches Luminar as well, and then
  // adds the one column that only this row counts among its people.
  auto loss = facesLoss(
      "Luminar has no faces: only the names of the people on a photo are kept in the migration "
      "database");
  // The Capture One and Apple Photos rows report this column through an entry of their own,
  // `peopleShownLoss`. That is why it is added here and does not belong in `facesLoss`, where
  // those two rows would explain it twice.
  loss.fields.push_back({"versions", "peopleShown", "", false, LossScope::person});
  return loss;
}

// The regions of people found in videos; a face row on a video has a match key of "video:...".
DestinationLoss videoRegionsLoss(std::string reason) {
  // The "video:" key limits the entry to face rows of videos, so a difference in a photo's face
  // row is not excused by it. The closing `true` marks the loss as partial, since the regions on
  // photos do arrive.
  DestinationLoss loss{Feature::faces, "Face regions in videos", std::move(reason), {{"faces", "", "video:"}}, {}, true};
  // Names the affected videos for the report. The folder tree with sidecars calls the same item
  // function, but joins its result with the unnamed faces.
  loss.itemsOf = videoFaceItems;
  return loss;
}

// The "smart:" key keeps the entry to the smart albums among the album rows, so a missing ordinary
// album is not explained by it. Used as it is, it stands for all smart albums; the Lightroom and
// Capture One builders below narrow it by setting `itemsOf`.
DestinationLoss smartAlbumsLoss(std::string what, std::string reason) {
  return {Feature::smartAlbums, std::move(what), std::move(reason), {{"albums", "", "smart:"}}};
}

// The writers of Lightroom and Capture One write the smart albums whose rules are in their own
// notation: only the others are lost. Lightroom's rules are kept word for word, and a copied file
// lies in a folder of the new layout, which a rule naming the source's folders does not name.
DestinationLoss lightroomSmartAlbumsLoss() {
  // The wording covers two separate cases, smart albums from another application and folder rules
  // after a copy. The function set below decides which of them applies to a given run.
  auto loss = smartAlbumsLoss(
      "Smart albums of other applications, and smart collections whose rules name a folder when the files are copied",
      "their rules are another application's: Lightroom keeps the smart collections of a Lightroom catalog only, "
      "rules unchanged, and a copy lies in a folder of the new catalog's layout, where a rule on the source's "
      "folders may select other photos, or none");
  // Three outcomes are possible. A source other than Lightroom has its smart albums listed; a
  // Lightroom source whose files stay where they are lists none; a Lightroom source with copied
  // files lists the collections whose rules name a folder.
  loss.itemsOf = [](const ConversionCoordinator& coordinator) {
    // The source kind must be tested first. The folder-rule test further down reads the query as
    // Lightroom's notation, which only the smart albums of a Lightroom catalog are written in.
    if (coordinator.sourceCatalogType().rawValue() != rawValue(CatalogTypeID::Lightroom))
      return loss_items::smartAlbumItems(coordinator, {});
    // The options may be absent, and are then treated like a run that references its files:
    // without a copy the folders named in a rule still hold the photos, so nothing is reported.
    const auto options = coordinator.creatorOptions();
    if (!options || !options->copyReferencedMasterFiles()) return std::vector<CatalogObjectProxy>{};
    // The function passed along answers whether an album is kept, not whether it is lost, hence
    // the negation: a collection with a folder rule gives false and is listed, one that selects by
    // rating alone gives true and is left out.
    return loss_items::smartAlbumItems(
        coordinator, [](const SmartAlbumDefinition& album) { return !isLightroomFolderRule(album.queryString()); });
  };
  return loss;
}

// Unlike Lightroom's, this test does not ask for the source's kind or for the copy option: it
// looks at each rule by itself. A rule written in Capture One's notation counts as kept and the
// rest are listed.
DestinationLoss captureOneSmartAlbumsLoss() {
  auto loss = smartAlbumsLoss("Smart albums of other applications", "their rules are not Capture One's");
  // As in the Lightroom builder, a result of true means the album is kept. Turning the test round
  // would report just the albums that arrive.
  loss.itemsOf = [](const ConversionCoordinator& coordinator) {
    return loss_items::smartAlbumItems(
        coordinator, [](const SmartAlbumDefinition& album) { return isCaptureOneSmartAlbumRule(album.queryString()); });
  };
  return loss;
}

// The texts Lightroom keeps in its stored XMP alone: the others have columns of their own.
std::vector<LossField> lightroomXmpOnlyTexts() {
  return {{"versions", "title"},        {"versions", "usageTerms"},  {"versions", "headline"},
          {"versions", "location"},     {"versions", "city"},        {"versions", "state"},
          {"versions", "country"},      {"versions", "countryCode"}, {"versions", "jobIdentifier"},
          {"versions", "instructions"}, {"versions", "source"},      {"versions", "creatorJobTitle"},
          {"versions", "captionWriter"}, {"versions", "copyrightUrl"}, {"versions", "event"},
          {"videos", "title"}};
}

DestinationLoss stacksLoss(std::string reason) {
  return {Feature::stacks, "Stacks", std::move(reason), {{"stacks", ""}}};
}

// The Luminar and Apple Photos rows use this, as both give a photo a single file. With
// `countedByImports` the entry also explains the lower number of masters in an import session: a
// session of 10 RAW+JPEG photos holding 20 masters reads back with 10.
DestinationLoss pairedJpegsLoss(std::string reason, bool countedByImports = false) {
  DestinationLoss loss{Feature::pairedJpegs, "The JPEG of a RAW+JPEG photo", std::move(reason), {{"masters", ""}}};
  // Each import session counts the masters it holds: one fewer per JPEG left out.
  if (countedByImports) loss.fields.push_back({"imports", "masters", "", false, LossScope::library});
  // The masters table is listed whole, so the field alone does not tell a dropped JPEG from some
  // other missing master. The item function supplies the companions that are really meant.
  loss.itemsOf = versionlessPairCompanions;
  return loss;
}

// A destination that references files where they are and renders its previews from them: a photo
// whose file is not at hand has only the source's preview, which is not carried.
DestinationLoss previewsWithoutFileLoss(std::string reason) {
  // The members are set by position: after the fields come the test on a version, the partial
  // mark, the item list and the test made for a run. The empty braces hold the places of those not
  // used, so leaving one out would shift the later values into the wrong member. The loss is
  // partial, because photos whose files are at hand still get previews rendered from them.
  return {Feature::previews,
          "Previews of photos whose files are not at hand",
          std::move(reason),
          {{"versions", "preview"}},
          {},
          true,
          {},
          previewsWithoutFileTest};
}

DestinationLoss favouritesLoss(std::string reason) {
  return {
      Feature::favourites, "Favourite marks", std::move(reason), {{"versions", "favorite"}, {"videos", "favorite"}}};
}

// Four columns share one entry here, for the folder trees and Capture One. Apple Photos does not
// use it: its row splits synonyms and export choices into two entries with reasons of their own,
// so a column added here has to be considered there too.
DestinationLoss keywordSynonymsLoss(std::string reason) {
  return {Feature::keywordSynonyms,
          "Keyword synonyms and keywords kept out of exports",
          std::move(reason),
          {{"keywords", "synonyms"},
           {"keywords", "includeOnExport"},
           {"keywords", "includeParents"},
           {"keywords", "includeSynonyms"}}};
}

// A destination that keeps a keyword only with the photos that carry it.
DestinationLoss uncarriedKeywordsLoss(std::string reason, bool copiesCarry, bool videosCarry) {
  // The two switches say what else keeps a keyword alive besides ordinary photos. The folder trees
  // pass false and true: a keyword found only on a virtual copy is lost, one on a video is kept.
  // Luminar passes true and false, since copies become images there and videos are not cataloged.
  return {Feature::uncarriedKeywords,
          "Keywords no photo carries",
          std::move(reason),
          {{"keywords", ""}},
          {},
          false,
          [copiesCarry, videosCarry](const ConversionCoordinator& coordinator) {
            // The switches are captured by value, so the function stays usable for as long as the
            // table does, long after this builder has returned. Only the coordinator comes from
            // the run at hand.
            return keywordsNoKeptItemCarries(coordinator, copiesCarry, videosCarry);
          }};
}

// What a catalog says of its photos beyond their files, as the listing shows it.
std::vector<LossField> catalogMetadataFields() {
  // Only the tree without sidecars uses this list. It has to name each column, not a wildcard, so
  // that a column the files themselves decide, or one added to the listing later, is not silently
  // excused.
  std::vector<LossField> fields;
  for (const char* field :
       {"rating",        "flag",         "label",     "title",       "caption", "creator",     "copyright",
        "usageTerms",    "headline",     "location",  "city",        "state",   "country",     "countryCode",
        "jobIdentifier", "instructions", "source",    "keywords",    "people",  "captureDate", "captureDateOffset",
        "timeZone",      "latitude",     "longitude", "altitude",    "make",    "camera",      "lens",
        "aperture",      "shutter",      "iso",       "focalLength", "flash",   "orientation", "rotation",
        "width",         "height"})
    fields.push_back({"versions", field});
  // These go into the same table as the group above. The order has no effect on which differences
  // are covered, so a new column of a version can join either group.
  for (const char* field : {"creditLine",
                            "category",
                            "supplementalCategories",
                            "intellectualGenre",
                            "scene",
                            "subjectCode",
                            "creatorAddress",
                            "creatorCity",
                            "creatorRegion",
                            "creatorPostalCode",
                            "creatorCountry",
                            "creatorPhone",
                            "creatorEmail",
                            "creatorUrl",
                            "creatorJobTitle",
                            "captionWriter",
                            "copyrightUrl",
                            "copyrightStatus",
                            "event",
                            "dateCreated",
                            "peopleShown",
                            "exposureBias",
                            "focalLength35mm",
                            "serialNumber",
                            "direction",
                            "exposureProgram",
                            "meteringMode",
                            "lightSource",
                            "whiteBalanceMode",
                            "exposureMode",
                            "sceneCaptureType",
                            "lensRange",
                            "userComment"})
    fields.push_back({"versions", field});
  // A master has few values of its own: a time, an orientation and a size. Without sidecars they
  // come from the file alone, so a correction the catalog holds is not seen in the tree.
  for (const char* field : {"captureDate", "orientation", "width", "height"}) fields.push_back({"masters", field});
  // Videos carry a shorter set than photos, so their columns are listed apart and not taken over
  // from the groups above. A column common to both, such as "rating", needs an entry in each
  // table.
  for (const char* field : {"rating", "flag", "label", "title", "caption", "creator", "copyright", "usageTerms",
                            "jobIdentifier", "instructions", "source", "creditLine", "copyrightUrl", "event",
                            "keywords", "people", "captureDate", "captureDateOffset", "latitude", "longitude"})
    fields.push_back({"videos", field});
  // A video's place and camera as its catalog keeps them.
  for (const char* field :
       {"headline", "location", "city", "state", "country", "countryCode", "altitude", "make", "camera"})
    fields.push_back({"videos", field});
  // With no column named, the entry stands for whole keyword rows. Its version scope ties them to
  // the loss of the versions' values, since the keywords go when what the catalog says of its
  // photos goes.
  fields.push_back({"keywords", "", "", false, LossScope::version});
  return fields;
}

// The persons an image's IPTC names as shown beside its person keywords, which the listing compares
// apart from the keywords.
DestinationLoss peopleShownLoss(std::string reason) {
  // Kept apart from the face loss because it concerns names in a text field, not persons the
  // catalog knows. The Capture One and Apple Photos rows carry both entries side by side.
  return {Feature::peopleShown, "Persons shown that no person keyword names", std::move(reason),
          {{"versions", "peopleShown"}}};
}

// Only the score is lost and the face itself stays, so the entry names the one column. Rows that
// lose faces altogether do not use it, as `facesLoss` already covers the whole face row there.
DestinationLoss faceScoresLoss(std::string reason) {
  return {Feature::faceScores,
          "Detection scores of faces",
          std::move(reason),
          {{"faces", "confidence", "", false, LossScope::person}}};
}

// A destination that shows a clip from its first frame to its last, by a frame of its own choosing.
DestinationLoss videoEditsLoss(std::string reason) {
  // Three columns make up one loss: both ends of a trim and the chosen frame. Used by the folder
  // trees, Capture One and Apple Photos; Luminar has no need of it, since its row gives up videos
  // as a whole.
  DestinationLoss loss{Feature::videoEdits,
                       "Trims and chosen frames of videos",
                       std::move(reason),
                       {{"videos", "trimStart"}, {"videos", "trimEnd"}, {"videos", "posterFrame"}}};
  // Walks the videos of the run and names just those with an edit, so a catalog whose clips are
  // all untrimmed yields an empty list.
  loss.itemsOf = [](const ConversionCoordinator& coordinator) {
    std::vector<CatalogObjectProxy> items;
    // The map may hold an entry without a version, so the pointer is tested before `hasVideoEdits`
    // is called on it. The same uuid then goes along to name the video in the report.
    for (const auto& [uuid, version] : coordinator.versionVideoUuids())
      if (version && version->hasVideoEdits()) items.push_back(videoLossItem(*version, uuid, coordinator));
    return items;
  };
  return loss;
}

// A destination that writes each video once, from its own version: its virtual copies are lost.
// The listing shows a video's own version only, so no row of it differs.
DestinationLoss videoCopiesLoss(std::string reason) {
  // The pattern asks for "|copy:" within the key, which only rows of virtual copies have, so a
  // video's own row that differs is not explained by this entry.
  DestinationLoss loss{
      Feature::videoCopies, "Virtual copies of videos", std::move(reason), {{"videos", "", "~.*\\|copy:.*"}}};
  // As the listing has no row for these copies, the report can learn of them only from this
  // function. Without it the loss would have no items to name.
  loss.itemsOf = videoCopyItems;
  return loss;
}

// A destination that names a photo by its file or its title; `besideTitle`: its writer makes a name
// of its own the title of a photo without one, and loses only a name beside another title.
// `videos`: its videos lose such names too. `firstVersionIsThePhoto`: its writer makes the first
// version of a photo without a master version the photo itself, whose name it loses as well.
DestinationLoss ownNamesLoss(std::string reason, bool besideTitle, bool videos = false,
                             bool firstVersionIsThePhoto = false) {
  // The entry is partial, because most names simply equal the file name or the title and lose
  // nothing. The test made for the run at the end decides per version; the column alone would
  // blame this loss for any difference in a name.
  DestinationLoss loss{Feature::titlesAndCaptions,
                       "Names of photos that are neither their file's nor their title",
                       std::move(reason),
                       {{"versions", "name"}},
                       {},
                       true,
                       {},
                       [besideTitle, firstVersionIsThePhoto](const ConversionCoordinator& coordinator) {
                         // Both switches are copied into the function, which outlives this call as
                         // part of the table. Passing `besideTitle` as true makes the test milder:
                         // a photo named "Dawn" without a title then loses nothing, as its name
                         // becomes the title.
                         return ownNameTest(coordinator, besideTitle, firstVersionIsThePhoto);
                       }};
  // The item function and the "videos" column below belong together. With only the first, a video
  // would be named while its differing row stayed unexplained; with only the second, the row would
  // be explained but the video not named.
  if (videos) loss.itemsOf = ownVideoNameItems;
  if (videos) loss.fields.push_back({"videos", "name"});
  return loss;
}

// With sidecars a tree keeps what an XMP packet holds; without, only the files as they are.
DestinationCapabilities folderTree(bool sidecars) {
  // A local copy of the shared list, extended here because a tree also gives back the master's
  // width and height for a cropped version. Luminar Neo adds the same two columns for itself, and
  // the turn as well.
  auto develop = developFields();
  // Without its crop an edited version is shown at its master's size.
  for (const char* field : {"width", "height"}) develop.push_back({"versions", field});
  // The entries up to the `if` below hold for both kinds of tree. The generation, "xmp" or empty,
  // is what tells the two rows apart when one is looked up, as both have the same catalog kind.
  DestinationCapabilities row{
      CatalogType::fileSystem(),
      sidecars ? "xmp" : "",
      sidecars ? "Folder tree (XMP sidecars)" : "Folder tree (no sidecars)",
      {
          {Feature::developSettings, "Develop settings of edited versions",
           "the folder writer writes no develop settings into sidecars yet: each edited version is copied as "
           "its master, at its master's size",
           develop},
          {Feature::extraVersions,
           "Versions beyond a master's own (virtual copies)",
           "a folder tree holds one file per master",
           // The copies only: a master's own version left out goes with its file, reported as missing.
           {{"versions", "", "~.*\\|copy:.*"}}},
          videoCopiesLoss("a folder tree holds one file and one sidecar per video"),
          videoEditsLoss("a folder tree holds a video as its file, copied whole: a sidecar keeps no trim or chosen "
                         "frame"),
          {Feature::videos,
           "Turns of videos",
           "a folder tree holds a video as its file, copied as it is: it shows as the file does, with any turn the "
           "file itself holds, and a turn its catalog records beside that is not kept",
           {{"videos", "rotation"}},
           {},
           true,
           turnedVideoItems},
          {Feature::albums,
           "Albums, projects and their folders",
           "a folder tree has no albums: its folders are the masters' own",
           {{"albums", ""}, {"folders", ""}}},
          smartAlbumsLoss("Smart albums", "a folder tree has no albums"),
          stacksLoss("a folder tree keeps no stacks"),
          favouritesLoss("a file has no favourite mark"),
          keywordSynonymsLoss("an XMP sidecar names a keyword by its path only"),
          uncarriedKeywordsLoss("a tree names keywords only in the sidecars of the photos and videos that carry "
                                "them, and keeps no virtual copies",
                                false, true),
          ownNamesLoss("a tree names a photo or video by its file, and a sidecar holds a title but no name of its own",
                       false, true),
      }};
  // From here the two trees differ. With sidecars most catalog values arrive, so a run of narrow
  // losses follows; without them a single wide entry and the loss of all faces take their place. A
  // new loss that concerns only what a sidecar can hold belongs in the first branch.
  if (sidecars) {
    // Belongs to this branch alone: a tree without sidecars loses the faces themselves, and a
    // separate line about their scores would say nothing more.
    row.losses.push_back(faceScoresLoss("an MWG face region holds no detection score"));
    row.losses.push_back(
        {Feature::keywordSpellings,
         "Keyword names holding a bar or a control character",
         "an XMP sidecar parts a keyword's path at each \"|\": a name holding one is written with \"\xC2\xA6\" in "
         "its place; a sidecar is XML, which holds no control character but tabs and line breaks: names are written "
         "without them",
         // The source's name is lost and the written spelling reads back as a keyword of its own.
         {{"keywords", ""},
          {"keywords", "", "", true},
          {"versions", "keywords", "", false, LossScope::keyword},
          {"videos", "keywords", "", false, LossScope::keyword}},
         {},
         true,
         [](const ConversionCoordinator& coordinator) {
           // The bar and the control characters the sidecar's XML leaves out (all but tab, LF and CR).
           static constexpr std::string_view kChanged =
               "|\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"
               "\x1A\x1B\x1C\x1D\x1E\x1F";
           // The view is made from a C string, which ends at the first NUL, so a NUL cannot be
           // among the characters looked for. A single one of them anywhere in a name is enough to
           // list the keyword: "Lake|North" is listed, "Lake North" is not.
           return keywordsNamedWithAnyOf(coordinator, kChanged);
         }});
    // A photo's flag is a marker keyword the folder reader takes back; a video's has none.
    row.losses.push_back({Feature::pickFlags,
                          "Pick and reject flags of videos",
                          "a sidecar keeps a photo's flag as a marker keyword, which folder readers take back for "
                          "photos only",
                          {{"videos", "flag"}},
                          [](const VersionDefinition&) { return false; },
                          true,
                          {},
                          {},
                          [](const VideoVersionDefinition& video) {
                            // The photo test of this entry returns false on purpose of the rule
                            // that photos keep their flags; this one alone decides. A pick and a
                            // reject both count, as each is different from `none`.
                            return video.flagStatus() != PhotoStatusFlag::none;
                          }});
    {
      // Built ahead of the entry because the columns belong to two tables, and moved into it
      // afterwards. The braces around this part keep the name `texts` from reaching the rest of
      // the function.
      std::vector<LossField> texts;
      for (const char* field : {"title",
                                "caption",
                                "creator",
                                "copyright",
                                "usageTerms",
                                "headline",
                                "location",
                                "city",
                                "state",
                                "country",
                                "countryCode",
                                "jobIdentifier",
                                "instructions",
                                "source",
                                "creditLine",
                                "category",
                                "supplementalCategories",
                                "intellectualGenre",
                                "scene",
                                "subjectCode",
                                "creatorAddress",
                                "creatorCity",
                                "creatorRegion",
                                "creatorPostalCode",
                                "creatorCountry",
                                "creatorPhone",
                                "creatorEmail",
                                "creatorUrl",
                                "creatorJobTitle",
                                "captionWriter",
                                "copyrightUrl",
                                "event"})
        texts.push_back({"versions", field});
      // A video has just these two texts in the entry, so its differences in other texts are not
      // explained by control characters.
      for (const char* field : {"title", "caption"}) texts.push_back({"videos", field});
      // The same test is given twice, once in the place for versions and once in the place for
      // videos. Both are needed, as the columns come from both tables: with only the first, a
      // video whose title holds such a character would go unnamed.
      row.losses.push_back({Feature::controlCharactersInTexts,
                            "Control characters in texts",
                            "a sidecar is XML, which holds no control character but tabs and line breaks: the "
                            "texts are written without them",
                            std::move(texts),
                            holdsControlCharacterInSidecarText,
                            true,
                            {},
                            {},
                            holdsControlCharacterInSidecarText});
    }
    // Partial and guarded by a test: a version whose date created matches its capture time loses
    // nothing, since the sidecar writes that very time. Only a date that stands apart from it is
    // named.
    row.losses.push_back({Feature::catalogMetadata,
                          "IPTC dates created apart from the capture time",
                          "a sidecar records a photo's capture time as its date created",
                          {{"versions", "dateCreated"}},
                          hasDateCreatedApartFromCapture,
                          true});
    // No test and no partial mark are given, so the entry holds for the zone names as a whole. The
    // offset is not listed: it is written into the sidecar, and a difference there would be a real
    // one.
    row.losses.push_back({Feature::timeZoneNames,
                          "Time-zone names of capture times",
                          "a sidecar records a capture time with its offset, not its zone's name",
                          {{"versions", "timeZone"}}});
    // Concerns people entries only, not the faces or the people of a photo. Someone shown on at
    // least one photo is named in that photo's sidecar and so comes back.
    row.losses.push_back({Feature::peopleWithoutPhotos,
                          "People no photo shows",
                          "a tree names people only in the sidecars of the photos that show them",
                          {{"people", ""}}});
    // A face row's match key is "<photo>|<person's path>|<x>,<y>": these have no person.
    DestinationLoss unnamed{Feature::faces,
                            "Face regions nobody is named for, and regions in videos",
                            "a folder reader takes back only the regions of a sidecar that name a person, and the "
                            "folder writer writes regions into the sidecars of photos only: a video's sidecar names "
                            "its people",
                            {{"faces", "", "~.*\\|\\|[^|]*"}, {"faces", "", "video:"}},
                            {},
                            true};
    // The first key pattern asks for two bars with nothing between them, which is an empty person:
    // "IMG_1||0.40,0.55" matches, "IMG_1|Family/Ann|0.40,0.55" does not. The second takes the
    // video rows. The function set here has to follow the same two cases, so that the items named
    // and the rows explained agree.
    unnamed.itemsOf = [](const ConversionCoordinator& coordinator) {
      auto items = unnamedFaceItems(coordinator);
      // Appended after the unnamed faces and not sorted in. The list is a local result of this
      // call, so its items can be moved out instead of copied.
      for (auto& video : videoFaceItems(coordinator)) items.push_back(std::move(video));
      return items;
    };
    row.losses.push_back(std::move(unnamed));
  } else {
    // Placed second, right behind the develop settings, so that the widest loss of this tree is
    // read near the top. The insertion relies on the row already having a first entry, which the
    // list above provides.
    row.losses.insert(
        row.losses.begin() + 1,
        DestinationLoss{Feature::catalogMetadata,
                        "Ratings, flags, labels, texts, keywords, places and the other values the "
                        "catalog holds beyond the files",
                        "without XMP sidecars (--xmp) a tree holds the files as they are", catalogMetadataFields()});
    // Reuses the shared face loss and only swaps the items: without sidecars the regions go
    // together with the people, so the general entry fits here, unlike in the branch above.
    auto faces = facesLoss("face regions are written only into XMP sidecars (--xmp)");
    faces.itemsOf = folderTreeFaceItems;
    row.losses.push_back(std::move(faces));
  }
  return row;
}

// A version whose luminance noise reduction is a radius without an amount.
bool lightroomRadiusOnly(const VersionDefinition& version) {
  // Each step may be missing: a version without a stack or a stack without a develop part has no
  // radius and gives false.
  const auto stack = version.adjustments();
  const auto develop = stack ? stack->developAdjustment() : std::nullopt;
  // Since the other side of the choice is `nullopt`, the expression makes a new optional and does
  // not refer into `develop`. The reference extends the life of that temporary to the end of the
  // function, so it is valid in either case.
  const auto& radius = develop ? develop->details.noiseReductionRadius : std::nullopt;
  // A radius of 1.5 without an amount gives true. With an amount of 20 beside it the result is
  // false, because the amount is carried and the radius then says only what Lightroom cannot hold.
  // A radius of 0, or a details group that is switched off, also gives false.
  return develop && develop->details.isEnabled && radius && *radius != 0 && !develop->details.noiseReductionAmount;
}

// The develop values the Lightroom writer writes no setting for; `colorGrading` false for the
// generations that have split toning only.
DestinationLoss lightroomToolsLoss(bool colorGrading) {
  // Exposure beyond five stops is part of the text but not of these fields; which versions are
  // affected is settled by the test at the end. Brightness and the noise-reduction radius are
  // absent too, as the Lightroom row has separate entries for them.
  std::vector<LossField> fields;
  for (const char* field : {"light.midcontrast", "structure.*", "levels.*", "curves.luma", "whiteBalance.*", "redEye.*",
                            "local.*", "gradients.*", "radialGradients.*", "brushes.*", "preset.*"})
    fields.push_back({"versions", field});
  // Appended one by one, so "blackAndWhite.mix" stays out: a mix arrives in Lightroom, and a
  // difference in it should still be noticed.
  for (const auto& field : photosBlackAndWhiteFields()) fields.push_back(field);
  // Only the row for generations 8 and 9 adds this. For the newest generation a difference in
  // colour grading stays unexplained, as it should have arrived.
  if (!colorGrading) fields.push_back({"versions", "colorGrading.*"});
  // The same switch steers four things that must agree: the fields, the title, the reason and the
  // test. The reason is put together from a fixed start, an addition for split toning only and a
  // fixed end, so the closing words follow whether or not the middle is empty.
  return {Feature::developTools,
          colorGrading ? "Local corrections, red-eye fixes, midtone contrast, definition, levels, luminance curves, "
                         "the strength, tone, neutral gamma, grain and colour of Apple Photos' black and white, "
                         "white balances picked from a grey or skin tone or kept as a white point, exposures beyond "
                         "five stops, and the names of applied presets"
                       : "Local corrections, red-eye fixes, midtone contrast, definition, levels, luminance curves, "
                         "the strength, tone, neutral gamma, grain and colour of Apple Photos' black and white, white "
                         "balances picked from a grey or skin tone or kept as a white point, exposures beyond five "
                         "stops, colour grading beyond split toning, and the names of applied presets",
          std::string("the Lightroom writer writes no local correction or red-eye fix, nor a setting for midtone "
                      "contrast, definition, levels, a luminance curve or the strength, tone, neutral gamma, grain and "
                      "colour of Photos' black and white (the photo turns grey with untouched channels); a white "
                      "balance of Aperture's grey or skin-tone picker or of Capture One's white point has no "
                      "temperature without trained models, which do not ship, and stays as shot; Lightroom's exposure "
                      "goes five stops either way (Aperture's ten), and a greater one shows at the end it passes; a "
                      "preset arrives as its settings, without its name") +
              (colorGrading ? ""
                            : "; Lightroom Classic 8 and 9 tone the shadows and highlights, without the "
                              "midtones, the global wheel or the zones' luminance") +
              ": the rest of the edit is carried",
          std::move(fields),
          {},
          true,
          {},
          lightroomDevelopTest(colorGrading)};
}

// `generation` empty for the newest generations, which hold colour grading.
DestinationCapabilities lightroom(const char* generation, const char* name) {
  // Compares the text and not the pointer, so any empty string counts: "" gives true and "v9"
  // gives false. A null pointer must not be passed, as the view measures the string's length.
  const bool colorGrading = std::string_view(generation).empty();
  // The two Lightroom rows differ in their name, their generation and the develop tools entry; the
  // other losses are the same for both. A change that concerns one generation only therefore needs
  // a switch, as with colour grading.
  return {CatalogType::lightroom(),
          generation,
          name,
          {
              {Feature::untranslatedAdjustments,
               "Adjustments of the source's own kind, grain, lens and perspective corrections, and the tone of "
               "photos of the 2003 and 2010 processes",
               "the Lightroom writer writes no setting for them (an Aperture black-and-white operation, a sidecar's "
               "tool no reader knows; Lightroom's own grain, lens profile, distortion, chromatic aberration, fringe "
               "and perspective corrections arrive at rest, and a photo of an older process arrives in the current "
               "one without its older exposure, recovery, fill light, blacks, brightness, contrast, clarity and point "
               "curve): the rest of the edit is carried",
               {{"versions", "unsupportedAdjustments"}}},
              favouritesLoss("Lightroom Classic has no favourite flag"),
              {Feature::colorLabels,
               "Orange, grey, pink, cyan and brown colour labels",
               "Lightroom's label colours are red, yellow, green, blue and purple: another label is kept by its "
               "name, which Lightroom shows without a colour",
               {{"versions", "label"}, {"videos", "label"}},
               {},
               true,
               lightroomLabelItems},
              faceScoresLoss("Lightroom keeps a face region without its detection score"),
              videoRegionsLoss("Lightroom keeps people's regions on photos only: a video keeps the people it shows "
                               "as its keywords"),
              {Feature::catalogMetadata,
               "IPTC dates created apart from the capture time",
               "the Lightroom writer records a photo's capture time as its date created",
               {{"versions", "dateCreated"}},
               hasDateCreatedApartFromCapture,
               true},
              {Feature::brightness,
               "Brightness",
               "Lightroom's current process has no brightness: the rest of the light is carried",
               {{"versions", "light.brightness"}}},
              {Feature::developSettings,
               "Noise-reduction radius",
               "Lightroom's luminance noise reduction has an amount and no radius: a radius that stands for the "
               "strength (as in Photos) becomes the amount",
               {{"versions", "details.noiseReductionRadius"}, {"versions", "details.noiseReduction", "", true}},
               lightroomRadiusOnly,
               true},
              lightroomToolsLoss(colorGrading),
              lightroomSmartAlbumsLoss(),
              {Feature::keywordSpellings,
               "Keywords whose names differ only in case",
               "Lightroom keeps one keyword of a name under a parent, whatever its case: the first spelling, with its "
               "export choices, stands for the others and takes their synonyms",
               {{"keywords", ""},
                {"versions", "keywords", "", false, LossScope::keyword},
                {"versions", "people", "", false, LossScope::keyword},
                {"videos", "keywords", "", false, LossScope::keyword}}},
              {Feature::timeZoneNames,
               "Time-zone names of capture times",
               "Lightroom keeps a capture time with its offset, not its zone's name",
               {{"versions", "timeZone"}}},
              ownNamesLoss(
                  "Lightroom names a photo or video by its file, and keeps a name of its own for a virtual copy only",
                  false, true, true),
              previewsWithoutFileLoss("Lightroom renders its previews from the files: the source's preview of a "
                                      "photo whose file is offline or missing is not copied"),
              {Feature::tabsInTexts,
               "Tabs in titles, headlines, places, job identifiers, instructions, sources, usage terms, creators' job "
               "titles, caption writers, copyright URLs and events",
               "Lightroom's stored XMP, where these texts are read from, is compact and holds no tabs: captions, "
               "creators and copyrights keep theirs in the catalog's own columns",
               lightroomXmpOnlyTexts(),
               holdsTabInLightroomXmpText,
               true,
               {},
               {},
               // A video's texts go into the same stored XMP.
               holdsTabInLightroomXmpText},
              {Feature::controlCharactersInTexts,
               "Control characters in titles, headlines, places, job identifiers, instructions, sources, usage terms, "
               "creators' job titles, caption writers, copyright URLs and events",
               "Lightroom keeps these texts in its stored XMP, and XML holds no control character but tabs and line "
               "breaks: captions, creators and copyrights keep theirs in the catalog's own columns",
               lightroomXmpOnlyTexts(),
               holdsControlCharacterInLightroomXmpText,
               true,
               {},
               {},
               holdsControlCharacterInLightroomXmpText},
          }};
}

// A lens's range or a user comment: neither Capture One nor Photos has a column for them.
bool hasLensRangeOrUserComment(const VersionDefinition& version) {
  // Either value is enough for true. The result joins the test of the "catalogMetadata" entries of
  // Capture One and Apple Photos, which list both columns.
  const auto exif = exifOf(version);
  if (!exif) return false;
  const auto& p = exif->photo;
  // A comment that is present but empty counts as none, so a camera that writes a blank comment
  // into each photo does not put every photo on the report.
  return p.hasLensRange() || (p.userComment && !p.userComment->empty());
}

// Presence alone decides, not the value: a recorded code of 0, the standard scene, is a value the
// destination cannot hold, just like any other. The light source below is treated differently, as
// its unknown code says nothing.
bool hasSceneCaptureType(const VersionDefinition& version) {
  const auto exif = exifOf(version);
  return exif && exif->photo.sceneCaptureType;
}

// A light source other than "unknown": neither Capture One nor Photos has a column for it.
bool hasLightSource(const VersionDefinition& version) {
  // Three conditions in a row: there is camera data, a light source is recorded, and it is not the
  // unknown one. The order matters, since the value may be read only once it is known to exist.
  const auto exif = exifOf(version);
  return exif && exif->exposure.lightSource && *exif->exposure.lightSource != EXIF::EXIFLightSource::Unknown;
}

// The two switches are the only difference between the generations besides name and number:
// version 20 has neither stacks nor variants in albums, 21 gains stacks and 23 gains both. The
// shared entries come first; the ones that depend on a switch are added at the end.
DestinationCapabilities captureOne(const char* generation, const char* name, bool keepsStacks,
                                   bool keepsVariantsInAlbums) {
  // A list of its own and not the wildcard groups, as most edits do arrive. Some names, such as
  // "light.exposure", are values Capture One has but holds only up to the slider's end, so being
  // listed here does not mean the value is always lost.
  std::vector<LossField> develop;
  for (const char* field : {"light.midcontrast",
                            "light.exposure",
                            "light.highlights",
                            "light.shadows",
                            "light.whites",
                            "light.blacks",
                            "color.saturation",
                            "color.vibrance",
                            "effects.texture",
                            "whiteBalance.enabled",
                            "whiteBalance.temperature",
                            "whiteBalance.tint",
                            "whiteBalance.setting",
                            "whiteBalance.model",
                            "curves.red",
                            "curves.green",
                            "curves.blue",
                            "curves.luma",
                            "details.noiseReductionContrast",
                            "details.colorNoiseReduction*",
                            "devignette.*",
                            "vignette.midpoint",
                            "vignette.feather",
                            "vignette.roundness",
                            "vignette.highlights",
                            "colorGrading.*",
                            "blackAndWhite.mix",
                            "local.*",
                            "redEye.*",
                            "gradients.*",
                            "radialGradients.*",
                            "brushes.*",
                            "unsupportedAdjustments",
                            "preset.*"})
    develop.push_back({"versions", field});
  // The mix stands in the list above because only part of it is lost, the orange and the purple.
  // These are the values of Photos' black and white that have no counterpart at all.
  for (const auto& field : photosBlackAndWhiteFields()) develop.push_back(field);
  // Several entries are partial and come with a test made for the run. For them the fields say
  // where a difference may show, and the test says which versions it really concerns; the two have
  // to be changed together.
  DestinationCapabilities row{
      CatalogType::captureOne(),
      generation,
      name,
      {
          {Feature::developSettings,
           "Develop values Capture One has no setting for or holds only up to its sliders' ends, and the names of "
           "presets no style applied keeps",
           "Capture One has no midtone contrast, vibrance, texture or colour noise reduction, no exposure beyond four "
           "stops either way and no highlights, shadows, whites, blacks or saturation beyond 100 either way (such a "
           "value is held at the slider's end), no curve of a single point, no vignette midpoint, feather, roundness "
           "or highlight contrast, no colour-grading luminance "
           "without a saturation, no orange or purple in a black-and-white mix (its mix has six channels), no "
           "strength, tone, neutral gamma, grain or colour of Apple Photos' black and white and no other "
           "application's own tools (the writer leaves its own lens and keystone corrections at rest), and the white "
           "balance of a raw or JPEG file needs trained conversion models that do not ship; a variant shows the "
           "name of a preset only as a style applied to it (--presets=apply, with the source's presets at hand), "
           "--presets=tag keeps it as a keyword, and a preset the source's presets do not hold arrives as its "
           "settings alone: the rest of each edit comes across",
           develop,
           {},
           true,
           {},
           captureOneDevelopTest},
          {Feature::titlesAndCaptions,
           "Names of photos and virtual copies beside a different title (with --iptc-status-names, the titles "
           "beside a different name)",
           "Capture One names a variant by its title: a name of its own beside another title is not kept; "
           "--iptc-status-names writes the version's name as the title, and a title beside it is not kept",
           {{"versions", "name"}, {"versions", "title"}, {"videos", "name"}},
           {},
           true,
           // A video's copy is a variant too, named by its title whatever the option.
           captureOneVideoCopyNameItems,
           captureOneCopyNameTest},
          {Feature::pickFlags,
           "Pick and reject flags",
           "Capture One has no pick flag: the flags become keywords",
           {{"versions", "flag"}, {"videos", "flag"}},
           {},
           false,
           {},
           {},
           // A video's flag becomes a keyword of its variant, as a photo's does.
           [](const VideoVersionDefinition& video) { return video.flagStatus() != PhotoStatusFlag::none; }},
          facesLoss("Capture One keeps no face regions: the people become keywords"),
          peopleShownLoss("a Capture One catalog has no field for the persons an image shows: only the people "
                          "keywords name arrive, as keywords"),
          favouritesLoss("Capture One has no favourite mark"),
          keywordSynonymsLoss("the Capture One writer writes no keyword synonyms, and Capture One exports every "
                              "keyword"),
          {Feature::keywordSpellings,
           "Keyword names holding commas, angle brackets, bars or line breaks",
           "Capture One keeps a keyword's name with \"-\" for a comma, \"\xE2\x89\xA5\" and \"\xE2\x89\xA4\" "
           "for \">\" and \"<\", and a blank for a bar or a line break",
           // The source's name is lost and the written spelling reads back as a keyword of its own.
           {{"keywords", ""},
            {"keywords", "", "", true},
            {"versions", "keywords", "", false, LossScope::keyword},
            {"videos", "keywords", "", false, LossScope::keyword}},
           {},
           true,
           [](const ConversionCoordinator& coordinator) { return keywordsNamedWithAnyOf(coordinator, ",<>|\n\r"); }},
          {Feature::keywordHierarchy,
           "Keywords below others on photos without their parents",
           "Capture One applies a keyword's parents with it: the photo reads back carrying them too",
           {{"versions", "keywords"}, {"videos", "keywords"}},
           {},
           true,
           captureOneParentKeywordVideoItems,
           captureOneParentKeywordsTest},
          {Feature::colorLabels,
           "Grey, cyan and brown colour labels",
           "Capture One's labels are red, orange, yellow, green, blue, pink and purple",
           {{"versions", "label"}, {"videos", "label"}},
           {},
           true,
           captureOneLabelItems},
          {Feature::timeOffsets,
           "Time-zone offsets of capture times",
           "Capture One keeps the wall-clock time without its offset",
           {{"versions", "captureDateOffset"}, {"versions", "timeZone"}, {"videos", "captureDateOffset"}},
           {},
           false,
           captureOneVideoOffsetItems,
           captureOneOffsetTest},
          {Feature::captureTimes,
           "Capture times of single versions, and unknown ones",
           "Capture One keeps one capture time per image, the latest of its versions': a version without one "
           "shows its image's",
           {{"masters", "captureDate"}, {"versions", "captureDate", "", true}},
           {},
           true,
           {},
           {},
           {},
           captureOneTimeTest},
          {Feature::positions,
           "Positions of single versions",
           "Capture One keeps one position per image, its master's: a version placed elsewhere shows its image's",
           {{"versions", "latitude"}, {"versions", "longitude"}, {"versions", "altitude"}},
           {},
           true,
           {},
           captureOnePositionTest},
          {Feature::videoDurations,
           "Video durations",
           "a Capture One catalog keeps no duration",
           {{"videos", "duration"}}},
          videoEditsLoss("the Capture One writer copies a video whole and keeps no trim or chosen frame of it"),
          {Feature::catalogMetadata,
           "IPTC copyright URLs, copyright statuses and events, scene capture types, light sources, lens ranges, "
           "user comments, and the times of dates created",
           "the Capture One writer keeps no copyright URL, copyright status or event in the catalog, and "
           "a Capture One "
           "catalog has no column for the scene capture type, the light source, the lens range or the user comment "
           "and keeps a date created as its day alone",
           {{"versions", "copyrightUrl"},
            {"versions", "copyrightStatus"},
            {"versions", "event"},
            {"versions", "sceneCaptureType"},
            {"versions", "lightSource"},
            {"versions", "lensRange"},
            {"versions", "userComment"},
            {"versions", "dateCreated"},
            {"videos", "copyrightUrl"},
            {"videos", "event"}},
           [](const VersionDefinition& version) {
             // Any one of these is reason enough to name the version, and each stands for some of
             // the columns listed above: IPTC texts, scene, light source, lens range with user
             // comment, and the time of a date created. A column added to the list needs a test
             // here as well, or the versions concerned are not named.
             return holdsIptcBeyondCaptureOneColumns(version) || hasSceneCaptureType(version) ||
                    hasLightSource(version) || hasLensRangeOrUserComment(version) ||
                    hasDateCreatedTimeApartFromCapture(version);
           },
           true,
           {},
           {},
           [](const VideoVersionDefinition& video) { return holdsIptcBeyondCaptureOneColumns(video); }},
          captureOneSmartAlbumsLoss(),
          {Feature::albumOrder,
           "Custom order of an album's photos",
           "the Capture One writer sorts an album by file name",
           {{"albums", "members"}},
           {},
           false,
           customOrderAlbumItems},
          previewsWithoutFileLoss("Capture One renders its thumbnails from the files: the source's preview of a "
                                  "photo whose file is offline or missing is not copied"),
      }};
  // Even a generation with stacks gets an entry, a partial one: a stack whose photos lie in
  // folders A and B cannot be kept whole. Only the other branch gives stacks up altogether.
  if (keepsStacks) {
    row.losses.push_back({Feature::stacks,
                          "Stacks of photos in different folders, and of one photo's versions",
                          "a Capture One stack lies in one folder and stacks images: the photos of other folders "
                          "stay out of it, and the versions of one photo are its variants, never a stack",
                          {{"stacks", ""}},
                          {},
                          true,
                          captureOneStackItems});
  } else {
    // Not marked as partial, so asking this row whether it keeps stacks gives a plain no, while
    // the rows for 21 and 23 answer yes.
    row.losses.push_back(stacksLoss("Capture One 20 keeps no stacks"));
  }
  // Without variants in albums, membership grows instead of shrinking: an album with one of a
  // photo's three variants reads back with all three. Albums that already hold each variant of
  // their photos lose nothing, so the entry is partial and has its own item list.
  if (!keepsVariantsInAlbums) {
    row.losses.push_back({Feature::albums,
                          "Albums holding some versions of a photo but not others",
                          "this generation keeps an album's photos by image: every variant of a member's image "
                          "is in it",
                          {{"albums", "members"}},
                          {},
                          true,
                          captureOneAlbumItems});
  }
  return row;
}

// ---- what a Luminar catalog holds ----

bool isSetValue(const std::optional<double>& value) { return value && *value != 0; }

// Luminar's ratings run from none to five stars.
bool hasRatingBeyondLuminarStars(const VersionDefinition& version) {
  // A version without metadata or without a rating gives false, as there is nothing that could be
  // cut.
  const auto metadata = version.metadata();
  const auto rating = metadata ? metadata->starRating() : std::nullopt;
  // Both ends are kept: 0 and 5 give false, while 6 and -1 give true. A rating of -1 would arrive
  // as no stars, and 6 as five.
  return rating && (*rating < 0 || *rating > 5);
}

// Luminar's five colour labels.
bool hasLabelLuminarLacks(const VersionDefinition& version) {
  // The cases name what Luminar can hold, with `clear` among them, since a photo without a label
  // has none to lose.
  switch (version.colorTag()) {
    case PhotoColorTag::clear:
    case PhotoColorTag::red:
    case PhotoColorTag::yellow:
    case PhotoColorTag::green:
    case PhotoColorTag::blue:
    case PhotoColorTag::purple:
      return false;
    // Everything not named above counts as lost, orange and grey for instance. A colour added to
    // the enumeration later is reported until someone lists it here, which errs towards naming too
    // much.
    default:
      return true;
  }
}

// Luminar reads a photo as taken without a flash: any other code is lost.
bool hasFlashLuminarLacks(const VersionDefinition& version) {
  // A version without camera data gives false, as does one whose code is 0, because that is how
  // Luminar reads the photo anyway. Codes that describe a flash mode without a flash having fired
  // are not 0 and therefore count.
  const auto exif = exifOf(version);
  return exif && exif->flash.flashCode() != 0;
}

// Whether a file holds the compensation is not read here: every version that records one is named.
// Luminar reads a written photo's camera values from its file (the catalog's row is left for it to
// fill): the values the source gives that the file lacks or holds otherwise are lost.
VersionLossTest cameraValuesFilesLack(const ConversionCoordinator& coordinator) {
  // The returned function holds a reference to the coordinator, not a copy, so it must not be used
  // after the run that made it has ended. It gives no value when nothing is lost, and otherwise a
  // text naming the lost values, such as "make, lens, ISO".
  return [&coordinator](const VersionDefinition& version) -> std::optional<std::string> {
    // What the source says of the photo. Without it there is nothing to compare, however much the
    // file may record.
    const auto given = exifOf(version);
    if (!given) return std::nullopt;
    // Looked up through the master, so each version of a photo is held against the same file.
    // There may be no result, and every value the source gives then counts as lost.
    const auto file = exifOfMastersFile(coordinator, version.masterUuid());
    std::vector<std::string> lost;
    // Decimals are compared with a margin, because one side may have been stored as a fraction or
    // with fewer digits. The margin is a millionth of the value, but never less than a millionth
    // itself: for a focal length of 200 it is 0.0002, so 200.0001 passes as equal and 200.001 does
    // not. Texts and whole numbers must match exactly.
    const auto same = [](const auto& a, const auto& b) {
      if constexpr (std::is_floating_point_v<std::decay_t<decltype(*a)>>)
        return std::fabs(*a - *b) <= 1e-6 * std::max(1.0, std::fabs(*a));
      else
        return *a == *b;
    };
    // Applies one reader, `member`, to both sides, so source and file cannot be compared on
    // different fields by mistake. The reader must return something that can be empty, since the
    // emptiness is tested before the value is read.
    const auto check = [&](const char* word, auto member) {
      const auto value = member(*given);
      // The comparison goes one way only: a value the file has and the source lacks is no loss and
      // is passed over.
      if (!value) return;
      // Without a file the value is an empty one of the same type, which the next line treats just
      // like a file that lacks the field.
      const auto held = file ? member(*file) : decltype(value){};
      if (!held || !same(value, held)) lost.push_back(word);
    };
    // A code of 0 is "not defined", which says nothing to lose.
    const auto code = [](const auto& value) -> std::optional<std::int64_t> {
      // Applies to both sides: a source code of 0 ends the check, and a file code of 0 counts as
      // missing. With program 2 in the source and 0 in the file, the program is lost. Turning the
      // codes into one integer type lets the same code serve several enumerations.
      if (!value || static_cast<std::int64_t>(*value) == 0) return std::nullopt;
      return static_cast<std::int64_t>(*value);
    };
    // The words are what the user reads, and the order of the calls is their order in the text.
    // The fields of the Luminar entry that uses this test name the same values, so a check added
    // here needs its column there.
    check("make", [](const EXIF& e) { return e.photo.make; });
    check("camera", [](const EXIF& e) { return e.photo.model; });
    check("lens", [](const EXIF& e) { return e.photo.lens; });
    check("aperture", [](const EXIF& e) { return e.exposure.aperture; });
    check("shutter speed", [](const EXIF& e) { return e.exposure.exposureTime; });
    check("ISO", [](const EXIF& e) { return e.exposure.ISO; });
    check("focal length", [](const EXIF& e) { return e.photo.focalLength; });
    check("35 mm focal length", [](const EXIF& e) { return e.photo.focalLengthIn35mmFilm; });
    check("exposure compensation", [](const EXIF& e) { return e.exposure.exposureBiasValue; });
    // The codes from here on go through a helper that is captured by reference, which is sound
    // because `check` calls the reader at once and does not keep it.
    check("exposure program", [&](const EXIF& e) { return code(e.exposure.exposureProgram); });
    check("metering mode", [&](const EXIF& e) { return code(e.exposure.meteringMode); });
    check("light source", [&](const EXIF& e) { return code(e.exposure.lightSource); });
    // For these a code of 0 is the automatic or standard choice, which is kept or lost as any other.
    const auto anyCode = [](const auto& value) -> std::optional<std::int64_t> {
      // Only absence is filtered. A source with exposure mode 0 and a file without one gives a
      // loss, whereas `code` above would have passed over it; 0 on both sides is equal and kept.
      if (!value) return std::nullopt;
      return static_cast<std::int64_t>(*value);
    };
    // These three must use `anyCode`: with `code`, an automatic white balance that only the
    // catalog records would vanish without being named.
    check("white balance mode", [&](const EXIF& e) { return anyCode(e.exposure.whiteBalance); });
    check("exposure mode", [&](const EXIF& e) { return anyCode(e.exposure.exposureMode); });
    check("scene capture type", [&](const EXIF& e) { return anyCode(e.photo.sceneCaptureType); });
    // The range as one value: a file that records it otherwise loses the source's.
    check("lens range", [](const EXIF& e) -> std::optional<std::string> {
      // A version without a range yields nothing and ends the check, so no text of mere dashes is
      // ever compared.
      if (!e.photo.hasLensRange()) return std::nullopt;
      std::string range;
      // Numbers are written with six decimals and a number that is not above zero becomes a dash.
      // A range of 24 to 70 at 2.8 throughout gives "24.000000 70.000000 2.800000 2.800000 ". As
      // text, the parts are compared without the margin for decimals used above, but differences
      // past the sixth decimal have gone already.
      for (const double v : e.photo.lensInfo()) range += v > 0 ? std::to_string(v) + " " : std::string("- ");
      return range;
    });
    // An empty comment is taken as none on either side: an empty one in the source is not a loss,
    // and an empty one in the file does not hold the source's text.
    check("user comment", [](const EXIF& e) {
      return e.photo.userComment && !e.photo.userComment->empty() ? e.photo.userComment : std::nullopt;
    });
    // An empty list must become "no value" and not an empty text, since a test that returns a
    // text, even an empty one, says that the version loses something.
    if (lost.empty()) return std::nullopt;
    std::string text;
    // The comma goes before each word but the first, as the text is still empty at that point:
    // "make" and "lens" become "make, lens".
    for (const auto& word : lost) text += (text.empty() ? "" : ", ") + word;
    return text;
  };
}

// A program recorded as not defined is no choice and gives false. Used by the test below for Apple
// Photos; the Luminar comparison with the file applies the same rule through its own helper.
bool hasExposureProgram(const VersionDefinition& version) {
  const auto exif = exifOf(version);
  const auto program = exif ? exif->exposure.exposureProgram : std::nullopt;
  return program && *program != EXIF::EXIFExposureProgram::NotDefined;
}

// Camera choices Photos has no column for.
bool hasExposureChoicesPhotosLacks(const VersionDefinition& version) {
  // The mode and the scene count as soon as they are recorded, even with a code of 0, while the
  // program needs a defined value. An automatic exposure mode therefore puts a version on the
  // Photos report.
  const auto exif = exifOf(version);
  return hasExposureProgram(version) || (exif && (exif->exposure.exposureMode || exif->photo.sceneCaptureType));
}

// Luminar's one mark stands for a favourite and a pick at once: a version with one of them and not
// the other gets both, and a rejected one keeps its reject without its favourite.
bool hasFavouriteApartFromPick(const VersionDefinition& version) {
  // Without metadata the version is no favourite, but it may still be picked, so the test cannot
  // end early here.
  const auto metadata = version.metadata();
  const bool favourite = metadata && metadata->favorite().value_or(false);
  // A reject is treated as "not picked". That makes a rejected favourite differ, and it is named
  // because its favourite goes; a plain reject has neither mark and loses nothing.
  const bool picked = version.flagStatus() == PhotoStatusFlag::picked;
  // True when exactly one of the two holds. A favourite that is also picked gives false, as does a
  // photo with neither, because one mark can stand for both states.
  return favourite != picked;
}

bool hasSecondFraction(const std::optional<Date>& date) {
  // No date means no fraction. Callers can therefore pass the optional straight from a version or
  // a master.
  if (!date) return false;
  // Counted in milliseconds, anything finer being cut off first: 12.250 s leaves 250 and gives
  // true, 12 s leaves 0. Times before 1970 are negative and leave a negative remainder, which is
  // why the test asks for "not 0" and not for "above 0".
  return std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count() % 1000 != 0;
}

// An image shows its version's time, or its master's where the version has none.
VersionLossTest luminarTimeOffsetTest(const ConversionCoordinator& coordinator) {
  // Like the camera-value test, this keeps a reference to the coordinator and must not outlive the
  // run. An empty text means "lost, with nothing to add", while no value means "not lost"; the two
  // must not be confused.
  return [&coordinator](const VersionDefinition& version) -> std::optional<std::string> {
    if (hasTimeZone(version) || hasSecondFraction(version.captureDate())) return std::string();
    // A version with a time of its own is settled here. Its master's fraction no longer matters,
    // since the image does not show the master's time.
    if (version.captureDate()) return std::nullopt;
    // Reached only when the version has no time. The master may be absent, so it is tested before
    // its date is read; without one there is no time to cut.
    const auto master = coordinator.master(version.masterUuid());
    if (master && hasSecondFraction(master->captureDate())) return std::string();
    return std::nullopt;
  };
}

// The develop values Luminar 4 and AI write no layer for, and a white balance in kelvin of a photo
// that is not raw, whose Luminar slider is relative to the shot.
bool hasDevelopLuminarLacks(const VersionDefinition& version) {
  // Goes from the cheap, broad questions to the single values and returns as soon as one loss is
  // found. It answers only yes or no, and the entry's wording has to name each kind of value asked
  // for here.
  const auto stack = version.adjustments();
  if (!stack) return false;
  // A setting brushed on through a mask (Aperture's) is written over the whole photo.
  if (stack->hasNonSupportedAdjustments() || stack->hasStandardAdjustmentsAppliedLocally()) return true;
  // A group must exist and hold values; an empty red-eye or gradient group left behind by an
  // editor is no loss. It serves whatever can be tested for presence and has `hasValues`, which
  // the colour grading and the levels further down use as well.
  const auto has = [](const auto& group) { return group && group->hasValues(); };
  if (has(stack->redEyeAdjustment()) || has(stack->localAdjustment()) || has(stack->gradientBasedCorrections()) ||
      has(stack->circularGradientBasedCorrections()) || has(stack->paintBasedCorrections()))
    return true;
  const auto develop = stack->developAdjustment();
  // This follows the checks on masks and local corrections because those belong to the stack and
  // can exist without any develop part. Asked earlier, it would let them slip through.
  if (!develop) return false;
  // Short names for parts of `develop`, which is a local of this function; the references must not
  // leave it.
  const auto& d = *develop;
  const auto& t = d.details;
  // Sharpening that an application applies by default is not the user's edit, so it does not count
  // even though its values are not 0. Without this exception almost every photo of such a source
  // would be reported.
  const bool sharpened = !t.isDefaultSharpeningForApp &&
                         (isSetValue(t.sharpening) || isSetValue(t.sharpeningRadius) || isSetValue(t.sharpeningDetail));
  // One value other than 0 is enough. A tool that was opened and left at 0 changes nothing in the
  // picture and is not named.
  const bool denoised = isSetValue(t.noiseReductionAmount) || isSetValue(t.noiseReductionRadius) ||
                        isSetValue(t.noiseReductionDetail) || isSetValue(t.noiseReductionContrast) ||
                        isSetValue(t.colorNoiseReduction) || isSetValue(t.colorNoiseReductionDetail) ||
                        isSetValue(t.colorNoiseReductionSmoothness);
  // A curve that is present but has no points draws nothing and does not count.
  const bool luma = d.curves.lumaCurve && !d.curves.lumaCurve->empty();
  // The group may be missing altogether, so it is tested before its values are read. The same
  // holds for the lens shading below.
  const bool vignette = d.vignetting && (isSetValue(d.vignetting->amount) || isSetValue(d.vignetting->midpoint) ||
                                         isSetValue(d.vignetting->feather) || isSetValue(d.vignetting->roundness) ||
                                         isSetValue(d.vignetting->highlights));
  const bool devignette =
      d.devignetting && (isSetValue(d.devignetting->amount) || isSetValue(d.devignetting->midpoint));
  const auto& wb = d.color.wb;
  // A JPEG set to 5600 K gives true; a raw photo with the same setting gives false, as does a
  // white balance that is switched off or held by another model. The picked and white-point kinds
  // are caught by a separate test in the last statement.
  const bool kelvin = !stack->originalImageIsRaw() && wb.isEnabled && wb.wbModel() == WBModel::TemperatureAndTint &&
                      wb.temperature().has_value();
  // Photos' own black and white becomes Luminar's of untouched channels, without its own values.
  const auto& bw = d.bwChannelMixer;
  // Photos' values count only where no channel mix exists beside them. With a mix, that is what
  // gets written, and the next test decides about its orange and purple.
  const bool photosGrey = bw.isEnabled && !bw.bwColorMix && bw.applePhotoColorMix;
  // Luminar's mix has six channels: an orange or purple of an eight-channel mix is dropped.
  const bool eightChannels =
      bw.isEnabled && bw.bwColorMix && (bw.bwColorMix->orangeValue != 0 || bw.bwColorMix->purpleValue != 0);
  // A preset arrives as its settings, without its name.
  if (d.presetName && !d.presetName->empty()) return true;
  // The remaining losses are joined here, each for itself sufficient. Exposure, contrast and the
  // other values Luminar does hold are missing from this list for that reason: a photo with only
  // those edits gives false and is not named.
  return isSetValue(d.light.brightness) || isSetValue(d.light.midcontrast) || sharpened || denoised || photosGrey ||
         eightChannels || develop_loss_words::whiteBalanceWithoutTemperature(wb) || d.structure.hasValues() ||
         isSetValue(d.effects.texture) || luma || d.hslChannelMixer.hasValues() || has(d.colorGrading) ||
         has(d.levels) || vignette || devignette || kelvin;
}

std::vector<LossField> versionFields(std::initializer_list<const char*> names) {
  std::vector<LossField> fields;
  for (const char* name : names) fields.push_back({"versions", name});
  return fields;
}

// Luminar 4 and AI pass true for `keepsEdits`, Neo false. Everything but the develop entry is
// common to the three, and that entry is put at the front once the switch is known.
DestinationCapabilities luminar(const CatalogType& kind, const char* name, bool keepsEdits) {
  // Virtual copies count here as images of their own, which shapes several entries: imports hold
  // more images than before, and a keyword found only on a copy still has a record.
  DestinationCapabilities row{
      kind,
      "",
      name,
      {
          {Feature::keywords,
           "Keywords",
           "Luminar has no keywords: they are kept in the migration database",
           {{"versions", "keywords"}, {"keywords", "", "", false, LossScope::version}}},
          luminarFacesLoss(),
          pairedJpegsLoss("a Luminar image is a photo's one file: the raw file arrives, the JPEG kept with it does "
                          "not",
                          true),
          {Feature::extraVersions,
           "Versions beyond a master's own (virtual copies)",
           "a Luminar image is one file, named after it: a virtual copy becomes an image of its own, with its own "
           "copy of the master file under the master's name; the copy's own name is kept in the migration database",
           {{"versions", "isMaster"},
            // An import's count of images grows by the copies, each reported.
            {"imports", "masters", "", false, LossScope::library}}},
          {Feature::titlesAndCaptions,
           "Titles and captions",
           "Luminar shows no title or caption: they are kept in the migration database",
           {{"versions", "title"}, {"versions", "caption"}}},
          {Feature::positions,
           "GPS positions",
           "Luminar keeps no position",
           {{"versions", "latitude"}, {"versions", "longitude"}, {"versions", "altitude"}}},
          {Feature::flashModes,
           "Flash modes",
           "Luminar's record of a photo's camera values has no flash",
           {{"versions", "flash"}},
           hasFlashLuminarLacks},
          {Feature::catalogMetadata,
           "Camera values the files do not hold",
           "Luminar reads a photo's camera values from its file when it opens the catalog: a make, camera, lens, "
           "exposure, focal length, exposure program, metering mode, light source, white balance mode, exposure "
           "mode, scene capture type, lens range or user comment only the source catalog records is not kept",
           {{"versions", "make"},
            {"versions", "camera"},
            {"versions", "lens"},
            {"versions", "aperture"},
            {"versions", "shutter"},
            {"versions", "iso"},
            {"versions", "focalLength"},
            {"versions", "focalLength35mm"},
            {"versions", "exposureBias"},
            {"versions", "exposureProgram"},
            {"versions", "meteringMode"},
            {"versions", "lightSource"},
            {"versions", "whiteBalanceMode"},
            {"versions", "exposureMode"},
            {"versions", "sceneCaptureType"},
            {"versions", "lensRange"},
            {"versions", "userComment"}},
           {},
           true,
           {},
           cameraValuesFilesLack},
          {Feature::captureTimes,
           "Capture times of masters apart from their versions",
           "a Luminar image is its version and shows the version's time: a master's own (the camera's, where a "
           "time was set by hand) is not kept",
           {{"masters", "captureDate"}},
           {},
           true,
           {},
           {},
           {},
           luminarMasterTimeTest},
          {Feature::timeOffsets,
           "Time-zone offsets and fractions of a second of capture times",
           "Luminar keeps the wall-clock time in whole seconds, without its offset",
           {{"versions", "captureDateOffset"},
            {"versions", "timeZone"},
            {"versions", "captureDateFraction"},
            {"masters", "captureDateFraction"}},
           {},
           false,
           {},
           luminarTimeOffsetTest},
          {Feature::albumSets,
           "Album folders, and projects as such",
           "Luminar nests albums only in albums: an album in an album or a project keeps its place, the project "
           "becoming an album that holds it; an album in another folder stands at the top, and that folder is not "
           "written",
           {{"folders", ""}, {"folders", "kind"}, {"albums", "parent"}},
           {},
           true,
           luminarAlbumPlaceItems},
          smartAlbumsLoss("Smart albums", "a smart album is not written into Luminar"),
          {Feature::albumOrder,
           "Custom order of an album's photos",
           "the Luminar writer keeps no order of an album's images",
           {{"albums", "members"}},
           {},
           false,
           customOrderAlbumItems},
          stacksLoss("Luminar has no stacks"),
          {Feature::favourites,
           "Favourite marks apart from picks",
           "Luminar's one mark is the favourite and the pick at once: a favourite that is not picked becomes a "
           "pick, a pick that is no favourite a favourite, and a rejected favourite stays rejected without it",
           {{"versions", "favorite"}, {"versions", "favorite", "", true}, {"versions", "flag"}},
           hasFavouriteApartFromPick,
           true},
          {Feature::colorLabels,
           "Colour labels other than red, yellow, green, blue and purple",
           "Luminar has these five colour labels",
           {{"versions", "label"}},
           hasLabelLuminarLacks,
           true},
          {Feature::starRatings,
           "Star ratings beyond 0 to 5 stars",
           "Luminar rates from none to five stars: a higher rating becomes five stars, one below none no stars",
           {{"versions", "rating"}},
           hasRatingBeyondLuminarStars,
           true},
          {Feature::videos,
           "Videos",
           "videos are copied beside the catalog: Luminar does not catalog them",
           {{"videos", ""}}},
          videoCopiesLoss("Luminar does not catalog videos"),
          uncarriedKeywordsLoss("the migration database keeps keywords only in the record of each photo that "
                                "carries them",
                                true, false),
      }};
  // Both branches add an entry for the same feature, one partial and one complete. A row must not
  // carry both, since a lookup by feature returns the first entry it meets.
  if (keepsEdits) {
    // Narrower than the list for Neo: exposure, contrast, crop and the like are missing because
    // they are written as layers. The names have to cover what `hasDevelopLuminarLacks` looks for,
    // or a version would be named while its differing column stays unexplained.
    auto develop = versionFields(
        {"light.brightness", "light.midcontrast", "details.*", "structure.*", "effects.texture", "curves.luma", "hsl.*",
         "colorGrading.*", "levels.*", "blackAndWhite.mix", "vignette.*", "devignette.*", "redEye.*", "local.*",
         "gradients.*", "radialGradients.*", "brushes.*", "unsupportedAdjustments", "whiteBalance.*"});
    develop.push_back({"versions", "preset.*"});
    for (const auto& field : photosBlackAndWhiteFields()) develop.push_back(field);
    // Put first so that the loss which touches the picture itself opens the list. The develop
    // fields are moved in and must not be used afterwards.
    row.losses.insert(
        row.losses.begin(),
        DestinationLoss{
            Feature::developSettings,
            "Develop values Luminar has no tool for, names of applied presets, white balances in kelvin of photos "
            "that are not raw, and white balances picked from a grey or skin tone or kept as a white point",
            "Luminar's layers hold no brightness, mid-contrast, texture, definition, sharpening, noise "
            "reduction, luma curve, HSL, colour grading, levels, vignette, red-eye or local correction, nor the "
            "strength, tone, neutral gamma, grain and colour of Apple Photos' black and white, the orange and "
            "purple of a black-and-white mix (its mix has six channels) or another application's own tools; a "
            "photo that is not raw has a white balance relative to the shot, so a temperature in kelvin is carried "
            "as its distance from 5000 K; a white balance of Aperture's grey or skin-tone picker or of Capture "
            "One's white point has no temperature without trained models, which do not ship; a preset arrives as its "
            "settings, without its name",
            std::move(develop), hasDevelopLuminarLacks, true});
  } else {
    // Neo loses every edit, so the whole wildcard list applies. Rotation and size are added
    // because a photo turned or cropped in the catalog shows up with the sides of its file.
    auto fields = developFields();
    for (const char* field : {"rotation", "width", "height"}) fields.push_back({"versions", field});
    row.losses.insert(
        row.losses.begin(),
        DestinationLoss{Feature::developSettings, "Develop settings and rotations of edited versions",
                        "Luminar Neo gets no edit history: each image arrives unedited, turned as its file is",
                        std::move(fields), [](const VersionDefinition& v) {
                          // Any edit is a loss here, whatever it is, so the turn needs to be
                          // worked out only for versions without one.
                          if (isEdited(v)) return true;
                          // May be empty. The last line then gives false, as a turn cannot be said
                          // to differ from one that is not known.
                          const auto fileRotation = fileRotationToTurn(v);
                          const auto stack = v.adjustments();
                          // The turn of the adjustment stack comes first, as it takes the edits
                          // into account. The version's own is used where there is no stack, and
                          // counts as 0 when it is missing.
                          const std::int64_t rotation = stack ? stack->combinedRotation() : v.rotation().value_or(0);
                          // Brings the difference into the range 0 to 359, since the remainder of
                          // a negative number is negative in C++. A rotation of 0 against a file's
                          // 270 gives -270, then 90, and is a loss; -90 against 270 gives -360,
                          // then 0, and is none.
                          return fileRotation && ((rotation - *fileRotation) % 360 + 360) % 360 != 0;
                        }});
  }
  return row;
}

// There is one row with an empty generation, so any generation asked for ends up here. Photos
// keeps flat keywords and one version per photo, which is why the entries for hierarchies and
// copies stand without a test, while the develop and metadata entries leave it to tests to find
// the versions concerned.
DestinationCapabilities applePhotos() {
  return {CatalogType::newApplePhotos(),
          "",
          "Apple Photos",
          {
              pairedJpegsLoss("the Photos writer gives a photo one original: the raw file arrives, the JPEG kept "
                              "with it does not",
                              true),
              {Feature::extraVersions,
               "Versions beyond a master's own (virtual copies)",
               "Apple Photos keeps one version of a photo: a virtual copy becomes a photo of its own, with its own "
               "copy of the file named after the copy",
               {{"versions", "isMaster"},
                {"versions", "master"},
                {"masters", "", "", true},
                // An import's count of masters grows by the copies, each reported.
                {"imports", "masters", "", false, LossScope::library}}},
              videoCopiesLoss("the Photos writer writes each video once, as its original version"),
              videoEditsLoss("the Photos writer imports a video as its original file, untrimmed: Photos keeps a trim "
                             "as an edit of its own, which the writer does not make"),
              {Feature::videos,
               "Turns of videos",
               "Apple Photos shows a video as its file does, with any turn the file itself holds: a turn its "
               "catalog records beside that is not kept",
               // Shown as the file is, a turned video's sides are the file's.
               {{"videos", "rotation"}, {"videos", "width"}, {"videos", "height"}},
               {},
               true,
               turnedVideoItems},
              {Feature::albums,
               "Albums holding a Live Photo's motion without its still",
               "Apple Photos keeps the motion as part of its still: the album does not hold the motion",
               {{"albums", "members"}},
               {},
               true,
               photosLiveMotionAlbumItems},
              {Feature::projects,
               "Projects",
               "Apple Photos has no projects: a project becomes an album of its photos, or a folder with an album "
               "\"<name> Content\" of them when it holds albums of its own",
               {{"folders", "kind"}}},
              smartAlbumsLoss("Smart albums", "their rules are another application's: the Photos writer writes none"),
              stacksLoss("Apple Photos has no stacks"),
              {Feature::keywordHierarchy,
               "Keyword hierarchies",
               "Apple Photos keywords are flat: each keeps its own name",
               {{"versions", "keywords"},
                {"videos", "keywords"},
                {"keywords", "", "", false, LossScope::version},
                {"keywords", "referenced", "", false, LossScope::version}}},
              {Feature::pickFlags,
               "Pick and reject flags",
               "Apple Photos has no pick or reject flag",
               {{"versions", "flag"}, {"videos", "flag"}}},
              {Feature::colorLabels,
               "Colour labels",
               "Apple Photos has no colour labels",
               {{"versions", "label"}, {"videos", "label"}}},
              {Feature::starRatings,
               "Star ratings",
               "Apple Photos has no star ratings",
               {{"versions", "rating"}, {"videos", "rating"}}},
              facesLoss("the Photos writer writes no faces"),
              peopleShownLoss("the Photos writer keeps no IPTC field of the persons an image shows"),
              {Feature::developTools,
               "Develop settings Photos has no tool for (clarity, dehaze, texture, HSL, colour grading, levels, "
               "vignettes, luma curves, noise reduction without a radius, colour noise reduction, local corrections, "
               "black-and-white channel mixes, white balances picked from a grey or skin tone or kept as a white "
               "point, white balances below 2500 K, names of white-balance and applied presets)",
               "Photos edits with its own few tools: the photo arrives without these, filed in the writer's "
               "\"Approximate Conversion\" or \"Conversion With Losses\" album; such a white balance has no "
               "temperature without trained models, which do not ship, and becomes Photos' 5000 K; the writer takes "
               "a temperature below 2500 K for a shift from Photos' neutral 5000 K and writes it 5000 K higher; a "
               "preset (a white balance's Daylight among them) arrives as its settings, without its name",
               {{"versions", "effects.*"},
                {"versions", "structure.*"},
                {"versions", "whiteBalance.*"},
                {"versions", "hsl.*"},
                {"versions", "colorGrading.*"},
                {"versions", "levels.*"},
                {"versions", "vignette.*"},
                {"versions", "devignette.*"},
                {"versions", "curves.luma"},
                {"versions", "light.midcontrast"},
                {"versions", "blackAndWhite.mix"},
                {"versions", "details.noiseReduction"},
                {"versions", "details.noiseReductionContrast"},
                {"versions", "details.noiseReductionDetail"},
                {"versions", "details.colorNoiseReduction*"},
                {"versions", "redEye.*"},
                {"versions", "local.*"},
                {"versions", "gradients.*"},
                {"versions", "radialGradients.*"},
                {"versions", "brushes.*"},
                {"versions", "preset.*"},
                {"versions", "unsupportedAdjustments"}},
               {},
               false,
               {},
               photosDevelopTest},
              {Feature::catalogMetadata,
               "IPTC credit lines, categories, genres, scenes, subject codes, creator contact info and job "
               "titles, caption writers, copyright URLs and statuses, events and dates created apart from the capture "
               "time, and "
               "exposure programs, exposure modes, scene capture types, light sources, lens ranges and user comments",
               "the Photos writer fills the IPTC columns of headlines, places, job identifiers, instructions and "
               "sources only (a date created a photo's file holds stays in the file), and Apple Photos keeps no "
               "exposure program, exposure mode, scene capture type, light source, lens range or user comment",
               {{"versions", "creditLine"},
                {"versions", "dateCreated"},
                {"versions", "category"},
                {"versions", "supplementalCategories"},
                {"versions", "intellectualGenre"},
                {"versions", "scene"},
                {"versions", "subjectCode"},
                {"versions", "creatorAddress"},
                {"versions", "creatorCity"},
                {"versions", "creatorRegion"},
                {"versions", "creatorPostalCode"},
                {"versions", "creatorCountry"},
                {"versions", "creatorPhone"},
                {"versions", "creatorEmail"},
                {"versions", "creatorUrl"},
                {"versions", "creatorJobTitle"},
                {"versions", "captionWriter"},
                {"versions", "copyrightUrl"},
                {"versions", "copyrightStatus"},
                {"versions", "event"},
                {"versions", "exposureProgram"},
                {"versions", "exposureMode"},
                {"versions", "sceneCaptureType"},
                {"versions", "lightSource"},
                {"versions", "lensRange"},
                {"versions", "userComment"},
                {"videos", "creditLine"},
                {"videos", "copyrightUrl"},
                {"videos", "event"}},
               [](const VersionDefinition& version) {
                 // Each part answers for some of the columns listed above, and one is enough. In
                 // contrast to the Capture One test, a date created counts as soon as it stands
                 // apart from the capture time at all, as Photos does not even keep its day.
                 return holdsIptcBeyondPhotosColumns(version) || hasExposureChoicesPhotosLacks(version) ||
                        hasLightSource(version) || hasLensRangeOrUserComment(version) ||
                        hasDateCreatedApartFromCapture(version);
               },
               true,
               {},
               {},
               [](const VideoVersionDefinition& video) { return holdsIptcBeyondPhotosColumns(video); }},
              {Feature::altitudes,
               "GPS altitudes",
               "Apple Photos keeps a position's latitude and longitude only",
               {{"versions", "altitude"}, {"videos", "altitude"}}},
              {Feature::timeZoneNames,
               "Time-zone names of capture times",
               "the Photos writer records a capture time with an offset, not its zone's name: a time the "
               "source gives with a zone only gets this machine's offset",
               {{"versions", "timeZone"}}},
              {Feature::flashModes,
               "Flash modes",
               "Apple Photos keeps only whether the flash fired",
               {{"versions", "flash"}}},
              {Feature::keywordSynonyms,
               "Keyword synonyms",
               "Apple Photos keywords have no synonyms: the Photos writer writes each keyword's own name only",
               {{"keywords", "synonyms"}},
               {},
               false,
               keywordsWithSynonyms},
              {Feature::keywordExportFlags,
               "Keywords kept out of exports",
               "Apple Photos exports every keyword",
               {{"keywords", "includeOnExport"}, {"keywords", "includeParents"}, {"keywords", "includeSynonyms"}}},
              ownNamesLoss("Apple Photos keeps a photo's title and its original file name: a name of its own "
                           "beside another title is not kept",
                           true),
          }};
}

}  // namespace

// Joins the two parts with a dash between blanks, given as its UTF-8 bytes. For the stacks of
// Apple Photos this reads "Stacks", the dash, then "Apple Photos has no stacks", so a reason
// should be worded to follow on without a capital of its own.
std::string DestinationLoss::text() const { return what + " \xE2\x80\x94 " + reason; }

// A feature counts as kept when the row has no entry for it, or only a partial one. Capture One
// gives true for colour labels, as most colours arrive, and false for pick flags. A caller that
// must know of every loss has to look at `loss` and not at this answer.
bool DestinationCapabilities::keeps(DestinationFeature feature) const {
  const auto* found = loss(feature);
  return found == nullptr || found->partly;
}

// Returns the first entry for the feature, or null if the row has none. The rows are built with at
// most one entry per feature; a second one would never be found here, nor be considered by
// `keeps`. The pointer leads into this row's own list and is valid only as long as the row is.
const DestinationLoss* DestinationCapabilities::loss(DestinationFeature feature) const {
  for (const auto& entry : losses)
    if (entry.feature == feature) return &entry;
  return nullptr;
}

// The rows are made on the first call and stay unchanged until the program ends, so references and
// pointers to them can be kept. The language guarantees that this first construction happens once,
// even when several threads call at the same time.
const std::vector<DestinationCapabilities>& DestinationCapabilities::all() {
  // Within one kind the rows must run from the oldest generation to the newest, because the lookup
  // falls back on the last. A new Capture One generation therefore goes below "v23", and the
  // folder tree with sidecars comes after the one without.
  static const std::vector<DestinationCapabilities> rows{
      folderTree(false),
      folderTree(true),
      // Lightroom Classic 8 and 9 write the same develop settings: one row stands for both.
      lightroom("v9", "Lightroom Classic 8 and 9"),
      lightroom("", "Lightroom Classic"),
      captureOne("v20", "Capture One 20", false, false),
      captureOne("v21", "Capture One 21", true, false),
      captureOne("v23", "Capture One 23", true, true),
      luminar(CatalogType::luminar4(), "Luminar 4", true),
      luminar(CatalogType::luminarAI(), "Luminar AI", true),
      luminar(CatalogType::luminarNeo(), "Luminar Neo", false),
      applePhotos(),
  };
  return rows;
}

// An exact match of kind and generation wins; otherwise the last row of that kind is returned.
// Capture One "v22" has no row and gets that of "v23", and any generation asked of Luminar 4 gets
// its only row. The result is null when the kind has no row at all, which the caller has to test
// for.
const DestinationCapabilities* DestinationCapabilities::of(const CatalogType& destination,
                                                           const std::string& generation) {
  const DestinationCapabilities* found = nullptr;
  for (const auto& row : all()) {
    // Kinds are compared by their raw value. Rows of other kinds are passed over before the
    // generation is looked at, as an empty generation occurs under several kinds.
    if (row.destination.rawValue() != destination.rawValue()) continue;
    // Has to come before the fallback is noted and to return at once. Otherwise "v20" would be
    // overridden by the later rows of its kind.
    if (row.generation == generation) return &row;
    found = &row;  // the kind's last row is its newest generation
  }
  // Still null if no row had the kind. All the pointers lead into the table that lives until the
  // end of the program, so the caller neither owns nor frees the result.
  return found;
}

// Takes kind and generation from the options of a run and follows the same rules, including the
// fallback to the newest generation and the null for a kind without a row.
const DestinationCapabilities* DestinationCapabilities::of(const CatalogCreatorOptions& options) {
  return of(options.catalogType(), options.generation());
}

}  // namespace tremoline::kit
