-- Ends the watch loop when Lightroom Classic unloads the plug-in or quits.
local Bridge = require "Bridge"

Bridge.stop()
