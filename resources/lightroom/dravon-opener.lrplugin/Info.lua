-- The Tremoline bridge plug-in for Lightroom Classic. The program installs it into Lightroom's
-- modules folder and compares the display version below with the installed one.
return {
  LrSdkVersion = 10.0,
  LrSdkMinimumVersion = 6.0,
  LrToolkitIdentifier = "com.tremoline.dravon-opener",
  LrPluginName = "Tremoline Opener",
  LrInitPlugin = "Init.lua",
  LrShutdownPlugin = "Shutdown.lua",
  LrForceInitPlugin = true,
  VERSION = { major = 1, minor = 0, revision = 0, build = 0, display="1.0.0" },
}
