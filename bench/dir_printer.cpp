// Directory printer on a large tree: the scan with the dialog's default
// options (rows in map form, as the scan thread hands them over), the CSV
// export of the default columns, filling the results table with those rows
// and one show-mode toggle. Target on 100,000 entries: scan plus export within
// 2x of `find ROOT -printf '%y,%f,%P,%s,%T@\n' | LC_ALL=C sort -f` (warm cache).
// Run: QT_QPA_PLATFORM=offscreen ./bench_dir_printer ROOT OUT.csv
// Last line: rows=N scan_ms=S export_ms=E fill_ms=F toggle_ms=G
#include "app/launcher/dialog_dir_printer.h"
#include "tools/dir_printer/exporters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>

#include <cstdio>
#include <exception>

namespace {

// Peak resident memory so far, in MB, from the kernel's process status.
long peak_rss_mb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong() / 1024;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_dir_printer ROOT OUT.csv\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);

    QElapsedTimer timer;
    dir_printer::RowList rows;
    qint64 scan_ms = 0;
    qint64 export_ms = 0;
    try {
        timer.start();
        rows = dir_printer::rows_to_dicts(dir_printer::scan_directory(root, dir_printer::ScanOptions()));
        scan_ms = timer.elapsed();
        timer.restart();
        dir_printer::export_csv(out, rows, dir_printer::DEFAULT_COLUMNS);
        export_ms = timer.elapsed();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("peak_rss_after_export_mb=%ld\n", peak_rss_mb());

    DirectoryPrinterDialog dialog;
    dialog.rows_all = rows;
    timer.restart();
    dialog.apply_view_filters();
    const qint64 fill_ms = timer.elapsed();
    timer.restart();
    dialog.rb_files->setChecked(true);
    const qint64 toggle_ms = timer.elapsed();
    std::printf("peak_rss_total_mb=%ld\n", peak_rss_mb());

    std::printf("rows=%lld scan_ms=%lld export_ms=%lld fill_ms=%lld toggle_ms=%lld\n",
                static_cast<long long>(rows.size()), static_cast<long long>(scan_ms),
                static_cast<long long>(export_ms), static_cast<long long>(fill_ms),
                static_cast<long long>(toggle_ms));
    std::fflush(stdout);
    return 0;
}
