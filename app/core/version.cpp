/*
 * Defines the program's constants; those set from MOREL_ names need these macros defined when this
 * is compiled.
 */
#include "app/core/version.h"

namespace version {

const char* const APP_NAME = "Morel Image Tool";
const char* const APP_VERSION = "1.0.1";
// Not derived from APP_VERSION, so both change together: 1.0.1 stands here as 1, 0, 1, 0.
const std::array<int, 4> APP_VERSION_TUPLE = {1, 0, 1, 0};
const char* const COMPANY_NAME = MOREL_COMPANY_NAME;
const char* const COMPANY_SHORT = MOREL_COMPANY_SHORT;
const char* const COPYRIGHT = MOREL_COPYRIGHT;
const char* const SUPPORT_EMAIL = MOREL_SUPPORT_EMAIL;
const char* const HELP_EMAIL = MOREL_HELP_EMAIL;
const char* const WEBSITE_URL = MOREL_WEBSITE_URL;
const char* const DONATE_ALT_URL = MOREL_DONATE_ALT_URL;
const char* const ICON_PATH = ":/morel/morel.ico";
const char* const DESCRIPTION = "Professional image preparation for auctions, estates, and online catalogs.";

}  // namespace version
