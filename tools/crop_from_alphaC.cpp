/*
 * Crops pictures by one of two routes and saves them as JPEGs directly in a single output folder.
 * The main function parses the options, lists the inputs through iter_images and sends each
 * decoded picture to alpha_path when it has an alpha band, otherwise to trim_path. Both routes
 * first find a box, then widen it, then cut. Boxes are half-open: x1 and y1 lie one past the last
 * kept pixel, so width is x1 - x0. A picture that fails is reported and counted, and the loop goes
 * on with the next one.
 */
#include "tools/crop_from_alphaC.h"
#include "app/core/image_exts.h"

#include "app/platform/error.h"
#include "tools/argparse.h"
#include "image/image_encode.h"
#include "tools/script_support.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

using script_support::ScriptError;
using vips::VImage;

namespace crop_from_alphaC {

namespace {

void out(const QString& line) { script_support::print_line(line); }

// Sorts the caller's vector in place, so pass a copy when the order matters. An even count
// averages the two middle values: 10, 20, 31, 40 gives 25.5. An empty vector gives 0.
float median_of(std::vector<std::uint8_t>& values) {
    const size_t n = values.size();
    if (n == 0) return 0.0f;
    std::sort(values.begin(), values.end());
    if (n % 2 == 1) return float(values[n / 2]);
    return float((double(values[n / 2 - 1]) + double(values[n / 2])) / 2.0);
}

}  // namespace

long Mask::count() const { return long(std::count_if(v.begin(), v.end(), [](std::uint8_t b) { return b != 0; })); }

// The conversion to 8-bit RGB has to come first: RgbArray::at steps three bytes per pixel, and any
// other band count or sample size would shift every address after the first pixel.
RgbArray to_array(const VImage& img_rgb) {
    const VImage rgb = image_io::to_rgb8(img_rgb);
    const QByteArray bytes = image_io::pixels(rgb);
    RgbArray arr;
    arr.h = rgb.height();
    arr.w = rgb.width();
    arr.data.assign(bytes.begin(), bytes.end());
    return arr;
}

const QStringList& VALID_EXTS() {
    return image_exts::SCRIPT_INPUT();
}

// The folder test comes first, so a missing folder returns an empty list before the name check or
// the walk starts. The paths keep the folder text as the caller gave it. QDir::System is needed on
// Unix for FIFOs and device files to be listed at all.
QStringList iter_images(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return {};
    script_support::refuse_undecodable_names(folder, true, VALID_EXTS());
    QStringList files;
    // Folders are listed too, for the links among them; linked folders are not walked.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A FIFO, a device or a link to a folder named like an image fails
        // by name, never vanishes.
        if (info.isDir() && !info.isSymLink()) continue;
        if (!image_exts::is_image_name(info.fileName(), VALID_EXTS())) continue;
        files << it.filePath();
    }
    script_support::sort_by_lower_name(files);
    return files;
}

bool has_transparency(const VImage& im) { return im.has_alpha(); }

// The strips overlap, so corner pixels enter more than once and weigh more in the median. For h =
// 100, w = 200 and 0.08 the thickness is 8: two strips of 8 x 200 and two of 100 x 8 give 4800
// samples, with each 8 x 8 corner counted twice. A 30 x 30 image would give 2 and is raised to 4.
// The min and max calls at the strips keep images thinner than the band within bounds.
std::vector<Pixel> _sample_border_band(const RgbArray& arr, double band_frac) {
    const int h = arr.h, w = arr.w;
    const int b = std::max(4, static_cast<int>(double(std::min(h, w)) * band_frac));
    std::vector<Pixel> out;
    auto take = [&](int y0, int y1, int x0, int x1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = arr.at(y, x);
                out.push_back({p[0], p[1], p[2]});
            }
    };
    take(0, std::min(b, h), 0, w);
    take(std::max(0, h - b), h, 0, w);
    take(0, h, 0, std::min(b, w));
    take(0, h, std::max(0, w - b), w);
    return out;
}

// The distance is Euclidean over the three channels and must be strictly below the limit. With bg
// at 250 in each channel and a limit of 40, a pixel of 230s is 34.6 away and matches, while one of
// 226s is 41.6 away and does not. The share is inclusive: at 0.9, 180 of 200 pixels are enough. An
// empty row is never background.
bool _row_is_background(const std::vector<Pixel>& row, const std::array<float, 3>& bg, double dist_thr, double bg_frac) {
    if (row.empty()) return false;
    const float thr = float(dist_thr);
    size_t matching = 0;
    for (const Pixel& p : row) {
        const float dr = float(p[0]) - bg[0], dg = float(p[1]) - bg[1], db = float(p[2]) - bg[2];
        if (std::sqrt(dr * dr + dg * dg + db * db) < thr) ++matching;
    }
    return double(matching) / double(row.size()) >= bg_frac;
}

