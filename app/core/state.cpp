#include "app/core/state.h"

#include "app/platform/safe_files.h"

#include <QDateTime>
#include <QFile>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace project_state {

namespace {

QString utc_now_iso() {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 seconds = micros / 1000000;
    const qint64 fraction = micros % 1000000;
    QString result = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (fraction != 0) result += QStringLiteral(".%1").arg(fraction, 6, 10, QLatin1Char('0'));
    return result;
}

// True when something is at `path`; false when the path is simply not there
// (missing file, a part that is no folder, a name too long). Other errors of
// the test go to the caller.
bool file_is_there(const QString& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (!ec) return std::filesystem::exists(status);
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory ||
        ec == std::errc::filename_too_long || ec == std::errc::invalid_argument ||
        ec == std::errc::too_many_symbolic_link_levels) {
        return false;
    }
    throw std::runtime_error(ec.message() + ": '" + path.toStdString() + "'");
}

}  // namespace

Json new_state() {
    Json state = Json::object();
    state["created"] = utc_now_iso().toStdString();
    state["files"] = Json::object();
    state["last_run"] = nullptr;
    return state;
}

Json load_state(const QString& state_path) {
    if (file_is_there(state_path)) {
        if (auto parsed = json_text::read_file(state_path, json_text::Expect::Object)) return std::move(parsed).value();
    }
    return new_state();
}

void save_state(const QString& state_path, const Json& state) {
    // Serialise first: an object that cannot be written leaves the file untouched.
    const QByteArray text = json_text::dump(state, true);
    if (const platform::Status written = platform::commit_file(state_path, text, platform::CommitMode::Replace); !written)
        throw std::runtime_error(written.text().toStdString());
}

}  // namespace project_state
