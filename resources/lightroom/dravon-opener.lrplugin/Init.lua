-- Starts watching the bridge folder as soon as Lightroom Classic loads the plug-in.
local LrTasks = import "LrTasks"
local Bridge = require "Bridge"

LrTasks.startAsyncTask(function()
  Bridge.watch()
end)