// Estimates one background colour from the border band, then moves inward from each side until a
// line fails the background test. Rows are tested over the full width and columns over the full
// height, so the four results do not depend on each other. Background lines between parts of the
// subject stay, because each scan stops at its first hit.
std::optional<Box> conservative_trim_bbox(const RgbArray& arr, double band_frac, double dist_thr, double bg_frac) {
    const int h = arr.h, w = arr.w;
    if (h <= 0 || w <= 0) return std::nullopt;
    const std::vector<Pixel> samples = _sample_border_band(arr, band_frac);
    std::array<float, 3> bg{};
    for (int c = 0; c < 3; ++c) {
        std::vector<std::uint8_t> channel(samples.size(), 0);
        // The channel is copied out because median_of reorders its input; sorting the samples
        // themselves would tear the pixels apart. Taking each channel's median separately means
        // the resulting colour need not occur in the image, but a subject covering a small part of
        // the border hardly moves it.
        for (size_t i = 0; i < samples.size(); ++i) channel[i] = samples[i][size_t(c)];
        bg[size_t(c)] = median_of(channel);
    }
    auto row_bg = [&](int y) {
        std::vector<Pixel> line(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = arr.at(y, x);
            line[size_t(x)] = {p[0], p[1], p[2]};
        }
        return _row_is_background(line, bg, dist_thr, bg_frac);
    };
    auto col_bg = [&](int x) {
        std::vector<Pixel> line(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* p = arr.at(y, x);
            line[size_t(y)] = {p[0], p[1], p[2]};
        }
        return _row_is_background(line, bg, dist_thr, bg_frac);
    };
    // When no row differs from the background, this gives 0 and trim_bottom gives h, so the full
    // height is kept instead of an empty box. The column pair works the same way. When some line
    // does differ, both scans stop at or before it from their own side, so the box holds at least
    // that line.
    auto trim_top = [&] {
        for (int i = 0; i < h; ++i)
            if (!row_bg(i)) return i;
        return 0;
    };
    auto trim_bottom = [&] {
        for (int i = h - 1; i >= 0; --i)
            if (!row_bg(i)) return i + 1;
        return h;
    };
    auto trim_left = [&] {
        for (int i = 0; i < w; ++i)
            if (!col_bg(i)) return i;
        return 0;
    };
    auto trim_right = [&] {
        for (int i = w - 1; i >= 0; --i)
            if (!col_bg(i)) return i + 1;
        return w;
    };
    const int top = trim_top(), bottom = trim_bottom(), left = trim_left(), right = trim_right();
    // Whole pixels: "less than 1% trimmed" holds exactly, with no rounding at the boundary.
    const long long total = std::max<long long>(1, (long long)w * h);
    const long long kept = (long long)(right - left) * (bottom - top);
    // In a 1000 x 1000 image, trimming 9 rows removes 9000 pixels, and 900000 is less than
    // 1000000, so there is no box. Trimming 10 rows reaches exactly 1% and returns one. An
    // entirely uniform image trims nothing and ends here too.
    if ((total - kept) * 100 < total) return std::nullopt;
    return Box{left, top, right, bottom};
}

std::optional<Box> conservative_trim_bbox(const VImage& img_rgb, double band_frac, double dist_thr, double bg_frac) {
    return conservative_trim_bbox(to_array(img_rgb), band_frac, dist_thr, bg_frac);
}

// Moves each side outward by the same number of pixels and stops at the image edge. In a 100 x 98
// image, the box (10, 4, 90, 96) with padding 6 becomes (4, 0, 96, 98). The other crop script pads
// its alpha box with this function as well.
Box expand_bbox_px(const Box& bbox, int w, int h, int pad_px) {
    // In 64 bits and clamped to the image: any padding, however large either
    // way, gives coordinates inside it (a negative one may still invert the box).
    const long long pad = pad_px;
    const auto clamp_to = [](long long v, int limit) { return static_cast<int>(std::clamp<long long>(v, 0, limit)); };
    return {clamp_to(bbox.x0 - pad, w), clamp_to(bbox.y0 - pad, h), clamp_to(bbox.x1 + pad, w),
            clamp_to(bbox.y1 + pad, h)};
}

