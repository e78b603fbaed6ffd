// Time of one keystroke in the advanced rename dialog on a folder of 10,000
// files: the keystroke re-lists the folder, re-plans every file, checks the
// plan against the disk and refills the preview table. Target: under 150 ms,
// also while every core is kept busy by other processes.
// Keystrokes come at a quick typist's pace (ten a second) unless another
// pause is given; 0 types them back to back, which on a machine whose cores
// are all busy measures the scheduler's fair share more than the dialog.
// Run headless: QT_QPA_PLATFORM=offscreen ./bench_bulk_rename_preview [count [pause_ms]]
#include "app/ui/dialog_bulk_rename.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QAbstractItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int pause_ms = argc > 2 ? std::max(0, atoi(argv[2])) : 100;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        QFile f(dir.filePath(QStringLiteral("IMG_%1 photo.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }

    // A folder the user opens was usually last changed a while ago.
    std::filesystem::last_write_time(std::filesystem::path(dir.path().toStdString()),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

    AdvancedRenameDialog dlg(nullptr, QString());
    dlg.show();
    dlg.folder_edit->setText(dir.path());
    QApplication::processEvents();
    if (dlg.table->model()->rowCount() != count) {
        std::fprintf(stderr, "expected %d rows, got %d\n", count, dlg.table->model()->rowCount());
        return 1;
    }

    const QString keys = QStringLiteral("LOT123_abc");
    std::vector<double> refresh_ms;
    std::vector<double> with_paint_ms;
    std::vector<double> cpu_ms;  // processor time of the keystroke, paint included
    // Type the prefix, then delete it again: the last keystroke leaves every
    // name unchanged, the costliest case for the check against the disk.
    const int strokes = static_cast<int>(keys.size()) * 2;
    for (int i = 0; i < strokes; ++i) {
        if (pause_ms > 0) QThread::msleep(static_cast<unsigned long>(pause_ms));
        QElapsedTimer t;
        const std::clock_t cpu_start = std::clock();
        t.start();
        if (i < keys.size())
            dlg.prefix_edit->insert(QString(keys.at(i)));  // one keystroke: textChanged -> refresh
        else
            dlg.prefix_edit->backspace();
        const double refresh = t.nsecsElapsed() / 1e6;
        QApplication::processEvents();  // the repaint that follows
        refresh_ms.push_back(refresh);
        with_paint_ms.push_back(t.nsecsElapsed() / 1e6);
        cpu_ms.push_back(1000.0 * double(std::clock() - cpu_start) / CLOCKS_PER_SEC);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("files: %d, keystrokes: %d, pause between keystrokes: %d ms\n", count, strokes, pause_ms);
    std::printf("refresh:          median %.1f ms, worst %.1f ms\n", median(refresh_ms), worst(refresh_ms));
    std::printf("refresh + repaint: median %.1f ms, worst %.1f ms\n", median(with_paint_ms), worst(with_paint_ms));
    std::printf("target 150 ms (worst keystroke): %s\n", worst(with_paint_ms) < 150.0 ? "met" : "NOT met");
    std::printf("files=%d keystrokes=%d refresh_median_ms=%.1f refresh_worst_ms=%.1f paint_median_ms=%.1f "
                "paint_worst_ms=%.1f cpu_median_ms=%.1f cpu_worst_ms=%.1f\n",
                count, strokes, median(refresh_ms), worst(refresh_ms), median(with_paint_ms), worst(with_paint_ms),
                median(cpu_ms), worst(cpu_ms));
    return 0;
}
