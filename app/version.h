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
extern const char* const WEBSITE_URL;
extern const char* const ICON_PATH;
extern const char* const DESCRIPTION;

}  // namespace version
