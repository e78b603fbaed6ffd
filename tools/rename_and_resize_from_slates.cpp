#include "tools/rename_and_resize_from_slates.h"

#include "app/platform/console.h"

namespace rename_and_resize_from_slates {

int main(const QStringList&) {
    platform::print_error_line(QStringLiteral("rename_and_resize_from_slates: not available in this build"));
    return 1;
}

}  // namespace rename_and_resize_from_slates
