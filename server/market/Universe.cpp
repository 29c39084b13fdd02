/*
 * Loads the stock universe from a CSV whose first non-blank line names the columns, keeping stocks
 * in file order and indexing them by code. Columns are found by name, so their order in the file
 * is free. A row is skipped and counted in m_skipped if its field count is wrong, its code is not
 * six digits, its name is empty, its exchange is unknown, its close is unusable or its code was
 * seen before. Problems are reported through the optional error string, and a file with no usable
 * stock still returns an empty universe.
 */
#include "Universe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <optional>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

bool isSixDigits(const QString &code)
{
    if (code.size() != 6) {
        return false;
    }
    for (const QChar c : code) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// "10.91" -> 1091. Decimal text is read digit by digit so no binary rounding can creep in.
std::optional<qint64> parseFen(const QString &text)
{
    const qsizetype dot = text.indexOf(u'.');
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // This rejects an empty whole part (".5"), more than two decimals, a trailing dot ("10.") and
    // more than nine whole digits, which keeps the result well inside qint64.
    if (whole.isEmpty() || whole.size() > 9 || fraction.size() > 2 || (dot >= 0 && fraction.isEmpty())) {
        return std::nullopt;
    }
    // The fraction is padded to two digits: "10.9" becomes "1090" and "7" becomes "700".
    const QString digits = whole + fraction.leftJustified(2, u'0');
    qint64 fen = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        fen = fen * 10 + (c.unicode() - u'0');
    }
    // A close of zero such as "0.00" is rejected; signs and other characters have already failed
    // the digit check.
    if (fen <= 0) {
        return std::nullopt;
    }
    return fen;
}

void setError(QString *error, const QString &message)
{
    if (error) {
        *error = message;
    }
}

} // namespace

Universe Universe::load(const QString &csvPath, QString *error)
{
    Universe universe;
    // The message is cleared first, so a successful load leaves it empty.
    setError(error, QString());
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, u"cannot open %1: %2"_s.arg(csvPath, file.errorString()));
        return universe;
    }
    QString text = QString::fromUtf8(file.readAll());
    // A byte-order mark would otherwise stick to the first header name and hide that column.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    // Lines are split on '\n' only; trimming each line later drops the '\r' of CRLF files.
    const QStringList lines = text.split(u'\n');

    qsizetype at = 0;
    while (at < lines.size() && lines.at(at).trimmed().isEmpty()) {
        ++at;
    }
    if (at == lines.size()) {
        setError(error, u"%1 is empty"_s.arg(csvPath));
        return universe;
    }
    const QStringList header = lines.at(at++).trimmed().split(u',');
    const auto column = [&header](const QString &name) {
        for (qsizetype i = 0; i < header.size(); ++i) {
            if (header.at(i).trimmed() == name) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    const qsizetype codeAt = column(u"code"_s), nameAt = column(u"name"_s), exchangeAt = column(u"exchange"_s),
                    boardAt = column(u"board"_s), closeAt = column(u"last_close"_s);
    if (codeAt < 0 || nameAt < 0 || exchangeAt < 0 || boardAt < 0 || closeAt < 0) {
        setError(error, u"%1: header lacks code,name,exchange,board,last_close"_s.arg(csvPath));
        return universe;
    }

    // Fields are split on plain commas with no quoting, so a name that contains a comma changes
    // the field count and its row is skipped.
    for (; at < lines.size(); ++at) {
        const QString line = lines.at(at).trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const QStringList fields = line.split(u',');
        if (fields.size() != header.size()) {
            ++universe.m_skipped;
            continue;
        }
        Stock stock;
        stock.code = fields.at(codeAt).trimmed();
        stock.name = fields.at(nameAt).trimmed();
        stock.exchange = fields.at(exchangeAt).trimmed();
        stock.board = fields.at(boardAt).trimmed();
        const std::optional<qint64> fen = parseFen(fields.at(closeAt).trimmed());
        const bool knownExchange = stock.exchange == u"SH"_s || stock.exchange == u"SZ"_s || stock.exchange == u"BJ"_s;
        if (!isSixDigits(stock.code) || stock.name.isEmpty() || !knownExchange || !fen) {
            ++universe.m_skipped;
            continue;
        }
        stock.lastCloseFen = *fen;
        if (!universe.add(stock)) {
            ++universe.m_skipped;
        }
    }
    if (universe.isEmpty()) {
        setError(error, u"%1 holds no usable stock"_s.arg(csvPath));
    }
    return universe;
}

QString Universe::dataDir(const QString &configured)
{
    if (!configured.isEmpty()) {
        return QDir::cleanPath(configured);
    }
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir::cleanPath(programDir + u"/../data"_s);
}

QString Universe::csvPathIn(const QString &dir)
{
    return QDir(dir).filePath(u"stocks.csv"_s);
}

const Stock *Universe::find(const QString &code) const
{
    const qsizetype index = indexOf(code);
    return index < 0 ? nullptr : &m_stocks[size_t(index)];
}

qsizetype Universe::indexOf(const QString &code) const
{
    // An unknown code gives -1.
    return m_index.value(code, -1);
}

bool Universe::add(const Stock &stock)
{
    // For a duplicate code the first stock is kept. The new stock's index is the position it is
    // about to take, which is the current size.
    if (m_index.contains(stock.code)) {
        return false;
    }
    m_index.insert(stock.code, size());
    m_stocks.push_back(stock);
    return true;
}

} // namespace sim
