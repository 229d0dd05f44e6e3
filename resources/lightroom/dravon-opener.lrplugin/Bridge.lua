--[[
The file protocol shared with the Tremoline program.

The program writes into the folder "<temporary folder>/dravon-bridge-<user>":
  dravon-files      the command list, one line per entry, each line a command word of eleven
                    letters with its colon and the argument, each line ended by a line feed;
  dravon-trigger    an empty file, created once the list is complete.
Both are renamed into place, so a file that exists is whole.

Commands: "IMPORTFILES:<path>" adds a file to the catalog; "CREAPREVIEW:<path>" has Lightroom
render a preview of a photo of the catalog; "ADDDELFILES:<path>" marks a photo to be deleted and
the closing line "PROCESSDELT:" shows the marked photos, selected, for the user to delete;
"OPENVERSION:<uuid>" selects the photo with that uuid in the Library module.

The plug-in takes the trigger away, carries the list out, and answers with "dravon-answer", one
line: "OK" or "ERROR:<message>". While "dravon-indicator" exists it looks more often.
]]

local LrApplication = import "LrApplication"
local LrApplicationView = import "LrApplicationView"
local LrFileUtils = import "LrFileUtils"
local LrLogger = import "LrLogger"
local LrPathUtils = import "LrPathUtils"
local LrTasks = import "LrTasks"

local logger = LrLogger("DravonOpener")
logger:enable("logfile")

local Bridge = { running = false }

local COMMAND_LENGTH = 12
local DELETE_COLLECTION = "Tremoline - To Delete"

local function bridgeFolder()
  local home = LrPathUtils.getStandardFilePath("home")
  local temporary = LrPathUtils.getStandardFilePath("temp")
  return LrPathUtils.child(temporary, "dravon-bridge-" .. LrPathUtils.leafName(home))
end

local function readFile(path)
  local file = io.open(path, "rb")
  if not file then
    return nil
  end
  local text = file:read("*a")
  file:close()
  return text
end

-- Writes the answer under a new name first, so the program never reads half of it.
local function answer(folder, text)
  local final = LrPathUtils.child(folder, "dravon-answer")
  local temporary = LrPathUtils.child(folder, ".dravon-answer.plugin")
  local file = io.open(temporary, "wb")
  if not file then
    logger:error("cannot write the answer in " .. folder)
    return
  end
  file:write(text, "\n")
  file:close()
  if LrFileUtils.exists(final) then
    LrFileUtils.delete(final)
  end
  LrFileUtils.move(temporary, final)
end

local function parse(text)
  local entries = {}
  for line in string.gmatch(text, "([^\n]*)\n") do
    if string.len(line) >= COMMAND_LENGTH then
      entries[#entries + 1] = {
        command = string.sub(line, 1, COMMAND_LENGTH),
        argument = string.sub(line, COMMAND_LENGTH + 1),
      }
    end
  end
  return entries
end

local pendingPreviews = {}

local function importFiles(catalog, paths)
  catalog:withWriteAccessDo("Tremoline import", function()
    for _, path in ipairs(paths) do
      if not catalog:findPhotoByPath(path) then
        catalog:addPhoto(path)
      end
    end
  end)
end

local function createPreviews(catalog, paths)
  for _, path in ipairs(paths) do
    local photo = catalog:findPhotoByPath(path)
    if photo then
      -- The request must stay referenced until Lightroom has rendered the preview.
      pendingPreviews[path] = photo:requestJpegThumbnail(2048, 2048, function()
        pendingPreviews[path] = nil
      end)
    end
  end
end

local function markForDeletion(catalog, paths)
  local photos = {}
  for _, path in ipairs(paths) do
    local photo = catalog:findPhotoByPath(path)
    if photo then
      photos[#photos + 1] = photo
    end
  end
  local collection
  catalog:withWriteAccessDo("Tremoline deletion", function()
    collection = catalog:createCollection(DELETE_COLLECTION, nil, true)
    if #photos > 0 then
      collection:addPhotos(photos)
    end
  end)
  return collection, photos
end

local function showForDeletion(catalog, collection, photos)
  if not collection then
    return
  end
  catalog:setActiveSources({ collection })
  if #photos > 0 then
    catalog:setSelectedPhotos(photos[1], photos)
  end
  LrApplicationView.switchToModule("library")
end

local function openVersion(catalog, uuid)
  local photo = catalog:findPhotoByUuid(uuid)
  if not photo then
    error("no photo with the identifier " .. uuid, 0)
  end
  catalog:setActiveSources({ catalog.kAllPhotos })
  catalog:setSelectedPhotos(photo, { photo })
  LrApplicationView.switchToModule("library")
end

-- Carries out one list, in its order: runs of the same command are handled together.
local function run(entries)
  local catalog = LrApplication.activeCatalog()
  local imports, previews, deletions = {}, {}, {}
  local deleteCollection, deletePhotos
  for _, entry in ipairs(entries) do
    if entry.command == "IMPORTFILES:" then
      imports[#imports + 1] = entry.argument
    elseif entry.command == "CREAPREVIEW:" then
      previews[#previews + 1] = entry.argument
    elseif entry.command == "ADDDELFILES:" then
      deletions[#deletions + 1] = entry.argument
    elseif entry.command == "PROCESSDELT:" then
      deleteCollection, deletePhotos = markForDeletion(catalog, deletions)
      deletions = {}
      showForDeletion(catalog, deleteCollection, deletePhotos)
    elseif entry.command == "OPENVERSION:" then
      openVersion(catalog, entry.argument)
    else
      error("unknown command " .. entry.command, 0)
    end
  end
  if #imports > 0 then
    importFiles(catalog, imports)
  end
  if #previews > 0 then
    createPreviews(catalog, previews)
  end
end

local function handle(folder)
  local trigger = LrPathUtils.child(folder, "dravon-trigger")
  if not LrFileUtils.exists(trigger) then
    return
  end
  LrFileUtils.delete(trigger)
  local text = readFile(LrPathUtils.child(folder, "dravon-files"))
  if not text then
    answer(folder, "ERROR:the command list cannot be read")
    return
  end
  local ok, message = LrTasks.pcall(run, parse(text))
  if ok then
    answer(folder, "OK")
  else
    local reason = string.gsub(tostring(message), "[%c]", " ")
    logger:error("command list failed: " .. reason)
    answer(folder, "ERROR:" .. reason)
  end
end

function Bridge.watch()
  if Bridge.running then
    return
  end
  Bridge.running = true
  local folder = bridgeFolder()
  logger:info("watching " .. folder)
  while Bridge.running do
    local ok, message = LrTasks.pcall(handle, folder)
    if not ok then
      logger:error("bridge failure: " .. tostring(message))
    end
    local busy = LrFileUtils.exists(LrPathUtils.child(folder, "dravon-indicator"))
    LrTasks.sleep(busy and 0.25 or 1)
  end
end

function Bridge.stop()
  Bridge.running = false
end

return Bridge
