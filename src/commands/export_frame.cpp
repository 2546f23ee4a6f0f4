// Frame export. Each row is decoded straight into the bitmaps' output
// buffers, which are written in large pieces; a frame of ordinary size is
// one write per file.
#include "commands/export_frame.h"

#include <cstring>
#include <memory>
#include <optional>

#include "bmp/bmp_template.h"
#include "host/failure.h"
#include "host/host.h"
#include "slp/decode_row.h"
#include "text/numbers.h"
#include "text/print_items.h"

namespace pixform {

namespace {

const char* const NO_IMAGE_NUMBER = "No Image number";

constexpr int32_t MAX_FRAME_SIDE = 32767;     // widths and heights that rows and paddings can carry
constexpr size_t FLUSH_AT = size_t(1) << 20;  // bytes gathered before a write

// One bitmap being written: its file and the bytes not yet written. A
// failure halfway leaves a new file holding what had been made up to that
// row, and an earlier file of the name as it was.
struct BitmapOut {
    std::optional<host::OutputFile> out;  // once created
    uint8_t* data;
    size_t size = 0;
    int64_t written = 0;  // bytes already in the file
    bool active = false;
    bool done = false;

    explicit BitmapOut(uint8_t* buffer) : data(buffer) {}
    BitmapOut(const BitmapOut&) = delete;
    BitmapOut& operator=(const BitmapOut&) = delete;
    ~BitmapOut()
    {
        if (active && !done && !out->beside()) host::write_at_quietly(out->file, written, data, size);
    }

    void create(const std::string& name) { out.emplace(host::create_output(name)); }

    // The header goes in only once both bitmaps exist: a bitmap that could
    // not be created leaves its partner empty.
    void begin(int32_t width, int32_t height)
    {
        if (!out) return;
        active = true;
        std::memcpy(data, bmp_template(), BMP_HEADER_SIZE);
        put_i32le(data + BMP_WIDTH_AT, width);
        put_i32le(data + BMP_HEIGHT_AT, height);
        size = BMP_HEADER_SIZE;
    }

    uint8_t* tail() { return data + size; }

    void flush()
    {
        if (!active) return;
        host::write_at(out->file, written, data, size);
        written += int64_t(size);
        size = 0;
    }

    void finish()
    {
        if (!active) return;
        const int64_t total = written + int64_t(size);
        uint8_t sizes[4];
        if (written == 0) {  // still all in memory: set the sizes before the one write
            put_u32le(data + BMP_FILE_SIZE_AT, uint32_t(total));
            put_u32le(data + BMP_IMAGE_SIZE_AT, uint32_t(total - int64_t(BMP_HEADER_SIZE)));
            flush();
        } else {
            flush();
            put_u32le(sizes, uint32_t(total));
            host::write_at(out->file, BMP_FILE_SIZE_AT, sizes, 4);
            put_u32le(sizes, uint32_t(total - int64_t(BMP_HEADER_SIZE)));
            host::write_at(out->file, BMP_IMAGE_SIZE_AT, sizes, 4);
        }
        done = true;
        host::finish_output(*out);
    }
};

// The two bitmaps' buffers, made on the first frame and kept for the run, so
// that a run of many frames allocates them and faults their pages in once.
uint8_t* bitmap_buffer(int which)
{
    static std::unique_ptr<uint8_t[]> buffers[2];
    if (!buffers[which]) buffers[which].reset(new uint8_t[FLUSH_AT + MAX_ROW_BYTES + 4]);
    return buffers[which].get();
}

void write_centre_file(const std::string& name, const FrameRecord& record)
{
    Channel text;
    print_number(text, record.center_x, join);
    print_text(text, ",", join);
    print_number(text, record.center_y, end_line);
    host::OutputFile out = host::create_output(name);
    host::write_at(out.file, 0, reinterpret_cast<const uint8_t*>(text.bytes.data()), text.bytes.size());
    host::finish_output(out);
}

}  // namespace

std::string frame_stem(const std::string& short_name, int16_t frame)
{
    std::string stem = short_name.size() > 3 ? short_name.substr(3, 5) : std::string();
    if (frame < 16) stem += '0';
    return stem + hex_text(uint16_t(frame));
}

void export_frame(const SlpFile& file, int16_t frame, const std::string& short_name, const Settings& settings)
{
    const FrameRecord record = read_frame_record(file, frame);
    if (record.center_x <= CENTER_FLOOR || record.center_y <= CENTER_FLOOR) {
        if (!settings.silent) {
            print_text(console(), NO_IMAGE_NUMBER, join);
            print_number(console(), frame, end_line);
        }
        return;
    }
    if (record.width < 0 || record.width > MAX_FRAME_SIDE || record.height < 0 ||
        record.height > MAX_FRAME_SIDE)
        fail("frame size outside 0 to 32767");

    const std::string stem = frame_stem(short_name, frame);
    const bool control_files = !settings.no_control_files;
    if (control_files) write_centre_file(settings.out_dir + "C" + stem + ".TXT", record);

    BitmapOut image(bitmap_buffer(0)), mask(bitmap_buffer(1));
    image.create(settings.out_dir + "G" + stem + ".BMP");
    if (control_files) mask.create(settings.out_dir + "S" + stem + ".BMP");
    image.begin(record.width, record.height);
    mask.begin(record.width, record.height);

    for (int64_t r = int64_t(record.height) - 1; r >= 0; --r) {
        const OutlineEntry outline = read_outline_entry(file, record, r);
        const int32_t command_offset = read_command_offset(file, record, r);
        size_t length = decode_row(file, command_offset, outline, record.width, settings.player, image.tail(),
                                   mask.tail());
        while (length % 4 != 0) {
            image.tail()[length] = 0;
            mask.tail()[length] = 0;
            ++length;
        }
        image.size += length;
        mask.size += length;
        if (image.size >= FLUSH_AT) {
            image.flush();
            mask.flush();
            mask.size = 0;  // the mask's bytes are dropped when it is not written
        }
    }
    image.finish();
    mask.finish();
}

}  // namespace pixform
