#include "app/imagemgr/image_manager.h"

#include "app/imagemgr/window.h"
#include "app/core/paths.h"
#include "app/platform/safe_files.h"
#include "app/ui/startup.h"
#include "app/core/version.h"

#include <QSplashScreen>

namespace image_manager {

int main(int argc, char** argv) {
    startup::MorelApplication app(argc, argv);
    const auto splash =
        startup::show_startup_splash(app, QString::fromUtf8(version::APP_NAME) + QStringLiteral(" — Image Manager"));

    // This process may start before the launcher ever moved the earlier
    // files or made the log folder.
    paths::move_earlier_files();
    platform::make_dirs(paths::LOG_DIR());
    startup::open_daily_log(QStringLiteral("morel_imgmgr_"));

    ImageManagerWindow window;
    // The splash goes when the window shows, without a wait loop of its own.
    startup::close_splash_when_shown(*splash, window);
    window.show();
    return app.exec();
}

}  // namespace image_manager
