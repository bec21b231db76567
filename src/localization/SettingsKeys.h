#pragma once

// Every key of the per-user settings file ($XDG_CONFIG_HOME/Mendarix/Mendarix.conf),
// as "section/entry", in one place.
namespace mendarix::settings {

inline constexpr const char* kOrganization = "Mendarix";
inline constexpr const char* kApplication = "Mendarix";

inline constexpr const char* kLanguage = "LANGUAGE/LANGUAGE";              // "English", "French", "German"
inline constexpr const char* kLanguageDefault = "English";
inline constexpr const char* kApplicationLook = "Workspace/ApplicationLook";

}  // namespace mendarix::settings
