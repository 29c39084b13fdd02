#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// The export file format a spreadsheet opens: one line per row, cells separated by tabs, lines ended by
/// CR LF, GBK without a byte-order mark, no quoting. A tab or line break inside a cell becomes a space; a
/// text cell that a spreadsheet would take for a formula gets a leading "'". The header is always written.
class TabSeparatedWriter
{
public:
    struct Cell
    {
        QString value;
        /// A number is written as it is when it reads as one; anything else is text.
        bool number = false;
    };

    explicit TabSeparatedWriter(const QStringList &header);

    void addRow(const QList<Cell> &cells);
    /// The whole file, encoded.
    QByteArray bytes() const;
    /// Replaces `fileName` with the file as a whole; false (and the old file untouched) when that fails.
    bool save(const QString &fileName) const;

    /// The cell as written, before encoding.
    static QString cellText(const Cell &cell);

private:
    void addLine(const QStringList &cells);

    QString m_text;
};
