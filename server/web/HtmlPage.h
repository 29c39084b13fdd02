#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

/// The markup of the server's own web pages: one plain layout with its style sheet inline (the pages load
/// nothing else), and escaping for every value that came from a user.
class HtmlPage
{
public:
    /// Text safe inside elements and quoted attributes.
    static QString escape(const QString &text);
    /// A whole UTF-8 page: the site header, a title and the body markup.
    static QString document(const QString &title, const QString &body);

    /// A notice box; `error` colours it as a refusal.
    static QString notice(const QString &text, bool error);
    /// One labelled input of a form, its value escaped.
    static QString input(const QString &label, const QString &name, const QString &type,
                         const QString &value = QString(), const QString &hint = QString());
    static QString hidden(const QString &name, const QString &value);
    /// A <select>; each option is {value, text}.
    static QString select(const QString &label, const QString &name, const QList<std::pair<QString, QString>> &options,
                          const QString &selected = QString());
    /// A POST form to `action` around the fields, with one submit button.
    static QString form(const QString &action, const QString &fields, const QString &button);
    /// A table; the cells are markup (escape values before).
    static QString table(const QStringList &headers, const QList<QStringList> &rows);
    static QString link(const QString &href, const QString &text);
};

} // namespace sim
