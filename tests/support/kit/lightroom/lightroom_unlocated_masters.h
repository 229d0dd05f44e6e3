#pragma once

// A Lightroom Classic catalog whose image rows outlived the rows that place their files, as a tool
// other than Lightroom leaves a catalog it cleaned up: a master row whose file row is gone, one
// whose file's folder row is gone, and one whose folder's root folder row is gone.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// The uuids of the fixture's masters that cannot be located, and what the catalog still knows of
/// their files.
struct UnlocatedLightroomMasters {
  std::string catalog;
  std::string withoutFile;        // "2023/IMG_0042.jpg" on the Windows root: no AgLibraryFile row
  std::string withoutFolder;      // "Lisboa/Baixa/Café.jpg" on the Mac root: no AgLibraryFolder row
  std::string withoutRoot;        // "京都/金閣寺.jpg" on "D:/Photos/": no AgLibraryRootFolder row
  std::string withoutFolderName;  // "Café.jpg", NFD as macOS spells it
  std::string withoutRootPath;    // "京都/金閣寺.jpg"
};

/// Builds `folder`/"Unlocated.lrcat" (offline roots "C:/Users/anna/Pictures/" and
/// "/Volumes/Photo Disk/Trips/") with two masters that convert, one on each root, the three masters
/// that cannot be located, and a virtual copy ("Preto e branco") of the one without its folder row.
/// Ribeira carries the keyword "Lisboa"; the master without its root folder row alone carries
/// "京都|金閣寺".
UnlocatedLightroomMasters buildUnlocatedMastersLightroomCatalog(const std::filesystem::path& folder);

/// Adds a face region nobody is named for to the master without its root folder row.
void addUnnamedFaceToTheMasterWithoutRoot(const UnlocatedLightroomMasters& catalog);

/// Adds the collection "Lisboa" holding Ribeira and the copy "Preto e branco" (not its master).
void addAlbumHoldingTheUnlocatedCopy(const UnlocatedLightroomMasters& catalog);

/// Adds a folder stack of IMG_0003 with the master without its file row, both in "2023/", and the
/// stack Lightroom makes of the master without its folder row with its copy.
void addStacksHoldingTheUnlocatedMasters(const UnlocatedLightroomMasters& catalog);

/// Removes the image rows of the masters that cannot be located, and of their copies, from the
/// catalog, with their places in collections and stacks and the stacks left empty: what is left is
/// the catalog the two masters that convert make on their own.
void removeUnlocatedMasters(const UnlocatedLightroomMasters& catalog);

}  // namespace tremoline::kit::testing