// Flood fill over flat indices y * w + x, with an explicit stack so that a large region cannot
// exhaust the call stack. Each unvisited set pixel starts a new region, and only the biggest index
// list is kept and painted into the result. A mask without set pixels gives an all-zero mask of
// the same size.
Mask keep_largest_component(const Mask& mask) {
    const int h = mask.h, w = mask.w;
    Mask result{h, w, std::vector<std::uint8_t>(size_t(h) * size_t(w), 0)};
    std::vector<std::uint8_t> visited(size_t(h) * size_t(w), 0);
    std::vector<int> best;
    std::vector<int> current;
    std::vector<int> stack;
    static constexpr int dy[4] = {-1, 1, 0, 0};
    static constexpr int dx[4] = {0, 0, -1, 1};
    for (int start = 0; start < h * w; ++start) {
        if (!mask.v[size_t(start)] || visited[size_t(start)]) continue;
        visited[size_t(start)] = 1;
        stack.assign(1, start);
        current.clear();
        while (!stack.empty()) {
            const int idx = stack.back();
            stack.pop_back();
            current.push_back(idx);
            const int cy = idx / w, cx = idx % w;
            for (int k = 0; k < 4; ++k) {
                const int ny = cy + dy[k], nx = cx + dx[k];
                // Columns must be checked before the flat index is formed. With w = 10, the right
                // neighbour of pixel 19 would be index 20, which is the first pixel of the next
                // row, and regions would join across the image edges.
                if (ny < 0 || ny >= h || nx < 0 || nx >= w) continue;
                const int n = ny * w + nx;
                if (mask.v[size_t(n)] && !visited[size_t(n)]) {
                    // Marked when pushed, not when popped; otherwise a pixel with several set
                    // neighbours could land on the stack repeatedly and be counted more than once
                    // in the region's size.
                    visited[size_t(n)] = 1;
                    stack.push_back(n);
                }
            }
        }
        // Strictly larger wins, so of equal regions the first found stays.
        if (current.size() > best.size()) best.swap(current);
    }
    for (int idx : best) result.v[size_t(idx)] = 1;
    return result;
}

// One margin, taken from the longer side, is used on all four sides. A box from (100, 50) to (500,
// 350) is 400 wide, so 0.06 gives 24; with a minimum of 20 and 6 extra pixels each side moves by
// 30, to (70, 20, 530, 380). A longer side of 200 gives only 12, so the minimum of 20 applies.
// Each side is limited to the image.
Box expand_bbox_frac(int x0, int y0, int x1, int y1, int w, int h, double margin_frac, int min_margin_px,
                     int extra_px) {
    const int bw = x1 - x0, bh = y1 - y0;
    const int m = std::max(min_margin_px, static_cast<int>(std::nearbyint(double(std::max(bw, bh)) * margin_frac)));
    return {std::max(0, x0 - m - extra_px), std::max(0, y0 - m - extra_px), std::min(w, x1 + m + extra_px),
            std::min(h, y1 + m + extra_px)};
}

VImage rgba_to_white_jpg(const VImage& rgba) { return image_io::flatten_on_white(rgba); }

