#include "image/jpeg_rows.h"

#include "app/platform/file_reads.h"
#include "image/image_io.h"
#include "image/jpeg_shrink.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace jpeg_rows {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

// libjpeg's error manager and source, wired as libvips wires its loader:
// errors and the first warning end the decode with the decoder's message; at
// the end of the data the source fails instead of inventing an end marker.
struct Failure {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct Source {
    jpeg_source_mgr mgr;
    int fd = -1;
    JOCTET buffer[kBufferSize];
};

[[noreturn]] void fail_now(j_common_ptr cinfo) {
    auto* failure = reinterpret_cast<Failure*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, failure->message);
    std::longjmp(failure->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    if (level < 0) fail_now(cinfo);
}

// libjpeg's error manager of `failure`, wired to end the work at the first
// error or warning.
jpeg_error_mgr* failing_on_any(Failure* failure) {
    jpeg_error_mgr* mgr = jpeg_std_error(&failure->mgr);
    mgr->error_exit = fail_now;
    mgr->emit_message = on_message;
    return mgr;
}

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    const long long got = platform::read_some(src->fd, src->buffer, kBufferSize);
    if (got <= 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    src->mgr.next_input_byte = src->buffer;
    src->mgr.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    while (count > 0) {
        if (src->mgr.bytes_in_buffer == 0) fill_input_buffer(cinfo);
        const size_t step = std::min(size_t(count), src->mgr.bytes_in_buffer);
        src->mgr.next_input_byte += step;
        src->mgr.bytes_in_buffer -= step;
        count -= long(step);
    }
}

void term_source(j_decompress_ptr) {}

}  // namespace

struct Reader::State {
    QString path;
    jpeg_decompress_struct cinfo{};
    Failure failure{};
    Source source{};
    bool created = false;
    // Bytes of a caller's row: fewer than libjpeg's own where its scaled
    // width rounds up and libvips' rounds down (the last column dropped).
    size_t row_bytes = 0;
    std::vector<unsigned char> wide;  // libjpeg's rows, when wider

    ~State() {
        if (created) jpeg_destroy_decompress(&cinfo);
        platform::close_file(source.fd);
    }

    [[noreturn]] void throw_failure() const {
        const QString cause = QStringLiteral("VipsJpeg: ") + QString::fromUtf8(failure.message);
        throw image_io::Error(path, cause);
    }
};

