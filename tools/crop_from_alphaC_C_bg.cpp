/*
 * Writes a PNG and a JPEG version of the pictures lying directly in one folder, into two
 * sub-folders of it. JPEG inputs are converted without cropping; other inputs are cut to the
 * padded box of their visible alpha, which alpha_bbox measures and expand_bbox_px from the
 * companion crop script widens. The main function prepares the folders and the sorted list, then
 * hands over one path at a time to process_one, which prints its own result line and keeps
 * failures from ending the loop.
 */
#include "tools/crop_from_alphaC_C_bg.h"
#include "app/core/image_exts.h"

#include "app/platform/error.h"
#include "tools/argparse.h"
#include "tools/crop_from_alphaC.h"
#include "image/image_encode.h"
#include "tools/script_support.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using script_support::ScriptError;
using vips::VImage;

namespace crop_from_alphaC_C_bg {

namespace {

void out(const QString& line) { script_support::print_line(line); }

bool is_accepted(const QString& name) {
    return image_exts::is_image_name(name, image_exts::SCRIPT_INPUT());
}

// Both branches of process_one encode through here, so cropped and uncropped pictures share
// quality 92 and 4:2:0 subsampling.
QByteArray jpeg_bytes(const VImage& img) {
    return image_io::encode_jpeg(img, 92, true, image_io::Subsampling::Chroma420);
}

}  // namespace

// Returns a half-open box around the pixels whose alpha is above the threshold, or nothing when
// there are none or the buffer is shorter than w * h. In a 4 x 3 plane with visible pixels at x =
// 1 and x = 2 of row 1, the column sums are 0, 1, 1, 0 and the row sums 0, 2, 0, which gives (1,
// 1, 3, 2). The plane wraps the caller's bytes without copying, so they must stay alive until the
// sums have been read.
std::optional<AlphaBox> alpha_bbox(const QByteArray& alpha, int w, int h, int haze_thresh) {
    if (w <= 0 || h <= 0 || alpha.size() < qsizetype(w) * h) return std::nullopt;
    // Row and column sums of the visible mask, then the first and last non-zero of each.
    const VImage plane = VImage::new_from_memory(const_cast<char*>(alpha.constData()), size_t(w) * size_t(h), w, h, 1,
                                                 VIPS_FORMAT_UCHAR);
    // A libvips comparison yields 255 for true, so the division turns the mask into ones and the
    // sums into pixel counts.
    const VImage mask = (plane > haze_thresh) / 255;
    VImage rows;
    const VImage columns = mask.project(&rows);
    // The cast fixes each sum at four bytes, which the quint32 pointers below rely on.
    const QByteArray col = image_io::pixels(columns.cast(VIPS_FORMAT_UINT));
    const QByteArray row = image_io::pixels(rows.cast(VIPS_FORMAT_UINT));
    const auto* c = reinterpret_cast<const quint32*>(col.constData());
    const auto* r = reinterpret_cast<const quint32*>(row.constData());
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    for (int x = 0; x < w; ++x)
        if (c[x]) {
            if (x0 < 0) x0 = x;
            // Overwritten at every hit, so it ends one past the last visible column.
            x1 = x + 1;
        }
    // One visible column implies a visible row, so the row scan needs no such test.
    if (x0 < 0) return std::nullopt;
    for (int y = 0; y < h; ++y)
        if (r[y]) {
            if (y0 < 0) y0 = y;
            y1 = y + 1;
        }
    return AlphaBox{x0, y0, x1, y1};
}

// Handles one picture from decoding to both outputs. Errors end up as a FAIL line and are not
// passed on to the caller.
void process_one(const QString& p, const QString& out_png_dir, const QString& out_jpg_dir, int pad) {
    const QString name = QFileInfo(p).fileName();
    const QString stem = platform::file_stem(name);
    try {
        const platform::Status done = image_io::attempt(p, [&] {
            const QString ext = platform::file_suffix_lower(name);
            // Chosen by the file's extension. JPEG carries no alpha, so there is no box to find
            // and the padding plays no part.
            if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
                const VImage rgb = image_io::to_rgb8(image_io::upright(image_io::load(p, 1, false)));
                script_support::save_output(out_jpg_dir + QLatin1Char('/') + stem + QStringLiteral(".jpg"),
                                            jpeg_bytes(rgb));
                script_support::save_output(out_png_dir + QLatin1Char('/') + stem + QStringLiteral(".png"),
                                            image_io::encode_png({rgb}, 6));
                out(QStringLiteral("OK   ") + name);
                return;
            }
            // Fully decoded once: the alpha plane is read and the image cropped.
            const VImage rgba = image_io::to_rgba8(image_io::load(p, 1, false)).copy_memory();
            const QByteArray alpha = image_io::pixels(rgba.extract_band(3));
            const auto box = alpha_bbox(alpha, rgba.width(), rgba.height());
            if (!box) {
                // The return leaves only the lambda, and the attempt still counts as done, so no
                // FAIL line follows and neither output is written.
                out(QStringLiteral("SKIP ") + name + QStringLiteral(" \u2014 no alpha content found"));
                return;
            }
            const image_io::Box padded = crop_from_alphaC::expand_bbox_px(
                {box->x0, box->y0, box->x1, box->y1}, rgba.width(), rgba.height(), pad);
            // The crop keeps its alpha for the PNG; only the JPEG is flattened on white, since
            // that format cannot store transparency.
            const VImage crop = image_io::crop_box(rgba, padded);
            script_support::save_output(out_png_dir + QLatin1Char('/') + name, image_io::encode_png({crop}, 6));
            script_support::save_output(out_jpg_dir + QLatin1Char('/') + stem + QStringLiteral(".jpg"),
                                        jpeg_bytes(image_io::flatten_on_white(crop)));
            out(QStringLiteral("OK   ") + name);
        });
        // The image library's failure, named by the file's name alone.
        if (!done) out(QStringLiteral("FAIL ") + platform::Error(name, done.error().cause()).text());
    } catch (const ScriptError& e) {
        out(QStringLiteral("FAIL ") + platform::Error(name, e.text()).text());
    } catch (const std::exception& e) {
        out(QStringLiteral("FAIL ") + platform::Error(name, QString::fromUtf8(e.what())).text());
    }
}

