#include "gui/UXmlReaderCheck.h"

#include <QXmlStreamReader>

QString TXmlReaderFault::Described() const
{
    return QStringLiteral("%1 (line %2, column %3)").arg(What).arg(Line).arg(Column);
}

TXmlReaderFault ReadAsXmlDocument(const QString &text)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    // Text comes decoded: a declared encoding is not applied to it again.
    reader.addData(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
    while (!reader.atEnd())
        reader.readNext();
    TXmlReaderFault fault;
    if (reader.hasError()) {
        fault.What = reader.errorString();
        if (fault.What.endsWith('.'))
            fault.What.chop(1);
        fault.Line = reader.lineNumber();
        fault.Column = reader.columnNumber();
    }
    return fault;
}

TXmlReaderFault ReadAsXmlFragment(const QString &prolog, const QString &fragment)
{
    // The fragment starts a line of its own, so its lines count from there.
    const QString context = prolog + '\n';
    TXmlReaderFault fault = ReadAsXmlDocument(context + fragment);
    if (fault.Ok())
        return fault;
    const qint64 lines = context.count('\n');
    if (fault.Line <= lines) { // the fault lies in the document's own prolog
        fault.Line = 1;
        fault.Column = 0;
    } else {
        fault.Line -= lines;
    }
    return fault;
}
