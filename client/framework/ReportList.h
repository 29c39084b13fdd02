#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

/// One column of a report list, as the pane declares it.
struct ReportColumn
{
    QString caption;
    int width = 0;
    /// Bits 4 to 7: the kind (ReportList::NumberKind, ReportList::DateTimeKind, anything else text).
    /// Bit 0: the direction of the next comparison, 1 ascending.
    quint32 tag = 1;
};

/// The shared behaviour of the client's report lists (a QTreeWidget used as a flat table): columns from a
/// table, sorting by a clicked column, row colours by the sign of a profit figure, and stock-code links
/// that open the quotes page of the row's stock. Each list turns on what it uses.
///
/// A click on a column header toggles that column's direction and re-sorts the rows stably, so rows that
/// compare equal keep their order. The first click on a column sorts it descending, the next ascending.
class ReportList : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 DirectionBit = 0x01;
    static constexpr quint32 KindMask = 0xF0;
    static constexpr quint32 NumberKind = 0x10;
    static constexpr quint32 DateTimeKind = 0x20;
    /// The starting tags of the three kinds (ascending).
    static constexpr quint32 Text = 1;
    static constexpr quint32 Number = 17;
    static constexpr quint32 DateTime = 33;

    /// Where a row's stock code is and which part of the row is its link.
    enum class LinkLayout
    {
        None,
        /// Code in column 0, name in column 1; the link is columns 0 and 1.
        CodeFirst,
        /// Code in column 2, name in column 3; the link is columns 2 and 3.
        CodeThird,
        /// Code in column 1, name in column 2; the link is columns 1 and 2.
        CodeSecond,
    };

    /// Sets up `view` in report style with `columns` and attaches the behaviour (owned by the view).
    ReportList(QTreeWidget *view, const QList<ReportColumn> &columns);

    QTreeWidget *view() const { return m_view; }

    /// Header clicks sort the list (off until turned on).
    void setSortable(bool on);
    /// Colours every row by the figure in `column`; -1 turns colouring off.
    void setColourColumn(int column);
    /// Turns on code links: a left press over the link area opens `quotesPageBase` followed by the code.
    void setCodeLink(LinkLayout layout, const QString &quotesPageBase);

    /// What a header click does: toggles the column's direction and re-sorts.
    void clickColumn(int column);
    /// Sorts the rows by the current sort column and its direction, keeping equal rows in order.
    void sortRows();

    int sortColumn() const { return m_sortColumn; }
    quint32 tag(int column) const;
    /// The colour the row is drawn in (black when the list colours nothing).
    QColor rowColour(const QTreeWidgetItem *item) const;
    /// The row's stock code under the link layout, or empty.
    QString linkCode(const QTreeWidgetItem *item) const;

    /// Compares the texts of two rows' cells under a column tag, the direction applied: negative when
    /// `a` goes first, positive when `b` does, 0 when they are equal or cannot be compared.
    static int compare(const QString &a, const QString &b, quint32 tag);
    /// Red above 0, dark green below, black for 0 and for text that is no number.
    static QColor figureColour(const QString &text);
    /// Whether x (in content coordinates) lies in the link area of the layout, given column widths.
    static bool inLinkArea(LinkLayout layout, const QList<int> &widths, int x);
    /// A date-time text read in the system's format, else "yyyy/M/d H:mm:ss", else "yyyy-MM-dd HH:mm:ss".
    static QDateTime parseDateTime(const QString &text);
    /// Replaces the list's rows with one row per entry of `rows`, in order.
    static void replaceRows(QTreeWidget *list, const QList<QStringList> &rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *linkItemAt(const QPoint &viewportPos) const;

    QTreeWidget *m_view;
    QList<quint32> m_tags;
    int m_sortColumn = 0;
    bool m_sortable = false;
    int m_colourColumn = -1;
    LinkLayout m_linkLayout = LinkLayout::None;
    QString m_quotesPageBase;
};
