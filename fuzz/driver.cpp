// A small mutating driver for the fuzz targets, so they build and run with
// the ordinary compiler: it starts from the target's seeds (and any files
// given), changes a few bytes, cuts, splices or repeats parts of one, and
// feeds the result to the target, for a number of inputs or of seconds.
//
//   fuzz_NAME [--runs N] [--seconds S] [--seed K] [--save DIR] [FILE ...]
//
// The last line it prints is "runs=N seconds=S".
#include "fuzz_target.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace fuzz {

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

}  // namespace fuzz

namespace {

// The target reads from a buffer of exactly the input's size, so a read one
// byte past its end is seen by the address sanitizer.
void run_one(const QByteArray& input) {
    const auto exact = std::make_unique<std::uint8_t[]>(size_t(std::max<qsizetype>(input.size(), 1)));
    std::copy(input.begin(), input.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), size_t(input.size()));
}

QByteArray mutated(QByteArray b, const std::vector<QByteArray>& pool, std::mt19937_64& rng) {
    const auto pick = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(rng() % quint64(n)); };
    const int changes = 1 + int(rng() % 6);
    for (int c = 0; c < changes; ++c) {
        // Headers are where parsers differ: a change lands in the first
        // kilobyte as often as anywhere else.
        const qsizetype span = rng() % 2 ? std::min<qsizetype>(b.size(), 1024) : b.size();
        switch (rng() % 9) {
        case 0:  // flip a bit
            if (!b.isEmpty()) b[pick(span)] = char(b[pick(span)] ^ (1 << (rng() % 8)));
            break;
        case 1:  // a byte of any value
            if (!b.isEmpty()) b[pick(span)] = char(rng());
            break;
        case 2:  // a byte parsers treat specially
            if (!b.isEmpty()) {
                static const char special[] = {char(0x00), char(0xFF), char(0x7F), char(0x80), char(0x01), char(0x10)};
                b[pick(span)] = special[rng() % sizeof special];
            }
            break;
        case 3:  // cut short
            b.truncate(pick(b.size() + 1));
            break;
        case 4: {  // a run of bytes removed
            const qsizetype at = pick(b.size());
            b.remove(at, std::min<qsizetype>(b.size() - at, 1 + pick(64)));
            break;
        }
        case 5: {  // bytes repeated
            const qsizetype at = pick(b.size());
            b.insert(pick(b.size() + 1), b.mid(at, 1 + pick(64)));
            break;
        }
        case 6: {  // a part of another seed spliced in
            const QByteArray& other = pool[size_t(rng() % pool.size())];
            const qsizetype from = pick(other.size());
            b.insert(pick(b.size() + 1), other.mid(from, 1 + pick(256)));
            break;
        }
        case 7: {  // a 16-bit length or size made extreme
            if (b.size() >= 2) {
                const qsizetype at = pick(span - 1);
                const quint16 v = rng() % 2 ? quint16(rng()) : (rng() % 2 ? 0xFFFF : quint16(rng() % 4));
                b[at] = char(v >> 8);
                b[at + 1] = char(v & 0xFF);
            }
            break;
        }
        default:  // bytes of the end marker's kind inserted
            b.insert(pick(b.size() + 1), QByteArray("\xFF", 1) + char(0xC0 + rng() % 0x40));
            break;
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qint64 runs = 1000;
    double seconds = 0;
    quint64 seed = 1;
    QString save;
    std::vector<QByteArray> pool = fuzz::seeds();
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--runs")) runs = value().toLongLong();
        else if (a == QLatin1String("--seconds")) seconds = value().toDouble();
        else if (a == QLatin1String("--seed")) seed = value().toULongLong();
        else if (a == QLatin1String("--save")) save = value();
        else {
            const QFileInfo info(a);
            const QStringList files = info.isDir() ? QDir(a).entryList(QDir::Files) : QStringList{info.fileName()};
            for (const QString& f : files) {
                QFile in(info.isDir() ? QDir(a).filePath(f) : a);
                if (in.open(QIODevice::ReadOnly)) pool.push_back(in.readAll());
            }
        }
    }
    if (pool.empty()) {
        std::fprintf(stderr, "fuzz: no seeds\n");
        return 2;
    }
    if (seconds > 0) runs = -1;
    std::mt19937_64 rng(seed);
    QElapsedTimer clock;
    clock.start();
    qint64 done = 0;
    // Every seed once as it is, then mutations of them.
    for (const QByteArray& s : pool) {
        run_one(s);
        ++done;
    }
    while (runs < 0 ? clock.elapsed() < qint64(seconds * 1000) : done < runs) {
        const QByteArray input = mutated(pool[size_t(rng() % pool.size())], pool, rng);
        if (!save.isEmpty()) {
            // The input about to run, so a crash leaves it behind.
            QFile out(QDir(save).filePath(QStringLiteral("last_input")));
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(input);
        }
        run_one(input);
        ++done;
    }
    std::printf("runs=%lld seconds=%.1f\n", static_cast<long long>(done), double(clock.elapsed()) / 1000.0);
    return 0;
}
