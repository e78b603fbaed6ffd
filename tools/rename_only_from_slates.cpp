/*
 * Runs the slate walk at full size as a command of its own: it parses its few options, has the
 * slate script's module open the folders and list the input, then hands that list to the shared
 * walk.
 */
#include "tools/rename_only_from_slates.h"

#include "tools/argparse.h"
#include "image/image_encode.h"
#include "tools/rename_and_resize_from_slates.h"
#include "tools/script_support.h"

namespace rename_only_from_slates {

QStringList iter_input_files(const QString& input_dir) {
    return rename_and_resize_from_slates::iter_input_files(input_dir);
}

int main(const QStringList& argv) {
    return script_support::run(argv, [&]() -> int {
        argparse::Parser parser(script_support::prog_name(argv));
        parser.add_option(QStringLiteral("--workdir"), argparse::Kind::Path, {}, true);
        parser.add_option(QStringLiteral("--jpg_quality"), argparse::Kind::Integer, 92);
        parser.set_range(QStringLiteral("--jpg_quality"), image_io::JPEG_QUALITY_MIN, image_io::JPEG_QUALITY_MAX);
        parser.add_flag_pair(QStringLiteral("--skip_existing"), QStringLiteral("--no_skip_existing"), QStringLiteral("skip_existing"), true);
        const argparse::Result parsed = parser.parse(argv.mid(1));
        // When the parser says not to run, its exit status is returned before any folder is made.
        if (!parsed.run) return parsed.exit_status;
        const argparse::Values& args = parsed.values;

        QString out_dir;
        const QStringList files = rename_and_resize_from_slates::open_twin_folders(
            args.text(QStringLiteral("workdir")), QStringLiteral("renamed_only"), QStringLiteral("Rename-only"), &out_dir);
        // With x-123.jpg followed by y.jpg, the walk writes y.jpg as 123_1.jpg. A file that fails
        // throws out of this call, so "Done." follows only a completed walk.
        rename_and_resize_from_slates::process_rename_only_from_slates(
            files, out_dir, args.integer(QStringLiteral("jpg_quality")), args.flag(QStringLiteral("skip_existing")));
        script_support::print_line(QString());
        script_support::print_line(QStringLiteral("Done."));
        return 0;
    });
}

}  // namespace rename_only_from_slates
