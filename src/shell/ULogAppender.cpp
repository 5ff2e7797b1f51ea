/*
 * Takes a freed appender off every logger, and the base Append raises EAbstractError.
 */
#include "shell/ULogAppender.h"
#include "platform/Exceptions.h"
#include "shell/ULog.h"

TLogAppender::~TLogAppender()
{
    TLog::DetachAppender(this);
}

void TLogAppender::Append(const QString &)
{
    throw EAbstractError();
}
