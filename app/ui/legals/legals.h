#pragma once
// The launcher's legal pages: About, License, Terms of Use and Release Notes.
// Each provider returns a whole HTML document with its own style block,
// filled in from the version settings; none holds state or fails.
#include <QList>
#include <QString>

namespace legals {

QString get_about_text();
QString get_license_text();
QString get_terms_text();
QString get_release_notes_text();

// One open-source component of this build, as the About page, the License
// page and the Terms' third-party section name it. Qt comes first. This is
// the one list of what the program is made of: a test holds it against the
// libraries on the program's link line.
struct Component {
    const char* name;
    const char* licence;       // as the License page states it
    const char* holder;
    const char* role;          // the About page's short role
    const char* description;   // what it does for the program (License page)
    const char* licence_text;  // the published text, HTML-escaped; or nullptr
    const char* licence_url;   // where the text is published, when not reproduced
    // The component's libraries as the linker names them ("vips vips-cpp"
    // for libvips.so and libvips-cpp.so), space-separated; empty for one
    // compiled into the program or reached only through another.
    const char* link_names;
};
QList<Component> components();

// The style rules shared by About, License and Terms (body, h1, h2, p,
// .subtitle, .divider).
QString base_style();

// A link whose text is its own target (a web address).
QString self_link(const QString& target);

// The centred grey footer paragraph holding `inner`.
QString footer(const QString& inner);

extern const char* const ZLIB_LICENSE_TEXT;
extern const char* const NLOHMANN_JSON_LICENSE_TEXT;
extern const char* const LIBZIP_LICENSE_TEXT;
extern const char* const LIBWEBP_LICENSE_TEXT;

}  // namespace legals
