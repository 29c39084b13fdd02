/*
 * Unpacks one zlib stream from a file into a ".part" file beside the destination, then renames
 * that file over the destination. InflateFile opens the source and hands both files to
 * inflateInto, which drives zlib through InflateStream. PartFile owns the partial output and
 * deletes it when it goes out of scope unless keep() was called after the rename. InflateStream's
 * destructor ends the zlib state on every way out, thrown errors included. Every failure is thrown
 * as InflateError; only a missing source returns false.
 */
#include "InflateFile.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace Option {

namespace {

// Size in bytes of both the input and the output buffer: each read and each inflate step moves at
// most this much.
constexpr qint64 kBlockSize = 4096;

// Ends the inflate state however the function is left.
class InflateStream
{
public:
    InflateStream()
    {
        // m_stream{} zeroes zalloc, zfree and opaque, so zlib uses its default allocator; on
        // failure the throw leaves the constructor, so the destructor never runs inflateEnd on a
        // stream that was not set up.
        if (inflateInit(&m_stream) != Z_OK) {
            throw InflateError(u"解压初始化失败"_s);
        }
    }
    ~InflateStream() { inflateEnd(&m_stream); }
    InflateStream(const InflateStream &) = delete;
    InflateStream &operator=(const InflateStream &) = delete;

    z_stream *get() { return &m_stream; }

private:
    z_stream m_stream{};
};

// Removes the partial output unless it was moved into place.
class PartFile
{
public:
    explicit PartFile(const QString &path) : m_file(path) {}
    ~PartFile()
    {
        // Closed before removal so the open handle does not keep the file in place.
        if (!m_kept) {
            m_file.close();
            m_file.remove();
        }
    }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    QFile &file() { return m_file; }
    void keep() { m_kept = true; }

private:
    QFile m_file;
    bool m_kept = false;
};

void inflateInto(QFile &input, QFile &output, const QString &source)
{
    InflateStream inflater;
    z_stream *stream = inflater.get();
    unsigned char in[kBlockSize];
    unsigned char out[kBlockSize];
    qint64 total = 0;
    int status = Z_OK;

    // Input is refilled only once zlib has taken all of it; then inflate runs until an output
    // block comes back not full, which means zlib needs more input.
    while (status != Z_STREAM_END) {
        if (stream->avail_in == 0) {
            const qint64 read = input.read(reinterpret_cast<char *>(in), kBlockSize);
            if (read < 0) {
                throw InflateError(u"无法读取压缩文件："_s + source);
            }
            // The file ended before zlib saw the end of the stream, so the stream was cut off.
            if (read == 0) {
                throw InflateError(u"压缩文件不完整："_s + source);
            }
            stream->next_in = in;
            stream->avail_in = uInt(read);
        }
        do {
            stream->next_out = out;
            stream->avail_out = uInt(kBlockSize);
            status = inflate(stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible with the current buffers; the outer
            // loop then reads more input, so it is not treated as damage.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                throw InflateError(u"压缩文件已损坏："_s + source);
            }
            const qint64 produced = kBlockSize - stream->avail_out;
            total += produced;
            // Checked before the block is written, so at most kInflateOutputLimit bytes ever reach
            // the file: with the limit at 67108864, a stream of 67108865 bytes throws on the block
            // holding the last byte, and that block is never written.
            if (total > kInflateOutputLimit) {
                throw InflateError(u"解压后的文件过大："_s + source);
            }
            if (output.write(reinterpret_cast<const char *>(out), produced) != produced) {
                throw InflateError(u"无法写入文件："_s + output.fileName());
            }
        } while (stream->avail_out == 0 && status != Z_STREAM_END);
    }
    // One stream is the whole file: anything after it means the file is not what it claims to be.
    char extra = 0;
    // Leftover bytes in the buffer, or one more byte still readable from the file, both mean data
    // follows the stream's end.
    if (stream->avail_in != 0 || input.read(&extra, 1) != 0) {
        throw InflateError(u"压缩文件已损坏："_s + source);
    }
}

} // namespace

bool InflateFile(const QString &source, const QString &destination)
{
    // Checked before anything is opened, so a missing source leaves no .part file behind.
    if (!QFileInfo::exists(source)) {
        return false;
    }
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) {
        throw InflateError(u"无法读取压缩文件："_s + source);
    }
    // For "gp.dat" the output goes to "gp.dat.part"; Truncate drops whatever an earlier failed run
    // left in it.
    PartFile part(destination + u".part"_s);
    if (!part.file().open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw InflateError(u"无法写入文件："_s + part.file().fileName());
    }
    inflateInto(input, part.file(), source);
    // Flushing here surfaces a write error as an InflateError rather than losing it in close().
    if (!part.file().flush()) {
        throw InflateError(u"无法写入文件："_s + part.file().fileName());
    }
    part.file().close();

    // rename() replaces the old destination in one step, so it is never missing or half written.
    std::error_code error;
    // The error_code overload reports failure instead of throwing, so the failure is turned into
    // InflateError here.
    std::filesystem::rename(part.file().filesystemFileName(), QFile(destination).filesystemFileName(), error);
    if (error) {
        throw InflateError(u"无法写入文件："_s + destination);
    }
    // Set only after the rename succeeded; before that, any throw lets PartFile delete the partial
    // file.
    part.keep();
    return true;
}

} // namespace Option
