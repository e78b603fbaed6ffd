#pragma once
// Product name, version and the maker's details. The maker's details and the
// web-site address are settings of the build (see CMakeLists.txt).
#include <array>

namespace version {

extern const char* const APP_NAME;
extern const char* const APP_VERSION;
extern const std::array<int, 4> APP_VERSION_TUPLE;
extern const char* const COMPANY_NAME;
extern const char* const COMPANY_SHORT;
extern const char* const COPYRIGHT;
extern const char* const SUPPORT_EMAIL;
// The mailbox the help pages name for help with the program (not SUPPORT_EMAIL).
extern const char* const HELP_EMAIL;
extern const char* const WEBSITE_URL;
// The product's page at the second donation service, inserted as it stands.
extern const char* const DONATE_ALT_URL;
// The program icon among its built-in resources.
extern const char* const ICON_PATH;
extern const char* const DESCRIPTION;

}  // namespace version
