#pragma once

#include "Stock.h"

#include <QHash>
#include <QString>

#include <vector>

namespace sim {

/// The tradable stocks, read once from stocks.csv (header `code,name,exchange,board,last_close`).
class Universe
{
public:
    /// Reads the file. Lines that do not parse (wrong field count, a code that is not six digits, an unknown
    /// exchange, a price that is not a positive amount with at most two decimals, a repeated code) are
    /// skipped and counted. A missing file or header yields an empty universe and a message in `error`.
    static Universe load(const QString &csvPath, QString *error = nullptr);

    /// The data folder: `configured` when given (the server's --data DIR), else `data` in the parent of the
    /// executable's folder (the working directory's parent when no application object exists).
    static QString dataDir(const QString &configured = QString());
    /// stocks.csv inside `dir`.
    static QString csvPathIn(const QString &dir);

    const Stock *find(const QString &code) const;
    /// Position of `code` in stocks(), or -1.
    qsizetype indexOf(const QString &code) const;
    const std::vector<Stock> &stocks() const { return m_stocks; }
    qsizetype size() const { return qsizetype(m_stocks.size()); }
    bool isEmpty() const { return m_stocks.empty(); }
    /// Data lines that were not taken (blank lines are not counted).
    int skippedLines() const { return m_skipped; }

    /// Appends a stock unless its code is already present; for tests and tools that build a universe by hand.
    bool add(const Stock &stock);

private:
    std::vector<Stock> m_stocks;
    QHash<QString, qsizetype> m_index;
    int m_skipped = 0;
};

} // namespace sim