namespace {

// The main function fills this by position, so a field that is added or moved needs the same
// change in the initializer there. The first five fields are read by alpha_path, the last four by
// trim_path.
struct Options {
    int alpha_thresh;
    double margin_frac;
    int min_margin_px;
    int extra_px;
    bool remove_small_islands;
    double band_frac;
    double dist_thr;
    double bg_frac;
    int pad;
};

// The mask only decides where the box lies. The cut is taken from the full RGBA image, so haze and
// dropped islands that fall inside the box still appear in the output.
VImage alpha_path(const VImage& img, const Options& o) {
    // libvips computes pixels on demand; copying to memory decodes once for both the alpha plane
    // and the later crop.
    const VImage rgba = image_io::to_rgba8(img).copy_memory();
    const int w = rgba.width(), h = rgba.height();
    const QByteArray alpha = image_io::pixels(rgba.extract_band(3));
    Mask mask{h, w, std::vector<std::uint8_t>(size_t(w) * size_t(h))};
    bool any = false;
    for (size_t i = 0; i < mask.v.size(); ++i) {
        // The byte is cast because QByteArray holds char, which may be signed: an alpha of 200
        // would otherwise compare as -56. The test is strict, so with a threshold of 18 a value of
        // 18 is haze and 19 is visible.
        mask.v[i] = static_cast<std::uint8_t>(alpha[qsizetype(i)]) > o.alpha_thresh;
        any = any || mask.v[i];
    }
    // With nothing above the threshold there is no box to measure, so the whole frame is flattened
    // and kept at full size.
    if (!any) return rgba_to_white_jpg(rgba);
    if (o.remove_small_islands) {
        Mask kept = keep_largest_component(mask);
        if (kept.count() > 0) mask = std::move(kept);
    }
    // Starts inverted so that the first visible pixel replaces all four values. At least one
    // exists here, since the empty case has already returned.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask.at(y, x)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // The scan leaves x1 and y1 on the last visible pixel, so one is added to make them exclusive:
    // columns 40 to 59 become 40 and 60, a width of 20.
    const Box box = expand_bbox_frac(x0, y0, x1 + 1, y1 + 1, w, h, o.margin_frac, o.min_margin_px, o.extra_px);
    return rgba_to_white_jpg(image_io::crop_box(rgba, box));
}

// Without a worthwhile trim the picture passes through uncropped. Otherwise the padding gives back
// a little of the removed border; on a side where nothing was trimmed, the clamp absorbs it.
VImage trim_path(const VImage& img, const Options& o) {
    const VImage rgb = image_io::to_rgb8(img).copy_memory();
    const auto bbox = conservative_trim_bbox(rgb, o.band_frac, o.dist_thr, o.bg_frac);
    if (!bbox) return rgb;
    return image_io::crop_box(rgb, expand_bbox_px(*bbox, rgb.width(), rgb.height(), o.pad));
}

}  // namespace

