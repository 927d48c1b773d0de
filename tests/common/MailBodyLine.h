#pragma once
// For the test programs that print mail items: the words a reader sees first in an item's body.
#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MailHtml.h"

#include <QTextDocument>

namespace testing_support {

// The first words of the body's first line with text, as a reader sees the body.
inline QString BodyLine(const mailformat::MailContent& content)
{
    QTextDocument document;
    document.setHtml(mailformat::MailHtml::BodyHtml(content));
    for (const QString& line : document.toPlainText().split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            return words.mid(0, 4).join(QLatin1Char(' '));
    }
    return {};
}

}  // namespace testing_support
