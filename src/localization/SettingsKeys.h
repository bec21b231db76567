#pragma once

// Every key of the per-user settings file ($XDG_CONFIG_HOME/Mendarix/Mendarix.conf),
// as "section/entry", in one place.
namespace mendarix::settings {

inline constexpr const char* kOrganization = "Mendarix";
inline constexpr const char* kApplication = "Mendarix";

inline constexpr const char* kLanguage = "LANGUAGE/LANGUAGE";              // "English", "French", "German"
inline constexpr const char* kLanguageDefault = "English";
inline constexpr const char* kApplicationLook = "Workspace/ApplicationLook";   // 210 to 218
inline constexpr int kApplicationLookDefault = 215;
inline constexpr const char* kLastDestination = "Workspace/LastDestination";   // where the last run's files went
// Where the Help menu and the About box lead.
inline constexpr const char* kHomePage = "Links/HomePage";
inline constexpr const char* kHomePageDefault = "https://www.example.com/mendarix";
inline constexpr const char* kSalesMail = "Links/SalesMail";
inline constexpr const char* kSalesMailDefault = "sales@example.com";
inline constexpr const char* kSupportMail = "Links/SupportMail";
inline constexpr const char* kSupportMailDefault = "support@example.com";
// Limits of the sibling tools (defaults in ToolLimits); 0 turns a limit off.
inline constexpr const char* kToolTimeout = "Tools/TimeoutSeconds";
inline constexpr const char* kPageTimeout = "Tools/PageTimeoutSeconds";
inline constexpr const char* kFileTimeout = "Tools/FileTimeoutSeconds";
inline constexpr const char* kToolMemoryMiB = "Tools/MemoryLimitMiB";
// Files the window works on at once; 0 or missing: the online cores.
inline constexpr const char* kWorkers = "Jobs/Workers";

}  // namespace mendarix::settings
