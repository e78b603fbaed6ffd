#pragma once
#include <QStringList>

namespace platform {

// The calling thread's stack, innermost frame first, one readable line per
// frame (demangled where the symbol is known). `skip` drops that many of the
// innermost frames besides this function's own. Empty where unsupported.
QStringList current_stack(int skip = 0);

// The readable name of a C++ type from its mangled name.
QString demangle(const char* mangled);

}  // namespace platform
