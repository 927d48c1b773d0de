#pragma once
// Bodies whose lines run over many pages, for the tests that check each line is drawn once and
// inside its page, whatever holds the lines: wrapped paragraphs, list items, a tall table cell,
// preformatted text, a plain body with a word longer than a line.
#include <QList>
#include <QString>
#include <QStringList>

namespace testing_support {

struct LinesCase {
    const char* name;
    QString html = {};  // the body's HTML (inside <body>), or empty for a plain body
    QString plain = {};
    QString prefix = {};  // every word "<prefix>1".."<prefix><count>" must be drawn once
    int count = 0;
};

// "<prefix><first>" to "<prefix><first + count - 1>", joined by `separator`.
inline QString NumberedWords(const QString& prefix, int first, int count, const QString& separator)
{
    QStringList list;
    for (int i = first; i < first + count; ++i)
        list << prefix + QString::number(i);
    return list.join(separator);
}

inline QList<LinesCase> LinesAcrossPages()
{
    QString paragraphs;
    QString items;
    for (int i = 0; i < 60; ++i) {
        paragraphs += QStringLiteral("<p>") + NumberedWords(QStringLiteral("p"), 1 + i * 50, 50, QStringLiteral(" "))
                      + QStringLiteral("</p>");
        items += QStringLiteral("<li>") + NumberedWords(QStringLiteral("li"), 1 + i * 50, 50, QStringLiteral(" "))
                 + QStringLiteral("</li>");
    }
    return {
        {.name = "wrapped paragraphs", .html = paragraphs, .prefix = QStringLiteral("p"), .count = 3000},
        {.name = "list items",
         .html = QStringLiteral("<ol>") + items + QStringLiteral("</ol>"),
         .prefix = QStringLiteral("li"),
         .count = 3000},
        {.name = "tall table cell",
         .html = QStringLiteral("<table border=1><tr><td>")
                 + NumberedWords(QStringLiteral("c"), 1, 300, QStringLiteral("<br>"))
                 + QStringLiteral("</td><td>side</td></tr></table>"),
         .prefix = QStringLiteral("c"),
         .count = 300},
        {.name = "preformatted long lines",
         .html = QStringLiteral("<pre>") + NumberedWords(QStringLiteral("pre"), 1, 2000, QStringLiteral(" "))
                 + QStringLiteral("</pre>"),
         .prefix = QStringLiteral("pre"),
         .count = 2000},
        {.name = "plain body with an endless word",
         .plain = QString(400, QLatin1Char('x')) + QStringLiteral(" ")
                  + NumberedWords(QStringLiteral("w"), 1, 100, QStringLiteral(" ")),
         .prefix = QStringLiteral("w"),
         .count = 100},
    };
}

}  // namespace testing_support