int main(const QStringList& argv) {
    return script_support::run(argv, [&]() -> int {
        argparse::Parser parser(script_support::prog_name(argv), QStringLiteral("Crop2 (alpha-based) for BG-removed outputs."));
        parser.add_option(QStringLiteral("--in_dir"), argparse::Kind::Path, {}, true,
                          QStringLiteral("Folder containing BG-removed PNG files."));
        parser.add_option(QStringLiteral("--pad"), argparse::Kind::Integer, DEFAULT_PAD, false,
                          QStringLiteral("Padding around bbox."));
        // A negative padding would cut into the object.
        parser.set_range(QStringLiteral("--pad"), 0);
        const argparse::Result parsed = parser.parse(argv.mid(1));
        if (!parsed.run) return parsed.exit_status;

        const QString in_dir = script_support::resolved_absolute(parsed.values.text(QStringLiteral("in_dir")));
        // Checked before the output folders are made, because creating them would otherwise bring
        // a mistyped input path into being.
        if (!QFileInfo::exists(in_dir)) {
            out(QStringLiteral("ERROR: Input folder not found: ") + in_dir);
            return 1;
        }
        const QString png_dir = in_dir + QStringLiteral("/cropped_png");
        const QString jpg_dir = in_dir + QStringLiteral("/cropped_jpg");
        // These exist before the listing below, but its filter drops real folders and the listing
        // does not descend, so earlier outputs are not taken as inputs.
        script_support::make_dirs(png_dir);
        script_support::make_dirs(jpg_dir);

        QDir dir(in_dir);
        if (!dir.isReadable()) throw ScriptError(QStringLiteral("Permission denied: '") + in_dir + QLatin1Char('\''));
        script_support::refuse_undecodable_names(in_dir, false, image_exts::SCRIPT_INPUT());
        QStringList files;
        // Left unsorted here because the list is put in order by lower-cased name afterwards.
        for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                        QDir::System, QDir::NoSort))
            // A link to a folder named like a picture fails by name.
            if ((!e.isDir() || e.isSymLink()) && is_accepted(e.fileName()))
                files << in_dir + QLatin1Char('/') + e.fileName();
        script_support::sort_by_lower_name(files);
        if (files.isEmpty()) {
            out(QStringLiteral("No PNG or JPG files found in: ") + in_dir);
            // An existing folder without pictures is no error and ends with status 0, whereas a
            // missing folder gives 1.
            return 0;
        }

        out(QStringLiteral("WORKDIR=") + in_dir);
        out(QStringLiteral("FILES:   ") + QString::number(files.size()));
        out(QStringLiteral("OUTPUT:  cropped_png/ and cropped_jpg/"));
        out(QString());
        const int pad = parsed.values.integer(QStringLiteral("pad"));
        // Nothing is returned per picture, so the closing line and status 0 follow even when some
        // of them printed FAIL or SKIP.
        for (const QString& f : files) process_one(f, png_dir, jpg_dir, pad);
        out(QString());
        out(QStringLiteral("Done. Outputs in ") + script_support::shown(png_dir) + QStringLiteral("/ and ") +
            script_support::shown(jpg_dir) + QStringLiteral("/"));
        return 0;
    });
}

}  // namespace crop_from_alphaC_C_bg
