#include "tools/crop_from_alphaC_C_bg.h"

#include "app/platform/console.h"

namespace crop_from_alphaC_C_bg {

int main(const QStringList&) {
    platform::print_error_line(QStringLiteral("crop_from_alphaC_C_bg: not available in this build"));
    return 1;
}

}  // namespace crop_from_alphaC_C_bg
