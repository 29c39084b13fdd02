/*
 * Builds a tab-separated export text in memory, header line first, then one line per addRow, and
 * encodes it only when bytes() or save() is called. Every cell passes through cellText, which
 * removes line-breaking characters and guards against formula-like text.
 */
#include "TabSeparatedWriter.h"

#include <QSaveFile>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

TabSeparatedWriter::TabSeparatedWriter(const QStringList &header)
{
    QStringList cells;
    for (const QString &name : header) {
        // Header names are written as text cells, so a name starting with "-" would also get the
        // leading quote.
        cells.append(cellText({name, false}));
    }
    addLine(cells);
}

void TabSeparatedWriter::addRow(const QList<Cell> &cells)
{
    QStringList texts;
    for (const Cell &cell : cells) {
        texts.append(cellText(cell));
    }
    addLine(texts);
}

void TabSeparatedWriter::addLine(const QStringList &cells)
{
    m_text += cells.join(u'\t');
    m_text += u"\r\n"_s;
}

QString TabSeparatedWriter::cellText(const Cell &cell)
{
    QString text = cell.value;
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    if (cell.number) {
        bool isNumber = false;
        text.toDouble(&isNumber);
        if (isNumber) {
            return text;
        }
    }
    // A spreadsheet evaluates a cell starting with one of these as a formula.
    if (!text.isEmpty() && (text[0] == u'=' || text[0] == u'+' || text[0] == u'-' || text[0] == u'@')) {
        text.prepend(u'\'');
    }
    return text;
}

QByteArray TabSeparatedWriter::bytes() const
{
    // Qt reaches GBK through ICU; GB18030 is its superset should a build know only that name.
    QStringEncoder encoder("GBK");
    if (!encoder.isValid()) {
        // If neither name is known, the encoder stays invalid.
        encoder = QStringEncoder("GB18030");
    }
    return encoder(m_text);
}

bool TabSeparatedWriter::save(const QString &fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray data = bytes();
    if (file.write(data) != data.size()) {
        // A short write is cancelled, so the target file is never replaced by a partial one.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
