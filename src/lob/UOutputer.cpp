/*
 * Prepare must be overridden; Output appends only when a file name is set.
 */
#include "lob/UOutputer.h"

#include "platform/Exceptions.h"
#include "shell/UFileLogAppender.h"

void TOutputer::Prepare()
{
    throw EAbstractError();
}

void TOutputer::Output(const QString &text)
{
    if (!m_fileName.isEmpty())
        AppendLogLine(m_fileName, text);
}
