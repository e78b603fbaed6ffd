/*
 * Fills an Error's path, cause and text together, whichever form the failure arrives in.
 */
#include "app/platform/error.h"

#include "app/platform/file_names.h"

#include <QFile>

namespace platform {

namespace {

// The one place a failure's text names its file.
QString text_of(const QString& shown_path, const QString& cause) {
    return shown_path.isEmpty() ? cause : shown_path + QStringLiteral(": ") + cause;
}

}  // namespace

// The text is built from the members, since the parameters are already moved from; this relies on
// _path and _cause being declared before _text.
Error::Error(QString path, QString cause)
    : _path(std::move(path)), _cause(std::move(cause)), _text(text_of(_path, _cause)) {}

Error Error::of_native(QByteArrayView path, QString cause) {
    Error e;
    e._path = QFile::decodeName(path.toByteArray());
    e._cause = std::move(cause);
    e._text = text_of(escaped_file_name(path), e._cause);
    return e;
}

Error Error::worded(QString text, QString path, QString cause) {
    Error e;
    e._path = std::move(path);
    // Without a cause, cause() repeats the whole text; the copy must be taken before text is
    // moved.
    e._cause = cause.isEmpty() ? text : std::move(cause);
    e._text = std::move(text);
    return e;
}

}  // namespace platform
