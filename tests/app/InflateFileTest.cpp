/*
 * Tests Option::InflateFile, which decompresses a zlib file into a destination file. The fixture
 * builds a payload from a fixed seed, compresses it with zlib's one-shot compress, and inspects
 * the temporary folder afterwards. Success returns true and replaces the destination with exactly
 * the inflated bytes. A missing source returns false and creates nothing, while malformed,
 * oversized, unreadable or unwritable cases throw InflateError and leave the old destination in
 * place.
 */
#include "InflateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// Compresses into a buffer of compressBound size, zlib's worst case for that input, then shrinks
// it to the length compress reports back through size.
QByteArray deflated(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    EXPECT_EQ(compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                       uLong(data.size())),
              Z_OK);
    out.resize(qsizetype(size));
    return out;
}

class InflateFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Several blocks of output, not all alike, so the stream is more than one inflate call.
        QRandomGenerator random(7);
        // Numbers from 0 to 999 separated by spaces; seed 7 makes the 5000 entries identical on
        // every run, so a failure reproduces.
        for (int i = 0; i < 5000; ++i) {
            m_payload += QByteArray::number(random.bounded(1000)) + ' ';
        }
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static QByteArray read(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, so checks compare contents instead of
        // failing on open.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Lists regular files only, so a leftover output or .part file shows in the comparisons while
    // folders made by tests do not.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir m_dir;
    QByteArray m_payload;
};

TEST_F(InflateFileTest, MissingSourceCreatesNothing)
{
    EXPECT_FALSE(Option::InflateFile(path(u"missing.z"_s), path(u"out.bin"_s)));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(InflateFileTest, ReplacesALongerDestinationWithExactlyTheInflatedBytes)
{
    write(path(u"in.z"_s), deflated(m_payload));
    // The old destination is twice the payload's size, so any tail left unreplaced would show in
    // the comparison.
    write(path(u"out.bin"_s), QByteArray(m_payload.size() * 2, 'x'));
    EXPECT_TRUE(Option::InflateFile(path(u"in.z"_s), path(u"out.bin"_s)));
    EXPECT_EQ(read(path(u"out.bin"_s)), m_payload);
    EXPECT_EQ(files(), QStringList({u"in.z"_s, u"out.bin"_s}));
}

TEST_F(InflateFileTest, EmptyPayloadGivesAnEmptyFile)
{
    write(path(u"in.z"_s), deflated(QByteArray()));
    EXPECT_TRUE(Option::InflateFile(path(u"in.z"_s), path(u"out.bin"_s)));
    EXPECT_TRUE(QFileInfo::exists(path(u"out.bin"_s)));
    EXPECT_EQ(read(path(u"out.bin"_s)), QByteArray());
}

// Every case must throw and keep the old destination. Compress output ends with a four-byte
// Adler-32 trailer, so chopping 4 bytes removes it and XOR 1 on the last byte spoils it; the
// middle byte is XORed with 0x55. Trailing bytes and a second stream show that data after the
// stream's end is refused.
TEST_F(InflateFileTest, BadStreamsThrowAndLeaveTheOldDestination)
{
    const QByteArray good = deflated(m_payload);
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped.at(flipped.size() / 2) ^ 0x55);
    QByteArray badChecksum = good;
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 1);

    struct Case
    {
        const char *name;
        QByteArray source;
    };
    const Case cases[] = {
        {"empty file", QByteArray()},
        {"not zlib", "plain text, not compressed"},
        {"truncated", good.left(good.size() / 2)},
        {"checksum missing", good.chopped(4)},
        {"wrong checksum", badChecksum},
        {"damaged middle", flipped},
        {"trailing bytes", good + "tail"},
        {"two streams", good + deflated("more")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(path(u"in.z"_s), c.source);
        write(path(u"out.bin"_s), "old contents");
        EXPECT_THROW(Option::InflateFile(path(u"in.z"_s), path(u"out.bin"_s)), Option::InflateError);
        EXPECT_EQ(read(path(u"out.bin"_s)), "old contents");
        EXPECT_FALSE(QFileInfo::exists(path(u"out.bin.part"_s)));
    }
}

TEST_F(InflateFileTest, OutputOverTheLimitIsRefused)
{
    // kInflateOutputLimit + 1 zeros compress to a small file, so the limit applies to inflated
    // output, not input size; exactly the limit is still accepted.
    const QByteArray zeros(Option::kInflateOutputLimit + 1, '\0');
    write(path(u"in.z"_s), deflated(zeros));
    EXPECT_THROW(Option::InflateFile(path(u"in.z"_s), path(u"out.bin"_s)), Option::InflateError);
    EXPECT_EQ(files(), QStringList({u"in.z"_s}));

    write(path(u"in.z"_s), deflated(zeros.chopped(1)));
    EXPECT_TRUE(Option::InflateFile(path(u"in.z"_s), path(u"out.bin"_s)));
    EXPECT_EQ(QFileInfo(path(u"out.bin"_s)).size(), Option::kInflateOutputLimit);
}

TEST_F(InflateFileTest, UnwritableDestinationThrows)
{
    write(path(u"in.z"_s), deflated(m_payload));
    // A folder cannot be replaced by a file, and a file inside a missing folder cannot be made.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"folder"_s));
    // The folder survives and gets no folder.part beside it.
    EXPECT_THROW(Option::InflateFile(path(u"in.z"_s), path(u"folder"_s)), Option::InflateError);
    EXPECT_TRUE(QFileInfo(path(u"folder"_s)).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(u"folder.part"_s)));
    EXPECT_THROW(Option::InflateFile(path(u"in.z"_s), path(u"missing/out.bin"_s)), Option::InflateError);
}

TEST_F(InflateFileTest, UnreadableSourceThrows)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"source"_s));
    // A folder exists but cannot be read as a file, so unlike a missing source this throws instead
    // of returning false.
    EXPECT_THROW(Option::InflateFile(path(u"source"_s), path(u"out.bin"_s)), Option::InflateError);
    EXPECT_FALSE(QFileInfo::exists(path(u"out.bin"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"out.bin.part"_s)));
}

} // namespace