int main(const QStringList& argv) {
    return script_support::run(argv, [&]() -> int {
        using argparse::Kind;
        argparse::Parser parser(script_support::prog_name(argv),
                                QStringLiteral("Morel Unified Crop: alpha bbox + RGB corner trim (outputs cropped/ only)"));
        parser.add_option(QStringLiteral("--workdir"), Kind::Path, {}, true, QStringLiteral("Job folder"));
        parser.add_option(QStringLiteral("--in_subdir"), Kind::Path, QStringLiteral("renamed_resized"), false,
                          QStringLiteral("Input subfolder under workdir"));
        parser.add_option(QStringLiteral("--out_subdir"), Kind::Path, QStringLiteral("cropped"), false,
                          QStringLiteral("Output subfolder under workdir (JPG only)"));
        parser.add_option(QStringLiteral("--alpha_thresh"), Kind::Integer, 18, false,
                          QStringLiteral("Ignore faint haze in alpha (default 18)"));
        parser.add_option(QStringLiteral("--margin_frac"), Kind::Real, 0.06, false,
                          QStringLiteral("Alpha bbox margin fraction (default 0.06)"));
        parser.add_option(QStringLiteral("--min_margin_px"), Kind::Integer, 20, false,
                          QStringLiteral("Alpha bbox minimum margin px (default 20)"));
        parser.add_option(QStringLiteral("--extra_px"), Kind::Integer, 6, false,
                          QStringLiteral("Alpha bbox extra safety px (default 6)"));
        // Both switches write the single key remove_small_islands, which is on unless
        // --keep_islands is given.
        parser.add_flag_pair(QStringLiteral("--remove_small_islands"), QStringLiteral("--keep_islands"), QStringLiteral("remove_small_islands"), true,
                             QStringLiteral("Keep only largest alpha component (default ON)"),
                             QStringLiteral("Disable island removal (rarely needed)"));
        parser.add_option(QStringLiteral("--band_frac"), Kind::Real, 0.08, false,
                          QStringLiteral("Border band thickness as fraction of image size (default 0.08)"));
        parser.add_option(QStringLiteral("--dist_thr"), Kind::Real, 40.0, false,
                          QStringLiteral("Max RGB distance to count a pixel as background (default 40)"));
        parser.add_option(QStringLiteral("--bg_frac"), Kind::Real, 0.9, false,
                          QStringLiteral("Fraction of row/col that must match bg to trim it (default 0.90)"));
        parser.add_option(QStringLiteral("--pad"), Kind::Integer, 6, false,
                          QStringLiteral("Padding px added back after trim (default 6)"));
        parser.add_option(QStringLiteral("--jpg_quality"), Kind::Integer, 95, false, QStringLiteral("JPG quality (default 95)"));
        // A negative padding could invert the box in expand_bbox_px, so it is refused while
        // parsing, before any picture is opened.
        parser.set_range(QStringLiteral("--pad"), 0);
        parser.set_range(QStringLiteral("--jpg_quality"), image_io::JPEG_QUALITY_MIN, image_io::JPEG_QUALITY_MAX);
        parser.add_flag_pair(QStringLiteral("--skip_existing"), QStringLiteral("--no_skip_existing"), QStringLiteral("skip_existing"), true);
        const argparse::Result parsed = parser.parse(argv.mid(1));
        if (!parsed.run) return parsed.exit_status;
        const argparse::Values& a = parsed.values;

        const QString work = script_support::join(a.text(QStringLiteral("workdir")), QStringLiteral("."));
        const QString in_dir = script_support::join(work, a.text(QStringLiteral("in_subdir")));
        const QString out_dir = script_support::join(work, a.text(QStringLiteral("out_subdir")));
        script_support::make_dirs(out_dir);
        const QStringList files = iter_images(in_dir);
        if (files.isEmpty())
            throw ScriptError(QStringLiteral("No images found in: ") + script_support::resolved_absolute(in_dir));

        out(QStringLiteral("Unified Crop (Morel)"));
        out(QStringLiteral("  WORKDIR: ") + script_support::shown(work));
        out(QStringLiteral("  INPUT:   ") + script_support::shown(in_dir));
        out(QStringLiteral("  OUTPUT:  ") + script_support::shown(out_dir) + QStringLiteral("  (JPG only)"));
        out(QStringLiteral("  FILES:   ") + QString::number(files.size()));
        out(QString());

        const Options o{a.integer(QStringLiteral("alpha_thresh")), a.real(QStringLiteral("margin_frac")),
                        a.integer(QStringLiteral("min_margin_px")), a.integer(QStringLiteral("extra_px")),
                        a.flag(QStringLiteral("remove_small_islands")), a.real(QStringLiteral("band_frac")),
                        a.real(QStringLiteral("dist_thr")), a.real(QStringLiteral("bg_frac")),
                        a.integer(QStringLiteral("pad"))};
        const int quality = a.integer(QStringLiteral("jpg_quality"));
        const bool skip = a.flag(QStringLiteral("skip_existing"));
        int ok = 0, skipped = 0, failed = 0;
        for (const QString& src : files) {
            const QString name = QFileInfo(src).fileName();
            // Only the file name is carried over, so an input in a sub-folder also lands directly
            // in the output folder: sub/shot.png becomes shot.jpg.
            const QString dst_name = platform::file_stem(name) + QStringLiteral(".jpg");
            const QString dst = out_dir + QLatin1Char('/') + dst_name;
            // Tested before decoding, which makes a repeated run cheap. Only existence counts, so
            // after changing crop options the existing outputs stay as they are unless
            // --no_skip_existing is given.
            if (skip && QFileInfo::exists(dst)) {
                out(QStringLiteral("SKIP existing -> ") + dst_name);
                ++skipped;
                continue;
            }
            try {
                const platform::Status done = image_io::attempt(src, [&] {
                    // Turned upright before measuring, so that the box and the border strips refer
                    // to the orientation that is saved.
                    const VImage img = image_io::upright(image_io::load(src, 1, false));
                    const VImage result = has_transparency(img) ? alpha_path(img, o) : trim_path(img, o);
                    // Encoding belongs inside the guarded call, because libvips may do pending
                    // pixel work only now and a damaged input can surface at this point.
                    script_support::save_output(dst, image_io::encode_jpeg(result, quality));
                });
                if (done) {
                    out(QStringLiteral("OK   ") + name + QStringLiteral(" -> ") + dst_name);
                    ++ok;
                } else {
                    // The image library's failure, named by the file's name alone.
                    out(QStringLiteral("FAIL ") + platform::Error(name, done.error().cause()).text());
                    ++failed;
                }
            } catch (const ScriptError& e) {
                out(QStringLiteral("FAIL ") + platform::Error(name, e.text()).text());
                ++failed;
            } catch (const std::exception& e) {
                out(QStringLiteral("FAIL ") + platform::Error(name, QString::fromUtf8(e.what())).text());
                ++failed;
            }
        }
        out(QString());
        out(QStringLiteral("Done. OK=%1  Skipped=%2  Fail=%3").arg(ok).arg(skipped).arg(failed));
        // Failed pictures show up in the counts only; the exit status stays 0.
        return 0;
    });
}

}  // namespace crop_from_alphaC
