#include "tools/rename_only_from_slates.h"

#include "app/platform/console.h"
#include "tools/argparse.h"
#include "tools/rename_and_resize_from_slates.h"
#include "tools/script_support.h"

#include <QFileInfo>

namespace rename_only_from_slates {

QStringList iter_input_files(const QString& input_dir) {
    return rename_and_resize_from_slates::iter_input_files(input_dir);
}

int main(const QStringList& argv) {
    return script_support::run(argv, [&]() -> int {
        argparse::Parser parser(script_support::prog_name(argv));
        parser.add_option(QStringLiteral("--workdir"), argparse::Kind::Text, {}, true);
        parser.add_option(QStringLiteral("--jpg_quality"), argparse::Kind::Integer, 92);
        parser.set_default(QStringLiteral("skip_existing"), true);
        parser.add_flag(QStringLiteral("--skip_existing"), QStringLiteral("skip_existing"), true);
        parser.add_flag(QStringLiteral("--no_skip_existing"), QStringLiteral("skip_existing"), false);
        const argparse::Result parsed = parser.parse(argv.mid(1));
        if (!parsed.run) return parsed.exit_status;
        const argparse::Values& args = parsed.values;

        const QString workdir = args.text(QStringLiteral("workdir"));
        const QString in_dir = script_support::join(workdir, QStringLiteral("input"));
        const QString out_dir = script_support::join(workdir, QStringLiteral("renamed_only"));
        // This script makes its output folder before looking at the input.
        script_support::make_dirs(out_dir);
        if (!QFileInfo::exists(in_dir))
            throw script_support::ScriptError(QStringLiteral("Missing input folder: ") +
                                              script_support::resolved_absolute(in_dir));
        const QStringList files = iter_input_files(in_dir);
        platform::print_output_line(QStringLiteral("Rename-only | Found ") + QString::number(files.size()) +
                                    QStringLiteral(" file(s) in ") + script_support::shown(in_dir));
        rename_and_resize_from_slates::process_rename_only_from_slates(
            files, out_dir, args.integer(QStringLiteral("jpg_quality")), args.flag(QStringLiteral("skip_existing")));
        platform::print_output_line(QString());
        platform::print_output_line(QStringLiteral("Done."));
        return 0;
    });
}

}  // namespace rename_only_from_slates
