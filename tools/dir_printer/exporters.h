#pragma once
// The directory listing as CSV, plain text or a self-contained HTML report,
// and the column keys every listing uses. Each export encodes the whole file
// in memory and hands it to the platform's one durable write, so a failed
// export leaves an earlier file at the path whole.
#include "tools/dir_printer/dir_scan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace dir_printer {

// The eight column keys, in listing order, and the default choice (all but full_path).
extern const QStringList ALL_COLUMNS;
extern const QStringList DEFAULT_COLUMNS;

// The file bytes of each format. The column list alone decides the fields
// and their order; a key a row lacks gives an empty value.
QByteArray csv_bytes(const RowList& rows, const QStringList& columns);
QByteArray txt_bytes(const RowList& rows, const QStringList& columns);
// `generated` is the generation time as text.
QByteArray html_bytes(const RowList& rows, const QStringList& columns, const QString& title,
                      const std::optional<QString>& folder, const std::optional<QString>& totals_text,
                      const QString& generated);

// Write the listing to `path` (missing parent folders are created; an existing
// file is replaced) and return `path`. Throw std::runtime_error naming the
// file and the system's cause when the folders or the file cannot be written.
QString export_csv(const QString& path, const RowList& rows, const QStringList& columns);
QString export_txt(const QString& path, const RowList& rows, const QStringList& columns);
QString export_html(const QString& path, const RowList& rows, const QStringList& columns,
                    const QString& title = QStringLiteral("Directory Report"),
                    const std::optional<QString>& folder = std::nullopt,
                    const std::optional<QString>& totals_text = std::nullopt);

}  // namespace dir_printer