namespace {

// The steps that may jump back on failure run here, in plain functions with
// nothing to destroy between the jump and its target.
bool start(jpeg_decompress_struct* cinfo, Failure* failure, int shrink) {
    if (setjmp(failure->jump)) return false;
    jpeg_read_header(cinfo, TRUE);
    cinfo->scale_num = 1;
    cinfo->scale_denom = unsigned(shrink);
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

bool decompress(jpeg_decompress_struct* cinfo, Failure* failure) {
    if (setjmp(failure->jump)) return false;
    jpeg_start_decompress(cinfo);
    return true;
}

// With `wide`, rows are decoded there (16 of libjpeg's width) and the first
// `row_bytes` of each copied out.
bool scanlines(jpeg_decompress_struct* cinfo, Failure* failure, unsigned char* const* rows, int count,
               unsigned char* wide, size_t row_bytes) {
    if (setjmp(failure->jump)) return false;
    const size_t stride = size_t(cinfo->output_width) * 3;
    int done = 0;
    while (done < count) {
        JSAMPROW at[16];
        const int n = std::min(16, count - done);
        for (int i = 0; i < n; ++i) at[i] = wide ? wide + size_t(i) * stride : rows[done + i];
        const JDIMENSION got = jpeg_read_scanlines(cinfo, at, JDIMENSION(n));
        if (got == 0) ERREXIT(reinterpret_cast<j_common_ptr>(cinfo), JERR_INPUT_EOF);
        if (wide)
            for (JDIMENSION i = 0; i < got; ++i) std::memcpy(rows[done + int(i)], at[i], row_bytes);
        done += int(got);
    }
    return true;
}

}  // namespace

Reader::Reader(std::unique_ptr<State> state) : _state(std::move(state)) {}
Reader::~Reader() = default;

std::unique_ptr<Reader> Reader::open(const QString& path, int shrink, int w, int h) {
    auto state = std::make_unique<State>();
    state->path = path;
    state->source.fd = platform::open_for_reading(path);
    if (state->source.fd < 0) return nullptr;  // libvips opens it and names the cause
    jpeg_decompress_struct* cinfo = &state->cinfo;
    cinfo->err = failing_on_any(&state->failure);
    jpeg_create_decompress(cinfo);
    state->created = true;
    state->source.mgr.init_source = init_source;
    state->source.mgr.fill_input_buffer = fill_input_buffer;
    state->source.mgr.skip_input_data = skip_input_data;
    state->source.mgr.resync_to_restart = jpeg_resync_to_restart;
    state->source.mgr.term_source = term_source;
    cinfo->src = &state->source.mgr;
    // The header was read by libvips already; anything odd here goes back to it.
    if (!start(cinfo, &state->failure, shrink)) return nullptr;
    // libjpeg decodes at its own size. libvips' loader gives the same rows
    // less libjpeg's last column (dropped here) and last row (never read)
    // where the scale does not divide the size.
    const QSize full(int(cinfo->image_width), int(cinfo->image_height));
    const QSize decoded = jpeg_shrink::scaled_size(full, shrink, jpeg_shrink::Decoder::libjpeg);
    const QSize wanted(w, h);
    const bool sized = decoded == QSize(int(cinfo->output_width), int(cinfo->output_height)) &&
                       (wanted == decoded || wanted == jpeg_shrink::scaled_size(full, shrink, jpeg_shrink::Decoder::libvips));
    const bool plain = cinfo->num_components == 3 &&
                       (cinfo->jpeg_color_space == JCS_YCbCr || cinfo->jpeg_color_space == JCS_RGB) &&
                       cinfo->out_color_space == JCS_RGB && sized && cinfo->output_components == 3;
    if (!plain) return nullptr;
    state->row_bytes = size_t(w) * 3;
    if (int(cinfo->output_width) != w) state->wide.resize(size_t(cinfo->output_width) * 3 * 16);
    if (!decompress(cinfo, &state->failure)) state->throw_failure();
    return std::unique_ptr<Reader>(new Reader(std::move(state)));
}

void Reader::read(unsigned char* const* rows, int count) {
    unsigned char* wide = _state->wide.empty() ? nullptr : _state->wide.data();
    if (!scanlines(&_state->cinfo, &_state->failure, rows, count, wide, _state->row_bytes)) _state->throw_failure();
}

namespace {

// The coded bytes go into a growing array, a block at a time.
struct Destination {
    jpeg_destination_mgr mgr;
    QByteArray bytes;
};

constexpr qsizetype kOutBlock = 64 * 1024;

void init_destination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->bytes.resize(kOutBlock);
    dest->mgr.next_output_byte = reinterpret_cast<JOCTET*>(dest->bytes.data());
    dest->mgr.free_in_buffer = size_t(kOutBlock);
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
    // libjpeg calls this with the whole buffer full, whatever free_in_buffer says.
    // Doubled each time, so the bytes coded so far are copied a few times at most.
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const qsizetype used = dest->bytes.size();
    dest->bytes.resize(2 * used);
    dest->mgr.next_output_byte = reinterpret_cast<JOCTET*>(dest->bytes.data() + used);
    dest->mgr.free_in_buffer = size_t(used);
    return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->bytes.resize(dest->bytes.size() - qsizetype(dest->mgr.free_in_buffer));
    dest->mgr.free_in_buffer = 0;
}

bool start_compress(jpeg_compress_struct* cinfo, Failure* failure, int quality, bool chroma_420) {
    if (setjmp(failure->jump)) return false;
    jpeg_set_defaults(cinfo);
    cinfo->optimize_coding = FALSE;
    jpeg_set_quality(cinfo, quality, TRUE);
    if (!chroma_420)
        for (int i = 0; i < cinfo->num_components; ++i) {
            cinfo->comp_info[i].h_samp_factor = 1;
            cinfo->comp_info[i].v_samp_factor = 1;
        }
    cinfo->write_JFIF_header = FALSE;
    jpeg_start_compress(cinfo, TRUE);
    return true;
}

bool write_scanline(jpeg_compress_struct* cinfo, Failure* failure, const unsigned char* row) {
    if (setjmp(failure->jump)) return false;
    JSAMPROW at[1] = {const_cast<JSAMPROW>(row)};
    return jpeg_write_scanlines(cinfo, at, 1) == 1;
}

bool finish_compress(jpeg_compress_struct* cinfo, Failure* failure) {
    if (setjmp(failure->jump)) return false;
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

struct Writer::State {
    QString path;
    jpeg_compress_struct cinfo{};
    Failure failure{};
    Destination dest{};
    bool created = false;

    ~State() {
        if (created) jpeg_destroy_compress(&cinfo);
    }

    [[noreturn]] void throw_failure() const {
        throw image_io::Error(path, QStringLiteral("VipsJpeg: ") + QString::fromUtf8(failure.message));
    }
};

Writer::Writer(const QString& path, int w, int h, int quality, bool chroma_420) : _state(std::make_unique<State>()) {
    _state->path = path;
    jpeg_compress_struct* cinfo = &_state->cinfo;
    cinfo->err = failing_on_any(&_state->failure);
    jpeg_create_compress(cinfo);
    _state->created = true;
    _state->dest.mgr.init_destination = init_destination;
    _state->dest.mgr.empty_output_buffer = empty_output_buffer;
    _state->dest.mgr.term_destination = term_destination;
    cinfo->dest = &_state->dest.mgr;
    cinfo->image_width = JDIMENSION(w);
    cinfo->image_height = JDIMENSION(h);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    if (!start_compress(cinfo, &_state->failure, quality, chroma_420)) _state->throw_failure();
}

Writer::~Writer() = default;

void Writer::write(const unsigned char* row) {
    if (!write_scanline(&_state->cinfo, &_state->failure, row)) _state->throw_failure();
}

QByteArray Writer::finish() {
    if (!finish_compress(&_state->cinfo, &_state->failure)) _state->throw_failure();
    return std::move(_state->dest.bytes);
}

}  // namespace jpeg_rows
