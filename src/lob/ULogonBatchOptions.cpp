#include "lob/ULogonBatchOptions.h"

#include "db/ULogonOption.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QRegularExpression>

bool TLogonBatchOptions::Validate()
{
    for (TLogonOption *option : {SourceLogonOption, TargetLogonOption}) {
        if (option && !option->Validate()) {
            ErrorText = option->ValidationMessage;
            return false;
        }
    }
    return TBatchOptions::Validate();
}

void TLogonBatchOptions::CreateBatchFile()
{
    if (SourceLogonOption)
        SourceLogonOption->SaveToIni(SessionFile, QStringLiteral("SourceDB"));
    if (TargetLogonOption)
        TargetLogonOption->SaveToIni(SessionFile, QStringLiteral("TargetDB"));
    // The logon sections hold the password.
    if (QFile::exists(SessionFile)
        && !QFile::setPermissions(SessionFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EInOutError(QStringLiteral("Cannot make \"%1\" readable by its owner only.").arg(SessionFile));
    WriteBatchFile();
}

QString TLogonBatchOptions::MaskPassword(const QString &text)
{
    static const QString key = QStringLiteral("password=\"");
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(key, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype valueStart = at + key.size();
        // Values are written unescaped, so a password may hold double quotes: its value
        // ends at the quote that ends the text or starts the next name="...".
        static const QRegularExpression valueEnd(QStringLiteral("\"(?=$|\\s+[A-Za-z_][A-Za-z0-9_]*=\")"));
        const qsizetype close = text.indexOf(valueEnd, valueStart);
        out += text.mid(from, valueStart - from) + QStringLiteral("******\"");
        if (close < 0)
            return out; // an unclosed value is hidden to the end
        from = close + 1;
    }
    return out + text.mid(from);
}
