/*
 * Binds an outputer to a conversion status: Prepare routes all five status events to the virtual
 * handlers, each of which raises EAbstractError here unless a subclass overrides it.
 */
#include "lob/UConvertOutputer.h"

#include "platform/Exceptions.h"

TConvertOutputer::~TConvertOutputer() = default;

void TConvertOutputer::Prepare()
{
    // Without a status there is nothing to bind, so Prepare raises instead.
    if (!m_convertStatus)
        throw Exception(QStringLiteral("No conversion status to report on"));
    // Each lambda dispatches virtually, so a subclass's override is the one called.
    m_convertStatus->OnError = [this](TConvertStatus &s) { ConvertError(s); };
    m_convertStatus->OnMessage = [this](TConvertStatus &s) { ConvertMessage(s); };
    m_convertStatus->OnStart = [this](TConvertStatus &s) { ConvertStart(s); };
    m_convertStatus->OnFinish = [this](TConvertStatus &s) { ConvertFinish(s); };
    m_convertStatus->OnProgress = [this](TConvertStatus &s) { ConvertProgress(s); };
}

void TConvertOutputer::ConvertError(TConvertStatus &)
{
    throw EAbstractError();
}

void TConvertOutputer::ConvertMessage(TConvertStatus &)
{
    throw EAbstractError();
}

void TConvertOutputer::ConvertStart(TConvertStatus &)
{
    throw EAbstractError();
}

void TConvertOutputer::ConvertFinish(TConvertStatus &)
{
    throw EAbstractError();
}

void TConvertOutputer::ConvertProgress(TConvertStatus &)
{
    throw EAbstractError();
}
